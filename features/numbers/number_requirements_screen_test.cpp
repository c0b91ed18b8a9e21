// The documents form against the stand-in: cards of each kind, the checks
// before anything is sent, the submission through to the recovery panel and
// the two final results.
#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/numbers/number_requirements_screen.h"
#include "features/numbers/regulatory_groups_test_support.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::waitUntil;

// Tests script answers and count requests under the same path strings, so an override or a count
// has to use these constants. The path for submission groups comes from
// RegulatoryGroupsStandIn::kGroups instead.
const char* kRequirements = "/api/v1/me/numbers/requirements";
const char* kDocuments = "/api/v1/me/numbers/documents";
const char* kAddresses = "/api/v1/me/numbers/addresses";

// One requirement of each field type. The ids reappear in widget names such as
// "requirements.card.r_tax" and as keys of collected(), so renaming one here breaks lookups
// throughout the tests. The regex takes "123-45" and refuses "12345". The order matters too: the
// first test expects the submitted values in this sequence.
Json requirementsAnswer() {
    return {
        {"requirements",
         {{{"id", "r_tax"},
           {"name", "Tax number"},
           {"field_type", "text"},
           {"example", "123-45"},
           {"acceptance_criteria", {{"regex", "^[0-9]{3}-[0-9]{2}$"}}}},
          {{"id", "r_id"}, {"name", "Passport"}, {"field_type", "document"}, {"description", "Photo page"}},
          {{"id", "r_home"}, {"name", "Home address"}, {"field_type", "address"}}}}};
}

