// The default confirmation of runWithCallingWindowConfirm: the kit's dialog in
// the screen's window, with the calling-window texts of the catalogue.
#include "features/jobs/calling_window_confirm.h"

#include "core/api/http_types.h"
#include "core/widgets/modal_test_fixture.h"
#include "tools/testing/test_support.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using CallingWindowDialogTest = velquin::testing::ModalFixture;

std::exception_ptr refusal(Json body) {
    http::Response response;
    response.statusCode = 409;
    response.body = std::move(body);
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
}

TEST_P(CallingWindowDialogTest, TheDialogAsksWithTheCatalogueTextsAndItsAnswerDecides) {
    struct Row {
        Json refusal;
        const char* press;
        QString message;
        bool secondRun;
    };
    const std::vector<Row> rows = {
        {{{"code", "calling_window_confirmation"}, {"local_time", "9:30 PM"}},
         "appDialogConfirm",
         QStringLiteral("9:30 PM is outside 9 AM–8 PM in the recipient’s time zone."),
         true},
        {{{"error", "calling_window_confirmation"}},
         "appDialogCancel",
         QStringLiteral("This time is outside 9 AM–8 PM in the recipient’s time zone."),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.press);
        std::vector<bool> runs;
        const std::exception_ptr first = refusal(row.refusal);
        CallingWindowAction action = [&runs, first](bool ignore) -> QCoro::Task<Json> {
            runs.push_back(ignore);
            if (!ignore) {
                std::rethrow_exception(first);
            }
            co_return Json{{"job_id", "job-1"}};
        };
        auto task = runWithCallingWindowConfirm(page(), action);
        ASSERT_NE(view->currentModal(), nullptr) << "the dialog is open";
        EXPECT_EQ(inModal<QLabel>("appDialogTitle")->text(), QStringLiteral("Call outside calling hours?"));
        EXPECT_EQ(inModal<QLabel>("appDialogMessage")->text(), row.message);
        EXPECT_EQ(inModal<QPushButton>("appDialogConfirm")->text(), QStringLiteral("Call anyway"));
        EXPECT_EQ(inModal<QPushButton>("appDialogCancel")->text(), QStringLiteral("Cancel"));
        inModal<QPushButton>(row.press)->click();
        const std::optional<Json> answer = velquin::testing::run(std::move(task));
        EXPECT_EQ(answer.has_value(), row.secondRun);
        EXPECT_EQ(runs, row.secondRun ? std::vector<bool>({false, true}) : std::vector<bool>({false}));
    }
}

INSTANTIATE_TEST_SUITE_P(Light, CallingWindowDialogTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin::jobs
