// The add and edit contact screen driven through the router against the
// stand-in: what a save sends and puts into the cache, the checks that send
// nothing, failures that keep the form, and the question before unsaved
// changes are left behind.
#include "core/api/api_client.h"
#include "core/router/route_table.h"
#include "core/services/contacts_cache_service.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_text_field.h"
#include "features/auth/auth_action_button.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/add_contact_screen.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

// One constant serves both the scripted answers and the request counts, so a count of 0 cannot
// come from a mistyped path.
const char* kContacts = "/api/v1/me/contacts";

// Runs the real screen on the real router with a scripted service behind it. Route builders live
// in a table outside the fixture, so those a test replaces are saved in SetUp and bound again in
// TearDown.
class AddContactScreenTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // The builders have to be copied before registerAddContactScreen and the "/phone" binding
        // below replace them, or TearDown would put back the test's own.
        for (const char* pattern : {"/contacts/add", "/contacts/edit", "/phone"}) {
            for (const RouteDefinition& route : routeTable()) {
                if (route.pattern == QLatin1String(pattern))
                    saved_.emplace_back(route.pattern, route.builder);
            }
        }
        registerAddContactScreen();
        // A bare page is enough here: the tests need somewhere for a pop to land, not the phone
        // screen itself.
        bindRouteBuilder(QStringLiteral("/phone"), [](const RouteState&) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("test.phone"));
            return page;
        });
        // The cache finishes loading before a test merges contacts into it or counts them, so a
        // late load cannot mix with what the test put there.
        testing::run(cache()->cacheLoaded());
        router.go(QStringLiteral("/phone"));
    }
    // The base goes first, while the test's builders are still bound; the saved ones return once
    // its teardown is done.
    void TearDown() override {
        ScreenFlowTest::TearDown();
        for (auto& [pattern, builder] : saved_)
            bindRouteBuilder(pattern, builder);
    }

    std::shared_ptr<ContactsCacheService> cache() { return contactsCacheProvider.notifier(*container); }

    // Pushes rather than goes, so "/phone" stays underneath and leaving the screen has a page to
    // return to. The result is null if the screen does not appear in time, which is why callers
    // assert it before use.
    AddContactScreen* open(const QString& location, const QVariant& extra = QVariant()) {
        router.push(location, extra);
        return waitFor<AddContactScreen>();
    }
    // Waits for both the path and the screen's disappearance, since either one alone could already
    // hold while the other is still to come.
    bool backOnPhone() {
        return waitUntil([&] {
            return router.currentPath() == QLatin1String("/phone") && shown<AddContactScreen>() == nullptr;
        });
    }
    // Replaces the whole text by real key events, as a user would, so the screen's own reactions
    // to typing run. Clicking the keys of an empty string would send nothing and leave the old
    // text, so an empty text is typed as Backspace over the selection.
    static void type(AppTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(field->lineEdit(), text);
    }
    // Reads the error the field was given; nullopt means none. It does not prove that the error is
    // visible, which the shownUnder helper further down checks.
    static std::optional<QString> errorOf(const AppTextField* field) {
        return field->decorator()->decoration().error;
    }
    // Carries a display name but no separate first and last name, and no e-mail. The form
    // therefore has to split the name itself: "Mary" and "Ann Lee".
    static ServerContact maryAnnLee() {
        return ServerContact::fromJson({{"contact_id", "c1"},
                                        {"display_name", "Mary Ann Lee"},
                                        {"phone_numbers", {{{"number", "+1 555 0100"}, {"label", "mobile"}}}},
                                        {"source", "manual"}});
    }

    // Pattern and builder pairs as they stood before SetUp bound its own.
    std::vector<std::pair<QString, RouteBuilder>> saved_;
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

