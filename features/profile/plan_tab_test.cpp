// The plan tab against the stand-in service at a compact and a wide width:
// credits and plans from the service, a plan checkout and a credit pack that
// reach the browser only as https addresses of the payment processor, and the
// cancellation to the free plan.
#include "features/profile/plan_tab.h"

#include "core/utils/task_scope.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_outcomes.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/stripe_return_url.h"
#include "features/billing/stripe_switch_offer.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/profile/plan_tab_test_support.h"
#include "features/profile/profile_screen.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/screen_rules.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Drives the plan tab through its widgets against a scripted service, and checks what is shown,
// which requests go out and which addresses would reach the browser. The fixture replaces both
// launchers with recorders that fill opened, so no browser starts. A typical case scripts the
// answers, calls open(), presses buttons found by object name and waits for a request, a notice or
// a closed modal. The tab redraws as reads come in, so widgets are looked up again after a wait
// instead of being kept. An answer has to be scripted before the press or reload that asks for it.
const char* kCheckout = "/api/v1/me/purchases/stripe/checkout";
const char* kPack = "/api/v1/me/purchases/stripe/credit-pack";

class PlanTabTest : public testing::ScreenFlowTest {
protected:
    // Both launchers answer true, which the tab takes as a page that opened. A false from the
    // switch launcher would send selectBundle into its failure path.
    std::vector<ProviderOverride> extraOverrides() override {
        return {planChangeUrlLauncherProvider.overrideWithValue(
                    PlanChangeUrlLauncher([this](QUrl url) -> QCoro::Task<bool> {
                        opened << url;
                        co_return true;
                    })),
                stripeSwitchLauncherProvider.overrideWithValue(
                    StripeSwitchLauncher([this](QUrl url) -> QCoro::Task<bool> {
                        opened << url;
                        co_return true;
                    }))};
    }
    // Pumps events for about 100 ms, 20 rounds of 5 ms, then deletes the tab while the container
    // and the service still exist. The base class goes last.
    void TearDown() override {
        // Reloads a test started finish before the service stops.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
        delete tab;
        ScreenFlowTest::TearDown();
    }
    // Scripts the account, builds a fresh tab in the fixture's window and waits for it to fill.
    // The outcome of the wait is not asserted here, so a case checks for itself the widgets it
    // needs.
    PlanTab* open(int width, const Json& subscriptions = testing::billingSubscriptions()) {
        testing::serveBilling(service, subscriptions);
        // Each case's account, not the one an earlier open left in the container.
        container->invalidate(subscriptionsProvider);
        window.resize(width, 900);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        tab = new PlanTab(false);
        tab->setParent(&window);
        // The tab is 32 narrower than the window, as with 16 of margin on both sides: 390 gives
        // 358 and 1280 gives 1248.
        tab->setGeometry(0, 0, width - 32, 900);
        tab->show();
        waitUntil([&] {
            // Credits and plans come from separate reads, so either can appear first; both have to
            // be there.
            return findButton(QStringLiteral("billing.credits.buy")) != nullptr && planButtons() > 0;
        });
        return tab;
    }
    // Skips hidden buttons, since one name can belong to several widgets while cards are replaced.
    // Returns null when none is visible, which the waits use as "not yet".
    QPushButton* findButton(const QString& name) const {
        for (QPushButton* b : window.findChildren<QPushButton*>(name)) {
            if (b->isVisible()) {
                return b;
            }
        }
        return nullptr;
    }
    // Counts visible buttons by name prefix, whatever action they carry, so a current, buy or
    // scheduled button counts the same.
    int planButtons() const {
        int n = 0;
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            n += b->objectName().startsWith(QStringLiteral("billing.plan.")) && b->isVisible() ? 1 : 0;
        }
        return n;
    }
    // An empty string means either no label of that name or a label without text, so a price that
    // is absent reads as empty.
    QString text(const QString& name) const {
        auto* label = window.findChild<ElidedLabel*>(name);
        return label ? label->text() : QString();
    }
    // The same search as findButton for widgets of other types, such as cards and sheet bodies.
    QWidget* visibleChild(const QString& name) const {
        for (QWidget* w : window.findChildren<QWidget*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }
    // A press on the number plans card.
    void openNumberPlans() const {
        AppListTile* tile = nullptr;
        // Card and tile are looked up afresh in every round, because a reload can replace them;
        // the press then goes to the tile of the last round.
        waitUntil([&] {
            QWidget* card = visibleChild(QStringLiteral("billing.phone_rental"));
            tile = card ? card->findChild<AppListTile*>() : nullptr;
            return tile && tile->isVisible();
        });
        // A fatal assertion leaves just this helper. The calling case runs on, so it checks the
        // sheet itself.
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    }
    // After open(): the number plans replace the empty list the billing answers start with.
    void serveNumberPlans(const Json& plans) {
        // The answer is set before the provider is invalidated, or the new read could still fetch
        // the old list.
        service.on("GET", "/api/v1/me/plans", ScriptedResponse::json(200, plans));
        container->invalidate(plansProvider);
        QApplication::processEvents();
    }
    // Turns null when a case deletes the tab itself, so the delete in TearDown is then a harmless
    // delete of null.
    QPointer<PlanTab> tab;
    // The addresses both launchers received, in order. Empty means nothing was handed to the
    // browser.
    QList<QUrl> opened;
};

// One account at a compact and a wide width: the texts must be the same, and just the arrangement
// of the cards differs.
TEST_F(PlanTabTest, ShowsCreditsAndPlansFromTheServiceAtBothWidths) {
    for (int width : {390, 1280}) {
        SCOPED_TRACE(width);
        open(width);
        EXPECT_EQ(text(QStringLiteral("billing.credits.available")), QStringLiteral("750 credits"));
        EXPECT_EQ(text(QStringLiteral("billing.credits.remaining")),
                  QStringLiteral("750 of 1,000 monthly credits left"));
        // One button for each plan: free, starter, plus and pro.
        EXPECT_EQ(planButtons(), 4);
        EXPECT_EQ(text(BillingIds::planPrice(QStringLiteral("plus"), QStringLiteral("monthly"))),
                  QStringLiteral("$19.00"));
        EXPECT_TRUE(text(BillingIds::planPrice(QStringLiteral("free"), QStringLiteral("monthly"))).isEmpty())
            << "a free plan shows no price";
        // The default account is on the monthly free plan, so that card carries the current
        // action, and a plan already held cannot be pressed.
        auto* free = findButton(BillingIds::planButton("free", "monthly", PlanCardAction::current));
        ASSERT_NE(free, nullptr);
        EXPECT_FALSE(free->isEnabled());
        const QWidget* starter = window.findChild<QWidget*>(QStringLiteral("billing.plan.starter"));
        const QWidget* plus = window.findChild<QWidget*>(QStringLiteral("billing.plan.plus"));
        ASSERT_TRUE(starter && plus);
        // Compares the tops of two neighbouring cards: a lower top means they are stacked, an
        // equal top means they share a row.
        if (width == 390) {
            EXPECT_GT(plus->y(), starter->y()) << "compact windows stack the cards";
        } else {
            EXPECT_EQ(plus->y(), starter->y()) << "four plans side by side";
        }
        // Removed before the next width opens its own tab; otherwise the lookups by name in the
        // window could find the old one.
        delete tab;
    }
}

