/*
 * Runs a table of texts through textDirectionIn() in both layouts, then checks how alignmentIn()
 * turns leading, trailing and absolute sides into left and right.
 */
#include "core/theme/text_direction.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

const QChar kIsolate(0x2066);
const QChar kPopIsolate(0x2069);

// Hides velquin::isolated() inside this namespace: it opens with U+2066 where the other writes
// U+2068, so the table covers an isolate start that function does not produce.
QString isolated(const QString& text) {
    return kIsolate + text + kPopIsolate;
}

TEST(TextDirectionTest, EachTextReadsInItsOwnDirectionInsideTheLayout) {
    const auto ltr = Qt::LeftToRight;
    const auto rtl = Qt::RightToLeft;
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection layout;
        Qt::LayoutDirection expected;
    };
    // The isolated Latin name and the empty text reach the same default: letters in an isolate are
    // skipped, so neither offers one to go by. The brand name case starts with Latin letters, yet
    // the Arabic after them wins because it matches the layout.
    const Case cases[] = {
        {"a number in Arabic", QStringLiteral("+1 555-010-0123"), rtl, ltr},
        {"an amount in Arabic", QStringLiteral("$49.00"), rtl, ltr},
        {"an address in Arabic", QStringLiteral("ada@example.com"), rtl, ltr},
        {"an English summary in Arabic", QStringLiteral("Asked about the opening hours."), rtl, ltr},
        {"Arabic text", QStringLiteral("تبقّى 750 من 1,000"), rtl, rtl},
        {"Arabic after a brand name", QStringLiteral("Google Play يؤكد الشراء"), rtl, rtl},
        {"Arabic around an isolated number", QStringLiteral("اتصل بـ ") + isolated(QStringLiteral("+1 555")),
         rtl, rtl},
        {"an isolated Latin name alone", isolated(QStringLiteral("Ada Lovelace")), rtl, ltr},
        {"an Arabic name in English", QStringLiteral("محمد علي"), ltr, rtl},
        {"English naming an Arabic name", QStringLiteral("Call from محمد"), ltr, ltr},
        {"a number in English", QStringLiteral("+1 555"), ltr, ltr},
        {"nothing", QString(), rtl, ltr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textDirectionIn(c.text, c.layout), c.expected) << c.name;
    }
    EXPECT_EQ(alignmentIn(Qt::AlignLeading, rtl), Qt::AlignRight | Qt::AlignAbsolute);
    EXPECT_EQ(alignmentIn(Qt::AlignTrailing, rtl), Qt::AlignLeft | Qt::AlignAbsolute);
    // Already absolute, so left stays left; AlignLeading has the same value as AlignLeft and moves
    // only because that mark is absent.
    EXPECT_EQ(alignmentIn(Qt::AlignLeft | Qt::AlignAbsolute, rtl), Qt::AlignLeft | Qt::AlignAbsolute);
    EXPECT_EQ(alignmentIn(Qt::AlignLeading, ltr), Qt::AlignLeft | Qt::AlignAbsolute);
}

} // namespace
