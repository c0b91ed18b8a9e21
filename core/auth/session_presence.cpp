/*
 * Keeps one shared flag, built on first use, and signals when it changes.
 */
#include "core/auth/session_presence.h"

namespace velquin {

SessionPresence& SessionPresence::instance() {
    static SessionPresence presence;
    return presence;
}

void SessionPresence::set(std::optional<bool> value) {
    if (value == present_) {
        return;
    }
    // Stored before the signal, so slots that call present() see the new value.
    present_ = value;
    Q_EMIT changed(present_);
}

} // namespace velquin
