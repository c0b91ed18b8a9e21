// The numbers block on the profile page, driven against the stand-in service.
#include "core/theme/app_colors.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/numbers/number_actions.h"
#include "features/numbers/number_release_dialogs.h"
#include "features/numbers/numbers_block.h"
#include "features/profile/profile_screen.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolButton>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::waitUntil;

// Tests the numbers block by opening the real profile screen in a test window while scripted HTTP
// answers stand in for the service. Small JSON builders make the profile and the numbers, and the
// fixture registers the block, serves those answers and opens the screen. A test sets its routes
// first, then opens the screen, presses widgets found by object name and polls until the expected
// state appears. It then checks the recorded requests, the notices, the open modal or the keyboard
// focus. Routes must be in place before opening, because the block reads its numbers as soon as it
// is shown.
const char* kNumbers = "/api/v1/me/numbers";

// The onboarding flag defaults to false, which the caller ID test relies on: its first verified
// number has to lead on to voice recognition. The country is lower case here, while the add
// request is expected to carry it as "CA".
Json profileJson(bool onboarded = false) {
    Json consents = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        consents[id] = {{"version", "2026-05-16"}};
    }
    return {{"id", "u1"},
            {"name", "Ada Lovelace"},
            {"email", "ada@example.com"},
            {"country", "ca"},
            {"voice_recognition_onboarding_completed", onboarded},
            {"consents", consents}};
}

// The outbound status decides what the row offers: "verified" shows a caller ID line, "none" a
// verify button, and "pending" a button to enter a code already sent.
Json personal(const std::string& number, const std::string& outbound) {
    return {{"label", "Mobile"},
            {"number", number},
            {"phone_e164", number},
            {"status", "verified"},
            {"outbound_status", outbound}};
}

// The purchase id ties a rented number to its rental. The restore route and the screen's
// purchaseId argument use it instead of the phone number.
Json rented(const std::string& phone, const std::string& purchaseId) {
    return {{"label", "Office"},
            {"number", phone},
            {"phone_e164", phone},
            {"status", "verified"},
            {"outbound_status", "verified"},
            {"is_purchased_did", true},
            {"purchase_id", purchaseId}};
}

// A rented number with a retention block on top, which gives its row a restore button. The
// generation "g7" must come back in the restore request's body and in its idempotency key. There
// is no restore_by date, so a test that needs that line adds it.
Json retained(const std::string& phone, const std::string& purchaseId) {
    Json n = rented(phone, purchaseId);
    n["rental_retention"] = {{"state", "reserved"}, {"can_restore", true}, {"generation", "g7"}};
    return n;
}

// Both limits are 3 in each answer, so the room left depends only on the numbers passed in.
Json numbersAnswer(Json numbers) {
    return {{"user_id", "u1"},
            {"registered_numbers", std::move(numbers)},
            {"outbound_limit", 3},
            {"did_limit", 3}};
}

// The pixel of a drawn text farthest from the ground it stands on: its ink.
QColor inkOf(const QImage& image, const QColor& ground) {
    // Starting from the ground colour means an empty image returns the ground itself.
    QColor ink = ground;
    // Below any real distance, so the first pixel is taken even when it equals the ground. Later
    // pixels replace it only when strictly farther, so the first of several equals wins.
    int best = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Distance is the sum of the three channel differences. On a white ground, a pixel of
            // (100, 110, 120) scores 155 + 145 + 135 = 435, while a half-blended edge pixel scores
            // less and is passed over.
            const int d = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                          std::abs(c.blue() - ground.blue());
            if (d > best) {
                best = d;
                ink = c;
            }
        }
    }
    return ink;
}

