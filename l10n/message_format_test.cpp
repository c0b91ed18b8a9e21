/*
 * Pins down the message formatter through its public functions: which plural or select form is
 * taken, how arguments and quotes come out, and what happens to patterns that do not parse. Two
 * tests are driven by tables, one over whole plural messages and one over bare categories and
 * grouped numbers for several locales. The expected categories and separators come from ICU's
 * locale data, so a change in that data can show up here as well as a change in the code.
 */
#include "l10n/message_format.h"

#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin::l10n {
namespace {

const QString en = QStringLiteral("en");

// The count is the sole argument, {0}. Pattern and expected text are read as UTF-8, since the
// Polish rows hold letters outside ASCII.
struct PluralCase {
    const char* pattern;
    const char* locale;
    qint64 count;
    const char* expected;
};

class PluralSelection : public ::testing::TestWithParam<PluralCase> {};

TEST_P(PluralSelection, ChoosesTheFormThePartsRulesGive) {
    const PluralCase& c = GetParam();
    EXPECT_EQ(
        formatMessage(QString::fromUtf8(c.pattern), QString::fromLatin1(c.locale), {MessageArg(c.count)}),
        QString::fromUtf8(c.expected))
        << c.pattern << " / " << c.locale << " / " << c.count;
}

// The rows follow the steps of choosePluralForm: exact form, category, then fall-back. For
// example, Polish 22 has no exact step; it ends in 2 but is not 12, so its category is few and the
// result is "22 pliki". English 0 without a zero form has the category other and gives "0 many".
INSTANTIATE_TEST_SUITE_P(
    Boundaries, PluralSelection,
    ::testing::Values(
        // Exact 0, 1 and 2 take explicit forms first, whatever the language's category.
        PluralCase{"{0, plural, zero{none} one{one} other{{0} many}}", "en", 0, "none"},
        PluralCase{"{0, plural, zero{none} one{one} other{{0} many}}", "en", 1, "one"},
        PluralCase{"{0, plural, zero{none} one{one} other{{0} many}}", "en", 2, "2 many"},
        PluralCase{"{0, plural, one{one} other{{0} many}}", "en", 0, "0 many"},
        PluralCase{"{0, plural, one{one} other{{0} many}}", "ja", 1, "one"},
        PluralCase{"{0, plural, one{one} other{{0} many}}", "zh_Hans", 1, "one"},
        PluralCase{"{0, plural, two{pair} other{{0}}}", "en", 2, "pair"},
        // Only other: 1 still takes other.
        PluralCase{"{0, plural, other{+{0} more}}", "en", 1, "+1 more"},
        // zero/other: 1 is category one in English, which is missing, so other.
        PluralCase{"{0, plural, zero{No tools} other{{0} tools}}", "en", 1, "1 tools"},
        // French: 0 is category one.
        PluralCase{"{0, plural, one{un} other{plusieurs}}", "fr", 0, "un"},
        // Polish few and many; English has neither, so other.
        PluralCase{"{0, plural, one{1 plik} few{{0} pliki} many{{0} plików} other{{0} pliku}}", "pl", 3,
                   "3 pliki"},
        PluralCase{"{0, plural, one{1 plik} few{{0} pliki} many{{0} plików} other{{0} pliku}}", "pl", 5,
                   "5 plików"},
        PluralCase{"{0, plural, one{1 plik} few{{0} pliki} many{{0} plików} other{{0} pliku}}", "pl", 22,
                   "22 pliki"},
        PluralCase{"{0, plural, one{one} few{few} many{many} other{other}}", "en", 3, "other"},
        // Arabic: 3 is few, 11 is many, 100 is other.
        PluralCase{"{0, plural, zero{z} one{o} two{t} few{f} many{m} other{x}}", "ar", 3, "f"},
        PluralCase{"{0, plural, zero{z} one{o} two{t} few{f} many{m} other{x}}", "ar", 11, "m"},
        PluralCase{"{0, plural, zero{z} one{o} two{t} few{f} many{m} other{x}}", "ar", 100, "x"},
        // A missing two falls back to few first, then other.
        PluralCase{"{0, plural, few{few} other{other}}", "ar", 2, "few"},
        PluralCase{"{0, plural, one{one} other{other}}", "ar", 2, "other"},
        // Negative counts keep their sign in plain digits.
        PluralCase{"{0, plural, one{one} other{{0} items}}", "en", -3, "-3 items"}));

TEST(MessageFormat, PlainCountsAreNotGroupedButNumberFormattedOnesAre) {
    // A bare {0} writes the argument's plain text form, while the number type goes through
    // formatDecimalCount and so gets the locale's separators.
    EXPECT_EQ(formatMessage(u"{0} devices", en, {MessageArg(qint64(1234))}), QStringLiteral("1234 devices"));
    EXPECT_EQ(formatMessage(u"{0, number} filters on", en, {MessageArg(qint64(1234))}),
              QStringLiteral("1,234 filters on"));
    EXPECT_EQ(formatMessage(u"{0, number}", QStringLiteral("de"), {MessageArg(qint64(12345))}),
              QStringLiteral("12.345"));
    // The pseudo locale groups as English, not with ICU's own pseudo data.
    EXPECT_EQ(formatMessage(u"{0, number}", QStringLiteral("en_XA"), {MessageArg(qint64(1234567))}),
              QStringLiteral("1,234,567"));
    EXPECT_EQ(formatMessage(u"{0, number}", QStringLiteral("pt_BR"), {MessageArg(qint64(12345))}),
              QStringLiteral("12.345"));
}

TEST(MessageFormat, SelectTakesTheMatchingCaseElseOther) {
    const QStringView p = u"{0, select, yearly{a year} other{a month}}";
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QStringLiteral("yearly"))}), QStringLiteral("a year"));
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QStringLiteral("monthly"))}), QStringLiteral("a month"));
    // An empty value equals no selector and takes other, as does "Yearly" below, because the
    // comparison respects letter case.
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QString())}), QStringLiteral("a month"));
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QStringLiteral("Yearly"))}), QStringLiteral("a month"));
    // A qualified value selects by the part after its last '.'.
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QStringLiteral("BillingCadence.yearly"))}),
              QStringLiteral("a year"));
    // Only the part after the last '.' counts, here "monthly", so the "yearly" in the middle is
    // ignored. In the next check the part after the '.' is empty, and that gives other too.
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QStringLiteral("a.yearly.monthly"))}),
              QStringLiteral("a month"));
    EXPECT_EQ(formatMessage(p, en, {MessageArg(QStringLiteral("yearly."))}), QStringLiteral("a month"));
}

