/*
 * Carries a refused call start from the error to a dialog. The reporter recognises the refusal and
 * puts it in the provider, where it waits until the host finds the app in front, a context widget
 * and no open dialog. The host empties the provider before it shows the dialog, and looks again
 * once the dialog closes. Refusals therefore appear one after another, and a newer one replaces an
 * older one still waiting.
 */
#include "features/billing/call_start_refusal.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/errors/prepaid_refusal_message.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/role_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoIPService");

// Gives the code used in the log entry. There is no default case, so compilers that warn about
// switches can point out a newly added kind.
QString kindCode(PrepaidRefusalKind kind) {
    switch (kind) {
    case PrepaidRefusalKind::insufficientCredits:
        return QStringLiteral("insufficient_credits");
    case PrepaidRefusalKind::creditsPaced:
        return QStringLiteral("credits_paced");
    case PrepaidRefusalKind::unpaidUsageLimit:
        return QStringLiteral("unpaid_usage_limit");
    case PrepaidRefusalKind::fundsReserved:
    case PrepaidRefusalKind::creditsHeld:
    case PrepaidRefusalKind::concurrencyLimit:
    case PrepaidRefusalKind::peerBusy:
        // Four kinds share this code, so the log alone can't tell a busy peer from a concurrency
        // limit.
        return QStringLiteral("funds_reserved");
    case PrepaidRefusalKind::pricingUnavailable:
        return QStringLiteral("pricing_unavailable");
    case PrepaidRefusalKind::billingUnavailable:
        return QStringLiteral("billing_unavailable");
    case PrepaidRefusalKind::clientUpdateRequired:
        // Leaves the switch for the return below, which also keeps the function defined for a
        // value outside the enumeration.
        break;
    }
    return QStringLiteral("upgrade_required");
}

} // namespace

const StateProvider<std::optional<PrepaidRefusal>>
    callStartRefusalProvider(QStringLiteral("callStartRefusalProvider"),
                             [](Ref&) { return std::optional<PrepaidRefusal>(); });

namespace {
// Must stay below the provider: within one source file, objects at namespace scope are constructed
// in order of definition, and this one takes the provider as its argument.
const UserScopedRegistration callStartRefusalIsUserScoped(callStartRefusalProvider);
} // namespace

CallStartRefusalReporter::CallStartRefusalReporter(std::function<void(const PrepaidRefusal&)> onRefusal,
                                                   UserIdReader userId)
    : onRefusal_(std::move(onRefusal)), userId_(std::move(userId)) {}

// The result says whether the error was a billing refusal, not whether someone handled it: it is
// true even when no callback is set.
bool CallStartRefusalReporter::reportError(std::exception_ptr error) const {
    const std::optional<PrepaidRefusal> refusal = PrepaidRefusal::fromError(error);
    if (!refusal) {
        return false;
    }
    if (onRefusal_) {
        onRefusal_(*refusal);
    }
    return true;
}

CallStartRefusalReporter callStartRefusalReporterFor(ProviderContainer& container) {
    // The callback keeps this bare address, so the container must outlive the reporter and its
    // copies. The tokens are shared, and the second callback keeps them alive.
    ProviderContainer* c = &container;
    std::shared_ptr<AuthTokens> tokens = container.read(authTokensProvider);
    return CallStartRefusalReporter(
        [c](const PrepaidRefusal& refusal) {
            devLog(QStringLiteral("Call start refused by billing"), kTag,
                   {.payload = {{QStringLiteral("code"), kindCode(refusal.kind)}}});
            callStartRefusalProvider.set(*c, refusal);
        },
        [tokens] { return tokens->getUserId(); });
}

