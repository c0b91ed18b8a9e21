/*
 * Writes a real picture to a temporary folder and asks two documents with the same Markdown for
 * it: the plain QTextDocument finds it, ResourceFreeDocument returns nothing and still keeps the
 * text.
 */
#include "core/widgets/resource_free_document.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ResourceFreeDocumentTest, AnImageNamingALocalFileIsNeverRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("private.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(Qt::red));
    ASSERT_TRUE(picture.save(path));
    const QUrl url = QUrl::fromLocalFile(path);
    const QString markdown = QStringLiteral("An answer ![x](%1)").arg(url.toString());

    // A plain document reads the file by itself: the hole this closes.
    QTextDocument plain;
    plain.setMarkdown(markdown);
    // Shows that the file and its URL are good, so the empty answer below comes from the
    // loadResource override and not from a wrong path.
    EXPECT_TRUE(plain.resource(QTextDocument::ImageResource, url).isValid());

    ResourceFreeDocument guarded;
    guarded.setMarkdown(markdown);
    EXPECT_FALSE(guarded.resource(QTextDocument::ImageResource, url).isValid());
    EXPECT_TRUE(guarded.toPlainText().startsWith(QStringLiteral("An answer")));
}

} // namespace
} // namespace velquin
