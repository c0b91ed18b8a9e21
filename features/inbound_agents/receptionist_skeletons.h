#pragma once

#include "core/widgets/shimmer.h"

#include <QMargins>

#include <functional>
#include <optional>

namespace velquin {

enum class ReceptionistRowLeading { none, glyph, avatar };

struct ReceptionistRowsSkeletonSpec {
    int rowCount = 4;
    QMargins padding;
    ReceptionistRowLeading leading = ReceptionistRowLeading::none;
    int dividerIndent = 16;
    int lineCount = 1;
    // The real control whose space each row's end keeps (a switch, an icon button); none without.
    std::function<QWidget*()> trailing;
    // Placed above the card, not shimmering.
    QWidget* header = nullptr;
};

// A card of list rows while a receptionist list loads, laid out with the
// real rows' sizes so nothing jumps when they arrive.
class ReceptionistRowsSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit ReceptionistRowsSkeleton(ReceptionistRowsSkeletonSpec spec, QWidget* parent = nullptr);
    // The list screen's form: rows with one line and a switch.
    explicit ReceptionistRowsSkeleton(int rowCount, QWidget* parent = nullptr);

    ShimmerLoading* shimmer() const { return shimmer_; }

private:
    ShimmerLoading* shimmer_ = nullptr;
};

} // namespace velquin
