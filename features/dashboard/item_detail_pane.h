#pragma once

// The selected item's editor in a master-detail pane: the event editor or
// the action item editor, scrolling, and clear of the floating button below.

#include "core/models/action_response.h"

#include <QString>

#include <functional>

class QWidget;

namespace velquin {

struct ItemDetailPaneHooks {
    std::function<void()> onSaved;
    std::function<void()> onDeleted;
    std::function<void()> onClose;
    // The event editor's "View series" with the series' first event.
    std::function<void(const ActionResponse& master)> onViewSeries;
};

// The pane is named key; context gives the window's bottom clearance.
QWidget* itemDetailPane(const ActionResponse& item, const QString& key, ItemDetailPaneHooks hooks,
                        const QWidget* context);

} // namespace velquin