// Shared setup for the tests below: it owns the screen on show, and its helpers return null rather
// than fail when a widget is not there, so they can be polled.
class NumbersBlockTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // The block has to be registered before a screen is built; TearDown takes the builder away
        // again so that it does not outlast the test.
        registerNumbersBlock();
        serveProfile(profileJson());
        // The AI numbers, history and daily code routes get empty but valid answers, so that other
        // reads do not disturb a test about the numbers.
        service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/history", ScriptedResponse::json(200, {{"items", Json::array()}}));
        service.on("GET", "/api/v1/me/daily-code", ScriptedResponse::json(200, {{"has_secret", false}}));
        // A route no test has scripted answers 404, so an unexpected call shows up as a failure in
        // the screen.
        service.onUnmatched([](const RecordedRequest&) {
            return ScriptedResponse::json(404, {{"error", "none"}});
        });
    }
    void TearDown() override {
        // The screen goes before the base fixture is torn down. If a test has already deleted it,
        // the guarded pointer is null and this does nothing.
        delete screen;
        setProfileNumbersBuilder(nullptr);
        ScreenFlowTest::TearDown();
    }
    void serveNumbers(Json numbers) {
        // Calling this again in a test changes what later reads get, while rows already on screen
        // keep the earlier answer until the numbers are read again.
        service.on("GET", kNumbers, ScriptedResponse::json(200, numbersAnswer(numbers)));
    }
    // The default arguments pick tab 2, where the block is found. Returns null if no loaded block
    // turns up in time, so callers assert on the result before using it.
    NumbersBlock* open(int width, ProfileScreenArgs args = {.tab = 2}) {
        window.resize(width, 900);
        view->setGeometry(window.rect());
        // The screen is a child of the test window, laid over its whole area, so the chosen width
        // decides which layout the screen uses.
        screen = new ProfileScreen(args);
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        NumbersBlock* block = nullptr;
        waitUntil([&] {
            for (NumbersBlock* b : screen->findChildren<NumbersBlock*>()) {
                // A visible block may still be waiting for its numbers. Its content widget is the
                // sign that the answer has arrived and the rows can be searched.
                if (b->isVisible() && b->findChild<QWidget*>(QStringLiteral("numbers.content"))) {
                    block = b;
                }
            }
            return block != nullptr;
        });
        return block;
    }
    // A null parent gives null, so a polling condition can pass modal() while no dialog is open.
    // The search goes through all descendants and also returns null when the name fits but the
    // type does not.
    template <typename W = QWidget> W* part(QWidget* in, const char* name) {
        return in ? in->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QWidget* modal() const { return view->currentModal(); }
    // Returns nothing because ASSERT_NE can only be used in a void function.
    void type(QWidget* in, const char* field, const QString& text) {
        auto* f = part<AppTextField>(in, field);
        ASSERT_NE(f, nullptr) << field;
        f->lineEdit()->setFocus();
        // Separate key presses go through the field's own input handling, so its filtering is part
        // of what is tested.
        QTest::keyClicks(f->lineEdit(), text);
    }
    // Ten rounds of event handling with 5 ms waits, at least 50 ms in all. It serves where nothing
    // should happen, as there is then no condition to poll for, and where layout or focus needs
    // time to come to rest.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // The rented number +15550102 (purchase p2), its release previewed by
    // the service; the schedule it confirms. Answers the release route's path.
    // The release of +15550102 (purchase p2) as the service previews it.
    static Json releasePreview() {
        // The status "available" means the release is offered but not yet confirmed. The purchase
        // id, release date and preview version are what the confirmation must send back.
        return {{"purchase_id", "p2"},
                {"phone_e164", "+15550102"},
                {"status", "available"},
                {"can_keep", false},
                {"preview_version", "v1"},
                {"release_at", "2026-03-01T00:00:00Z"},
                {"slot_reusable_at", "2026-03-31T00:00:00Z"}};
    }
    // Serves the number and its preview and fills in the answer to a successful confirmation. The
    // POST answer is left to the caller, since tests differ in whether the first one fails. The
    // returned path serves both GET and POST.
    std::string serveReleasable(Json& confirmed) {
        Json n = rented("+15550102", "p2");
        Json preview = releasePreview();
        // The list entry carries the schedule as well as the route, because the row needs it to
        // offer the schedule button before the dialog reads anything.
        n["release_schedule"] = preview;
        // Copied from the preview and then marked as scheduled, so the dates in the two answers
        // agree.
        confirmed = preview;
        confirmed["status"] = "scheduled";
        confirmed["generation"] = "g1";
        serveNumbers({n});
        const std::string path = "/api/v1/me/numbers/+15550102/release-schedule";
        service.on("GET", path, ScriptedResponse::json(200, preview));
        return path;
    }
    // A guarded pointer that turns null when the screen is deleted, so a test may delete its
    // screen early and open another.
    QPointer<ProfileScreen> screen;
};

