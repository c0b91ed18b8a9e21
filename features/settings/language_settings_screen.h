#pragma once

#include "core/i18n/locale_provider.h"
#include "core/widgets/screen_base.h"

#include <optional>

namespace velquin {

class AppListTile;
class SettingsPage;

// The tag sent as the account's language after a choice: the chosen one, or
// when following the device, the language the app shows from then on.
QString accountLanguageTagFor(const std::optional<AppLocale>& choice, const AppLocaleState& state,
                              const std::optional<AppLocale>& screenshotOverride);

// "/settings/language": follow the device or one of the app's languages.
// The choice applies here at once and is then sent as the account's language.
class LanguageSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit LanguageSettingsScreen(QWidget* parent = nullptr);

    // The rows, "System default" first, then the languages in table order.
    QList<AppListTile*> rows() const;
    bool busy() const { return busy_; }
    void selectLocale(std::optional<AppLocale> locale);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();

    SettingsPage* page_ = nullptr;
    AppLocaleState state_;
    bool busy_ = false;
};

} // namespace velquin
