#pragma once

// Dragging inside one window without the platform's drag and drop: holding
// a press on a source starts a drag of its payload, an image follows the
// pointer in the window's own layer, targets under the pointer are hit-tested
// and told when the pointer is over them, and a release over a target that
// accepts drops there. Escape, or a release elsewhere, cancels. No nested
// event loop runs, so every move is seen (also offscreen).

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

namespace velquin {

class ClockTimer;

struct DragPayload {
    // The ids of the dragged items.
    QStringList ids;
    QVariant data;
    bool operator==(const DragPayload& other) const = default;
};

struct DragSourceParams {
    // Read when the drag starts.
    std::function<DragPayload()> payload;
    // The image under the pointer, anchored where the source was grabbed;
    // the source's own picture when absent.
    std::function<QPixmap()> image;
    int holdMs = 500;
    // Whether a hold may start now (a source that drags only while selected).
    std::function<bool()> enabled;
};

struct DragTargetParams {
    std::function<bool(const DragPayload&)> accepts;
    std::function<void(const DragPayload&)> onDrop;
    // Told when the pointer comes over the target (true) and leaves it (false).
    std::function<void(bool over)> onHover;
};

class InWindowDragController : public QObject {
    Q_OBJECT
public:
    // area: the widget the image is drawn over (the window's content).
    explicit InWindowDragController(QWidget* area, QObject* parent = nullptr);
    ~InWindowDragController() override;

    void addSource(QWidget* source, DragSourceParams params);
    void removeSource(QWidget* source);
    void addTarget(QWidget* target, DragTargetParams params);
    void removeTarget(QWidget* target);

    bool isDragging() const { return dragging_.has_value(); }
    // The payload of the drag under way.
    std::optional<DragPayload> payload() const;
    // The target under the pointer that accepts the payload, or null.
    QWidget* hoveredTarget() const { return hovered_; }
    // The image following the pointer (null when no drag runs).
    QWidget* overlay() const { return overlay_; }
    // Ends the drag under way without a drop.
    void cancel();

Q_SIGNALS:
    void dragStarted(const DragPayload& payload);
    // The pointer in the area's coordinates.
    void dragMoved(QPoint position);
    // dropped: a target accepted the release.
    void dragEnded(bool dropped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Source {
        DragSourceParams params;
    };
    struct Hold {
        QPointer<QWidget> source;
        QPointer<QWidget> pressed;
        QPoint globalStart;
        QPoint grabOffset;
    };
    void watch(QWidget* widget, QWidget* source);
    void begin();
    void moveTo(const QPoint& globalPos);
    void finish(bool drop);
    void setHovered(QWidget* target);
    QWidget* sourceOf(QObject* watched) const;

    QPointer<QWidget> area_;
    std::map<QWidget*, Source> sources_;
    std::map<QWidget*, DragTargetParams> targets_;
    // Every watched widget and the source it belongs to.
    std::map<QObject*, QWidget*> watched_;
    std::optional<Hold> hold_;
    std::optional<DragPayload> dragging_;
    QPointer<QWidget> overlay_;
    QPointer<QWidget> hovered_;
    ClockTimer* holdTimer_;
};

} // namespace velquin
