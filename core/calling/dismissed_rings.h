#pragma once

#include <QSet>
#include <QString>

namespace velquin {

// The rings of this process that must not ring again: a ring is dismissed
// once its alert is (answered, declined, ended or answered elsewhere), so
// a repeated offer of that call stays silent.
class DismissedRings {
public:
    static bool contains(const QString& callId);
    // An empty id names no ring and is not kept.
    static void add(const QString& callId);
    static void clearForTests();

private:
    static QSet<QString>& ids();
};

} // namespace velquin
