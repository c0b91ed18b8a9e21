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

// Two expandable cards while a list of them loads, under a header that does not shimmer.
class ReceptionistExpansionCardsSkeleton : public QWidget {
    Q_OBJECT
public:
    ReceptionistExpansionCardsSkeleton(QWidget* header, QMargins padding = {}, QWidget* parent = nullptr);
    ShimmerLoading* shimmer() const { return shimmer_; }

private:
    ShimmerLoading* shimmer_ = nullptr;
};

// The editor while its receptionist loads: the notices as they are, then
// the outline of the preview card (with its button label), the enabled card
// and two sections of fields.
class ReceptionistEditorSkeleton : public QWidget {
    Q_OBJECT
public:
    ReceptionistEditorSkeleton(QList<QWidget*> notices, std::optional<QString> previewLabel,
                               const QString& accessibleLabel, QWidget* parent = nullptr);

    ShimmerLoading* shimmer() const { return shimmer_; }
    // The real preview button kept in place under its outline, or null.
    QWidget* previewButton() const { return previewButton_; }

private:
    ShimmerLoading* shimmer_ = nullptr;
    QWidget* previewButton_ = nullptr;
};

} // namespace velquin
