#pragma once

#include "core/theme/ambient.h"

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

namespace velquin {

// A fold or hinge the platform reports (none on Windows).
struct DisplayFeature {
    enum class Type { unknown, fold, hinge, cutout };
    enum class State { unknown, postureFlat, postureHalfOpened };
    QRectF bounds;
    Type type = Type::unknown;
    State state = State::unknown;
    bool operator==(const DisplayFeature& other) const = default;
};

// The window metrics a subtree sees: the window size, insets and the
// platform's accessibility settings. Subtrees may publish adapted copies.
struct MediaData {
    QSizeF size;
    qreal devicePixelRatio = 1.0;
    qreal textScale = 1.0;
    QMarginsF padding;
    QMarginsF viewPadding;
    QMarginsF viewInsets;
    bool disableAnimations = false;
    bool highContrast = false;
    bool alwaysUse24HourFormat = false;
    bool platformDark = false;
    QVector<DisplayFeature> displayFeatures;

    bool operator==(const MediaData& other) const = default;

    // The nearest published metrics, else the widget's window and the
    // platform settings as they are now.
    static MediaData of(const QWidget* context);
    // Also calls onChange whenever the nearest published metrics change.
    // Depending again from the same place connects once (see AmbientScope).
    static MediaData depend(QWidget* dependant, std::function<void()> onChange);
    static MediaData dependAt(QWidget* dependant, std::type_index site, std::function<void()> onChange);
};

using MediaScope = AmbientScope<MediaData>;

// Publishes the window's metrics on the window and keeps them current as it
// is resized and as the platform settings change.
MediaScope* installWindowMetrics(QWidget* window);

} // namespace velquin
