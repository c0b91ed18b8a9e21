/*
 * Checks the dial pad rules as plain function calls, without building a widget. Tables of named
 * rows feed loops that print the row's name on failure, so a new case usually needs only a new
 * row. The cases sit on the limits where an answer flips: five against six digits for a call, six
 * against seven for names and AI quotes, and heights 555 and 556 for the layout. Numbers built by
 * number() go through the JSON parser, so eligibility is judged by the model itself.
 */
#include "features/phone/keypad_rules.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Each call here passes verified as true, so the eligible flag decides whether the number is
// selectable. A verified number with that flag off stands for a refused one.
ProfileRegisteredNumber number(const char* n, bool verified, bool eligible) {
    return ProfileRegisteredNumber::fromJson(Json{{"number", n},
                                                  {"label", "Office"},
                                                  {"outbound_status", verified ? "verified" : "none"},
                                                  {"prepaid_caller_eligible", eligible}});
}

using Numbers = std::optional<std::vector<ProfileRegisteredNumber>>;

// Covers the entered text from single keys to pastes. A plus moves to the front whatever was there
// before, while other keys stay in typing order.
TEST(KeypadEntryTest, KeysPastesAndBackspace) {
    const struct {
        const char* name;
        QString raw;
        QChar key;
        QString after;
    } keys[] = {
        {"plus on empty", "", '+', "+"},
        {"plus twice", "+", '+', "+"},
        {"plus after digits goes in front", "555", '+', "+555"},
        {"digit", "+1", '5', "+15"},
        {"star", "1", '*', "1*"},
    };
    for (const auto& c : keys) {
        EXPECT_EQ(keypadAfterKey(c.raw, c.key), c.after) << c.name;
    }
    EXPECT_EQ(keypadAfterBackspace(QStringLiteral("12")), QStringLiteral("1"));
    EXPECT_EQ(keypadAfterBackspace(QString()), QString());

    const struct {
        const char* name;
        QString raw;
        QString pasted;
        QString after;
    } pastes[] = {
        {"labelled number with an extension in letters", "",
         QStringLiteral("Office: +1 (555) 010-0123 ext. one two; 45#"), "+15550100123;45#"},
        {"plus in the middle ends up in front once", "12", "3+4+", "+1234"},
        {"pause and wait kept", "", "555,,12;3*", "555,,12;3*"},
        {"nothing usable", "9", "abc", "9"},
    };
    // In the labelled row, letters, brackets, spaces and the spelled-out "one two" fall away, but
    // the semicolon stays and keeps "45#" behind a wait. In the row without usable characters, the
    // old number must survive unchanged.
    for (const auto& c : pastes) {
        EXPECT_EQ(keypadAfterPaste(c.raw, c.pasted), c.after) << c.name;
    }
    // A megabyte of pasted text is read once.
    const QString big = QString(1 << 20, QLatin1Char('x')) + QStringLiteral("+44 20 7946 0000");
    // The plus comes after a million dropped characters and still ends up in front, as it is the
    // first one kept.
    EXPECT_EQ(keypadAfterPaste(QString(), big), QStringLiteral("+442079460000"));

    EXPECT_EQ(keypadLongPressCharacter('*'), QChar(','));
    EXPECT_EQ(keypadLongPressCharacter('0'), QChar('+'));
    EXPECT_EQ(keypadLongPressCharacter('#'), QChar(';'));
    // A key without a second character gives none, not the key itself.
    EXPECT_FALSE(keypadLongPressCharacter('5'));
}