// On the profile page at desktop widths the credits card and the failed view
// wrap their texts in the column they are drawn in, and show every line.
TEST_F(PlanTabTest, WrappedTextsShowAllTheirLinesAtDesktopWidths) {
    // Makes the profile screen build this tab. The setting outlives the screen, so the case clears
    // the builder at its end.
    PlanTab::install();
    serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    // Builds a new screen per call, sized to the window, so both the loaded and the failed state
    // are laid out from scratch at that width.
    const auto shown = [&](int width) {
        window.resize(width, 900);
        view->setGeometry(window.rect());
        auto* screen = new ProfileScreen(profileScreenArgs(QStringLiteral("/profile?tab=1")));
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        // As the shell hands a wide window the tab the location names.
        screen->goToTab(1);
        return screen;
    };
    for (const int width : {1024, 1920}) {
        SCOPED_TRACE(width);
        // Puts the good answer back, because the round before this one ended with the service
        // refusing the same read.
        testing::serveBilling(service);
        container->invalidate(subscriptionsProvider);
        ProfileScreen* screen = shown(width);
        QWidget* credits = nullptr;
        // The assignment inside the condition both ends the wait and keeps the card that was
        // found.
        ASSERT_TRUE(waitUntil([&] { return (credits = visibleChild(QStringLiteral("billing.credits"))); }));
        QApplication::processEvents();
        // Comparing with an empty list, not a count, makes a failure print the texts that were
        // cut.
        EXPECT_EQ(testing::cutTexts(credits), QStringList{});
        delete screen;

        // The read now fails, so the next screen shows the recovery view in place of the credits.
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(500, {{"error", "unavailable"}}));
        container->invalidate(subscriptionsProvider);
        screen = shown(width);
        RecoveryErrorView* failed = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            failed = screen->findChild<RecoveryErrorView*>();
            return failed && failed->isVisible();
        }));
        QApplication::processEvents();
        EXPECT_EQ(testing::cutTexts(failed), QStringList{});
        delete screen;
    }
    // Clears the builder, so cases that follow do not get a plan tab they did not ask for.
    setProfilePlanBuilder({});
}

TEST_F(PlanTabTest, ATabBuiltOnAPageNotYetInTheWindowWaitsForItsLanguage) {
    // The wide profile page builds its columns before it stands in the window;
    // with the plans already read, the tab draws them at once.
    open(1280);
    // The container keeps the plans this tab read, so the second tab has its data as soon as it is
    // added.
    delete tab;
    // Lives on the stack although the window becomes its parent later. It is destroyed first and
    // takes itself off the window's child list, so it is not deleted twice.
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* second = new PlanTab(false);
    // The page has no window yet, so there is no language to draw with. Adding the tab must wait
    // for one, not throw.
    EXPECT_NO_THROW(column->addWidget(second));
    // From here the tab has the fixture's window above it, and the card awaited below shows that
    // it drew itself after all.
    page.setParent(&window);
    page.setGeometry(0, 0, 1248, 900);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return visibleChild(QStringLiteral("billing.phone_rental")) != nullptr; }));
}

// The first answer names a foreign host and must end in a notice; the second names the processor's
// host and must be opened. Both come from the same button.
TEST_F(PlanTabTest, APlanCheckoutHandsOnlyTheProcessorsAddressToTheBrowser) {
    open(1280);
    service.onSequence(
        "POST", kCheckout,
        {ScriptedResponse::json(200, {{"checkout_url", "https://evil.example.com/pay"}}),
         ScriptedResponse::json(200, {{"checkout_url", "https://checkout.stripe.com/c/pay/cs_7"}})});
    const QString id = BillingIds::planButton("plus", "monthly", PlanCardAction::buy);
    click(findButton(id));
    // Waits for the request and the notice together. Checked sooner, the empty list of opened
    // addresses would prove nothing.
    waitUntil(
        [&] { return service.count("POST", kCheckout) == 1 && !AppNotificationOverlay::toasts().isEmpty(); });
    EXPECT_TRUE(opened.isEmpty()) << "an address off the processor's domain never reaches the browser";
    ASSERT_FALSE(AppNotificationOverlay::toasts().isEmpty());

    // The button is looked up again and must be enabled with no modal left, or the second press
    // would land on the progress dialog.
    waitUntil([&] { return findButton(id) && findButton(id)->isEnabled() && !view->currentModal(); });
    click(findButton(id));
    waitUntil([&] { return !opened.isEmpty(); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://checkout.stripe.com/c/pay/cs_7")));
    // The last request belongs to the second press. It must name the plan and the cadence of the
    // button pressed.
    const Json body = service.requests("POST", kCheckout).back().json();
    EXPECT_EQ(body.value("product_id", ""), "plus");
    EXPECT_EQ(body.value("billing_period", ""), "monthly");
    // selectBundle passes one return address for both outcomes, so success and cancel are compared
    // with the same string.
    const std::string back = stripeReturnUrl(QStringLiteral("/profile?tab=1")).toStdString();
    EXPECT_EQ(body.value("success_url", ""), back);
    EXPECT_EQ(body.value("cancel_url", ""), back);
    waitUntil([&] { return !view->currentModal(); });
    EXPECT_EQ(view->currentModal(), nullptr) << "the progress dialog closed";
}

TEST_F(PlanTabTest, CancellingToFreeAsksFirstThenRefreshes) {
    open(390, testing::billingSubscriptions("plus", "monthly"));
    // The answer is a status without an address, so nothing is opened and the change shows through
    // a reload.
    service.on("POST", kCheckout, ScriptedResponse::json(200, {{"status", "cancelled"}}));
    // Counted before the first press; a later, higher count proves the reload without depending on
    // how many reads opening the tab took.
    const int reads = service.count("GET", "/api/v1/me/subscriptions");
    click(findButton(BillingIds::planButton("free", "monthly", PlanCardAction::cancel)));
    // The first round keeps the plan. The dialog has to close before the count of requests is
    // checked.
    ASSERT_TRUE(answerDialog(false));
    waitUntil([&] { return view->currentModal() == nullptr; });
    EXPECT_EQ(service.count("POST", kCheckout), 0) << "keeping the plan sends nothing";

    click(findButton(BillingIds::planButton("free", "monthly", PlanCardAction::cancel)));
    ASSERT_TRUE(answerDialog(true));
    waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") > reads; });
    // Cancelling is a checkout for the free plan, so the product id in the body is what tells it
    // from a purchase.
    EXPECT_EQ(service.requests("POST", kCheckout).back().json().value("product_id", ""), "free");
    EXPECT_GT(service.count("GET", "/api/v1/me/subscriptions"), reads);
    EXPECT_TRUE(opened.isEmpty());
}

// Overlays fields on the first subscription of the list, which is the bundle in these answers.
// Given fields replace or join the existing ones, and the caller's value stays as it was because
// the argument is a copy.
Json withBundle(Json subscriptions, const Json& changes) {
    subscriptions["subscriptions"][0].update(changes);
    return subscriptions;
}

// A downgrade the service schedules for the renewal answers with a status, not
// an address: the tab says so, opens nothing and shows the change it reads back.
TEST_F(PlanTabTest, ADowngradeScheduledByTheServiceIsToldAndShownAfterTheRefresh) {
    open(1280, testing::billingSubscriptions("pro", "monthly"));
    // Scripted after open(), so the tab starts without a pending change and meets it in the reload
    // that follows the press.
    service.on("POST", kCheckout, ScriptedResponse::json(200, {{"status", "scheduled"}}));
    service.on("GET", "/api/v1/me/subscriptions",
               ScriptedResponse::json(200, withBundle(testing::billingSubscriptions("pro", "monthly"),
                                                      {{"pending_plan_id", "starter"}})));
    // The reload is recognised by this count rising, not by its timing.
    const int reads = service.count("GET", "/api/v1/me/subscriptions");
    click(findButton(BillingIds::planButton("starter", "monthly", PlanCardAction::downgrade)));

    const QString told = QStringLiteral("Change scheduled for the end of your billing period.");
    // The notice comes before the reload is checked: the tab words the service's status first and
    // reads the subscriptions after that.
    waitUntil([&] { return notices().contains(told); });
    EXPECT_TRUE(notices().contains(told));
    ASSERT_EQ(service.count("POST", kCheckout), 1);
    const Json body = service.requests("POST", kCheckout).back().json();
    EXPECT_EQ(body.value("product_id", ""), "starter");
    EXPECT_EQ(body.value("billing_period", ""), "monthly");
    EXPECT_TRUE(opened.isEmpty()) << "a status answer opens no page";
    // The progress dialog must also go when the answer is a mere status, not just when a page
    // opens.
    waitUntil([&] { return !view->currentModal(); });
    EXPECT_EQ(view->currentModal(), nullptr) << "the progress dialog closed";

    waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") > reads; });
    const QString switching = QStringLiteral("Switching to Starter at the end of your billing period.");
    waitUntil([&] { return text(QStringLiteral("billing.banner.text")) == switching; });
    EXPECT_EQ(text(QStringLiteral("billing.banner.text")), switching);
    // The object name carries the action. After the reload the starter card is no longer found as
    // a downgrade but as scheduled.
    const QString scheduledId = BillingIds::planButton("starter", "monthly", PlanCardAction::scheduled);
    waitUntil([&] { return findButton(scheduledId) != nullptr; });
    QPushButton* scheduled = findButton(scheduledId);
    ASSERT_NE(scheduled, nullptr);
    // A change already scheduled cannot be ordered a second time from its card.
    EXPECT_FALSE(scheduled->isEnabled());
    EXPECT_EQ(visibleChild(QStringLiteral("billing.pending_change")), nullptr)
        << "the banner already shows the change";
}

TEST_F(PlanTabTest, APackOpensItsCheckoutOnceAndTheSheetMarksTheBestValue) {
    // Scripts the answers to credit pack purchases before the tab opens. urlOf gives the address
    // that belongs to one idempotency key.
    testing::CheckoutSessions sessions(service);
    open(1280);
    click(findButton(QStringLiteral("billing.credits.buy")));
    const QString packId = BillingIds::creditPack(QStringLiteral("pack_2200"));
    waitUntil([&] { return findButton(packId) != nullptr; });
    auto* best = window.findChild<AppStatusBadge*>(QStringLiteral("billing.credit_pack.best_value"));
    ASSERT_NE(best, nullptr);
    EXPECT_TRUE(best->parentWidget()->isAncestorOf(best));
    // Exactly one pack may carry the badge, so the names are counted as well as looked up.
    EXPECT_EQ(window.findChildren<AppStatusBadge*>(QStringLiteral("billing.credit_pack.best_value")).size(),
              1);
    // The pack's button carries its price as the accessible name, which a screen reader speaks.
    EXPECT_EQ(findButton(packId)->accessibleName(), QStringLiteral("$20.00"));

    click(findButton(packId));
    waitUntil([&] { return !opened.isEmpty(); });
    ASSERT_EQ(opened.size(), 1);
    // One press must produce one request and one opened page.
    const auto posts = service.requests("POST", kPack);
    ASSERT_EQ(posts.size(), 1u);
    const std::string key = posts.front().json().value("idempotency_key", "");
    // The opened address must belong to the key that was sent, which ties the page to this very
    // request.
    EXPECT_EQ(opened.first().toString().toStdString(), sessions.urlOf(key));
    // A pack returns to the profile without naming a tab, unlike a plan checkout, which returns to
    // the plan tab.
    EXPECT_EQ(posts.front().json().value("success_url", ""),
              stripeReturnUrl(QStringLiteral("/profile")).toStdString());
    waitUntil([&] { return !view->currentModal(); });
    EXPECT_EQ(view->currentModal(), nullptr) << "sheet and progress are gone";
}

// "Add credits" is the tab's main action: a notice raised by anything else
// (the page, another control holding the keyboard) stands clear of it too,
// toasts still stacked in their order.
TEST_F(PlanTabTest, NoticesRaisedElsewhereStandClearOfAddCredits) {
    // Installed before open(), so the tab draws its texts in German from the start.
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("de")}));
    open(1920);
    // Beside the wide rail, as the profile page stands in the window.
    tab->setGeometry(260, 0, 1920 - 260, 900);
    QApplication::processEvents();
    QPushButton* buy = findButton(QStringLiteral("billing.credits.buy"));
    ASSERT_NE(buy, nullptr);
    ASSERT_TRUE(buy->isEnabled());
    QPushButton* rates = findButton(QStringLiteral("billing.credits.rates"));
    ASSERT_NE(rates, nullptr);
    // Gives the keyboard to a button other than the main action; the second notice is then raised
    // from that button.
    rates->setFocus();
    AppNotificationOverlay::show(tab, QStringLiteral("Plan updated"));
    AppNotificationOverlay::show(rates, QStringLiteral("Rates loaded"));
    AppNotificationOverlay::show(tab, QStringLiteral("Welcome back"), {.isSuccess = true});
    // Toasts and late reads get 400 ms to settle, so the positions compared below are the final
    // ones.
    QTest::qWait(400);
    const QList<QWidget*> toasts = AppNotificationOverlay::toasts();
    ASSERT_EQ(toasts.size(), 3);
    // The tab may have been drawn again meanwhile (a late read): the button as it stands now.
    buy = findButton(QStringLiteral("billing.credits.buy"));
    ASSERT_NE(buy, nullptr);
    // Button and toasts have different parents, so both are mapped to the window before their
    // rectangles are compared.
    const QRect add(buy->mapTo(&window, QPoint(0, 0)), buy->size());
    for (QWidget* toast : toasts) {
        const QRect at(toast->mapTo(&window, QPoint(0, 0)), toast->size());
        EXPECT_FALSE(at.intersects(add)) << "a toast covers Add credits";
    }
    // The bottom of one toast must lie above the top of the next, which checks the order and the
    // gap at once.
    EXPECT_LT(toasts[0]->geometry().bottom(), toasts[1]->geometry().top());
    EXPECT_LT(toasts[1]->geometry().bottom(), toasts[2]->geometry().top());
}

