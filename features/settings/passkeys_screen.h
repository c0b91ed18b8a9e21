#pragma once

#include "core/widgets/screen_base.h"
#include "features/settings/passkeys_state.h"

#include <memory>

class QPushButton;

namespace velquin {

class AppListTile;
class SettingsPage;

// "/settings/passkeys": the account's passkeys, adding one on a security
// key and removing one after asking.
class PasskeysScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit PasskeysScreen(QWidget* parent = nullptr);
    ~PasskeysScreen() override;

    const PasskeysState& state() const;
    QWidget* body() const;
    // Null when no list was ever received.
    QPushButton* addButton() const;
    QList<AppListTile*> rows() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void loadPasskeys();
    void registerPasskey();
    void deletePasskey(const PasskeyInfo& passkey);

    std::shared_ptr<PasskeysNotifier> notifier_;
    SettingsPage* page_ = nullptr;
};

} // namespace velquin
