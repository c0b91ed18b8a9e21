/*
 * Shows the language choices and carries a pick through to the account. A tapped row calls
 * selectLocale, which applies the locale on the device first and then posts the matching tag as
 * the profile's locale in a background task. The page draws from two members, state_ and busy_:
 * render() builds a whole new body from them, so they have to be set before it is called. A watch
 * on localeProvider keeps state_ current. A failed post is logged by type and does not undo the
 * local choice.
 */
#include "features/settings/language_settings_screen.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "features/settings/settings_home_rules.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("LanguageSettings");

// Up and Down move between the choices, as in any list of options, instead
// of scrolling the page under them; the list does not go round.
class ArrowKeysAmongRows final : public QObject {
public:
    ArrowKeysAmongRows(QList<QWidget*> rows, QObject* owner)
        : QObject(owner), rows_(rows.begin(), rows.end()) {
        for (QWidget* row : rows)
            row->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) || key->modifiers() != Qt::NoModifier)
            return false;
        const int step = key->key() == Qt::Key_Down ? 1 : -1;
        int at = -1;
        // A widget that is not in the list leaves at as -1, and the loop below then does not run.
        for (int i = 0; i < rows_.size(); ++i)
            at = rows_[i] == watched ? i : at;
        // Hidden, disabled or unfocusable rows are stepped over. Up on row 0 starts with i = -1,
        // so the loop ends at once and focus stays where it is.
        for (int i = at + step; at >= 0 && i >= 0 && i < rows_.size(); i += step) {
            QWidget* next = rows_[i];
            if (next && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
                next->setFocus(Qt::TabFocusReason);
                // Every scroll area above the row gets a turn, so nested ones each bring it into
                // view. The isAncestorOf test leaves out areas that hold the row outside their
                // scrolled widget.
                for (QWidget* up = next->parentWidget(); up; up = up->parentWidget()) {
                    if (auto* scroll = qobject_cast<QScrollArea*>(up);
                        scroll && scroll->widget() && scroll->widget()->isAncestorOf(next))
                        scroll->ensureWidgetVisible(next);
                }
                break;
            }
        }
        // Swallowed even when focus did not move; passed on, the key would scroll the page at
        // either end of the list.
        return true;
    }

private:
    // Guarded pointers: a row deleted before the filter reads as null and is skipped.
    QList<QPointer<QWidget>> rows_;
};

} // namespace

// The first source that is set wins: the choice, the screenshot override, the stored locale, then
// the device. With no choice, an override of ja and a stored fr, the result is "ja".
QString accountLanguageTagFor(const std::optional<AppLocale>& choice, const AppLocaleState& state,
                              const std::optional<AppLocale>& screenshotOverride) {
    if (choice) {
        return choice->languageTag();
    }
    if (screenshotOverride) {
        return screenshotOverride->languageTag();
    }
    if (state.explicitLocale) {
        return state.explicitLocale->languageTag();
    }
    // The device may use a language the app does not have, so its nearest supported one is sent.
    return nearestSupportedLocale(resolvedDeviceLocale()).languageTag();
}

LanguageSettingsScreen::LanguageSettingsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.languageSettings"));
}

// Searched anew on each call, because render() replaces the body; don't keep the pointers across a
// render. Empty before build().
QList<AppListTile*> LanguageSettingsScreen::rows() const {
    return page_ && page_->body() ? page_->body()->findChildren<AppListTile*>() : QList<AppListTile*>();
}

void LanguageSettingsScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsLanguageTitle()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (container()) {
        watch(localeProvider, [this](const AppLocaleState& state) {
            state_ = state;
            render();
        });
    }
    render();
}

// Called by build(), the locale watch, retranslate() and selectLocale(). A call before build() has
// made the page does nothing.
void LanguageSettingsScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsLanguageTitle());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());

    auto* hint = new ElidedLabel(t.settingsLanguageDeviceScopeHint(), settingsTextTheme(this).bodySmall,
                                 &AppColors::textSecondary);
    hint->setMaxLines(0);
    hint->setObjectName(QStringLiteral("language.hint"));
    column->addWidget(
        padded(hint, {DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace12}));

    const std::optional<AppLocale>& chosen = state_.explicitLocale;
    QList<QWidget*> rows;
    std::optional<QString> inUse;
    // Only when following the device does the first row carry a subtitle, naming the language that
    // results: a German device gives "Deutsch".
    if (!chosen) {
        const std::optional<AppLocale> shot = screenshotLocaleOverride();
        inUse =
            nativeLanguageName(nearestSupportedLocale(shot ? *shot : resolvedDeviceLocale()).languageTag());
    }
    // While a save is under way rows get an empty handler, so they don't react to taps.
    auto tapOr = [this](std::function<void()> fn) { return busy_ ? std::function<void()>() : fn; };
    AppListTile* system = settingsChoiceRow(t.settingsLanguageSystemDefault(), inUse, !chosen,
                                            tapOr([this] { selectLocale(std::nullopt); }));
    system->setObjectName(QStringLiteral("language.system"));
    rows << system;
    for (const AppLocale& locale : appLocales()) {
        const QString tag = locale.languageTag();
        AppListTile* row = settingsChoiceRow(nativeLanguageName(tag), englishLanguageName(tag),
                                             chosen && chosen->languageTag() == tag,
                                             tapOr([this, locale] { selectLocale(locale); }));
        row->setObjectName(QStringLiteral("language.") + tag);
        rows << row;
    }
    QWidget* group = AppCard::group(rows, DesignTokens::kSpace16);
    // Owned by the group, so the filter goes away together with the rows it serves.
    new ArrowKeysAmongRows(rows, group);
    column->addWidget(group);
    page_->setBody(body);
}

// Being public, this can be called without a row, so it checks busy_ itself and drops a second
// choice during a save.
void LanguageSettingsScreen::selectLocale(std::optional<AppLocale> locale) {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    // Set before the locale changes, so any render the change sets off also draws rows that can't
    // be tapped.
    busy_ = true;
    render();
    // Ignored on this device under a screenshot override, still sent.
    c->read(localeNotifierProvider)->setUserLocale(locale);
    // Read after setUserLocale: going from fr back to the system default, the earlier state would
    // still hold fr and send "fr" instead of the device's language.
    const QString tag = accountLanguageTagFor(locale, c->read(localeProvider), screenshotLocaleOverride());
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([this, c, api, tag](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto update = api->updateProfile(Json{{"locale", tag.toStdString()}});
            co_await std::move(update);
            // Only after a successful save, so that views of the profile read it again.
            c->invalidate(profileProvider);
        } catch (...) {
            // The type only: a refusal's text may echo what was sent.
            devLog(QStringLiteral("Failed to sync locale to server"), kTag,
                   {.payload = {{QStringLiteral("error"), LogError::of(std::current_exception()).type}}});
        }
        // Reached after success and failure alike, as the catch swallows the error; otherwise the
        // rows would stay dead. The guard is tested first because the page may have closed during
        // the wait.
        if (guard) {
            busy_ = false;
            render();
        }
    });
}

} // namespace velquin
