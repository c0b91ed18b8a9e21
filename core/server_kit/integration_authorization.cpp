/*
 * Takes the user through an authorization in the browser and hands the resulting code to the
 * service. authorizeIntegration() checks the address and state, registers the state for the
 * return, opens the browser and waits on the dialog. The dialog ends with a code from the shared
 * holder or one typed by hand, whichever comes first, or with none when cancelled. The
 * registration has to precede the browser, so that a quick return finds its holder, and it lasts
 * until the service has completed the exchange or the flow stops earlier.
 */
#include "core/server_kit/integration_authorization.h"

#include "core/api/api_client.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/browser_opener.h"
#include "core/desktop/integration_return.h"
#include "core/router/router_view.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

// Any https address with a host passes. Plain http passes only for the loopback service the app
// itself talks to: with the service on localhost port 8080, localhost port 9090 fails, and so does
// the loopback IP on port 8080, as hosts are compared as text. An address without a port reports
// -1 and matches only a base without one.
bool integrationAddressUsable(const QUrl& address, const QUrl& serviceBase) {
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    if (address.scheme() == QLatin1String("https")) {
        return true;
    }
    const QString host = address.host();
    // The name localhost needs its own test, since QHostAddress parses IP addresses and does not
    // resolve names.
    const bool loopback = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    return address.scheme() == QLatin1String("http") && loopback &&
           serviceBase.scheme() == address.scheme() && serviceBase.host() == host &&
           serviceBase.port() == address.port();
}

bool validIntegrationState(const QString& state) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
    return pattern.match(state).hasMatch();
}

bool validIntegrationCode(const QString& code) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z2-7]{16}$"));
    return pattern.match(code).hasMatch();
}

// Accepts what may still become a code, the empty text included, so a half-typed code is not
// marked as an error: AB2 passes, while AB1 fails because 1 is outside the alphabet.
bool integrationCodeCanGrow(const QString& code) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z2-7]{0,16}$"));
    return pattern.match(code).hasMatch();
}

