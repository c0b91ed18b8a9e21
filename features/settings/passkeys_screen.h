#pragma once

#include "features/settings/passkeys_state.h"
#include "features/settings/settings_page.h"

#include <memory>

class QPushButton;

namespace velquin {

class AppListTile;

// "/settings/passkeys": the account's passkeys, adding one on a security
// key and removing one after asking.
class PasskeysScreen : public NotifierPage<PasskeysNotifier> {
    Q_OBJECT
public:
    explicit PasskeysScreen(QWidget* parent = nullptr);

    // Null when no list was ever received.
    QPushButton* addButton() const;
    QList<AppListTile*> rows() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render() override;
    void loadPasskeys();
    void registerPasskey();
    void deletePasskey(const PasskeyInfo& passkey);
};

} // namespace velquin