// Follows one new contact from the empty form to the cache. The blanks typed around the names and
// the address must be gone from the request, and the phone number, never filled in, must be absent
// from it rather than sent empty.
TEST_F(AddContactScreenTest, ANewContactSendsOnlyItsFilledFieldsAndTheAnswerEntersTheCache) {
    AddContactScreen* screen = open(QStringLiteral("/contacts/add"));
    ASSERT_NE(screen, nullptr);
    // The focus arrives through the event loop, so it is waited for instead of checked at once.
    ASSERT_TRUE(waitUntil([&] { return screen->firstNameField()->lineEdit()->hasFocus(); }));

    // Empty, Save is offered, but pressing it only names the missing first name.
    ASSERT_TRUE(screen->saveButton()->isEnabled());
    click(screen->saveButton());
    EXPECT_EQ(errorOf(screen->firstNameField()), QStringLiteral("Enter a first name"));
    EXPECT_EQ(errorOf(screen->emailField()), std::nullopt);
    EXPECT_EQ(service.count("POST", kContacts), 0);
    type(screen->firstNameField(), QStringLiteral("  Ann "));
    EXPECT_EQ(errorOf(screen->firstNameField()), std::nullopt) << "typing clears the error";

    type(screen->lastNameField(), QStringLiteral("Lee "));
    type(screen->emailField(), QStringLiteral(" ann@example.com"));
    // A slow answer: Save shows its progress and takes no second press.
    ScriptedResponse answer = ScriptedResponse::json(201, {{"contact_id", "c42"},
                                                           {"display_name", "Ann Lee"},
                                                           {"emails", {{{"address", "ann@example.com"}}}},
                                                           {"source", "manual"},
                                                           {"created_at", "2026-12-28T10:00:00Z"},
                                                           {"version", 9}});
    // Half a second keeps the request in flight long enough for the busy checks below; an
    // immediate answer could close the screen before they run.
    answer.delayMs = 500;
    service.on("POST", kContacts, answer);
    // Enter in the e-mail field saves.
    QTest::keyClick(screen->emailField()->lineEdit(), Qt::Key_Return);
    // The service has the request at this point but its answer is still held back, so the screen
    // must be in its saving state.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kContacts) == 1; }));
    EXPECT_TRUE(screen->isSaving());
    EXPECT_TRUE(screen->saveButton()->isBusy());
    EXPECT_FALSE(screen->saveButton()->isEnabled());

    ASSERT_TRUE(backOnPhone());
    EXPECT_EQ(service.count("POST", kContacts), 1);
    // The whole body is compared, so an extra key, such as an empty phone number, would fail as
    // surely as a missing one.
    EXPECT_EQ(service.requests("POST", kContacts).front().json(),
              (Json{{"first_name", "Ann"},
                    {"last_name", "Lee"},
                    {"email", {{"address", "ann@example.com"}, {"label", "personal"}}}}));
    // The id c42 and version 9 exist nowhere but in the answer, so finding them here shows that
    // the cache was fed from it and not from the typed texts.
    const ContactsCacheState state = cache()->state();
    ASSERT_EQ(state.serverContacts.size(), 1);
    EXPECT_EQ(state.serverContacts.front()->id, QStringLiteral("c42"));
    EXPECT_EQ(state.contactsVersion, 9);
    EXPECT_TRUE(notices().contains(QStringLiteral("Contact added")));
}

// A number or an address that cannot be one is said under its field, in
// the painted text, the keyboard goes to the first of them and nothing is sent.
TEST_F(AddContactScreenTest, APhoneOrEmailThatCannotBeOneIsRefusedUnderItsField) {
    AddContactScreen* screen = open(QStringLiteral("/contacts/add"));
    ASSERT_NE(screen, nullptr);
    // Collects the labels that are visible under a field, not the error stored in its decoration,
    // so a message that was set but never painted fails the test.
    const auto shownUnder = [](const AppTextField* field) {
        QStringList texts;
        for (const QLabel* label : field->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    };
    // The name is valid on purpose: the refusal has to come from the phone and the address alone,
    // and the name must stay without an error.
    type(screen->firstNameField(), QStringLiteral("Grace"));
    type(screen->phoneField(), QStringLiteral("12ab"));
    type(screen->emailField(), QStringLiteral("ann.example.com"));
    click(screen->saveButton());
    EXPECT_EQ(errorOf(screen->emailField()), QStringLiteral("Enter a valid email address"));
    EXPECT_EQ(errorOf(screen->firstNameField()), std::nullopt);
    EXPECT_TRUE(shownUnder(screen->phoneField()).contains(en.contactPhoneInvalid()))
        << shownUnder(screen->phoneField()).join(u'|').toStdString();
    EXPECT_TRUE(screen->phoneField()->lineEdit()->hasFocus())
        << "the first field in error takes the keyboard";
    EXPECT_EQ(service.count("POST", kContacts), 0);

    // This address has its at sign but nothing after it, which earns a different message from the
    // one without any sign at all.
    type(screen->emailField(), QStringLiteral("grace@"));
    EXPECT_EQ(errorOf(screen->emailField()), std::nullopt) << "typing clears the error";
    click(screen->saveButton());
    EXPECT_TRUE(shownUnder(screen->emailField()).contains(en.contactEmailIncomplete()))
        << shownUnder(screen->emailField()).join(u'|').toStdString();
    EXPECT_EQ(service.count("POST", kContacts), 0);

    // Blanks, brackets and dashes are accepted in a number, and the request below carries them
    // exactly as typed.
    type(screen->phoneField(), QStringLiteral("+1 (415) 555-0100"));
    EXPECT_EQ(errorOf(screen->phoneField()), std::nullopt) << "typing clears the error";
    type(screen->emailField(), QStringLiteral("grace@example.com"));
    service.on(
        "POST", kContacts,
        ScriptedResponse::json(201, {{"contact_id", "c7"}, {"display_name", "Grace"}, {"source", "manual"}}));
    click(screen->saveButton());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kContacts) == 1; }));
    EXPECT_EQ(service.requests("POST", kContacts).front().json(),
              (Json{{"first_name", "Grace"},
                    {"phone_number", {{"number", "+1 (415) 555-0100"}, {"label", "mobile"}}},
                    {"email", {{"address", "grace@example.com"}, {"label", "personal"}}}}));
    ASSERT_TRUE(backOnPhone());
}