// The sheets' lists follow their providers: from the second opening on the
// value is there before the sheet is placed, and the rows are built then.
TEST_F(PlanTabTest, TheCreditSheetsOpenAgainAndAgainInThePagesLanguage) {
    open(1280);
    // The language changes while the tab is already open, so the sheets have to take the page's
    // present language, not the one it was first drawn in.
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("de")}));
    QApplication::processEvents();
    const AppLocalizations de = AppLocalizations::of(&window);
    const QString packId = BillingIds::creditPack(QStringLiteral("pack_2200"));
    // Describes one sheet by the button that opens it, the name of its body and a check that its
    // loaded rows are visible. The body can appear before its rows, so the name alone is not
    // enough.
    struct Sheet {
        const char* button;
        const char* body;
        std::function<bool(QWidget*)> rowsShown;
    };
    const Sheet sheets[] = {
        {"billing.credits.buy", "billing.credits.sheet",
         [&](QWidget* body) {
             QPushButton* pack = body->findChild<QPushButton*>(packId);
             return pack && pack->isVisible();
         }},
        {"billing.credits.rates", "billing.rates.sheet",
         [&](QWidget* body) {
             // Matching the title against the German text proves the language as well as the
             // presence of the row.
             for (AppListTile* row : body->findChildren<AppListTile*>()) {
                 if (row->isVisible() && row->params().title == de.profileScreenCreditRateAiSpeakingAgent()) {
                     return true;
                 }
             }
             return false;
         }},
    };
    for (const Sheet& sheet : sheets) {
        // Three openings cover both ways to fill a sheet: with a list still being read and with a
        // list already held.
        for (int opening = 1; opening <= 3; ++opening) {
            SCOPED_TRACE(
                QStringLiteral("%1, opening %2").arg(QLatin1String(sheet.button)).arg(opening).toStdString());
            QPushButton* button = nullptr;
            ASSERT_TRUE(
                waitUntil([&] { return (button = findButton(QLatin1String(sheet.button))) != nullptr; }));
            click(button);
            QWidget* body = nullptr;
            // Keeps the visible body found in the last round, and that one is closed below.
            ASSERT_TRUE(waitUntil([&] {
                body = visibleChild(QLatin1String(sheet.body));
                return body && sheet.rowsShown(body);
            })) << "the sheet shows its rows, in German";
            closeAppModal(body);
            // The next opening starts once the modal is gone; otherwise its press would hit the
            // closing sheet.
            ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
        }
    }
}

