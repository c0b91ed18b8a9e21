/*
 * Sorts window widths into size classes and tells dependants about a metrics change only when it
 * moves them to another class.
 */
#include "core/adaptive/window_size_class.h"

#include "core/adaptive/media_data.h"

#include <cmath>
#include <memory>

namespace velquin {

WindowSizeClass windowSizeClassForWidth(double w) {
    // A missing window reports width -1 and so counts as compact.
    if (std::isnan(w) || w < 600) {
        return WindowSizeClass::compact;
    }
    if (w < 840) {
        return WindowSizeClass::medium;
    }
    if (w < 1100) {
        return WindowSizeClass::expanded;
    }
    return WindowSizeClass::wide;
}

WindowSizeClass windowSizeClassOf(const QWidget* context) {
    return windowSizeClassForWidth(MediaData::of(context).size.width());
}

WindowSizeClass dependOnWindowSizeClass(QWidget* dependant, std::function<void(WindowSizeClass)> onChange) {
    // Shared with the callback, which outlives this call. Going from 700 to 800 stays medium and
    // calls nothing; 840 reports expanded.
    auto last = std::make_shared<WindowSizeClass>(windowSizeClassOf(dependant));
    // Named by the caller's callback: two callers on one widget are two dependencies.
    const std::type_index site(onChange ? onChange.target_type() : typeid(void));
    MediaData::dependAt(dependant, site, [dependant, last, onChange]() {
        const WindowSizeClass now = windowSizeClassOf(dependant);
        if (now != *last) {
            *last = now;
            onChange(now);
        }
    });
    return *last;
}

} // namespace velquin
