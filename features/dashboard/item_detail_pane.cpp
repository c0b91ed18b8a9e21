#include "features/dashboard/item_detail_pane.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/widgets/screen_base.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/selected_action_provider.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

// The pane's scroll view ends above the band where the floating button
// stands, so no field or control of the editor ever scrolls under it; the
// band is the pane's bottom clearance.
class PaneScroll final : public QScrollArea {
public:
    void keepBottomBand(int height) { setViewportMargins(0, 0, 0, height); }
};

} // namespace

QWidget* itemDetailPane(const ActionResponse& item, const QString& key, ItemDetailPaneHooks hooks,
                        ScreenBase* owner) {
    if (!hooks.onViewSeries) {
        QPointer<ScreenBase> screen(owner);
        hooks.onViewSeries = [screen](const ActionResponse& master) {
            if (screen && screen->container())
                selectedActionProvider.set(*screen->container(), master);
        };
    }
    QWidget* content = nullptr;
    // The event editor pads its own rows; the action item editor takes the pane's inner space.
    QMargins margins;
    if (item.isEvent()) {
        CalendarEventEditorArgs args;
        args.event = item;
        args.onSaved = std::move(hooks.onSaved);
        args.onDeleted = std::move(hooks.onDeleted);
        args.onClose = std::move(hooks.onClose);
        args.onViewSeries = std::move(hooks.onViewSeries);
        content = new CalendarEventDetailSheetContent(args);
    } else {
        ActionItemDetailParams params;
        params.action = item;
        params.onSaved = std::move(hooks.onSaved);
        params.onDeleted = std::move(hooks.onDeleted);
        params.onClose = std::move(hooks.onClose);
        content = new ActionItemDetailSheetContent(params);
        margins = MasterDetailLayout::detailContentMargins(owner);
        margins.setBottom(0);
    }
    auto* pane = new PaneScroll;
    pane->keepBottomBand(static_cast<int>(MasterDetailLayout::paneBottomClearance(owner)));
    pane->setObjectName(key);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setWidgetResizable(true);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(margins);
    column->addWidget(content);
    pane->setWidget(holder);
    return pane;
}

} // namespace velquin