// The test parameter is the window width in pixels, which open() applies. Members of this fixture
// outlive TearDown(), so the screen deleted there can still reach them while it goes away.
class NumberRequirementsScreenTest : public testing::ScreenFlowTest,
                                     public ::testing::WithParamInterface<int> {
protected:
    testing::ScopedAppDataHome home;
    testing::RegulatoryGroupsStandIn groups;
    QTemporaryDir files;
    QString passport;
    int pickerCalls = 0;
    // What the installed picker returns, read at the moment it is called. A test can therefore
    // change it between two clicks; an empty optional plays a cancelled selector.
    std::optional<QString> picked;
    // A QPointer becomes null when the screen is destroyed by someone else, for example with its
    // parent window. That keeps part() and the delete in TearDown() valid in such a case.
    QPointer<NumberRequirementsScreen> screen;

    // The base goes first, because the service, window and view used below belong to it. The
    // routes set here are defaults: a test replaces one by calling service.on() or onSequence()
    // for the same method and path before open(), since opening the screen starts the loading.
    void SetUp() override {
        ScreenFlowTest::SetUp();
        serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
        service.on("GET", kRequirements, ScriptedResponse::json(200, requirementsAnswer()));
        service.on("POST", kDocuments, ScriptedResponse::json(201, {{"document_id", "doc_1"}}));
        service.on("POST", kAddresses, ScriptedResponse::json(201, {{"address_id", "addr_1"}}));
        // Requests without a route of their own end up at groups, which answers and counts them. A
        // test that scripts the group path itself takes those requests away from these counters.
        service.onUnmatched([this](const RecordedRequest& r) { return groups.answer(r); });
        passport = files.filePath(QStringLiteral("passport.pdf"));
        QFile f(passport);
        // The upload needs a file that really exists; the test with "missing.pdf" covers the
        // opposite. A failed ASSERT in SetUp() also keeps the test body from running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 test");
        f.close();
        picked = passport;
        // The picker is static state shared by all screens, while this lambda holds the fixture's
        // address. TearDown() must therefore replace it before the fixture is gone.
        NumberRequirementsScreen::setFilePickerForTesting([this](QWidget*) {
            ++pickerCalls;
            return picked;
        });
    }
    void TearDown() override {
        // The screen goes before the base tears down the window and service it uses. Deleting
        // through a null pointer does nothing, so a test that never opened a screen passes here as
        // well.
        delete screen;
        // An empty function would bring back the platform's dialog, which could block a later
        // test. This one captures nothing and answers as if the user had cancelled.
        NumberRequirementsScreen::setFilePickerForTesting([](QWidget*) { return std::optional<QString>(); });
        ScreenFlowTest::TearDown();
    }
    // Returns as soon as the screen is shown, with its loading still under way, so callers wait
    // for formReady() or for the view they expect. The country is also what the address request
    // carries as its country_code.
    NumberRequirementsScreen* open(const QString& country = QStringLiteral("DE")) {
        window.resize(GetParam(), 900);
        view->setGeometry(window.rect());
        screen = new NumberRequirementsScreen(country);
        // The parent has to be set before stackUnder(), which only orders widgets that share a
        // parent. setParent() also hides a widget, hence the explicit show() at the end.
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        // The view holds the window's sheets: over the page, as in the program.
        screen->stackUnder(view);
        screen->show();
        return screen;
    }
    // The form's existence is not enough: requirements and journal are loaded separately, and the
    // form can already stand there read-only while the journal is being read. Typing before
    // canEdit() holds would be lost.
    bool formReady() {
        return waitUntil([&] { return part("requirements.form") && screen->canEdit(); });
    }
    // Searches the screen's whole widget tree and returns one match, even where several widgets
    // share the name. Address sheets are not below the screen, so they need addressSheet().
    template <typename W = QWidget> W* part(const QString& name) const {
        return screen ? screen->findChild<W*>(name) : nullptr;
    }
    // Tests call this again after a state change instead of keeping the button, so they see the
    // current one even if the card was rebuilt. It gives null when the card does not exist.
    QPushButton* cardAction(const char* id) const {
        QWidget* card = part(QStringLiteral("requirements.card.") + QLatin1String(id));
        return card ? card->findChild<QPushButton*>(QStringLiteral("requirements.card.action")) : nullptr;
    }
    // Selecting everything first makes the new text replace the old. An empty text sends no key
    // and so leaves the field as it was. The ASSERT only leaves this helper, so a caller that must
    // stop on a missing field wraps the call in ASSERT_NO_FATAL_FAILURE.
    void type(QWidget* in, const QString& field, const QString& text) {
        auto* f = in ? in->findChild<AppTextField*>(field) : nullptr;
        ASSERT_NE(f, nullptr) << field.toStdString();
        f->lineEdit()->setFocus();
        f->lineEdit()->selectAll();
        QTest::keyClicks(f->lineEdit(), text);
    }
    // The address sheet standing over the page, if one does.
    QWidget* addressSheet() const {
        // The sheet lives in the window's view, above the page, so a search from the screen would
        // not find it.
        return view->currentModal()
                   ? view->currentModal()->findChild<QWidget*>(QStringLiteral("requirements.address"))
                   : nullptr;
    }
    // The sheet's required fields, filled with a Berlin address.
    void typeAddress(QWidget* sheet) {
        // Only these four fields are needed for saving. The others stay empty and are sent as
        // empty strings. Saving is left to the caller.
        type(sheet, QStringLiteral("requirements.address.first_name"), QStringLiteral("Ada"));
        type(sheet, QStringLiteral("requirements.address.last_name"), QStringLiteral("Lovelace"));
        type(sheet, QStringLiteral("requirements.address.street_address"),
             QStringLiteral("Unter den Linden 1"));
        type(sheet, QStringLiteral("requirements.address.locality"), QStringLiteral("Berlin"));
    }
    // Used before checking that something did not happen, where there is no condition to wait for.
    // Ten rounds of at least 5 ms give a wrongly started request about 50 ms to show up.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // Fills the three cards: the text, the upload and the address sheet.
    void fillIn() {
        // Upload and address save finish asynchronously, so each is awaited through its id in
        // collected(). The text needs no wait here, because no request stands behind it.
        type(screen, QStringLiteral("requirements.field.r_tax"), QStringLiteral("123-45"));
        click(cardAction("r_id"));
        ASSERT_TRUE(waitUntil([&] { return screen->collected().count(QStringLiteral("r_id")) == 1; }));
        click(cardAction("r_home"));
        QWidget* sheet = nullptr;
        // The assignment inside the condition keeps the sheet that ended the wait. The refused
        // save below leaves that same sheet open, so the pointer is used on.
        ASSERT_TRUE(waitUntil([&] { return (sheet = addressSheet()) != nullptr; }));
        // Saving with required fields empty sends nothing.
        click(sheet->findChild<QPushButton*>(QStringLiteral("requirements.address.save")));
        settle();
        EXPECT_EQ(service.count("POST", kAddresses), 0);
        // The spaces are deliberate: the first test expects "Ada" in the request, so the sheet has
        // to trim its input.
        type(sheet, QStringLiteral("requirements.address.first_name"), QStringLiteral(" Ada "));
        type(sheet, QStringLiteral("requirements.address.last_name"), QStringLiteral("Lovelace"));
        type(sheet, QStringLiteral("requirements.address.street_address"),
             QStringLiteral("Unter den Linden 1"));
        type(sheet, QStringLiteral("requirements.address.locality"), QStringLiteral("Berlin"));
        click(sheet->findChild<QPushButton*>(QStringLiteral("requirements.address.save")));
        ASSERT_TRUE(waitUntil([&] { return screen->collected().count(QStringLiteral("r_home")) == 1; }));
    }
};