TEST(KeypadCallTest, CanCallAndWhatCallDoes) {
    const Numbers selectable = std::vector{number("+15550100999", true, true)};
    // Verified but not eligible: the list is loaded and not empty, yet offers no caller id.
    const Numbers blockedOnly = std::vector{number("+15550100888", true, false)};
    const struct {
        const char* name;
        QString raw;
        Numbers numbers;
        bool canCall;
    } cases[] = {
        {"five digits", "12345", selectable, false},
        {"six digits", "123456", selectable, true},
        {"digits after a pause do not count", "12345,678", selectable, false},
        {"digits after a wait do not count", "123;4567", selectable, false},
        {"no selectable number", "5550100123", blockedOnly, false},
        {"numbers not loaded", "5550100123", std::nullopt, false},
    };
    // The rows with "," and ";" hold eight and seven digits in all, but only five and three come
    // before the separator, so both stay under six.
    for (const auto& c : cases) {
        EXPECT_EQ(keypadCanCall(c.raw, c.numbers), c.canCall) << c.name;
    }

    const struct {
        const char* name;
        QString raw;
        Numbers numbers;
        std::optional<QString> selected;
        KeypadCallStep step;
    } steps[] = {
        {"empty number", "", selectable, QStringLiteral("+15550100999"), KeypadCallStep::nothing},
        {"selected and selectable", "5550100123", selectable, QStringLiteral("+15550100999"),
         KeypadCallStep::placeCall},
        {"selected no longer selectable", "5550100123", selectable, QStringLiteral("+15550100888"),
         KeypadCallStep::openCallerIdSheet},
        {"nothing selected yet", "5550100123", selectable, std::nullopt, KeypadCallStep::openCallerIdSheet},
        {"no selectable number at all", "5550100123", blockedOnly, std::nullopt,
         KeypadCallStep::noCallerIdNotice},
        // A failed load never blocks a call with a chosen number: the engine decides.
        {"numbers failed, caller id chosen", "5550100123", std::nullopt, QStringLiteral("+15550100999"),
         KeypadCallStep::placeCall},
        {"numbers failed, nothing chosen", "5550100123", std::nullopt, std::nullopt,
         KeypadCallStep::noCallerIdNotice},
    };
    // The blocked and the failed lists both end in the notice when nothing is selected, because
    // neither has a row to offer. A selected id missing from a list that does have selectable rows
    // opens the sheet instead.
    for (const auto& c : steps) {
        EXPECT_EQ(keypadCallStep(c.raw, c.numbers, c.selected), c.step) << c.name;
    }
}

TEST(KeypadKeyboardTest, HardwareKeys) {
    using A = KeypadKeyAction;
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool canCall;
        KeypadKeyOutcome outcome;
    } cases[] = {
        {"digit", Qt::Key_7, {}, "7", false, {A::character, '7'}},
        {"hash", Qt::Key_NumberSign, Qt::ShiftModifier, "#", false, {A::character, '#'}},
        {"plus", Qt::Key_Plus, Qt::ShiftModifier, "+", false, {A::character, '+'}},
        {"comma is not typed", Qt::Key_Comma, {}, ",", false, {}},
        {"semicolon is not typed", Qt::Key_Semicolon, {}, ";", false, {}},
        {"letter", Qt::Key_A, {}, "a", false, {}},
        {"enter calls", Qt::Key_Return, {}, "\r", true, {A::call, QChar()}},
        {"keypad enter calls", Qt::Key_Enter, Qt::KeypadModifier, "\r", true, {A::call, QChar()}},
        {"enter without a call does nothing", Qt::Key_Return, {}, "\r", false, {}},
        {"control V pastes", Qt::Key_V, Qt::ControlModifier, "\x16", false, {A::paste, QChar()}},
        {"command V pastes", Qt::Key_V, Qt::MetaModifier, "", false, {A::paste, QChar()}},
        {"plain V", Qt::Key_V, {}, "v", false, {}},
        {"backspace", Qt::Key_Backspace, {}, "\b", false, {A::backspace, QChar()}},
        {"delete", Qt::Key_Delete, {}, "", false, {A::backspace, QChar()}},
    };
    // Compares the whole outcome, so a row expecting {} also demands a null character. Control V
    // arrives with the text "\x16" and Command V with none, which shows that paste depends on key
    // and modifier alone.
    for (const auto& c : cases) {
        EXPECT_EQ(keypadKeyOutcome(c.key, c.modifiers, c.text, c.canCall), c.outcome) << c.name;
    }
}

TEST(KeypadDisplayTest, ContactNameOnlyForSavedNumbers) {
    // The first entry has no contact id and carries its number as its name; the second is a saved
    // contact whose name has spaces around it to be trimmed.
    const std::vector<KeypadSuggestion> suggestions{
        {QStringLiteral("+1 555 0100 111"), QStringLiteral("+1 555 0100 111"), QStringLiteral("15550100111"),
         std::nullopt},
        {QStringLiteral("  Ann  "), QStringLiteral("+1 555 0100 123"), QStringLiteral("15550100123"),
         QStringLiteral("c1")},
    };
    // Ten typed digits match the contact's eleven because both are cut to the last ten,
    // 5550100123.
    EXPECT_EQ(keypadContactName(QStringLiteral("5550100123"), suggestions), QStringLiteral("Ann"));
    EXPECT_EQ(keypadContactName(QStringLiteral("15550100123"), suggestions), QStringLiteral("Ann"));
    EXPECT_FALSE(keypadContactName(QStringLiteral("15550100111"), suggestions)) << "a recent call, no name";
    EXPECT_FALSE(keypadContactName(QStringLiteral("555010"), suggestions)) << "six digits";
    EXPECT_TRUE(keypadSuggestionsShown(QStringLiteral("123"), false));
    // Three digits in all, but only two before the pause, so the line stays hidden.
    EXPECT_FALSE(keypadSuggestionsShown(QStringLiteral("12,3"), false));
    // Enough digits, but a suggestion was already taken.
    EXPECT_FALSE(keypadSuggestionsShown(QStringLiteral("1234"), true));
}

