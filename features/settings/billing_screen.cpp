/*
 * Shows the saved cards and the invoices, and lets the user add, remove or prefer a card and open
 * an invoice in the browser. Two lists load independently into AsyncValue fields, and render()
 * rebuilds the whole body from those fields and the busy markers. Actions therefore change the
 * state first and then call render(); after a successful change they read the cards again instead
 * of editing the list. Work that awaits runs through tasks(), and the screen is touched afterwards
 * only if it still exists.
 */
#include "features/settings/billing_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/chrome/duo_bar_action.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/auth/auth_action_button.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/stripe_return_url.h"
#include "features/settings/billing_rules.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Shared by the real rows and the placeholders, so the dividers do not move when the data arrives.
constexpr int kDividerIndent = 60;
constexpr int kSpinnerSize = 18;
// Serves both as the page's back fallback and as the route the card setup returns to.
const QString kReturnRoute = QStringLiteral("/profile?tab=1");

// With trailingSlot the row keeps an empty square the size of the card menu button, so the text
// column has the same width before and after loading. Invoice placeholders go without it.
QWidget* placeholderRow(bool trailingSlot) {
    auto* leading = new QWidget;
    leading->setFixedWidth(28);
    auto* centre = new QVBoxLayout(leading);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new SkeletonCircle(DesignTokens::kIconLarge), 0, Qt::AlignCenter);
    QWidget* trailing = nullptr;
    if (trailingSlot) {
        trailing = new QWidget;
        trailing->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    }
    return new PlaceholderListRow(leading, true, trailing);
}

// Gives the child the same square as the menu button it replaces, so a row keeps its layout when
// it turns busy.
QWidget* boxed(QWidget* child) {
    auto* box = new QWidget;
    box->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// Only names the screen; the widgets come with build(), and until then the lookups below find
// nothing.
BillingScreen::BillingScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.billing"));
}

// Searches the current body by object name and gives null before build() or when no such card is
// shown. Each render makes new rows, so look the row up again instead of keeping the pointer.
AppListTile* BillingScreen::cardRow(const QString& id) const {
    return page_ && page_->body()
               ? page_->body()->findChild<AppListTile*>(QStringLiteral("billing.card.") + id)
               : nullptr;
}

QList<AppListTile*> BillingScreen::invoiceRows() const {
    QList<AppListTile*> out;
    if (page_ && page_->body()) {
        for (AppListTile* row : page_->body()->findChildren<AppListTile*>()) {
            // Invoice rows share one name, which tells them apart from the card rows of the same
            // type.
            if (row->objectName() == QLatin1String("billing.invoice")) {
                out << row;
            }
        }
    }
    return out;
}

// Finds the working button only: the one in the loading placeholder has the name
// "billing.addPending".
QPushButton* BillingScreen::addButton() const {
    return page_ && page_->body() ? page_->body()->findChild<QPushButton*>(QStringLiteral("billing.addCard"))
                                  : nullptr;
}

// The page must exist before render(), which does nothing without it. Rendering once before the
// reads start gives the page a body even when no container is there to read from.
void BillingScreen::build() {
    page_ = new SettingsPage({.title = l10n().billingTitle(), .backFallback = kReturnRoute});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Coming back to the application (from the browser) reads both lists again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A card added or an invoice paid in the browser changes data this screen cannot observe,
        // so becoming active is the cue to read again.
        if (state == Qt::ApplicationActive) {
            reloadPaymentMethods();
            reloadInvoices();
        }
    });
    render();
    reloadPaymentMethods();
    reloadInvoices();
}

// The guard is not needed here, because loadList makes its own check after the await.
void BillingScreen::reloadPaymentMethods() {
    tasks().start([this](TaskScope::Guard) { return loadPaymentMethods(); });
}

void BillingScreen::reloadInvoices() {
    tasks().start([this](TaskScope::Guard) { return loadInvoices(); });
}

