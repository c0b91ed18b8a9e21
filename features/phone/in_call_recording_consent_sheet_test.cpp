// The in-call recording consent sheet against the stand-in.
#include "core/adaptive/media_data.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/in_call_recording_consent_sheet.h"

#include <QCheckBox>
#include <QPushButton>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const char* kProfile = "/api/v1/me/profile";

// A null version leaves the recording entry out while the other four consents stay, so only the
// recording consent is missing. A string puts that version on record.
Json profileWithRecordingConsent(const char* version) {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        consents[id] = {{"version", "2026-05-16"}};
    }
    if (version) {
        consents["recording_responsibility"] = {{"version", version}};
    }
    return {{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}, {"consents", consents}};
}

// The tests open the sheet over a 390 by 700 host inside the test window and collect its answers
// in results, so both an answer's value and how often it came can be checked.
class ConsentSheetTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        host = new QWidget(&window);
        host->setGeometry(0, 0, 390, 700);
        host->show();
    }
    // Handling the pending events lets the layout settle before a test clicks or measures. The
    // tests delete the sheet themselves, since the host would otherwise keep it.
    InCallRecordingConsentSheet* open() {
        auto* sheet =
            new InCallRecordingConsentSheet([this](bool r) { results.push_back(r); }, container.get(), host);
        sheet->show();
        QApplication::processEvents();
        return sheet;
    }
    // Reads the first matching POST, so a test that saves more than once has to clear the requests
    // in between. An empty string means either no save or a save without the recording entry.
    std::string savedVersion() {
        for (const auto& r : service.requests()) {
            if (r.method == "POST" && r.path == kProfile) {
                return r.json()["consents"].value("recording_responsibility", "");
            }
        }
        return {};
    }
    QWidget* host = nullptr;
    std::vector<bool> results;
};

TEST_F(ConsentSheetTest, AcceptSavesTheNewerOfTheTwoVersions) {
    // With nothing on record or an older version, the sheet's own version is saved. A newer one,
    // 2027-03-01 over 2026-05-16, must not be lowered.
    struct Case {
        const char* onRecord;
        std::string saved;
    } const cases[] = {{nullptr, "2026-05-16"}, {"2025-01-01", "2026-05-16"}, {"2027-03-01", "2027-03-01"}};
    for (const Case& c : cases) {
        service.clearRequests();
        results.clear();
        serveProfile(profileWithRecordingConsent(c.onRecord));
        service.on("POST", kProfile, ScriptedResponse::json(200, Json::object()));
        // Drops the profile loaded in the round before and waits for this round's, so the save
        // compares with the version under test.
        container->invalidate(profileProvider);
        (void)run(profileProvider.future(*container));
        InCallRecordingConsentSheet* sheet = open();
        EXPECT_FALSE(sheet->acceptButton()->isEnabled()) << "nothing acknowledged yet";
        sheet->checkBox()->click();
        ASSERT_TRUE(sheet->acceptButton()->isEnabled());
        sheet->acceptButton()->click();
        // Checked before any event is handled: the click itself has to set the saving state, or a
        // second press could slip in.
        EXPECT_TRUE(sheet->isSaving());
        ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
        EXPECT_EQ(results, std::vector<bool>{true});
        EXPECT_EQ(savedVersion(), c.saved) << (c.onRecord ? c.onRecord : "none");
        delete sheet;
    }
}

TEST_F(ConsentSheetTest, AFailedSaveKeepsTheTickAndEscapeWaitsForTheSave) {
    serveProfile(profileWithRecordingConsent(nullptr));
    // The delay of 100 ms keeps the save under way while Escape is pressed; only then does the 500
    // make it fail.
    service.onHandler("POST", kProfile, [](const fake::RecordedRequest&) {
        ScriptedResponse r = ScriptedResponse::json(500, {{"error", "down"}});
        r.delayMs = 100;
        return r;
    });
    InCallRecordingConsentSheet* sheet = open();
    sheet->checkBox()->click();
    sheet->accept();
    ASSERT_TRUE(sheet->isSaving());
    QTest::keyClick(sheet->panel(), Qt::Key_Escape);
    EXPECT_TRUE(results.empty()) << "no cancel while saving";
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSaving(); }));
    // The failure gives no answer, and the earlier Escape is dropped rather than held until the
    // save ends.
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(sheet->isAcknowledged());
    EXPECT_FALSE(sheet->errorText().isEmpty());
    EXPECT_TRUE(sheet->acceptButton()->isEnabled());
    // The same key cancels now that no save is running, and it answers exactly once.
    QTest::keyClick(sheet->panel(), Qt::Key_Escape);
    EXPECT_EQ(results, std::vector<bool>{false});
    delete sheet;
}

// Over a call view that fills the window, the sheet keeps its inset from
// every edge of a window wider than compact (all its corners rounded); in a
// compact one it stands on the bottom edge.
TEST_F(ConsentSheetTest, TheSheetKeepsItsInsetFromTheWindowsEdges) {
    serveProfile(profileWithRecordingConsent(nullptr));
    host->setGeometry(window.rect());
    InCallRecordingConsentSheet* sheet = open();
    // The panel's rectangle is mapped to window coordinates to compare it with the window's edges.
    // QRect's bottom is the last row inside, hence the extra 1: a window 800 high with an inset of
    // 20 allows row 779 at most.
    const QRect panel(sheet->panel()->mapTo(&window, QPoint(0, 0)), sheet->panel()->size());
    const int inset = ModalTokens::kDialogInset;
    EXPECT_GE(panel.top(), inset);
    EXPECT_LE(panel.bottom(), window.height() - 1 - inset) << "it touches the window's bottom";
    EXPECT_GE(panel.left(), inset);
    EXPECT_LE(panel.right(), window.width() - 1 - inset);
    // The corner below is the window's, not the panel's surface.
    const QImage shot = window.grab().toImage();
    // The grabbed image is in device pixels, so at a ratio of 2 the point (10, 20) is read at (20,
    // 40).
    const qreal ratio = shot.devicePixelRatio();
    const QColor surface = AppColors::of(sheet->panel()).surfaceRaised;
    // One pixel inside the panel's rectangle: square corners would show the surface colour here.
    const QPoint corner = panel.bottomLeft() + QPoint(1, -1);
    EXPECT_NE(shot.pixelColor(QPoint(qFloor(corner.x() * ratio), qFloor(corner.y() * ratio))), surface)
        << "its lower corners are rounded too";
    delete sheet;

    // The window keeps its size. The media data published on the host makes it compact, and it has
    // to be in place before the next sheet opens.
    MediaData compact = MediaData::of(host);
    compact.size = QSizeF(390, 700);
    MediaScope::publish(host, compact);
    host->setGeometry(0, 0, 390, 700);
    sheet = open();
    EXPECT_EQ(sheet->panel()->geometry().bottom(), host->height() - 1) << "on the bottom edge";
    EXPECT_EQ(sheet->panel()->width(), host->width());
    delete sheet;
}

} // namespace
} // namespace velquin
