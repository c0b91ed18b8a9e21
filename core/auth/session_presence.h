#pragma once

#include <QObject>

#include <optional>

namespace velquin {

// The process-wide signed-in flag: undecided until start-up has looked at
// the stored credentials, then true or false.
class SessionPresence : public QObject {
    Q_OBJECT
public:
    static SessionPresence& instance();

    std::optional<bool> present() const { return present_; }
    // Notifies only when the value differs.
    void set(std::optional<bool> value);
    // Back to undecided without notifying (tests).
    void resetForTests() { present_.reset(); }

Q_SIGNALS:
    void changed(std::optional<bool> present);

private:
    std::optional<bool> present_;
};

} // namespace velquin
