// What a user does to a call task in the program as it is assembled, against
// a stand-in that keeps the job's state: pause and resume, edit, export,
// move a recipient's call; and the blocked numbers page reached from the
// settings, where a number is blocked and unblocked again.
#include "main/app_assembly.h"

#include "core/navigation/adaptive_scaffold.h"
#include "core/router/app_router.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/glass_pickers.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/wheel_column.h"
#include "features/auth/auth_action_button.h"
#include "features/build/build_screen.h"
#include "features/build/workflow_test_support.h"
#include "features/jobs/blocked_numbers_screen.h"
#include "features/jobs/job_actions.h"
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_edit_form.h"
#include "features/jobs/job_status_badge.h"
#include "features/jobs/jobs_home_screen.h"
#include "features/jobs/jobs_list_view.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// The running job as the service keeps it: its status, objective and third
// recipient's time follow what the client sent. The handlers run on the
// stand-in's thread and hold the state, for they may run until it stops.
struct RunningJobService {
    // Guards the three strings below: job() and the handlers that change them take it around every
    // access. A std::mutex can't be locked twice by the same thread, so a handler must let go of
    // it before it calls job().
    std::mutex mutex;
    // job() lays this over the fixture's own status, so the page starts on a job in progress
    // whatever the fixture says.
    std::string status = "in_progress";
    std::string objective = "Book a follow-up visit with each client";
    // The reschedule test spells out the same instant, 15:00 UTC on 16 January 2026, as its
    // starting time, so the two must change together.
    std::string scheduledAt = "2026-01-16T15:00:00Z";

    // Starts from a new copy of the fixture at each call and lays the kept state over it. Whatever
    // the state doesn't hold therefore reads the same in every answer, and nothing written into
    // the copy lasts.
    Json job() {
        std::lock_guard lock(mutex);
        Json job = fx::runningJob();
        job["status"] = status;
        job["mission"]["objective"] = objective;
        // The third recipient waits for its time, so its call can be moved.
        job["targets"][2]["status"] = "pending";
        // The reschedule test clicks the list's row 2 and expects the path targets/2/schedule, so
        // this index, that row and that path must go on naming the same recipient.
        job["targets"][2]["scheduled_at"] = scheduledAt;
        return job;
    }
    // Static, with the owner handed in, because a captured this would not keep the object alive.
    // Each lambda copies the shared pointer, so the state lasts until the last handler is gone,
    // even after the test's own pointer is released.
    static void install(std::shared_ptr<RunningJobService> self, fake::FakeService& service) {
        const std::string path = "/api/v1/me/jobs/job-running";
        service.onHandler(
            "GET", path, [self](const RecordedRequest&) { return ScriptedResponse::json(200, self->job()); });
        // Stores the status as sent, without judging whether the change is allowed, and a body
        // without a status keeps the old one. The answer is an empty object, so a client learns
        // the new status only by reading the job again.
        service.onHandler("PATCH", path + "/status", [self](const RecordedRequest& r) {
            std::lock_guard lock(self->mutex);
            self->status = r.json().value("status", self->status);
            return ScriptedResponse::json(200, Json::object());
        });
        service.onHandler("PUT", path, [self](const RecordedRequest& r) {
            {
                // The inner block ends the lock before job() is called below, since job() locks
                // the same mutex. Without the block the handler's thread would lock it twice and
                // most likely hang.
                std::lock_guard lock(self->mutex);
                const Json body = r.json();
                // Only the objective is taken over. The mission's other fields are not kept, so
                // what was sent in them has to be checked on the recorded request.
                if (body.contains("mission") && jsonMember(body, "mission").contains("objective"))
                    self->objective = jsonMember(jsonMember(body, "mission"), "objective").get<std::string>();
            }
            return ScriptedResponse::json(200, self->job());
        });
        // The id in the path is not read: whichever recipient is named, the third one's time
        // moves. A test that cares which recipient was meant must look at the request's path.
        service.onHandler("PATCH", path + "/targets/:id/schedule", [self](const RecordedRequest& r) {
            {
                std::lock_guard lock(self->mutex);
                const Json body = r.json();
                // The time comes in as whole seconds since the epoch and is kept as ISO text, the
                // form job() hands out: 1768662000 becomes 2026-01-17T15:00:00Z. A missing or
                // non-integer value leaves the old time, and the answer is still 200.
                if (body.contains("scheduled_at") && jsonMember(body, "scheduled_at").is_number_integer())
                    self->scheduledAt =
                        QDateTime::fromSecsSinceEpoch(jsonMember(body, "scheduled_at").get<qint64>(), Qt::UTC)
                            .toString(Qt::ISODate)
                            .toStdString();
            }
            return ScriptedResponse::json(200, Json::object());
        });
    }
};

