/*
 * Works out how much height the compact navigation island takes at the bottom of a window. The
 * labels come from the catalogue, a layout source or the built-in measurement turns them into
 * rows, and the rows become a height. The layout source is one slot shared by the whole process. A
 * height published through a scope is read separately, by navBarFootprintOf().
 */
#include "core/widgets/chrome/nav_bar_footprint.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
// Built on first use, so it can be set during static initialisation too; handing out a reference
// lets the setter and rowsFor() share the same slot.
IslandFootprint::LayoutSource& layoutSource() {
    static IslandFootprint::LayoutSource source;
    return source;
}
// Room around a tab's label inside the island.
constexpr qreal kTabPadding = 32;
} // namespace

// Ids and order match kDestinations in the navigation rail, and kTabs counts these entries, so a
// new destination touches all three.
std::vector<AppNavigationItem> appNavigationItems(const AppLocalizations& catalogue) {
    return {
        {catalogue.navigationBuild(), icon_glyphs::viewGrid, QStringLiteral("nav.build")},
        {catalogue.navigationActivity(), icon_glyphs::layers, QStringLiteral("nav.activity")},
        {catalogue.glassNavigationRailPhone(), icon_glyphs::phone, QStringLiteral("nav.phone")},
        {catalogue.navigationYou(), icon_glyphs::account, QStringLiteral("nav.you")},
    };
}

std::optional<qreal> navBarFootprintOf(QWidget* dependant, std::function<void()> onChange) {
    const NavBarFootprint* value = NavBarFootprintScope::depend(dependant, std::move(onChange));
    if (!value) {
        return std::nullopt;
    }
    return value->height;
}

qreal IslandFootprint::contentHeight(const IslandRows& rows) {
    // A column count of 0 or less is treated as 1, which keeps the division below valid.
    const int columns = std::max(1, rows.columns);
    // Rounds up: 3 columns give (4 + 2) / 3 = 2 lines, and with a 16 px label that is 2 * 60 + 10
    // = 130.
    const int lines = (kTabs + columns - 1) / columns;
    return lines * std::max(rows.labelHeight + kRowPadding, kMinRowHeight) + kFrame;
}

IslandRows IslandFootprint::measure(const QWidget* context, const QStringList& labels, qreal availableWidth) {
    const AppThemeData* theme = AppTheme::of(context);
    const AppTextStyle style = theme ? theme->text.labelSmall : AppTextStyle{};
    const QFontMetricsF metrics(scaledFont(style, textScaleOf(context)));
    std::vector<qreal> widths;
    for (const QString& label : labels) {
        widths.push_back(metrics.horizontalAdvance(label) + kTabPadding);
    }
    IslandRows rows;
    rows.labelHeight = metrics.height();
    qreal total = 0;
    qreal widestPair = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        total += widths[i];
        // Pairs are the labels that share a row of two: first with second, third with fourth.
        // Padded widths 82, 92, 87 and 77 total 338 with a widest pair of 174, so 340 px gives
        // four columns, 200 px two and 150 px one.
        if (i % 2 == 1) {
            widestPair = std::max(widestPair, widths[i - 1] + widths[i]);
        }
    }
    if (total <= availableWidth) {
        rows.columns = static_cast<int>(std::max<size_t>(1, labels.size()));
    } else if (widestPair <= availableWidth) {
        rows.columns = 2;
    } else {
        rows.columns = 1;
    }
    return rows;
}

IslandRows IslandFootprint::rowsFor(const QWidget* context) {
    QStringList labels;
    for (const AppNavigationItem& item : appNavigationItems(localizationsOrEnglish(context))) {
        labels << item.label;
    }
    const qreal available = MediaData::of(context).size.width() - 24;
    if (layoutSource()) {
        return layoutSource()(context, labels, available);
    }
    return measure(context, labels, available);
}

void IslandFootprint::setLayoutSource(LayoutSource source) {
    // An empty function brings back the built-in measurement.
    layoutSource() = std::move(source);
}

void IslandFootprint::registerWithDesignTokens() {
    // Rows are worked out anew on each call, so a layout source set later still takes effect.
    DesignTokens::setIslandFootprintResolver(
        [](const QWidget* context) { return footprint(rowsFor(context)); });
}

} // namespace velquin