// Walks one submission from end to end: an empty attempt, a wrong format, the filled form, then
// resume and acknowledge in the panel. The counters are checked along the way because the form
// must create one group only, whatever is clicked afterwards.
TEST_P(NumberRequirementsScreenTest, TheFormIsCheckedThenSentOnceAndAcknowledged) {
    open();
    ASSERT_TRUE(formReady());
    EXPECT_FALSE(screen->panel()->shown());

    // Nothing filled in: the cards are marked and nothing leaves.
    click(part<QPushButton>(QStringLiteral("requirements.submit")));
    settle();
    EXPECT_TRUE(screen->attempted());
    EXPECT_TRUE(part(QStringLiteral("requirements.card.r_id"))
                    ->findChild<QWidget*>(QStringLiteral("requirements.card.required"))
                    ->isVisible());
    EXPECT_EQ(groups.posts(), 0);

    // A text in the wrong format is not collected either.
    type(screen, QStringLiteral("requirements.field.r_tax"), QStringLiteral("12345"));
    // "12345" lacks the hyphen the regex asks for. The message is built around the requirement's
    // example, so changing "123-45" in requirementsAnswer() changes this text.
    EXPECT_EQ(part<AppTextField>(QStringLiteral("requirements.field.r_tax"))
                  ->decorator()
                  ->supportingLabel()
                  ->text(),
              QStringLiteral("Use the same format as 123-45."));
    // Typing the tax number again replaces "12345", since type() selects the old text first.
    fillIn();
    // Request 0 is the first address ever sent, as saving the empty sheet sent none. The country
    // code was not typed anywhere; it is the screen's "DE".
    EXPECT_EQ(service.requests("POST", kAddresses)[0].json(), Json({{"first_name", "Ada"},
                                                                    {"last_name", "Lovelace"},
                                                                    {"business_name", ""},
                                                                    {"street_address", "Unter den Linden 1"},
                                                                    {"extended_address", ""},
                                                                    {"locality", "Berlin"},
                                                                    {"administrative_area", ""},
                                                                    {"postal_code", ""},
                                                                    {"country_code", "DE"}}));
    // The card names the file alone, without the temporary directory it was picked from.
    EXPECT_EQ(part<ElidedLabel>(QStringLiteral("requirements.card.file"))->text(),
              QStringLiteral("Uploaded: passport.pdf"));

    click(part<QPushButton>(QStringLiteral("requirements.submit")));
    // Waits for a button as well, because the panel can be shown before it offers an action.
    ASSERT_TRUE(waitUntil([&] {
        return screen->panel()->shown() && !screen->panel()->findChildren<QPushButton*>().isEmpty();
    }));
    EXPECT_FALSE(screen->canEdit()) << "read-only while a submission is pending";
    ASSERT_EQ(groups.posts(), 1);
    // A text is sent as typed, while documents and addresses are sent as the ids their own
    // requests returned. collected() is a sorted map and would yield r_home, r_id, r_tax, so the
    // expected order r_tax, r_id, r_home shows that the values follow the requirements list.
    EXPECT_EQ(groups.bodies()[0]["values"],
              Json::parse(R"([{"requirement_id":"r_tax","field_value":"123-45"},)"
                          R"({"requirement_id":"r_id","field_value":"doc_1"},)"
                          R"({"requirement_id":"r_home","field_value":"addr_1"}])"))
        << "in the service's order";
    // The group was created, so the remaining step is to resume it. Retry would repeat the
    // creating POST and must not be offered in this state.
    auto* resume = screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.resume"));
    ASSERT_NE(resume, nullptr) << "created, not yet submitted for review";
    EXPECT_EQ(screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.retry")), nullptr);
    click(resume);
    QPushButton* ack = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The button is looked up on every poll because the panel changes while the request runs,
        // and it has to be enabled before a click counts.
        ack = screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.acknowledge"));
        return ack && ack->isEnabled();
    }));
    EXPECT_EQ(groups.resumes(), 1);
    click(ack);
    EXPECT_TRUE(waitUntil([&] {
        return router.currentLocation() == QStringLiteral("/profile/select-number");
    })) << "a completed submission closes the form";
    // Neither resuming nor acknowledging has created a second group.
    EXPECT_EQ(groups.posts(), 1);
}