TEST_F(NumbersBlockTest, ListsTheNumbersWithTheAskedRentalFirst) {
    serveNumbers({personal("+15550101", "verified"), rented("+15550102", "p2"), retained("+15550103", "p3")});
    // One narrow and one wide window, so both layouts must show the same rows and texts.
    for (int width : {390, 1280}) {
        SCOPED_TRACE(width);
        // "p3" is the last number served, so finding it in the first row proves that it was moved
        // and did not just keep its place.
        NumbersBlock* block = open(width, {.tab = 2, .purchaseId = QStringLiteral("p3")});
        ASSERT_NE(block, nullptr);
        QList<QWidget*> rows = block->findChildren<QWidget*>(QStringLiteral("numbers.row"));
        ASSERT_EQ(rows.size(), 3);
        // One of the three places is taken by the personal number, which leaves 3 - 1 = 2. Only
        // the start is compared, as more text follows the separator.
        EXPECT_TRUE(part<ElidedLabel>(block, "numbers.status")
                        ->text()
                        .startsWith(QStringLiteral("You can add 2 more numbers · ")));
        // The asked rental first; its restore says "Keep this number".
        EXPECT_NE(part(rows[0], "numbers.row.restore"), nullptr);
        EXPECT_EQ(part<QPushButton>(rows[0], "numbers.row.restore")->text(),
                  QStringLiteral("Keep this number"));
        // The other two keep the served order: the personal number with its remove button, then
        // the rented one, which has none.
        EXPECT_NE(part(rows[1], "numbers.row.remove"), nullptr);
        EXPECT_EQ(part(rows[2], "numbers.row.remove"), nullptr);
        // Under the label, the number in the secondary colour.
        auto* number = part<ElidedLabel>(rows[1], "numbers.row.number");
        ASSERT_NE(number, nullptr);
        const AppColors& colors = AppColors::of(number);
        QImage drawn(number->size(), QImage::Format_ARGB32);
        drawn.fill(colors.surface);
        // DrawChildren alone leaves out the widget's own background, so the text lands on the
        // surface colour filled in above, which is the ground that inkOf measures from.
        number->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const QColor ink = inkOf(drawn, colors.surface);
        const QColor secondary = colors.textSecondary;
        // Smoothed glyph edges may keep even the strongest pixel from reaching the exact text
        // colour, so the three channel differences may add up to 24.
        EXPECT_LE(std::abs(ink.red() - secondary.red()) + std::abs(ink.green() - secondary.green()) +
                      std::abs(ink.blue() - secondary.blue()),
                  24)
            << ink.name().toStdString() << " against " << secondary.name().toStdString();
        EXPECT_EQ(part(block, "numbers.unavailable"), nullptr);
        EXPECT_NE(part(block, "numbers.rent"), nullptr);
        EXPECT_TRUE(part<AppListTile>(block, "numbers.add")->isEnabled());
        // Removed before the next width, so that two screens never lie over each other in the same
        // window.
        delete screen;
    }
    // No served number has this purchase id, so the block must say that the asked rental is
    // unavailable. The loop above checks that the notice stays away when the rental is found.
    NumbersBlock* block = open(390, {.tab = 2, .purchaseId = QStringLiteral("gone")});
    ASSERT_NE(block, nullptr);
    EXPECT_NE(part(block, "numbers.unavailable"), nullptr);
}

// The small status texts under a number (caller ID verified, a retained
// number's restore-by line) read at 4.5:1 on the card, as body text does.
TEST_F(NumbersBlockTest, StatusTextsUnderANumberReadAtFullContrast) {
    Json kept = retained("+15550103", "p3");
    // The restore-by line needs a date, which the plain retained number lacks.
    kept["rental_retention"]["restore_by"] = "2026-02-01T10:00:00Z";
    serveNumbers({personal("+15550101", "verified"), kept});
    NumbersBlock* block = open(1280);
    ASSERT_NE(block, nullptr);
    // Laid out at their full height first.
    waitUntil([&] {
        // render() draws a label at its present size, so one still shorter than its font would
        // give cut-off glyphs and a misleading ink colour.
        const auto labels = block->findChildren<ElidedLabel*>(QStringLiteral("numbers.row.retention"));
        return !labels.isEmpty() && labels.back()->height() >= labels.back()->fontMetrics().height();
    });
    settle();
    int checked = 0;
    for (const char* name : {"numbers.row.caller_id.text", "numbers.row.retention"}) {
        for (ElidedLabel* label : block->findChildren<ElidedLabel*>(QString::fromLatin1(name))) {
            SCOPED_TRACE(label->text().toStdString() + " " + std::to_string(label->width()) + "x" +
                         std::to_string(label->height()) + (label->isVisible() ? " shown" : " hidden"));
            const AppColors& colors = AppColors::of(label);
            QImage drawn(label->size(), QImage::Format_ARGB32);
            drawn.fill(colors.surface);
            label->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            const QColor ink = inkOf(drawn, colors.surface);
            EXPECT_GE(contrastRatio(ink, colors.surface), 4.5) << name << " " << ink.name().toStdString();
            ++checked;
        }
    }
    // Without this floor, a renamed label would leave the loops with nothing to check and the test
    // would still pass.
    EXPECT_GE(checked, 3) << "two caller ID lines and the restore-by line";
}

