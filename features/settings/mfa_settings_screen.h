#pragma once

#include "core/widgets/screen_base.h"
#include "features/settings/mfa_settings_state.h"

#include <memory>

class QPushButton;

namespace velquin {

class SettingsPage;

// "/settings/mfa": whether the authenticator code is on, how many backup
// codes are left, and setting it up, new codes or turning it off.
class MFASettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit MFASettingsScreen(QWidget* parent = nullptr);
    ~MFASettingsScreen() override;

    const MFASettingsState& state() const;
    // The shown action buttons, by name ("mfa.setup", "mfa.newCodes", "mfa.disable").
    QPushButton* button(const QString& name) const;
    QWidget* body() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void loadStatus();
    void openSetup();
    void regenerateBackupCodes();
    void disableMFA();

    std::shared_ptr<MFASettingsNotifier> notifier_;
    SettingsPage* page_ = nullptr;
};

} // namespace velquin
