/*
 * Pins down how PasswordValidation judges a password and how passwordRequirementRows turns that
 * verdict into labelled rows. The first two tests call validate() directly, one with whole
 * passwords and one character by character; the third takes a verdict through the English
 * catalogue. No widget is built, so nothing here depends on a window.
 */
#include "features/auth/password_requirements.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

struct RuleCase {
    const char* name;
    QString password;
    // Filled by position, so the member order of PasswordValidation matters: {false, true, true,
    // true, true} fails on length alone.
    PasswordValidation expected; // length, upper, lower, digit, symbol
};

TEST(PasswordRequirementsTest, EachRuleIsJudgedOnItsOwn) {
    const RuleCase cases[] = {
        {"all five", QStringLiteral("Abcdefg1!"), {true, true, true, true, true}},
        {"no capital", QStringLiteral("abcdefg1!"), {true, false, true, true, true}},
        {"no symbol", QStringLiteral("Abcdefg1x"), {true, true, true, true, false}},
        {"five characters", QStringLiteral("Ab1!c"), {false, true, true, true, true}},
        {"seven is short, eight is enough", QStringLiteral("Abcdef1!"), {true, true, true, true, true}},
        {"empty", QString(), {false, false, false, false, false}},
        {"an apostrophe is no symbol", QStringLiteral("Abcdefg1'"), {true, true, true, true, false}},
        {"a space is no symbol", QStringLiteral("Abcdefg1 "), {true, true, true, true, false}},
        {"accented letters have no case", QStringLiteral("ÉÀÜéàü1!"), {true, false, false, true, true}},
        {"non-ASCII digit and symbol", QStringLiteral("Abcdefg٣€"), {true, true, true, false, false}},
        {"double quote and backquote", QStringLiteral("\"`"), {false, false, false, false, true}},
        {"backslash and tilde", QStringLiteral("\\~"), {false, false, false, false, true}},
        // Length counts UTF-16 units: four emoji are eight units.
        {"surrogate pairs count twice", QStringLiteral("😀😀😀😀"), {true, false, false, false, false}},
    };
    for (const RuleCase& c : cases) {
        // EXPECT and not ASSERT, so a failing case doesn't hide the ones after it; the name tells
        // which one failed.
        EXPECT_EQ(PasswordValidation::validate(c.password), c.expected) << c.name;
    }
}

TEST(PasswordRequirementsTest, EveryListedSymbolCountsAndNothingElse) {
    const QString symbols = QStringLiteral("!@#$%^&*()_+-=[]{};:|,.<>?/\\~\"`");
    // Counts the characters left once the C++ escapes are read, so a symbol dropped or doubled in
    // the literal stops the test before the loop.
    ASSERT_EQ(symbols.size(), 31);
    for (QChar c : symbols) {
        EXPECT_TRUE(PasswordValidation::validate(QString(c)).specialChar) << QString(c).toStdString();
    }
    for (QChar c : QStringLiteral("' §±×÷¿¡«»")) {
        EXPECT_FALSE(PasswordValidation::validate(QString(c)).specialChar) << QString(c).toStdString();
    }
}

TEST(PasswordRequirementsTest, RowsFollowTheRuleOrderWithTheirTexts) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Four characters with no capital and no symbol: "abc1" meets the lower case and digit rules
    // and fails the other three.
    const auto rows = passwordRequirementRows(en, PasswordValidation::validate(QStringLiteral("abc1")));
    const std::array<PasswordRequirementRow, 5> expected{{
        {QStringLiteral("At least 8 characters"), false},
        {QStringLiteral("An uppercase letter"), false},
        {QStringLiteral("A lowercase letter"), true},
        {QStringLiteral("A number"), true},
        {QStringLiteral("A symbol, like # or @"), false},
    }};
    EXPECT_EQ(rows, expected);
}

} // namespace
} // namespace velquin
