// The "You" page against the stand-in service, at a compact and a wide width.
#include "core/api/api_client.h"
#include "core/media/camera_still.h"
#include "core/navigation/shell_state.h"
#include "core/services/daily_code_service.h"
#include "core/shared/shared_providers.h"
#include "core/utils/clock.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/profile/edit_profile_sheet.h"
#include "features/profile/history_state.h"
#include "features/profile/history_views.h"
#include "features/profile/profile_header.h"
#include "features/profile/profile_screen.h"
#include "features/profile/security_code_section.h"
#include "tools/testing/screen_rules.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

// Drives the profile page, its edit and password sheets, the history notifier and the daily-code
// setup against scripted replies, and judges them by the requests recorded and by the widgets,
// focus and pixels that result. A shared base fixture supplies the waiting helpers; the fixtures
// built on it script replies and open the widget under test. A reply has to be scripted before the
// screen, sheet or notifier that asks for it is created, since creation or the first frame already
// sends reads. Scripting a path again replaces what the fixture had set up. Checks that something
// was not sent first let the event loop run for a while, so that a late request would be counted.
const char* kProfile = "/api/v1/me/profile";
const char* kAINumbers = "/api/v1/me/ai-numbers";
const char* kNumbers = "/api/v1/me/numbers";
const char* kHistory = "/api/v1/me/history";
const char* kDailyCode = "/api/v1/me/daily-code";

// The zone is a parameter because the screen posts the device's own zone when the profile names
// another. Passing systemTimeZoneId() keeps the other tests free of that extra POST.
Json profileJson(const QString& timezone) {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        consents[id] = {{"version", "2026-05-16"}};
    }
    return {{"id", "u1"},
            {"name", "Ada Lovelace"},
            {"email", "ada@example.com"},
            {"timezone", timezone.toStdString()},
            {"consents", consents}};
}

// The index goes into both the id and the description, so historyEntry(2) is "h2" and "Call 2" and
// a row on screen can be traced to its record. The keys mix capitalised and lower-case spellings
// on purpose of the reply's shape; the type, the 2 credits and the fixed time are values that
// later checks compare against.
Json historyEntry(int i) {
    return {{"id", "h" + std::to_string(i)},
            {"conversation_type", "ai_talk"},
            {"Description", "Call " + std::to_string(i)},
            {"credits_charged", 2},
            {"CreatedAt", "2026-01-05T10:00:00Z"}};
}

// Covers the half-open range from up to from + count: historyPage(20, 5, "") holds h20 to h24, so
// it continues historyPage(0, 20, "c2") without a repeated id. An empty cursor marks the last
// page.
Json historyPage(int from, int count, const std::string& cursor) {
    Json items = Json::array();
    for (int i = from; i < from + count; ++i) {
        items.push_back(historyEntry(i));
    }
    return {{"items", items}, {"nextCursor", cursor}};
}

