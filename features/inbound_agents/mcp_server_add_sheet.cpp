#include "features/inbound_agents/mcp_server_add_sheet.h"

#include "core/api/api_client.h"
#include "core/errors/error_messages.h"
#include "core/logging/dev_log.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/mcp_secret_field.h"
#include "features/inbound_agents/mcp_server_tile.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(velquin::McpServerAddPayload)

namespace velquin {

namespace {
const QString kTag = QStringLiteral("mcp_servers_screen");

bool tokenMode(const QString& mode) {
    return mode == QLatin1String("static_bearer") || mode == QLatin1String("custom_header");
}
bool oauthMode(const QString& mode) {
    return mode == QLatin1String("oauth_bearer");
}
} // namespace

bool isAbsoluteHttpUrl(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.hasFragment() || url.isRelative()) {
        return false;
    }
    const QString scheme = url.scheme(); // lower case once parsed
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QStringList parseMcpScopes(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    QStringList out;
    for (const QString& piece : text.split(separators)) {
        const QString scope = piece.trimmed();
        if (!scope.isEmpty()) {
            out << scope;
        }
    }
    return out;
}

QByteArray mcpServerBodyText(const McpServerAddPayload& payload) {
    OrderedJson body = OrderedJson::object();
    body["Name"] = sstr(payload.name);
    body["URL"] = sstr(payload.url);
    body["AuthMode"] = sstr(payload.authMode);
    body["Enabled"] = true;
    if (tokenMode(payload.authMode) && !payload.bearerToken.isEmpty()) {
        body["BearerToken"] = sstr(payload.bearerToken);
    }
    if (oauthMode(payload.authMode)) {
        OrderedJson oauth = OrderedJson::object();
        oauth["authorization_url"] = sstr(payload.authorizationUrl);
        oauth["token_url"] = sstr(payload.tokenUrl);
        oauth["client_id"] = sstr(payload.clientId);
        if (!payload.clientSecret.isEmpty()) {
            oauth["client_secret"] = sstr(payload.clientSecret);
        }
        if (!payload.scopes.isEmpty()) {
            OrderedJson scopes = OrderedJson::array();
            for (const QString& s : payload.scopes) {
                scopes.push_back(sstr(s));
            }
            oauth["scopes"] = std::move(scopes);
        }
        body["OAuth"] = std::move(oauth);
    }
    return QByteArray::fromStdString(body.dump());
}

McpServerAddSheet::McpServerAddSheet(std::optional<MCPServer> edit, const AppLocalizations& l10n,
                                     QWidget* parent)
    : QWidget(parent), invalidUrl_(l10n.inboundAgentValidationUrlInvalid()) {
    setObjectName(QStringLiteral("mcpServerAddSheet"));
    const AppTextTheme& text = AppTheme::lightTheme().text;
    authMode_ = edit ? (edit->authMode.isEmpty() ? QStringLiteral("none") : edit->authMode)
                     : QStringLiteral("static_bearer");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace12);
    auto submit = [this](const QString&) { confirm(); };

    name_ = new AppTextField({.label = l10n.profileEditprofilesheetDisplayName(),
                              .capitalization = AppCapitalization::words,
                              .autofocus = true,
                              .onSubmitted = submit});
    name_->setObjectName(QStringLiteral("mcpServer.name"));
    column->addWidget(name_);
    auto clearing = [](AppTextField** field) {
        return [field](const QString&) {
            if (*field) {
                (*field)->setError(std::nullopt);
            }
        };
    };
    url_ = new AppTextField({.label = l10n.mcpServerUrl(),
                             .hint = l10n.mcpServerUrlHint(),
                             .keyboardType = AppKeyboardType::url,
                             .onChanged = clearing(&url_),
                             .onSubmitted = submit,
                             .autocorrect = false});
    url_->setObjectName(QStringLiteral("mcpServer.url"));
    column->addWidget(url_);