// The second opening builds the sheet from lists already read: each sheet is
// opened, closed with Escape and opened again through its own button. While
// the purchase sheet shows, a "buy credits" link adds no second one.
TEST_F(PlanTabTest, EachCreditSheetOpensThroughItsButtonAndALinkAddsNoSecondOne) {
    open(1280);
    const struct {
        const char* button;
        const char* sheet;
        QString row; // a text of the loaded list
    } sheets[] = {
        {"billing.credits.buy", "billing.credits.sheet", QStringLiteral("$20.00")},
        {"billing.credits.rates", "billing.rates.sheet", QStringLiteral("3 credits each")},
    };
    // Looks for one text in two places, because a pack shows its price as a button's accessible
    // name while a rate shows its price in a label.
    auto listShown = [&](const char* sheet, const QString& row) {
        for (QWidget* s : window.findChildren<QWidget*>(QLatin1String(sheet))) {
            for (const ElidedLabel* l : s->findChildren<ElidedLabel*>()) {
                if (l->isVisible() && l->text() == row) {
                    return true;
                }
            }
            for (const QPushButton* b : s->findChildren<QPushButton*>()) {
                if (b->isVisible() && b->accessibleName() == row) {
                    return true;
                }
            }
        }
        return false;
    };
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.sheet);
        QPushButton* button = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            button = findButton(QLatin1String(sheet.button));
            // Also requires that no modal is left, since the sheet of the round before must be
            // gone before the next button is pressed.
            return button && button->isEnabled() && !view->currentModal();
        }));
        click(button);
        ASSERT_TRUE(waitUntil([&] { return listShown(sheet.sheet, sheet.row); }));
        if (QLatin1String(sheet.button) == QLatin1String("billing.credits.buy")) {
            // Plays the part of the link. The call runs detached and must return at once, because
            // the first sheet still holds creditSheetOpen_.
            detach(tab->openCreditPurchase());
            // A sheet that must not appear gives nothing to wait for, so a short fixed wait offers
            // it the chance.
            QTest::qWait(50);
        }
        const QList<QWidget*> open = window.findChildren<QWidget*>(QLatin1String(sheet.sheet));
        // Counts visible sheets, as hidden ones of the same name may still be waiting for
        // deletion.
        EXPECT_EQ(std::count_if(open.begin(), open.end(), [](QWidget* w) { return w->isVisible(); }), 1);
        QTest::keyClick(view->currentModal(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return view->currentModal() == nullptr; }));
    }
}

// A plan billed through the hosted checkout leads to the billing page; a
// free one has nothing there to manage.
TEST_F(PlanTabTest, ManageBillingLeadsToTheBillingPageOnlyForAProcessorBilledPlan) {
    open(1280);
    // The default account is on the free plan, so the card must be absent, not merely disabled.
    EXPECT_EQ(visibleChild(QStringLiteral("billing.manage")), nullptr);
    delete tab;
    open(1280, testing::billingSubscriptions("plus", "monthly"));
    AppListTile* manage = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* card = visibleChild(QStringLiteral("billing.manage"));
        manage = card ? card->findChild<AppListTile*>() : nullptr;
        return manage && manage->isVisible();
    }));
    // Sets a known location first, so the path checked below can come from nothing but the press.
    router.go(QStringLiteral("/profile?tab=1"));
    QTest::mouseClick(manage, Qt::LeftButton, {}, manage->rect().center());
    EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/billing"); }))
        << router.currentLocation().toStdString();
}

