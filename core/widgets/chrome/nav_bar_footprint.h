#pragma once

// The four destinations as the island's tab items, and the height the
// compact navigation island covers at the bottom of the window: published
// by the compact scaffold through NavBarFootprintScope, estimated elsewhere.

#include "core/theme/design_tokens.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace velquin {

class AppLocalizations;

struct AppNavigationItem {
    QString label;
    char16_t icon = 0;
    QString id; // "nav.build"
    bool operator==(const AppNavigationItem& other) const = default;
};

// Build, Activity, Phone and You in destination order, labels from the catalogue.
std::vector<AppNavigationItem> appNavigationItems(const AppLocalizations& catalogue);

// The footprint of the nearest scope above, or none without one; onChange
// runs whenever that scope publishes a different value.
std::optional<qreal> navBarFootprintOf(QWidget* dependant, std::function<void()> onChange);

// How the island lays out its tabs: tabs per row and the tallest label line.
struct IslandRows {
    int columns = 4;
    qreal labelHeight = 16;
    bool operator==(const IslandRows& other) const = default;
};

struct IslandFootprint {
    static constexpr int kTabs = 4;
    static constexpr qreal kMinRowHeight = 50;
    static constexpr qreal kRowPadding = 44; // around a row's label
    static constexpr qreal kFrame = 10;      // the island's own frame
    static constexpr qreal kGaps = 24;       // 12 below the island, 12 of frame above the inset

    // ceil(4 / columns) rows of max(label height + 44, 50), plus the frame.
    static qreal contentHeight(const IslandRows& rows);
    static qreal footprint(const IslandRows& rows) { return contentHeight(rows) + kGaps; }

    // The island's layout of the four labels at the window width − 24;
    // the island registers its own measure (setLayoutSource), else the
    // labels are measured here at the island's label style.
    static IslandRows rowsFor(const QWidget* context);
    using LayoutSource =
        std::function<IslandRows(const QWidget* context, const QStringList& labels, qreal availableWidth)>;
    static void setLayoutSource(LayoutSource source);
    // Measures the labels: one row when they all fit, else two per row, else one.
    static IslandRows measure(const QWidget* context, const QStringList& labels, qreal availableWidth);

    // Makes DesignTokens::islandFootprint answer the estimate outside the
    // compact scaffold.
    static void registerWithDesignTokens();
};

} // namespace velquin