    mode_ = new AppDropdownField(l10n.mcpServerAuthMode());
    mode_->setObjectName(QStringLiteral("mcpServer.authMode"));
    mode_->setEntries({{QStringLiteral("none"), l10n.mcpServerAuthNone()},
                       {QStringLiteral("static_bearer"), l10n.mcpServerAuthStaticBearer()},
                       {QStringLiteral("oauth_bearer"), l10n.mcpServerAuthOAuth()},
                       {QStringLiteral("custom_header"), l10n.mcpServerAuthCustomHeader()}},
                      authMode_);
    mode_->setOnChanged([this](const QString& value) {
        setAuthMode(value.isEmpty() ? QStringLiteral("static_bearer") : value);
    });
    column->addWidget(mode_);

    token_ = secretField(authMode_ == QLatin1String("custom_header") ? l10n.mcpMarketplaceApiKey()
                                                                     : l10n.mcpServerAuthStaticBearer(),
                         std::nullopt, l10n, {}, submit);
    token_->setObjectName(QStringLiteral("mcpServer.token"));
    column->addWidget(token_);

    oauthBox_ = new QWidget;
    auto* oauth = new QVBoxLayout(oauthBox_);
    oauth->setContentsMargins(0, 0, 0, 0);
    oauth->setSpacing(DesignTokens::kSpace12);
    auto* note = new ElidedLabel(l10n.mcpServerOAuthConfigHint(), text.bodySmall, &AppColors::textSecondary);
    note->setMaxLines(0);
    oauth->addWidget(note);
    authorizationUrl_ = new AppTextField({.label = l10n.mcpServerOAuthAuthorizationUrl(),
                                          .hint = l10n.mcpServerOAuthAuthorizationUrlHint(),
                                          .keyboardType = AppKeyboardType::url,
                                          .onChanged = clearing(&authorizationUrl_),
                                          .autocorrect = false});
    authorizationUrl_->setObjectName(QStringLiteral("mcpServer.authorizationUrl"));
    tokenUrl_ = new AppTextField({.label = l10n.mcpServerOAuthTokenUrl(),
                                  .hint = l10n.mcpServerOAuthTokenUrlHint(),
                                  .keyboardType = AppKeyboardType::url,
                                  .onChanged = clearing(&tokenUrl_),
                                  .autocorrect = false});
    tokenUrl_->setObjectName(QStringLiteral("mcpServer.tokenUrl"));
    clientId_ = new AppTextField({.label = l10n.mcpServerOAuthClientId(), .autocorrect = false});
    clientId_->setObjectName(QStringLiteral("mcpServer.clientId"));
    clientSecret_ = secretField(l10n.mcpServerOAuthClientSecret(), std::nullopt, l10n);
    clientSecret_->setObjectName(QStringLiteral("mcpServer.clientSecret"));
    scopes_ = new AppTextField({.label = l10n.mcpServerOAuthScopes(),
                                .supportingText = l10n.mcpServerOAuthScopesHint(),
                                .autocorrect = false});
    scopes_->setObjectName(QStringLiteral("mcpServer.scopes"));
    for (QWidget* w : {static_cast<QWidget*>(authorizationUrl_), static_cast<QWidget*>(tokenUrl_),
                       static_cast<QWidget*>(clientId_), static_cast<QWidget*>(clientSecret_),
                       static_cast<QWidget*>(scopes_)}) {
        oauth->addWidget(w);
    }
    column->addWidget(oauthBox_);

    if (edit) {
        name_->controller()->setText(edit->name);
        url_->controller()->setText(edit->url);
        if (edit->oauth) {
            authorizationUrl_->controller()->setText(edit->oauth->authorizationUrl);
            tokenUrl_->controller()->setText(edit->oauth->tokenUrl);
            clientId_->controller()->setText(edit->oauth->clientId);
            scopes_->controller()->setText(edit->oauth->scopes.join(QLatin1Char(' ')));
        }
    }