// The do-not-call list as the service keeps it.
struct BlockedNumbersService {
    std::mutex mutex;
    // The outer braces are the array's list of elements, the next pair is one object, and the
    // innermost pairs are a key with its value. The list therefore starts with one entry, which
    // the settings test waits for before it adds its own.
    Json entries = Json::array({{{"phone", "+14155550101"},
                                 {"reason", "callee_request"},
                                 {"note", ""},
                                 {"created_at", "2026-03-04T12:00:00Z"}}});

    // Shares ownership with its handlers in the same way as the job's state. Each handler may hold
    // the lock to its end, because none of them calls phones(), which locks the same mutex.
    static void install(std::shared_ptr<BlockedNumbersService> self, fake::FakeService& service) {
        service.onHandler("GET", "/api/v1/me/dnc", [self](const RecordedRequest&) {
            std::lock_guard lock(self->mutex);
            return ScriptedResponse::json(200, {{"entries", self->entries}});
        });
        service.onHandler("POST", "/api/v1/me/dnc", [self](const RecordedRequest& r) {
            std::lock_guard lock(self->mutex);
            const Json body = r.json();
            // The number and note are stored exactly as posted, so finding +14155551234 here shows
            // that the spaces typed into the dialog were taken out before the request was sent.
            // Posting a number twice would list it twice.
            self->entries.push_back({{"phone", body.value("phone", "")},
                                     {"reason", "manual"},
                                     {"note", body.value("note", "")},
                                     {"created_at", "2026-01-15T12:00:00Z"}});
            return ScriptedResponse::json(200, {{"phone", body.value("phone", "")}});
        });
        service.onHandler("DELETE", "/api/v1/me/dnc/:id", [self](const RecordedRequest& r) {
            std::lock_guard lock(self->mutex);
            // The number is the last part of the path and may be percent-encoded: from
            // /api/v1/me/dnc/%2B14155551234 the cut leaves %2B14155551234, which decodes to
            // +14155551234. A plain plus also survives, as this decoding doesn't turn it into a
            // space.
            const std::string phone =
                QUrl::fromPercentEncoding(QByteArray::fromStdString(r.path.substr(r.path.rfind('/') + 1)))
                    .toStdString();
            // Every entry with that number is left out of the new list, repeated ones included. A
            // number that isn't listed changes nothing and gets the same 204.
            Json kept = Json::array();
            for (const Json& e : self->entries) {
                if (jsonMember(e, "phone") != phone)
                    kept.push_back(e);
            }
            self->entries = kept;
            return ScriptedResponse::text(204, "");
        });
    }
    std::vector<std::string> phones() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const Json& e : entries)
            out.push_back(jsonMember(e, "phone").get<std::string>());
        return out;
    }
};