TEST(KeypadCallerIdTest, SelectorStatesAndTheSavedChoice) {
    using K = CallerIdSelectorView::Kind;
    const auto verified = number("+15550100999", true, true);
    const auto refused = number("+15550100888", true, false);
    // The refused number comes first, so code that took the first row without filtering would fail
    // the fallback cases below.
    const std::vector<ProfileRegisteredNumber> both{refused, verified};
    const struct {
        const char* name;
        bool failed;
        Numbers numbers;
        std::optional<QString> selected;
        std::optional<QString> savedRefused;
        K kind;
        QString refusedNumber;
    } cases[] = {
        {"first load", false, std::nullopt, std::nullopt, std::nullopt, K::skeleton, ""},
        {"failed without numbers", true, std::nullopt, std::nullopt, std::nullopt, K::loadFailed, ""},
        {"failed, kept numbers", true, both, QStringLiteral("+15550100999"), std::nullopt, K::chosen, ""},
        {"nothing selectable", false, std::vector{refused}, std::nullopt, std::nullopt, K::noneSelectable,
         ""},
        {"chosen", false, both, QStringLiteral("15550100999"), std::nullopt, K::chosen, ""},
        {"no choice yet", false, both, std::nullopt, std::nullopt, K::skeleton, ""},
        {"saved refused", false, both, std::nullopt, QStringLiteral("+15550100888"), K::refused,
         "+15550100888"},
        {"selected no longer usable", false, both, QStringLiteral("+15550100777"), std::nullopt, K::refused,
         "+15550100777"},
    };
    // refusedNumber is checked on each row, so it must stay empty in the states that name no
    // number. The "chosen" row selects without a plus and must still find its number.
    for (const auto& c : cases) {
        const CallerIdSelectorView v = callerIdSelectorView(c.failed, c.numbers, c.selected, c.savedRefused);
        EXPECT_EQ(v.kind, c.kind) << c.name;
        EXPECT_EQ(v.refusedNumber, c.refusedNumber) << c.name;
    }

    const struct {
        const char* name;
        std::optional<QString> stored;
        CallerIdPreferenceOutcome outcome;
    } stored[] = {
        {"none saved: the first selectable", std::nullopt, {QStringLiteral("+15550100999"), std::nullopt}},
        {"saved and selectable",
         QStringLiteral("15550100999"),
         {QStringLiteral("+15550100999"), std::nullopt}},
        {"saved but refused stays refused",
         QStringLiteral("+15550100888"),
         {std::nullopt, QStringLiteral("+15550100888")}},
        {"a gencred identity is never used",
         QStringLiteral("gencred-1"),
         {QStringLiteral("+15550100999"), std::nullopt}},
    };
    // A refused saved number must not turn into the first selectable one, while an unusable
    // identity must. The two rows together pin down the order of the checks in
    // callerIdFromPreference().
    for (const auto& c : stored) {
        EXPECT_EQ(callerIdFromPreference(both, c.stored), c.outcome) << c.name;
    }
}

