#pragma once

// The compact window's navigation: a floating glass island at the bottom of
// the window with one cell per destination, which grows upward into a tray
// holding the current screen's tools. A handle on the island's top edge shows
// when there are tools (or, closed, counts the active filters); the tray
// opens and closes by a tap on the handle or by dragging the island, settles
// on a spring, stretches like rubber past its height and closes on Escape.
// The widget places itself at the bottom of its parent.

#include "core/widgets/chrome/bottom_bar_geometry.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/chrome/island_tray.h"
#include "core/widgets/glass/glass_tab_bar.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace velquin {

class GlassPanel;
class IslandCells;
class IslandHandle;
class MediaWatch;

class BottomBar : public QWidget {
    Q_OBJECT
public:
    BottomBar(QList<GlassTabItem> items, int selectedIndex, std::function<void(int)> onSelected,
              DuoBarController* tools, QWidget* parent);

    // The displayed destination; a change with the tray open slides the old
    // tools away untouchable, else the tray snaps shut.
    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    const BottomBarGeometry& geometry() const { return geometry_; }

    // 0 closed to 1 open, as drawn (0 without tools).
    qreal trayProgress() const;
    IslandTray* tray() const { return tray_; }
    // The back key: closes an open tray and answers true; false lets the
    // router go back as usual.
    bool handleBack();
    // Leaving the page is allowed only with the tray shut.
    bool allowsPop() const { return trayProgress() == 0; }
    // The number the closed handle shows.
    static int filterCount(const DuoBarActionList& actions);

    QWidget* island() const { return island_; }
    IslandHandle* handle() const { return handle_; }
    QWidget* toolsView() const { return toolsView_; }
    GlassPanel* panel() const { return panel_; }
    bool showsOutgoingTools() const { return outgoing_.has_value(); }
    // Where the destinations' labels come from: read again when the bar is
    // placed under another scope or the scope's language changes.
    void setItemsSource(std::function<QList<GlassTabItem>(const QWidget*)> source);
    const QList<GlassTabItem>& items() const { return items_; }

Q_SIGNALS:
    void trayProgressChanged(qreal progress);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rereadItems();
    void rebuildTools();
    void relayout();
    void report();
    void setHandleShown(bool shown);
    void trackDrag(QWidget* w);
    void runAction(const DuoBarAction& action, const std::function<void()>& callback);
    DuoBarActionList currentActions() const;
    DuoBarActionList shownActions() const;

    QList<GlassTabItem> items_;
    int selected_;
    std::function<void(int)> onSelected_;
    std::function<QList<GlassTabItem>(const QWidget*)> itemsSource_;
    QPointer<DuoBarController> tools_;
    BottomBarGeometry geometry_;
    IslandTray* tray_;
    QWidget* island_;
    GlassPanel* panel_;
    IslandCells* cells_;
    IslandHandle* handle_;
    QWidget* trayClip_;
    QScrollArea* toolsScroll_;
    QWidget* toolsView_ = nullptr;
    std::optional<DuoBarActionList> outgoing_;
    qreal handleT_ = 0;
    QPointer<QVariantAnimation> handleMotion_;
    qreal lastReported_ = -1;
    // Drag tracking over the island and its cells.
    std::optional<qreal> pressY_;
    bool dragging_ = false;
    qreal lastY_ = 0;
    qint64 lastMs_ = 0;
    qreal speed_ = 0;
    QObject* escapeWatch_ = nullptr;
    MediaWatch* media_;
};

// The destination cells with the moving indicator pill.
class IslandCells : public QWidget {
public:
    IslandCells(const QList<GlassTabItem>& items, int selected, std::function<void(int)> onTap,
                QWidget* parent);
    void setGeometryModel(const BottomBarGeometry& geometry);
    void setSelectedIndex(int index);
    // New labels and glyphs for the same destinations, in order.
    void setItems(const QList<GlassTabItem>& items);
    QList<InteractiveSurface*> cells() const { return cells_; }
    QRectF indicatorRect() const { return indicator_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cellRect(int index) const;
    void place();
    QList<InteractiveSurface*> cells_;
    BottomBarGeometry geometry_;
    int selected_;
    QRectF indicator_;
    QPointer<QVariantAnimation> motion_;
};

// The strip at the island's top: a grab bar, or the filter chip.
class IslandHandle : public InteractiveSurface {
public:
    explicit IslandHandle(QWidget* parent);
    void setState(qreal progress, int filterCount, qreal shown);
    bool showsFilterChip() const { return filters_ >= 1 && progress_ < 0.5; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal progress_ = 0;
    int filters_ = 0;
    qreal shown_ = 0;
};

} // namespace velquin