TEST(MessageFormat, EmbeddedChoicesAndOtherArgumentsInsideForms) {
    // Two choices in a row: the second is found only if the parser resumes right after the first
    // one's closing brace, having gone back to write the chosen form.
    const QStringView p = u"{0, plural, zero{0 action items} one{1 action item} other{{0} action items}}, "
                          u"{1, plural, zero{0 events} one{1 event} other{{1} events}}";
    EXPECT_EQ(formatMessage(p, en, {MessageArg(0), MessageArg(2)}),
              QStringLiteral("0 action items, 2 events"));
    // A form can use any argument, not just the one that selected it: 3 picks other, whose text
    // then takes both {0} and {1}.
    EXPECT_EQ(formatMessage(u"{0, plural, one{1 item moved to {1}} other{{0} items moved to {1}}}", en,
                            {MessageArg(3), MessageArg(QStringLiteral("Work"))}),
              QStringLiteral("3 items moved to Work"));
}

TEST(MessageFormat, QuotingLineBreaksAndArgumentsAreInsertedVerbatim) {
    // Here '{' in quotes gives a brace, "name" is ordinary text, '}' in quotes gives the other
    // brace, and the doubled apostrophe at the end gives one.
    EXPECT_EQ(formatMessage(u"Use '{'name'}' and ''", en, {}), QStringLiteral("Use {name} and '"));
    // The value itself looks like a placeholder. Were it parsed again, index 1 would be out of
    // range and the whole pattern would come back unformatted.
    EXPECT_EQ(formatMessage(u"a\n\nb {0}", en, {MessageArg(QStringLiteral("{1} x"))}),
              QStringLiteral("a\n\nb {1} x"));
    EXPECT_EQ(formatMessage(u"Don't {0}", en, {MessageArg(QStringLiteral("go"))}),
              QStringLiteral("Don't go"));
}

TEST(MessageFormat, MalformedPatternsAreKeptAsWrittenAndRejectedByValidation) {
    // The pattern ends where a '}' or ',' should follow the index.
    EXPECT_EQ(formatMessage(u"Broken {0", en, {MessageArg(1)}), QStringLiteral("Broken {0"));
    EXPECT_EQ(formatMessage(u"Out of range {3}", en, {MessageArg(1)}), QStringLiteral("Out of range {3}"));
    // The form is closed but the choice is not: the single '}' ends one{x and the pattern stops
    // there.
    EXPECT_FALSE(isValidPattern(u"{0, plural, one{x}", 1));
    // With one argument the valid index is 0.
    EXPECT_FALSE(isValidPattern(u"{1}", 1));
    EXPECT_FALSE(isValidPattern(u"{0, currency}", 1));
    // Validation also goes into the forms, so the number placeholder nested in other is parsed and
    // its index checked.
    EXPECT_TRUE(isValidPattern(u"{0, plural, one{x} other{{0, number} y}}", 1));
}

