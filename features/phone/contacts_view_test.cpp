// The contacts tab: the merged list and search as tables, the book's sync
// and a delete against the stand-in.
#include "core/api/api_client.h"
#include "core/services/contact_pages.h"
#include "core/services/contacts_cache_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/paginated_list_view.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/contacts_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QGuiApplication>
#include <QListView>
#include <QPushButton>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const char* kContacts = "/api/v1/me/contacts";

// Builds a contact with numbers in both forms: as typed for display and search, and as bare digits
// for the merge. "+1 (555) 010-2030" is stored as 15550102030, whose last ten digits equal those
// of "555 010 2030", so the two share a key.
CachedContactPtr contact(QString id, QString name, QStringList numbers, QStringList emails = {},
                         bool server = true) {
    CachedContact c;
    c.id = std::move(id);
    c.displayName = std::move(name);
    c.originalPhoneNumbers = numbers;
    for (const QString& n : numbers) {
        QString digits;
        for (QChar ch : n)
            if (ch.isDigit())
                digits += ch;
        c.phoneNumbers << digits;
    }
    c.emails = std::move(emails);
    c.isFromServer = server;
    c.source = server ? QStringLiteral("device_sync") : QString();
    return std::make_shared<const CachedContact>(c);
}

QStringList ids(const CachedContactList& list) {
    QStringList out;
    for (const auto& c : list)
        out << c->id;
    return out;
}

// The trace: "device" opens slot 0 and "device-only" slot 1; "server" and then "later" take over
// slot 0, and the second number of "later" opens slot 2. The holders are later, device-only,
// later, so removing duplicates matters, and "mail-only" joins at the end before the sort by
// alice, bob, Dave.
TEST(ContactsListTest, ServerContactsWinTheirNumberAndTheListIsSortedByName) {
    ContactsCacheState s;
    s.contacts = {contact("device", "Zed", {"+1 (555) 010-2030"}, {}, false),
                  contact("device-only", "bob", {"+44 20 7946 0000"}, {}, false),
                  contact("device-no-number", "Nobody", {}, {"n@example.com"}, false)};
    s.serverContacts = {contact("server", "Carol", {"555 010 2030"}),
                        contact("mail-only", "alice", {}, {"alice@example.com"}),
                        contact("later", "Dave", {"+1 555 010 2030", "+1 555 010 9999"})};
    // "later" takes the shared key from "server"; device contacts without a
    // number are never shown; names sort ignoring case.
    EXPECT_EQ(ids(mergedContacts(s)), (QStringList{"mail-only", "device-only", "later"}));
}

