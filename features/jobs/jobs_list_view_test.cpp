#include "features/jobs/jobs_list_view.h"

#include "core/auth/auth_tokens.h"
#include "core/models/service_availability.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "features/jobs/job_status_badge.h"
#include "features/jobs/jobs_home_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace velquin::jobs {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using lists_testing::settle;
using velquin::testing::waitUntil;

const std::string kJobs = "/api/v1/me/jobs";

AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

TEST(JobStatusTest, EveryStatusHasItsLabelToneAndGlyph) {
    const AppLocalizations t = english();
    struct Case {
        const char* status;
        const char* label;
        RichRowTone tone;
    };
    const std::vector<Case> cases{
        {"scheduled", "Scheduled", RichRowTone::neutral},
        {"queued", "Queued", RichRowTone::neutral},
        {"in_progress", "Calling", RichRowTone::tint},
        {"paused", "Paused", RichRowTone::warning},
        {"completed", "Completed", RichRowTone::success},
        {"partially_completed", "Partially completed", RichRowTone::warning},
        {"failed", "Failed", RichRowTone::error},
        {"cancelled", "Cancelled", RichRowTone::neutral},
        {"draft", "Draft", RichRowTone::neutral},
        {"Completed", "Unknown", RichRowTone::neutral},
        {"", "Unknown", RichRowTone::neutral},
    };
    QSet<char16_t> glyphs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString status = QString::fromLatin1(c.status);
        EXPECT_EQ(jobStatusLabel(t, status), QString::fromUtf8(c.label));
        EXPECT_EQ(jobStatusTone(status), c.tone);
        glyphs.insert(jobStatusIcon(status));
    }
    // Nine statuses and the unknown one, each with a glyph of its own.
    EXPECT_EQ(glyphs.size(), 10);
}

TEST(JobStatusTest, ProgressReadsAsACountUntilATargetFinished) {
    const AppLocalizations t = english();
    struct Case {
        const char* status;
        qint64 total, finished;
        const char* text;
        bool notStarted;
    };
    const std::vector<Case> cases{
        {"queued", 1, 0, "", true},
        {"scheduled", 0, 0, "", true},
        {"draft", 3, 0, "3 recipients", true},
        {"queued", 2, 0, "2 recipients", true},
        {"draft", 3, 1, "1 of 3 finished", false},
        {"in_progress", 3, 0, "0 of 3 finished", false},
        {"completed", 4, 4, "4 of 4 finished", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.finished) + "/" +
                     std::to_string(c.total));
        const QString status = QString::fromLatin1(c.status);
        EXPECT_EQ(jobNotStarted(status, c.finished), c.notStarted);
        EXPECT_EQ(jobProgressText(t, status, c.total, c.finished), QString::fromUtf8(c.text));
    }
}

TEST(JobStatusTest, DetailLocationsKeepTheIdOneSegment) {
    EXPECT_EQ(jobDetailLocation(QStringLiteral("j1")), QStringLiteral("/job/j1"));
    EXPECT_EQ(jobDetailLocation(QStringLiteral("a/b?c")), QStringLiteral("/job/a%2Fb%3Fc"));
    EXPECT_TRUE(jobDetailLocation(QString()).isEmpty());
    EXPECT_TRUE(jobDetailLocation(QStringLiteral("..")).isEmpty());
}

Json row(const std::string& id, const std::string& status, std::string objective = "Call", int total = 1) {
    return Json{{"job_id", id},           {"status", status},       {"created_at", 1767000000},
                {"objective", objective}, {"total_targets", total}, {"finished_targets", 0}};
}

class JobsListViewTest : public velquin::testing::ServiceTest {
protected:
    // Shared with the stand-in's handler, which may answer a late request
    // while the fixture is taken down.
    struct Pages {
        std::map<std::string, Json> pages;
        std::set<std::string> held;
        std::set<std::string> failing;
        std::mutex mutex;
    };
    std::shared_ptr<Pages> state = std::make_shared<Pages>();
    std::map<std::string, Json>& pages = state->pages;
    std::set<std::string>& held = state->held;
    std::set<std::string>& failing = state->failing;
    std::mutex& mutex = state->mutex;
    ServiceAvailability availability;
    std::unique_ptr<lists_testing::ThemedWindow> themed;

