/*
 * Builds a column of a title, two preset buttons and one switch row per permission. A tap computes
 * a complete new list from the options or the current selection and passes it to the owner's
 * callback; nothing is stored at that point. The owner answers with setSelected, which stores the
 * list and moves the switches, so both halves are needed for a tap to have a lasting effect.
 */
#include "features/inbound_agents/mcp_scope_selector.h"

#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

// An empty description leaves just the access word, so no joiner is left hanging; otherwise a
// localized pattern joins the two.
QString mcpScopeSubtitle(const McpScopeOption& option, const AppLocalizations& l10n) {
    const QString access =
        option.isWrite() ? l10n.mcpMarketplaceAccessWrite() : l10n.mcpMarketplaceAccessRead();
    return option.description.isEmpty() ? access : l10n.inboundAgentLocaleOption(access, option.description);
}

// onChanged must be set, as calling an empty std::function throws std::bad_function_call. The
// localizations are used only during construction.
McpScopeSelector::McpScopeSelector(std::vector<McpScopeOption> options, QStringList selected,
                                   std::function<void(QStringList)> onChanged, const AppLocalizations& l10n,
                                   QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selected_(std::move(selected)),
      onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("mcpScopeSelector"));
    const AppLocalizations& t = l10n;
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace8);
    column->addWidget(
        new ElidedLabel(t.mcpMarketplaceScopesTitle(), text.titleSmall, &AppColors::textPrimary));

    auto* presets = new QWidget;
    auto* flow = new FlowLayout(presets, DesignTokens::kSpace8, DesignTokens::kSpace8);
    // Captures by reference because it runs only inside this constructor; the click handler
    // outlives it and so copies includeWrite.
    auto preset = [&](const QString& label, const char* name, bool includeWrite) {
        auto* button = new QPushButton(label);
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("variant", QStringLiteral("outlined"));
        connect(button, &QPushButton::clicked, this,
                [this, includeWrite] { onChanged_(applyScopePreset(options_, includeWrite)); });
        flow->addWidget(button);
    };
    preset(t.mcpMarketplaceReadOnly(), "mcpScopes.readOnly", false);
    preset(t.mcpMarketplaceFullAccess(), "mcpScopes.fullAccess", true);
    column->addWidget(presets);

    QList<QWidget*> tiles;
    for (const McpScopeOption& option : options_) {
        AppListTileParams p;
        p.title = option.label;
        p.subtitle = mcpScopeSubtitle(option, t);
        p.switchValue = selected_.contains(option.value);
        const QString value = option.value;
        // Reads selected_ at the time of the tap, so it builds on the last list given to
        // setSelected. With ["deals.read"] selected, switching that row off reports [].
        p.onSwitchChanged = [this, value](bool on) { onChanged_(toggleScope(selected_, value, on)); };
        auto* tile = new AppListTile(p);
        tile->setObjectName(QStringLiteral("mcpScope.") + option.value);
        // Rows are added in the order of options_, which setSelected relies on to pair them by
        // index.
        rows_ << tile;
        tiles << tile;
    }
    if (!tiles.isEmpty()) {
        column->addWidget(AppCard::group(tiles, DesignTokens::kSpace16));
    }
}

// Values that match no option stay in selected_ although no switch shows them.
void McpScopeSelector::setSelected(const QStringList& selected) {
    selected_ = selected;
    for (size_t i = 0; i < options_.size() && i < static_cast<size_t>(rows_.size()); ++i) {
        rows_[static_cast<int>(i)]->setSwitchValue(selected_.contains(options_[i].value));
    }
}

} // namespace velquin
