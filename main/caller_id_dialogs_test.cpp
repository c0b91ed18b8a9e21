/*
 * Tests the two halves apart: a table of inputs checks which title and route come out, then four
 * combinations of answer and destination check what the coroutine does with them. Counters and a
 * list of pushed routes stand in for the real navigation, so no window is opened.
 */
#include "main/caller_id_dialogs.h"

#include "core/i18n/locale_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A number without the flag reads as not refused, which is how the plain list reaches the
// no-verified-number title.
bool refusedFlag(const Json& number) {
    return number.value("prepaid_refused", false);
}

TEST(CallerIdDialogTest, WhichDialogAndWhereItsConfirmationLeads) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const Json verifiedRefused = {{"numbers", {{{"phone", "+15550100"}, {"prepaid_refused", true}}}}};
    const Json plain = {{"numbers", {{{"phone", "+15550100"}}}}};
    struct Row {
        const char* name;
        std::optional<QString> refused;
        std::optional<Json> numbers;
        QString title;
        QString route;
    };
    // The first row supplies both a refused number and a list with a prepaid refusal, so it fails
    // if the list is consulted first. The last two rows share a title: a list without refusals and
    // no list at all give the same wording.
    const Row rows[] = {
        {"refused choice on record wins", QStringLiteral("+15550199"), verifiedRefused,
         en.prepaidCallerIdRefusedTitle(), QString()},
        {"a verified number refused as prepaid", std::nullopt, verifiedRefused,
         en.prepaidCallerIdNoneEligible(), QStringLiteral("/profile/select-number")},
        {"no usable number", std::nullopt, plain, en.dialogNoVerifiedPhoneTitle(),
         QStringLiteral("/profile/select-number")},
        {"numbers still loading", std::nullopt, std::nullopt, en.dialogNoVerifiedPhoneTitle(),
         QStringLiteral("/profile/select-number")},
    };
    for (const Row& row : rows) {
        const CallerIdDialogText text =
            callerIdDialogText(en, row.refused, row.numbers, &refusedFlag, [](const QString& n) {
                return QStringLiteral("[") + n + QStringLiteral("]");
            });
        EXPECT_EQ(text.title, row.title) << row.name;
        EXPECT_EQ(text.route, row.route) << row.name;
        EXPECT_FALSE(text.cancel.isEmpty()) << row.name;
    }
    // The brackets prove that the body holds the formatted number: +15550199 must appear as
    // [+15550199]. The empty test function is never called on this path, which returns before the
    // list is looked at.
    const CallerIdDialogText refused =
        callerIdDialogText(en, QStringLiteral("+15550199"), std::nullopt, {},
                           [](const QString& n) { return QStringLiteral("[") + n + QStringLiteral("]"); });
    EXPECT_TRUE(refused.body.contains(QStringLiteral("[+15550199]"))) << refused.body.toStdString();
    EXPECT_EQ(refused.confirm, QStringLiteral("Choose caller ID"));
}

// The parameter is copied into the coroutine's frame, so the answer doesn't depend on the lambda
// that called it.
QCoro::Task<bool> answer(bool yes) {
    co_return yes;
}

TEST(CallerIdDialogTest, ClosingClearsTheFailureAndOnlyAConfirmationNavigates) {
    for (const bool confirm : {true, false}) {
        for (const bool toDialler : {true, false}) {
            int clears = 0;
            int dialler = 0;
            QStringList pushed;
            CallerIdDialogText text;
            text.route = toDialler ? QString() : QStringLiteral("/profile/select-number");
            // mounted is left unset, which counts as still mounted.
            CallerIdDialogSteps steps;
            steps.confirm = [confirm](QString, QString, QString, QString) { return answer(confirm); };
            steps.clearFailure = [&] { ++clears; };
            steps.push = [&](const QString& r) { pushed << r; };
            steps.openDialler = [&] { ++dialler; };
            testing::run(showCallerIdDialog(text, steps));
            EXPECT_EQ(clears, 1);
            // With confirm true and toDialler false, dialler stays 0 and pushed holds one route;
            // with confirm false both stay empty, yet clears is still 1.
            EXPECT_EQ(dialler, confirm && toDialler ? 1 : 0);
            EXPECT_EQ(pushed.size(), confirm && !toDialler ? 1 : 0);
        }
    }
}

} // namespace
} // namespace velquin
