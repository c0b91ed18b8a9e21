/*
 * Shows the web billing offer to the current user and carries out the step its stage calls for.
 * The outer widget follows the profile and swaps in a fresh inner card when the user id changes.
 * The inner card keeps what its providers deliver in fields, and each change rebuilds the whole
 * content from those fields. A press runs one asynchronous step, after which the offer is
 * invalidated and read again, so the next stage comes from the server and is not worked out here.
 */
#include "features/billing/stripe_switch_campaign.h"

#include "core/constants/icon_glyphs.h"
#include "core/constants/web_hosts_settings.h"
#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/format_exception.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/billing_outcomes.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

using billing_blocks::column;
using billing_blocks::textTheme;
using billing_blocks::wrapped;

// Everything other than Apple is named Google Play. This holds because StripeSwitchOffer::parse
// refuses an offer whose source is Stripe.
QString storeName(BillingProvider source) {
    return source == BillingProvider::apple ? QStringLiteral("App Store") : QStringLiteral("Google Play");
}

} // namespace

StripeSwitchCampaign::StripeSwitchCampaign(std::function<void()> openPlans, QWidget* parent)
    : ScreenBase(parent), openPlans_(std::move(openPlans)) {
    setObjectName(QStringLiteral("billing.switch_offer"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until a user id arrives, so a surface without the offer, where build() returns
    // early, takes no room on the page.
    hide();
}

void StripeSwitchCampaign::build() {
    ProviderContainer* c = container();
    // The surface is read once and not watched, so a later change of platform does not rebuild
    // this widget.
    const std::optional<PlanChangePlatform> surface = c ? c->read(stripeSwitchSurfaceProvider) : std::nullopt;
    if (!surface) {
        return;
    }
    watch(profileProvider, [this, surface](const AsyncValue<BasicProfile>& value) {
        const QString id = value.value ? value.value->userId : QString();
        // A profile reload with the same id keeps the card, and with it the dismissed and busy
        // state. Going from "a" to "b" replaces it, and going from "a" to no profile removes it.
        // The check on card_ lets the same id build a card again if the old one is gone.
        if (id == userId_ && (card_ || id.isEmpty())) {
            return;
        }
        userId_ = id;
        if (card_) {
            // Deletion waits for the event loop, so the old card is hidden at once to keep it from
            // showing beside its successor.
            card_->hide();
            card_->deleteLater();
        }
        if (id.isEmpty()) {
            hide();
            return;
        }
        card_ = new StripeSwitchAccountOffer(id, *surface, openPlans_);
        column_->addWidget(card_);
        show();
    });
}

StripeSwitchAccountOffer::StripeSwitchAccountOffer(QString userId, PlanChangePlatform platform,
                                                   std::function<void()> openPlans, QWidget* parent)
    : ScreenBase(parent), userId_(std::move(userId)), platform_(platform), openPlans_(std::move(openPlans)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
}

void StripeSwitchAccountOffer::build() {
    // render() does nothing before this point, so a retranslate() that comes before build() draws
    // nothing.
    watching_ = true;
    // Back in the foreground: the store may have moved the offer on.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refresh();
        }
    });
    watch(stripeSwitchOfferProvider(userId_),
          [this](const AsyncValue<std::optional<StripeSwitchOffer>>& value) {
              offer_ = value;
              render();
          });
}

// Drops the offer and the first prices so that they load again. The impression providers are left
// out on purpose of this list: invalidating them would send another claim to the server.
void StripeSwitchAccountOffer::refresh() {
    if (ProviderContainer* c = container()) {
        c->invalidate(stripeSwitchOfferProvider(userId_));
        c->invalidate(stripeFirstPricesProvider(userId_));
    }
}

// Called from render() once there is no switch offer to show. Watching the impression provider is
// what sends the claim, so this must not run for a card that would not advertise.
void StripeSwitchAccountOffer::watchFirstOffer() {
    ProviderContainer* c = container();
    if (firstWatched_ || !c) {
        return;
    }
    // Set before the watches start, because their callbacks call render(), which can come back
    // here and would otherwise subscribe twice.
    firstWatched_ = true;
    lazyWatches_.push_back(c->watch(stripeFirstPricesProvider(userId_), this,
                                    [this](const AsyncValue<std::vector<StripeIntroPrice>>& value) {
                                        firstPrices_ = value;
                                        render();
                                    }));
    lazyWatches_.push_back(
        c->watch(stripeFirstImpressionProvider(userId_), this, [this](const AsyncValue<bool>& value) {
            firstImpression_ = value.value;
            render();
        }));
}