TEST(KeypadPriceTest, RateAndQuoteTarget) {
    // A tie such as 2.5 tells this apart from rounding to even, which would give 2.
    EXPECT_EQ(keypadRoundedRate(1.5), 2);
    EXPECT_EQ(keypadRoundedRate(2.5), 3) << "halves away from zero";
    EXPECT_EQ(keypadRoundedRate(2.49), 2);

    // The brackets, spaces and dash disappear in the E.164 form, and the ",,9" after the number is
    // split off and never reaches the destination.
    const auto target = keypadQuoteTarget(QStringLiteral("+1 (555) 010-0123,,9"),
                                          QStringLiteral("+15550100999"), std::nullopt);
    // An assertion that ends the test, because the next lines dereference the target.
    ASSERT_TRUE(target);
    EXPECT_EQ(target->destination(), QStringLiteral("+15550100123"));
    EXPECT_EQ(target->callerId(), QStringLiteral("+15550100999"));
    EXPECT_FALSE(keypadQuoteTarget(QStringLiteral("555"), QStringLiteral("+15550100999"), std::nullopt))
        << "not E.164 yet";
    // A complete destination is not enough: without a caller id there is no quote for an ordinary
    // number.
    EXPECT_FALSE(keypadQuoteTarget(QStringLiteral("+15550100123"), std::nullopt, std::nullopt));
    // Seven digits with no plus and no caller id would fail the ordinary route; the AI number type
    // alone makes them quotable.
    EXPECT_EQ(keypadQuoteTarget(QStringLiteral("5550100"), std::nullopt, QStringLiteral("recording")),
              CallQuoteTarget::recordingLine());
    EXPECT_EQ(keypadQuoteTarget(QStringLiteral("5550100"), std::nullopt, QStringLiteral("ai")),
              CallQuoteTarget::aiLine());
    // One digit short of the seven the AI lines ask for.
    EXPECT_FALSE(keypadQuoteTarget(QStringLiteral("555010"), std::nullopt, QStringLiteral("ai")));
}

TEST(KeypadLayoutTest, KeySizesForTheRoom) {
    const struct {
        qreal width;
        int diameter;
    } widths[] = {{390, 76}, {300, 76}, {288, 72}, {250, 59}, {100, 48}};
    // Width 300 is where the upper limit is just reached, (300 - 72) / 3 = 76, so 390 gives no
    // more. Width 100 works out at 9.3 and is raised to 48.
    for (const auto& c : widths) {
        EXPECT_EQ(keypadKeyDiameterForWidth(c.width), c.diameter) << c.width;
    }
    // 3 * 76 + 24 across and 5 * 76 + 48 down.
    EXPECT_EQ(keypadGridSize(76), QSize(252, 428));

    KeypadMetrics m;
    m.quoteReserve = 32;
    m.bottomReserve = 100;
    // line 16.8: max(20 + 24, 48) + 8 = 56, plus the quote's 32.
    EXPECT_DOUBLE_EQ(keypadSecondaryReserve(m), 88);
    m.callerIdHeight = 70;
    // The block of 70 exceeds the estimate of 56 and replaces it, and the quote's 32 is still
    // added.
    EXPECT_DOUBLE_EQ(keypadSecondaryReserve(m), 102);
    // Cleared so that the heights below count with the secondary reserve of 88 again.
    m.callerIdHeight.reset();
    EXPECT_DOUBLE_EQ(keypadNumberBlockHeight(1), 72);

    // (H - 100 - 72 - 8 - 88 - 48) / 5 must reach 48: H = 556.
    EXPECT_FALSE(keypadFittedKeyDiameter(390, std::nullopt, m));
    // (555 - 316) / 5 = 47.8, just under the smallest key; one more unit of height gives exactly
    // 48.
    EXPECT_FALSE(keypadFittedKeyDiameter(390, 555, m));
    EXPECT_EQ(keypadFittedKeyDiameter(390, 556, m), 48);
    EXPECT_EQ(keypadFittedKeyDiameter(390, 2000, m), 76) << "the width still caps the keys";

    // (700 - 316) / 5 = 76.8, so the height allows the full 76 and the compact form still reports
    // a fitted column.
    EXPECT_EQ(keypadLayoutFor(true, 390, 700, m), (KeypadLayout{KeypadArrangement::fittedColumn, 76}));
    // Only 16.8 per key remains, so nothing fits and the keys keep their width-based size in a
    // scrolling column.
    EXPECT_EQ(keypadLayoutFor(true, 390, 400, m), (KeypadLayout{KeypadArrangement::scrollingColumn, 76}));
    // The height allows as much as the width does, so the keys are not reduced and the column is
    // centred.
    EXPECT_EQ(keypadLayoutFor(false, 600, 2000, m), (KeypadLayout{KeypadArrangement::centredColumn, 76}));
    // (600 - 316) / 5 = 56.8, cut to 56, which is below the 76 the width allows.
    EXPECT_EQ(keypadLayoutFor(false, 600, 600, m), (KeypadLayout{KeypadArrangement::fittedColumn, 56}))
        << "the height binds";
}

} // namespace
} // namespace velquin
