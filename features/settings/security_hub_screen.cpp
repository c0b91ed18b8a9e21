/*
 * Builds the hub's two groups of tiles, each enabled tile pushing the route of its page. render()
 * makes the whole body anew: once in build(), before an answer is there, then whenever
 * emailChangeAvailableProvider reports a state or the language changes. Only the e-mail tile
 * depends on that state, which is kept in availability_ so that a language change can redraw
 * without asking again.
 */
#include "features/settings/security_hub_screen.h"

#include "core/auth/auth_service.h"
#include "core/router/app_router.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/section_labels.h"
#include "features/settings/security_icons.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

// The activity page has a constant of its own with the same value; changing one does not move the
// other's dividers.
constexpr int kDividerIndent = 60;

AppListTile* tile(char16_t icon, const QString& label, const QString& location, const char* name) {
    AppListTileParams p;
    p.icon = icon;
    p.title = label;
    p.showChevron = true;
    // The location is captured by value because the tap comes long after this function has
    // returned.
    p.onTap = [location] { AppRouter::instance().push(location); };
    auto* row = new AppListTile(p);
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

} // namespace

bool emailChangeOffered(const AsyncValue<bool>& availability) {
    // Data without a value inside counts as no, just like a pending or failed question.
    return availability.hasData() && availability.value.value_or(false);
}

SecurityHubScreen::SecurityHubScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.securityHub"));
}

QList<AppListTile*> SecurityHubScreen::tiles() const {
    // Empty before build(). Each call searches the current body, so the result holds only until
    // the next render().
    return page_ && page_->body() ? page_->body()->findChildren<AppListTile*>() : QList<AppListTile*>();
}

void SecurityHubScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsRowSecurity()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // Drawn before the question is asked, so the page stands at once with the e-mail tile
    // disabled.
    render();
    if (ProviderContainer* c = container()) {
        // Asked anew on every visit once nothing else follows the answer.
        dropWhenUnwatched(*c, emailChangeAvailableProvider);
        watch(emailChangeAvailableProvider, [this](const AsyncValue<bool>& value) {
            availability_ = value;
            render();
        });
    }
}

void SecurityHubScreen::render() {
    // The language may change before build() has made the page.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsRowSecurity());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());

    column->addWidget(new AppSectionHeader(t.securityHubSignInMethods()));
    QList<QWidget*> signIn;
    signIn << tile(security_icons::password, t.profileCustomPasswordChangeAction(),
                   QStringLiteral("/settings/change-password"), "security.password");
    // The two branches give the tile the same object name, so it can be found in either state.
    if (emailChangeOffered(availability_)) {
        email_ = tile(security_icons::email, t.settingsChangeemailscreenChangeEmail(),
                      QStringLiteral("/settings/change-email"), "security.email");
    } else {
        // Made without tile(), since this one gets no tap action and no chevron, only a subtitle
        // that says why it is disabled.
        AppListTileParams p;
        p.icon = security_icons::email;
        p.title = t.settingsChangeemailscreenChangeEmail();
        p.subtitle = t.authEmailChangeUnavailable();
        p.enabled = false;
        email_ = new AppListTile(p);
        email_->setObjectName(QStringLiteral("security.email"));
    }
    // email_ was set anew just above, so emailTile() follows the tile of the latest body.
    signIn << email_;
    signIn << tile(security_icons::secondFactor, t.settingsMfasettingsscreenTwoFactorAuthentication(),
                   QStringLiteral("/settings/mfa"), "security.mfa");
    signIn << tile(security_icons::passkeys, t.settingsRowPasskeys(), QStringLiteral("/settings/passkeys"),
                   "security.passkeys");
    column->addWidget(AppCard::group(signIn, kDividerIndent));
    column->addSpacing(DesignTokens::kSpace24);

    column->addWidget(new AppSectionHeader(t.securityHubAccessSection()));
    QList<QWidget*> access;
    access << tile(security_icons::devices, t.devicesScreenTitle(), QStringLiteral("/settings/devices"),
                   "security.devices");
    access << tile(security_icons::developer, t.settingsRowDeveloper(), QStringLiteral("/settings/developer"),
                   "security.developer");
    access << tile(security_icons::activity, t.securityHubViewActivity(),
                   QStringLiteral("/settings/security/activity"), "security.activity");
    column->addWidget(AppCard::group(access, kDividerIndent));

    // Handed over only when complete, so the page does not show a half-filled column.
    page_->setBody(body);
}

} // namespace velquin
