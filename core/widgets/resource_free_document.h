#pragma once

// A rich-text document that loads no resource of any kind: images, style
// sheets and the like named in its text stay unloaded. QTextDocument would
// otherwise read a local file named by an image, even when the viewer's own
// loader refuses it.

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace velquin {

class ResourceFreeDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

} // namespace velquin
