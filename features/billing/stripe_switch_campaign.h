#pragma once

// The web billing offer card. On the plan tab it acts in place (reserve,
// open the store's subscription page, refresh, check out); on another page
// with an open-plans action it only advertises the offer and leads there.

#include "core/widgets/screen_base.h"
#include "features/billing/stripe_switch_offer.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace velquin {

class StripeSwitchAccountOffer;

class StripeSwitchCampaign : public ScreenBase {
    Q_OBJECT
public:
    explicit StripeSwitchCampaign(std::function<void()> openPlans = {}, QWidget* parent = nullptr);

protected:
    void build() override;

private:
    std::function<void()> openPlans_;
    QString userId_;
    QPointer<StripeSwitchAccountOffer> card_;
    QVBoxLayout* column_;
};

// One user's card; a new user gets a new card.
class StripeSwitchAccountOffer : public ScreenBase {
    Q_OBJECT
public:
    StripeSwitchAccountOffer(QString userId, PlanChangePlatform platform, std::function<void()> openPlans,
                             QWidget* parent = nullptr);
    bool busy() const { return busy_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void refresh();
    void act(StripeSwitchOffer offer);
    void watchFirstOffer();
    bool advertising() const { return static_cast<bool>(openPlans_); }

    QString userId_;
    PlanChangePlatform platform_;
    std::function<void()> openPlans_;
    bool dismissed_ = false;
    bool busy_ = false;
    std::exception_ptr lastError_;
    bool watching_ = false;
    AsyncValue<std::optional<StripeSwitchOffer>> offer_ =
        AsyncValue<std::optional<StripeSwitchOffer>>::loading();
    std::optional<AsyncValue<std::vector<StripeIntroPrice>>> firstPrices_;
    std::optional<bool> firstImpression_;
    std::optional<bool> switchImpression_;
    std::vector<ProviderSubscription> lazyWatches_;
    bool firstWatched_ = false;
    bool switchImpressionWatched_ = false;
    QVBoxLayout* column_;
    QPointer<QWidget> shown_;
};

} // namespace velquin
