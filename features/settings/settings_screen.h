#pragma once

#include "core/i18n/locale_provider.h"
#include "core/models/basic_profile.h"
#include "core/navigation/shell_state.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/connected_tools/connected_tools.h"
#include "features/settings/ai_model_options.h"

#include <QPointer>

namespace velquin {

class AccountDeletionBlockedError;
class AppListTile;
class SettingsPage;

// "/settings": every feature's state in a subtitle, the rows that lead to
// the settings pages, and the few actions taken in place (appearance, open
// at login, account language, sign-out, deletion, support mail).
class SettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    // The preference that remembers the open-at-login switch.
    static inline const QString kLaunchAtLoginKey = QStringLiteral("launch_at_login_enabled");

    explicit SettingsScreen(QWidget* parent = nullptr);

    // A row by its object name ("settings.security", ...), or nullptr.
    AppListTile* row(const QString& name) const;
    bool signingOut() const { return signingOut_; }
    bool deleting() const { return deleting_; }
    bool updatingLanguage() const { return updatingLanguage_; }

protected:
    void build() override;
    void retranslate() override { render(); }
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* featuresSection();
    QWidget* assistantToolsRow();
    QWidget* appearanceSection();
    QWidget* desktopSection();
    QWidget* accountSection();
    QWidget* preferencesSection();
    QWidget* privacySection();
    QWidget* supportSection();
    QList<QWidget*> accountLanguageRows();

    void toggleLaunchAtLogin(bool on);
    void useAppLanguage(AppLocale locale);
    void logout();
    void deleteAccount();
    void handleDeletionBlocked(const AccountDeletionBlockedError& error);
    void deleteAcknowledgingCreditLoss();
    void openHelp();
    bool compact() const;

    SettingsPage* page_ = nullptr;
    AsyncValue<BasicProfile> profile_;
    AsyncValue<AIModelsResponse> catalogue_;
    AsyncValue<std::vector<MCPServerSelection>> assistantTools_;
    ThemeMode themeMode_ = ThemeMode::system;
    AppLocaleState locale_;
    bool signingOut_ = false;
    bool deleting_ = false;
    bool launchAtLogin_ = false;
    bool updatingLanguage_ = false;
    bool wasCompact_ = false;
};

void registerSettingsScreens();

} // namespace velquin