// The read both lists share. slot and counter are pointers to members, so each list has its own
// state and numbering, and a reload of one never cancels the other. fetch is taken by value
// because the coroutine can outlive the caller's argument.
template <typename T, typename Fetch>
QCoro::Task<void> BillingScreen::loadList(AsyncValue<T> BillingScreen::*slot, int BillingScreen::*counter,
                                          Fetch fetch) {
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // Turns null if the screen is destroyed while the request is out.
    QPointer<BillingScreen> self(this);
    // A newer read wins over one still out.
    const int generation = ++(this->*counter);
    // The loading state carries the previous value along, so a refresh does not discard the list
    // already read.
    this->*slot = AsyncValue<T>::loading((this->*slot).value);
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    AsyncValue<T> next;
    // Covers the call as well as the await, so a failure at either point ends up in the slot and
    // not in the caller.
    try {
        auto listing = fetch(*api);
        next = AsyncValue<T>::data(co_await std::move(listing));
    } catch (...) {
        next = AsyncValue<T>::failure(std::current_exception());
    }
    // The pointer is tested first, since the counter belongs to the screen. With reads 1 and 2
    // both out the counter is 2, so the result of read 1 is dropped whenever it arrives, a failure
    // included.
    if (!self || generation != this->*counter) {
        co_return;
    }
    this->*slot = std::move(next);
    render();
}

QCoro::Task<void> BillingScreen::loadPaymentMethods() {
    return loadList(&BillingScreen::methods_, &BillingScreen::methodsGeneration_,
                    [](ApiClient& api) { return api.listStripePaymentMethods(); });
}

QCoro::Task<void> BillingScreen::loadInvoices() {
    return loadList(&BillingScreen::invoices_, &BillingScreen::invoicesGeneration_,
                    [](ApiClient& api) { return api.listStripeInvoices(); });
}

// Builds a fresh body each time instead of updating widgets, so whatever must survive a render
// belongs in a field of the screen.
void BillingScreen::render() {
    if (!page_) {
        return;
    }
    // Set again at each render, so the title comes from the same l10n() as the new body.
    page_->setTitle(l10n().billingTitle());
    QWidget* body = settingsColumn();
    // The cast relies on settingsColumn() giving its widget a vertical box layout; the other
    // sections below do the same.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->addWidget(paymentMethodsSection());
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(invoicesSection());
    page_->setBody(body);
}

QWidget* BillingScreen::paymentMethodsSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    column->addWidget(new AppSectionHeader(t.billingPaymentMethodsTitle()));
    // Makes the button for both the empty and the filled list, so that both show the same busy
    // state. It captures t by reference and must not be kept beyond this method.
    auto addButtonOf = [this, &t](AuthActionButton::Kind kind) {
        auto* add = new AuthActionButton(kind, QStringLiteral("billing.addCard"), icon_glyphs::plus);
        add->setLabel(t.billingAddPaymentMethod());
        add->setBusy(addBusy_);
        // Disabled while a setup is starting; addCard() checks the same flag for itself.
        add->setEnabled(!addBusy_);
        connect(add, &QPushButton::clicked, this, [this] { addCard(); });
        return add;
    };
    // The builders capture locals by reference, so they may only run before this method returns.
    // The retry handler runs later and captures just the screen.
    QWidget* content = recoverableWhen<std::vector<StripePaymentMethod>>(
        methods_, nullptr,
        [&](const std::vector<StripePaymentMethod>& cards, QWidget*) -> QWidget* {
            QWidget* box = settingsColumn();
            auto* v = static_cast<QVBoxLayout*>(box->layout());
            if (cards.empty()) {
                auto* none = new ElidedLabel(t.billingNoSavedCards(), settingsTextTheme(this).bodyMedium,
                                             &AppColors::textSecondary);
                none->setMaxLines(0);
                none->setObjectName(QStringLiteral("billing.noCards"));
                v->addWidget(padded(none, {DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0}));
                v->addSpacing(DesignTokens::kSpace16);
                // Without cards, adding one is the main action and the button is filled; below a
                // list it is outlined and only as wide as it needs.
                v->addWidget(addButtonOf(AuthActionButton::Kind::filled));
                return box;
            }
            QList<QWidget*> rows;
            for (const StripePaymentMethod& card : cards) {
                rows << cardRowFor(card);
            }
            v->addWidget(AppCard::group(rows, kDividerIndent));
            v->addSpacing(DesignTokens::kSpace12);
            v->addWidget(addButtonOf(AuthActionButton::Kind::outlined), 0, Qt::AlignLeading);
            return box;
        },
        {},
        [&](QWidget*) -> QWidget* {
            QWidget* box = settingsColumn();
            auto* v = static_cast<QVBoxLayout*>(box->layout());
            v->addWidget(new PlaceholderGroup({placeholderRow(true)}, kDividerIndent));
            v->addSpacing(DesignTokens::kSpace12);
            // The same label and icon as the real button, so the placeholder takes the same space.
            // It is disabled and connected to nothing.
            auto* add = new AuthActionButton(AuthActionButton::Kind::outlined,
                                             QStringLiteral("billing.addPending"), icon_glyphs::plus);
            add->setLabel(t.billingAddPaymentMethod());
            add->setEnabled(false);
            v->addWidget(new PlaceholderSlot(add, DesignTokens::kInkRadius, true), 0, Qt::AlignLeading);
            return new SettingsPlaceholder(box);
        },
        [this] { reloadPaymentMethods(); }, t.billingPaymentMethodsLoadFailed());
    column->addWidget(content);
    return section;
}