// A name past the carrier's length says so, and its card shows no "Added"
// tick while the error stands beside it.
TEST_P(NumberRequirementsScreenTest, ATooLongNameSaysItsLimitAndShowsNoTick) {
    // Replaces the default answer before open() asks for it. The passport requirement is there to
    // stay unfilled, so that the submit click further down cannot send anything.
    service.on("GET", kRequirements,
               ScriptedResponse::json(
                   200, {{"requirements",
                          {{{"id", "r_name"},
                            {"name", "Full legal name"},
                            {"field_type", "text"},
                            {"example", "Ada Lovelace"},
                            {"acceptance_criteria", {{"min_length", 2}, {"max_length", 80}}}},
                           {{"id", "r_id"}, {"name", "Passport"}, {"field_type", "document"}}}}}));
    open();
    ASSERT_TRUE(formReady());
    // A missing or hidden label reads as an empty string, so reads(QString()) means that no error
    // is showing.
    const auto error = [&] {
        QLabel* label =
            part<AppTextField>(QStringLiteral("requirements.field.r_name"))->decorator()->supportingLabel();
        return label && label->isVisible() ? label->text() : QString();
    };
    const auto tick = [&] {
        QWidget* card = part(QStringLiteral("requirements.card.r_name"));
        QWidget* added =
            card ? card->findChild<QWidget*>(QStringLiteral("requirements.card.added")) : nullptr;
        return added && added->isVisible();
    };
    // The message follows each change once the form has taken it.
    const auto reads = [&](const QString& text) { return waitUntil([&] { return error() == text; }); };
    // 100 characters against a max_length of 80.
    type(screen, QStringLiteral("requirements.field.r_name"), QString(100, QLatin1Char('a')));
    EXPECT_TRUE(reads(QStringLiteral("Use at most 80 characters."))) << error().toStdString();
    // A send attempt copies the text; the passport is missing, so nothing leaves.
    click(part<QPushButton>(QStringLiteral("requirements.submit")));
    settle();
    EXPECT_EQ(groups.posts(), 0);
    EXPECT_EQ(error(), QStringLiteral("Use at most 80 characters."));
    EXPECT_FALSE(tick()) << "no tick beside an error";

    // One character falls below the min_length of 2. The text was already copied by the send
    // attempt, so this also checks that the tick follows the current error and not merely the
    // presence of a value.
    type(screen, QStringLiteral("requirements.field.r_name"), QStringLiteral("A"));
    EXPECT_TRUE(reads(QStringLiteral("Use at least 2 characters."))) << error().toStdString();
    EXPECT_FALSE(tick());
    // Twelve characters lie between 2 and 80, so the error goes and the tick appears.
    type(screen, QStringLiteral("requirements.field.r_name"), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(reads(QString())) << error().toStdString();
    EXPECT_TRUE(waitUntil(tick)) << "a text the carrier takes is marked as added";
}

TEST_P(NumberRequirementsScreenTest, ACancelledSubmissionReturnsTheFormWithItsInput) {
    // The form's POST is lost on its way: the service never hears of the group.
    service.on("POST", testing::RegulatoryGroupsStandIn::kGroups,
               ScriptedResponse::json(503, {{"error", "later"}}));
    open();
    ASSERT_TRUE(formReady());
    fillIn();
    click(part<QPushButton>(QStringLiteral("requirements.submit")));
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        cancel = screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.cancel"));
        return cancel && cancel->isEnabled();
    }));
    EXPECT_NE(screen->panel()->findChild<QWidget*>(QStringLiteral("requirements.panel.error")), nullptr);
    EXPECT_NE(screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.retry")), nullptr)
        << "this run still has the form";
    EXPECT_FALSE(screen->canEdit());
    // Cancelling produces a final result of its own. The form stays read-only until that result is
    // acknowledged, just as after a completed submission.
    click(cancel);
    QPushButton* ack = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ack = screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.acknowledge"));
        return ack && ack->isEnabled();
    }));
    click(ack);
    ASSERT_TRUE(waitUntil([&] { return screen->canEdit(); })) << "editable again";
    EXPECT_FALSE(screen->panel()->shown());
    // The text and the document id both survive, so the user can submit again without uploading
    // the passport a second time.
    EXPECT_EQ(part<AppTextField>(QStringLiteral("requirements.field.r_tax"))->text(),
              QStringLiteral("123-45"));
    EXPECT_EQ(screen->collected().at(QStringLiteral("r_id")), QStringLiteral("doc_1"))
        << "the earlier input stays";
    // Only the completed submission leads away from the form; a cancelled one stays on it.
    EXPECT_NE(router.currentLocation(), QStringLiteral("/profile/select-number"));
}

