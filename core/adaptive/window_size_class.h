#pragma once

#include <QWidget>

#include <functional>

namespace velquin {

enum class WindowSizeClass { compact, medium, expanded, wide };

// From the window width in logical pixels; a boundary belongs to the upper
// class and a width that is not a number is compact.
WindowSizeClass windowSizeClassForWidth(double width);

// The class of the window the widget draws into (not the space its parent
// offers), from the nearest published window metrics.
WindowSizeClass windowSizeClassOf(const QWidget* context);
// The same, and calls onChange whenever the class changes.
WindowSizeClass dependOnWindowSizeClass(QWidget* dependant, std::function<void(WindowSizeClass)> onChange);

inline bool isCompact(const QWidget* c) {
    return windowSizeClassOf(c) == WindowSizeClass::compact;
}
inline bool isExpandedOrLarger(const QWidget* c) {
    return windowSizeClassOf(c) >= WindowSizeClass::expanded;
}
inline bool isWideOrLarger(const QWidget* c) {
    return windowSizeClassOf(c) == WindowSizeClass::wide;
}

} // namespace velquin
