/*
 * Builds the credit-pack and usage-rate sheets and carries a pack purchase from the pressed price
 * button to the notice that ends it. Both sheets hold a ProviderList, which redraws its rows
 * whenever the watched provider reports a new state. Pressing a price closes the sheet first and
 * then starts the purchase on the owner's task scope, so the work does not hang on the sheet's
 * widgets. A BlockingProgress covers that wait and closes before a notice appears. Purchases
 * against the same API base URL share one journal handle, kept in a static map.
 */
#include "features/profile/credit_sheets.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/models/billing_json.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_base.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/billing_blocks.h"
#include "features/billing/plan_change_runner.h"
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/plan_tab_rules.h"
#include "features/profile/stripe_credit_pack_checkout_store.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QMap>
#include <QVBoxLayout>

namespace velquin {

namespace {

using billing_blocks::column;
using billing_blocks::textTheme;

constexpr int kSpinnerSize = 32;

// The dialog's content; it refuses every dismissal but its own close.
class ProgressContent : public QWidget, public ModalDismissGuard {
public:
    ProgressContent() {
        setObjectName(QStringLiteral("billing.progress"));
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace24, DesignTokens::kSpace24,
                              DesignTokens::kSpace24);
        v->addWidget(new AuthButtonSpinner(kSpinnerSize), 0, Qt::AlignCenter);
    }
    // BlockingProgress::close is the way out. Returning true here would let Escape take the
    // spinner away while the service is still being asked.
    bool mayDismiss() const override { return false; }
};

// A sheet's list that follows one provider: placeholder, error with retry, or rows.
template <typename T> class ProviderList : public ScreenBase {
public:
    using Rows = std::function<QWidget*(const T&, ProviderList*)>;
    // Keeps just a reference to the provider, which must therefore outlive the list. The rows
    // callback receives the list as its second argument, so it can read theme and language from a
    // widget inside the sheet.
    ProviderList(const FutureProvider<T>& provider, Rows rows, std::function<QWidget*()> placeholder)
        : provider_(provider), rows_(std::move(rows)), placeholder_(std::move(placeholder)) {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void build() override {
        watch(provider_, [this](const AsyncValue<T>& value) {
            value_ = value;
            render();
        });
    }
    void retranslate() override { render(); }

private:
    // Swaps the shown child for one that fits the stored state, both for a new state and for a new
    // language. A value wins over an error: a state holding both shows its rows. With neither,
    // which is also how value_ starts, the placeholder stands in.
    void render() {
        // deleteLater leaves the old child in place until control returns to the event loop, so it
        // is hidden at once or both would show. The delay also matters when the retry button
        // inside that child led here, as its click handler may still be running.
        if (shown_) {
            shown_->hide();
            shown_->deleteLater();
        }
        ProviderContainer* c = container();
        if (value_.value) {
            shown_ = rows_(*value_.value, this);
        } else if (value_.hasError()) {
            // provider_ is a reference, so &provider_ is the address of the provider itself and
            // not of a member of this list. The retry handler therefore needs nothing from the
            // list.
            shown_ = new RecoveryErrorView(value_.error, [c, p = &provider_] {
                if (c) {
                    c->invalidate(*p);
                }
            });
        } else {
            shown_ = placeholder_();
        }
        layout()->addWidget(shown_);
    }

    const FutureProvider<T>& provider_;
    Rows rows_;
    std::function<QWidget*()> placeholder_;
    AsyncValue<T> value_ = AsyncValue<T>::loading();
    QPointer<QWidget> shown_;
};

QWidget* pricedRowsPlaceholder() {
    QList<QWidget*> rows;
    for (int i = 0; i < 4; ++i) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                              DesignTokens::kSpace12);
        QWidget* texts = column(DesignTokens::kSpace6);
        texts->layout()->addWidget(new SkeletonLine(120));
        texts->layout()->addWidget(new SkeletonLine(90, 10));
        h->addWidget(texts, 1);
        h->addWidget(new SkeletonLine(72, 32, 16));
        rows << row;
    }
    return new ShimmerLoading(AppCard::group(rows, 0));
}