TEST_F(NumbersBlockTest, RemovingAPersonalNumberAsksThenRereads) {
    serveNumbers({personal("+15550101", "verified")});
    // The answers are used in order: the first removal fails with 500 and the second succeeds.
    service.onSequence(
        "DELETE", "/api/v1/me/numbers/+15550101",
        {ScriptedResponse::json(500, {{"error", "down"}}), ScriptedResponse::json(200, Json::object())});
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Forgets the read made on opening and the previous attempt's calls, so each pass can
        // expect exactly one DELETE and the failed pass no GET at all.
        service.clearRequests();
        // The button is looked up on each pass, as the row may have been rebuilt since the last
        // one.
        QTest::mouseClick(part<QToolButton>(block, "numbers.row.remove"), Qt::LeftButton);
        ASSERT_TRUE(answerDialog(true));
        ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/numbers/+15550101") == 1; }));
        // Gives a mistaken reread time to appear before the failed pass checks that there was
        // none.
        settle();
        if (attempt == 0) {
            // A failed removal keeps the numbers as they were.
            ASSERT_TRUE(waitUntil(
                [&] { return notices().join(' ').contains(QStringLiteral("Couldn’t remove number")); }));
            EXPECT_EQ(service.count("GET", kNumbers), 0);
        } else {
            EXPECT_TRUE(waitUntil([&] { return service.count("GET", kNumbers) >= 1; }));
            EXPECT_TRUE(waitUntil([&] { return notices().contains(QStringLiteral("Number removed")); }));
        }
    }
}

TEST_F(NumbersBlockTest, TwoRestoreTapsSendOneRequestWithTheDerivedKey) {
    serveNumbers({retained("+15550103", "p3")});
    service.on("POST", "/api/v1/me/numbers/p3/restore",
               ScriptedResponse{
                   .status = 200, .body = R"({"purchase_id":"p3","status":"restored"})", .delayMs = 150});
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    auto* restore = part<QPushButton>(block, "numbers.row.restore");
    ASSERT_NE(restore, nullptr);
    // Two presses before anything else runs.
    restore->click();
    restore->click();
    // The block rebuilt with every keep and restore disabled.
    ASSERT_TRUE(waitUntil([&] {
        // Searched for again from the screen, because the rebuild may have replaced the button
        // that was pressed.
        auto* again = part<QPushButton>(screen->findChild<NumbersBlock*>(), "numbers.row.restore");
        return again && !again->isEnabled();
    }));
    ASSERT_TRUE(
        waitUntil([&] { return notices().contains(QStringLiteral("Your number is active again.")); }));
    const auto posts = service.requests("POST", "/api/v1/me/numbers/p3/restore");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json(), Json({{"generation", "g7"}}));
    // The key comes from the purchase id and the generation alone, so repeating the same restore
    // gives the same key, while a new generation gives a different one.
    EXPECT_EQ(QString::fromStdString(posts[0].header("idempotency-key").value_or("")),
              numberRestoreKey(QStringLiteral("p3"), QStringLiteral("g7")));
}