// Draws the loaded tab in five combinations of theme, width and language, and checks the reading
// order in both directions. Images are saved on request.
TEST_F(PlanTabTest, RendersInBothThemesWidthsAndDirections) {
    testing::serveBilling(service, testing::billingSubscriptions("plus", "yearly", 400, 40));
    // One form to draw; the name also becomes the file name of its image.
    struct Shot {
        const char* name;
        Brightness brightness;
        int width;
        l10n::CatalogueLocale locale;
    };
    const Shot shots[] = {{"plan-light-1280", Brightness::light, 1280, l10n::CatalogueLocale::En},
                          {"plan-dark-390", Brightness::dark, 390, l10n::CatalogueLocale::En},
                          {"plan-de-1280", Brightness::light, 1280, l10n::CatalogueLocale::De},
                          {"plan-ar-390", Brightness::dark, 390, l10n::CatalogueLocale::Ar},
                          {"plan-ar-1280", Brightness::light, 1280, l10n::CatalogueLocale::Ar}};
    for (const Shot& shot : shots) {
        const bool rtl = shot.locale == l10n::CatalogueLocale::Ar;
        kit_testing::KitWindow ui{shot.brightness, rtl ? Qt::RightToLeft : Qt::LeftToRight, shot.width,
                                  shot.locale};
        ui.window.resize(shot.width, 1400);
        auto* plan = new PlanTab(false);
        // This tab stands in a window of its own, not in the fixture's, so the container is handed
        // over by hand.
        plan->setContainer(container.get());
        auto* layout = new QVBoxLayout(&ui.window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(plan, 0, Qt::AlignTop);
        ui.show();
        // The credits and the plans come from separate reads: wait for both.
        auto planLabel = [&](QString (*id)(const QString&, const QString&)) {
            // Takes the id builder as a parameter, so one lookup serves both the name and the
            // price of the yearly pro plan.
            return plan->findChild<ElidedLabel*>(id(QStringLiteral("pro"), QStringLiteral("yearly")));
        };
        waitUntil([&] {
            return plan->findChild<AuthActionButton*>(QStringLiteral("billing.credits.buy")) != nullptr &&
                   planLabel(BillingIds::planCard) && planLabel(BillingIds::planPrice);
        });
        QApplication::processEvents();
        // Images are written when the variable names a directory. The checks below run either way.
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            ui.window.grab().save(
                QDir(dir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png")));
        }
        // Nothing pressed the switch, so the yearly view has to follow from the account's own
        // billing period.
        EXPECT_TRUE(plan->yearlyView()) << "a yearly account opens on the yearly prices";
        auto* name = planLabel(BillingIds::planCard);
        auto* price = planLabel(BillingIds::planPrice);
        ASSERT_TRUE(name && price) << shot.name;
        // Looks for the digits alone, so the currency sign and separators may follow the locale
        // while Arabic must still use Latin digits.
        EXPECT_EQ(price->text().contains(QStringLiteral("374")), true) << shot.name << " keeps Latin digits";
        const int nameX = name->mapTo(&ui.window, QPoint(0, 0)).x();
        const int priceX = price->mapTo(&ui.window, QPoint(0, 0)).x();
        // One comparison for both directions: from right to left the name needs the larger x, from
        // left to right it must not have it.
        EXPECT_EQ(rtl, nameX > priceX) << shot.name << ": the name stands at the start";
    }
}

// Every line of every plan card reads whole at the widths the grid gives a
// card: the narrowest a row of four allows, the narrowest of three and two,
// a laptop's and a stacked compact one; in English and in German's longer
// words, with a first-offer badge beside a plan name. What does not fit on
// one line goes on to the next, inside the card.
TEST_F(PlanTabTest, EveryLineOfAPlanCardReadsWhole) {
    // First-offer prices are kept per user id, so the profile has to supply one before the badge
    // can appear.
    serveProfile({{"user_id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    service.on("GET", "/api/v1/me/subscriptions/stripe-first-offer",
               ScriptedResponse::json(
                   200, {{"eligible", true}, {"offers", {testing::introOffer("plus", 1900, 1672)}}}));
    testing::serveBilling(service);
    // Cards of 240 with gaps of 12: 2 * 240 + 12 = 492, 3 * 240 + 24 = 744 and 4 * 240 + 36 = 996.
    // These are the narrowest widths at which that many cards fit in a row.
    const int two = 2 * 240 + 12, three = 3 * 240 + 2 * 12, four = 4 * 240 + 3 * 12;
    // tabWidth is the width of the tab itself; the window is made 32 wider for its margins of 16.
    // For example, 1248 leaves (1248 - 36) / 4 = 303 for a card in a row of four, while 358 has
    // room for a single column.
    const struct {
        int tabWidth;
        l10n::CatalogueLocale locale;
        Brightness brightness;
        const char* name;
    } shots[] = {
        {four, l10n::CatalogueLocale::En, Brightness::light, "cards-en-four"},
        {four, l10n::CatalogueLocale::De, Brightness::dark, "cards-de-four"},
        {three + 40, l10n::CatalogueLocale::De, Brightness::light, "cards-de-three"},
        {two, l10n::CatalogueLocale::De, Brightness::light, "cards-de-two"},
        {1280 - 32, l10n::CatalogueLocale::En, Brightness::dark, "cards-en-1280"},
        {1280 - 32, l10n::CatalogueLocale::De, Brightness::light, "cards-de-1280"},
        {1920 - 32, l10n::CatalogueLocale::Ar, Brightness::light, "cards-ar-1920"},
        {390 - 32, l10n::CatalogueLocale::De, Brightness::light, "cards-de-390"},
    };
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        const bool rtl = shot.locale == l10n::CatalogueLocale::Ar;
        kit_testing::KitWindow ui{shot.brightness, rtl ? Qt::RightToLeft : Qt::LeftToRight,
                                  shot.tabWidth + 32, shot.locale};
        // Tall enough for stacked cards, so a shortage of height does not squeeze them and blur
        // the check of their lines.
        ui.window.resize(shot.tabWidth + 32, 2400);
        auto* plan = new PlanTab(false);
        plan->setContainer(container.get());
        auto* layout = new QVBoxLayout(&ui.window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(plan, 0, Qt::AlignTop);
        ui.show();
        ASSERT_TRUE(waitUntil([&] {
            // The offer comes from a read of its own. Waiting for its second line makes sure the
            // cards are measured with the extra texts in place.
            return plan->findChild<QWidget*>(QStringLiteral("billing.plan.pro")) &&
                   plan->findChild<ElidedLabel*>(QStringLiteral("billing.intro.then.plus"));
        }));
        // Gives the layout some rounds to settle after the last redraw, because the heights of
        // wrapped labels follow from the final widths.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
        }
        if (const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            ui.window.grab().save(
                QDir(dir).filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png")));
        }
        int cards = 0;
        for (QWidget* card : plan->findChildren<QWidget*>()) {
            // Buttons inside a card share the name prefix, so the class is checked too. inherits()
            // needs the name with its namespace.
            if (!card->objectName().startsWith(QStringLiteral("billing.plan.")) ||
                !card->inherits("velquin::AppCard")) {
                continue;
            }
            ++cards;
            SCOPED_TRACE(card->objectName().toStdString());
            // The minimum is 240, or the tab's whole width if that were smaller; at the widths
            // listed here it comes to 240.
            EXPECT_GE(card->width(), std::min(240, shot.tabWidth));
            const QRect inside = card->rect();
            for (ElidedLabel* label : card->findChildren<ElidedLabel*>()) {
                // Asks whether the label would show with its card, so labels hidden on purpose and
                // empty ones are left out.
                if (!label->isVisibleTo(card) || label->text().isEmpty()) {
                    continue;
                }
                SCOPED_TRACE(label->text().toStdString());
                EXPECT_FALSE(label->isElided()) << "no ellipsis";
                // A wrapped label must be at least as tall as its text needs at the width it
                // really got; otherwise its last line would be cut.
                if (label->hasHeightForWidth()) {
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "no line cut off";
                }
                EXPECT_TRUE(inside.contains(QRect(label->mapTo(card, QPoint()), label->size())))
                    << "inside its card";
            }
            for (AppStatusBadge* badge : card->findChildren<AppStatusBadge*>()) {
                // A badge narrower than its size hint would have to shorten its label.
                EXPECT_GE(badge->width(), badge->sizeHint().width()) << "the badge keeps its whole label";
                EXPECT_TRUE(inside.contains(QRect(badge->mapTo(card, QPoint()), badge->size())));
            }
        }
        // Keeps the loop honest: if no card matched the filter, the checks inside it would pass
        // without having run.
        EXPECT_EQ(cards, 4);
    }
}

// The card of a scheduled change carries its badge whole in every row width
// and language, the German "Geplante Änderung" in a row of four cards too.
TEST_F(PlanTabTest, TheScheduledChangeBadgeReadsWholeInARowOfFourCards) {
    serveProfile({{"user_id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    // A pro account with a change to starter pending, which puts the badge on the starter card.
    testing::serveBilling(service, withBundle(testing::billingSubscriptions("pro", "monthly"),
                                              {{"pending_plan_id", "starter"}}));
    const int four = 4 * 240 + 3 * 12;
    // 996 is the narrowest row of four cards; 1920 - 32 - 88 = 1800 is a wide one. German is
    // measured at both.
    for (const auto& [width, locale] :
         {std::pair{four, l10n::CatalogueLocale::De}, std::pair{1920 - 32 - 88, l10n::CatalogueLocale::De},
          std::pair{four, l10n::CatalogueLocale::En}, std::pair{four, l10n::CatalogueLocale::Ar}}) {
        SCOPED_TRACE(width);
        const bool rtl = locale == l10n::CatalogueLocale::Ar;
        kit_testing::KitWindow ui{Brightness::light, rtl ? Qt::RightToLeft : Qt::LeftToRight, width + 32,
                                  locale};
        ui.window.resize(width + 32, 2400);
        auto* plan = new PlanTab(false);
        plan->setContainer(container.get());
        auto* layout = new QVBoxLayout(&ui.window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(plan, 0, Qt::AlignTop);
        ui.show();
        AppStatusBadge* badge = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The badge has to be visible as well as present, since its size is compared and its
            // picture is taken.
            badge = plan->findChild<AppStatusBadge*>();
            return badge && badge->isVisible();
        }));
        // Later reads can redraw the cards, so events run for a while and the badge is looked up
        // anew below.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
        }
        // The tab may have drawn its cards again as the later reads came in.
        badge = plan->findChild<AppStatusBadge*>();
        ASSERT_NE(badge, nullptr);
        EXPECT_GE(badge->width(), badge->sizeHint().width()) << "the badge keeps its whole label";
        // Its label is painted across the capsule.
        EXPECT_GT(kit_testing::labelInkSpan(ui.shot(badge)), badge->sizeHint().width() / 2);
        QWidget* card = badge->parentWidget();
        // The badge may sit in nested containers, so the search climbs to the card around it.
        // Without one it ends at null, which the assertion reports.
        while (card && !card->inherits("velquin::AppCard")) {
            card = card->parentWidget();
        }
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->rect().contains(QRect(badge->mapTo(card, QPoint()), badge->size())));
        for (ElidedLabel* label : card->findChildren<ElidedLabel*>()) {
            if (label->isVisibleTo(card) && !label->text().isEmpty()) {
                // Both rectangles are mapped to the card, so labels and badge can be compared
                // although their parents may differ.
                EXPECT_FALSE(QRect(label->mapTo(card, QPoint()), label->size())
                                 .intersects(QRect(badge->mapTo(card, QPoint()), badge->size())))
                    << label->text().toStdString();
            }
        }
        delete plan;
    }
}

TEST_F(PlanTabTest, TheProfileScreenShowsThePlanTabAndOpensOneCreditSheet) {
    // The profile screen gets its plan tab through this call; the builder is cleared again at the
    // end of the case.
    PlanTab::install();
    testing::serveBilling(service);
    serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    window.resize(390, 900);
    view->setGeometry(window.rect());
    auto* screen = new ProfileScreen(profileScreenArgs(QStringLiteral("/profile?tab=1")));
    screen->setParent(&window);
    screen->setGeometry(window.rect());
    screen->show();
    waitUntil([&] { return findButton(QStringLiteral("billing.credits.buy")) != nullptr; });
    ASSERT_NE(findButton(QStringLiteral("billing.credits.buy")), nullptr);
    // Two calls follow each other with no event handled in between, so the second has to be
    // stopped by the guard and not by a modal already on screen.
    screen->openCreditPurchase();
    screen->openCreditPurchase();
    waitUntil([&] { return view->currentModal() != nullptr; });
    QTest::qWait(50);
    // Hidden sheets count here too: a second one must not even be built.
    EXPECT_EQ(window.findChildren<QWidget*>(QStringLiteral("billing.credits.sheet")).size(), 1);
    closeAppModal(window.findChild<QWidget*>(QStringLiteral("billing.credits.sheet")));
    waitUntil([&] { return view->currentModal() == nullptr; });

    // Wheel turns past the top of the page pull, and a full pull reads the
    // plans again; a turn down only scrolls.
    // The page may still be settling from the sheet's close: the button is
    // awaited on the page again.
    QScrollArea* scroll = nullptr;
    waitUntil([&] {
        // Climbs from the button to the scroll area around it. When a redraw removes the button,
        // the search starts over in the next round.
        for (QWidget* up = findButton(QStringLiteral("billing.credits.buy")); up && !scroll;
             up = up->parentWidget()) {
            scroll = qobject_cast<QScrollArea*>(up);
        }
        return scroll != nullptr;
    });
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->findChild<PullToRefresh*>(), nullptr);
    // A pull begins at the top of the page, so the bar is moved there first.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->minimum());
    const int reads = service.count("GET", "/api/v1/me/subscriptions");
    // Sends wheel events straight to the viewport. Qt reports 120 units for a notch, and a
    // positive value turns up, past the top.
    auto turn = [&](int notches) {
        const QPointF at(scroll->viewport()->width() / 2.0, 20);
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &wheel);
    };
    turn(-1);
    QTest::qWait(50);
    EXPECT_EQ(service.count("GET", "/api/v1/me/subscriptions"), reads) << "a turn down is no pull";
    // The turn down may have scrolled the page, so it goes back to the top before the pull.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->minimum());
    // Two notches up, 240 units in sum, have to be enough for a full pull.
    turn(1);
    turn(1);
    waitUntil([&] { return service.count("GET", "/api/v1/me/subscriptions") > reads; });
    EXPECT_GT(service.count("GET", "/api/v1/me/subscriptions"), reads);
    delete screen;
    setProfilePlanBuilder({});
}

// Covers three banners on three accounts: a cancelled plan that can be resumed, a scheduled
// change, and a plan billed on another platform.
TEST_F(PlanTabTest, TheBannerResumesOnceAndNamesAScheduledChange) {
    Json cancelled = withBundle(testing::billingSubscriptions("plus"), {{"status", "cancelled"}});
    // withBundle can add or replace fields but not remove them. Without the renewal date the
    // banner has to use its wording without a date.
    cancelled["subscriptions"][0].erase("renewal_date");
    const char* resume = "/api/v1/me/purchases/stripe/resume";
    ScriptedResponse slow = ScriptedResponse::json(200, {{"status", "active"}});
    // Holds the answer back until releaseStalled(), so the case can look at the banner while its
    // request is still under way.
    slow.stall = true;
    service.on("POST", resume, slow);
    open(1280, cancelled);
    EXPECT_EQ(
        text(QStringLiteral("billing.banner.text")),
        QStringLiteral("Your plan is cancelled. You’ll keep access until the end of your billing period."));
    click(findButton(QStringLiteral("billing.banner.resume")));
    waitUntil([&] { return service.count("POST", resume) == 1; });
    // The busy flag and a button that is present are awaited together, because the banner may be
    // drawn again when the flag changes.
    waitUntil([&] { return tab->bannerActionBusy() && findButton(QStringLiteral("billing.banner.resume")); });
    auto* busy = findButton(QStringLiteral("billing.banner.resume"));
    ASSERT_NE(busy, nullptr);
    EXPECT_FALSE(busy->isEnabled()) << "the banner's button waits for its answer";
    // Qt ignores click() on a disabled button, so this second press must not add a request.
    busy->click();
    service.releaseStalled();
    waitUntil([&] { return !tab->bannerActionBusy(); });
    EXPECT_EQ(service.count("POST", resume), 1) << "pressed twice, sent once";
    // Resuming uses a flag of its own, so the plan cards are not left blocked by it.
    EXPECT_FALSE(tab->planActionBusy()) << "the plan actions keep their own flag";
    delete tab;

    // A new account in a new tab: the pending change gives the banner another text and another
    // action.
    open(1280, withBundle(testing::billingSubscriptions("plus"), {{"pending_plan_id", "starter"}}));
    const QString switching = QStringLiteral("Switching to Starter at the end of your billing period.");
    waitUntil([&] { return text(QStringLiteral("billing.banner.text")) == switching; });
    EXPECT_EQ(text(QStringLiteral("billing.banner.text")), switching);
    waitUntil([&] { return findButton(QStringLiteral("billing.banner.cancel_change")) != nullptr; });
    EXPECT_NE(findButton(QStringLiteral("billing.banner.cancel_change")), nullptr);
    delete tab;

    // A plan from another platform that cannot be managed here gets a notice in place of an
    // action.
    open(390,
         withBundle(testing::billingSubscriptions("plus"), {{"platform", "apple"}, {"manageable", false}}));
    waitUntil([&] { return window.findChild<ElidedLabel*>(QStringLiteral("billing.banner.elsewhere")); });
    auto* notice = window.findChild<ElidedLabel*>(QStringLiteral("billing.banner.elsewhere"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(),
              QStringLiteral("You subscribed on another platform. Change or cancel your plan there."));
}

TEST_F(PlanTabTest, AnOverlappingPlanIsCancelledOnlyAfterTheQuestionAndItsRefusalIsWorded) {
    // This overlap names the cancel action and a chain id. The store plan next to it has neither,
    // so the request has to carry ch1.
    Json overlap = {{"provider", "stripe"},   {"chain_id", "ch1"},
                    {"plan_id", "plus"},      {"cadence", "monthly"},
                    {"action", "cancel"},     {"status", "active"},
                    {"auto_renewing", true},  {"renews_at", "2026-02-01T00:00:00Z"},
                    {"monthly_credits", 1000}};
    Json store = {
        {"provider", "apple"}, {"plan_id", "pro"}, {"cadence", "monthly"}, {"monthly_credits", 3000}};
    const char* cancel = "/api/v1/me/subscription/bundle/cancel";
    // The first confirmed cancellation succeeds and the second is refused with a code, so one case
    // sees both wordings.
    service.onSequence("POST", cancel,
                       {ScriptedResponse::json(200, {{"success", true}, {"ended", true}}),
                        ScriptedResponse::json(400, {{"code", "subscription_changed"}})});
    open(1280, withBundle(testing::billingSubscriptions("plus"), {{"overlapping_plans", {overlap, store}}}));
    auto cancelButton = [&]() -> QPushButton* {
        for (QPushButton* b : window.findChildren<QPushButton*>()) {
            // Matches parts of the name, as the middle of it depends on the plan. Disabled buttons
            // are skipped, so a wait on this lookup also waits for the action to be free.
            if (b->isVisible() && b->isEnabled() && b->objectName().contains(QStringLiteral("overlap")) &&
                b->objectName().endsWith(QStringLiteral(".action"))) {
                return b;
            }
        }
        return nullptr;
    };
    waitUntil([&] { return cancelButton() != nullptr; });
    click(cancelButton());
    // Declines the question first, and the count below must still be 0.
    ASSERT_TRUE(answerDialog(false));
    waitUntil([&] { return view->currentModal() == nullptr; });
    EXPECT_EQ(service.count("POST", cancel), 0) << "keeping the plan sends nothing";

    click(cancelButton());
    ASSERT_TRUE(answerDialog(true));
    const QString ended = QStringLiteral("Your plan has ended. Its unpaid renewal won’t be charged.");
    waitUntil([&] { return notices().contains(ended); });
    EXPECT_TRUE(notices().contains(ended));
    // The chain travels in the query of the request, not in its body.
    EXPECT_EQ(service.requests("POST", cancel).back().queryValue("chain_id"), "ch1");

    // The scripted subscriptions still list the overlap, so the button returns after the reload.
    // The press waits until the plan action has finished.
    waitUntil([&] { return cancelButton() != nullptr && !tab->planActionBusy(); });
    click(cancelButton());
    ASSERT_TRUE(answerDialog(true));
    const QString changed = QStringLiteral("Your plan changed. Check the updated options.");
    waitUntil([&] { return notices().contains(changed); });
    EXPECT_TRUE(notices().contains(changed));
    // The flag must also be released after a refusal, or the plan actions would stay blocked.
    EXPECT_FALSE(tab->planActionBusy());
}

// Lists the rentals as three, one and two numbers, with a bundle plan among them, so a sheet that
// neither sorts nor filters would fail.
Json rentalPlans() {
    return {{"plans",
             {{{"plan_id", "phone_rental_3"}, {"monthly_price", 12}},
              {{"plan_id", "phone_rental"}, {"monthly_price", 5}},
              {{"plan_id", "phone_rental_2"}, {"monthly_price", 9}},
              {{"plan_id", "pro"}, {"monthly_price", 39}}}}};
}

TEST_F(PlanTabTest, TheNumberPlansSheetSortsItsRowsAndAPlanOpensItsCheckout) {
    open(1280);
    // Comes after open(), which scripts an empty list of its own and would overwrite this one.
    serveNumberPlans(rentalPlans());
    waitUntil([&] {
        QWidget* card = visibleChild(QStringLiteral("billing.phone_rental"));
        return card && card->findChild<AppListTile*>();
    });
    openNumberPlans();
    const QString choose = QStringLiteral("billing.phone_rental.action.phone_rental_2");
    waitUntil([&] { return findButton(choose) != nullptr; });
    auto* sheet = window.findChild<QWidget*>(QStringLiteral("billing.phone_rental.sheet"));
    ASSERT_NE(sheet, nullptr);
    QList<int> rows;
    // The ids are listed from fewest to most numbers and their tops are collected in that order,
    // so a sorted list of tops means sorted rows.
    for (const char* id : {"phone_rental", "phone_rental_2", "phone_rental_3"}) {
        auto* row =
            sheet->findChild<QWidget*>(QStringLiteral("billing.phone_rental.row.") + QLatin1String(id));
        ASSERT_NE(row, nullptr) << id;
        rows << row->mapTo(sheet, QPoint()).y();
    }
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "fewer numbers first";
    // The service sent this bundle plan too, but the rental sheet must leave it out.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("billing.phone_rental.row.pro")), nullptr);

    service.on("POST", kCheckout,
               ScriptedResponse::json(200, {{"checkout_url", "https://checkout.stripe.com/c/pay/cs_9"}}));
    click(findButton(choose));
    waitUntil([&] { return !opened.isEmpty(); });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://checkout.stripe.com/c/pay/cs_9")));
    const Json body = service.requests("POST", kCheckout).back().json();
    // The account holds no rental yet, so choosing one goes straight to a checkout for that plan
    // id.
    EXPECT_EQ(body.value("product_id", ""), "phone_rental_2");
    EXPECT_EQ(body.value("billing_period", ""), "monthly");
}

TEST_F(PlanTabTest, ARefusedNumberPlanHidesTheOffer) {
    open(1280);
    serveNumberPlans(rentalPlans());
    waitUntil([&] { return visibleChild(QStringLiteral("billing.phone_rental")) != nullptr; });
    // Opens the sheet and waits for its smallest plan, since the rows may come after the sheet
    // itself.
    auto openSheet = [&] {
        openNumberPlans();
        waitUntil([&] { return findButton(QStringLiteral("billing.phone_rental.action.phone_rental")); });
    };
    openSheet();
    // The service refuses with a code, which has to become a sentence of its own and not a general
    // error.
    service.on("POST", kCheckout, ScriptedResponse::json(409, {{"code", "phone_rental_unavailable"}}));
    click(findButton(QStringLiteral("billing.phone_rental.action.phone_rental")));
    waitUntil([&] {
        return notices().contains(
            QStringLiteral("Velquin number plans aren’t available yet. You weren’t charged."));
    });
    EXPECT_TRUE(notices().contains(
        QStringLiteral("Velquin number plans aren’t available yet. You weren’t charged.")));
    // The sheet reports the refusal through its hook and the tab renders again; the card must then
    // be gone.
    waitUntil([&] { return visibleChild(QStringLiteral("billing.phone_rental")) == nullptr; });
    EXPECT_EQ(visibleChild(QStringLiteral("billing.phone_rental")), nullptr)
        << "a refusal hides the card while provisioning is not reported available";
}

// The account has two numbers and wants an old one back. Just the larger plan may be offered, and
// its press must ask about the slot before buying.
TEST_F(PlanTabTest, RestoreModeListsOnlyMoreNumbersAndChecksTheSlotFirst) {
    int checks = 0;
    bool needs = true;
    // The check is set outside this case and captures its locals by reference, so it has to be
    // removed on every way out, a failed assertion included.
    const auto reset = qScopeGuard([] { setNumberNeedsSlotCheck({}); });
    // Stands in for the real check, counts its calls and expects the id and generation from the
    // recovery handed over below.
    setNumberNeedsSlotCheck([&](QWidget*, QString id, QString generation) -> QCoro::Task<bool> {
        ++checks;
        EXPECT_EQ(id, QStringLiteral("pur_1"));
        EXPECT_EQ(generation, QStringLiteral("g2"));
        co_return needs;
    });
    Json subs = testing::billingSubscriptions();
    // Appended after the bundle, so the bundle stays the first entry of the list.
    subs["subscriptions"].push_back({{"group", "phone_rental"},
                                     {"plan_id", "phone_rental_2"},
                                     {"status", "active"},
                                     {"platform", "stripe"},
                                     {"renewal_date", "2026-02-01"}});
    open(390, subs);
    serveNumberPlans(rentalPlans());
    PlanTab::openPhoneRentalRestore(
        tab, {QStringLiteral("+1 555 0100"), QStringLiteral("g2"), QStringLiteral("pur_1")});
    const QString three = QStringLiteral("billing.phone_rental.action.phone_rental_3");
    waitUntil([&] { return findButton(three) != nullptr; });
    auto* sheet = window.findChild<QWidget*>(QStringLiteral("billing.phone_rental.sheet"));
    ASSERT_NE(sheet, nullptr);
    // With phone_rental_2 already held, the plans for one and two numbers add nothing and must be
    // missing; phone_rental_3 remains.
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("billing.phone_rental.row.phone_rental")), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("billing.phone_rental.row.phone_rental_2")), nullptr);
    EXPECT_NE(findButton(QStringLiteral("billing.phone_rental.restore_plans")), nullptr);

    // Changed after the sheet opened, so the answer that counts is the one given at the press.
    needs = false;
    click(findButton(three));
    waitUntil(
        [&] { return window.findChild<QWidget*>(QStringLiteral("billing.phone_rental.sheet")) == nullptr; });
    // A count of one shows that opening the sheet asked nothing and that the press asked once.
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(service.count("POST", kCheckout), 0) << "a number that no longer needs a slot buys nothing";
}

