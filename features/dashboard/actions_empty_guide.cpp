/*
 * Builds a scrolling column with a heading, an explanation and a card of tappable rows, one per
 * capability in the given order. build() creates the scroll area and the content widget, then
 * rebuild() fills the column and runs again at a language change. The object names given to the
 * rows are what rows() later searches for, so both must form them alike. Taps go to the callbacks
 * in the params; the guide itself loads and stores nothing.
 */
#include "features/dashboard/actions_empty_guide.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/role_label.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

// The meeting recorder, like a capability without a case of its own, gets rose.
AppIconTone toneOf(VelquinCapability capability) {
    switch (capability) {
    case VelquinCapability::aiReceptionist:
        return AppIconTone::blue;
    case VelquinCapability::aiAssistant:
        return AppIconTone::violet;
    default:
        return AppIconTone::rose;
    }
}

} // namespace

ActionsEmptyGuide::ActionsEmptyGuide(ActionsEmptyGuideParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("actions.guide"));
}

void ActionsEmptyGuide::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace24, DesignTokens::kSpace16,
                               DesignTokens::kSpace24);
    column->setSpacing(DesignTokens::kSpace8);
    // QScrollArea needs the content's layout to be in place before setWidget(); added later, the
    // content would stay invisible.
    area->setWidget(content_);
    outer->addWidget(area);
    if (params_.onRefresh) {
        // Pulling the guide down reloads the list.
        auto refresh = params_.onRefresh;
        // The lambda holds its own copy of the callback, so it does not reach back into the
        // guide's params.
        new PullToRefresh([refresh]() -> QCoro::Task<void> { co_await refresh(); }, area);
    }
    rebuild();
}

void ActionsEmptyGuide::retranslate() {
    rebuild();
}

QList<AppListTile*> ActionsEmptyGuide::rows() const {
    QList<AppListTile*> out;
    if (!content_)
        return out;
    // A capability without a matching row is skipped, and before build() the list is empty.
    for (VelquinCapability c : params_.order) {
        if (auto* row = content_->findChild<AppListTile*>(QStringLiteral("actions.empty.") +
                                                          velquin_capability::wireId(c)))
            out.push_back(row);
    }
    return out;
}

void ActionsEmptyGuide::rebuild() {
    if (!content_)
        return;
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    // takeAt() hands over the layout item but not its widget, so the two are released apart.
    // Spacing and stretch are items without a widget. The column must be emptied first, or the new
    // texts would land below the old ones.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const AppLocalizations t = l10n();
    auto* title =
        new RoleLabel(t.actionsEmptyGuideTitle(), &AppTextTheme::titleMedium, &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("actions.guide.title"));
    title->setAccessibleDescription(QStringLiteral("heading"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* body =
        new RoleLabel(t.actionsEmptyGuideBody(), &AppTextTheme::bodyMedium, &AppColors::textSecondary);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addSpacing(DesignTokens::kSpace8);

    QList<QWidget*> tiles;
    for (VelquinCapability capability : params_.order) {
        AppListTileParams p;
        p.icon = capabilityIcon(capability);
        const AppIconTone tone = toneOf(capability);
        // The tone is settled when the colours are passed in, not here, so one row fits both
        // themes: a background lightness of 30 gives the dark variant, 240 the light one.
        p.iconColor = [tone](const AppColors& colors) {
            return colors.background.lightness() < 128 ? appIconToneDark(tone) : appIconToneLight(tone);
        };
        p.showChevron = true;
        const ActionsEmptyGuideParams& params = params_;
        switch (capability) {
        case VelquinCapability::aiAssistant:
            p.title = t.actionsEmptyGuideCallAi();
            p.onTap = [quick = params.onQuickAction] {
                if (quick)
                    quick(false);
            };
            break;
        case VelquinCapability::meetingRecorder:
            p.title = t.actionsEmptyGuideRecord();
            p.onTap = [quick = params.onQuickAction] {
                if (quick)
                    quick(true);
            };
            break;
        default:
            p.title = t.actionsEmptyGuideReceptionist();
            p.onTap = params.onReceptionist;
            break;
        }
        auto* tile = new AppListTile(p);
        tile->setObjectName(QStringLiteral("actions.empty.") + velquin_capability::wireId(capability));
        tiles.push_back(tile);
    }
    column->addWidget(AppCard::group(tiles, 60));
    // The stretch takes the spare height, keeping the texts and the card at the top.
    column->addStretch(1);
}

} // namespace velquin