QWidget* BillingScreen::cardRowFor(const StripePaymentMethod& card) {
    const AppLocalizations t = l10n();
    AppListTileParams p;
    p.icon = icon_glyphs::creditCard;
    p.title = t.billingCardBrandWithLast4(cardBrandName(card.brand, t), card.last4);
    p.subtitle = cardExpiryText(card, t);
    // A busy card shows a spinner in place of its menu, so no second action can be started from
    // the row while one is running.
    if (busyCards_.contains(card.id)) {
        p.trailing = boxed(new AuthButtonSpinner(kSpinnerSize));
    } else {
        auto* more = new QPushButton;
        more->setObjectName(QStringLiteral("billing.cardMenu"));
        more->setProperty("variant", QStringLiteral("text"));
        more->setIcon(appIcon(icon_glyphs::dotsVertical, &AppColors::textSecondary));
        more->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
        more->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        more->setToolTip(t.commonMore());
        more->setAccessibleName(t.commonMore());
        more->setAutoDefault(false);
        // Captures the card by value, because the list it came from may be replaced before the
        // click.
        connect(more, &QPushButton::clicked, this, [this, more, card] {
            const AppLocalizations tt = l10n();
            QList<GlassMenuItem> items;
            // The default card offers only removal, as making it the default again would change
            // nothing.
            if (!card.isDefault) {
                items << GlassMenuItem{QStringLiteral("default"), tt.billingMakeDefault()};
            }
            GlassMenuItem removeItem{QStringLiteral("remove"), tt.billingRemoveCard()};
            removeItem.destructive = true;
            items << removeItem;
            QMenu* menu = buildMaterialMenu(items, more);
            // Each click builds a new menu, so each one is deleted when it closes instead of
            // piling up.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            connect(menu, &QMenu::triggered, this, [this, card](QAction* action) {
                // Whatever is not "default" removes the card, so a third menu item needs a branch
                // of its own before this else.
                if (action->data().toString() == QLatin1String("default")) {
                    setDefault(card);
                } else {
                    remove(card);
                }
            });
            popupMenuUnder(menu, more);
        });
        p.trailing = more;
    }
    auto* row = new AppListTile(p);
    // The id in the name is what cardRow() searches for.
    row->setObjectName(QStringLiteral("billing.card.") + card.id);
    return row;
}