TEST_P(NumberRequirementsScreenTest, UploadsThatCollectNothing) {
    // The sequence is used up by requests that really arrive. The cancelled selector and the
    // missing file must send none, so the first real upload gets the empty object and the second
    // gets "doc_9". Had the missing file been posted, the next upload would already have collected
    // "doc_9" and the count of 0 below would fail.
    service.onSequence("POST", kDocuments,
                       {ScriptedResponse::json(201, Json::object()),
                        ScriptedResponse::json(201, {{"document_id", "doc_9"}})});
    open();
    ASSERT_TRUE(formReady());
    // Cancelled selector: nothing sent.
    picked.reset();
    click(cardAction("r_id"));
    settle();
    EXPECT_EQ(pickerCalls, 1);
    EXPECT_EQ(service.count("POST", kDocuments), 0);
    // An unreadable file, then an answer without a document id: still uncollected.
    picked = files.filePath(QStringLiteral("missing.pdf"));
    click(cardAction("r_id"));
    ASSERT_TRUE(waitUntil([&] { return cardAction("r_id")->isEnabled(); }));
    picked = passport;
    click(cardAction("r_id"));
    // The request count shows that the upload went out, and the enabled button shows that its
    // answer was handled. Only then does an empty collected() mean anything.
    ASSERT_TRUE(
        waitUntil([&] { return service.count("POST", kDocuments) >= 1 && cardAction("r_id")->isEnabled(); }));
    EXPECT_EQ(screen->collected().count(QStringLiteral("r_id")), 0u);
    // A good answer collects it.
    click(cardAction("r_id"));
    ASSERT_TRUE(waitUntil([&] { return screen->collected().count(QStringLiteral("r_id")) == 1; }));
    EXPECT_EQ(screen->collected().at(QStringLiteral("r_id")), QStringLiteral("doc_9"));
}

TEST_P(NumberRequirementsScreenTest, LoadFailuresAndACountryWithoutRequirements) {
    // The first load fails and the retry gets an object without a "requirements" key. That counts
    // as a country that needs nothing, not as another error.
    service.onSequence(
        "GET", kRequirements,
        {ScriptedResponse::json(500, {{"error", "down"}}), ScriptedResponse::json(200, Json::object())});
    open(QStringLiteral("FR"));
    RecoveryErrorView* error = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (error = part<RecoveryErrorView>(QStringLiteral("requirements.load_error"))); }));
    click(error->retryButton());
    ASSERT_TRUE(waitUntil([&] { return part(QStringLiteral("requirements.none")) != nullptr; }));
    // With nothing to fill in, this button leads to the same page as a completed submission.
    click(part<QPushButton>(QStringLiteral("requirements.done")));
    EXPECT_TRUE(
        waitUntil([&] { return router.currentLocation() == QStringLiteral("/profile/select-number"); }));
}

TEST_P(NumberRequirementsScreenTest, ARefusedSignInKeepsTheSkeleton) {
    // Every request is refused, including the one after the sign-in is renewed, so the load can
    // never succeed in this test.
    service.on("GET", kRequirements, ScriptedResponse::json(401, {{"error", "expired"}}));
    open();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kRequirements) >= 1; }));
    // The client renews the sign-in and asks again; that round ends before the test does.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kRequirements) >= 2; }));
    settle();
    // An expired sign-in is not reported as a load error. The absence is checked after settle(),
    // when the second refusal has had time to arrive.
    EXPECT_EQ(part(QStringLiteral("requirements.load_error")), nullptr);
    EXPECT_NE(part(QStringLiteral("requirements.skeleton")), nullptr);
}