// A restore that needs a slot opens the rental plans titled with the number,
// which reads left to right in a right-to-left window as well.
TEST_F(NumbersBlockTest, ARestoreThatNeedsASlotTitlesThePlansWithTheNumberLeftToRight) {
    serveNumbers({retained("+15550103", "p3")});
    service.on("POST", "/api/v1/me/numbers/p3/restore",
               ScriptedResponse::json(200, {{"purchase_id", "p3"}, {"status", "slot_required"}}));
    std::optional<PhoneRentalRecovery> opened;
    // The opener stands in for the rental plans and only records what it was asked to open. It
    // holds a reference to a local of this test, so it is cleared once it has been called.
    setPhoneRentalRestoreOpener([&](QWidget*, const PhoneRentalRecovery& recovery) { opened = recovery; });
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    auto* restore = part<QPushButton>(block, "numbers.row.restore");
    ASSERT_NE(restore, nullptr);
    restore->click();
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    setPhoneRentalRestoreOpener(nullptr);
    EXPECT_EQ(opened->purchaseId, QStringLiteral("p3"));
    EXPECT_EQ(opened->generation, QStringLiteral("g7"));
    // Laid out in a right-to-left paragraph, its first digit stands left of its last.
    QTextLayout layout(opened->title, window.font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    // Wide enough to keep the title on one line, so that horizontal positions can be compared.
    layout.createLine().setLineWidth(1e6);
    layout.endLayout();
    // The middle of the glyph drawn for one character of the title, or 0 when that character has
    // no glyph.
    const auto x = [&](qsizetype i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(static_cast<int>(i), 1);
        return runs.isEmpty() ? 0.0 : runs.front().boundingRect().center().x();
    };
    // In "+15550103" the plus comes first and the 3 last, so these two mark the ends of the number
    // inside the title.
    const qsizetype first = opened->title.indexOf(u'+');
    const qsizetype last = opened->title.lastIndexOf(u'3');
    ASSERT_GE(first, 0) << opened->title.toStdString();
    EXPECT_LT(x(first), x(last)) << opened->title.toStdString();
}

// The numbers read again after a restore or an add: the column stays where
// the user scrolled it, so the row they pressed is still in front of them.
TEST_F(NumbersBlockTest, TheColumnKeepsItsPlaceWhenTheNumbersAreReadAgain) {
    // Seven personal numbers, "+155501010" to "+155501016", make the column taller than the
    // window. The retained one comes last, so its button is near the bottom, where the column will
    // be scrolled.
    Json many = Json::array();
    for (int i = 0; i < 7; ++i) {
        many.push_back(personal("+1555010" + std::to_string(10 + i), "verified"));
    }
    many.push_back(retained("+15550103", "p3"));
    serveNumbers(many);
    service.on("POST", "/api/v1/me/numbers/p3/restore",
               ScriptedResponse{.status = 200, .body = R"({"purchase_id":"p3","status":"restored"})"});
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    QScrollArea* column = nullptr;
    // Walks up from the block to the nearest scroll area around it, which is the column the user
    // scrolls.
    for (QWidget* up = block; up && !column; up = up->parentWidget()) {
        column = qobject_cast<QScrollArea*>(up);
    }
    ASSERT_NE(column, nullptr);
    settle();
    QScrollBar* bar = column->verticalScrollBar();
    // With little or no scroll range, the place would be kept whatever the code did, and the
    // checks below would prove nothing.
    ASSERT_GT(bar->maximum(), 200) << "the column scrolls";
    bar->setValue(bar->maximum());
    settle();
    const int place = bar->value();
    // Counted before the press, so that a higher count later can only come from a new read.
    const int reads = service.count("GET", kNumbers);
    QTest::mouseClick(part<QPushButton>(block, "numbers.row.restore"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return notices().contains(QStringLiteral("Your number is active again.")); }));
    ASSERT_TRUE(waitUntil([&] {
        return service.count("GET", kNumbers) > reads &&
               !container->read(registeredNumbersProvider).isLoading();
    }));
    settle();
    EXPECT_EQ(bar->value(), place) << "the restore kept the column's place";
    // An outside change reads them again too.
    container->invalidate(registeredNumbersProvider);
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    settle();
    EXPECT_EQ(bar->value(), place) << "the read kept it";
}

TEST_F(NumbersBlockTest, ARestoreWhoseGenerationChangedSendsNothing) {
    serveNumbers({retained("+15550103", "p3")});
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    // The service moved on before the tap.
    Json moved = retained("+15550103", "p3");
    moved["rental_retention"]["generation"] = "g8";
    serveNumbers({moved});
    container->invalidate(registeredNumbersProvider);
    // Pressed straight after the invalidation, with no wait between: the row on screen still
    // stands for "g7", while the new read brings "g8". The mismatch must stop the restore and tell
    // the user.
    QTest::mouseClick(part<QPushButton>(block, "numbers.row.restore"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return notices().join(' ').contains(QStringLiteral("status of this number has changed")); }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/p3/restore"), 0);
}

TEST_F(NumbersBlockTest, AddAndVerifyANumber) {
    serveNumbers(Json::array());
    service.on("POST", "/api/v1/me/numbers/verify", ScriptedResponse::json(200, Json::object()));
    // The first code is refused, so the sheet must show its error, stay open and allow a second
    // try.
    service.onSequence(
        "POST", "/api/v1/me/numbers/add",
        {ScriptedResponse::json(400, {{"error", "bad code"}}), ScriptedResponse::json(200, Json::object())});
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    auto* empty = part(block, "numbers.empty");
    ASSERT_NE(empty, nullptr);
    // With no numbers the block shows its empty state, whose own button opens the add sheet.
    click(empty->findChild<QPushButton*>());
    ASSERT_TRUE(waitUntil([&] { return part(modal(), "numbers.add_sheet") != nullptr; }));
    // The profile's "ca" preselects Canada: eleven digits starting with 1 only get "+".
    type(modal(), "numbers.add.phone", QStringLiteral("1 (555) 010-0199"));
    QTest::keyClick(part<AppTextField>(modal(), "numbers.add.phone")->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return part(modal(), "numbers.add.code") != nullptr; }));
    const auto sent = service.requests("POST", "/api/v1/me/numbers/verify");
    ASSERT_EQ(sent.size(), 1u);
    // The typed "1 (555) 010-0199" loses its punctuation and becomes 15550100199, which is eleven
    // digits starting with 1, so only the plus is put in front.
    EXPECT_EQ(sent[0].json(), Json({{"phone", "+15550100199"}}));
    // Letters are dropped and at most six digits kept.
    type(modal(), "numbers.add.code", QStringLiteral("12a34567"));
    // Of "12a34567" the letter is dropped, leaving 1234567, and the seventh digit is refused.
    EXPECT_EQ(part<AppTextField>(modal(), "numbers.add.code")->lineEdit()->text(), QStringLiteral("123456"));
    click(part<QPushButton>(modal(), "numbers.add.submit"));
    ASSERT_TRUE(waitUntil([&] { return part(modal(), "numbers.add.error") != nullptr; }));
    // Pressed again without retyping: the refused code has to stay in the field.
    click(part<QPushButton>(modal(), "numbers.add.submit"));
    ASSERT_TRUE(waitUntil([&] { return !modal(); }));
    const auto adds = service.requests("POST", "/api/v1/me/numbers/add");
    ASSERT_EQ(adds.size(), 2u);
    // The label was never typed, so "Mobile" is what the sheet fills in by itself.
    EXPECT_EQ(adds[1].json(),
              Json({{"label", "Mobile"}, {"phone", "+15550100199"}, {"country", "CA"}, {"code", "123456"}}));
    EXPECT_TRUE(waitUntil([&] { return notices().contains(QStringLiteral("Number added")); }));
}