// Serves both cases: with unopened set it also shows the address for copying, without it the user
// is only told to finish in the browser. pending must not be null, since showEvent() reads it
// unchecked.
IntegrationReturnDialog::IntegrationReturnDialog(std::shared_ptr<IntegrationCodeHolder> pending,
                                                 QWidget* parent, std::optional<QUrl> unopened)
    : QWidget(parent), pending_(std::move(pending)) {
    setObjectName(QStringLiteral("integration.returnDialog"));
    const AppLocalizations l10n = localizationsOrEnglish(parent);
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title =
        new ElidedLabel(l10n.mcpServerOAuthPendingTitle(), text.titleLarge, &AppColors::textPrimary, this);
    title->setMaxLines(0);
    title->setHeading(true);
    column->addWidget(title);
    column->addSpacing(DesignTokens::kSpace12);
    auto* body = new ElidedLabel(unopened ? l10n.integrationsScreenOpenAddressYourself()
                                          : l10n.settingsIntegrationsCompleteSigninInBrowser(),
                                 text.bodyMedium, &AppColors::textSecondary, this);
    body->setObjectName(QStringLiteral("integration.body"));
    body->setMaxLines(0);
    column->addWidget(body);
    column->addSpacing(DesignTokens::kSpace16);
    if (unopened) {
        // No browser took the link: the user opens it by hand, then types the code here.
        const QString link = unopened->toString(QUrl::FullyEncoded);
        AppTextFieldOptions shown;
        shown.readOnly = true;
        shown.autocorrect = false;
        shown.enableSuggestions = false;
        address_ = new AppTextField(shown, this);
        address_->setObjectName(QStringLiteral("integration.address"));
        address_->setAccessibleName(link);
        if (address_->controller()) {
            address_->controller()->setText(link);
        }
        auto* addressRow = new QHBoxLayout();
        addressRow->setSpacing(DesignTokens::kSpace8);
        addressRow->addWidget(address_, 1);
        auto* copy = kitTextButton(l10n.commonCopy(), this);
        copy->setObjectName(QStringLiteral("integration.copy"));
        // The link is captured by value because the handler outlives the constructor.
        connect(copy, &QPushButton::clicked, this, [link] { QGuiApplication::clipboard()->setText(link); });
        copy_ = copy;
        addressRow->addWidget(copy, 0, Qt::AlignVCenter);
        column->addLayout(addressRow);
        column->addSpacing(DesignTokens::kSpace16);
    }

    AppTextFieldOptions options;
    options.label = l10n.settingsConfirmemailchangescreenVerificationCode();
    options.capitalization = AppCapitalization::characters;
    options.autocorrect = false;
    options.enableSuggestions = false;
    options.maxLength = 16;
    options.autofillHints = {QStringLiteral("oneTimeCode")};
    // The code's shape stands under the field, so a disabled Done has its
    // reason; it turns into the error once the text cannot become a code.
    const QString shape = l10n.integrationCodeFormat();
    options.supportingText = shape;
    options.onChanged = [this, shape](const QString& value) {
        // typed_ holds the normalised text, which is what Done and Enter deliver instead of the
        // raw content of the field: ab2 with a space after it becomes AB2. The null checks below
        // cover a change reported before the field or the button exists.
        typed_ = value.trimmed().toUpper();
        if (confirm_) {
            confirm_->setEnabled(validIntegrationCode(typed_));
        }
        if (field_) {
            field_->setError(integrationCodeCanGrow(typed_) ? std::nullopt : std::optional<QString>(shape));
        }
    };
    options.onSubmitted = [this, shape](const QString&) {
        // Enter works even while Done is disabled, so the code is checked again. A short code such
        // as AB2, which raises no error during typing, does so here.
        if (validIntegrationCode(typed_)) {
            finish(typed_);
        } else if (field_) {
            field_->setError(shape);
        }
    };
    field_ = new AppTextField(options, this);
    field_->setObjectName(QStringLiteral("integration.code"));
    column->addWidget(field_);
    column->addSpacing(DesignTokens::kSpace24);

    auto* row = new QHBoxLayout();
    row->setSpacing(DesignTokens::kSpace8);
    row->addStretch();
    auto* cancel = kitTextButton(l10n.commonCancel(), this);
    cancel->setObjectName(QStringLiteral("integration.cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    cancel_ = cancel;
    row->addWidget(cancel);
    auto* confirm = new QPushButton(l10n.glassDatePickerDone(), this);
    confirm->setObjectName(QStringLiteral("integration.confirm"));
    confirm->setEnabled(false);
    // Needs no check of its own, as the button is enabled only while typed_ is a valid code.
    connect(confirm, &QPushButton::clicked, this, [this] { finish(typed_); });
    confirm_ = confirm;
    row->addWidget(confirm);
    column->addLayout(row);

    // Catches a code that returns while the dialog is open. One set before this connection raises
    // no signal here and is left to the look in showEvent().
    connect(pending_.get(), &IntegrationCodeHolder::valueChanged, this,
            [this](const QString& code) { finish(code); });
}

void IntegrationReturnDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A dialog that is hidden and shown again does not pull the focus back to the code field.
    if (looked_) {
        return;
    }
    looked_ = true;
    // A code may have come while the browser was opening: look once after
    // the first frame. The code field is the one thing to type in.
    QTimer::singleShot(0, this, [this] {
        if (pending_->value()) {
            finish(*pending_->value());
            return;
        }
        field_->setFocus(Qt::OtherFocusReason);
    });
}

// Finds the nearest RouterView above and asks whether its current modal is this dialog or contains
// it. Without a router among the parents, visibility decides.
bool IntegrationReturnDialog::onTop() const {
    for (const QWidget* at = this; at; at = at->parentWidget()) {
        if (const auto* view = qobject_cast<const RouterView*>(at)) {
            const QWidget* top = view->currentModal();
            return top && (top == this || top->isAncestorOf(this));
        }
    }
    return isVisible();
}

void IntegrationReturnDialog::finish(std::optional<QString> code) {
    // The holder's signal, the buttons and Enter can all end up here, so the first accepted call
    // closes the dialog and later ones do nothing. A call turned away because another modal lies
    // on top leaves finished_ false, so a later press can still end the dialog.
    if (finished_ || !onTop()) {
        return;
    }
    finished_ = true;
    closeAppModal(this, code ? QVariant(*code) : QVariant());
}

namespace {

// Removes the pending return however the flow ends.
struct PendingReturn {
    QString state;
    std::shared_ptr<IntegrationCodeHolder> holder;
    ~PendingReturn() {
        // The object is a local of the coroutine, so this runs after a cancel, an early return and
        // an exception alike.
        if (holder) {
            IntegrationReturn::end(state);
        }
    }
};

} // namespace

// Gives true only once the service has completed the authorization, and false when the user
// cancels or the screen is gone. A bad address or state is thrown to the awaiting caller, as is an
// exception from the completion. The client, address and state are held by value, so they last
// across the suspensions.
QCoro::Task<bool> authorizeIntegration(QWidget* context, std::shared_ptr<ApiClient> api, QString url,
                                       QString state) {
    const AppLocalizations l10n = localizationsOrEnglish(context);
    const QUrl address(url, QUrl::StrictMode);
    // Both checks come before begin(), so a rejected request registers nothing and opens no
    // browser.
    if (!integrationAddressUsable(address, api->httpClient().baseUrl()) || !validIntegrationState(state)) {
        throw UserFacingException(l10n.mcpServerOAuthError());
    }
    // Turns null when the screen is destroyed, which the check after the opening relies on;
    // without a screen the dialog would have no parent.
    QPointer<QWidget> screen(context);
    PendingReturn pending{state, IntegrationReturn::begin(state)};
    const bool opened = openKitUrl(address);
    if (!screen) {
        co_return false;
    }
    auto* dialog = new IntegrationReturnDialog(pending.holder, screen,
                                               opened ? std::nullopt : std::optional<QUrl>(address));
    auto shown = showAppDialog<QString>(screen, dialog);
    const std::optional<QString> code = co_await shown;
    // An empty code counts as a cancel, so the service is not asked to complete without one.
    if (!code || code->isEmpty()) {
        co_return false;
    }
    auto completion = api->completeIntegrationOAuth(state, *code);
    co_await completion;
    co_return true;
}

} // namespace velquin