// owner is the screen that runs the purchase; list is the widget inside the sheet, used for theme,
// number format and closing.
QWidget* packRow(ScreenBase* owner, QWidget* list, const CreditPack& pack, bool best,
                 const AppLocalizations& t, const QString& tag) {
    const AppTextTheme& text = textTheme(list);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                          DesignTokens::kSpace12);
    h->setSpacing(DesignTokens::kSpace12);
    QWidget* texts = column(DesignTokens::kSpace2);
    auto* titleRow = new QWidget;
    auto* th = new QHBoxLayout(titleRow);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(DesignTokens::kSpace8);
    th->addWidget(
        new ElidedLabel(formatCredits(list, pack.creditAmount), text.titleMedium, &AppColors::textPrimary));
    if (best) {
        auto* badge = new AppStatusBadge(
            {.label = t.profileBestValue(), .color = [](const AppColors& c) { return c.success; }});
        badge->setObjectName(QStringLiteral("billing.credit_pack.best_value"));
        th->addWidget(badge);
    }
    th->addStretch(1);
    texts->layout()->addWidget(titleRow);
    if (const auto perDollar = plan_tab::creditsPerDollar(pack)) {
        auto* line = new ElidedLabel(
            t.profileScreenCreditsPerDollar(formatCount(list, *perDollar), plan_tab::formatUsd(1, tag, true)),
            text.bodySmall, &AppColors::textSecondary);
        texts->layout()->addWidget(line);
    }
    h->addWidget(texts, 1);
    const QString price = plan_tab::formatUsd(pack.price, tag);
    auto* buy = new AuthActionButton(AuthActionButton::Kind::outlined, BillingIds::creditPack(pack.id));
    buy->setLabel(price);
    buy->setAccessibleName(price);
    QPointer<ScreenBase> scope(owner);
    // list is the context object of the connection, so the handler is dropped with it. owner is
    // held weakly and pack by copy, because the row and the pack data it was drawn from may be
    // gone once the sheet closes.
    QObject::connect(buy, &QPushButton::clicked, list, [scope, list, pack] {
        // The sheet goes first; the purchase runs on the tab.
        closeAppModal(list);
        if (scope) {
            startCreditPackPurchase(scope, pack);
        }
    });
    h->addWidget(buy);
    return row;
}

// Keyed by API base URL so that a test pointing at another service never
// shares a journal handle with the running one.
std::shared_ptr<StripeCreditPackCheckoutStore> storeFor(const QString& base) {
    static QMap<QString, std::shared_ptr<StripeCreditPackCheckoutStore>> stores;
    // operator[] adds a null entry for a new URL. If opening the storage throws, the entry stays
    // null and the next call tries again, so a failure is not remembered.
    std::shared_ptr<StripeCreditPackCheckoutStore>& store = stores[base];
    if (!store) {
        store = std::make_shared<StripeCreditPackCheckoutStore>(
            std::shared_ptr<TransactionalRecordStorage>(
                createRecordStorage(QString::fromLatin1(StripeCreditPackCheckoutStore::kStorageName))),
            base);
    }
    return store;
}

} // namespace

// Keeps a pointer to the content rather than the frame, since closeAppModal is given a widget
// inside the modal. The modal's task is detached, so the constructor does not wait for the dialog
// to end.
BlockingProgress::BlockingProgress(QWidget* context) {
    auto* content = new ProgressContent;
    content_ = content;
    ModalRequest request;
    request.barrierDismissible = false;
    request.opener = context;
    detach(openAppModal(context, new AppDialogFrame(content), request), QStringLiteral("Checkout progress"));
}

BlockingProgress::~BlockingProgress() {
    close();
}

// May be called more than once: a purchase closes by hand and the destructor calls again. content_
// is cleared the first time, and is also null if the dialog was destroyed with its window, so a
// later call does nothing.
void BlockingProgress::close() {
    if (content_) {
        closeAppModal(content_);
        content_ = nullptr;
    }
}

// Null means that the journal could not be opened, and a caller must then not start a purchase.
// Other kinds of exception pass through.
std::shared_ptr<StripeCreditPackCheckoutStore> creditPackCheckoutStore(ProviderContainer& container) {
    try {
        return storeFor(ApiClient::apiBaseUrlFrom(container.read(apiUrlSettingProvider)));
    } catch (const RecordStorageException&) {
        return nullptr;
    }
}

void showPlanOutcome(QWidget* context, const std::optional<OutcomeMessage>& message) {
    if (!context || !message) {
        return;
    }
    AppNotificationOverlay::show(
        context, message->text,
        {.isError = message->tone == OutcomeTone::error, .isSuccess = message->tone == OutcomeTone::success});
}