class ProfileFlowTest : public testing::ScreenFlowTest {
protected:
    // Returns the count taken after the extra settling, not the count that ended the wait, so it
    // can exceed atLeast. That is why comparing the result with exactly 1 also catches a duplicate
    // request. When the 3 seconds run out, the low count is returned and the caller's check has to
    // fail on it.
    int waitCount(const char* method, const char* path, int atLeast = 1) {
        waitUntil([&] { return service.count(method, path) >= atLeast; }, 3000);
        settleEvents();
        return service.count(method, path);
    }
    // Waits on no condition: twenty rounds with a 5 ms pause give roughly 100 ms at least. It
    // serves the checks that nothing more happens, where there is no event to wait for.
    void settleEvents() {
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
};

class ProfileScreenTest : public ProfileFlowTest {
protected:
    // Scripts a reply for every read the page makes before a test creates the screen; a test that
    // needs other data scripts the path again before calling open(). The profile carries this
    // machine's zone, so opening the page sends no update.
    void SetUp() override {
        ScreenFlowTest::SetUp();
        serveProfile(profileJson(systemTimeZoneId()));
        service.on("GET", kAINumbers,
                   ScriptedResponse::json(200, {{"numbers",
                                                 {{{"country", "US"},
                                                   {"number", "+15550100"},
                                                   {"type", "SPEAK_WITH_AI"},
                                                   {"is_default", true}},
                                                  {{"country", "DE"},
                                                   {"number", "+4930123"},
                                                   {"type", "SPEAK_WITH_AI"},
                                                   {"is_default", false}}}}}));
        service.on("GET", kNumbers, ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", kHistory, ScriptedResponse::json(200, historyPage(0, 3, "")));
        service.on("GET", kDailyCode,
                   ScriptedResponse::json(200, {{"has_secret", true}, {"daily_code", "012345"}}));
    }
    void TearDown() override {
        // The window is the screen's parent but belongs to the base fixture, so the screen goes
        // first. The QPointer turns null when the screen is destroyed, and deleting null does
        // nothing, which covers a test that has already deleted its screen or never made one.
        delete screen;
        ScreenFlowTest::TearDown();
    }
    // The window gets its width before the screen exists, so the first layout is already the
    // compact or wide one asked for. The wait ends when the user header is visible, which needs a
    // loaded profile; a test in which the profile fails must therefore build its screen by hand.
    // The result of the wait is not passed on, so callers check what they rely on.
    ProfileScreen* open(int width, ProfileScreenArgs args = {}) {
        window.resize(width, 800);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        screen = new ProfileScreen(args);
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        waitUntil([&] { return screen->userHeader() && screen->userHeader()->isVisible(); });
        // The first frame's refresh.
        QApplication::processEvents();
        return screen;
    }
    QPointer<ProfileScreen> screen;
};

TEST_F(ProfileScreenTest, EachCompactTabRereadsOnlyItsOwnData) {
    open(390);
    ASSERT_TRUE(screen->isCompact());
    ASSERT_NE(screen->tabBar(), nullptr);
    EXPECT_EQ(screen->tabBar()->island()->count(), 4);
    EXPECT_EQ(screen->userHeader()->nameLabel()->text(), QStringLiteral("Ada Lovelace"));
    // The first frame re-reads the history at once, the rest once loaded.
    EXPECT_GE(waitCount("GET", kHistory, 2), 2);
    // A refresh does not start a second read of numbers that are still loading. Clearing the
    // record before the first load has finished would make the refresh below count 0 reads instead
    // of 1.
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    settleEvents();
    // The dial-in tab re-reads numbers, AI numbers and history.
    service.clearRequests();
    screen->refreshCurrentTab();
    EXPECT_EQ(waitCount("GET", kAINumbers, 1), 1);
    EXPECT_EQ(waitCount("GET", kNumbers, 1), 1);
    EXPECT_EQ(waitCount("GET", kHistory, 1), 1);
    // While the numbers are loading, another tab does not read them twice.
    service.clearRequests();
    // No events are processed between these two calls, so the read started by tab 2 is still under
    // way when tab 1 asks for the same numbers. One request is expected, not two.
    screen->goToTab(2);
    screen->goToTab(1);
    settleEvents();
    EXPECT_EQ(service.count("GET", kNumbers), 1);
    // Leaves the page on a known tab with its reads sent, so that the first step of the table
    // starts from tab 0.
    screen->goToTab(0);
    settleEvents();

    // One move to a tab and the number of requests of each kind it must cause, counted from just
    // before the move.
    struct Step {
        int tab;
        int numbers, aiNumbers, history;
    };
    // The order of the rows matters. Tab 1 appears twice: coming from tab 2 it reads the numbers
    // once, and choosing it again while it is selected reads nothing. The final row returns to tab
    // 0, which reads all three, and the check after the loop relies on that selection.
    const Step steps[] = {{3, 0, 0, 0}, {2, 1, 0, 0}, {1, 1, 0, 0}, {1, 0, 0, 0}, {0, 1, 1, 1}};
    for (const Step& step : steps) {
        // Each step waits for the previous read to end and then clears the record. Otherwise a
        // load still running would suppress the new read, and requests of the step before would be
        // added to this one.
        ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
        settleEvents();
        service.clearRequests();
        screen->goToTab(step.tab);
        settleEvents();
        EXPECT_EQ(screen->selectedTab(), step.tab);
        EXPECT_EQ(service.count("GET", kNumbers), step.numbers) << step.tab;
        EXPECT_EQ(service.count("GET", kAINumbers), step.aiNumbers) << step.tab;
        EXPECT_EQ(service.count("GET", kHistory), step.history) << step.tab;
    }
    // Out of range does nothing.
    screen->goToTab(4);
    EXPECT_EQ(screen->selectedTab(), 0);
    // The arrow keys walk the tab bar and stop at its ends.
    GlassIslandTabs* island = screen->tabBar()->island();
    // These checks follow the keyboard focus, not the selected tab. Right moves from tab 0 to tab
    // 1 and Left moves back; the second Left starts at tab 0 and has to stay there instead of
    // wrapping round to tab 3.
    island->tab(0)->setFocus();
    QTest::keyClick(island->tab(0), Qt::Key_Right);
    EXPECT_TRUE(island->tab(1)->hasFocus());
    QTest::keyClick(island->tab(1), Qt::Key_Left);
    QTest::keyClick(island->tab(0), Qt::Key_Left);
    EXPECT_TRUE(island->tab(0)->hasFocus());
}

// The screen is built here without open(), because the sub-page has to be right before the screen
// has a parent or has been shown. The router and the constructor arguments are given the same
// location, so the two agree on tab 1.
TEST_F(ProfileScreenTest, AWideWindowShowsThePlanNamedByTheRouteFromTheFirstFrame) {
    router.go(QStringLiteral("/profile?tab=1"));
    window.resize(1280, 800);
    QApplication::processEvents();
    screen = new ProfileScreen(profileScreenArgs(QStringLiteral("/profile?tab=1")));
    EXPECT_EQ(screen->wideSubPage(), 1) << "before anything is drawn";
    screen->setParent(&window);
    screen->setGeometry(window.rect());
    screen->show();
    ASSERT_FALSE(screen->isCompact());
    // Looked up straight after show() with no wait: the plan must be there in its placeholder form
    // while the profile is still loading. The missing overview shows that the page did not start
    // on the wrong sub-page and switch later.
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("profile.plan.placeholder")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("profile.overview")), nullptr);
    // goToTab 3 does not exist in the wide form.
    screen->goToTab(3);
    EXPECT_EQ(container->read(sidebarStateProvider).profileSubIndex, 0);
}

