#pragma once

// Local-time conversions, remembered while the system's time
// zone stays the same. Qt works the instant of a local time out through the
// C library on every use, and with TZ unset the C library looks at the zone
// file each time; a layout converts the same few thousand times again and
// again. The results are Qt's own, only remembered: the memory is dropped
// when TZ changes, or within a second when the zone file does.

#include <QDateTime>

namespace velquin::local_time {

// t.toMSecsSinceEpoch().
qint64 epochMs(const QDateTime& t);
// QDateTime::fromMSecsSinceEpoch(ms) in local time.
QDateTime localFromEpochMs(qint64 ms);
// QDateTime::fromSecsSinceEpoch(secs) in local time.
QDateTime localFromEpochSecs(qint64 secs);
// date.startOfDay() in local time.
QDateTime startOfLocalDay(const QDate& date);
// t.addSecs(secs), for a local t through the two above.
QDateTime addSecs(const QDateTime& t, qint64 secs);
// t.toLocalTime().
QDateTime toLocal(const QDateTime& t);
// t.toLocalTime().date(), without a look at the zone file per call.
QDate localDate(const QDateTime& t);
// Changes whenever the remembered conversions were dropped for a new zone;
// other memories of local times key on it.
quint64 zoneGeneration();

} // namespace velquin::local_time
