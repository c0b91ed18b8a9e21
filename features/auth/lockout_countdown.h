#pragma once

#include "core/utils/clock.h"

#include <QObject>

namespace velquin {

// The sign-in lockout: a lock of N seconds shows N at once, counts down once
// a second on the process clock and clears on the N-th tick. A new lock while
// one runs starts over with its own value.
class LockoutCountdown : public QObject {
    Q_OBJECT
public:
    explicit LockoutCountdown(QObject* parent = nullptr);

    void start(int seconds);
    int remaining() const { return remaining_; }
    bool active() const { return remaining_ > 0; }

Q_SIGNALS:
    void changed(int remaining);

private:
    void tick();

    ClockTimer timer_;
    int remaining_ = 0;
};

// The password sign-in may start: nothing else runs, no lockout, an e-mail
// that is not only spaces and a password that is not empty.
bool passwordSignInAllowed(bool busy, int lockoutRemaining, const QString& email, const QString& password);

} // namespace velquin