    void SetUp() override {
        AppRouter::instance().resetForTests();
        createContainer({serviceAvailabilityProvider.overrideWith([this](Ref&) { return availability; })});
        setAppContainer(container.get());
        storeSession();
        service.onHandler("GET", kJobs, [s = state](const RecordedRequest& request) {
            std::lock_guard lock(s->mutex);
            const std::string status = request.queryValue("status").value_or("");
            if (s->failing.count(status))
                return ScriptedResponse::json(500, {{"error", "down"}});
            ScriptedResponse answer = ScriptedResponse::json(200, {{"jobs", s->pages[status]}});
            answer.stall = s->held.count(status) > 0;
            return answer;
        });
        themed = std::make_unique<lists_testing::ThemedWindow>(Brightness::light, QSize(600, 700));
        // The process's first shown window makes the application active, which
        // refreshes every attached list: let that pass before a test attaches one.
        themed->window.show();
        waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000);
    }
    void TearDown() override {
        service.releaseStalled();
        themed.reset();
        settle();
        AppRouter::instance().resetForTests();
        setAppContainer(nullptr);
    }
    void setPage(const std::string& status, Json rows, bool hold = false) {
        std::lock_guard lock(mutex);
        pages[status] = std::move(rows);
        if (hold)
            held.insert(status);
        else
            held.erase(status);
    }
    void release(const std::string& status) {
        {
            std::lock_guard lock(mutex);
            held.erase(status);
        }
        service.releaseStalled();
    }
    int requests(const std::optional<std::string>& status = std::nullopt) {
        int n = 0;
        for (const RecordedRequest& r : service.requests("GET", kJobs))
            n += r.queryValue("status") == status ? 1 : 0;
        return n;
    }
    std::shared_ptr<JobsListNotifier> notifier() { return jobsListProvider.notifier(*container); }
    JobsListView* show(JobsListViewParams params = {}) {
        auto* view = new JobsListView(std::move(params), &themed->window);
        view->setContainer(container.get());
        view->resize(themed->window.size());
        themed->window.show();
        view->show();
        return view;
    }
    AppChip* chip(JobsListView* view, const char* key) {
        return view->findChild<AppChip*>(QStringLiteral("jobs.list.chip.") + QLatin1String(key));
    }
};

TEST_F(JobsListViewTest, AttachesAfterTheFrameThenShowsSkeletonThenRows) {
    setPage("", Json::array({row("j1", "queued"), row("j2", "failed", "")}), /*hold=*/true);
    JobsListView* view = show();
    // Never while building: the attach waits for the end of the frame.
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 0);
    settle();
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 1);
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    ASSERT_NE(view->list()->placeholder(), nullptr); // the skeleton
    EXPECT_FALSE(view->isReloadingBarShown());
    release("");
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 2; }));
    EXPECT_EQ(view->list()->placeholder(), nullptr);
    // An empty objective reads as untitled.
    const std::optional<RichRow> second = view->list()->model()->richRow(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, QStringLiteral("Untitled call task"));
    EXPECT_EQ(second->badges.front().text, QStringLiteral("Failed"));
    delete view;
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 0);
}

TEST_F(JobsListViewTest, ANewKeyKeepsTheLastRowsUnderTheBarUntilItsRowsArrive) {
    setPage("", Json::array({row("j1", "queued"), row("j2", "failed"), row("j3", "completed")}));
    setPage("failed", Json::array({row("j2", "failed")}), /*hold=*/true);
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 3; }));
    ASSERT_NE(chip(view, "failed"), nullptr);
    chip(view, "failed")->params().onTap();
    settle();
    // The old key is released first, then the new one taken.
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 0);
    EXPECT_EQ(notifier()->attachedCount(QStringLiteral("failed")), 1);
    EXPECT_TRUE(view->isReloadingBarShown());
    EXPECT_EQ(view->shownRows(), 3);
    EXPECT_EQ(view->shownKey(), std::nullopt);
    release("failed");
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1; }));
    EXPECT_FALSE(view->isReloadingBarShown());
    EXPECT_EQ(view->shownKey(), std::optional<QString>(QStringLiteral("failed")));
    EXPECT_TRUE(chip(view, "failed")->params().selected);
    EXPECT_FALSE(chip(view, "all")->params().selected);
}

