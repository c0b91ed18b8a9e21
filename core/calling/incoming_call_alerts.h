#pragma once

#include <QString>

#include <memory>

namespace velquin {

// What the calling engine asks of the incoming-call alerts: the ringing
// notification with its looping tone, the short chime of a second call, and
// the set of rings already dismissed. Every operation returns at once and
// never fails to its caller.
class IncomingCallAlerts {
public:
    virtual ~IncomingCallAlerts() = default;

    // Shows the call's notification and starts the ringtone (nothing while one rings).
    virtual void show(const QString& callId, const QString& title, const QString& body,
                      const QString& acceptLabel, const QString& rejectLabel) = 0;
    // Stops the ringtone; the call id serves the log only.
    virtual void dismiss(const QString& callId) = 0;
    virtual void playSecondaryChime() = 0;
    // True for a ring that must not ring again.
    virtual bool isDismissedRing(const QString& callId) const = 0;
};

// Alerts that show and play nothing: used until the real ones are installed.
class NullIncomingCallAlerts : public IncomingCallAlerts {
public:
    void show(const QString&, const QString&, const QString&, const QString&, const QString&) override {}
    void dismiss(const QString&) override {}
    void playSecondaryChime() override {}
    bool isDismissedRing(const QString&) const override { return false; }
};

} // namespace velquin
