// "Get a number" against the stand-in: search, order through the journal,
// and an order left in the journal by an earlier run.
#include "core/api/api_client.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/uuid.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/numbers/number_order_store.h"
#include "features/numbers/number_order_test_support.h"
#include "features/numbers/select_number_screen.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const std::string kPhone = "+14155550100";

class SelectNumberScreenTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // The id "u1" is the one under which the tests read and write the journal, so it has to
        // match theirs.
        serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
        testing::serveEmptyNumberAccount(service);
        testing::serveNumberSearch(service, kPhone);
        service.onUnmatched([this](const RecordedRequest& r) { return orders.answer(r); });
    }
    void TearDown() override {
        // The screen goes before the base class takes its surroundings down. If a test has deleted
        // it already, the QPointer is null and the delete does nothing.
        delete screen;
        ScreenFlowTest::TearDown();
    }
    // Opens the screen at the given width. The member is overwritten without deleting what it
    // held, so a test that opens twice must delete the first screen itself.
    SelectNumberScreen* open(int width) {
        window.resize(width, 900);
        view->setGeometry(window.rect());
        screen = new SelectNumberScreen;
        // Setting a parent hides a widget, so show() has to come after it. The geometry is set
        // before show(), so the first layout already has the tested width.
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        return screen;
    }
    // Finds a part by its object name whether it is visible or not, so a test that cares must
    // check isVisible() itself. Gives null when the screen is gone.
    template <typename W = QWidget> W* part(const char* name) const {
        return screen ? screen->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    // Looks through the whole window and skips hidden buttons of the same name. The result is good
    // until the next rebuild, since render() replaces the parts it draws; look the button up again
    // after waiting.
    QPushButton* visibleButton(const char* name) const {
        for (QPushButton* b : window.findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (b->isVisible()) {
                return b;
            }
        }
        return nullptr;
    }
    // Rebuilt parts show on the next turn of the event loop.
    QPushButton* waitButton(const char* name) const {
        QPushButton* found = nullptr;
        // The result of the wait is not needed: each try assigns found, so it is null when time
        // runs out.
        waitUntil([&] { return (found = visibleButton(name)) != nullptr; });
        return found;
    }
    int posts() const { return service.count("POST", "/api/v1/me/numbers/order"); }
    // A second store for the same base address as the screen's own. It reads what the screen
    // wrote, and what it writes the screen finds on opening.
    std::shared_ptr<NumberOrderStore> journal() const {
        return createNumberOrderStore(ApiClient::apiBaseUrlFrom(QString::fromStdString(service.apiBase())));
    }

    testing::ScopedAppDataHome dataHome;
    // Pending once, then acquired.
    testing::NumberOrderStandIn orders{kPhone, true};
    // Turns null by itself when the screen is deleted, which part() and TearDown() rely on.
    QPointer<SelectNumberScreen> screen;
};

TEST_F(SelectNumberScreenTest, SearchOrderCheckAndAcknowledgeLeadToOnboarding) {
    for (int width : {390, 1280}) {
        SCOPED_TRACE(width);
        orders.reset();
        service.clearRequests();
        open(width);
        ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
        // "Get" waits for the journal's first read.
        click(waitButton("numbers.search"));
        ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.result.get") && screen->canOrder(); }));
        // The button is looked up anew on each try, as a render() in between replaces it.
        ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.result.get")->isEnabled(); }));
        // The panel is part of the page from build() on, so the test is for a hidden panel and not
        // for a missing one.
        EXPECT_FALSE(part("numbers.order_panel")->isVisible()) << "an empty journal shows no panel";
        click(waitButton("numbers.result.get"));
        ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
        EXPECT_EQ(view->currentModal()
                      ->findChild<ElidedLabel*>(QStringLiteral("numbers.confirm_order.slots"))
                      ->text(),
                  QStringLiteral("This uses 1 of your 2 remaining number slots."));
        ASSERT_TRUE(answerDialog(true));
        // The first answer is pending: the panel holds the order and "Get" stays off.
        ASSERT_TRUE(waitUntil([&] {
            auto* status = part<ElidedLabel>("numbers.order_panel.status");
            return status && status->isVisible() &&
                   status->text() == QStringLiteral("Order pending. The number isn’t ready yet.");
        }));
        EXPECT_FALSE(screen->canOrder());
        // The order is on record while its answer is still pending, which is what lets a later run
        // pick it up.
        EXPECT_TRUE(run(journal()->read(QStringLiteral("u1"))).has_value());
        click(waitButton("numbers.order_panel.check"));
        ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.order_panel.acknowledge") != nullptr; }));
        click(waitButton("numbers.order_panel.acknowledge"));
        ASSERT_TRUE(waitUntil(
            [&] { return router.currentLocation() == QStringLiteral("/onboarding/voice-recognition"); }));
        // Acknowledging removes the record, so the next visit starts with an empty journal.
        EXPECT_FALSE(run(journal()->read(QStringLiteral("u1"))).has_value());
        // The check asked for the status of the order and did not place it again.
        EXPECT_EQ(posts(), 1);
        // Collects the idempotency keys of all requests under the order path, the purchase as well
        // as what followed it. One entry means they all named the same order; a second key, or one
        // request without the header, would make it two.
        std::set<std::string> keys;
        for (const RecordedRequest& r : service.requests()) {
            if (r.path.rfind("/api/v1/me/numbers/order", 0) == 0) {
                keys.insert(r.header("idempotency-key").value_or(""));
                EXPECT_EQ(r.header("x-number-order-protocol"), "prepaid-v1");
            }
        }
        EXPECT_EQ(keys.size(), 1u);
        // The next round needs a new screen and a starting point other than the onboarding page
        // this round ended on.
        delete screen;
        router.go(QStringLiteral("/profile"));
    }
}

