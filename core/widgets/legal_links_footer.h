#pragma once

#include "core/utils/task_scope.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velquin {

class TextAction;

enum class LegalLink { privacy, terms, eula };

// How the footer opens a document: answers whether the address could be
// built and opened, and reports a failure; installed by the layer that owns
// the legal addresses and the URL launcher.
struct LegalLinkHandler {
    std::function<QCoro::Task<bool>(LegalLink document, QWidget* context)> open;
    std::function<void(QWidget* context)> reportFailure;
};

// A centred, wrapping row of links to the privacy policy, the terms and,
// with showLicense, the licence agreement.
class LegalLinksFooter : public QWidget {
public:
    LegalLinksFooter(bool showLicense, bool shortLabels, QWidget* parent = nullptr);

    // The link button of a document ("legal.privacy", "legal.terms", "legal.eula"), or null.
    TextAction* linkFor(LegalLink document) const;
    // Opens the document; a failure shows the link-failure notice while the
    // footer is still there.
    void open(LegalLink document);

    static void setHandler(LegalLinkHandler handler);

private:
    void retranslate();

    bool showLicense_;
    bool shortLabels_;
    TaskScope tasks_{QStringLiteral("LegalLinksFooter")};
};

} // namespace velquin
