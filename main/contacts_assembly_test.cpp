// Adding and editing a contact as the program assembles it: the contacts
// tab's add control and a contact's edit control lead to the form, a save
// goes to the stand-in and the list shows the answer, at both widths.
#include "core/navigation/shell_state.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/paginated_list_view.h"
#include "features/auth/auth_action_button.h"
#include "features/phone/add_contact_screen.h"
#include "features/phone/contacts_view.h"
#include "features/phone/phone_screen.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/json_member.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <mutex>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// Used for both the handlers and the request count, so the path counted is the path served.
const char* kContacts = "/api/v1/me/contacts";

// The service's contact book: what the stand-in lists and what a save changes.
struct Book {
    // Held by each handler that touches the book, so a list answer pairs the contacts with the
    // version that belongs to them.
    std::mutex mutex;
    Json contacts = Json::array();
    // Goes up by one with each save: 1 as seeded, 2 after the add, 3 after the edit.
    int version = 1;
};

// Serves a small, changeable contact book behind the assembled program. The handlers in SetUp
// change the book, the helpers find what is on screen, and addThenEdit walks through the whole
// flow for a given window width.
class ContactsAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/call-history",
                   ScriptedResponse::json(200, {{"items", Json::array()}, {"nextCursor", ""}}));
        // Has a display name but no separate first and last name, so the edit form must split it.
        // It is also the one contact that openContacts waits for.
        book->contacts.push_back({{"contact_id", "c1"},
                                  {"display_name", "Mary Ann Lee"},
                                  {"phone_numbers", {{{"number", "+15550100"}, {"label", "mobile"}}}},
                                  {"source", "manual"}});
        // The handlers capture this copy of the pointer rather than the fixture, so the book lives
        // as long as any of them does.
        auto shared = book;
        service.onHandler("GET", kContacts, [shared](const RecordedRequest&) {
            std::lock_guard lock(shared->mutex);
            return ScriptedResponse::json(200, {{"contacts", shared->contacts},
                                                {"version", shared->version},
                                                {"last_updated", "2026-12-28T09:00:00Z"}});
        });
        // A new contact comes back with fields of its own and without some of the sent ones.
        service.onHandler("POST", kContacts, [shared](const RecordedRequest& r) {
            std::lock_guard lock(shared->mutex);
            const Json sent = r.json();
            // The id comes from the size before the push: with c1 stored, the new contact becomes
            // c2.
            Json contact{{"contact_id", "c" + std::to_string(shared->contacts.size() + 1)},
                         {"display_name", sent.value("first_name", "") + " " + sent.value("last_name", "")},
                         {"source", "manual"},
                         {"created_at", "2026-12-28T10:00:00Z"}};
            // The form sends one email object while the stored contact holds a list, so the
            // address is wrapped in an array.
            if (sent.contains("email"))
                contact["emails"] =
                    Json::array({{{"address", jsonMember(jsonMember(sent, "email"), "address")}}});
            shared->contacts.push_back(contact);
            // The version goes on a copy, so the stored contact stays free of it. The increment
            // comes first, so the answer carries the new number.
            Json answer = contact;
            answer["version"] = ++shared->version;
            return ScriptedResponse::json(201, answer);
        });
        service.onHandler("PUT", "/api/v1/me/contacts/c1", [shared](const RecordedRequest& r) {
            std::lock_guard lock(shared->mutex);
            const Json sent = r.json();
            // Built afresh instead of merged: a phone number that isn't sent is gone from the
            // book, and so is the old label.
            Json contact{{"contact_id", "c1"},
                         {"display_name", sent.value("first_name", "") + " " + sent.value("last_name", "")},
                         {"source", "manual"}};
            if (sent.contains("phone_number"))
                contact["phone_numbers"] =
                    Json::array({{{"number", jsonMember(jsonMember(sent, "phone_number"), "number")}}});
            // Index 0 is c1, because SetUp stores it first and POST only appends.
            shared->contacts[0] = contact;
            Json answer = contact;
            answer["version"] = ++shared->version;
            return ScriptedResponse::json(200, answer);
        });
    }

    // Searches again on each call and skips hidden screens, so no pointer is kept across a
    // navigation. Null means that no phone screen is visible.
    PhoneScreen* phone() const {
        for (PhoneScreen* s : root->findChildren<PhoneScreen*>())
            if (s->isVisible())
                return s;
        return nullptr;
    }
    // Null also serves as the sign that a save has closed the form.
    AddContactScreen* form() const {
        for (AddContactScreen* s : root->findChildren<AddContactScreen*>())
            if (s->isVisible())
                return s;
        return nullptr;
    }
    std::shared_ptr<ContactsCacheService> cache() { return contactsCacheProvider.notifier(*container); }
    // The contacts tab or sub-view on screen, its rows counted.
    int shownContacts() const {
        ContactsView* contacts = phone() ? phone()->contacts() : nullptr;
        // Gives -1 when the list isn't visible, so a hidden list can't be mistaken for an empty
        // one.
        return contacts && contacts->isVisible() ? contacts->list()->model()->itemCount() : -1;
    }

    // The phone destination on its contacts tab, the book downloaded.
    ContactsView* openContacts() {
        router.go(QStringLiteral("/phone"));
        if (!waitUntil([&] { return phone() != nullptr; }, 20000))
            return nullptr;
        // The wide layout is moved to the contacts through the sidebar state; the compact one is
        // moved by the tab press in the wait below.
        if (!phone()->isCompact())
            sidebarStateProvider.notifier(*container)->setPhoneSubIndex(1);
        ContactsView* contacts = nullptr;
        // The wait looks the screen up on each pass and repeats the press until the page has
        // changed. Its result isn't returned: after a time-out the caller gets the last view
        // found, perhaps null or without rows, which is why addThenEdit checks both.
        waitUntil([&] {
            PhoneScreen* screen = phone();
            // The tab bar takes a press once it is laid out.
            if (screen && screen->isCompact() && screen->currentPage() != PhoneScreen::contactsPage)
                QTest::mouseClick(screen->tabBar()->island()->tab(PhoneScreen::contactsPage), Qt::LeftButton);
            contacts = screen ? screen->contacts() : nullptr;
            return contacts && contacts->isVisible() && contacts->list()->model()->itemCount() >= 1;
        });
        return contacts;
    }
    // Selecting everything first makes the typed text replace what the field held; the edit relies
    // on this to turn Ann Lee into Lee.
    static void type(AppTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), text);
    }
    // Null when no server contact in the cache has this id.
    CachedContactPtr cached(const QString& id) {
        for (const CachedContactPtr& c : cache()->state().serverContacts)
            if (c->id == id)
                return c;
        return nullptr;
    }

    // The ASSERT macros need a void function and leave only this one when they fail, so the tests
    // that call it do nothing afterwards.
    void addThenEdit(int width) {
        mount({width, 800});
        ContactsView* contacts = openContacts();
        ASSERT_NE(contacts, nullptr);
        ASSERT_EQ(contacts->list()->model()->itemCount(), 1);

        auto* add = contacts->findChild<QToolButton*>(QStringLiteral("phone.contacts.add"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isVisible());
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
        EXPECT_EQ(router.currentPath(), QStringLiteral("/contacts/add"));
        EXPECT_FALSE(form()->isEditing());
        type(form()->firstNameField(), QStringLiteral("Ann"));
        type(form()->emailField(), QStringLiteral("ann@example.com"));
        shot(QStringLiteral("contact-add-%1").arg(width));
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // Waits for the form to go and the phone screen to show, since the path and the list are
        // checked next.
        ASSERT_TRUE(waitUntil([&] { return form() == nullptr && phone() != nullptr; }));
        EXPECT_EQ(router.currentPath(), QStringLiteral("/phone"));
        // The answer went straight into the cache: the list shows it.
        ASSERT_TRUE(waitUntil([&] { return shownContacts() == 2; }));
        // The seeded version 1 raised once by the POST, so the cache has taken the version from
        // the service.
        EXPECT_EQ(cache()->state().contactsVersion, 2);

        // A contact made by hand offers Edit in its dialog.
        CachedContactPtr mary = cached(QStringLiteral("c1"));
        ASSERT_TRUE(mary);
        phone()->contacts()->openContact(*mary);
        QPushButton* edit = nullptr;
        // The button is looked up inside the wait because it comes with the dialog, which may not
        // be up yet.
        ASSERT_TRUE(waitUntil([&] {
            edit = root->findChild<QPushButton*>(QStringLiteral("phone.contacts.dialog.edit"));
            return edit && edit->isVisible();
        }));
        QTest::mouseClick(edit, Qt::LeftButton);
        // isEditing tells this form from the one used for adding.
        ASSERT_TRUE(waitUntil([&] { return form() != nullptr && form()->isEditing(); }));
        EXPECT_EQ(router.currentPath(), QStringLiteral("/contacts/edit"));
        // The single display name Mary Ann Lee arrives as Mary and Ann Lee; the email is empty
        // because c1 has none.
        EXPECT_EQ(form()->texts(), (ContactFormTexts{"Mary", "Ann Lee", "+15550100", ""}));
        // Nothing has been changed yet, so there must be nothing to save.
        EXPECT_FALSE(form()->saveButton()->isEnabled());
        type(form()->lastNameField(), QStringLiteral("Lee"));
        shot(QStringLiteral("contact-edit-%1").arg(width));
        QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
        // Still two rows: the edit has to replace c1, not add a third contact.
        ASSERT_TRUE(waitUntil([&] { return form() == nullptr && shownContacts() == 2; }));
        // Found by the old number, so the check also shows that the edit kept the phone number
        // while the name changed.
        EXPECT_EQ(cache()->lookupByPhone(QStringLiteral("+15550100")).displayName,
                  QStringLiteral("Mary Lee"));
        EXPECT_EQ(cache()->state().contactsVersion, 3);
        // One PUT and one POST over the whole flow: neither save was sent twice, and the edit
        // didn't go out as a new contact.
        EXPECT_EQ(service.count("PUT", "/api/v1/me/contacts/c1"), 1);
        EXPECT_EQ(service.count("POST", kContacts), 1);
    }

    // Made along with the fixture, so it exists before SetUp fills it and hands it to the
    // handlers.
    std::shared_ptr<Book> book = std::make_shared<Book>();
};

