#pragma once

#include "features/settings/mfa_settings_state.h"
#include "features/settings/settings_page.h"

#include <memory>

class QPushButton;

namespace velquin {

// "/settings/mfa": whether the authenticator code is on, how many backup
// codes are left, and setting it up, new codes or turning it off.
class MFASettingsScreen : public NotifierPage<MFASettingsNotifier> {
    Q_OBJECT
public:
    explicit MFASettingsScreen(QWidget* parent = nullptr);

    // The shown action buttons, by name ("mfa.setup", "mfa.newCodes", "mfa.disable").
    QPushButton* button(const QString& name) const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render() override;
    void loadStatus();
    void openSetup();
    void regenerateBackupCodes();
    void disableMFA();
};

} // namespace velquin