TEST_F(PlanTabTest, AnIntroductoryPriceReadsSubscribeAndOpensTheIntroCheckout) {
    serveProfile({{"user_id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    const char* first = "/api/v1/me/subscriptions/stripe-first-offer";
    // The plus price is right, the starter one is not: starter keeps its usual card.
    service.on("GET", first,
               ScriptedResponse::json(200, {{"eligible", true},
                                            {"offers",
                                             {testing::introOffer("plus", 1900, 1672),
                                              testing::introOffer("starter", 900, 800)}}}));
    open(1280);
    const QString plus = BillingIds::planButton("plus", "monthly", PlanCardAction::buy);
    // The card may first be drawn with its usual button, so the wait is for the wording that comes
    // with the offer.
    waitUntil([&] {
        return findButton(plus) && findButton(plus)->accessibleName() == QStringLiteral("Subscribe");
    });
    EXPECT_EQ(findButton(plus)->accessibleName(), QStringLiteral("Subscribe"));
    // The card leads with the reduced price, and the usual price moves to the line that says what
    // comes afterwards.
    EXPECT_TRUE(text(BillingIds::planPrice(QStringLiteral("plus"), QStringLiteral("monthly")))
                    .contains(QStringLiteral("16.72")));
    EXPECT_TRUE(text(QStringLiteral("billing.intro.then.plus")).contains(QStringLiteral("19.00")));
    auto* starter = findButton(BillingIds::planButton("starter", "monthly", PlanCardAction::buy));
    ASSERT_NE(starter, nullptr);
    EXPECT_NE(starter->accessibleName(), QStringLiteral("Subscribe")) << "a malformed price is no offer";
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("billing.intro.tax_note")), nullptr);

    // The first press is refused as expired. The second is accepted with amounts that agree: 1900
    // - 228 = 1672, the price on the card.
    service.onSequence(
        "POST", kCheckout,
        {ScriptedResponse::json(409, {{"code", "offer_expired"}}),
         ScriptedResponse::json(200, {{"currency", "usd"},
                                      {"amount_subtotal", 1900},
                                      {"discount_minor", 228},
                                      {"amount_total", 1672},
                                      {"checkout_url", "https://checkout.stripe.com/c/pay/cs_i"}})});
    // Counted before the press. selectBundle drops the cached prices after a failure, and this
    // number rising proves the new read.
    const int reads = service.count("GET", first);
    click(findButton(plus));
    const QString failed = QStringLiteral("Couldn’t complete that step. Refresh the Plan tab and try again.");
    waitUntil([&] { return notices().contains(failed); });
    EXPECT_TRUE(notices().contains(failed));
    waitUntil([&] { return service.count("GET", first) > reads; });
    EXPECT_GT(service.count("GET", first), reads) << "a refused checkout fetches the prices again";
    EXPECT_TRUE(opened.isEmpty());

    // The reload redraws the cards, so the button is awaited again before the second press.
    waitUntil([&] { return findButton(plus) && findButton(plus)->isEnabled() && !view->currentModal(); });
    click(findButton(plus));
    waitUntil([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://checkout.stripe.com/c/pay/cs_i")));
    const Json body = service.requests("POST", kCheckout).back().json();
    // The request insists on the first offer and repeats the price shown, 1672 in minor units, so
    // the service can compare it with its own.
    EXPECT_EQ(body.value("require_first_offer", false), true);
    EXPECT_EQ(body.value("expected_offer_amount_minor", 0), 1672);
}

TEST_F(PlanTabTest, TheSwitchOfferIsReservedThenLeadsToTheStore) {
    serveProfile({{"user_id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    Json offer = testing::introOffer("pro", 3900, 3432);
    // Adds the state of the switch to the plain offer: a store plan still renewing, and an offer
    // not reserved yet.
    offer.update({{"eligible", true},
                  {"source_provider", "apple"},
                  {"state", "turn_off_renewal"},
                  {"paid_through", "2027-03-01T10:00:00Z"},
                  {"reserved", false}});
    // Differs from the first answer by one flag, so the change of the button below can be put down
    // to the reservation.
    Json reserved = offer;
    reserved["reserved"] = true;
    const char* path = "/api/v1/me/subscriptions/stripe-switch-offer";
    service.on("GET", path, ScriptedResponse::json(200, offer));
    open(390,
         withBundle(testing::billingSubscriptions("pro"), {{"platform", "apple"}, {"manageable", false}}));
    const QString action = QStringLiteral("billing.switch_offer.action");
    waitUntil([&] { return findButton(action) != nullptr; });
    EXPECT_EQ(findButton(action)->accessibleName(), QStringLiteral("Reserve offer"));
    // Without a close button the card cannot be dismissed here.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("billing.switch_offer.close")), nullptr)
        << "on the plan tab the card acts in place";

    service.on("POST", std::string(path) + "/reserve", ScriptedResponse::json(200, reserved));
    // Both the reservation and later reads report the offer as reserved, so a reload does not turn
    // the button back.
    service.on("GET", path, ScriptedResponse::json(200, reserved));
    click(findButton(action));
    // The same button moves on to its next step, so its new wording is what tells that the
    // reservation went through.
    waitUntil([&] {
        return findButton(action) &&
               findButton(action)->accessibleName() == QStringLiteral("Manage in App Store");
    });
    EXPECT_EQ(service.count("POST", std::string(path) + "/reserve"), 1);
    EXPECT_TRUE(text(QStringLiteral("billing.switch_offer.stage"))
                    .startsWith(QStringLiteral("Turn off renewal in App Store.")));
    // The second press leaves the app. Just the host is checked, which leaves the rest of the
    // store's address free.
    click(findButton(action));
    waitUntil([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened.first().host(), QStringLiteral("apps.apple.com"));
}

// Puts the banner, the switch offer and the number plans on one tab, and draws them in six
// combinations of theme, width and language.
TEST_F(PlanTabTest, TheBannerOfferAndNumberPlansRenderInEveryForm) {
    const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    serveProfile({{"user_id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
    Json offer = testing::introOffer("pro", 3900, 3432);
    offer.update({{"eligible", true},
                  {"source_provider", "google"},
                  {"state", "waiting_for_expiry"},
                  {"paid_through", "2027-03-01T10:00:00Z"},
                  {"reserved", true}});
    service.on("GET", "/api/v1/me/subscriptions/stripe-switch-offer", ScriptedResponse::json(200, offer));
    // The pending change makes the banner appear above the cards.
    const Json subs = withBundle(testing::billingSubscriptions("plus"), {{"pending_plan_id", "starter"}});
    // One form to draw. The locale is a tag, because it is parsed into the window's language
    // below.
    struct Form {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    } forms[] = {{"light-1280", Brightness::light, 1280, "en"}, {"dark-390", Brightness::dark, 390, "en"},
                 {"de-1280", Brightness::light, 1280, "de"},    {"de-390", Brightness::dark, 390, "de"},
                 {"ar-390", Brightness::light, 390, "ar"},      {"ar-1280", Brightness::dark, 1280, "ar"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const bool rtl = QString::fromLatin1(form.locale) == QStringLiteral("ar");
        // Theme, language and direction go onto the window before open(), so the new tab is drawn
        // with them from the start.
        AppTheme::apply(&window, AppTheme::forBrightness(form.brightness));
        installLocalizationScope(
            &window, lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(form.locale))));
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        open(form.width, subs);
        serveNumberPlans(rentalPlans());
        // Offer and number plans come from separate reads, so each gets a wait of its own.
        waitUntil([&] { return findButton(QStringLiteral("billing.switch_offer.action")) != nullptr; });
        waitUntil([&] { return visibleChild(QStringLiteral("billing.phone_rental")) != nullptr; });
        auto* banner = window.findChild<QWidget*>(QStringLiteral("billing.banner"));
        ASSERT_NE(banner, nullptr);
        if (!dir.isEmpty()) {
            // The tab at its whole height, as the page's scrolling column holds it.
            const int w = tab->width();
            // Takes the larger of the present height and the height the content needs at this
            // width, so the image holds the whole tab without shrinking it.
            tab->resize(w, std::max(tab->height(), tab->hasHeightForWidth() ? tab->heightForWidth(w)
                                                                            : tab->sizeHint().height()));
            QApplication::processEvents();
            QDir().mkpath(dir);
            tab->grab().save(
                QDir(dir).filePath(QStringLiteral("plan-extra-%1.png").arg(QLatin1String(form.name))));
            // Back to the usual height before the sheet opens, so the saved image does not change
            // what the checks below see.
            tab->resize(w, 900);
        }
        openNumberPlans();
        waitUntil([&] {
            return findButton(QStringLiteral("billing.phone_rental.action.phone_rental_3")) != nullptr;
        });
        auto* choose = findButton(QStringLiteral("billing.phone_rental.action.phone_rental_3"));
        ASSERT_NE(choose, nullptr);
        // The end is on the left from right to left and on the right otherwise, so the centre of
        // the button is compared with the middle of the window for both.
        EXPECT_EQ(rtl, choose->mapTo(&window, choose->rect().center()).x() < window.width() / 2)
            << "the action sits at the end";
        if (!dir.isEmpty()) {
            window.grab().save(
                QDir(dir).filePath(QStringLiteral("rental-sheet-%1.png").arg(QLatin1String(form.name))));
        }
        // Sheet and tab are removed before the next form, since the same window is used again with
        // another theme and language.
        closeAppModal(window.findChild<QWidget*>(QStringLiteral("billing.phone_rental.sheet")));
        waitUntil([&] { return view->currentModal() == nullptr; });
        delete tab;
    }
}

} // namespace
} // namespace velquin
