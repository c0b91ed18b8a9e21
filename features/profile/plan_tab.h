#pragma once

// The plan tab of "/profile": the credits hero, the account notices, the
// plans as cards with a monthly/yearly switch, and the hosted billing row.
// A card's button opens the plan-change sheet or the hosted checkout in the
// system browser; the hero's button opens the credit purchase sheet.

#include "core/models/billing_catalogue.h"
#include "core/models/plan_change.h"
#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/plan_tile_decision.h"
#include "features/billing/stripe_switch_offer.h"
#include "features/numbers/number_actions.h"

#include <QPointer>
#include <QRect>
#include <QUrl>

#include <functional>
#include <optional>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class PullToRefresh;

// Whether a released number needs a number slot to be restored (the asking
// page, purchase id, generation). The numbers feature registers the real
// check; until it does, every restore counts as needing one.
using NumberNeedsSlotCheck = std::function<QCoro::Task<bool>(QWidget*, QString, QString)>;
void setNumberNeedsSlotCheck(NumberNeedsSlotCheck check);
// Asks the registered check; true when none is registered.
QCoro::Task<bool> numberStillNeedsSlot(QWidget* page, QString purchaseId, QString generation);

class PlanTab : public ScreenBase {
    Q_OBJECT
public:
    explicit PlanTab(bool placeholder, QWidget* parent = nullptr);
    ~PlanTab() override;

    // The profile screen's plan content.
    static void install();

    bool yearlyView() const { return yearly_.value_or(false); }
    bool planActionBusy() const { return busy_; }
    bool bannerActionBusy() const { return bannerBusy_; }
    // Invalidates the billing data; the tab redraws from fresh answers.
    void refreshPlanData(bool refreshNumbers = true);
    // The number plans; recovery opens them in restore mode.
    void openPhoneRentalSheet(std::optional<PhoneRentalRecovery> recovery = std::nullopt);
    // Restore mode over another page of the profile (the numbers tab): the
    // plan actions run on a hidden tab held by that page.
    static void openPhoneRentalRestore(QWidget* context, const PhoneRentalRecovery& recovery);
    // Opens the purchase sheet once, on the tab; a second call while it shows does nothing.
    QCoro::Task<void> openCreditPurchase();

protected:
    void build() override;
    void retranslate() override { render(); }
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Restore {
        QString purchaseId;
        QString generation;
    };
    void render();
    void attachPullToRefresh();
    void watchOptions();
    QWidget* creditsHero();
    QWidget* plansSection();
    QWidget* planCard(const Bundle& plan, const std::optional<PlanTileDecision>& decision, bool inGrid);
    std::optional<PlanTileDecision> tileDecisionFor(const Bundle& plan) const;
    std::vector<Bundle> offeredPlans() const;
    void selectBundle(Bundle plan, std::optional<StripeIntroPrice> intro = std::nullopt);
    void watchIntroPrices();
    // The first offer's price of a plan at the shown cadence.
    std::optional<StripeIntroPrice> introFor(const Bundle& plan) const;
    void onPlanTileTap(QString group, QString planId, PlanTileDecision decision);
    QCoro::Task<void> handlePlanChangeResult(QString group, std::optional<PlanChangeFlowResult> result,
                                             QString planName, std::optional<BillingCadence> cadence,
                                             std::optional<QString> listPrice);
    QCoro::Task<bool> restoreNeedsSlot();
    void offerNumberProvision(qint64 count);
    void openChangeInvoice(QUrl url);
    // The plan-action busy flag: one undo, resume or cancellation at a time.
    ProviderContainer* beginPlanAction();
    void undoPendingChange(QString group, ProfileSubscription subscription, bool forRestore = false);
    QWidget* stripeBanner(const std::optional<ProfileSubscription>& bundle);
    // The banner's two actions, under their own busy flag.
    void runBannerAction(bool resume);
    std::optional<OverlappingPlan> shownOverlappingPlan(const std::optional<ProfileSubscription>& sub) const;
    void resumeProviderSwitch(QString group, ProfileSubscription subscription);
    void cancelOverlappingPlan(QString group, OverlappingPlan plan);
    std::optional<Restore> restoreTarget() const;
    // Once a change pressed on a card by the keyboard is saved, the card is
    // drawn again with another button (often a disabled "Scheduled change"
    // or "Current plan"): the keyboard stays in that card.
    void keepKeyboardInCard(const QString& planId, const QString& pressed);
    void giveKeyboardToCard();

    bool placeholder_;
    bool watching_ = false;
    AsyncValue<SubscriptionsData> subscriptions_ = AsyncValue<SubscriptionsData>::loading();
    AsyncValue<std::vector<Bundle>> bundles_ = AsyncValue<std::vector<Bundle>>::loading();
    std::optional<AsyncValue<ChangeOptions>> options_;
    ProviderSubscription optionsWatch_;
    std::optional<bool> yearly_;
    bool busy_ = false;
    bool bannerBusy_ = false;
    bool creditSheetOpen_ = false;
    bool subscriptionsLogged_ = false;
    bool catalogueLogged_ = false;
    bool compact_ = false;
    int columns_ = 0;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> shown_;
    // Kept across redraws: its dismissal, busy mark and last error are its own.
    QPointer<QWidget> campaign_;
    // The spinner over the scrolling page that holds the tab.
    QPointer<PullToRefresh> pull_;
    QPointer<QScrollArea> scroll_;
    QString userId_;
    std::vector<StripeIntroPrice> introPrices_;
    ProviderSubscription introWatch_;
    QString introUser_;
    // The card the keyboard goes back to once it is drawn without the
    // button pressed on it (named), while the keyboard has not moved on.
    QString keyboardCard_;
    QString keyboardPressed_;
    QPointer<QObject> keyboardCardExpiry_;
    static constexpr int kKeyboardCardMs = 5000;
    static constexpr int kKeyboardCardRetryMs = 25;
    static constexpr int kKeyboardCardHeldTries = 8;
    int keyboardCardHeld_ = 0;
    // Any other control that held the keyboard gets it back from the redraw
    // (disabled while its request runs, enabled again once it failed).
    RebuildFocus focus_{this};
    bool busyDrawn_ = false;
    QRect actionPlace_;
};

} // namespace velquin
