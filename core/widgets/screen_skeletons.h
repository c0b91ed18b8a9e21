#pragma once

#include "core/widgets/shimmer.h"

#include <QMargins>

#include <optional>
#include <vector>

namespace velquin {

// Loading layouts that imitate whole screens or sections while the first
// load runs. Each is its own sweeping area; none scrolls, and none looks at
// the window size class, only at the space it is given.

enum class ActionsSkeletonLayout { search, sections, timeline };

// The actions screen: two cards of 3 and 2 rows, under call headers
// (timeline), section titles (sections) or nothing (search, 8 lower).
class ActionsScreenSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit ActionsScreenSkeleton(ActionsSkeletonLayout layout, int topInset = 0, QWidget* parent = nullptr);
    ActionsSkeletonLayout layoutForm() const { return layout_; }

private:
    ActionsSkeletonLayout layout_;
};

// The conversation list: as many rows as fill the height (one per 80,
// rounded up, 1 to 24); 7 where the height is unbounded (in a scroll area).
class DashboardSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit DashboardSkeleton(int topInset = 0, QWidget* parent = nullptr);

    static int rowCountFor(std::optional<qreal> availableHeight);
    int rowCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(int rows);
    bool unbounded() const;

    QWidget* column_;
    int shown_ = 0;
};

// Cards of rows with optional section titles, as settings and detail
// screens load.
struct GroupedRowsSkeletonSpec {
    std::vector<int> groupRowCounts{6};
    bool showSectionTitles = false;
    int sectionTitleTopGap = 0;
    int leadingDiameter = 40;
    int trailingSize = 0; // 0: none
    int dividerIndent = 72;
    QMargins padding;
    bool useSkeletonContainer = false;
};

class GroupedRowsSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit GroupedRowsSkeleton(GroupedRowsSkeletonSpec spec = {}, QWidget* parent = nullptr);
    const GroupedRowsSkeletonSpec& spec() const { return spec_; }

private:
    GroupedRowsSkeletonSpec spec_;
};

// A card of list rows.
class ListRowSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit ListRowSkeleton(int rowCount = 5, bool twoLines = true, QMargins padding = {},
                             int leadingDiameter = 24, int dividerIndent = 60, QWidget* parent = nullptr);
};

} // namespace velquin
