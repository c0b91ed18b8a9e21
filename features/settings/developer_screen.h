#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/settings/api_keys.h"
#include "features/settings/settings_page.h"

#include <optional>

namespace velquin {

// A key's or app's date: month and day in this year, with the year otherwise.
QString developerMetaDate(const QDateTime& time, const QDateTime& now, const QString& localeTag);

// "/settings/developer": the connected apps and the personal API keys, with
// revoking either and the way to a new key or to a key's scopes.
class DeveloperScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit DeveloperScreen(QWidget* parent = nullptr);

    const std::optional<QString>& revokingKeyId() const { return revokingKeyId_; }
    const std::optional<QString>& disconnectingClientId() const { return disconnectingClientId_; }
    QCoro::Task<void> refresh();

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* appsSection();
    QWidget* keysSection();
    QWidget* keyTile(const APIKey& key);
    QWidget* grantTile(const OAuthGrant& grant);
    void createKey();
    void revoke(const APIKey& key);
    void disconnectGrant(const OAuthGrant& grant);

    SettingsPage* page_ = nullptr;
    KeptAsync<std::vector<OAuthGrant>> grants_;
    KeptAsync<std::vector<APIKey>> keys_;
    std::optional<QString> revokingKeyId_;
    std::optional<QString> disconnectingClientId_;
};

} // namespace velquin
