#include "features/jobs/calling_window_confirm.h"

#include "core/api/http_types.h"
#include "core/utils/format_exception.h"
#include "l10n/app_localizations.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

using velquin::testing::jsonMember;

namespace velquin::jobs {
namespace {

using velquin::testing::run;

std::exception_ptr httpFailure(int status, Json body) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
}

std::exception_ptr callingWindowFailure() {
    return httpFailure(409, {{"code", "calling_window_confirmation"}, {"local_time", "9:30 PM"}});
}

TEST(CallingWindowPromptTest, OnlyACallingWindowConflictReadsAsAPrompt) {
    struct Row {
        const char* name;
        std::exception_ptr failure;
        bool prompt;
        std::optional<QString> localTime;
    };
    const std::vector<Row> rows = {
        {"409 with the code and a local time", callingWindowFailure(), true, QStringLiteral("9:30 PM")},
        {"409 with the code in \"error\" when \"code\" is null",
         httpFailure(409, {{"code", nullptr}, {"error", "calling_window_confirmation"}}), true, std::nullopt},
        {"409 with the code in \"error\" when \"code\" is missing",
         httpFailure(409, {{"error", "calling_window_confirmation"}, {"target_timezone", "Europe/Berlin"}}),
         true, std::nullopt},
        {"a local time that is no text",
         httpFailure(409, {{"code", "calling_window_confirmation"}, {"local_time", 5}}), true, std::nullopt},
        {"\"code\" wins over \"error\"",
         httpFailure(409, {{"code", "in_progress"}, {"error", "calling_window_confirmation"}}), false,
         std::nullopt},
        {"another 409 code", httpFailure(409, {{"code", "in_progress"}}), false, std::nullopt},
        {"the code on another status", httpFailure(422, {{"code", "calling_window_confirmation"}}), false,
         std::nullopt},
        {"a body that is no object", httpFailure(409, Json::array({"calling_window_confirmation"})), false,
         std::nullopt},
        {"a failure without an answer",
         std::make_exception_ptr(http::HttpFailure(http::Request{}, std::nullopt,
                                                   http::FailureKind::Connection, QStringLiteral("down"))),
         false, std::nullopt},
        {"no HTTP failure", std::make_exception_ptr(StateError(QStringLiteral("x"))), false, std::nullopt},
        {"nothing", nullptr, false, std::nullopt},
    };
    for (const Row& row : rows) {
        const auto prompt = CallingWindowPrompt::tryParse(row.failure);
        EXPECT_EQ(prompt.has_value(), row.prompt) << row.name;
        if (prompt) {
            EXPECT_EQ(prompt->localTime, row.localTime) << row.name;
        }
    }
}

TEST(CallingWindowPromptTest, TheDialogTextsComeFromTheCatalogue) {
    const AppLocalizationsEn en;
    const auto withTime = callingWindowConfirmTexts(en, CallingWindowPrompt{QStringLiteral("9:30 PM")});
    EXPECT_EQ(withTime.title, QStringLiteral("Call outside calling hours?"));
    EXPECT_EQ(withTime.message, QStringLiteral("9:30 PM is outside 9 AM–8 PM in the recipient’s time zone."));
    EXPECT_EQ(withTime.confirmLabel, QStringLiteral("Call anyway"));
    EXPECT_EQ(withTime.cancelLabel, QStringLiteral("Cancel"));
    for (const std::optional<QString>& none : {std::optional<QString>(), std::optional<QString>(QString())}) {
        EXPECT_EQ(callingWindowConfirmTexts(en, CallingWindowPrompt{none}).message,
                  QStringLiteral("This time is outside 9 AM–8 PM in the recipient’s time zone."));
    }
}

// The rules of runWithCallingWindowConfirm with a scripted action and user.
class CallingWindowRunTest : public ::testing::Test {
protected:
    std::unique_ptr<QWidget> screen = std::make_unique<QWidget>();
    std::vector<bool> runs;
    // What each run does, in order: a failure to throw or nullptr for an answer.
    std::vector<std::exception_ptr> outcomes;
    int asked = 0;

    CallingWindowAction action() {
        return [this](bool ignore) -> QCoro::Task<Json> {
            const size_t n = runs.size();
            runs.push_back(ignore);
            if (n < outcomes.size() && outcomes[n]) {
                std::rethrow_exception(outcomes[n]);
            }
            co_return Json{{"job_id", "job-1"}, {"ignored", ignore}};
        };
    }
    // The user's answer; closeScreen closes the screen while the dialog is open.
    CallingWindowConfirm user(bool confirms, bool closeScreen = false) {
        return [this, confirms, closeScreen](QPointer<QWidget>, CallingWindowPrompt) -> QCoro::Task<bool> {
            ++asked;
            if (closeScreen) {
                screen.reset();
            }
            co_return confirms;
        };
    }
    std::optional<Json> runIt(CallingWindowConfirm confirm) {
        return run(
            runWithCallingWindowConfirm(QPointer<QWidget>(screen.get()), action(), std::move(confirm)));
    }
};

TEST_F(CallingWindowRunTest, AnAnswerOfTheFirstRunAsksNothing) {
    const auto answer = runIt(user(true));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(runs, std::vector<bool>({false}));
    EXPECT_EQ(asked, 0);
}

TEST_F(CallingWindowRunTest, AConfirmRunsTheActionOnceMoreIgnoringTheWindow) {
    outcomes = {callingWindowFailure()};
    const auto answer = runIt(user(true));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(jsonMember(*answer, "ignored").get<bool>());
    EXPECT_EQ(runs, std::vector<bool>({false, true}));
    EXPECT_EQ(asked, 1);
}

TEST_F(CallingWindowRunTest, ADeclineOrAClosedScreenEndsWithNothing) {
    outcomes = {callingWindowFailure()};
    EXPECT_FALSE(runIt(user(false)).has_value());
    EXPECT_EQ(runs, std::vector<bool>({false}));

    runs.clear();
    EXPECT_FALSE(runIt(user(true, true)).has_value()) << "closed while the dialog was open";
    EXPECT_EQ(runs, std::vector<bool>({false}));
    EXPECT_EQ(asked, 2);

    runs.clear();
    screen = std::make_unique<QWidget>();
    QPointer<QWidget> gone(screen.get());
    auto closing = action();
    CallingWindowAction closeThenRefuse = [&](bool ignore) {
        screen.reset();
        return closing(ignore);
    };
    EXPECT_FALSE(run(runWithCallingWindowConfirm(gone, closeThenRefuse, user(true))).has_value());
    EXPECT_EQ(asked, 2) << "no dialog for a screen that is gone";
}

TEST_F(CallingWindowRunTest, OtherFailuresAndASecondRefusalPassOn) {
    outcomes = {httpFailure(422, {{"error", "invalid"}})};
    try {
        runIt(user(true));
        ADD_FAILURE() << "no failure";
    } catch (const http::HttpFailure& f) {
        EXPECT_EQ(f.statusCode(), 422);
    }
    EXPECT_EQ(asked, 0);

    runs.clear();
    outcomes = {callingWindowFailure(), callingWindowFailure()};
    try {
        runIt(user(true));
        ADD_FAILURE() << "no failure";
    } catch (const http::HttpFailure& f) {
        EXPECT_EQ(f.statusCode(), 409);
    }
    EXPECT_EQ(runs, std::vector<bool>({false, true}));
    EXPECT_EQ(asked, 1) << "asked once only";
}

} // namespace
} // namespace velquin::jobs