// Tests the platform before the journal, so no storage is opened where packs cannot be bought. A
// missing owner or container ends the call silently; the other two refusals show a notice.
void startCreditPackPurchase(ScreenBase* owner, CreditPack pack) {
    ProviderContainer* c = owner ? owner->container() : nullptr;
    if (!c) {
        return;
    }
    const AppLocalizations t = AppLocalizations::of(owner);
    if (c->read(planChangePlatformProvider) != PlanChangePlatform::web) {
        AppNotificationOverlay::show(owner, t.prepaidPlanNotAvailable(), {.isError = true});
        return;
    }
    std::shared_ptr<StripeCreditPackCheckoutStore> store = creditPackCheckoutStore(*c);
    if (!store) {
        AppNotificationOverlay::show(owner, t.profilePurchaseStartFailed(), {.isError = true});
        return;
    }
    QPointer<ScreenBase> self(owner);
    owner->tasks().start([self, c, store, pack, t](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto progress = std::make_shared<BlockingProgress>(self.data());
        // The guard doubles as the alive step: once the owner's scope has ended,
        // purchaseCreditPack can tell that nobody is waiting and end as abandoned.
        CreditPackPurchaseSteps steps = creditPackPurchaseSteps(*c, store, [guard] { return bool(guard); });
        auto buying = purchaseCreditPack(std::move(steps), pack);
        const CreditPackPurchaseOutcome outcome = co_await buying;
        // Closed before the notice, which would otherwise compete with a modal dialog. If the
        // await throws, the destructor closes the dialog instead.
        progress->close();
        if (!guard || !self) {
            co_return;
        }
        // A page that opened needs no words. The last branch first tries checkoutRefusalMessage
        // for a refusal it can put into a sentence; what it does not know goes to the general API
        // notice with its fallback text.
        switch (outcome.end) {
        case CreditPackPurchaseEnd::opened:
        case CreditPackPurchaseEnd::abandoned:
            break;
        case CreditPackPurchaseEnd::notOpened:
            AppNotificationOverlay::show(self, t.profileOpenLinkFailed(), {.isError = true});
            break;
        case CreditPackPurchaseEnd::noUser:
            AppNotificationOverlay::show(self, t.profilePurchaseStartFailed(), {.isError = true});
            break;
        case CreditPackPurchaseEnd::alreadyPaid:
        case CreditPackPurchaseEnd::failed:
            if (const auto refusal = checkoutRefusalMessage(outcome.error, t)) {
                showPlanOutcome(self, refusal);
            } else {
                showApiErrorNotification(self, outcome.error,
                                         {.fallbackMessage = t.profilePurchaseStartFailed()});
            }
            break;
        }
    });
}

// A "checkout_url" comes first, then a "url" if the status is "redirect"; a "url" beside another
// status is ignored. With a link the result is false whether or not the browser took it, since
// nothing was applied at once. answer and fallback live in the coroutine's frame, so a caller may
// pass temporaries, but container and context are not copied.
QCoro::Task<bool> followCheckoutAnswer(ProviderContainer& container, QWidget* context, Json answer,
                                       QString fallback) {
    QPointer<QWidget> shown(context);
    const AppLocalizations t = AppLocalizations::of(context);
    auto text = [&](const char* key) { return BillingJson::string(wire::valueAt(answer, key)); };
    std::optional<QString> link = text("checkout_url");
    if (!link && text("status") == QStringLiteral("redirect")) {
        link = text("url");
    }
    if (link) {
        auto opening = openStripeLink(container, link);
        if (!co_await opening && shown) {
            AppNotificationOverlay::show(shown, t.profileOpenLinkFailed(), {.isError = true});
        }
        co_return false;
    }
    showPlanOutcome(context, OutcomeMessage{plan_tab::planChangeOutcomeMessage(t, text("status"), fallback),
                                            OutcomeTone::success});
    co_return true;
}

QWidget* pricedRowsSkeleton() {
    return pricedRowsPlaceholder();
}

QCoro::Task<void> showCreditPurchaseSheet(ScreenBase* owner) {
    const AppLocalizations t = AppLocalizations::of(owner);
    QPointer<ScreenBase> scope(owner);
    QWidget* body = column(DesignTokens::kSpace12);
    body->setObjectName(QStringLiteral("billing.credits.sheet"));
    auto* note = new ElidedLabel(t.profileCreditsNeverExpire(), textTheme(owner).bodyMedium,
                                 &AppColors::textSecondary);
    note->setMaxLines(0);
    body->layout()->addWidget(note);
    const QString tag = localeTagOf(owner);
    auto* list = new ProviderList<std::vector<CreditPack>>(
        creditPacksProvider,
        [scope, tag](const std::vector<CreditPack>& packs,
                     ProviderList<std::vector<CreditPack>>* self) -> QWidget* {
            // Fetched again on every draw, so a language change, which makes the ProviderList
            // render, reaches the rows. The t from the opening of the sheet would stay in the old
            // language.
            const AppLocalizations lt = AppLocalizations::of(self);
            const std::optional<size_t> best = plan_tab::bestValuePack(packs);
            QList<QWidget*> rows;
            for (size_t i = 0; i < packs.size(); ++i) {
                // Comparing the optional with the index marks at most one row. If best holds 2,
                // the third pack gets the badge; an empty best equals no index, so no row is
                // marked.
                rows << packRow(scope, self, packs[i], best == i, lt, tag);
            }
            return AppCard::group(rows, DesignTokens::kSpace16);
        },
        pricedRowsPlaceholder);
    body->layout()->addWidget(list);
    AppBottomSheetOptions options;
    options.title = t.profileBuyCredits();
    auto sheet = showAppBottomSheet(owner, body, options);
    co_await sheet;
}