// A depth of 2 gives "{0, select, other{{0, select, other{x}}}}": a level opens two braces, one
// for the choice and one for its form, and closes both.
QString nestedSelects(int depth) {
    QString pattern;
    for (int i = 0; i < depth; ++i) {
        pattern += QStringLiteral("{0, select, other{");
    }
    pattern += QStringLiteral("x");
    for (int i = 0; i < depth; ++i) {
        pattern += QStringLiteral("}}");
    }
    return pattern;
}

TEST(MessageFormat, ChoicesNestedPastTheDepthLimitAreRefusedNotRecursedInto) {
    // The value "1" matches no selector, so each level takes other and the innermost text "x" is
    // what remains.
    EXPECT_EQ(formatMessage(nestedSelects(32), en, {MessageArg(1)}), QStringLiteral("x"));
    EXPECT_TRUE(isValidPattern(nestedSelects(32), 1));
    const QString deep = nestedSelects(33);
    // The 33rd level is refused, and the result is the entire pattern, not the text of the levels
    // that were still allowed.
    EXPECT_EQ(formatMessage(deep, en, {MessageArg(1)}), deep);
    EXPECT_FALSE(isValidPattern(deep, 1));
    // Far deeper than the stack would take without the limit.
    EXPECT_FALSE(isValidPattern(nestedSelects(20000), 1));
}

TEST(MessageFormat, PluralCategoriesFollowTheLanguageOfALocaleName) {
    EXPECT_EQ(pluralCategory(QStringLiteral("en_XA"), 1), QStringLiteral("one"));
    // This is the bare category. choosePluralForm would still take a one form for 1 in Japanese,
    // because exact counts come first there.
    EXPECT_EQ(pluralCategory(QStringLiteral("ja"), 1), QStringLiteral("other"));
    // 12 ends in 2 like 22, but Polish leaves 12 to 14 out of few.
    EXPECT_EQ(pluralCategory(QStringLiteral("pl"), 12), QStringLiteral("many"));
    EXPECT_EQ(pluralCategory(QStringLiteral("ar"), 0), QStringLiteral("zero"));
}

// The locales of the second translation family: their plural categories and number
// symbols, the regional variants reaching the data of their base language.
TEST(MessageFormat, PluralCategoriesAndGroupingOfThePortugueseToChineseLocales) {
    // The grouped text is the expected form of 1234567; the categories pair a count with the
    // category it must have.
    struct Row {
        const char* locale;
        std::vector<std::pair<qint64, const char*>> categories;
        const char* grouped;
    };
    // Portuguese has many for whole millions, so 1000000 is many but 1000001 is other. Arabic goes
    // by the last two digits above the exact cases: 103 counts as 3 and is few, 111 counts as 11
    // and is many, while 100 and 102 are other. Its grouped number has Latin digits and commas
    // because the formatter asks for Latin digits.
    const std::vector<Row> rows = {
        {"pt",
         {{0, "one"}, {1, "one"}, {2, "other"}, {5, "other"}, {1000000, "many"}, {2000000, "many"}},
         "1.234.567"},
        {"pt_BR", {{0, "one"}, {1, "one"}, {2, "other"}, {1000000, "many"}, {1000001, "other"}}, "1.234.567"},
        {"tr", {{0, "other"}, {1, "one"}, {2, "other"}, {1000000, "other"}}, "1.234.567"},
        {"ar",
         {{0, "zero"},
          {1, "one"},
          {2, "two"},
          {3, "few"},
          {10, "few"},
          {11, "many"},
          {99, "many"},
          {100, "other"},
          {102, "other"},
          {103, "few"},
          {111, "many"}},
         "1,234,567"},
        {"ja", {{0, "other"}, {1, "other"}, {2, "other"}}, "1,234,567"},
        {"ko", {{0, "other"}, {1, "other"}}, "1,234,567"},
        {"zh", {{0, "other"}, {1, "other"}}, "1,234,567"},
        {"zh_Hans", {{0, "other"}, {1, "other"}, {1000000, "other"}}, "1,234,567"},
    };
    for (const Row& row : rows) {
        const QString locale = QString::fromLatin1(row.locale);
        for (const auto& [count, category] : row.categories) {
            // The locale and count are added to the failure text, since the rows share this one
            // line.
            EXPECT_EQ(pluralCategory(locale, count), QString::fromLatin1(category))
                << row.locale << " " << count;
        }
        EXPECT_EQ(formatDecimalCount(locale, 1234567), QString::fromLatin1(row.grouped)) << row.locale;
        // Three digits are below the first grouping step, so the result must be free of separators
        // in all these locales; zero must still print a digit.
        EXPECT_EQ(formatDecimalCount(locale, 999), QStringLiteral("999")) << row.locale;
        EXPECT_EQ(formatDecimalCount(locale, 0), QStringLiteral("0")) << row.locale;
    }
}

} // namespace
} // namespace velquin::l10n