// Saving depends on a comparison with the starting texts, not on whether a key was ever pressed:
// typing "Lee" enables Save and typing "Ann Lee" again disables it.
TEST_F(AddContactScreenTest, EditingStartsFromTheContactAndSavesOnlyAChange) {
    // The book starts with the contact at version 4, so the end of the test can tell a replaced
    // entry and an untouched version apart from an empty cache.
    run(cache()->mergeServerContacts({maryAnnLee()}, std::nullopt));
    cache()->setVersion(4);
    AddContactScreen* screen = open(QStringLiteral("/contacts/edit"), QVariant::fromValue(maryAnnLee()));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isEditing());
    EXPECT_EQ(screen->texts(), (ContactFormTexts{"Mary", "Ann Lee", "+1 555 0100", ""}));
    EXPECT_FALSE(screen->firstNameField()->lineEdit()->hasFocus()) << "an edit does not take the focus";
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    type(screen->lastNameField(), QStringLiteral("Lee"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    type(screen->lastNameField(), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(screen->saveButton()->isEnabled()) << "back to how it started";

    type(screen->firstNameField(), QStringLiteral("Marianne"));
    // An answer without a version leaves the book's version alone.
    service.on("PUT", "/api/v1/me/contacts/c1",
               ScriptedResponse::json(200, {{"contact_id", "c1"},
                                            {"display_name", "Marianne Ann Lee"},
                                            {"phone_numbers", {{{"number", "+1 555 0100"}}}},
                                            {"source", "manual"}}));
    click(screen->saveButton());
    ASSERT_TRUE(backOnPhone());
    // An edit sends the filled fields of the form, not just the one that changed: the last name
    // and the number go along although only the first name is new.
    const Json body = service.requests("PUT", "/api/v1/me/contacts/c1").front().json();
    EXPECT_EQ(body, (Json{{"first_name", "Marianne"},
                          {"last_name", "Ann Lee"},
                          {"phone_number", {{"number", "+1 555 0100"}, {"label", "mobile"}}}}))
        << "no e-mail was given, so none is sent";
    // Looked up by the unchanged number, the entry now has the name from the answer, so the edit
    // replaced the old contact.
    EXPECT_EQ(cache()->lookupByPhone(QStringLiteral("+1 555 0100")).displayName,
              QStringLiteral("Marianne Ann Lee"));
    EXPECT_EQ(cache()->state().contactsVersion, 4);
    EXPECT_TRUE(notices().contains(QStringLiteral("Contact updated")));
}

// An edit gives the page the keyboard first so that the arrow keys scroll it, yet the page must
// not become a stop when Tab goes round.
TEST_F(AddContactScreenTest, AnEditStartsOnThePageAndTabWalksTheFieldsNotThePage) {
    run(cache()->mergeServerContacts({maryAnnLee()}, std::nullopt));
    AddContactScreen* screen = open(QStringLiteral("/contacts/edit"), QVariant::fromValue(maryAnnLee()));
    ASSERT_NE(screen, nullptr);
    // A widget reports focus only in an active window, so the waits below depend on this.
    window.activateWindow();
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("addContact.scroll"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitUntil([&] { return scroll->hasFocus(); })) << "the keys scroll the page";
    QTest::keyClick(scroll, Qt::Key_Tab);
    EXPECT_TRUE(screen->firstNameField()->lineEdit()->hasFocus()) << "Tab enters the form";
    // Round the window's whole chain, both ways: the page is never a stop.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        // The key goes to whatever holds the focus at that moment, so the walk carries on from the
        // last stop; the viewport is checked as well, because a scroll area could take the
        // keyboard through it.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            const QWidget* at = QApplication::focusWidget();
            ASSERT_TRUE(at != scroll && at != scroll->viewport()) << i;
        }
    }
}

