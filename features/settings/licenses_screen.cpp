/*
 * Lists the app's name, version and legal line, followed by one folding panel for each third-party
 * license. The entries come from a static table, and render() builds a new body from it on each
 * call. License texts are not part of that pass: a handler on each panel adds the text when the
 * panel first opens, so a rebuilt body starts again with empty panels.
 */
#include "features/settings/licenses_screen.h"

#include "core/config/env.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "features/settings/about_screen.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

// The included file supplies the elements of the initializer. The table is built on the first call
// and lives until the program ends, so references and text pointers taken from it stay valid.
const std::vector<ThirdPartyLicense>& thirdPartyLicenses() {
    static const std::vector<ThirdPartyLicense> licenses{
#include "features/settings/third_party_licenses.inc"
    };
    return licenses;
}

LicensesScreen::LicensesScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.licenses"));
}

void LicensesScreen::build() {
    page_ = new SettingsPage({.title = l10n().aboutOpenSourceLicenses()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    render();
}

void LicensesScreen::render() {
    // Nothing to draw into until build() has made the page.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    page_->setTitle(t.aboutOpenSourceLicenses());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // Adds the label to the column as well as styling it, so the order of calls is the order on
    // the page.
    auto centred = [column](ElidedLabel* label, const char* name) {
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignHCenter);
        label->setMaxLines(0);
        column->addWidget(label);
    };
    auto* name = new ElidedLabel(t.phoneContactsviewVelquinSectionHeader(), text.headlineSmall,
                                 &AppColors::textPrimary);
    name->setHeading(true);
    centred(name, "licenses.name");
    const QString version = aboutVersionText(Env::appVersion(), Env::buildNumber());
    // Without a version text both the label and the gap above it are left out.
    if (!version.isEmpty()) {
        column->addSpacing(DesignTokens::kSpace4);
        centred(new ElidedLabel(t.aboutVersion(version), text.bodyMedium, &AppColors::textSecondary),
                "licenses.version");
    }
    column->addSpacing(DesignTokens::kSpace4);
    // Latin legal text keeps reading left to right inside a mirrored page.
    centred(new ElidedLabel(PhoneNumberService::ltrIsolate(t.aboutLegalese()), text.bodySmall,
                            &AppColors::textSecondary),
            "licenses.legalese");
    column->addSpacing(DesignTokens::kSpace24);

    QList<QWidget*> panels;
    for (const ThirdPartyLicense& license : thirdPartyLicenses()) {
        // The text is laid out only once its panel is first opened.
        auto* holder = settingsColumn();
        ExpansionPanelParams p;
        p.title =
            QString::fromUtf8(license.package) + QStringLiteral(" ") + QString::fromUtf8(license.version);
        auto* panel = new ExpansionPanel(holder, p);
        panel->setObjectName(QStringLiteral("licenses.") + QString::fromUtf8(license.package));
        // The handler below runs long after this loop, so it keeps a plain pointer into the static
        // table.
        const char* licenseText = license.text;
        // With holder as the context object, Qt drops the connection when holder is destroyed, so
        // the handler can't run on a dead widget.
        connect(panel, &ExpansionPanel::expandedChanged, holder, [holder, licenseText, this](bool open) {
            // Closing does nothing, and a holder that already has its text is left alone: open,
            // close, open still gives one label.
            if (!open || holder->layout()->count() > 0) {
                return;
            }
            // Copyright files are plain text; their line breaks are kept.
            auto* full = new ElidedLabel(QString::fromUtf8(licenseText), settingsTextTheme(this).bodySmall,
                                         &AppColors::textSecondary);
            full->setMaxLines(0);
            full->setObjectName(QStringLiteral("licenses.text"));
            holder->layout()->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16,
                                                 DesignTokens::kSpace12);
            holder->layout()->addWidget(full);
        });
        panels << panel;
    }
    column->addWidget(AppCard::group(panels, DesignTokens::kSpace16));
    // Set last, once the column holds everything.
    page_->setBody(body);
}

} // namespace velquin