TEST_F(ProfileScreenTest, TheOverviewGathersEveryPartInTwoColumns) {
    open(1280);
    ASSERT_FALSE(screen->isCompact());
    // The boxes are looked up again on every poll and once more afterwards, so no pointer is kept
    // across a rebuild that may have replaced them.
    ASSERT_TRUE(waitUntil([&] {
        auto* boxes = screen->findChild<DailyCodeBoxes*>();
        return boxes && boxes->code() == QStringLiteral("012345");
    }));
    auto* boxes = screen->findChild<DailyCodeBoxes*>();
    // The code has already arrived at this point, as the wait above has shown, yet the accessible
    // name must not contain its digits until they are revealed. After the click the name spells
    // them separately, with the leading zero of 012345 kept.
    EXPECT_TRUE(boxes->isHidden());
    EXPECT_EQ(boxes->accessibleName(), QStringLiteral("Daily code, hidden"));
    auto* reveal = screen->findChild<QPushButton*>(QStringLiteral("profile.security.reveal"));
    click(reveal);
    boxes = screen->findChild<DailyCodeBoxes*>();
    ASSERT_TRUE(waitUntil([&] {
        boxes = screen->findChild<DailyCodeBoxes*>();
        return boxes && !boxes->isHidden();
    }));
    EXPECT_EQ(boxes->accessibleName(), QStringLiteral("Daily code 0 1 2 3 4 5"));
    // Once the AI numbers have arrived, which may be after the daily code.
    EXPECT_TRUE(waitUntil([&] {
        return screen->findChild<QWidget*>(QStringLiteral("profile.ai_numbers.other_countries")) != nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] {
        auto* list = screen->findChild<HistoryList*>();
        return list && list->itemCount() == 3;
    }));
    // Each row is drawn with its type's glyph and tone and says its credits.
    auto* rows = screen->findChild<HistoryList*>()->findChild<QListView*>();
    ASSERT_NE(rows, nullptr);
    // The row is read through the model's role instead of from pixels. The expected glyph and tone
    // come from the same lookup by type, so a restyled type needs no change here, while a row
    // drawn with another type's look still fails.
    const QVariant rich = rows->model()->index(0, 0).data(PagedListModel::RichRowRole);
    ASSERT_TRUE(rich.canConvert<RichRow>());
    const RichRow row = rich.value<RichRow>();
    const HistoryTypeVisual visual = historyTypeVisual(QStringLiteral("ai_talk"));
    EXPECT_EQ(row.leadingIcon, std::optional<char16_t>(visual.glyph));
    EXPECT_EQ(row.leadingIconTone, visual.tone);
    EXPECT_EQ(row.title, QStringLiteral("Call 0"));
    EXPECT_TRUE(row.accessibleText.endsWith(QStringLiteral("2 credits used")))
        << row.accessibleText.toStdString();
    // A picture is written just when the environment variable names a directory; an ordinary run
    // leaves no file behind.
    if (const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR"); !dir.isEmpty())
        screen->grab().save(dir + QStringLiteral("/profile-overview-1280.png"));
}

// The usage list is named as its section is headed, and a card too narrow
// for a row's type and date shortens the type: the date is painted whole.
TEST_F(ProfileScreenTest, TheUsageListIsNamedAndANarrowRowKeepsItsDateWhole) {
    open(1280);
    std::shared_ptr<HistoryNotifier> notifier = historyProvider.notifier(*container);
    // The items are awaited on the shared notifier first, so the second list made below starts
    // with the three records already there.
    ASSERT_TRUE(waitUntil([&] { return notifier->state().items.size() == 3; }));
    auto* list = new HistoryList(notifier);
    list->setParent(&window);
    // The width of 240 is what makes the rows too narrow for type and date together. The list is
    // raised because it is a sibling of the full-size screen and would otherwise lie behind it.
    list->setGeometry(0, 0, 240, 400);
    list->show();
    list->raise();
    QListView* rows = list->view()->listView();
    ASSERT_TRUE(waitUntil([&] { return rows->model()->rowCount() >= 3 && rows->isVisible(); }));
    settleEvents();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(rows);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Usage history"));

    // The expected text is made by the function the rows are compared with, for the same widget
    // and clock, so no locale's date format is fixed here.
    const QString date =
        historyDateText(rows, QDateTime::fromString(QStringLiteral("2026-01-05T10:00:00Z"), Qt::ISODate),
                        Clock::instance().now());
    // An empty date would be found in every painted text, and the count below would then prove
    // nothing.
    ASSERT_FALSE(date.isEmpty());
    int whole = 0;
    QStringList painted;
    // A painted run with the full date counts as whole. A run that has the first three characters
    // of the date together with an ellipsis (U+2026) is a shortened date and fails; an ellipsis on
    // its own is accepted, because the type may be shortened.
    for (const testing::PaintedRun& run : testing::paintedRuns(rows->viewport())) {
        painted << run.text;
        if (run.text.contains(date))
            ++whole;
        else
            EXPECT_FALSE(run.text.contains(date.left(3)) && run.text.contains(QChar(0x2026)))
                << "the date cut: " << run.text.toStdString();
    }
    EXPECT_EQ(whole, 3) << painted.join(QStringLiteral(" | ")).toStdString();
    // The type gives way before the separator, which stays between it and the date.
    EXPECT_EQ(painted.filter(QStringLiteral("\u00b7")).size(), 3)
        << painted.join(QStringLiteral(" | ")).toStdString();
    // The list is a child of the window, and TearDown deletes just the screen, so the test removes
    // what it added itself.
    delete list;
}

// A tap on a row opens its detail, whatever the record holds: credits sent as
// a real (shown truncated, as the row shows them) and a record the detail
// cannot read whole (a key of another kind), shown with the row's values.
TEST_F(ProfileScreenTest, EveryHistoryRowOpensItsDetail) {
    registerUsageHistorySheet();
    // A scope guard: the shared pointer holds null, but its deleter runs all the same when the
    // test ends, even through a failed ASSERT. The opener is held outside the fixture and would
    // otherwise stay set for later tests.
    const std::shared_ptr<void> restore(nullptr, [](void*) { setHistoryDetailOpener({}); });
    Json real = historyEntry(0);
    // 2.6 has to be shown as "2 credits": rounding would give 3. Likewise 0.9 below becomes 0, and
    // a record with 0 credits shows no credits at all.
    real["credits_charged"] = 2.6;
    Json odd = historyEntry(1);
    // A number as the key makes this record one the detail cannot read whole. The sheet must still
    // open and show "Call 1" and 2 credits, taken from the row.
    odd["pk"] = 7;
    Json small = historyEntry(2);
    small["credits_charged"] = 0.9;
    service.on("GET", kHistory,
               ScriptedResponse::json(200, {{"items", Json::array({real, odd, small})}, {"nextCursor", ""}}));
    open(1280);
    QListView* rows = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* list = screen->findChild<HistoryList*>();
        // Reset on every poll, so it stays null until the list has all three records and never
        // points into an earlier list.
        rows = list && list->itemCount() == 3 ? list->findChild<QListView*>() : nullptr;
        return rows && rows->isVisible();
    }));
    const struct {
        int row;
        QString description;
        QString credits; // empty: none shown
    } cases[] = {
        {0, QStringLiteral("Call 0"), QStringLiteral("2 credits")},
        {1, QStringLiteral("Call 1"), QStringLiteral("2 credits")},
        {2, QStringLiteral("Call 2"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QRect at = rows->visualRect(rows->model()->index(c.row, 0));
        ASSERT_TRUE(at.isValid());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at.center());
        HistoryDetailSheetContent* sheet = nullptr;
        // The predicate also stores the sheet it finds, so the pointer used below is the one that
        // ended the wait.
        ASSERT_TRUE(waitUntil([&] { return (sheet = shown<HistoryDetailSheetContent>()) != nullptr; }));
        auto* description = sheet->findChild<ElidedLabel*>(QStringLiteral("history-description"));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->text(), c.description);
        auto* credits = sheet->findChild<ElidedLabel*>(QStringLiteral("history-credits"));
        // A missing credits label and an empty one both read as an empty string, so the third case
        // accepts either form of showing none.
        EXPECT_EQ(credits ? credits->text() : QString(), c.credits);
        // The sheet has to be gone before the next row is clicked; otherwise the next wait would
        // find this one at once and compare it with the wrong record.
        QTest::keyClick(view->currentModal(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return shown<HistoryDetailSheetContent>() == nullptr; }));
    }
}