    QPushButton* save =
        addSheetActions(column, this, l10n.commonCancel(), edit ? l10n.commonSave() : l10n.mcpServersAdd(),
                        QStringLiteral("mcpServer"));
    connect(save, &QPushButton::clicked, this, [this] { confirm(); });
    tokenLabels_ = {l10n.mcpServerAuthStaticBearer(), l10n.mcpMarketplaceApiKey()};
    showMode();
}

void McpServerAddSheet::setAuthMode(const QString& mode) {
    authMode_ = mode;
    showMode();
}

void McpServerAddSheet::showMode() {
    token_->setVisible(tokenMode(authMode_));
    if (tokenLabels_.size() == 2) {
        // "API key" for a custom header, "Bearer token" otherwise; the typed value stays.
        AppInputDecoration d = token_->decorator()->decoration();
        d.label = tokenLabels_.at(authMode_ == QLatin1String("custom_header") ? 1 : 0);
        token_->decorator()->setDecoration(std::move(d));
    }
    oauthBox_->setVisible(oauthMode(authMode_));
}

bool McpServerAddSheet::validate() {
    auto check = [this](AppTextField* field, bool applies) {
        const bool bad = applies && !isAbsoluteHttpUrl(field->text());
        field->setError(bad ? std::optional<QString>(invalidUrl_) : std::nullopt);
        return !bad;
    };
    const bool oauth = oauthMode(authMode_);
    const bool urlOk = check(url_, true);
    const bool authOk = check(authorizationUrl_, oauth);
    const bool tokenOk = check(tokenUrl_, oauth);
    return urlOk && authOk && tokenOk;
}

McpServerAddPayload McpServerAddSheet::payload() const {
    McpServerAddPayload p;
    p.name = name_->text().trimmed();
    p.url = url_->text().trimmed();
    p.authMode = authMode_;
    p.bearerToken = token_->text();
    p.authorizationUrl = authorizationUrl_->text().trimmed();
    p.tokenUrl = tokenUrl_->text().trimmed();
    p.clientId = clientId_->text().trimmed();
    p.clientSecret = clientSecret_->text();
    p.scopes = parseMcpScopes(scopes_->text());
    return p;
}

void McpServerAddSheet::confirm() {
    if (validate()) {
        closeAppModal(this, QVariant::fromValue(payload()));
    }
}

QCoro::Task<void> showMcpServerAddSheet(QWidget* context, ProviderContainer* container,
                                        std::optional<MCPServer> edit) {
    QPointer<QWidget> page = context;
    const AppLocalizations t = localizationsOrEnglish(context);
    auto asking = showAppBottomSheet<McpServerAddPayload>(
        context, new McpServerAddSheet(edit, t),
        {.title = edit ? t.mcpServersEditTitle() : t.mcpServersAdd(), .maxHeightFactor = 0.7});
    std::optional<McpServerAddPayload> payload = co_await std::move(asking);
    if (!payload || payload->url.isEmpty()) {
        co_return;
    }
    const QByteArray body = mcpServerBodyText(*payload);
    const QString mode = payload->authMode;
    // The typed token and secret live only in the body being sent.
    payload.reset();
    try {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        if (edit) {
            co_await api->updateMCPServer(edit->serverId, body);
            container->invalidate(mcpServersProvider);
            co_return;
        }
        const Json created = co_await api->createMCPServer(body);
        container->invalidate(mcpServersProvider);
        if (!oauthMode(mode) || !page || !page->isVisible()) {
            co_return;
        }
        const MCPServer server = MCPServer::fromJson(created);
        if (!server.serverId.isEmpty()) {
            co_await linkMcpOAuth(page, container, server.serverId);
        }
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
        if (page && page->isVisible()) {
            AppNotificationOverlay::show(page, getPublicErrorMessage(failure, localizationsOrEnglish(page)),
                                         {.isError = true, .atBottom = true});
        }
    }
}

} // namespace velquin
