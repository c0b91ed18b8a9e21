/*
 * Keeps dismissed call ids in one process-wide set, created on first use and shared by the lookup,
 * insert and clear methods.
 */
#include "core/calling/dismissed_rings.h"

namespace velquin {

QSet<QString>& DismissedRings::ids() {
    static QSet<QString> set;
    return set;
}

bool DismissedRings::contains(const QString& callId) {
    return ids().contains(callId);
}

void DismissedRings::add(const QString& callId) {
    if (!callId.isEmpty()) {
        ids().insert(callId);
    }
}

void DismissedRings::clearForTests() {
    ids().clear();
}

} // namespace velquin