// The header stays opaque over the scrolling column: scrolled rows never
// show through the avatar, the name or the tab bar. The tab bar is glass,
// which blurs what lies at its edges: at most a faint shade may move there,
// never a readable line.
TEST_F(ProfileScreenTest, ScrolledRowsNeverShowThroughTheHeader) {
    // Forty records make the content much taller than the 420 pixel window used below, so that
    // there is something to scroll under the header.
    service.on("GET", kHistory, ScriptedResponse::json(200, historyPage(0, 40, "")));
    // The largest change of one colour channel between two pictures.
    const auto largestChange = [](const QImage& a, const QImage& b) {
        int most = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q))});
            }
        }
        return most;
    };
    // A short window, so that the column scrolls under the header on each tab.
    for (const auto& [width, tab] : {std::pair{390, 0}, std::pair{390, 3}, std::pair{1280, -1}}) {
        SCOPED_TRACE(QStringLiteral("%1 px, tab %2").arg(width).arg(tab).toStdString());
        // Each pass starts with a new screen, so neither scroll position nor tab carries over. On
        // the first pass the pointer is null and this does nothing.
        delete screen;
        open(width);
        // Shrunk after open(), which always lays the page out 800 high. The screen has no layout
        // tying it to the window here, so its geometry is set again by hand.
        window.resize(width, 420);
        screen->setGeometry(window.rect());
        // The wide pass carries -1: it has no tab bar to choose from and stays on the sub-page it
        // opened with.
        if (tab >= 0) {
            screen->goToTab(tab);
        }
        // The page's column, or the list that scrolls in its place.
        QAbstractScrollArea* column = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QAbstractScrollArea* area : screen->findChildren<QAbstractScrollArea*>()) {
                // Both conditions are needed: areas on pages that are not showing are passed over,
                // and so are those with a scroll range of 100 or less, which would move too little
                // to bring rows behind the header.
                if (area->isVisible() && area->verticalScrollBar()->maximum() > 100) {
                    column = area;
                    return true;
                }
            }
            return false;
        }));
        settleEvents();
        QWidget* header = screen->findChild<QWidget*>(QStringLiteral("profile.header_block"));
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->isVisible());
        // The area is mapped to the window and grabbed from there, not from the header itself, so
        // the picture contains whatever ends up painted in that place, rows shining through
        // included.
        const QRect over(header->mapTo(&window, QPoint()), header->size());
        const QImage atTop = window.grab(over).toImage();
        column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
        settleEvents();
        const QImage scrolled = window.grab(over).toImage();
        // largestChange walks the first picture's bounds in both pictures, so unequal sizes would
        // read pixels outside the second.
        ASSERT_EQ(scrolled.size(), atTop.size());
        // The limit applies to a single colour channel out of 255: a change from 240 to 224 is
        // exactly 16 and passes, one from 240 to 200 fails. Readable text crossing the header
        // changes its pixels by far more than the shade left for the glass.
        EXPECT_LE(largestChange(scrolled, atTop), 16) << "the rows under the header stay hidden";
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            window.grab().save(dir + QStringLiteral("/profile-scrolled-%1-%2.png").arg(width).arg(tab));
        }
    }
}