// Rebuilds the content from the fields. It can run from a click on a button inside the old
// content, so that content is hidden and deleted later; deleting it here would destroy the button
// while it is still sending its signal.
void StripeSwitchAccountOffer::render() {
    if (!watching_) {
        return;
    }
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textTheme(this);
    const QString tag = localeTagOf(this);
    // The outer optional is empty without data and the inner one when there is no offer. Both
    // become an empty offer here, so the loading case has to be told apart through offer_ below.
    const std::optional<StripeSwitchOffer> offer = offer_.value ? *offer_.value : std::nullopt;
    // Hidden first, so each early return below leaves the card hidden. Only the last line shows it
    // again.
    setVisible(false);
    if (dismissed_) {
        return;
    }
    // The body joins the card only at the end, so every early return from here on must delete it.
    QWidget* body = column(DesignTokens::kSpace8);
    auto* v = static_cast<QVBoxLayout*>(body->layout());
    auto heading = [&](const QString& title) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* label = wrapped(title, text.titleMedium, &AppColors::textPrimary);
        label->setHeading(true);
        label->setObjectName(QStringLiteral("billing.switch_offer.title"));
        h->addWidget(label, 1);
        if (advertising()) {
            auto* close =
                new AuthActionButton(AuthActionButton::Kind::text,
                                     QStringLiteral("billing.switch_offer.close"), icon_glyphs::close);
            close->setToolTip(t.commonClose());
            close->setAccessibleName(t.commonClose());
            connect(close, &QPushButton::clicked, this, [this] {
                dismissed_ = true;
                render();
            });
            h->addWidget(close, 0, Qt::AlignTop);
        }
        v->addWidget(row);
    };
    auto button = [&](const QString& label, std::function<void()> run) {
        auto* b =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("billing.switch_offer.action"));
        b->setLabel(label);
        // render() runs again when busy_ changes, which is how the buttons become disabled during
        // a step and enabled after it.
        b->setEnabled(!busy_);
        connect(b, &QPushButton::clicked, this, std::move(run));
        v->addWidget(b, 0, Qt::AlignLeading);
    };

    if (!offer) {
        // While the switch offer is still loading, the first offer is not watched, so its
        // impression is not claimed before it is known which offer applies.
        if (!advertising() || offer_.isLoading()) {
            delete body;
            return;
        }
        watchFirstOffer();
        // An empty optional and false both differ from true, so a pending, failed or refused claim
        // keeps the offer hidden.
        if (!firstPrices_ || !firstPrices_->value || firstPrices_->value->empty() ||
            firstImpression_ != true) {
            delete body;
            return;
        }
        heading(t.stripeFirstTitle());
        const auto& prices = *firstPrices_->value;
        // Only the cadences present matter here: two monthly prices for different plans still give
        // one monthly line.
        const bool monthly = std::any_of(prices.begin(), prices.end(), [](const StripeIntroPrice& p) {
            return p.targetCadence == BillingCadence::monthly;
        });
        const bool yearly = std::any_of(prices.begin(), prices.end(), [](const StripeIntroPrice& p) {
            return p.targetCadence == BillingCadence::yearly;
        });
        if (monthly) {
            v->addWidget(wrapped(t.stripeSwitchTitle(), text.bodyMedium, &AppColors::textSecondary));
        }
        if (yearly) {
            v->addWidget(wrapped(t.stripeSwitchYearTitle(), text.bodyMedium, &AppColors::textSecondary));
        }
        button(t.stripeSwitchView(), [this] { openPlans_(); });
    } else {
        if (advertising()) {
            ProviderContainer* c = container();
            if (!switchImpressionWatched_ && c) {
                // Set before the watch for the same reason as in watchFirstOffer(): its callback
                // renders again.
                switchImpressionWatched_ = true;
                lazyWatches_.push_back(c->watch(stripeSwitchImpressionProvider(userId_), this,
                                                [this](const AsyncValue<bool>& value) {
                                                    switchImpression_ = value.value;
                                                    render();
                                                }));
            }
            if (offer->reserved || switchImpression_ != true) {
                delete body;
                return;
            }
        }
        const bool yearly = offer->price.targetCadence == BillingCadence::yearly;
        heading(yearly ? t.stripeSwitchYearTitle() : t.stripeSwitchTitle());
        const QString plan = planDisplayName(t, offer->price.targetPlanId);
        v->addWidget(wrapped(yearly ? t.stripeSwitchYearTerms(plan) : t.stripeSwitchTerms(plan),
                             text.bodyMedium, &AppColors::textSecondary));
        auto* price =
            wrapped(t.stripeSwitchPrice(formatMinorAmount(offer->price.offerAmountMinor, "USD", tag),
                                        formatMinorAmount(offer->price.listAmountMinor, "USD", tag)),
                    text.bodyMedium, &AppColors::textPrimary);
        price->setObjectName(QStringLiteral("billing.switch_offer.price"));
        v->addWidget(price);
        const QString store = storeName(offer->sourceProvider);
        if (!advertising() && offer->stage != StripeSwitchStage::ready) {
            if (!offer->reserved) {
                v->addWidget(
                    wrapped(t.stripeSwitchReserveTerms(), text.bodySmall, &AppColors::textSecondary));
            } else {
                v->addWidget(wrapped(t.stripeSwitchReserved(), text.bodySmall, &AppColors::textSecondary));
                const QString date = formatLongDateTime(offer->paidThrough.toDateTime().toLocalTime(), tag);
                const QString stage =
                    offer->stage == StripeSwitchStage::turnOffRenewal     ? t.stripeSwitchRenewal(store, date)
                    : offer->stage == StripeSwitchStage::waitingForExpiry ? t.stripeSwitchWaiting(date)
                                                                          : t.stripeSwitchVerifying(store);
                auto* stageLine = wrapped(stage, text.bodySmall, &AppColors::textSecondary);
                stageLine->setObjectName(QStringLiteral("billing.switch_offer.stage"));
                v->addWidget(stageLine);
            }
        }
        // The error stays over later renders until the next act() clears it. A known refusal
        // brings its own text and tone, while any other failure gets the general text in the error
        // colour.
        if (lastError_) {
            const std::optional<OutcomeMessage> refusal = checkoutRefusalMessage(lastError_, t);
            const bool error = !refusal || refusal->tone == OutcomeTone::error;
            auto* message = wrapped(refusal ? refusal->text : t.stripeSwitchFailed(), text.bodySmall,
                                    error ? &AppColors::error : &AppColors::textSecondary);
            message->setObjectName(QStringLiteral("billing.switch_offer.error"));
            message->setAccessibleName(message->text());
            v->addWidget(message);
            // The message appears without taking focus, so the alert event is what makes a screen
            // reader announce it.
            QAccessibleEvent event(message, QAccessible::Alert);
            QAccessible::updateAccessibility(&event);
        }
        if (advertising()) {
            button(t.stripeSwitchView(), [this] { openPlans_(); });
        } else {
            QString label;
            // These cases follow the same order as the branches in act(), and both must change
            // together. A reserved offer that is waiting for expiry matches no branch there, so
            // its press only refreshes.
            if (offer->stage == StripeSwitchStage::ready) {
                label = t.planChangeSwitchCheckout();
            } else if (!offer->reserved) {
                label = t.stripeSwitchReserve();
            } else if (offer->stage == StripeSwitchStage::turnOffRenewal) {
                label = offer->sourceProvider == BillingProvider::apple ? t.billingManageAppStore()
                                                                        : t.billingManageGooglePlay();
            } else {
                label = t.deviceNotificationsRefresh();
            }
            // The button keeps a copy, so a press acts on the offer the user saw even if offer_
            // has been replaced since.
            const StripeSwitchOffer shown = *offer;
            button(label, [this, shown] { act(shown); });
        }
    }
    auto* card = new AppCard(body);
    card->setObjectName(QStringLiteral("billing.switch_offer.card"));
    auto* holder = column(0);
    holder->layout()->addWidget(card);
    // The space below belongs to the holder, so it disappears together with the card.
    static_cast<QVBoxLayout*>(holder->layout())->addSpacing(DesignTokens::kSpace16);
    shown_ = holder;
    column_->addWidget(holder);
    setVisible(true);
}

