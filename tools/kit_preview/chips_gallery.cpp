// Chips, status badges, capsule tabs and empty states.

#include "tools/kit_preview/gallery.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Fills one column with chips, badges, two tab strips and two empty states, varying one or two
// settings between neighbours so that their effects can be compared. Chips and badges each sit in
// a host widget with its own flow layout, which wraps them to the page width while the column
// treats the group as one item. Handlers are empty but present where a control should look
// tappable; leaving one out is itself one of the states shown.
void buildChips(QWidget* page) {
    const AppLocalizations l10n = AppLocalizations::of(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    // A fixed colour that ignores the theme. The chip lambdas capture it by value because they can
    // be called after this function has returned.
    const QColor deepBlue(0x1E, 0x3A, 0x8A);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8, 8);
    flow->addWidget(new AppChip({.label = l10n.calendarFilterAll(), .selected = true, .onTap = [] {}}));
    flow->addWidget(new AppChip(
        {.label = l10n.callHistoryStatusMissed(), .icon = icon_glyphs::phoneMissed, .onTap = [] {}}));
    // This chip and the next share label and colour and differ only in being selected, which shows
    // how a custom colour is drawn in each state. The named fields must stay in the order the
    // struct declares them.
    flow->addWidget(new AppChip({.label = l10n.callHistoryTypeVoicemail(),
                                 .color = [deepBlue](const AppColors&) { return deepBlue; },
                                 .selected = true,
                                 .onTap = [] {}}));
    flow->addWidget(new AppChip({.label = l10n.callHistoryTypeVoicemail(),
                                 .color = [deepBlue](const AppColors&) { return deepBlue; },
                                 .onTap = [] {}}));
    // Has no tap handler, so it stands for a chip that only informs.
    flow->addWidget(
        new AppChip({.label = l10n.contactUpdated(), .color = [](const AppColors& c) { return c.success; }}));
    // Has a remove handler but no tap handler: the chip as a whole is passive while its removal
    // control is live.
    flow->addWidget(new AppChip({.label = l10n.inboundAgentServiceNotes(), .onRemove = [] {}}));
    column->addWidget(chips);

    auto* badges = new QWidget;
    auto* badgeFlow = new FlowLayout(badges, 8, 8);
    badgeFlow->addWidget(new AppStatusBadge(
        {l10n.usageHistoryTypeTranscription(), [](const AppColors& c) { return c.success; }}));
    badgeFlow->addWidget(
        new AppStatusBadge({l10n.jobsFilterPending(), [](const AppColors& c) { return c.warning; }}));
    badgeFlow->addWidget(
        new AppStatusBadge({l10n.jobsFilterFailed(), [](const AppColors& c) { return c.error; },
                            icon_glyphs::alertCircleOutline}));
    // The empty third value leaves the icon out so that the fourth, a flag, can be set; the badge
    // above uses the same error colour with an icon and without the flag.
    badgeFlow->addWidget(
        new AppStatusBadge({l10n.jobStatusDraft(), [](const AppColors& c) { return c.error; }, {}, true}));
    column->addWidget(badges);

    column->addWidget(
        new AppCapsuleTabs({{l10n.calendarViewModeMonth(), QStringLiteral("billing.cadence.monthly")},
                            {l10n.developerNewKeyExpiry1y(), QStringLiteral("billing.cadence.yearly")}},
                           0, [](int) {}));
    // The chosen index counts from zero, so 2 picks the last of the three tabs, while the strip
    // above starts on its first. An index must stay below the number of tabs.
    column->addWidget(new AppCapsuleTabs({{l10n.jobsOverviewTitle(), QStringLiteral("tabs.overview")},
                                          {l10n.conversationTypeVoiceNotes(), QStringLiteral("tabs.calls")},
                                          {l10n.commonMessage(), QStringLiteral("tabs.messages")}},
                                         2, [](int) {}));

    EmptyStateParams empty;
    empty.title = l10n.activityEmptyTitle();
    empty.message = l10n.activityEmptyMessage();
    empty.actionLabel = l10n.workflowMakeCall();
    empty.onAction = [] {};
    empty.actionIcon = icon_glyphs::phone;
    empty.secondaryLabel = l10n.mcpMarketplaceLearnMore();
    empty.onSecondary = [] {};
    // The full form: title, message, main action with an icon, and a second action.
    column->addWidget(new EmptyState(empty));

    EmptyStateParams outlined;
    outlined.title = l10n.inboundAgentsEmptyHeadline();
    outlined.actionLabel = l10n.actionsEmptyGuideReceptionist();
    outlined.onAction = [] {};
    // Drawn with an outlined button and without message, icon or second action, so the optional
    // parts are seen to be absent without leaving their text behind.
    outlined.outlinedAction = true;
    column->addWidget(new EmptyState(outlined));
    column->addStretch();
}

const SectionRegistration chipsSection{QStringLiteral("chips"), buildChips};

} // namespace
} // namespace velquin::kit_preview