// The picture a camera gives: none stands for a machine without a camera.
class StillCamera final : public CameraStill {
public:
    explicit StillCamera(QImage image) : image_(std::move(image)) {}
    // Finishes without suspending and hands out a copy of the picture; a null picture plays the
    // machine without a camera.
    QCoro::Task<QImage> take() override { co_return image_; }

private:
    QImage image_;
};

// The JPEG of the multipart "file" field the stand-in received.
QImage uploadedImage(const RecordedRequest& request) {
    const auto part = request.fileParts.find("file");
    return part == request.fileParts.end()
               ? QImage()
               : QImage::fromData(QByteArray::fromStdString(part->second), "JPEG");
}

TEST_F(ProfileScreenTest, TakePhotoSendsTheCamerasPictureAndWithoutACameraDoesNothing) {
    const char* kAvatar = "/api/v1/me/profile/avatar";
    service.on("POST", kAvatar, ScriptedResponse::json(200, Json::object()));
    QImage picture(1024, 768, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QImage nothing;
    // The factory reads this pointer each time it is called, so pointing it at another picture
    // changes what the next photo yields without installing a new factory.
    QImage* given = &nothing;
    setCameraStillFactory([&] { return std::make_unique<StillCamera>(*given); });
    // Declared after the pictures and the pointer that the factory refers to, so it is destroyed
    // before them and the factory is removed while they still exist.
    const std::shared_ptr<void> restore(nullptr, [](void*) { setCameraStillFactory({}); });
    open(390);
    click(screen->userHeader()->editButton());
    auto* sheet = waitFor<EditProfileSheet>();
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QPushButton*>(QStringLiteral("profile.edit.change_photo")));
    auto* picker = waitFor<AvatarPickerSheet>();
    ASSERT_NE(picker, nullptr);
    auto* takePhoto = picker->findChild<AppListTile*>(QStringLiteral("profile.avatar.camera"));
    ASSERT_NE(takePhoto, nullptr);

    QTest::mouseClick(takePhoto, Qt::LeftButton, {}, takePhoto->rect().center());
    // Settling comes before the count because a request that must not be sent gives nothing to
    // wait for.
    settleEvents();
    EXPECT_EQ(service.count("POST", kAvatar), 0) << "no camera: nothing is sent";
    EXPECT_EQ(shown<AvatarPickerSheet>(), picker) << "and the choices stay open";

    given = &picture;
    QTest::mouseClick(takePhoto, Qt::LeftButton, {}, takePhoto->rect().center());
    ASSERT_EQ(waitCount("POST", kAvatar), 1);
    const QImage sent = uploadedImage(service.requests("POST", kAvatar).at(0));
    ASSERT_FALSE(sent.isNull()) << "a JPEG in the file field";
    // 1024 by 768 scaled to a width of 512 halves both sides, giving 512 by 384 with the
    // proportions kept.
    EXPECT_EQ(sent.size(), QSize(512, 384)) << "cut to the avatar's width";
    // The centre of the 512 by 384 picture. The fill was red 200 and green 40; JPEG compression is
    // lossy, so each channel may be off by up to 12.
    const QColor middle = sent.pixelColor(256, 192);
    EXPECT_NEAR(middle.red(), 200, 12);
    EXPECT_NEAR(middle.green(), 40, 12);
    EXPECT_TRUE(waitUntil([&] { return shown<AvatarPickerSheet>() == nullptr; })) << "the choices closed";
}

TEST_F(ProfileScreenTest, TheZoneIsSentOnceWhenTheServiceSpellsItOtherwise) {
    // The service keeps answering with its own spelling.
    serveProfile(profileJson(QStringLiteral("Elsewhere/Spelled")));
    service.on("POST", kProfile, ScriptedResponse::json(200, Json::object()));
    open(390);
    ASSERT_EQ(waitCount("POST", kProfile, 1), 1);
    EXPECT_EQ(service.requests("POST", kProfile)[0].json(),
              Json({{"timezone", systemTimeZoneId().toStdString()}}));
    // The profile read again after the update does not start another.
    waitCount("GET", kProfile, 2);
    settleEvents();
    // Forces a third read, which again returns the differing zone. Comparing zones alone would
    // send an update after every read; the single POST shows that the screen remembers having sent
    // it.
    container->invalidate(profileProvider);
    waitCount("GET", kProfile, 3);
    settleEvents();
    EXPECT_EQ(service.count("POST", kProfile), 1);
}

