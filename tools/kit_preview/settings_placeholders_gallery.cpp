// Loading placeholders of the settings pages, each beside the loaded content
// it stands for, in the page's language.

#include "tools/kit_preview/gallery.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_labels.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// One row as both columns need it. An empty subtitle marks a row that has a title alone.
struct Row {
    QString title;
    QString subtitle;
};

// The one source of row texts for loaded() and loading(), so a row added here turns up on both
// sides in the same place. The first entry leaves the subtitle empty, the other two fill it, so
// both kinds of row are on show.
std::vector<Row> notificationRows(const AppLocalizations& l10n) {
    return {
        {l10n.settingsNotificationsettingsscreenAllNotifications(), {}},
        {l10n.settingsNotificationsettingsscreenEnableQuietHours(),
         l10n.settingsNotificationsettingsscreenDuringQuietHoursIncomingCall()},
        {l10n.settingsDesktopLaunchAtLogin(), l10n.settingsDesktopLaunchAtLoginSubtitle()},
    };
}

// With a null variant the property stays unset instead of being set to an empty string. The button
// is made without a parent; whoever receives it has to take it over.
QPushButton* button(const QString& text, const char* variant) {
    auto* b = new QPushButton(text);
    if (variant) {
        b->setProperty("variant", QString::fromLatin1(variant));
    }
    return b;
}

QWidget* loaded(const AppLocalizations& l10n) {
    const AppTextTheme& t = AppTheme::lightTheme().text;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppSectionHeader(l10n.settingsRowSecurity()));
    QList<QWidget*> rows;
    for (const Row& r : notificationRows(l10n)) {
        AppListTileParams p;
        p.title = r.title;
        // The first row has no subtitle, so p.subtitle keeps its default there instead of
        // receiving an empty text.
        if (!r.subtitle.isEmpty()) {
            p.subtitle = r.subtitle;
        }
        p.switchValue = true;
        // The switch shows a fixed value and its callback does nothing: there is no setting behind
        // it.
        p.onSwitchChanged = [](bool) {};
        rows.append(new AppListTile(p));
    }
    // The 16 here, the spacings of 12 and the zero margins are repeated in loading(). Change both
    // functions together, or the two columns stop matching.
    column->addWidget(AppCard::group(rows, 16));
    column->addSpacing(12);
    auto* helper =
        new ElidedLabel(l10n.settingsAccountLanguageHelper(), t.bodyMedium, &AppColors::textSecondary);
    helper->setMaxLines(0);
    column->addWidget(helper);
    column->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(l10n.settingsChangepasswordscreenChangePassword(), nullptr));
    buttons->addWidget(button(l10n.commonRetry(), "text"));
    buttons->addStretch();
    // The button row has no widget of its own, so its buttons stay parentless until this call
    // hands them to the page.
    column->addLayout(buttons);
    return page;
}

// Mirrors loaded() step by step: header, group of rows, paragraph, two buttons. A step added to
// one function needs its counterpart in the other.
QWidget* loading(const AppLocalizations& l10n) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PlaceholderSectionHeader);
    QList<QWidget*> rows;
    for (const Row& r : notificationRows(l10n)) {
        // An empty subtitle is turned into nullopt here, the counterpart of leaving p.subtitle
        // unset in loaded().
        rows.append(new TextRowPlaceholder(r.title,
                                           r.subtitle.isEmpty() ? std::nullopt : std::optional(r.subtitle),
                                           new PlaceholderSwitchSlot));
    }
    column->addWidget(new PlaceholderGroup(rows, 16));
    column->addSpacing(12);
    column->addWidget(new PlaceholderParagraph(l10n.settingsAccountLanguageHelper()));
    column->addSpacing(12);
    auto* buttons = new QHBoxLayout;
    // The slots receive real buttons, made by the same button() with the same texts and variants
    // as in loaded().
    buttons->addWidget(
        new PlaceholderSlot(button(l10n.settingsChangepasswordscreenChangePassword(), nullptr), 12, true));
    buttons->addWidget(new PlaceholderSlot(button(l10n.commonRetry(), "text"), 12, false));
    buttons->addStretch();
    column->addLayout(buttons);
    // The finished column goes into the SettingsPlaceholder as a whole, and it is this wrapper
    // that lands in the grid.
    return new SettingsPlaceholder(page);
}

void buildPlaceholders(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(24);
    // Side by side when wide, the placeholder under the content when compact.
    if (page->width() >= 600) {
        // The width is read once, while the section is built: a page 600 wide gets two columns,
        // one of 599 stacks them, and a later resize does not rearrange them. The top alignment
        // keeps the shorter column from being stretched to the height of the taller one.
        grid->addWidget(loaded(l10n), 0, 0, Qt::AlignTop);
        grid->addWidget(loading(l10n), 0, 1, Qt::AlignTop);
    } else {
        grid->addWidget(loaded(l10n), 0, 0);
        grid->addWidget(loading(l10n), 1, 0);
    }
    // Row 2 is empty in both arrangements, which use row 0 or rows 0 and 1, so it soaks up the
    // spare height.
    grid->setRowStretch(2, 1);
}

// A constant at namespace scope, so it is constructed without a call from elsewhere. The order
// relative to such constants in other source files is not fixed, so it must not rely on them.
const SectionRegistration placeholders{QStringLiteral("settings_placeholders"), buildPlaceholders};

} // namespace
} // namespace velquin::kit_preview