TEST_F(NumbersBlockTest, TheFirstCallerIdLeadsToVoiceRecognition) {
    serveNumbers({personal("+15550101", "none")});
    service.on("POST", "/api/v1/me/numbers/verify-outbound", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/me/numbers/verify-outbound-complete",
               ScriptedResponse::json(200, Json::object()));
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    click(part<QPushButton>(block, "numbers.row.verify"));
    ASSERT_TRUE(waitUntil([&] { return part(modal(), "numbers.verify_dialog") != nullptr; }));
    // The dialog appears only after the code has been asked for, so the first recorded request is
    // sure to exist here.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/numbers/verify-outbound")[0].json(),
              Json({{"phone", "+15550101"}, {"method", "sms"}}));
    // An empty code sends nothing.
    click(part<QPushButton>(modal(), "numbers.verify.submit"));
    settle();
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/verify-outbound-complete"), 0);
    type(modal(), "numbers.verify.code", QStringLiteral("654321"));
    click(part<QPushButton>(modal(), "numbers.verify.submit"));
    ASSERT_TRUE(waitUntil(
        [&] { return router.currentLocation() == QStringLiteral("/onboarding/voice-recognition"); }));
    EXPECT_EQ(service.requests("POST", "/api/v1/me/numbers/verify-outbound-complete")[0].json(),
              Json({{"phone", "+15550101"}, {"code", "654321"}}));
}

TEST_F(NumbersBlockTest, EscapeClosesTheCodeDialogButATapOutsideDoesNot) {
    serveNumbers({personal("+15550101", "none")});
    service.on("POST", "/api/v1/me/numbers/verify-outbound", ScriptedResponse::json(200, Json::object()));
    ScriptedResponse held = ScriptedResponse::json(400, {{"error", "invalid code"}});
    // The answer is held back until releaseStalled(), which keeps the check running for as long as
    // the test needs.
    held.stall = true;
    service.on("POST", "/api/v1/me/numbers/verify-outbound-complete", held);
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    const auto openDialog = [&] {
        click(part<QPushButton>(block, "numbers.row.verify"));
        return waitUntil([&] { return part(modal(), "numbers.verify_dialog") != nullptr; });
    };
    ASSERT_TRUE(openDialog());
    // The window's corner lies outside the dialog. The click goes to whatever widget is there,
    // with the point converted to that widget's own coordinates.
    QWidget* outside = window.childAt(4, 4);
    ASSERT_NE(outside, nullptr);
    QTest::mouseClick(outside, Qt::LeftButton, {}, outside->mapFrom(&window, QPoint(4, 4)));
    settle();
    EXPECT_NE(part(modal(), "numbers.verify_dialog"), nullptr) << "a tap outside keeps the dialog";

    // While the code is being checked, Escape does nothing.
    type(modal(), "numbers.verify.code", QStringLiteral("654321"));
    click(part<QPushButton>(modal(), "numbers.verify.submit"));
    // Escape must arrive while the check is running, so the test first waits until the service has
    // the request.
    ASSERT_TRUE(
        waitUntil([&] { return service.count("POST", "/api/v1/me/numbers/verify-outbound-complete") == 1; }));
    QTest::keyClick(part<AppTextField>(modal(), "numbers.verify.code")->lineEdit(), Qt::Key_Escape);
    settle();
    EXPECT_NE(part(modal(), "numbers.verify_dialog"), nullptr);
    service.releaseStalled();
    // Cancel being enabled again shows that the refusal has been handled. From here Escape must
    // work once more.
    ASSERT_TRUE(waitUntil([&] { return part<QPushButton>(modal(), "numbers.verify.cancel")->isEnabled(); }));

    QTest::keyClick(part<AppTextField>(modal(), "numbers.verify.code")->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return part(modal(), "numbers.verify_dialog") == nullptr; }));
    // Still the single check from before: neither Escape sent anything.
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/verify-outbound-complete"), 1);
}