QWidget* BillingScreen::invoicesSection() {
    const AppLocalizations t = l10n();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    column->addWidget(new AppSectionHeader(t.billingBillingHistory()));
    column->addWidget(recoverableWhen<std::vector<StripeInvoice>>(
        invoices_, nullptr,
        [&](const std::vector<StripeInvoice>& invoices, QWidget*) -> QWidget* {
            if (invoices.empty()) {
                auto* none = new ElidedLabel(t.billingNoInvoices(), settingsTextTheme(this).bodyMedium,
                                             &AppColors::textSecondary);
                none->setObjectName(QStringLiteral("billing.noInvoices"));
                return padded(none, {DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0});
            }
            QList<QWidget*> rows;
            for (const StripeInvoice& invoice : invoices) {
                rows << invoiceRowFor(invoice);
            }
            return AppCard::group(rows, kDividerIndent);
        },
        {},
        [](QWidget*) -> QWidget* {
            // Two rows without a trailing square, since invoice rows have no menu button.
            return new SettingsPlaceholder(
                new PlaceholderGroup({placeholderRow(false), placeholderRow(false)}, kDividerIndent));
        },
        [this] { reloadInvoices(); }, t.billingInvoicesLoadFailed()));
    return section;
}

// The link decides three things together: the mark, the tap handler and the spoken hint. An
// invoice without a link is a plain row that does not react.
QWidget* BillingScreen::invoiceRowFor(const StripeInvoice& invoice) {
    const AppLocalizations t = l10n();
    const QString tag = localeTagOf(this);
    // Tells only that a link is present; whether it may be opened is decided by stripeUrlFor in
    // openInvoice().
    const bool linked = invoiceLink(invoice).has_value();
    AppListTileParams p;
    p.icon = icon_glyphs::clipboardText;
    p.title = formatShortDateWithYear(invoice.created, tag);
    p.subtitle = invoiceSubtitle(invoice, t);
    auto* trailing = new QWidget;
    auto* h = new QHBoxLayout(trailing);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(DesignTokens::kSpace8);
    auto* amount =
        new ElidedLabel(invoiceAmountText(invoice, tag),
                        AppTextStyles::tabular(settingsTextTheme(this).bodyMedium), &AppColors::textPrimary);
    amount->setObjectName(QStringLiteral("billing.invoiceAmount"));
    h->addWidget(amount);
    if (linked) {
        auto* mark =
            new KitGlyph(icon_glyphs::openInNew, DesignTokens::kIconSmall, &AppColors::textSecondary);
        mark->setObjectName(QStringLiteral("billing.invoiceLink"));
        h->addWidget(mark);
        // The copy of the invoice keeps the handler independent of the list, which a reload may
        // replace.
        p.onTap = [this, invoice] { openInvoice(invoice); };
    }
    p.trailing = trailing;
    auto* row = new AppListTile(p);
    row->setObjectName(QStringLiteral("billing.invoice"));
    if (linked) {
        row->setAccessibleDescription(t.commonOpensOutsideApp());
    }
    return row;
}

