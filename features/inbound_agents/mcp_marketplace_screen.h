#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/screen_base.h"
#include "features/inbound_agents/mcp_catalog.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QToolButton>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace velquin {

class AppChip;
class AppListTile;
class AppLocalizations;
class McpScopeSelector;

// What the connect sheet collected: trimmed non-empty inputs in input order,
// the trimmed token for token modes and the scopes when the entry offers any.
struct McpConnectPayload {
    QList<QPair<QString, QString>> inputs;
    std::optional<QString> bearerToken;
    std::optional<QStringList> scopes;
};

// The sheet that asks for an entry's setup fields, token and permissions.
// "Connect" marks every missing field at once and closes with the payload
// only when none is missing.
class McpConnectSheet : public QWidget {
    Q_OBJECT
public:
    McpConnectSheet(McpCatalogProvider provider, const AppLocalizations& l10n, QWidget* parent = nullptr);

    // Validates; true when the payload may be sent.
    bool validate();
    McpConnectPayload payload() const;
    void connectPressed();

    AppTextField* inputField(const QString& key) const;
    AppTextField* tokenField() const { return token_; }
    McpScopeSelector* scopeSelector() const { return selector_; }
    const QSet<QString>& missingInputs() const { return missing_; }
    bool tokenMissing() const { return tokenMissing_; }

private:
    void showErrors();

    McpCatalogProvider provider_;
    QString required_;
    QList<QPair<QString, AppTextField*>> inputs_;
    AppTextField* token_ = nullptr;
    McpScopeSelector* selector_ = nullptr;
    QStringList scopes_;
    QSet<QString> missing_;
    bool tokenMissing_ = false;
};

// "/mcp-marketplace": the service's catalogue of tool servers with search
// and category filters; a tap connects an entry, asking what it needs first.
class MCPMarketplaceScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit MCPMarketplaceScreen(QWidget* parent = nullptr);

    AppTextField* searchField() const { return search_; }
    QList<AppListTile*> rows() const;
    QList<AppChip*> chips() const;
    QWidget* body() const { return body_; }
    const QString& query() const { return query_; }
    const QString& category() const { return category_; }
    void connectEntry(const McpCatalogProvider& provider);

protected:
    void build() override;
    void retranslate() override;

private:
    void render();
    void renderList();
    void retry();
    void clearSearch();
    void showClearButton();
    QWidget* providerRow(const McpCatalogProvider& provider);

    AsyncValue<McpCatalog> catalog_;
    QString query_;
    QString category_;
    QVBoxLayout* page_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<AppTextField> search_;
    QPointer<QToolButton> clear_;
    QPointer<QWidget> chipsRow_;
    QPointer<QVBoxLayout> listHost_;
    QPointer<QWidget> list_;
};

// An entry's avatar: its icon loaded through the avatar loader when the
// address is http(s), else (or when it fails) the name's letter.
class McpProviderAvatar : public QWidget {
    Q_OBJECT
public:
    McpProviderAvatar(const QString& name, const QString& iconUrl, QWidget* parent = nullptr);
    const QString& letter() const { return letter_; }
    bool hasImage() const { return !image_.isNull(); }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString letter_;
    QImage image_;
    TaskScope tasks_{QStringLiteral("McpProviderAvatar")};
};

} // namespace velquin