// Known service types get a translated title. Another type falls back to the description that came
// with the rate and, if that is empty, to the raw type, so a new type is still listed.
CreditRateText creditRateText(const CreditRate& rate, const AppLocalizations& t) {
    CreditRateText out;
    const QString type = rate.serviceType;
    if (type == QLatin1String("ai_speaking")) {
        out.title = t.profileScreenCreditRateAiSpeakingAgent();
    } else if (type == QLatin1String("recording")) {
        out.title = t.profileHistoryTypeRecording();
    } else if (type == QLatin1String("call_recording")) {
        out.title = t.settingsRecordingsettingsscreenCallRecording();
    } else if (type == QLatin1String("voice_mail")) {
        out.title = t.conversationTypeVoicemail();
    } else if (type == QLatin1String("meeting_reminder")) {
        out.title = t.profileScreenCreditRateMeetingReminder();
    } else {
        out.title = rate.description.isEmpty() ? type : rate.description;
    }
    // The event price is used if there is no minute price and at least one credit per event. 0 per
    // minute and 2 per event reads as 2 per event; 3 per minute and 2 per event takes the
    // per-minute text, and so does 0 with 0, with rate.cost() as the number.
    out.cost = rate.creditsPerMinute == 0 && rate.creditsPerEvent >= 1
                   ? t.profileScreenCreditCostPerEvent(rate.creditsPerEvent)
                   : t.profileScreenCreditCostPerMin(rate.cost());
    if (rate.isIndicative) {
        out.cost = t.profileScreenCreditCostApprox(out.cost);
    }
    return out;
}

// Returns at once and lets the sheet run detached, unlike the purchase sheet. The footers and the
// explainer stand outside the ProviderList, so they can be read while the rates load or after
// loading failed.
void showCreditRatesSheet(ScreenBase* owner) {
    const AppLocalizations t = AppLocalizations::of(owner);
    const AppTextTheme& text = textTheme(owner);
    QWidget* body = column(DesignTokens::kSpace12);
    body->setObjectName(QStringLiteral("billing.rates.sheet"));
    auto* list = new ProviderList<std::vector<CreditRate>>(
        creditRatesProvider,
        [](const std::vector<CreditRate>& rates, ProviderList<std::vector<CreditRate>>* self) -> QWidget* {
            if (rates.empty()) {
                return new QWidget;
            }
            const AppLocalizations lt = AppLocalizations::of(self);
            QList<QWidget*> rows;
            for (const CreditRate& rate : rates) {
                const CreditRateText words = creditRateText(rate, lt);
                AppListTileParams params;
                // The substring test gives "recording" and "call_recording" the same icon. A type
                // that matches none of the tests still gets the flash glyph.
                params.icon =
                    rate.serviceType == QLatin1String("voice_mail")    ? icon_glyphs::voicemail
                    : rate.serviceType == QLatin1String("ai_speaking") ? icon_glyphs::assistant
                    : rate.serviceType.contains(QLatin1String("recording"))
                        ? icon_glyphs::record
                        : (rate.serviceType == QLatin1String("meeting_reminder") ? icon_glyphs::calendarCheck
                                                                                 : icon_glyphs::flash);
                params.title = words.title;
                params.trailing =
                    new ElidedLabel(words.cost, textTheme(self).bodyMedium, &AppColors::textSecondary);
                rows << new AppListTile(params);
            }
            return AppCard::group(rows, DesignTokens::kSpace16);
        },
        pricedRowsPlaceholder);
    body->layout()->addWidget(list);
    for (const QString& footer : {t.profileCreditUsageRatesBody(), t.profileCreditRatesCanChangeNote()}) {
        auto* label = new ElidedLabel(footer, text.bodySmall, &AppColors::textSecondary);
        label->setMaxLines(0);
        body->layout()->addWidget(label);
    }
    body->layout()->addWidget(new AppSectionHeader(t.profileCreditAiSpeakingExplainerTitle()));
    auto* explainer =
        new ElidedLabel(t.profileCreditAiSpeakingExplainerBody(), text.bodyMedium, &AppColors::textPrimary);
    explainer->setMaxLines(0);
    body->layout()->addWidget(explainer);
    AppBottomSheetOptions options;
    options.title = t.profileCreditUsageRatesTitle();
    detach(showAppBottomSheet(owner, body, options), QStringLiteral("Credit rates sheet"));
}

} // namespace velquin
