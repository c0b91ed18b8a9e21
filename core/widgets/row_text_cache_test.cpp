#include "core/widgets/row_text_cache.h"

#include "core/theme/directional_runs.h"
#include "core/theme/text_direction.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace velquin;

namespace {

QImage canvas() {
    QImage image(360, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

QImage painted(Qt::LayoutDirection direction, const std::function<void(QPainter&)>& paint) {
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setLayoutDirection(direction);
    p.setPen(Qt::black);
    paint(p);
    return image;
}

const QString kLatin = QStringLiteral("Send the quote to the clinic 42");
const QString kArabic = QStringLiteral("أرسل العرض إلى العيادة قبل الظهر ٤٢");
const QString kMixed = QStringLiteral("\u202A+49 30 1234\u202C مرحبا café \U0001F600");
const QString kSpaced = QStringLiteral("  spaces before and after  ");

} // namespace

// The cache's whole promise: what it draws is what drawText draws, placed by
// the row's direction and read in the text's own.
TEST(RowTextCacheTest, DrawsTheSamePixelsAsDrawText) {
    struct Box {
        QRect rect;
        int width; // the width the text is cut to
    };
    const Box boxes[] = {
        {QRect(7, 5, 300, 21), 300},  // roomy
        {QRect(7, 5, 300, 24), 300},  // another centring remainder
        {QRect(9, 20, 90, 20), 90},   // cut with an ellipsis
        {QRect(3, 4, 200, 9), 200},   // shorter than the line: clipped
        {QRect(12, 30, 140, 18), 60}, // cut shorter than its box
    };
    const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter,
                                        Qt::AlignCenter, Qt::AlignLeft | Qt::AlignTop,
                                        Qt::AlignRight | Qt::AlignBottom};
    int compared = 0;
    for (const int pixels : {12, 13, 15, 17}) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
            QFont font;
            font.setPixelSize(pixels);
            font.setWeight(weight);
            RowTextCache cache;
            // Laid out first, as a row is: the cut then starts from the advance measured.
            RowTextCache measuredFirst;
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                for (const QString& text : {kLatin, kArabic, kMixed, kSpaced}) {
                    for (const Box& box : boxes) {
                        for (const Qt::Alignment alignment : alignments) {
                            const QImage expected = painted(direction, [&](QPainter& p) {
                                p.setFont(font);
                                // In the direction of the whole text, however short the cut;
                                // cut as the kit cuts a line.
                                const Qt::LayoutDirection own = textDirectionIn(text, direction);
                                const QString cut = elideText(text, QFontMetricsF(font), box.width, own);
                                drawTextIn(&p, box.rect, alignment, cut, direction, own);
                            });
                            // Twice: once shaping, once from the cache.
                            for (int pass = 0; pass < 2; ++pass) {
                                const QImage drawn = painted(direction, [&](QPainter& p) {
                                    cache.draw(&p, box.rect, alignment, 1, font, text, box.width, direction);
                                });
                                ASSERT_EQ(drawn, expected)
                                    << text.toStdString() << " at " << pixels << " px, weight " << weight
                                    << (direction == Qt::RightToLeft ? ", right to left" : "") << ", box "
                                    << box.rect.width() << "x" << box.rect.height() << " cut to " << box.width
                                    << ", alignment " << alignment << ", pass " << pass;
                                ++compared;
                            }
                            measuredFirst.advance(1, font, text);
                            const QImage drawn = painted(direction, [&](QPainter& p) {
                                measuredFirst.draw(&p, box.rect, alignment, 1, font, text, box.width,
                                                   direction);
                            });
                            ASSERT_EQ(drawn, expected) << text.toStdString() << " measured first, cut to "
                                                       << box.width << " at " << pixels << " px";
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(RowTextCacheTest, WrappedLinesDrawAsEachLineWouldAndMeasureAsMetricsDo) {
    QFont font;
    font.setPixelSize(14);
    const QString longText = kLatin + u' ' + kLatin + u' ' + kLatin;
    RowTextCache cache;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const QString& text : {longText, kArabic + u' ' + kArabic + u' ' + kArabic, kLatin}) {
            for (const int lines : {1, 2}) {
                const QRect box(10, 6, 170, 2 * 19);
                // Every line in the direction of the whole text.
                const Qt::LayoutDirection own = textDirectionIn(text, direction);
                const QImage expected = painted(own, [&](QPainter& p) {
                    p.setFont(font);
                    int top = box.top();
                    for (const QString& line : wrapTextLines(text, font, box.width(), lines, own)) {
                        p.drawText(QRect(box.left(), top, box.width(), 19),
                                   alignmentIn(Qt::AlignLeft, direction) | Qt::AlignVCenter, line);
                        top += 19;
                    }
                });
                for (int pass = 0; pass < 2; ++pass) {
                    const QImage drawn = painted(direction, [&](QPainter& p) {
                        cache.drawWrapped(&p, box, 19, 2, font, text, lines, direction);
                    });
                    EXPECT_EQ(drawn, expected)
                        << text.toStdString() << ", " << lines << " lines, pass " << pass;
                }
            }
        }
    }
    EXPECT_EQ(wrapTextLines(longText, font, 170, 2, Qt::LeftToRight).size(), 2);
    EXPECT_EQ(wrapTextLines(kLatin, font, 1000, 2, Qt::LeftToRight), QStringList{kLatin});
    EXPECT_TRUE(wrapTextLines(kLatin, font, 0, 2, Qt::LeftToRight).isEmpty());

    QFont bold = font;
    bold.setWeight(QFont::Bold);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(cache.advance(1, font, kLatin), QFontMetricsF(font).horizontalAdvance(kLatin));
        // Another slot is another font, even for the same text.
        EXPECT_EQ(cache.advance(2, bold, kLatin), QFontMetricsF(bold).horizontalAdvance(kLatin));
    }
}

// A key holds the text, its slot, its width and its direction: a text seen
// one way is never drawn for another, and a full cache starts again.
TEST(RowTextCacheTest, KeepsEachTextApartAndStartsAgainWhenFull) {
    QFont small;
    small.setPixelSize(12);
    QFont large;
    large.setPixelSize(18);
    RowTextCache cache(6);
    const QRect box(5, 10, 300, 30);
    const auto expect = [&](const QFont& font, int width, Qt::LayoutDirection direction) {
        // Latin and Arabic letters: it reads one way in each direction.
        const QImage expected = painted(direction, [&](QPainter& p) {
            p.setFont(font);
            drawTextIn(&p, box, Qt::AlignLeft | Qt::AlignVCenter,
                       elideText(kMixed, QFontMetricsF(font), width, textDirectionIn(kMixed, direction)),
                       direction, textDirectionIn(kMixed, direction));
        });
        const QImage drawn = painted(direction, [&](QPainter& p) {
            cache.draw(&p, box, Qt::AlignLeft | Qt::AlignVCenter, font.pixelSize(), font, kMixed, width,
                       direction);
        });
        EXPECT_EQ(drawn, expected) << font.pixelSize() << " px cut to " << width;
    };
    expect(small, 300, Qt::LeftToRight);
    expect(small, 80, Qt::LeftToRight);
    expect(large, 300, Qt::LeftToRight);
    expect(small, 300, Qt::RightToLeft);
    EXPECT_EQ(cache.size(), 4u);
    for (int i = 0; i < 8; ++i) {
        cache.advance(1, small, QString::number(i));
    }
    EXPECT_LE(cache.size(), 6u);
    expect(small, 300, Qt::LeftToRight);
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    // Nothing to draw draws nothing.
    const QImage blank = canvas();
    EXPECT_EQ(painted(Qt::LeftToRight,
                      [&](QPainter& p) {
                          cache.draw(&p, box, Qt::AlignCenter, 1, small, QString(), 300, Qt::LeftToRight);
                          cache.drawWrapped(&p, QRect(0, 0, 0, 20), 20, 1, small, kLatin, 2, Qt::LeftToRight);
                      }),
              blank);
}

// A row's "name · time" in an Arabic layout, cut to a narrow row: the name
// gives way and the time is painted whole, as in a row wide enough for all.
TEST(RowTextCacheTest, ANarrowRowCutsTheNameAndPaintsTheTimeWhole) {
    QFont font;
    font.setPixelSize(14);
    const QString meta = QStringLiteral("Charles Wheatstone · 6:36 م");
    RowTextCache cache;
    const auto draw = [&](int width) {
        return painted(Qt::RightToLeft, [&](QPainter& p) {
            cache.draw(&p, QRect(10, 10, width, 24), Qt::AlignLeading | Qt::AlignVCenter, 1, font, meta,
                       width, Qt::RightToLeft);
        });
    };
    const auto leftInk = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x;
        return -1;
    };
    const QImage wide = draw(340);
    const QImage narrow = draw(static_cast<int>(QFontMetricsF(font).horizontalAdvance(meta) * 0.7));
    const int wideLeft = leftInk(wide);
    const int narrowLeft = leftInk(narrow);
    ASSERT_GE(wideLeft, 0);
    ASSERT_GE(narrowLeft, 0);
    // The time ("6:36 م") and its separator stand at the row's end, its left.
    const int span = static_cast<int>(QFontMetricsF(font).horizontalAdvance(QStringLiteral(" · 6:36 م")));
    int differing = 0;
    for (int x = 0; x < span; ++x)
        for (int y = 0; y < wide.height(); ++y)
            differing +=
                (qGray(wide.pixel(wideLeft + x, y)) < 128) != (qGray(narrow.pixel(narrowLeft + x, y)) < 128);
    EXPECT_LE(differing, 3) << "the time is painted whole";
}