// Three kinds of failure share one form and one expectation: the screen stays, the typed name
// stays, Save can be pressed again, and the cache still holds the old name.
TEST_F(AddContactScreenTest, AFailedSaveKeepsTheFormAndTheCache) {
    run(cache()->mergeServerContacts({maryAnnLee()}, std::nullopt));
    AddContactScreen* screen = open(QStringLiteral("/contacts/edit"), QVariant::fromValue(maryAnnLee()));
    ASSERT_NE(screen, nullptr);
    type(screen->firstNameField(), QStringLiteral("Marianne"));
    // The second case is a success by its status, but its e-mails are a number where a list
    // belongs, so it has to fail while the answer is read.
    struct Case {
        const char* what;
        ScriptedResponse answer;
    } const cases[] = {
        {"a version conflict",
         ScriptedResponse::json(409, {{"error", {{"code", "conflict"}, {"message", "Contact changed"}}}})},
        {"an answer that is not a contact",
         ScriptedResponse::json(200, {{"contact_id", "c1"}, {"emails", 3}})},
        {"a server failure", ScriptedResponse::text(500, "boom")},
    };
    // The service's count runs on across the cases, so it is compared with a running total: 1, 2,
    // then 3.
    int sent = 0;
    for (const Case& c : cases) {
        service.on("PUT", "/api/v1/me/contacts/c1", c.answer);
        click(screen->saveButton());
        ++sent;
        ASSERT_TRUE(waitUntil([&] { return !screen->isSaving(); })) << c.what;
        EXPECT_EQ(service.count("PUT", "/api/v1/me/contacts/c1"), sent) << c.what;
        EXPECT_EQ(shown<AddContactScreen>(), screen) << c.what;
        EXPECT_EQ(screen->firstNameField()->text(), QStringLiteral("Marianne")) << c.what;
        EXPECT_TRUE(screen->saveButton()->isEnabled()) << c.what;
        EXPECT_FALSE(notices().isEmpty()) << c.what;
        EXPECT_EQ(cache()->lookupByPhone(QStringLiteral("+1 555 0100")).displayName,
                  QStringLiteral("Mary Ann Lee"))
            << c.what;
        clock.advance(60000);
        QApplication::processEvents();
    }
}

// Covers both ways out, Escape and a pop made by the router, with and without changes, and both
// answers to the question.
TEST_F(AddContactScreenTest, LeavingWithChangesAsksFirstAndKeepsEditingOnCancel) {
    AddContactScreen* screen = open(QStringLiteral("/contacts/add"));
    ASSERT_NE(screen, nullptr);
    // Untouched: back leaves at once.
    QTest::keyClick(screen->firstNameField()->lineEdit(), Qt::Key_Escape);
    ASSERT_TRUE(backOnPhone());
    EXPECT_EQ(view->currentModal(), nullptr);

    // The first screen is gone after the pop, so the pointer is taken afresh before it is used
    // again.
    screen = open(QStringLiteral("/contacts/add"));
    ASSERT_NE(screen, nullptr);
    // Blanks count as a change: the comparison is untrimmed.
    type(screen->firstNameField(), QStringLiteral("  "));
    QTest::keyClick(screen->firstNameField()->lineEdit(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    EXPECT_EQ(dialogText("appDialogTitle"), QStringLiteral("Discard changes?"));
    ASSERT_TRUE(answerDialog(false));
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    EXPECT_EQ(shown<AddContactScreen>(), screen);
    EXPECT_EQ(screen->firstNameField()->text(), QStringLiteral("  "));

    // A pop from elsewhere (the system's back) is refused and asks the same.
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    EXPECT_EQ(shown<AddContactScreen>(), screen);
    // Accepting the question must let the pop through this time, although the changed text is
    // still in the form.
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(backOnPhone());
    EXPECT_EQ(service.count("POST", kContacts), 0);
}

} // namespace
} // namespace velquin