TEST_F(NumbersBlockTest, ACodeDialogThatWaitedBehindAnotherStillClosesOnEscape) {
    serveNumbers({personal("+15550101", "none"), personal("+15550102", "none")});
    ScriptedResponse sent = ScriptedResponse::json(200, Json::object());
    // Holds back the answer to the code request, so that another dialog can open before the code
    // dialog is due.
    sent.stall = true;
    service.on("POST", "/api/v1/me/numbers/verify-outbound", sent);
    NumbersBlock* block = open(390);
    ASSERT_NE(block, nullptr);
    click(part<QPushButton>(block, "numbers.row.verify"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/numbers/verify-outbound") == 1; }));
    // The code arrives while the removal question of the other number is open.
    QTest::mouseClick(part<QToolButton>(block, "numbers.row.remove"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return modal() && part(modal(), "appDialogCancel") != nullptr; }));
    service.releaseStalled();
    settle();
    EXPECT_EQ(part(modal(), "numbers.verify_dialog"), nullptr) << "the code dialog waits its turn";
    // Declining the removal closes that dialog and lets the waiting one come up.
    ASSERT_TRUE(answerDialog(false));
    ASSERT_TRUE(waitUntil([&] { return part(modal(), "numbers.verify_dialog") != nullptr; }));
    settle();
    // The code dialog was created while another was on show, so this proves its Escape handling
    // works from the moment it is finally shown.
    QTest::keyClick(part<AppTextField>(modal(), "numbers.verify.code")->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return modal() == nullptr; }));
}

// Resend pressed by key: a refusal shows its text under the code field and
// the keyboard stays on "Send a new code", so the next Space asks again.
TEST_F(NumbersBlockTest, ARefusedResendLeavesTheKeyboardOnSendANewCode) {
    serveNumbers({personal("+15550101", "pending")});
    service.onSequence("POST", "/api/v1/me/numbers/verify-outbound",
                       {ScriptedResponse::json(500, {{"error", "Internal server error"}}),
                        ScriptedResponse::json(200, Json::object())});
    NumbersBlock* block = open(1280);
    ASSERT_NE(block, nullptr);
    // The "pending" number opens the dialog without asking for a code, so the two requests counted
    // at the end are the two resends.
    click(part<QPushButton>(block, "numbers.row.enter_code"));
    ASSERT_TRUE(waitUntil([&] { return part(modal(), "numbers.verify_dialog") != nullptr; }));
    settle();
    auto* resend = part<QPushButton>(modal(), "numbers.verify.resend");
    auto* field = part<AppTextField>(modal(), "numbers.verify.code");
    ASSERT_NE(resend, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isAncestorOf(QApplication::focusWidget()))
        << "the code field takes the keyboard on open";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), resend);
    QTest::keyClick(resend, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        QLabel* error = field->decorator()->supportingLabel();
        return error && error->text() == QStringLiteral("Couldn’t send a new code. Try again.");
    }));
    // Qt takes the focus from a widget that is disabled, so focus is checked only after the
    // request has ended and the dialog has come to rest.
    settle();
    EXPECT_EQ(QApplication::focusWidget(), resend)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nowhere");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/numbers/verify-outbound") == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        auto* info = part<QWidget>(modal(), "numbers.verify.info");
        return info && info->isVisible();
    }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), resend) << "a sent code keeps it there too";
}