// Gives the tests a signed-in program whose running job remembers changes, and the walks they
// share. The job tests call openRunningJob first, which mounts the program and stops the clock;
// choose then works on the page it returned.
class JobActionsAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        fx::serveJobs(service);
        // All answers are registered here, before a test body mounts the program, so the pages'
        // first requests already find them. A test with answers of its own, such as the export or
        // the blocked numbers, adds them before mounting for the same reason.
        RunningJobService::install(running, service);
        testing::serveBuildBasics(service, clock.now());
        // Json::array() makes an empty list; a default Json would be sent as null instead.
        service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
    }
    // From here the clock stands still: left to move by itself with the
    // pages' ticks and polls, it would run past the requests' time limits
    // while the stand-in answers them.
    void freezeClock() {
        // Call this after mount, as it waits for Build to show and lets the start run on a moving
        // clock. The clock is stopped even if the wait runs out; the caller's next wait then fails
        // on the missing screen.
        waitUntil([&] { return shown<BuildScreen>() != nullptr; });
        clock.setAutoAdvance(false);
    }
    // Sends a real press and release to the middle of the widget, so its own mouse handling is
    // tested rather than a slot called directly. The widget must not be null.
    static void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Finds a row by its stable id, so the tests don't depend on the order of the rows. It returns
    // an invalid index when no row has the id, and callers check for that before they use its
    // position.
    static QModelIndex rowOf(QListView* view, const QString& id) {
        QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(PagedListModel::StableIdRole).toString() == id)
                return model->index(row, 0);
        }
        return {};
    }
    // Collects the text of each label at any depth below the widget. The caller's contains()
    // compares whole strings, so a label that merely includes the wanted words does not match.
    static QStringList texts(QWidget* w) {
        QStringList out;
        for (ElidedLabel* l : w->findChildren<ElidedLabel*>())
            out << l->text();
        return out;
    }
    // Expected labels are read from here rather than written out in the tests, so a reworded
    // string doesn't break them.
    static AppLocalizations english() { return localizationsOrEnglish(nullptr); }

    // Signed in, from Build's catalogue: the outreach workspace, its jobs
    // link, then the running job's row.
    jobs::JobDetailScreen* openRunningJob() {
        // The fatal gtest assertions work only in functions that return void, so a step that finds
        // nothing returns nullptr here. The tests assert on the result and print the location the
        // router had reached.
        mount({1280, 800});
        freezeClock();
        AppListTile* workspace = nullptr;
        // The tile is looked up anew at each poll, because the screen may be rebuilt while waiting
        // and a pointer from an earlier poll could then dangle. The later waits follow the same
        // pattern.
        waitUntil([&] {
            auto* build = shown<BuildScreen>();
            workspace =
                build ? build->findChild<AppListTile*>(QStringLiteral("build.workflow.recruiting_outreach"))
                      : nullptr;
            return workspace && workspace->isVisible();
        });
        if (!workspace)
            return nullptr;
        tap(workspace);
        AppListTile* link = nullptr;
        waitUntil([&] {
            auto* build = shown<BuildScreen>();
            link = build ? build->findChild<AppListTile*>(QStringLiteral("build.link.jobs")) : nullptr;
            // Being visible is not enough: a click on a disabled widget would do nothing, and the
            // walk would stop at the next step without a clear cause.
            return link && link->isVisible() && link->isEnabled();
        });
        if (!link)
            return nullptr;
        tap(link);
        jobs::JobsListView* list = nullptr;
        waitUntil([&] {
            auto* home = shown<jobs::JobsHomeScreen>();
            list = home ? home->findChild<jobs::JobsListView*>() : nullptr;
            // Waits for all three jobs, so that the search by id below doesn't run on a list that
            // is still filling.
            return list && list->shownRows() == 3;
        });
        if (!list)
            return nullptr;
        QListView* rows = list->list()->listView();
        const QModelIndex row = rowOf(rows, QStringLiteral("job-running"));
        if (!row.isValid())
            return nullptr;
        // An item view takes its clicks on the viewport, and visualRect is given in the viewport's
        // coordinates. A click sent to the view itself would not reach the row.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(row).center());
        jobs::JobDetailScreen* page = nullptr;
        waitUntil([&] {
            page = shown<jobs::JobDetailScreen>();
            // The page can be on screen before its job has been read. Waiting for the content as
            // well as the path lets callers use the header and the body at once.
            return page && page->view() == jobs::JobDetailScreen::View::content &&
                   router.currentPath() == QStringLiteral("/job/job-running");
        });
        return page;
    }

    // Opens the header's overflow menu with its button, then walks down to
    // the entry with the keyboard and takes it with Return (or a click).
    bool choose(jobs::JobDetailScreen* page, const QString& label, bool byClick = false) {
        InteractiveSurface* more = nullptr;
        waitUntil([&] {
            // Cleared at each poll, so a button that matched earlier and has since been hidden or
            // replaced doesn't count.
            more = nullptr;
            // More than one widget may carry this name. Those that are hidden or disabled are
            // passed over, and the last usable one is taken.
            for (auto* s : page->findChildren<InteractiveSurface*>(QStringLiteral("header.more")))
                more = s->isVisible() && s->isEnabled() ? s : more;
            return more != nullptr;
        });
        if (!more)
            return false;
        tap(more);
        QWidget* menu = nullptr;
        waitUntil([&] {
            menu = page->findChild<QWidget*>(QStringLiteral("header.overflowMenu"));
            // The walk below starts from the menu's focused entry, so the menu must have taken the
            // focus as well as being visible.
            return menu && menu->isVisible() && menu->focusWidget();
        });
        if (!menu)
            return false;
        // Looks at up to eight entries: the focused one first, then one more after each Down. An
        // entry two places below the start is found at step 2. If the label doesn't turn up, the
        // result is false and nothing has been chosen.
        for (int step = 0; step < 8; ++step) {
            QWidget* at = menu->focusWidget();
            if (!at)
                return false;
            // Entries are told apart by their accessible name, so the label must match it exactly,
            // in English.
            if (at->accessibleName() == label) {
                if (byClick)
                    tap(at);
                else
                    QTest::keyClick(at, Qt::Key_Return);
                return true;
            }
            QTest::keyClick(at, Qt::Key_Down);
        }
        return false;
    }
    static bool heroReads(jobs::JobDetailScreen* page, const QString& status) {
        // Gives false while the body, the hero or its badge is missing, so it can be polled while
        // the page rebuilds. The status is the service's word, such as "paused", which is turned
        // into the label a user reads before comparing.
        QWidget* hero =
            page->body() ? page->body()->findChild<QWidget*>(QStringLiteral("jobs.detail.hero")) : nullptr;
        auto* badge = hero ? hero->findChild<AppStatusBadge*>() : nullptr;
        return badge && badge->accessibleName() == jobs::jobStatusLabel(english(), status);
    }
    QWidget* visibleModalButton(const char* name) const {
        // Goes through all buttons of that name, because one that is hidden or disabled may come
        // first in the tree.
        for (auto* b : root->findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (b->isVisible() && b->isEnabled())
                return b;
        }
        return nullptr;
    }

    static QWidget* shownMore(QWidget* page) {
        for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("header.more"))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    // gtest builds a new fixture object for each test, so each one starts from the initial status,
    // objective and time, whatever another test changed.
    std::shared_ptr<RunningJobService> running = std::make_shared<RunningJobService>();
};