TEST_F(ProfileScreenTest, AProfileErrorWithoutAnEarlierValueShowsOnlyTheErrorView) {
    // Replaces the profile scripted by the fixture before the screen exists, so there is no
    // earlier value to fall back on. With one, the page could keep showing its header; without
    // one, neither header nor tab bar is created.
    service.on("GET", kProfile, ScriptedResponse::json(500, {{"detail", "boom"}}));
    window.resize(390, 800);
    screen = new ProfileScreen;
    screen->setParent(&window);
    screen->setGeometry(window.rect());
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<RecoveryErrorView*>() != nullptr; }));
    EXPECT_EQ(screen->tabBar(), nullptr);
    EXPECT_EQ(screen->userHeader(), nullptr);
}

// "Done" in the custom password's field ends the typing and hands the
// keyboard on to the expiry choice, as Tab would: it never drops it.
TEST_F(ProfileFlowTest, DoneInTheCustomPasswordFieldHandsTheKeyboardToTheExpiryChoice) {
    auto* sheet = new SetPasswordSheet;
    sheet->setParent(&window);
    sheet->resize(390, 600);
    sheet->show();
    window.show();
    window.activateWindow();
    // Keyboard focus is reported for the active window, so without this wait focusWidget() could
    // be null for reasons that have nothing to do with the Done button.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    QLineEdit* editor = sheet->passwordField()->lineEdit();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("12345678"));
    auto* done = sheet->findChild<QToolButton*>(QStringLiteral("profile.set_password.done"));
    ASSERT_NE(done, nullptr);
    done->click();
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keyboard went nowhere";
    // Focus must land on the 30-day choice, and the typed password must survive the move.
    EXPECT_EQ(focus->objectName(), QStringLiteral("profile.set_password.days.30"));
    EXPECT_EQ(sheet->passwordField()->text(), QStringLiteral("12345678"));
    delete sheet;
}

class EditProfileSheetTest : public ProfileFlowTest {
protected:
    // When the address can be changed, the sheet's own flag shows that the reply was taken in.
    // When it cannot, the flag stays false before and after the reply, so the helper can just wait
    // for the request and then let the events settle.
    EditProfileSheet* open(bool emailChange) {
        service.on("GET", "/api/v1/auth/identities",
                   ScriptedResponse::json(200, {{"email_change_available", emailChange}}));
        ProfileEditorArgs args;
        args.name = QStringLiteral("Ada");
        args.email = QStringLiteral("ada@example.com");
        sheet = new EditProfileSheet(args);
        sheet->setParent(&window);
        sheet->resize(390, 500);
        sheet->show();
        QApplication::processEvents();
        waitUntil([&] { return service.count("GET", "/api/v1/auth/identities") > 0; });
        if (emailChange) {
            waitUntil([&] { return sheet->emailChangeAvailable(); });
        }
        settleEvents();
        return sheet;
    }
    // Replaces the field's text as typing does.
    void type(AppTextField* field, const QString& text) {
        // The text goes in through key events, because setting it in code would not emit the
        // signals of a user's edit and would skip the way typing meets the length limit. Selecting
        // all first makes Backspace clear the whole field.
        QLineEdit* line = field->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
        QApplication::processEvents();
    }
    void TearDown() override {
        delete sheet;
        ScreenFlowTest::TearDown();
    }
    QPointer<EditProfileSheet> sheet;
};

TEST_F(EditProfileSheetTest, ANameOfAHundredUnitsIsSavedAndOneMoreIsNot) {
    service.on("POST", kProfile, ScriptedResponse::json(200, Json::object()));
    open(false);
    EXPECT_FALSE(sheet->saveButton()->isEnabled()) << "nothing changed";
    // The field takes no 101st unit.
    type(sheet->nameField(), QString(101, QLatin1Char('b')));
    EXPECT_EQ(sheet->nameField()->text().size(), 100);
    // Three blanks differ from "Ada" but do not count as a name, so Save has to stay disabled
    // although the text changed.
    type(sheet->nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    const QString hundred(100, QLatin1Char('b'));
    type(sheet->nameField(), hundred);
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_TRUE(sheet->emailField()->lineEdit()->isReadOnly());
    click(sheet->saveButton());
    ASSERT_EQ(waitCount("POST", kProfile), 1);
    // The whole body is compared, so an unchanged e-mail address sent along with the name would
    // fail. The name is written as "full_name", whereas the profile is read with "name".
    EXPECT_EQ(service.requests("POST", kProfile)[0].json(), Json({{"full_name", hundred.toStdString()}}));
    EXPECT_EQ(prefs->value(QStringLiteral("user_display_name")).toString(), hundred);
}

TEST_F(EditProfileSheetTest, AFailedSaveKeepsTheTextAndAnUnauthorisedOneSaysNothing) {
    // Replies are used up in order: the first save meets the 400 and the second the 401.
    service.onSequence("POST", kProfile,
                       {ScriptedResponse::json(400, {{"detail", "Name not allowed"}}),
                        ScriptedResponse::json(401, {{"detail", "expired"}})});
    open(false);
    type(sheet->nameField(), QStringLiteral("Grace"));
    click(sheet->saveButton());
    // A label that does not exist yet, one that is not visible and one without text all count as
    // no message.
    auto errorText = [&] {
        QLabel* label = sheet->nameField()->decorator()->supportingLabel();
        return label && label->isVisible() ? label->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return sheet->saveButton()->isEnabled(); }));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Grace"));
    EXPECT_FALSE(errorText().isEmpty());
    EXPECT_EQ(service.count("POST", "/api/v1/auth/change-email"), 0);
    // An expired session: the session layer speaks, the field stays quiet.
    click(sheet->saveButton());
    // Save is already enabled before this click, so waiting for the button alone might succeed
    // before the attempt began. The second request is awaited first, and the button after it.
    ASSERT_GE(waitCount("POST", kProfile, 2), 2);
    ASSERT_TRUE(waitUntil([&] { return sheet->saveButton()->isEnabled(); }));
    // The message of the first failure must be gone as well, so this also checks that a new
    // attempt clears the old error.
    EXPECT_TRUE(errorText().isEmpty());
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Grace"));
}

