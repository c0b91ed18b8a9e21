/*
 * Tests the export from the parsing of a status up to clicks on the page, against a scripted
 * service, a controllable clock and a record of opened links. The first two tests call the parsing
 * and link functions directly. The others open the page through the router, let it run on scripted
 * answers, and compare visible texts, buttons, request counts and notices. The page works
 * asynchronously, so a step usually waits for a condition before the next one relies on it.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/data_export/data_export_screen.h"
#include "features/data_export/data_export_state.h"

#include "core/utils/format_exception.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

const char* kStatus = "/api/v1/auth/account/data-export/status";
const char* kRequest = "/api/v1/auth/account/data-export";
const char* kDownload = "/api/v1/auth/account/data-export/download";

ScriptedResponse status(const Json& value) {
    return ScriptedResponse::json(200, {{"status", value}});
}

TEST(DataExportStatusTest, OnlyTheFiveStatusesAreRead) {
    for (const char* known : {"none", "processing", "ready", "failed", "expired"}) {
        EXPECT_EQ(readExportStatus(Json{{"status", known}}), QString::fromLatin1(known));
    }
    // Covers a missing value, a number, an unlisted word, null and the wrong case; each has to
    // throw rather than pass as "none".
    for (const Json& bad : {Json::object(), Json{{"status", 3}}, Json{{"status", "archived"}},
                            Json{{"status", nullptr}}, Json{{"status", "READY"}}}) {
        EXPECT_THROW(readExportStatus(bad), FormatException) << bad.dump();
    }
}

TEST(DataExportStatusTest, OnlySecureLinksLeaveForTheBrowser) {
    const QString api = QStringLiteral("https://api.example.com/api/v1");
    QList<QUrl> opened;
    // Reports success every time, so a false result below can only come from the check in front of
    // the opener.
    const BrowserOpener opener = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    struct Row {
        const char* link;
        bool opens;
        const char* url;
    };
    // The relative link replaces the whole path of the API base, "/api/v1" included. Plain http
    // passes for the loopback address only, and a blank link turns into an empty address that is
    // not opened.
    const Row rows[] = {
        {"https://files.example.com/export.zip?sig=1", true, "https://files.example.com/export.zip?sig=1"},
        {"/exports/1.zip", true, "https://api.example.com/exports/1.zip"},
        {"http://files.example.com/export.zip", false, ""},
        {"http://127.0.0.1:8080/export.zip", true, "http://127.0.0.1:8080/export.zip"},
        {"file:///etc/passwd", false, ""},
        {"javascript:alert(1)", false, ""},
        {"   ", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        // The list is shared by all rows, so it is emptied for the size check to count this row
        // alone.
        opened.clear();
        EXPECT_EQ(openInBrowser(exportDownloadUrl(QString::fromLatin1(row.link), api), opener), row.opens);
        if (row.opens) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened[0], QUrl(QString::fromLatin1(row.url)));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

class DataExportScreenTest : public testing::ScreenFlowTest {
protected:
    // Opens the page and waits for the first status read to end, so tests start from a settled
    // state. The result may be null, hence the assertion after each call.
    DataExportScreen* open() {
        router.go(QStringLiteral("/legal/data-export"));
        auto* screen = waitFor<DataExportScreen>();
        if (screen) {
            waitUntil([&] { return !screen->state().loading; });
        }
        return screen;
    }
    // Lists the ElidedLabel texts first and the QLabel texts after them, so the order follows the
    // kind of widget and not the place on the page.
    static QStringList texts(QWidget* area) {
        QStringList out;
        for (ElidedLabel* label : area->findChildren<ElidedLabel*>()) {
            // Asks about visibility relative to the area, so a hidden label is left out whether or
            // not the window itself is on screen.
            if (label->isVisibleTo(area)) {
                out << label->text();
            }
        }
        for (QLabel* label : area->findChildren<QLabel*>()) {
            if (label->isVisibleTo(area)) {
                out << label->text();
            }
        }
        return out;
    }
};

TEST_F(DataExportScreenTest, ProcessingIsReadEveryTwelveSecondsUntilReady) {
    clock.setAutoAdvance(false); // time moves only when the test says so
    // The fourth answer is a spare: the closing count of 3 shows that it is not fetched.
    service.onSequence("GET", kStatus,
                       {status("processing"), status("processing"), status("ready"), status("ready")});
    DataExportScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(
        texts(screen->statusArea()),
        QStringList{QStringLiteral("We’re preparing your export. This can take a while, and you can leave "
                                   "this screen.")});
    EXPECT_EQ(screen->primaryButton(), nullptr);
    EXPECT_TRUE(screen->isPolling());

    // One millisecond short of the 12000 ms interval, so only the opening read has happened. The
    // single millisecond after it completes the interval.
    clock.advance(11999);
    QApplication::processEvents();
    EXPECT_EQ(service.count("GET", kStatus), 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kStatus) == 2; }));
    // The second answer is in before the clock moves on, else the next tick finds it still running.
    ASSERT_TRUE(waitUntil([&] { return !screen->isReading() && screen->isPolling(); }));
    clock.advance(12000);
    ASSERT_TRUE(waitUntil([&] { return screen->state().status == QLatin1String("ready"); }));
    EXPECT_FALSE(screen->isPolling());
    // An assertion rather than an expectation, because the pointer is used on the next line.
    ASSERT_NE(screen->primaryButton(), nullptr);
    EXPECT_EQ(screen->primaryButton()->label(), QStringLiteral("Download"));
    EXPECT_TRUE(texts(screen->statusArea()).contains(QStringLiteral("Your export is ready")));
    // No further reads once ready.
    clock.advance(60000);
    QApplication::processEvents();
    // The last 60 s would have held five more ticks, so an unchanged count means that the timer
    // has stopped.
    EXPECT_EQ(service.count("GET", kStatus), 3);
}

TEST_F(DataExportScreenTest, AFailedReadDuringPollingStopsItAndRetryResumes) {
    clock.setAutoAdvance(false);
    // The answers in order go to the opening read, the first tick, the retry and the tick after
    // it.
    service.onSequence("GET", kStatus,
                       {status("processing"), ScriptedResponse::json(500, {{"error", "x"}}),
                        status("processing"), status("failed")});
    service.on("POST", kRequest, ScriptedResponse::json(200, Json::object()));
    DataExportScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    clock.advance(12000);
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr; }));
    // The known status is still "processing" here, so it is the error alone that stops the poll.
    EXPECT_FALSE(screen->isPolling());
    auto* error = screen->statusArea()->findChild<RecoveryErrorView*>();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(texts(screen->statusArea()).contains(QStringLiteral("Couldn’t check your export status")));
    click(error->retryButton());
    // The retry is answered with "processing", which starts a new timer.
    ASSERT_TRUE(waitUntil([&] { return screen->isPolling(); }));

    // The preparation failed: Retry requests a new export and reads the status again.
    clock.advance(12000);
    ASSERT_TRUE(waitUntil([&] { return screen->state().status == QLatin1String("failed"); }));
    EXPECT_FALSE(screen->isPolling());
    EXPECT_TRUE(texts(screen->statusArea()).contains(QStringLiteral("Couldn’t prepare your export.")));
    ASSERT_NE(screen->primaryButton(), nullptr);
    EXPECT_EQ(screen->primaryButton()->label(), QStringLiteral("Retry"));
    // This button posts a new request, unlike the retry of the error panel clicked earlier, which
    // only reads.
    click(screen->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return notices().contains(QStringLiteral("Export requested")); }));
    EXPECT_EQ(service.count("POST", kRequest), 1);
    // Five reads in all: the opening one, the failed tick, the retry, the tick that found
    // "failed", and the one that request() starts.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kStatus) == 5; }));
}

TEST_F(DataExportScreenTest, AnUnknownStatusShowsTheErrorPanelAndAnEmptyBodyMeansNone) {
    service.on("GET", kStatus, status("archived"));
    DataExportScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // "archived" is none of the known statuses, so it has to end as an error with a retry and no
    // button of its own.
    EXPECT_NE(screen->statusArea()->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_EQ(screen->primaryButton(), nullptr);
    EXPECT_FALSE(screen->isPolling());

    // A list in place of an object must come out as "none", not as an error like the unknown word
    // before it.
    service.on("GET", kStatus, ScriptedResponse::text(200, "[]"));
    click(screen->statusArea()->findChild<RecoveryErrorView*>()->retryButton());
    ASSERT_TRUE(waitUntil([&] { return screen->state().status == QLatin1String("none"); }));
    ASSERT_NE(screen->primaryButton(), nullptr);
    EXPECT_EQ(screen->primaryButton()->label(), QStringLiteral("Request export"));
    // This status draws a button but no line, and the button's own label is not among the
    // collected texts.
    EXPECT_TRUE(texts(screen->statusArea()).isEmpty());
}

TEST_F(DataExportScreenTest, TheDownloadLinkOpensInTheBrowserAndIsNeverFollowed) {
    service.on("GET", kStatus, status("ready"));
    // The link arrives in the Location header of a redirect, and the client must read it there
    // without going to it.
    ScriptedResponse redirect = ScriptedResponse::text(302, "");
    redirect.headers = {{"Location", "https://files.example.com/export.zip?sig=abc"}};
    // One answer per click: a link to open, a plain http link that is refused, and an answer
    // without a link.
    service.onSequence("GET", kDownload,
                       {redirect,
                        ScriptedResponse::json(200, {{"download_url", "http://files.example.com/x.zip"}}),
                        ScriptedResponse::json(200, Json::object())});
    service.onUnmatched(
        [](const fake::RecordedRequest&) { return ScriptedResponse::json(404, Json::object()); });
    DataExportScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(screen->primaryButton());
    // Checked without waiting, since download() sets busy before it first suspends. The button is
    // fetched again because the redraw has replaced the clicked one.
    EXPECT_TRUE(screen->primaryButton()->isBusy());
    ASSERT_TRUE(waitUntil([&] { return browsed.size() == 1; }));
    EXPECT_EQ(browsed[0], QUrl(QStringLiteral("https://files.example.com/export.zip?sig=abc")));
    // Busy has to end before the next click, which runDownload() would otherwise ignore.
    ASSERT_TRUE(waitUntil([&] { return !screen->state().busy; }));
    EXPECT_TRUE(notices().isEmpty());

    // Plain http elsewhere is refused; no link reads the status again.
    click(screen->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    // Still the one link from the first click, so the refused one did not reach the browser.
    EXPECT_EQ(browsed.size(), 1);
    EXPECT_EQ(notices(), QStringList{QStringLiteral("Couldn’t open the link. Try again.")});
    ASSERT_TRUE(waitUntil([&] { return !screen->state().busy; }));
    // Counted after the second download has ended, so the one extra read belongs to the third
    // click.
    const int reads = service.count("GET", kStatus);
    click(screen->primaryButton());
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kStatus) == reads + 1; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->state().busy; }));
    // Only the service was asked: the client never went to where the link points.
    for (const auto& r : service.requests()) {
        // A search that may only match at position 0 tests for the prefix.
        EXPECT_EQ(r.path.rfind("/api/v1/", 0), 0u) << r.path;
    }
}

TEST_F(DataExportScreenTest, LeavingWhileARequestRunsChangesNothingAfterwards) {
    service.on("GET", kStatus, status("none"));
    ScriptedResponse slow = ScriptedResponse::json(200, Json::object());
    // Holds the answer back until releaseStalled(), which leaves time to close the page while the
    // request is running.
    slow.stall = true;
    service.on("POST", kRequest, slow);
    DataExportScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(screen->primaryButton());
    // The request must have reached the service first, otherwise leaving the page would not
    // interrupt anything.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kRequest) == 1; }));
    router.go(QStringLiteral("/actions"));
    // Runs the pending deleteLater() calls now, since processEvents() alone may leave them
    // waiting. The screen has to be gone before the answer is released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    service.releaseStalled();
    clock.advance(100);
    QApplication::processEvents();
    // The answer is a success, which on an open page would show "Export requested".
    EXPECT_TRUE(notices().isEmpty());
}

} // namespace
} // namespace velquin