// The menu pauses a running job; after the service took it and the page read
// the job again, the bottom button resumes it, and the page follows again.
TEST_F(JobActionsAssemblyTest, AUserPausesARunningJobFromTheMenuAndResumesItWithTheButton) {
    jobs::JobDetailScreen* page = openRunningJob();
    ASSERT_NE(page, nullptr) << router.currentLocation().toStdString();
    const std::string status = "/api/v1/me/jobs/job-running/status";
    EXPECT_TRUE(heroReads(page, QStringLiteral("in_progress")));
    // Counted before the pause, so that the later comparison shows the new status came with a
    // fresh read of the job. It asks only for more reads than before, not for an exact number.
    const int reads = service.count("GET", "/api/v1/me/jobs/job-running");

    ASSERT_TRUE(choose(page, english().jobsJobDetailPause()));
    ASSERT_TRUE(waitUntil([&] { return heroReads(page, QStringLiteral("paused")); }));
    // The count is asserted fatally, since the next line indexes the list.
    ASSERT_EQ(service.requests("PATCH", status).size(), 1u);
    EXPECT_EQ(service.requests("PATCH", status)[0].json(), (Json{{"status", "paused"}}));
    EXPECT_GT(service.count("GET", "/api/v1/me/jobs/job-running"), reads);
    // Paused: no pause in the menu, resume at the bottom.
    ASSERT_TRUE(
        waitUntil([&] { return page->primaryButton()->isVisible() && page->primaryButton()->isEnabled(); }));
    EXPECT_EQ(page->primaryButton()->label(), english().jobsDetailResumeCampaign());
    for (const AppHeaderAction& a : page->menuActions())
        EXPECT_NE(a.label, english().jobsJobDetailPause());

    tap(page->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return heroReads(page, QStringLiteral("queued")); }));
    ASSERT_EQ(service.requests("PATCH", status).size(), 2u);
    EXPECT_EQ(service.requests("PATCH", status)[1].json(), (Json{{"status", "queued"}}));
    // The button is judged only once the action has ended, so that a state it has merely while the
    // request runs isn't taken for the final one.
    ASSERT_TRUE(waitUntil([&] { return !page->actions()->actionInProgress(); }));
    EXPECT_FALSE(page->primaryButton()->isVisible());
}