// Runs one step for the offer's stage. The offer is taken by value because the task goes on after
// the click handler has returned. A second press while busy is ignored.
void StripeSwitchAccountOffer::act(StripeSwitchOffer offer) {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    busy_ = true;
    lastError_ = nullptr;
    render();
    tasks().start([this, c, offer](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            // The API and the launcher are held in locals, so they can be used after a wait
            // without touching the card, which may be gone by then.
            std::shared_ptr<StripeSwitchApi> api = c->read(stripeSwitchApiProvider);
            const StripeSwitchLauncher launch = c->read(stripeSwitchLauncherProvider);
            if (offer.stage == StripeSwitchStage::ready) {
                auto asking = api->checkout(platform_, offer);
                const QUrl url = co_await asking;
                // The checkout page is opened only if the guard still holds once the link has
                // arrived.
                if (guard) {
                    auto opening = launch(url);
                    if (!co_await opening) {
                        throw StateError(QStringLiteral("Checkout did not open"));
                    }
                }
            } else if (!offer.reserved) {
                auto reserving = api->reserve(platform_);
                const std::optional<StripeSwitchOffer> reserved = co_await reserving;
                // An answer without a reserved offer counts as a failure even though the request
                // itself succeeded.
                if (!reserved || !reserved->reserved) {
                    throw StateError(QStringLiteral("Offer was not reserved"));
                }
            } else if (offer.stage == StripeSwitchStage::turnOffRenewal) {
                const QUrl page(QString::fromLatin1(offer.sourceProvider == BillingProvider::apple
                                                        ? VELQUIN_APP_STORE_SUBSCRIPTIONS_URL
                                                        : VELQUIN_GOOGLE_PLAY_SUBSCRIPTIONS_URL));
                auto opening = launch(page);
                if (!co_await opening) {
                    throw StateError(QStringLiteral("Subscription manager did not open"));
                }
            }
        } catch (...) {
            // Kept instead of handled here, so success and failure share the guard check and the
            // clean-up below.
            failure = std::current_exception();
        }
        // No member may be touched past this point once the guard has gone.
        if (!guard) {
            co_return;
        }
        if (failure) {
            lastError_ = failure;
            if (isCheckoutAlreadyPaid(failure)) {
                // The server says it is already paid, so the local subscriptions are stale. The
                // offer and first price providers watch them and load again too.
                c->invalidate(subscriptionsProvider);
            }
        }
        busy_ = false;
        refresh();
        // Needed even if the offer comes back unchanged, because busy_ and lastError_ have
        // changed.
        render();
    });
}

} // namespace velquin
