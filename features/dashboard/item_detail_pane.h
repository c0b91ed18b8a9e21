#pragma once

// The selected item's editor in a master-detail pane: the event editor or
// the action item editor, scrolling, and clear of the floating button below.

#include "core/models/action_response.h"

#include <QString>

#include <functional>

class QWidget;

namespace velquin {

class ScreenBase;

struct ItemDetailPaneHooks {
    std::function<void()> onSaved;
    std::function<void()> onDeleted;
    std::function<void()> onClose;
    // The event editor's "View series" with the series' first event; by
    // default the series' first event becomes the selected item.
    std::function<void(const ActionResponse& master)> onViewSeries;
};

// The pane is named key; owner gives the window's bottom clearance and the
// container of the selected item.
QWidget* itemDetailPane(const ActionResponse& item, const QString& key, ItemDetailPaneHooks hooks,
                        ScreenBase* owner);

} // namespace velquin