// Return in the Name field saves the sheet; with a new address typed it
// first takes the keyboard to the password the address needs.
TEST_F(EditProfileSheetTest, ReturnInTheNameFieldSavesOrAsksForThePassword) {
    service.on("POST", kProfile, ScriptedResponse::json(200, Json::object()));
    open(true);
    type(sheet->emailField(), QStringLiteral("new@example.com"));
    // The name is typed last so that Return is pressed in its field while the address is changed
    // and the password still empty. Neither change may be sent at that point, not even the name,
    // which needs no password.
    type(sheet->nameField(), QStringLiteral("Grace"));
    QTest::keyClick(sheet->nameField()->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(sheet->passwordField()->lineEdit()->hasFocus());
    EXPECT_EQ(service.count("POST", kProfile), 0) << "nothing sent before the password";
    EXPECT_EQ(service.count("POST", "/api/v1/auth/change-email"), 0);

    // Typing the original address back withdraws the change, so the next Return has just the name
    // to save.
    type(sheet->emailField(), QStringLiteral("ada@example.com"));
    type(sheet->nameField(), QStringLiteral("Grace"));
    QTest::keyClick(sheet->nameField()->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(waitCount("POST", kProfile), 1);
    EXPECT_EQ(service.requests("POST", kProfile)[0].json(), Json({{"full_name", "Grace"}}));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/change-email"), 0);
}

TEST_F(EditProfileSheetTest, ANewAddressNeedsThePasswordAndOpensTheConfirmation) {
    service.on("POST", "/api/v1/auth/change-email", ScriptedResponse::json(200, {{"ok", true}}));
    open(true);
    ASSERT_TRUE(sheet->emailChangeAvailable());
    EXPECT_FALSE(sheet->emailField()->lineEdit()->isReadOnly());
    EXPECT_FALSE(sheet->passwordField()->isVisible());
    type(sheet->emailField(), QStringLiteral("new@example.com"));
    EXPECT_TRUE(sheet->passwordField()->isVisible());
    // Back to the old address: no password asked.
    type(sheet->emailField(), QStringLiteral("ada@example.com"));
    EXPECT_FALSE(sheet->passwordField()->isVisible());
    // The trailing blank is part of the test: the address still counts as new, and the request
    // further down must carry it without the blank.
    type(sheet->emailField(), QStringLiteral("new@example.com "));
    EXPECT_TRUE(sheet->passwordField()->isVisible());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Submitting without the password sends nothing.
    sheet->save();
    // save() was called directly, past the disabled button, so the refusal to send without a
    // password has to lie in save() itself.
    QApplication::processEvents();
    EXPECT_EQ(service.count("POST", "/api/v1/auth/change-email"), 0);
    type(sheet->passwordField(), QStringLiteral("secret pw"));
    ASSERT_TRUE(sheet->saveButton()->isEnabled());
    click(sheet->saveButton());
    ASSERT_EQ(waitCount("POST", "/api/v1/auth/change-email"), 1);
    // The password keeps its inner blank exactly as typed, while the address has been trimmed.
    EXPECT_EQ(service.requests("POST", "/api/v1/auth/change-email")[0].json(),
              Json({{"new_email", "new@example.com"}, {"password", "secret pw"}}));
    EXPECT_EQ(service.count("POST", kProfile), 0) << "the name did not change";
    ASSERT_TRUE(
        waitUntil([&] { return router.currentPath() == QLatin1String("/settings/confirm-email-change"); }));
}

class HistoryNotifierTest : public ProfileFlowTest {};

TEST_F(HistoryNotifierTest, PagesFollowTheCursorUntilAnEmptyOneEndsThem) {
    // The reply depends on the cursor: none gives 20 records and "c2", "c2" gives the last 5.
    // Another cursor gets a 500, so a wrongly passed one shows up as a failed load.
    service.onHandler("GET", kHistory, [](const RecordedRequest& r) {
        const std::string cursor = r.queryValue("cursor").value_or("");
        if (cursor.empty())
            return ScriptedResponse::json(200, historyPage(0, 20, "c2"));
        if (cursor == "c2")
            return ScriptedResponse::json(200, historyPage(20, 5, ""));
        return ScriptedResponse::json(500, Json::object());
    });
    // Obtaining the notifier is enough to start the first load; the test never asks for it.
    auto history = historyProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return !history->state().isLoading; }));
    EXPECT_EQ(history->state().items.size(), 20u);
    EXPECT_TRUE(history->state().hasMore);
    EXPECT_EQ(service.requests("GET", kHistory)[0].queryValue("limit"), std::optional<std::string>("20"));
    history->loadMore();
    ASSERT_TRUE(waitUntil([&] { return !history->state().isLoading; }));
    EXPECT_EQ(history->state().items.size(), 25u);
    EXPECT_FALSE(history->state().hasMore);
    // hasMore is false by now, so this call must return without a request and the total stays at
    // 2.
    history->loadMore();
    QApplication::processEvents();
    EXPECT_EQ(service.count("GET", kHistory), 2) << "the end asks no more";
}