// The body is returned without a parent. Its buttons close the surrounding dialog with false for
// Close and true for the action, the value showPrepaidRefusalDialog waits for.
QWidget* buildPrepaidRefusalDialog(QWidget* context, const PrepaidRefusal& refusal) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("prepaidRefusalDialog"));
    body->setAccessibleName(t.prepaidCallRefusedTitle());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogTitle(t.prepaidCallRefusedTitle(), body));
    column->addSpacing(ModalTokens::kConfirmTitleGap);
    auto* text = new RoleLabel(prepaidRefusalCallMessage(refusal, t, localeTagOf(context)),
                               &AppTextTheme::bodyLarge, &AppColors::textSecondary, body);
    text->setObjectName(QStringLiteral("prepaidRefusalMessage"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(ModalTokens::kActionsGap);
    auto* actions = new DialogActionRow(body);
    const std::optional<QString> label = refusal.actionLabel(t);
    // With an action beside it, Close takes the secondary colour.
    QPushButton* close = label ? new MutedTextButton(t.commonClose()) : new QPushButton(t.commonClose());
    close->setObjectName(QStringLiteral("prepaidRefusalClose"));
    // Without an action, Close is an ordinary button and needs the text variant to look like a
    // dialog button.
    if (!label) {
        close->setProperty("variant", QStringLiteral("text"));
    }
    actions->addButton(close);
    QObject::connect(close, &QPushButton::clicked, close, [close] { closeAppModal(close, false); });
    QPushButton* focus = close;
    if (label) {
        auto* action = new QPushButton(*label);
        action->setObjectName(QStringLiteral("prepaidRefusalAction"));
        action->setProperty("variant", QStringLiteral("filled"));
        actions->addButton(action);
        QObject::connect(action, &QPushButton::clicked, action, [action] { closeAppModal(action, true); });
        focus = action;
    }
    column->addWidget(actions);
    // Focus given to the body goes on to the action if there is one, else to Close.
    body->setFocusProxy(focus);
    return body;
}

QCoro::Task<void> showPrepaidRefusalDialog(QWidget* context, PrepaidRefusal refusal,
                                           std::function<void()> action) {
    QWidget* body = buildPrepaidRefusalDialog(context, refusal);
    auto dialog = showAppDialog<bool>(context, body);
    const std::optional<bool> chosen = co_await dialog;
    // A dialog that closes without a value counts as Close, so the action needs an explicit true.
    if (chosen.value_or(false) && action) {
        action();
    }
}

CallStartRefusalHost::CallStartRefusalHost(ProviderContainer& container, ContextSupplier rootContext,
                                           Navigate push, QObject* parent)
    : QObject(parent), container_(container), rootContext_(std::move(rootContext)), push_(std::move(push)) {
    // Without an application object no state ever arrives by signal, and lifecycle_ stays unset.
    // maybeShow treats an unset state as being in front.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setApplicationState(state); });
    }
    watch_ =
        container_.listen(callStartRefusalProvider, this, [this](const std::optional<PrepaidRefusal>& r) {
            // Emptying the provider also changes it, and that needs no new check.
            if (r) {
                // After the frame that follows the refusal.
                QTimer::singleShot(0, this, [this] { maybeShow(); });
            }
        });
    // Picks up a refusal that was already waiting when the host was created.
    QTimer::singleShot(0, this, [this] { maybeShow(); });
}

// Coming to the front retries a refusal that maybeShow left in the provider while the app was in
// the background.
void CallStartRefusalHost::setApplicationState(Qt::ApplicationState state) {
    lifecycle_ = state;
    if (state == Qt::ApplicationActive) {
        maybeShow();
    }
}

void CallStartRefusalHost::maybeShow() {
    if (showing_) {
        return;
    }
    const std::optional<PrepaidRefusal> pending = container_.read(callStartRefusalProvider);
    if (!pending) {
        return;
    }
    // Age is checked before the app state, so an expired refusal is removed even in the
    // background. The limit itself still passes: at 600000 ms the refusal is shown, at 600001 ms
    // it is dropped.
    if (pending->at.msecsTo(Clock::instance().now()) > kMaxAgeMs) {
        callStartRefusalProvider.set(container_, std::nullopt);
        return;
    }
    if (lifecycle_ && *lifecycle_ != Qt::ApplicationActive) {
        return;
    }
    QWidget* context = rootContext_ ? rootContext_() : nullptr;
    // The refusal stays in the provider here, so a later trigger can still show it.
    if (!context) {
        return;
    }
    // Emptied before the dialog opens; otherwise the check after closing would find the same
    // refusal and show it again.
    callStartRefusalProvider.set(container_, std::nullopt);
    if (pending->kind == PrepaidRefusalKind::pricingUnavailable) {
        container_.invalidate(subscriptionsProvider);
    }
    // Set before show runs, because the coroutine starts at once and a further call to maybeShow
    // must already be turned away.
    showing_ = true;
    detach(show(*pending, context), QStringLiteral("call start refusal dialog"));
}

QCoro::Task<void> CallStartRefusalHost::show(PrepaidRefusal refusal, QWidget* context) {
    // The host can be destroyed while the dialog is open, so everything needed in the meantime is
    // copied into locals, and the guarded pointer is tested before a member is touched again.
    QPointer<CallStartRefusalHost> self(this);
    QPointer<QWidget> where(context);
    const QString location = prepaidRefusalLocation(refusal);
    Navigate push = push_;
    auto dialog = showPrepaidRefusalDialog(context, refusal, [where, push, location] {
        // The navigation is dropped if the context widget went away while the dialog was open.
        if (where && push) {
            push(location);
        }
    });
    co_await dialog;
    if (!self) {
        co_return;
    }
    // Cleared before the next check, which would otherwise return at once and leave a refusal that
    // arrived during this dialog waiting.
    showing_ = false;
    self->maybeShow();
}

} // namespace velquin