TEST_P(NumberRequirementsScreenTest, AnUploadOrAddressSaveUnderWayBlocksOnlyItsOwnControls) {
    Json answer = requirementsAnswer();
    // A second document card is needed to see that an upload under way also blocks the others.
    answer["requirements"].push_back(
        {{"id", "r_proof"}, {"name", "Proof of address"}, {"field_type", "document"}});
    service.on("GET", kRequirements, ScriptedResponse::json(200, answer));
    ScriptedResponse slowUpload = ScriptedResponse::json(201, {{"document_id", "doc_1"}});
    // A stalled answer is held back until releaseStalled(), which lets the test look at the state
    // in between for as long as it needs.
    slowUpload.stall = true;
    service.on("POST", kDocuments, slowUpload);
    open();
    ASSERT_TRUE(formReady());

    // One upload at a time: every upload waits, the address and the text stay usable.
    click(cardAction("r_id"));
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kDocuments) == 1; }));
    EXPECT_EQ(cardAction("r_id")->text(), QStringLiteral("Uploading…"));
    EXPECT_FALSE(cardAction("r_id")->isEnabled());
    EXPECT_FALSE(cardAction("r_proof")->isEnabled());
    EXPECT_TRUE(cardAction("r_home")->isEnabled());
    EXPECT_TRUE(part<AppTextField>(QStringLiteral("requirements.field.r_tax"))->lineEdit()->isEnabled());
    // Calling click() on a disabled button does nothing, so the picker count stays at 1.
    cardAction("r_proof")->click();
    EXPECT_EQ(pickerCalls, 1) << "a second upload does not even open the selector";
    service.releaseStalled();
    // The other card becoming usable again shows that the running upload was cleared, not just
    // that its own card was updated.
    ASSERT_TRUE(waitUntil([&] { return cardAction("r_proof")->isEnabled(); }));
    EXPECT_EQ(screen->collected().at(QStringLiteral("r_id")), QStringLiteral("doc_1"));

    // The address sheet: "Saving…" with its ring while the save runs, a failed save keeps
    // the sheet and its input, an answer without an address id closes it and collects nothing.
    ScriptedResponse slowFailure = ScriptedResponse::json(500, {{"error", "down"}});
    slowFailure.stall = true;
    // The first save stalls and then fails; the second succeeds but carries no address_id.
    service.onSequence("POST", kAddresses, {slowFailure, ScriptedResponse::json(201, Json::object())});
    click(cardAction("r_home"));
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = addressSheet()) != nullptr; }));
    ASSERT_NO_FATAL_FAILURE(typeAddress(sheet));
    // Kept across the whole save: the same button changes its text and shows its ring, then
    // returns to normal after the failure.
    auto* save = sheet->findChild<QPushButton*>(QStringLiteral("requirements.address.save"));
    click(save);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kAddresses) == 1; }));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->text(), QStringLiteral("Saving…"));
    QWidget* ring = save->findChild<QWidget*>(QStringLiteral("requirements.address.saving"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_TRUE(cardAction("r_id")->isEnabled()) << "uploads go on while an address is saved";
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
    EXPECT_EQ(save->text(), QStringLiteral("Save address"));
    EXPECT_FALSE(ring->isVisible());
    ASSERT_NE(view->currentModal(), nullptr) << "the sheet stays open";
    EXPECT_EQ(sheet->findChild<AppTextField*>(QStringLiteral("requirements.address.locality"))->text(),
              QStringLiteral("Berlin"));
    // Nothing is typed again before this click, so the second request depends on the input the
    // failed save left in the sheet.
    click(save);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    EXPECT_EQ(service.count("POST", kAddresses), 2);
    // The sheet closed, yet nothing was collected, so the card still offers to add an address.
    EXPECT_EQ(screen->collected().count(QStringLiteral("r_home")), 0u);
    EXPECT_EQ(cardAction("r_home")->text(), QStringLiteral("Add address"));
}

TEST_P(NumberRequirementsScreenTest, RepeatedRequirementIdsShareOneFieldAndAreNeverSent) {
    // These entries have no field_type and still get text fields. Both carry the id r_name, which
    // a submission cannot hold twice.
    service.on("GET", kRequirements,
               ScriptedResponse::json(200, {{"requirements",
                                             {{{"id", "r_name"}, {"name", "Full name"}},
                                              {{"id", "r_name"}, {"name", "Name as on the passport"}}}}}));
    open();
    ASSERT_TRUE(formReady());
    type(screen, QStringLiteral("requirements.field.r_name"), QStringLiteral("Ada Lovelace"));
    // type() wrote into one of the fields only. The other shows the same text because editors are
    // kept by requirement id, not by card.
    for (AppTextField* f : screen->findChildren<AppTextField*>(QStringLiteral("requirements.field.r_name"))) {
        EXPECT_EQ(f->text(), QStringLiteral("Ada Lovelace")) << "one editor for both cards";
    }
    click(part<QPushButton>(QStringLiteral("requirements.submit")));
    // The submission failed before a request existed, so there is nothing to check, resume or
    // cancel. Reading the journal again is the way out.
    ASSERT_TRUE(waitUntil([&] {
        return screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.reload")) !=
               nullptr;
    }));
    EXPECT_EQ(groups.posts(), 0) << "the repeated id fails before anything leaves";
    EXPECT_EQ(service.count("GET", testing::RegulatoryGroupsStandIn::kGroups), 0);
    EXPECT_NE(screen->panel()->findChild<QWidget*>(QStringLiteral("requirements.panel.error")), nullptr);
    EXPECT_FALSE(screen->canEdit());
    // Reading the journal again finds nothing and no error: editable again, the input kept.
    click(screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.reload")));
    ASSERT_TRUE(waitUntil([&] { return screen->canEdit(); }));
    EXPECT_FALSE(screen->panel()->shown());
    EXPECT_EQ(part<AppTextField>(QStringLiteral("requirements.field.r_name"))->text(),
              QStringLiteral("Ada Lovelace"));
}

// Drives the panel without a screen. It takes a new snapshot only in update() with loading false,
// so load() and update() are called by hand in the order the checks need.
TEST(RegulatoryRecoveryPanelTest, KeepsItsSnapshotWhileTheJournalIsRead) {
    testing::ScopedAppDataHome home;
    // Captured by reference, so setting it later changes what the submission sees. While it is
    // empty nobody is signed in and load() throws StateError.
    std::optional<QString> user;
    auto submission = std::make_shared<RegulatorySubmission>(
        createRegulatorySubmissionStore(QStringLiteral("https://api.example.com/api/v1")),
        QStringLiteral("DE"), [&user]() -> QCoro::Task<std::optional<QString>> { co_return user; });
    int reloads = 0;
    // Only reload is given a function. The other actions stay empty, which holds as long as the
    // states shown here offer nothing but reload.
    RegulatoryRecoveryPanel panel(submission, {.reload = [&] { ++reloads; }});
    panel.show();
    const auto reload = [&]() -> QPushButton* {
        QCoreApplication::processEvents();
        // Buttons of an earlier rendering may still be children of the panel, so hidden ones are
        // skipped.
        for (QPushButton* b : panel.findChildren<QPushButton*>(QStringLiteral("requirements.panel.reload"))) {
            if (b->isVisibleTo(&panel)) {
                return b;
            }
        }
        return nullptr;
    };

    panel.update(true, false);
    EXPECT_FALSE(panel.shown()) << "nothing before the first reading";
    // The reading failed without a known request: only "Retry".
    EXPECT_THROW(testing::run(submission->load()), StateError);
    panel.update(false, false);
    ASSERT_TRUE(panel.shown());
    ASSERT_NE(reload(), nullptr);
    EXPECT_TRUE(reload()->isEnabled());
    EXPECT_EQ(panel.findChildren<QPushButton*>().size(), 1);
    reload()->click();
    EXPECT_EQ(reloads, 1);
    // Read again, now cleanly: the old card stays, disabled, until the reading ends.
    user = QStringLiteral("u1");
    testing::run(submission->load());
    // The submission has already loaded cleanly, yet the panel must go on showing the old failure,
    // because loading is still true. Its button is disabled so that a second reading cannot start.
    // The next update() takes the clean state and hides the panel.
    panel.update(true, false);
    EXPECT_TRUE(panel.shown());
    ASSERT_NE(reload(), nullptr);
    EXPECT_FALSE(reload()->isEnabled());
    panel.update(false, false);
    EXPECT_FALSE(panel.shown());
}

// The upload's own file dialog offers the kinds the card's hint names, not
// every file: its one filter is "PDF, JPG or PNG" with their extensions.
TEST_P(NumberRequirementsScreenTest, TheFileDialogOffersOnlyTheKindsTheHintNames) {
    // An empty picker brings the real file dialog back for this test; TearDown() installs a
    // harmless one again.
    NumberRequirementsScreen::setFilePickerForTesting({});
    open();
    ASSERT_TRUE(formReady());
    QStringList filters;
    QTimer closer;
    closer.setInterval(20);
    // The timer fires in whichever event loop is running, so it can close the dialog even while
    // click() is still waiting for it. The filters are read before the dialog is rejected and may
    // be gone.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                filters = dialog->nameFilters();
                dialog->reject();
                closer.stop();
            }
        }
    });
    closer.start();
    click(cardAction("r_id"));
    ASSERT_TRUE(waitUntil([&] { return !filters.isEmpty(); }));
    // Each extension appears in lower and upper case, so that PASSPORT.PDF is offered even where
    // file names are matched by case.
    EXPECT_EQ(filters, QStringList{QStringLiteral(
                           "PDF, JPG or PNG (*.pdf *.PDF *.jpg *.JPG *.jpeg *.JPEG *.png *.PNG)")});
    EXPECT_EQ(service.count("POST", kDocuments), 0) << "a closed dialog uploads nothing";
}

