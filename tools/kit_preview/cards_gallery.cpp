// Cards, rows and section labels in their usual states.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/section_labels.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Stacks one column of list rows, cards and section labels, each set up for a different state.
// Rows are first collected in a list and then handed together to a grouped card; the later cards
// each wrap a single content widget. Tap and switch handlers are empty, so controls look and
// respond as live ones but change nothing outside themselves. Widgets are made without a parent
// and get one as they are placed, so each must end up in a card or layout.
void buildCards(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    // The badge colour is a function of AppColors and not a fixed colour, so it is picked from
    // whichever theme's colours are passed in.
    column->addWidget(
        new AppSectionHeader(l10n.conversationTypeVoiceNotes(),
                             new AppStatusBadge({l10n.usageHistoryTypeTranscription(),
                                                 [](const AppColors& c) { return c.success; }})));
    QList<QWidget*> rows;
    {
        // Each row has its own block and its own parameters, so a switch or icon set for one row
        // cannot leak into the next.
        AppListTileParams p;
        p.icon = icon_glyphs::microphoneOutline;
        p.title = l10n.actionsFabRecording();
        p.subtitle = l10n.developerNewKeyExpiry30d();
        p.switchValue = true;
        p.onSwitchChanged = [](bool) {};
        rows.append(new AppListTile(p));
    }
    {
        AppListTileParams p;
        p.icon = icon_glyphs::voicemail;
        // Long enough to be shortened in every language.
        p.title =
            l10n.onboardingVoicemailTitle() + QStringLiteral(" · ") + l10n.onboardingVoicemailSubtitle();
        // Set in place of a plain subtitle, next to a title too long for the row and a chevron, so
        // three things compete for the width.
        p.pendingSubtitle = l10n.onboardingVoicemailRecordingCaptured();
        p.showChevron = true;
        p.onTap = [] {};
        rows.append(new AppListTile(p));
    }
    {
        AppListTileParams p;
        p.icon = icon_glyphs::headset;
        p.iconColor = [](const AppColors& c) { return c.tint; };
        p.title = l10n.mcpMarketplaceLearnMore();
        p.opensExternally = true;
        p.onTap = [] {};
        // Selected, tinted and opening externally at once, to show these marks together on one
        // row.
        p.selected = true;
        rows.append(new AppListTile(p));
    }
    {
        AppListTileParams p;
        p.icon = icon_glyphs::phone;
        p.title = l10n.jobsCreatejobscreenCallerIdLabel();
        p.subtitle = l10n.prepaidPlanNotAvailable();
        p.switchValue = false;
        p.onSwitchChanged = [](bool) {};
        // The row still has a switch value and a handler, so its disabled look comes from this
        // flag alone and not from a missing callback.
        p.enabled = false;
        rows.append(new AppListTile(p));
    }
    // Takes the finished list, so a new row must be appended above this call to appear in the
    // group.
    column->addWidget(AppCard::group(rows, 60));
    column->addWidget(new AppSectionFooter(l10n.recordingResponsibilityPoint2()));
    column->addSpacing(24);

    column->addWidget(new AppSectionHeader(l10n.developerScopeGroupBilling()));
    auto* features = new QWidget;
    auto* list = new QVBoxLayout(features);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    for (const QString& line :
         {l10n.authHeroFeatureSummariesSubtitle(), l10n.buildWorkspaceDescriptionAiAssistant()}) {
        list->addWidget(new FeatureListItem(icon_glyphs::checkCircleOutline, line,
                                            [](const AppColors& c) { return c.success; }));
    }
    AppCardParams tappable;
    tappable.onTap = [] {};
    // The tap handler belongs to the card, so the whole feature list acts as one target; the items
    // inside have no handlers.
    column->addWidget(new AppCard(features, tappable));
    column->addSpacing(16);

    auto* plain = new QWidget;
    auto* plainColumn = new QVBoxLayout(plain);
    plainColumn->setContentsMargins(0, 0, 0, 0);
    AppListTileParams only;
    only.title = l10n.commonAdvanced();
    AppCardParams flat;
    // An empty padding replaces the default that the tappable card above keeps, so the tile brings
    // its own spacing.
    flat.padding = {};
    plainColumn->addWidget(new AppCard(new AppListTile(only), flat));
    column->addWidget(plain);
    column->addSpacing(16);
    // The child is only an icon, so the label passed first holds the only words for this control.
    // The leading alignment keeps it at its own width, on the right in right-to-left layouts,
    // instead of stretched across the column.
    column->addWidget(new AccessibleAction(
                          l10n.jobsDetailDetailsHeader(), [] {},
                          new AppIconLabel(icon_glyphs::alertCircleOutline, &AppColors::textSecondary, 24),
                          false),
                      0, Qt::AlignLeading);
    column->addStretch();
}

const SectionRegistration cards{QStringLiteral("cards"), buildCards};

} // namespace
} // namespace velquin::kit_preview