// Edit mode from the menu: the objective typed anew is all the body changes,
// and saving returns to the page, which shows the new objective.
TEST_F(JobActionsAssemblyTest, AUserEditsTheObjectiveAndOnlyTheMissionIsSent) {
    jobs::JobDetailScreen* page = openRunningJob();
    ASSERT_NE(page, nullptr) << router.currentLocation().toStdString();
    ASSERT_TRUE(choose(page, english().jobsJobDetailEditJob()));
    ASSERT_TRUE(waitUntil([&] { return page->editing() && page->editForm() && page->saveButton(); }));
    // Nothing has been changed yet, so there is nothing to save. The button turning enabled after
    // the typing shows that the form noticed the edit.
    EXPECT_FALSE(page->saveButton()->isEnabled());
    QWidget* objective = page->editForm()->objectiveField()->editor();
    ASSERT_TRUE(waitUntil([&] { return objective->hasFocus(); })) << "edit mode starts in the objective";
    // Selects the old objective so that typing replaces it; otherwise the new words would be
    // inserted into the old text.
    QTest::keyClick(objective, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(objective, QStringLiteral("Book a visit before Friday"));
    ASSERT_TRUE(waitUntil([&] { return page->saveButton()->isEnabled(); }));
    tap(page->saveButton());
    ASSERT_TRUE(waitUntil([&] { return !page->editing(); }));

    const auto puts = service.requests("PUT", "/api/v1/me/jobs/job-running");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/jobs/job-running").size(), 0u);
    const Json body = puts[0].json();
    // A running job's mission alone is editable; the rest of it is as it was.
    const Json before = fx::runningJob()["mission"];
    // Compares the whole body, so any additional key fails the test. Context, tone and persona are
    // expected with their old values, because the mission is sent as a whole even when one field
    // changed.
    EXPECT_EQ(body, (Json{{"mission",
                           {{"objective", "Book a visit before Friday"},
                            {"context", jsonMember(before, "context")},
                            {"tone", jsonMember(before, "tone")},
                            {"persona", jsonMember(before, "persona")}}}}))
        << puts[0].body;
    ASSERT_TRUE(waitUntil([&] {
        return page->view() == jobs::JobDetailScreen::View::content && page->body() &&
               texts(page->body()).contains(QStringLiteral("Book a visit before Friday"));
    }));
    // The form and its button exist only while editing, so pointers taken from them earlier must
    // not be used from here on.
    EXPECT_EQ(page->editForm(), nullptr);
    EXPECT_EQ(page->saveButton(), nullptr);
}

// Edit, chosen from More by Enter or by a click, turns the page into its
// form: the keyboard starts on the form's first field and stays there
// through the page's rebuilds; leaving the form by Escape or by its Cancel
// gives it back to More.
TEST_F(JobActionsAssemblyTest, TheEditFormStartsOnItsFirstFieldAndLeavingItGivesMoreTheKeyboard) {
    jobs::JobDetailScreen* page = openRunningJob();
    ASSERT_NE(page, nullptr) << router.currentLocation().toStdString();
    const struct {
        const char* what;
        bool chosenByClick;
        bool leftByEscape;
    } cases[] = {
        {"chosen by Enter, left by Escape", false, true},
        {"chosen by a click, left by its Cancel", true, false},
    };
    // Both cases run on the same page, one after the other. The first must therefore end with More
    // visible again, or choose would fail in the second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(choose(page, english().jobsJobDetailEditJob(), c.chosenByClick));
        // The offscreen platform gives no window back once a menu closed; a desktop does.
        root->activateWindow();
        // Qt gives keyboard focus only within the active window; without one,
        // QApplication::focusWidget() is null and the checks below could not pass.
        QApplication::setActiveWindow(root);
        ASSERT_TRUE(waitUntil([&] { return page->editing() && page->editForm(); }));
        // A QPointer turns null when its widget is deleted, so if a rebuild replaced the editor,
        // the comparisons below would not run on a dangling pointer.
        QPointer<QWidget> first = page->editForm()->objectiveField()->editor();
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }, 3000))
            << kit_testing::focusedControlName();
        // The condition never holds, so this is a pause during which events go on running. A late
        // rebuild that takes the focus away would happen here and be caught by the next check.
        waitUntil([] { return false; }, 500);
        EXPECT_EQ(QApplication::focusWidget(), first.data()) << kit_testing::focusedControlName();

        if (c.leftByEscape) {
            // The key goes to whatever holds the focus, as it would for a user, and not to a
            // widget picked by the test.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            QWidget* cancel = page->findChild<QWidget*>(QStringLiteral("jobs.edit.cancel"));
            ASSERT_NE(cancel, nullptr);
            tap(cancel);
        }
        ASSERT_TRUE(waitUntil([&] { return !page->editing() && shownMore(page); }));
        // More is looked up again at each poll, since the header may be rebuilt when the form
        // closes.
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == shownMore(page); }, 3000))
            << kit_testing::focusedControlName();
        waitUntil([] { return false; }, 500);
        EXPECT_EQ(QApplication::focusWidget(), shownMore(page)) << kit_testing::focusedControlName();
    }
}