// In a short window Tab walks the address sheet down to Save, which scrolls
// into view, and Return there saves the address once.
TEST_P(NumberRequirementsScreenTest, TabReachesSaveInViewAndReturnSavesTheAddress) {
    open();
    // open() sets a height of 900, so the shorter one has to be applied afterwards. View and
    // screen are resized by hand, as they were placed by hand.
    window.resize(GetParam(), 560);
    view->setGeometry(window.rect());
    screen->setGeometry(window.rect());
    ASSERT_TRUE(formReady());
    click(cardAction("r_home"));
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = addressSheet()) && sheet->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeAddress(sheet));
    // typeAddress() ends in the locality field; going back to the first one makes Tab walk the
    // whole sheet.
    sheet->findChild<AppTextField*>(QStringLiteral("requirements.address.first_name"))
        ->lineEdit()
        ->setFocus();
    settle();
    auto* save = sheet->findChild<QPushButton*>(QStringLiteral("requirements.address.save"));
    ASSERT_NE(save, nullptr);
    auto* scroll = view->currentModal()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Whether Save stands whole inside the sheet's scrolled view.
    auto inView = [&] {
        // The button is measured in the viewport's coordinates and has to fit completely. In a
        // viewport 400 high, for example, a button 48 high at y = 380 ends at 428 and does not
        // count.
        return scroll->viewport()->rect().contains(
            QRect(save->mapTo(scroll->viewport(), QPoint()), save->size()));
    };
    ASSERT_FALSE(inView()) << "the window is short enough to hide it";
    // The limit of 20 ends the loop if Tab never reaches Save, and the assertion after it then
    // reports that. Each key goes to whichever widget has the focus at that moment.
    for (int i = 0; i < 20 && !save->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_TRUE(save->hasFocus());
    settle();
    EXPECT_TRUE(inView()) << "the focused Save in full view";
    QTest::keyClick(save, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    // Return on the focused button must not save twice, once as a click and once as the sheet's
    // own confirmation.
    EXPECT_EQ(service.count("POST", kAddresses), 1);
    EXPECT_EQ(service.requests("POST", kAddresses)[0].json()["locality"], "Berlin");
}

// The keyboard stays with the control whose request is under way: on the
// upload as it sends the file, then on the panel that reports the submission.
TEST_P(NumberRequirementsScreenTest, TheKeyboardStaysWithTheControlWhoseRequestRuns) {
    open();
    // QApplication::focusWidget() only reports a widget in the active window, so this test has to
    // show and activate the window itself.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(formReady());
    type(screen, QStringLiteral("requirements.field.r_tax"), QStringLiteral("123-45"));
    // The chooser is a window of its own: the page's window is inactive
    // while it is open and after it closes until the desktop gives the
    // keyboard back.
    NumberRequirementsScreen::setFilePickerForTesting([this](QWidget* parent) {
        QDialog chooser(parent);
        chooser.show();
        chooser.activateWindow();
        // The result is not checked: if the desktop does not activate the chooser within 2000 ms,
        // the test goes on with the picked file.
        waitUntil([&] { return QApplication::activeWindow() == &chooser; }, 2000);
        chooser.close();
        return picked;
    });
    QPushButton* upload = cardAction("r_id");
    upload->setFocus(Qt::TabFocusReason);
    // The key is used instead of a mouse click because the test is about where the keyboard focus
    // stays.
    QTest::keyClick(upload, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return screen->collected().count(QStringLiteral("r_id")) == 1; }));
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &window; }));
    settle();
    // The button is looked up again instead of using the earlier pointer, so the check holds even
    // if the card was rebuilt during the upload.
    EXPECT_EQ(QApplication::focusWidget(), cardAction("r_id"))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");

    click(cardAction("r_home"));
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = addressSheet()) && sheet->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(typeAddress(sheet));
    click(sheet->findChild<QPushButton*>(QStringLiteral("requirements.address.save")));
    ASSERT_TRUE(waitUntil([&] { return screen->collected().count(QStringLiteral("r_home")) == 1; }));

    auto* submit = part<QPushButton>(QStringLiteral("requirements.submit"));
    submit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(submit, Qt::Key_Space);
    QPushButton* resume = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // A disabled button cannot hold the keyboard focus, so the test waits until resume is
        // usable before asking where the focus went.
        resume = screen->panel()->findChild<QPushButton*>(QStringLiteral("requirements.panel.resume"));
        return resume && resume->isEnabled();
    }));
    // The form is read-only now: the keyboard is on the panel's first control.
    EXPECT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() == screen->panel()->findChild<QPushButton*>();
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
}

// Runs each TEST_P above at a narrow and a wide window. The panel test is a plain TEST and runs
// once.
INSTANTIATE_TEST_SUITE_P(Widths, NumberRequirementsScreenTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
