#pragma once

#include "features/inbound_agents/mcp_server.h"

#include <QByteArray>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

class AppDropdownField;
class AppLocalizations;
class AppTextField;
class ProviderContainer;

// An absolute http or https address with a host and no fragment (the scheme
// in any case).
bool isAbsoluteHttpUrl(const QString& text);
// Scopes typed with spaces and commas in any mix; order and repeats stay.
QStringList parseMcpScopes(const QString& text);

struct McpServerAddPayload {
    QString name;
    QString url;
    QString authMode;
    // Exactly as typed.
    QString bearerToken;
    QString authorizationUrl;
    QString tokenUrl;
    QString clientId;
    // Exactly as typed.
    QString clientSecret;
    QStringList scopes;
};

// The create and update body, members in the order the service documents:
// "Name", "URL", "AuthMode", "Enabled", then "BearerToken" and "OAuth" where
// the mode uses them.
QByteArray mcpServerBodyText(const McpServerAddPayload& payload);

// The form that adds a tool server by its address or changes one. Fields of
// another mode keep their values while hidden; a stored token or secret is
// never shown.
class McpServerAddSheet : public QWidget {
    Q_OBJECT
public:
    McpServerAddSheet(std::optional<MCPServer> edit, const AppLocalizations& l10n, QWidget* parent = nullptr);

    bool validate();
    McpServerAddPayload payload() const;
    void confirm();
    void setAuthMode(const QString& mode);
    const QString& authMode() const { return authMode_; }

    AppTextField* nameField() const { return name_; }
    AppTextField* urlField() const { return url_; }
    AppTextField* tokenField() const { return token_; }
    AppTextField* authorizationUrlField() const { return authorizationUrl_; }
    AppTextField* tokenUrlField() const { return tokenUrl_; }
    AppTextField* clientIdField() const { return clientId_; }
    AppTextField* clientSecretField() const { return clientSecret_; }
    AppTextField* scopesField() const { return scopes_; }
    AppDropdownField* modeField() const { return mode_; }

private:
    void showMode();

    QString invalidUrl_;
    QString authMode_;
    QStringList tokenLabels_;
    AppTextField* name_ = nullptr;
    AppTextField* url_ = nullptr;
    AppDropdownField* mode_ = nullptr;
    AppTextField* token_ = nullptr;
    QWidget* oauthBox_ = nullptr;
    AppTextField* authorizationUrl_ = nullptr;
    AppTextField* tokenUrl_ = nullptr;
    AppTextField* clientId_ = nullptr;
    AppTextField* clientSecret_ = nullptr;
    AppTextField* scopes_ = nullptr;
};

// Opens the sheet (adding, or editing when edit is given), then creates or
// updates the server; a created OAuth server goes on to its browser sign-in.
QCoro::Task<void> showMcpServerAddSheet(QWidget* context, ProviderContainer* container,
                                        std::optional<MCPServer> edit = std::nullopt);

} // namespace velquin