// Marks the card busy, sends the change and reads the cards again on success. The default badge is
// not moved in advance: until the new list arrives the rows show the old state.
void BillingScreen::setDefault(const StripePaymentMethod& card) {
    ProviderContainer* c = container();
    // Stops a second request for a card that already has one running, for instance from a menu
    // that was still open.
    if (!c || busyCards_.contains(card.id)) {
        return;
    }
    busyCards_.insert(card.id);
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    const QString id = card.id;
    tasks().start([this, api, id](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Remembers success beyond the try block, so that the clean-up below is written once for
        // both outcomes.
        bool done = false;
        try {
            auto change = api->setDefaultStripePaymentMethod(id);
            co_await std::move(change);
            done = true;
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // Clears the mark after failure as well as success, or the row would keep its spinner and
        // never get its menu back.
        if (guard) {
            busyCards_.remove(id);
            render();
            if (done) {
                reloadPaymentMethods();
            }
        }
    });
}

// Asks first and marks the card busy only after a yes, so a cancelled dialog leaves nothing to
// undo.
void BillingScreen::remove(const StripePaymentMethod& card) {
    ProviderContainer* c = container();
    if (!c || busyCards_.contains(card.id)) {
        return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    // Copied, because the task is still running when the caller's reference may be gone.
    const QString id = card.id;
    const QString last4 = card.last4;
    tasks().start([this, api, id, last4](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking =
            showAppConfirmDialog(this, t.billingRemoveCardDialogTitle(), t.billingRemoveCardDialogBody(last4),
                                 t.billingRemoveCard(), true, t.commonCancel());
        const bool confirmed = co_await std::move(asking);
        // The busy check is repeated because the first one is out of date by now: while the dialog
        // was open, another action on the same card may have started.
        if (!confirmed || !guard || busyCards_.contains(id)) {
            co_return;
        }
        busyCards_.insert(id);
        render();
        bool done = false;
        try {
            auto detach = api->detachStripePaymentMethod(id);
            co_await std::move(detach);
            done = true;
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (guard) {
            busyCards_.remove(id);
            render();
            // After a failure the list is left as it was, and the notification is the only change
            // the user sees.
            if (done) {
                reloadPaymentMethods();
            }
        }
    });
}

// Fetches a setup page address for a new card and hands it to the browser. The card itself is
// entered there, so this method never learns whether one was added; the new list comes from the
// read on return to the application.
void BillingScreen::addCard() {
    ProviderContainer* c = container();
    if (!c || addBusy_) {
        return;
    }
    addBusy_ = true;
    render();
    // The client, the platform and the launcher are read before the task starts, so it does not
    // need the container after an await.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    const PlanChangePlatform platform = c->read(planChangePlatformProvider);
    const PlanChangeUrlLauncher launch = c->read(planChangeUrlLauncherProvider);
    tasks().start([this, api, platform, launch](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            const QString back = stripeReturnUrl(kReturnRoute);
            // The same address is passed for both arguments, so both lead back to the billing
            // route.
            auto session = api->createStripeSetupSession(back, back);
            const QString checkout = co_await std::move(session);
            // Only the payment provider's own https pages open.
            const std::optional<QUrl> url = stripeUrlFor(checkout, platform);
            bool opened = false;
            // A refused address or an empty launcher leaves opened false, which gives the same
            // message as a browser that did not start.
            if (url && launch) {
                auto launching = launch(*url);
                opened = co_await std::move(launching);
            }
            if (guard) {
                if (!opened) {
                    AppNotificationOverlay::show(this, l10n().billingOpenCardSetupFailed(),
                                                 {.isError = true});
                }
                // Reads the cards again whether or not the page opened; only an exception skips
                // this.
                reloadPaymentMethods();
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        // Reached after success and failure alike. The button is free again once the launch has
        // been answered, not when the user has finished in the browser.
        if (guard) {
            addBusy_ = false;
            render();
        }
    });
}

// Changes nothing on the service, so it needs no busy mark, and a second tap simply opens the page
// again.
void BillingScreen::openInvoice(const StripeInvoice& invoice) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // Settled before the task starts. A link that does not pass gives an empty url, which still
    // goes through the task and ends in the failure message.
    const std::optional<QUrl> url = stripeUrlFor(invoiceLink(invoice), c->read(planChangePlatformProvider));
    const PlanChangeUrlLauncher launch = c->read(planChangeUrlLauncherProvider);
    tasks().start([this, url, launch](TaskScope::Guard guard) -> QCoro::Task<void> {
        bool opened = false;
        if (url && launch) {
            auto launching = launch(*url);
            opened = co_await std::move(launching);
        }
        // Success is silent, since the browser is then in front; the guard keeps the message from
        // a screen that has gone.
        if (!opened && guard) {
            AppNotificationOverlay::show(this, l10n().billingOpenInvoiceFailed(), {.isError = true});
        }
    });
}

} // namespace velquin