TEST_F(JobsListViewTest, TwoViewsOnOneKeyShareOneLoad) {
    setPage("completed", Json::array({row("j3", "completed")}), /*hold=*/true);
    JobsListView* home = show({.showFilters = false, .statusFilter = QStringLiteral("completed")});
    settle();
    JobsListView* actions = show({.showFilters = false, .statusFilter = QStringLiteral("completed")});
    settle();
    EXPECT_EQ(notifier()->attachedCount(QStringLiteral("completed")), 2);
    release("completed");
    ASSERT_TRUE(waitUntil([&] { return home->shownRows() == 1 && actions->shownRows() == 1; }));
    EXPECT_EQ(requests("completed"), 1);
    delete actions;
    EXPECT_EQ(notifier()->attachedCount(QStringLiteral("completed")), 1);
    EXPECT_EQ(home->shownRows(), 1);
}

TEST_F(JobsListViewTest, EmptyListsSayWhyAndShowAllClearsTheFilter) {
    setPage("", Json::array());
    setPage("scheduled", Json::array());
    availability = ServiceAvailability::fromJson(Json{{"job_call", false}});
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->emptyState() != nullptr; }));
    // The empty state is rebuilt as the load settles; between builds there is none.
    auto texts = [&] {
        QStringList out;
        if (!view->emptyState())
            return QString();
        for (QLabel* l : view->emptyState()->findChildren<QLabel*>())
            out << l->text();
        for (ElidedLabel* l : view->emptyState()->findChildren<ElidedLabel*>())
            out << l->text();
        return out.join(QLatin1Char('|'));
    };
    ASSERT_TRUE(waitUntil([&] { return texts().contains(QStringLiteral("No call tasks yet")); }));
    settle();
    EXPECT_TRUE(waitUntil([&] {
        return texts().contains(QStringLiteral("Outgoing AI calls are temporarily unavailable."));
    })) << texts().toStdString();
    view->selectStatus(QStringLiteral("scheduled"));
    ASSERT_TRUE(waitUntil([&] {
        settle(1);
        return view->emptyState() && texts().contains(QStringLiteral("No call tasks with this status"));
    }));
    QPushButton* showAll = nullptr;
    for (QPushButton* b : view->emptyState()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Show all"))
            showAll = b;
    ASSERT_NE(showAll, nullptr);
    showAll->click();
    settle();
    EXPECT_EQ(view->effectiveKey(), std::nullopt);
    EXPECT_TRUE(chip(view, "all")->params().selected);
}

TEST_F(JobsListViewTest, AFailedLoadShowsThePanelAndRetryLoadsAgain) {
    {
        std::lock_guard lock(mutex);
        failing.insert("");
    }
    setPage("", Json::array({row("j1", "queued")}));
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->errorPanel() != nullptr; }));
    EXPECT_TRUE(view->list()->isHidden());
    {
        std::lock_guard lock(mutex);
        failing.clear();
    }
    view->errorPanel()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1 && !view->errorPanel(); }));
    EXPECT_EQ(requests(), 2);
}

TEST_F(JobsListViewTest, ActivatingARowOpensItsDetailOverTheList) {
    setPage("", Json::array({row("a/b", "queued")}));
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1; }));
    const QModelIndex first = view->list()->listView()->model()->index(0, 0);
    emit view->list()->listView()->activated(first);
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/job/a%2Fb"));
}

TEST_F(JobsListViewTest, TheNewTaskButtonFollowsTheAvailability) {
    setPage("", Json::array());
    auto* home = new JobsHomeScreen(&themed->window);
    home->setContainer(container.get());
    home->resize(themed->window.size());
    themed->window.show();
    home->show();
    settle();
    // Nothing reported: offered.
    ASSERT_NE(home->newButton(), nullptr);
    EXPECT_EQ(home->newButton()->label(), QStringLiteral("New call task"));
    availability = ServiceAvailability::fromJson(Json{{"job_call", false}});
    container->invalidate(serviceAvailabilityProvider);
    settle();
    EXPECT_EQ(home->newButton(), nullptr);
    EXPECT_FALSE(home->list()->list()->isHidden());
}

} // namespace
} // namespace velquin::jobs