// The keyboard stays with the order: from the "Get" it turned off to the
// panel's next step, and on the panel's button across its rebuilds.
TEST_F(SelectNumberScreenTest, TheKeyboardFollowsTheOrderIntoItsPanel) {
    // Qt reports a focus widget just for the active window, so without these two calls the
    // keyboard checks below would see nothing.
    window.show();
    window.activateWindow();
    open(1280);
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    click(waitButton("numbers.search"));
    ASSERT_TRUE(waitUntil([&] {
        QPushButton* get = visibleButton("numbers.result.get");
        return get && get->isEnabled() && screen->canOrder();
    }));
    QPushButton* get = visibleButton("numbers.result.get");
    // The button is pressed by key and not by click, so it holds the focus at the moment the order
    // turns it off.
    get->setFocus(Qt::TabFocusReason);
    QTest::keyClick(get, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    ASSERT_TRUE(answerDialog(true));
    // Names the control that can really receive keys. Focus left on a hidden or disabled widget
    // counts as "(nothing)", so a lost keyboard does not pass for a kept one.
    const auto keyboard = [] {
        QWidget* f = QApplication::focusWidget();
        return f && f->isVisible() && f->isEnabled() ? f->objectName() : QStringLiteral("(nothing)");
    };
    // The order is pending and there is nothing to acknowledge yet, so checking is the panel's
    // next step and takes the keyboard.
    EXPECT_TRUE(waitUntil([&] { return keyboard() == QStringLiteral("numbers.order_panel.check"); }))
        << keyboard().toStdString();
    EXPECT_FALSE(visibleButton("numbers.result.get")->isEnabled());
    // Checking rebuilds the panel: the keyboard stays on "Check status".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.order_panel.acknowledge") != nullptr; }));
    // Acknowledging has now become the next step, yet the focus must not jump to it: the button
    // that was pressed still stands after the rebuild and keeps the keyboard.
    EXPECT_TRUE(waitUntil([&] { return keyboard() == QStringLiteral("numbers.order_panel.check"); }))
        << keyboard().toStdString();
}

TEST_F(SelectNumberScreenTest, TheDocumentsNoticeWaitsForItsReadsAndNamesTheRequirements) {
    // US needs documents (no "requires_documents" counts as needing them).
    service.on("GET", "/api/v1/me/numbers/countries",
               ScriptedResponse::json(200, {{"countries", {{{"code", "US"}}}}}));
    ScriptedResponse requirements = ScriptedResponse::json(
        200, {{"requirements", {{{"id", "r1"}, {"name", "Passport"}}, {{"id", "r2"}, {"name", ""}}}}});
    // The answer is held back until releaseStalled(), which keeps the notice in its waiting state
    // long enough to be looked at.
    requirements.stall = true;
    service.on("GET", "/api/v1/me/numbers/requirements", requirements);
    service.on("GET", "/api/v1/me/numbers/requirement-groups", ScriptedResponse::json(200, {{"status", ""}}));
    open(390);
    ASSERT_TRUE(waitUntil([&] { return part("numbers.docs.checking") != nullptr; }))
        << "the notice waits while the country's requirements are read";
    // While the requirements are unknown there is nothing to act on, so the button must not show
    // beside the waiting line.
    EXPECT_EQ(visibleButton("numbers.docs.action"), nullptr);
    // Released once the read has reached the stand-in, not before.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/numbers/requirements") > 0; }));
    service.releaseStalled();
    QPushButton* add = waitButton("numbers.docs.action");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(part("numbers.docs.checking"), nullptr);
    QStringList names;
    // The labels are taken from the widget around the button, so the name has to stand in the
    // notice itself and not just somewhere on the page.
    for (ElidedLabel* label : add->parentWidget()->findChildren<ElidedLabel*>()) {
        names << label->text();
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Passport"))) << names.join(QLatin1Char('|')).toStdString();
    // The country watch asks for the requirements on each notification, so a single request shows
    // that repeated calls are absorbed.
    EXPECT_EQ(service.count("GET", "/api/v1/me/numbers/requirements"), 1) << "read once per country";
    // Search stays possible; "Get" waits for approved documents.
    click(waitButton("numbers.search"));
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.result.get") != nullptr; }));
    EXPECT_FALSE(visibleButton("numbers.result.get")->isEnabled());
}

TEST_F(SelectNumberScreenTest, AnInterruptedOrderResumesInThePanelWithoutASecondPurchase) {
    // An earlier run journaled and sent the order, then stopped before its answer.
    orders.setFirstAnswerPending(false);
    // Writes the journal as the earlier run would have: prepare() makes the request for this user
    // and number, and start() marks it as sent. The kept request supplies the id that is compared
    // at the end.
    const NumberOrderRequest left =
        run(journal()->start(run(journal()->prepare(QStringLiteral("u1"), QString::fromStdString(kPhone)))));
    orders.markOrdered(left.requestId().toStdString());
    open(390);
    // The screen was opened with the order already in the journal, so the panel has to offer
    // resending with no action by the user.
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.order_panel.retry") != nullptr; }));
    click(waitButton("numbers.search"));
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.result.get") != nullptr; }));
    EXPECT_FALSE(visibleButton("numbers.result.get")->isEnabled())
        << "no second order while one is journaled";
    // Resending asks about the same order first and gets its result without a new POST.
    click(waitButton("numbers.order_panel.retry"));
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.order_panel.acknowledge") != nullptr; }));
    EXPECT_EQ(posts(), 0);
    // The resend is counted as an attempt although no POST went out: the start journaled above is
    // the first and this is the second.
    EXPECT_EQ(run(journal()->read(QStringLiteral("u1")))->attempts(), 2);
    click(waitButton("numbers.order_panel.acknowledge"));
    // The record is removed some time after the click, so the journal is read again until it is
    // empty.
    ASSERT_TRUE(waitUntil([&] { return !run(journal()->read(QStringLiteral("u1"))).has_value(); }));
    for (const RecordedRequest& r : service.requests()) {
        if (r.path.rfind("/api/v1/me/numbers/order", 0) == 0) {
            // The idempotency key is the id of the journaled request. A new key here would let the
            // service take the resend for a second purchase.
            EXPECT_EQ(QString::fromStdString(r.header("idempotency-key").value_or("")), left.requestId());
        }
    }
}

TEST_F(SelectNumberScreenTest, ABrokenJournalRecordShowsTheStorageLineAndStays) {
    // The record is written directly to the storage, past the order store, under the key the
    // screen will use. It has to be there before the screen opens, because the panel reads it on
    // loading.
    auto storage = std::shared_ptr<TransactionalRecordStorage>(
        createRecordStorage(QStringLiteral("velquin_number_orders_v1")));
    const QString base = ApiClient::apiBaseUrlFrom(QString::fromStdString(service.apiBase()));
    run(storage->transaction<bool>(numberOrderRecordKey(base, QStringLiteral("u1")),
                                   [](const std::optional<QString>&, const RecordWrite& write) {
                                       write(QStringLiteral("{\"version\":1.0}"));
                                       return true;
                                   }));
    open(390);
    ASSERT_TRUE(waitUntil([&] {
        auto* line = part<ElidedLabel>("numbers.order_panel.failure");
        return line && line->isVisible();
    }));
    EXPECT_TRUE(part<ElidedLabel>("numbers.order_panel.failure")
                    ->text()
                    .startsWith(QStringLiteral("Couldn’t safely read")));
    // Reloading meets the same record again, so the reload button must come back and ordering must
    // stay off.
    click(waitButton("numbers.order_panel.reload"));
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.order_panel.reload") != nullptr; }));
    EXPECT_FALSE(screen->canOrder());
    // Reads the stored text without calling the write function, so the look itself changes
    // nothing.
    const auto raw = run(storage->transaction<std::optional<QString>>(
        numberOrderRecordKey(base, QStringLiteral("u1")),
        [](const std::optional<QString>& current, const RecordWrite&) { return current; }));
    // The text must be exactly what was put in: neither opening the screen nor reloading may
    // delete or rewrite a record that cannot be read, as it may stand for an order.
    EXPECT_EQ(raw, QStringLiteral("{\"version\":1.0}"));
}

TEST_F(SelectNumberScreenTest, HeldNumbersLeadToTheirRowOnTheNumbersTab) {
    // Makes the fields the three numbers share. The first, p0, is used as it is and has no
    // retention entry, so it must not get a row.
    const auto rented = [](const std::string& phone, const std::string& purchaseId) {
        return Json{{"number", phone},      {"phone_e164", phone},      {"status", "verified"},
                    {"country_code", "US"}, {"is_purchased_did", true}, {"purchase_id", purchaseId}};
    };
    Json restorable = rented("+14155550111", "p1");
    // This number is reserved and offers "Restore"; the one below is merely scheduled and offers
    // "Keep". Both have can_restore set, so the wording depends on more than that flag.
    restorable["prepaid_caller_eligible"] = false;
    restorable["rental_retention"] = {{"state", "reserved"}, {"can_restore", true}, {"generation", "g1"}};
    Json keepable = rented("+14155550122", "p2");
    keepable["rental_retention"] = {{"state", "scheduled"}, {"can_restore", true}, {"generation", "g2"}};
    service.on("GET", "/api/v1/me/numbers",
               ScriptedResponse::json(
                   200, {{"user_id", "u1"},
                         {"did_limit", 3},
                         {"did_count", 1},
                         {"registered_numbers", {rented("+14155550100", "p0"), restorable, keepable}}}));
    // Puts the profile page below the search in the router's stack. The check of canPop() at the
    // end needs it there.
    router.go(QStringLiteral("/profile"));
    router.push(QStringLiteral("/profile/select-number"));
    open(390);
    // Three numbers are served and two rows expected; waiting for the exact count also covers the
    // time before the numbers are read, when there are none.
    ASSERT_TRUE(waitUntil(
        [&] { return screen->findChildren<AppListTile*>(QStringLiteral("numbers.held.row")).size() == 2; }));
    const QList<AppListTile*> rows = screen->findChildren<AppListTile*>(QStringLiteral("numbers.held.row"));
    QStringList offers;
    for (AppListTile* row : rows) {
        offers << row->accessibleName();
    }
    // Each offer must appear exactly once. The order of the rows is left open, so the row to tap
    // is picked by its text afterwards.
    EXPECT_TRUE(offers.filter(QStringLiteral("Restore this number")).size() == 1 &&
                offers.filter(QStringLiteral("Keep this number")).size() == 1)
        << offers.join(QLatin1Char('|')).toStdString();
    AppListTile* restoreRow = offers[0].contains(QStringLiteral("Restore")) ? rows[0] : rows[1];
    QTest::mouseClick(restoreRow, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/profile"); }));
    // The purchase id in the address tells the tab which number is meant; p1 is the restorable
    // one.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/profile?tab=2&purchase_id=p1"));
    EXPECT_TRUE(router.canPop()) << "the search screen is replaced, the page below it stays";
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/p1/restore"), 0)
        << "the tab restores, not this screen";
}

// A search pressed from the keyboard, or started by Enter in a field that
// then folds away, leaves the keyboard on "Search numbers" once it can run again.
TEST_F(SelectNumberScreenTest, TheKeyboardWaitsOnTheSearchWhileItRuns) {
    window.show();
    window.activateWindow();
    open(1280);
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    const auto keyboard = [] {
        QWidget* f = QApplication::focusWidget();
        return f && f->isVisible() && f->isEnabled() ? f->objectName() : QStringLiteral("(nothing)");
    };
    QPushButton* search = waitButton("numbers.search");
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClick(search, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return visibleButton("numbers.result.get") != nullptr; }));
    // The focus was on the button when the search began, and it has to be back there once the
    // results stand, although the search part was rebuilt in between.
    EXPECT_TRUE(waitUntil([&] { return keyboard() == QStringLiteral("numbers.search"); }))
        << keyboard().toStdString();

    // A field in a folded card is hidden and cannot take the focus, so the card is opened before
    // typing.
    screen->digitFilters()->setExpanded(true);
    auto* contains = part<AppTextField>("numbers.filter.contains");
    ASSERT_TRUE(waitUntil([&] { return contains->lineEdit()->isVisible(); }));
    contains->lineEdit()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(contains->lineEdit(), QStringLiteral("55"));
    QTest::keyClick(contains->lineEdit(), Qt::Key_Return);
    // The search started by the Space key was the first request, so Enter makes it two.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/numbers/available") == 2; }));
    EXPECT_FALSE(screen->digitFilters()->isExpanded());
    // The field that held the focus has folded away with the card. The keyboard must move to the
    // search button and not get lost with the field.
    EXPECT_TRUE(waitUntil([&] { return keyboard() == QStringLiteral("numbers.search"); }))
        << keyboard().toStdString();
}

TEST_F(SelectNumberScreenTest, TheDigitFiltersKeepTypingAcrossRebuildsAndFoldAwayOnSearch) {
    open(390);
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    ExpansionPanel* filters = screen->digitFilters();
    ASSERT_NE(filters, nullptr);
    EXPECT_TRUE(filters->isExpanded()) << "the card starts open";
    auto* startsWith = part<AppTextField>("numbers.filter.starts_with");
    ASSERT_NE(startsWith, nullptr);
    startsWith->lineEdit()->setFocus();
    QTest::keyClicks(startsWith->lineEdit(), QStringLiteral("41"));
    // The numbers are read again while the user types: the field stays as it is.
    container->invalidate(registeredNumbersProvider);
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    // Lets a rebuild caused by the new numbers run before the field is compared.
    QApplication::processEvents();
    // The same pointer means the same widget: the field was left standing and not replaced by one
    // with equal text.
    EXPECT_EQ(part<AppTextField>("numbers.filter.starts_with"), startsWith);
    EXPECT_TRUE(startsWith->lineEdit()->hasFocus());
    // Typed after the rebuild and without setting the focus again. It completes "41" to "415", the
    // value looked for in the request at the end.
    QTest::keyClicks(startsWith->lineEdit(), QStringLiteral("5"));

    // A tap beside the fields takes the focus away.
    QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(2, screen->height() - 2));
    EXPECT_FALSE(startsWith->lineEdit()->hasFocus());

    // The header folds and unfolds the card.
    QTest::mouseClick(filters->header(), Qt::LeftButton);
    EXPECT_FALSE(filters->isExpanded());
    EXPECT_FALSE(startsWith->isVisible());
    QTest::mouseClick(filters->header(), Qt::LeftButton);
    // The card has to be open again here, or the walk with Tab below would skip its fields.
    ASSERT_TRUE(filters->isExpanded());

    // Tab runs down the page: the country, the card's header, its fields, then the search.
    auto* country = part<QWidget>("numbers.country");
    ASSERT_NE(country, nullptr);
    country->setFocus();
    QStringList visited;
    // Five steps from the country cover the card's header, its three fields and the search button.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        // The focus sits on the line edit inside a field, but the name belongs to the AppTextField
        // around it, so the climb goes up to that one.
        for (QWidget* w = at; w; w = w->parentWidget()) {
            if (qobject_cast<AppTextField*>(w)) {
                at = w;
                break;
            }
        }
        // Any other control is known by its own name or that of its nearest named ancestor.
        // Without one the walk ends at null and "-" is noted.
        while (at && at->objectName().isEmpty()) {
            at = at->parentWidget();
        }
        visited << (at ? at->objectName() : QStringLiteral("-"));
    }
    EXPECT_EQ(visited,
              (QStringList{QStringLiteral("expansion.header"), QStringLiteral("numbers.filter.starts_with"),
                           QStringLiteral("numbers.filter.ends_with"),
                           QStringLiteral("numbers.filter.contains"), QStringLiteral("numbers.search")}));

    // Enter in a field searches with every filter as typed and folds the card.
    auto* contains = part<AppTextField>("numbers.filter.contains");
    contains->lineEdit()->setFocus();
    // Two spaces are text too: they pass the digit check and are sent, unlike the field that was
    // left empty.
    QTest::keyClicks(contains->lineEdit(), QStringLiteral("  "));
    QTest::keyClick(contains->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/numbers/available") == 1; }));
    EXPECT_FALSE(filters->isExpanded());
    EXPECT_FALSE(contains->lineEdit()->hasFocus());
    for (const RecordedRequest& r : service.requests()) {
        if (r.path == "/api/v1/me/numbers/available") {
            EXPECT_EQ(r.queryValue("starts_with"), "415");
            EXPECT_EQ(r.queryValue("contains"), "  ") << "spaces are sent unchanged";
            // The untouched field leaves its parameter out of the request altogether; it is not
            // sent as an empty value.
            EXPECT_EQ(r.queryValue("ends_with"), std::nullopt);
        }
    }
}