TEST_F(NumbersBlockTest, AConfirmationSentTwiceCarriesOneKey) {
    Json confirmed;
    const std::string path = serveReleasable(confirmed);
    // The first answer is lost.
    service.onSequence(
        "POST", path,
        {ScriptedResponse::json(503, {{"error", "later"}}), ScriptedResponse::json(200, confirmed)});
    NumbersBlock* block = open(1280);
    ASSERT_NE(block, nullptr);
    click(part<QPushButton>(block, "numbers.row.schedule"));
    ASSERT_TRUE(waitUntil([&] {
        // The buttons are looked up on each poll, and must be visible and enabled, since the
        // dialog shows different ones as its state changes.
        auto* c = part<QPushButton>(modal(), "numbers.schedule.confirm");
        return c && c->isVisible() && c->isEnabled();
    }));
    click(part<QPushButton>(modal(), "numbers.schedule.confirm"));
    ASSERT_TRUE(waitUntil([&] {
        auto* c = part<QPushButton>(modal(), "numbers.schedule.check");
        return c && c->isVisible();
    }));
    EXPECT_EQ(part<ElidedLabel>(modal(), "numbers.schedule.message")->text(),
              QStringLiteral("Couldn’t verify this number’s release schedule. Check its status again."));
    // The check reads the schedule route again, which still answers "available", so the dialog
    // offers the confirmation a second time.
    click(part<QPushButton>(modal(), "numbers.schedule.check"));
    ASSERT_TRUE(waitUntil([&] {
        auto* c = part<QPushButton>(modal(), "numbers.schedule.confirm");
        return c && c->isVisible() && c->isEnabled();
    }));
    click(part<QPushButton>(modal(), "numbers.schedule.confirm"));
    ASSERT_TRUE(waitUntil([&] {
        auto* d = part<NumberReleaseScheduleDialog>(modal(), "numbers.schedule_dialog");
        return d && d->schedule() && d->schedule()->isScheduled();
    }));
    const auto posts = service.requests("POST", path);
    ASSERT_EQ(posts.size(), 2u);
    // The lost answer leaves it unknown whether the release was accepted. Sending the same key
    // lets the service recognise the second request as the same confirmation.
    EXPECT_EQ(posts[0].header("idempotency-key"), posts[1].header("idempotency-key"));
    // All three values come from the preview, so the service can tell which offer is being
    // accepted.
    EXPECT_EQ(
        posts[1].json(),
        Json({{"purchase_id", "p2"}, {"release_at", "2026-03-01T00:00:00Z"}, {"preview_version", "v1"}}));
    click(part<QPushButton>(modal(), "numbers.schedule.dismiss"));
    EXPECT_TRUE(waitUntil([&] { return !modal(); }));
}

// Confirmed by key: the keyboard the disabled buttons let go while the
// request ran comes to the result's Close, so Enter closes the dialog.
TEST_F(NumbersBlockTest, AReleaseConfirmedByKeyLeavesTheKeyboardOnTheResultsClose) {
    Json confirmed;
    const std::string path = serveReleasable(confirmed);
    service.on("POST", path, ScriptedResponse::json(200, confirmed));
    NumbersBlock* block = open(1280);
    ASSERT_NE(block, nullptr);
    click(part<QPushButton>(block, "numbers.row.schedule"));
    QPushButton* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        confirm = part<QPushButton>(modal(), "numbers.schedule.confirm");
        return confirm && confirm->isVisible() && confirm->isEnabled();
    }));
    // Focus is given as if by Tab and waited for, because the test follows someone using only the
    // keyboard.
    confirm->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return confirm->hasFocus(); }));
    QTest::keyClick(confirm, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] {
        auto* d = part<NumberReleaseScheduleDialog>(modal(), "numbers.schedule_dialog");
        return d && d->schedule() && d->schedule()->isScheduled();
    }));
    settle();
    auto* close = part<QPushButton>(modal(), "numbers.schedule.dismiss");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), close)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nowhere");
    // The key goes to whichever widget has the focus, not to Close by name, so the dialog closes
    // only if the focus is really there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !modal(); }));
}

// A preview that cannot be read leaves the dialog with its message, Check
// status and Close: the keyboard is on what it shows, and Tab stays on it.
TEST_F(NumbersBlockTest, AFailedReleasePreviewKeepsTheKeyboardOnTheDialogsShownButtons) {
    Json n = rented("+15550102", "p2");
    // The list still carries a schedule, so the row offers its button although the route the
    // dialog reads will fail.
    n["release_schedule"] = releasePreview();
    serveNumbers({n});
    service.on("GET", "/api/v1/me/numbers/+15550102/release-schedule",
               ScriptedResponse::json(500, {{"error", "Internal server error"}}));
    NumbersBlock* block = open(1280);
    ASSERT_NE(block, nullptr);
    click(part<QPushButton>(block, "numbers.row.schedule"));
    ASSERT_TRUE(waitUntil([&] {
        auto* c = part<QPushButton>(modal(), "numbers.schedule.check");
        return c && c->isVisible();
    }));
    settle();
    auto* dialog = part<NumberReleaseScheduleDialog>(modal(), "numbers.schedule_dialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog hands its focus to another widget, and that one must be on show: a hidden one
    // would leave the keyboard with nothing to act on.
    ASSERT_NE(dialog->focusProxy(), nullptr);
    EXPECT_TRUE(dialog->focusProxy()->isVisible()) << dialog->focusProxy()->objectName().toStdString();
    dialog->setFocus(Qt::TabFocusReason);
    // Four steps are more than the two buttons on show, so the focus has to wrap round, and at
    // each step it must be on something visible inside the dialog.
    for (int i = 0; i < 4; ++i) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << i;
        EXPECT_TRUE(at->isVisible() && modal()->isAncestorOf(at))
            << i << " " << at->objectName().toStdString();
        QTest::keyClick(at, Qt::Key_Tab);
    }
}

} // namespace
} // namespace velquin