// At 390 wide the contacts are reached by pressing their tab.
TEST_F(ContactsAssemblyTest, ACompactWindowAddsAndEditsAContactFromTheContactsTab) {
    addThenEdit(390);
}

// At 1280 wide the same flow starts from the sidebar's sub-view.
TEST_F(ContactsAssemblyTest, AWideWindowAddsAndEditsAContactFromTheContactsSubView) {
    addThenEdit(1280);
}

// Going to the route by its path alone passes no contact, unlike the push in the theme test, so
// there is nothing to edit: the router must end on /phone with no form visible.
TEST_F(ContactsAssemblyTest, TheEditRouteWithoutAContactGoesToThePhone) {
    mount({390, 800});
    router.go(QStringLiteral("/contacts/edit"));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/phone"); }, 20000))
        << router.currentLocation().toStdString();
    EXPECT_EQ(form(), nullptr);
}

// Render checks of the form: light and dark at both widths.
TEST_F(ContactsAssemblyTest, TheFormInEachTheme) {
    // Without a screenshot directory the test is skipped, not failed.
    if (qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "only with VELQUIN_SCREENSHOT_DIR";
    mount({390, 800});
    ContactsView* contacts = openContacts();
    ASSERT_NE(contacts, nullptr);
    shot(QStringLiteral("contacts-tab-390-light"));
    ServerContact mary = ServerContact::fromJson(book->contacts[0]);
    // The contact travels as the route's extra value. A push keeps the phone screen underneath, so
    // the pop further down can return to it.
    router.push(QStringLiteral("/contacts/edit"), QVariant::fromValue(mary));
    ASSERT_TRUE(waitUntil([&] { return form() != nullptr; }));
    // The text is not a full address, and save is pressed before the shots, so they show the form
    // as it stands after that attempt.
    type(form()->emailField(), QStringLiteral("mary"));
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    shot(QStringLiteral("contact-form-390-light"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    shot(QStringLiteral("contact-form-390-dark"));
    // Resizes the open form instead of mounting again, so the typed text and the dark theme carry
    // over.
    root->resize(1280, 800);
    shot(QStringLiteral("contact-form-1280-dark"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    router.pop();
    settle();
    // Leaving with a changed email may bring up a question first. It is confirmed if its button is
    // there; otherwise the wait below simply sees the form go.
    if (QPushButton* discard = root->findChild<QPushButton*>(QStringLiteral("appDialogConfirm")))
        QTest::mouseClick(discard, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form() == nullptr; }));
    shot(QStringLiteral("contacts-tab-1280-light"));
}

} // namespace
} // namespace velquin