// Export from the menu: the results come as the service wrote them and the
// platform's save dialog puts them where the user typed, byte for byte.
TEST_F(JobActionsAssemblyTest, AUserExportsTheResultsThroughTheSaveDialog) {
    // A byte-order mark, quotes, a comma and a line break inside a field,
    // CRLF rows, text past ASCII, no final line end.
    const std::string csv = "\xEF\xBB\xBFtarget_id,phone,name,summary\r\n"
                            "t1,+14155550101,Ada Park,\"Booked, \"\"Tuesday\"\"\nmorning\"\r\n"
                            "t2,+14155550102,Zoë Ångström,\xE2\x80\x94";
    ScriptedResponse answer = ScriptedResponse::text(200, csv);
    answer.contentType = "text/csv; charset=utf-8";
    service.on("GET", "/api/v1/me/jobs/job-running/export", answer);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("results.csv"));

    jobs::JobDetailScreen* page = openRunningJob();
    ASSERT_NE(page, nullptr) << router.currentLocation().toStdString();
    ASSERT_TRUE(choose(page, english().jobsExportButton()));
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Closed dialogs can remain among the top-level widgets for a while, so only a visible
            // one counts. That also keeps the second search from finding the first dialog.
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        }
        return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    const auto exports = service.requests("GET", "/api/v1/me/jobs/job-running/export");
    // The export has already been requested, once, by the time the dialog shows. That is why a
    // dismissed dialog further down still adds a second request.
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0].queryValue("format"), std::optional<std::string>("csv"));
    // This is the object name Qt gives the name field in the dialog it draws itself; a dialog
    // drawn by the system would have no such child.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("call-task-job-running-results.csv"));
    // Set whole rather than typed: the dialog's completer would take the Return.
    name->setFocus();
    // An absolute path, so the folder the dialog happened to open in has no effect on where the
    // file goes.
    name->setText(target);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !page->actions()->exporting() && QFile::exists(target); }));
    QFile saved(target);
    // Opened without QIODevice::Text, so line ends are not translated and a changed CRLF would
    // show in the comparison.
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray::fromStdString(csv));
    // Hidden files are listed too, so a temporary file left over from the saving would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("results.csv")})
        << "nothing but the saved file is left beside it";

    // A dismissed dialog saves nothing and the menu offers the export again.
    ASSERT_TRUE(choose(page, english().jobsExportButton()));
    QPointer<QFileDialog> second;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                second = d;
        }
        return second != nullptr;
    }));
    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !page->actions()->exporting(); }));
    EXPECT_EQ(service.requests("GET", "/api/v1/me/jobs/job-running/export").size(), 2u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("results.csv")});
}