// A digit filter holding letters asks nothing: the field says digits only,
// in its painted line, keeps the card open and takes the keyboard; typing
// clears it and digits are searched.
TEST_F(SelectNumberScreenTest, AFilterWithLettersIsRefusedAtItsField) {
    open(390);
    ASSERT_TRUE(waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); }));
    const AppLocalizations en(l10n::CatalogueLocale::En);
    auto* startsWith = part<AppTextField>("numbers.filter.starts_with");
    auto* endsWith = part<AppTextField>("numbers.filter.ends_with");
    ASSERT_NE(startsWith, nullptr);
    ASSERT_NE(endsWith, nullptr);
    // Gives the line painted below a field, or an empty string when there is none or it is hidden,
    // so an empty result means no error is shown.
    const auto shownUnder = [](AppTextField* field) {
        QLabel* label = field->decorator()->supportingLabel();
        return label && label->isVisible() ? label->text() : QString();
    };
    startsWith->lineEdit()->setFocus();
    QTest::keyClicks(startsWith->lineEdit(), QStringLiteral("ab12345"));
    endsWith->lineEdit()->setFocus();
    // A hyphen between digits is refused just as letters are, so both fields are wrong at the same
    // time.
    QTest::keyClicks(endsWith->lineEdit(), QStringLiteral("12-3"));
    click(part<QPushButton>("numbers.search"));
    QApplication::processEvents();
    // Both fields are tested before anything is sent, so a refused filter costs no request.
    EXPECT_EQ(service.count("GET", "/api/v1/me/numbers/available"), 0);
    EXPECT_EQ(shownUnder(startsWith), en.selectNumberDigitsOnly());
    EXPECT_EQ(shownUnder(endsWith), en.selectNumberDigitsOnly());
    EXPECT_TRUE(screen->digitFilters()->isExpanded());
    EXPECT_TRUE(startsWith->lineEdit()->hasFocus()) << "the first refused field takes the keyboard";

    // With the old text selected, the first key replaces it, so the field ends up holding "415"
    // alone.
    startsWith->lineEdit()->selectAll();
    QTest::keyClicks(startsWith->lineEdit(), QStringLiteral("415"));
    EXPECT_EQ(shownUnder(startsWith), QString()) << "typing clears its error";
    EXPECT_EQ(shownUnder(endsWith), en.selectNumberDigitsOnly()) << "the other keeps its own";
    endsWith->lineEdit()->selectAll();
    // Spaces around the digits are accepted, in contrast to the hyphen before, and the request
    // must carry them unchanged.
    QTest::keyClicks(endsWith->lineEdit(), QStringLiteral(" 123 "));
    QTest::keyClick(endsWith->lineEdit(), Qt::Key_Return);
    // The refused attempt sent nothing, so this search is the first request in the log.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/numbers/available") == 1; }));
    for (const RecordedRequest& r : service.requests()) {
        if (r.path == "/api/v1/me/numbers/available") {
            EXPECT_EQ(r.queryValue("starts_with"), "415");
            EXPECT_EQ(r.queryValue("ends_with"), " 123 ") << "sent as typed";
        }
    }
}

} // namespace
} // namespace velquin
