#pragma once

// A one-second clock of a call view: the whole seconds since a start time,
// ticking on the process clock while it runs, held while paused.

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace velquin {

class ClockTimer;

class CallClock : public QObject {
    Q_OBJECT
public:
    explicit CallClock(std::function<void()> onTick, QObject* parent = nullptr);

    // Runs from start (the value is taken at once); a running clock keeps its start.
    void run(const QDateTime& start);
    // Stops and keeps the value shown.
    void hold();
    // Stops and goes back to zero.
    void reset();
    bool isRunning() const;
    qint64 seconds() const { return seconds_; }

private:
    void tick();

    std::function<void()> onTick_;
    ClockTimer* timer_;
    std::optional<QDateTime> start_;
    qint64 seconds_ = 0;
};

} // namespace velquin