// "ann" finds Joanne inside the name and Smith through the e-mail, whose capital A shows that
// addresses are lowered too. "15550100" finds nobody because the number was entered with spaces
// and is compared as typed.
TEST(ContactsListTest, SearchMatchesNamesEnteredNumbersAndEmails) {
    const CachedContactPtr joanne = contact("1", "Joanne", {"+1 555 0100"});
    const CachedContactPtr anna = contact("2", "Smith", {}, {"Anna@example.com"});
    struct Case {
        const char* query;
        bool joanne, anna;
    } const cases[] = {{"ann", true, true},
                       {"555", true, false},
                       {"+1 555", true, false},
                       {"15550100", false, false},
                       {"smi", false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(contactMatches(*joanne, QString::fromUtf8(c.query)), c.joanne) << c.query;
        EXPECT_EQ(contactMatches(*anna, QString::fromUtf8(c.query)), c.anna) << c.query;
    }
}

// The number follows from the index: contact 1 gets +15551000001. Adding to 1000000 keeps seven
// digits for the indexes used here, so each contact has a key of its own and none is merged away.
Json contactJson(int i, const std::string& source = "device_sync") {
    return {{"contact_id", "c" + std::to_string(i)},
            {"display_name", "Contact " + std::to_string(i)},
            {"phone_numbers", {{{"number", "+1555" + std::to_string(1000000 + i)}, {"label", "mobile"}}}},
            {"source", source}};
}

class ContactsSyncTest : public testing::ScreenFlowTest {
protected:
    std::shared_ptr<ContactsCacheService> cache() { return contactsCacheProvider.notifier(*container); }
    // Plays the service's paged book, with the cursor being the index of the next contact. With
    // 1200 contacts and a limit of 500, the pages start at 0, 500 and 1000, and the last carries
    // no cursor because 1500 is past the end. With repeatCursor each page starts at 0 and points
    // to the same cursor again.
    void serveBook(int total, int version, bool repeatCursor = false) {
        service.onHandler("GET", kContacts, [total, version, repeatCursor](const RecordedRequest& r) {
            const int limit = std::stoi(r.queryValue("limit").value_or("0"));
            const int from = repeatCursor ? 0 : std::stoi(r.queryValue("cursor").value_or("0"));
            Json items = Json::array();
            for (int i = from; i < std::min(total, from + limit); ++i)
                items.push_back(contactJson(i));
            Json body{{"contacts", items}, {"version", version}, {"last_updated", "2026-12-01T10:00:00Z"}};
            // A limit of 1 gets no cursor, so the version probe is a single request even in the
            // repeating book.
            if (limit > 1 && (repeatCursor || from + limit < total))
                body["next_cursor"] = std::to_string(from + limit);
            return ScriptedResponse::json(200, body);
        });
    }
};

// Version 7 and the update time equal what the service reports, and equal is not behind. The
// service holds three contacts, so the empty cache proves that nothing was downloaded.
TEST_F(ContactsSyncTest, AnUpToDateBookCostsOneProbe) {
    run(cache()->cacheLoaded());
    cache()->setVersion(7);
    // Has to match the time in serveBook's answer: an older one here would start a download in
    // spite of the equal version.
    cache()->setServerLastUpdated(QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    serveBook(3, 7);
    run(checkServerContactsSync(container->read(apiClientProvider), cache()));
    ASSERT_EQ(service.count("GET", kContacts), 1);
    EXPECT_EQ(service.requests().front().queryValue("limit"), std::optional<std::string>("1"));
    EXPECT_TRUE(cache()->state().serverContacts.isEmpty());
}

TEST_F(ContactsSyncTest, ABookBehindIsDownloadedInPagesOf500) {
    run(cache()->cacheLoaded());
    cache()->setVersion(7);
    serveBook(1200, 8);
    run(checkServerContactsSync(container->read(apiClientProvider), cache()));
    std::vector<std::string> limits;
    for (const RecordedRequest& r : service.requests())
        limits.push_back(r.queryValue("limit").value_or(""));
    // The first request is the probe, and the three after it are the pages of the 1200 contacts.
    EXPECT_EQ(limits, (std::vector<std::string>{"1", "500", "500", "500"}));
    EXPECT_EQ(cache()->state().serverContacts.size(), 1200);
    EXPECT_EQ(cache()->state().contactsVersion, 8);
}

// The download fails as a whole, so the page that did arrive isn't merged. Version 7 has to stay,
// as recording 8 would make the next check believe the missing contacts are there.
TEST_F(ContactsSyncTest, ACursorThatComesBackFailsTheDownloadAndKeepsTheCache) {
    run(cache()->cacheLoaded());
    cache()->setVersion(7);
    serveBook(1200, 8, true);
    run(checkServerContactsSync(container->read(apiClientProvider), cache()));
    EXPECT_EQ(service.count("GET", kContacts), 3) << "probe, page, the page again";
    EXPECT_TRUE(cache()->state().serverContacts.isEmpty());
    EXPECT_EQ(cache()->state().contactsVersion, 7);
}

TEST_F(ContactsSyncTest, OnlyAContactMadeByHandCanBeDeleted) {
    serveBook(0, 1);
    // The answer's version differs from the cached one, so the test can tell whether it was taken
    // over.
    service.on("DELETE", "/api/v1/me/contacts/c1", ScriptedResponse::json(200, {{"version", 2}}));
    run(cache()->cacheLoaded());
    run(cache()->mergeServerContacts(
        {ServerContact::fromJson(contactJson(1, "manual")), ServerContact::fromJson(contactJson(2))},
        std::nullopt));
    // The book is current, so the tab's own check downloads nothing.
    cache()->setVersion(1);
    cache()->setServerLastUpdated(QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    auto* view = new ContactsView;
    // The container is set before the view is shown, since build gives up without one.
    view->setContainer(container.get());
    view->setParent(&window);
    view->setGeometry(0, 0, 390, 700);
    view->show();
    // Counts rows of both kinds, so two rows also means that no AI number is listed.
    ASSERT_TRUE(waitUntil([&] { return view->list()->model()->itemCount() == 2; }));

    const auto dialog = [&]() -> QWidget* {
        QWidget* d = window.findChild<QWidget*>(QStringLiteral("phone.contacts.dialog"));
        return d && d->isVisible() ? d : nullptr;
    };
    view->openContact(*cache()->state().serverContacts.at(1));
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    // The contact came with the source "device_sync", which doesn't count as made by hand, so the
    // dialog has no delete button.
    EXPECT_EQ(dialog()->findChild<QPushButton*>(QStringLiteral("phone.contacts.dialog.delete")), nullptr);
    // Escape closes the dialog without an answer, and waiting until it's gone keeps the next
    // search by name from finding the old dialog.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));

    CachedContactPtr manual;
    // Looked up by its property instead of its position, so the test doesn't lean on the order in
    // which the cache keeps its contacts.
    for (const auto& c : cache()->state().serverContacts)
        if (c->isManual())
            manual = c;
    ASSERT_TRUE(manual);
    view->openContact(*manual);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    auto* remove = dialog()->findChild<QPushButton*>(QStringLiteral("phone.contacts.dialog.delete"));
    ASSERT_NE(remove, nullptr);
    remove->click();
    QPushButton* confirm = nullptr;
    // The confirmation is a second dialog that opens after the first has delivered its answer, so
    // its button has to be waited for.
    ASSERT_TRUE(waitUntil([&] {
        confirm = window.findChild<QPushButton*>(QStringLiteral("appDialogConfirm"));
        return confirm && confirm->isVisible();
    }));
    confirm->click();
    // The row goes away through the cache: the delete is answered, the cache drops the contact,
    // and the view's watch rebuilds the list.
    ASSERT_TRUE(waitUntil([&] { return view->list()->model()->itemCount() == 1; }));
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/contacts/c1"), 1);
    EXPECT_EQ(cache()->state().contactsVersion, 2);
    delete view;
}

// The search field's floating label and spoken name follow a change of language.
TEST_F(ContactsSyncTest, TheSearchLabelFollowsALanguageSwitch) {
    run(cache()->cacheLoaded());
    auto* view = new ContactsView;
    view->setContainer(container.get());
    view->setParent(&window);
    view->setGeometry(0, 0, 390, 700);
    view->show();
    QApplication::processEvents();
    AppTextField* field = view->searchField();
    ASSERT_NE(field, nullptr);
    // Ends on English after a right-to-left language, so the label has to change on each round and
    // not just away from the first language.
    for (const char* tag : {"de", "ar", "en"}) {
        SCOPED_TRACE(tag);
        const AppLocalizations t = lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(tag)));
        installLocalizationScope(&window, t);
        // Lets the view handle the change of language before the label and the accessible name are
        // compared.
        QApplication::processEvents();
        EXPECT_EQ(field->decorator()->decoration().label, t.phoneContactsviewSearchContacts());
        EXPECT_EQ(field->editor()->accessibleName(), t.phoneContactsviewSearchContacts());
    }
    delete view;
}

// Below the last contact the list shows the page's colour, in both themes.
TEST_F(ContactsSyncTest, BelowTheLastRowIsThePage) {
    run(cache()->cacheLoaded());
    run(cache()->mergeServerContacts({ServerContact::fromJson(contactJson(1))}, std::nullopt));
    cache()->setVersion(1);
    cache()->setServerLastUpdated(QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Applied before the view is made, so the view is built under the theme being checked.
        AppTheme::apply(&window, AppTheme::forBrightness(brightness));
        auto* view = new ContactsView;
        view->setContainer(container.get());
        view->setParent(&window);
        view->setGeometry(0, 0, 390, 700);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return view->list()->model()->itemCount() == 1; }));
        QApplication::processEvents();
        QListView* list = view->list()->listView();
        const QImage shot = window.grab(view->geometry()).toImage();
        // The last row's rectangle is in viewport coordinates. A point 80 pixels under its bottom
        // edge is clear of the row and, with one contact in a view 700 high, still inside the
        // list.
        const QRect row = list->visualRect(list->model()->index(list->model()->rowCount() - 1, 0));
        const QPoint below = list->viewport()->mapTo(view, QPoint(4, row.bottom() + 80));
        // The grabbed image is in device pixels while the point is in logical ones: on a screen
        // with ratio 2, the point (4, 300) is read at (8, 600).
        EXPECT_EQ(shot.pixelColor(below * shot.devicePixelRatio()), AppColors::of(view).background);
        delete view;
    }
}

class ContactsPermissionTest : public ContactsSyncTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        // Counts how often the provider is computed. The false it returns has no effect on the
        // list, as the view ignores the value.
        return {contactsPermissionProvider.overrideWith([this](Ref&) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        })};
    }
    int asked = 0;
};

// Shows three things in turn: building the view asks once, going inactive doesn't ask while
// becoming active does, and a deleted view no longer reacts.
TEST_F(ContactsPermissionTest, TheTabAsksForThePermissionAndAsksAgainOnEachReturn) {
    auto* view = new ContactsView;
    view->setContainer(container.get());
    view->setParent(&window);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return asked == 1; }));

    auto* app = static_cast<QGuiApplication*>(QCoreApplication::instance());
    // The signal is emitted by hand, so the test needs no real switch between programs.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return asked == 2; }));
    Q_EMIT app->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
    // Deleting the view drops its connection to the application object, so the activation that
    // follows must leave the count at 2.
    delete view;
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace velquin
