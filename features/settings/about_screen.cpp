/*
 * Shows the application's name, its version when there is one, and a row that opens the licences.
 * build() reads the version text and makes the page frame, then render() fills it with a new body.
 * A change of language comes through retranslate() to render() again, which replaces the body and
 * both label pointers, so a pointer taken from nameLabel() or versionLabel() should not be kept
 * across it.
 */
#include "features/settings/about_screen.h"

#include "core/config/env.h"
#include "core/constants/icon_glyphs.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

QString aboutVersionText(const QString& version, const QString& buildNumber) {
    if (version.isEmpty()) {
        return {};
    }
    return buildNumber.isEmpty() ? version : version + QStringLiteral(" (") + buildNumber + u')';
}

AboutScreen::AboutScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.about"));
}

void AboutScreen::build() {
    versionText_ = aboutVersionText(Env::appVersion(), Env::buildNumber());
    page_ = new SettingsPage({.title = l10n().settingsRowAbout()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    render();
}

void AboutScreen::render() {
    // retranslate() calls this too, and page_ is null until build() has made it.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    page_->setTitle(t.settingsRowAbout());
    QWidget* body = settingsColumn();
    // The cast is unchecked: it holds only while settingsColumn() returns a widget laid out by a
    // QVBoxLayout.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    column->addSpacing(DesignTokens::kSpace16);
    name_ = new ElidedLabel(t.phoneContactsviewVelquinSectionHeader(), text.headlineSmall,
                            &AppColors::textPrimary);
    name_->setObjectName(QStringLiteral("about.name"));
    name_->setHeading(true);
    name_->setAlignment(Qt::AlignHCenter);
    column->addWidget(name_);
    // Cleared before the test, or versionLabel() would keep pointing into the previous body when
    // there is no version.
    version_ = nullptr;
    // The gap belongs to the version line, so both are left out together.
    if (!versionText_.isEmpty()) {
        column->addSpacing(DesignTokens::kSpace4);
        version_ = new ElidedLabel(t.aboutVersion(versionText_), text.bodyMedium, &AppColors::textSecondary);
        version_->setObjectName(QStringLiteral("about.version"));
        version_->setAlignment(Qt::AlignHCenter);
        column->addWidget(version_);
    }
    column->addSpacing(DesignTokens::kSpace24);
    AppListTileParams licenses;
    licenses.icon = icon_glyphs::clipboardText;
    licenses.title = t.aboutOpenSourceLicenses();
    licenses.showChevron = true;
    licenses.onTap = [] { AppRouter::instance().push(QStringLiteral("/settings/about/licenses")); };
    auto* row = new AppListTile(licenses);
    row->setObjectName(QStringLiteral("about.licenses"));
    column->addWidget(AppCard::group({row}, DesignTokens::kSpace16));
    page_->setBody(body);
}

} // namespace velquin