// A recipient's sheet moves its call: the picker opens on its own time, the
// date wheel moves a day with the keyboard, and the body carries that time.
TEST_F(JobActionsAssemblyTest, AUserOpensARecipientAndMovesItsCallByADay) {
    jobs::JobDetailScreen* page = openRunningJob();
    ASSERT_NE(page, nullptr) << router.currentLocation().toStdString();
    ASSERT_TRUE(waitUntil([&] { return page->recipients() != nullptr; }));
    QListView* recipients = page->recipients()->listView();
    // The list may lie below the visible part of the page, where a click would not land on the
    // row.
    page->page()->scrollArea()->ensureWidgetVisible(recipients);
    ASSERT_TRUE(waitUntil([&] { return recipients->model()->rowCount() == 3; }));
    const QModelIndex third = recipients->model()->index(2, 0);
    QTest::mouseClick(recipients->viewport(), Qt::LeftButton, {}, recipients->visualRect(third).center());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = root->findChild<QWidget*>(QStringLiteral("jobs.recipientSheet"));
        return sheet && sheet->isVisible();
    }));
    auto* move = sheet->findChild<AuthActionButton*>(QStringLiteral("jobs.recipientSheet.reschedule"));
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(waitUntil([&] { return move->isVisible() && move->isEnabled(); }));
    tap(move);

    GlassPickerContent* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searches only the modal now on top, so a picker held elsewhere in the window isn't taken
        // for this one.
        QWidget* modal = root->routerView()->currentModal();
        picker = modal ? modal->findChild<GlassPickerContent*>() : nullptr;
        // Seen in the sheet, not only held by it.
        return picker && picker->isVisible();
    }));
    const QDateTime was = QDateTime(QDate(2026, 1, 16), QTime(15, 0), Qt::UTC);
    // Compared as seconds since the epoch, because the picker may give the same instant in local
    // time.
    EXPECT_EQ(picker->selected().toSecsSinceEpoch(), was.toSecsSinceEpoch());
    WheelColumn* day = picker->wheel(GlassPickerContent::Column::date);
    ASSERT_NE(day, nullptr);
    day->setFocus();
    QTest::keyClick(day, Qt::Key_Down);
    // The day is added in local time, as the wheel shows local dates. Usually this is 24 hours,
    // from 1768575600 to 1768662000, but a change of the clocks that night would make it an hour
    // more or less.
    const QDateTime next = was.toLocalTime().addDays(1);
    ASSERT_TRUE(waitUntil([&] { return picker->selected() == next; }))
        << picker->selected().toString(Qt::ISODate).toStdString();
    tap(picker->doneButton());

    const std::string path = "/api/v1/me/jobs/job-running/targets/2/schedule";
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", path) == 1 && !page->actions()->saving(); }));
    const auto sent = service.requests("PATCH", path);
    // Compares the raw text, so the time must be sent as a bare integer and nothing else may be in
    // the body.
    EXPECT_EQ(sent[0].body, Json({{"scheduled_at", next.toSecsSinceEpoch()}}).dump());
    // The page read the job again: the sheet opens on the new time.
    ASSERT_TRUE(waitUntil([&] {
        const auto& job = page->controller()->state().job;
        // The order of these checks matters: the job must be there, then the third target, then
        // its time, before the time is read.
        return job && job->targets.size() == 3 && job->targets[2].scheduledAt &&
               job->targets[2].scheduledAt->toSecsSinceEpoch() == next.toSecsSinceEpoch();
    }));
}

