#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QVariantAnimation;
class QWheelEvent;

namespace velquin {

class TaskScope;

// The refresh spinner of a scrolled list: a pull past the leading edge of
// the trigger distance (wheel or touchpad overscroll) starts the owner's
// refresh, and the spinner turns until it ends. It floats over its host at
// the top, below the edge offset, and takes no pointer input.
class PullToRefresh : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kTriggerDistance = 40;
    static constexpr int kDiameter = 40;

    using Refresh = std::function<QCoro::Task<void>()>;

    PullToRefresh(Refresh refresh, QWidget* host);
    ~PullToRefresh() override;

    void setEdgeOffset(int offset);
    // A wheel turn at the edge; returns true when it was taken as a pull.
    bool pull(const QWheelEvent* wheel);
    // Starts the refresh unless one runs.
    void trigger();
    bool isRefreshing() const { return running_; }
    qreal progress() const { return pulled_ / kTriggerDistance; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void place();
    void setRunning(bool running);

    Refresh refresh_;
    std::unique_ptr<TaskScope> scope_;
    QVariantAnimation* spin_;
    int edgeOffset_ = 0;
    qreal pulled_ = 0;
    bool running_ = false;
    int releaseTimer_ = 0;
};

} // namespace velquin
