#pragma once

// The process's own memory figures, from /proc/self.

#include <QByteArray>
#include <QFile>

#include <malloc.h>

namespace velquin::bench {

// A field of /proc/self/status in kB (VmRSS, VmHWM, ...), -1 when unread.
inline qint64 statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Freed memory goes back to the system and the peak restarts at the
// resident size now, which is returned (bytes).
inline qint64 resetPeakResident() {
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    return statusKb("VmRSS") * 1024;
}

} // namespace velquin::bench