// From the rail's settings, the privacy section's row opens the list; the
// add dialog blocks a number typed with spaces and a note, then the row's
// own action, reached with the keyboard, unblocks it after the question.
TEST_F(JobActionsAssemblyTest, AUserBlocksANumberAndUnblocksItFromTheSettings) {
    // The test keeps its own pointer to the service, so it can compare what is stored there with
    // what the page shows.
    auto dnc = std::make_shared<BlockedNumbersService>();
    BlockedNumbersService::install(dnc, service);
    mount({1280, 800});
    freezeClock();
    RailEntry* settings = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        settings = root->findChild<RailEntry*>(QStringLiteral("rail.settings"));
        return settings && settings->isVisible();
    }));
    tap(settings);
    SettingsScreen* home = nullptr;
    AppListTile* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        home = shown<SettingsScreen>();
        row = home ? home->row(QStringLiteral("settings.blockedNumbers")) : nullptr;
        return row != nullptr;
    })) << router.currentLocation().toStdString();
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    jobs::BlockedNumbersScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = shown<jobs::BlockedNumbersScreen>();
        // The count reaches one only after the list has been read, so the add button below is used
        // on a loaded page.
        return page && page->entryCount() == 1;
    })) << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/blocked-numbers"));

    const int reads = service.count("GET", "/api/v1/me/dnc");
    tap(page->addButton());
    AppTextField* phone = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        phone = root->findChild<AppTextField*>(QStringLiteral("blockedNumbers.phone"));
        return phone && phone->isVisible() && phone->lineEdit()->hasFocus();
    }));
    QTest::keyClicks(phone->lineEdit(), QStringLiteral("+1 415 555 1234"));
    QTest::keyClick(phone->lineEdit(), Qt::Key_Return);
    auto* note = root->findChild<AppTextField*>(QStringLiteral("blockedNumbers.note"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(waitUntil([&] { return note->lineEdit()->hasFocus(); }));
    QTest::keyClicks(note->lineEdit(), QStringLiteral(" Asked by mail "));
    QTest::keyClick(note->lineEdit(), Qt::Key_Return);
    // Waits for the page to be idle as well as for the second entry, so the next action doesn't
    // meet one still running.
    ASSERT_TRUE(waitUntil([&] { return page->entryCount() == 2 && !page->busy(); }));
    const auto posted = service.requests("POST", "/api/v1/me/dnc");
    ASSERT_EQ(posted.size(), 1u);
    // Typed as "+1 415 555 1234" and " Asked by mail ", sent without the spaces in the number and
    // without those around the note.
    EXPECT_EQ(posted[0].json(), (Json{{"phone", "+14155551234"}, {"note", "Asked by mail"}}))
        << posted[0].body;
    EXPECT_GT(service.count("GET", "/api/v1/me/dnc"), reads);
    EXPECT_EQ(dnc->phones(), (std::vector<std::string>{"+14155550101", "+14155551234"}));

    // The new row's unblock action: the row with the arrows, the action toward its end.
    QListView* list = page->listView();
    // A row's stable id here is its phone number in the stored form, without spaces.
    const QModelIndex added = rowOf(list, QStringLiteral("+14155551234"));
    ASSERT_TRUE(added.isValid());
    list->setFocus();
    list->setCurrentIndex(added);
    QTest::keyClick(list, Qt::Key_Right);
    auto* delegate = qobject_cast<RichRowDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Index 0 is the row's first action. Checking it before Return makes sure that the key
    // triggers the action and not the row itself.
    EXPECT_EQ(delegate->keyboardAction(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    QWidget* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = visibleModalButton("appDialogConfirm")) != nullptr; }));
    tap(confirm);
    ASSERT_TRUE(waitUntil([&] { return page->entryCount() == 1 && !page->busy(); }));
    std::vector<std::string> deletes;
    // The paths are decoded before comparing, so it makes no difference whether the plus was sent
    // as it is or as %2B. Collecting every DELETE also shows that no other number was removed.
    for (const RecordedRequest& r : service.requests())
        if (r.method == "DELETE")
            deletes.push_back(QUrl::fromPercentEncoding(QByteArray::fromStdString(r.path)).toStdString());
    EXPECT_EQ(deletes, std::vector<std::string>{"/api/v1/me/dnc/+14155551234"});
    EXPECT_EQ(dnc->phones(), std::vector<std::string>{"+14155550101"});
    EXPECT_TRUE(rowOf(list, QStringLiteral("+14155550101")).isValid());
    EXPECT_FALSE(rowOf(list, QStringLiteral("+14155551234")).isValid());
}

} // namespace
} // namespace velquin