TEST_F(HistoryNotifierTest, AFailedSecondPageKeepsTheFirstAndAFilterNeverMixes) {
    // Every request with a cursor fails, so the first page always loads and the second never does.
    // The filtered reply uses h100 and h101, which cannot be confused with h0 to h19 of the
    // unfiltered one.
    service.onHandler("GET", kHistory, [](const RecordedRequest& r) {
        if (r.queryValue("cursor"))
            return ScriptedResponse::json(503, {{"detail", "later"}});
        if (r.queryValue("type") == std::optional<std::string>("sms_inbound")) {
            Json page = historyPage(100, 2, "");
            page["items"][0]["conversation_type"] = "sms_inbound";
            return ScriptedResponse::json(200, page);
        }
        ScriptedResponse slow = ScriptedResponse::json(200, historyPage(0, 20, "c2"));
        return slow;
    });
    auto history = historyProvider.notifier(*container);
    ASSERT_TRUE(waitUntil([&] { return !history->state().isLoading; }));
    history->loadMore();
    ASSERT_TRUE(waitUntil([&] { return !history->state().isLoading; }));
    // The failed page adds an error but takes nothing away, and hasMore stays true so that the
    // page can be asked for again.
    EXPECT_EQ(history->state().items.size(), 20u);
    EXPECT_TRUE(history->state().error != nullptr);
    EXPECT_TRUE(history->state().hasMore);

    // A refresh started and superseded at once by a filter: only the filter's page shows.
    history->refresh();
    // Called with no event processing after refresh(), so the refresh is still unanswered when the
    // filter replaces it. Had its late reply been accepted, 20 or 22 records would show instead of
    // 2.
    history->setFilter(QStringLiteral("sms_inbound"));
    ASSERT_TRUE(waitUntil([&] { return !history->state().isLoading; }));
    settleEvents();
    EXPECT_EQ(history->state().items.size(), 2u);
    EXPECT_EQ(history->state().filter, QStringLiteral("sms_inbound"));
    // The refresh and the filter go out on their own connections: either may arrive first.
    const auto requests = service.requests("GET", kHistory);
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const RecordedRequest& r) {
        return r.queryValue("type") == std::optional<std::string>("sms_inbound");
    }));
}

TEST_F(HistoryNotifierTest, TheFirstSetupSendsANewSecretAndShowsItsCode) {
    // The first status read says that no secret exists and the next that one does, as it would be
    // after a successful setup.
    service.onSequence("GET", kDailyCode,
                       {ScriptedResponse::json(200, {{"has_secret", false}}),
                        ScriptedResponse::json(200, {{"has_secret", true}})});
    service.on("POST", kDailyCode, ScriptedResponse::json(200, {{"ok", true}}));
    auto codes = container->read(dailyCodeServiceProvider);
    auto api = container->read(apiClientProvider);
    int statusChanges = 0;
    const QString code =
        run(initializeAndGetCode(SecurityCodeStatus{}, codes, api, [&] { ++statusChanges; }));
    ASSERT_EQ(service.count("POST", kDailyCode), 1);
    const std::string secret = service.requests("POST", kDailyCode)[0].json().value("secret", "");
    EXPECT_FALSE(secret.empty());
    // The expected code is computed from the secret the service received, which proves that the
    // code shown and the secret sent belong together.
    EXPECT_EQ(code, DailyCodeService::generateCode(QString::fromStdString(secret)));
    EXPECT_EQ(code.size(), 6);
    EXPECT_EQ(statusChanges, 1);
    // The service's own code is taken as it is, leading zero included.
    SecurityCodeStatus served;
    served.dailyCode = QStringLiteral("012345");
    // With a code already in the status, nothing is generated or posted, so the count below stays
    // at 1, and an empty callback is accepted.
    EXPECT_EQ(run(initializeAndGetCode(served, codes, api, {})), QStringLiteral("012345"));
    EXPECT_EQ(service.count("POST", kDailyCode), 1);
    // Unreachable: the local secret still gives a code.
    service.on("POST", kDailyCode, ScriptedResponse::json(500, Json::object()));
    // No status is known and the POST now fails, yet the code must equal the one made from the
    // secret sent earlier: that secret was kept locally and is used again instead of being
    // replaced by a new one.
    const QString local = run(initializeAndGetCode(std::nullopt, codes, api, {}));
    EXPECT_EQ(local, DailyCodeService::generateCode(QString::fromStdString(secret)));
}

} // namespace
} // namespace velquin
