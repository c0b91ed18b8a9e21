#include "core/utils/local_time.h"

#include <QByteArray>
#include <QHash>

#include <sys/stat.h>

#include <chrono>
#include <ctime>

namespace velquin::local_time {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
constexpr qsizetype kMaxRemembered = 1 << 16;
// Beyond this many seconds Qt's own overflow handling decides.
constexpr qint64 kFarSecs = qint64(1) << 40;
constexpr auto kZoneFileCheck = std::chrono::seconds(1);

// A local time as Qt holds it: its wall-clock milliseconds and whether it is
// daylight time (which tells the two readings of a repeated hour apart).
struct Wall {
    qint64 ms;
    bool dst;
    bool operator==(const Wall&) const = default;
};

size_t qHash(const Wall& w, size_t seed = 0) {
    return qHashMulti(seed, w.ms, w.dst);
}

Wall wallOf(const QDateTime& local) {
    return {local.date().toJulianDay() * kMsPerDay + local.time().msecsSinceStartOfDay(),
            local.isDaylightTime()};
}

struct ZoneFile {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    qint64 mtimeNs = 0;
    bool operator==(const ZoneFile&) const = default;
};

ZoneFile readZoneFile() {
    struct stat st {};
    if (::stat("/etc/localtime", &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Per thread: the conversions and the zone they hold for.
struct Memory {
    bool started = false;
    QByteArray tz; // null when TZ is unset
    ZoneFile file;
    std::chrono::steady_clock::time_point fileReadAt;
    quint64 generation = 0;
    QHash<Wall, qint64> epochOf;
    QHash<qint64, QDateTime> localOf;
    QHash<qint64, QDateTime> dayStart;

    void forget() {
        epochOf.clear();
        localOf.clear();
        dayStart.clear();
        ++generation;
    }
};

// The memory, emptied first when the zone may have changed: TZ is read on
// every call (tests and tzset users change it at once), the zone file the
// C library falls back to at most once a second.
Memory& current() {
    thread_local Memory m;
    // Null when unset, which the C library reads apart from an empty TZ.
    const QByteArray tz = qgetenv("TZ");
    const auto now = std::chrono::steady_clock::now();
    if (!m.started) {
        m.started = true;
        m.tz = tz;
        m.file = readZoneFile();
        m.fileReadAt = now;
        return m;
    }
    if (tz.isNull() != m.tz.isNull() || tz != m.tz) {
        m.tz = tz;
        m.file = readZoneFile();
        m.fileReadAt = now;
        m.forget();
        // localDate's C library conversion reads the zone only when told to.
        tzset();
        return m;
    }
    if (tz.isNull() && now - m.fileReadAt >= kZoneFileCheck) {
        m.fileReadAt = now;
        const ZoneFile file = readZoneFile();
        if (!(file == m.file)) {
            m.file = file;
            m.forget();
            tzset();
        }
    }
    return m;
}

template <typename Map, typename Key, typename Value>
void remember(Map& map, const Key& key, const Value& v) {
    if (map.size() >= kMaxRemembered)
        map.clear();
    map.insert(key, v);
}

} // namespace

qint64 epochMs(const QDateTime& t) {
    if (t.timeSpec() != Qt::LocalTime || !t.isValid())
        return t.toMSecsSinceEpoch();
    Memory& m = current();
    const Wall wall = wallOf(t);
    if (const auto it = m.epochOf.constFind(wall); it != m.epochOf.constEnd())
        return *it;
    const qint64 ms = t.toMSecsSinceEpoch();
    remember(m.epochOf, wall, ms);
    return ms;
}

QDateTime localFromEpochMs(qint64 ms) {
    Memory& m = current();
    if (const auto it = m.localOf.constFind(ms); it != m.localOf.constEnd())
        return *it;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    remember(m.localOf, ms, local);
    // Its instant is the one it was made from.
    if (local.isValid())
        remember(m.epochOf, wallOf(local), ms);
    return local;
}

QDateTime localFromEpochSecs(qint64 secs) {
    if (secs > kFarSecs || secs < -kFarSecs)
        return QDateTime::fromSecsSinceEpoch(secs);
    return localFromEpochMs(secs * 1000);
}

QDateTime startOfLocalDay(const QDate& date) {
    if (!date.isValid())
        return date.startOfDay();
    Memory& m = current();
    if (const auto it = m.dayStart.constFind(date.toJulianDay()); it != m.dayStart.constEnd())
        return *it;
    const QDateTime start = date.startOfDay();
    remember(m.dayStart, date.toJulianDay(), start);
    return start;
}

QDateTime addSecs(const QDateTime& t, qint64 secs) {
    // Qt adds to a local time through its instant too.
    if (t.timeSpec() != Qt::LocalTime || !t.isValid() || secs > kFarSecs || secs < -kFarSecs)
        return t.addSecs(secs);
    return localFromEpochMs(epochMs(t) + secs * 1000);
}

QDateTime toLocal(const QDateTime& t) {
    if (t.timeSpec() == Qt::LocalTime || !t.isValid())
        return t.toLocalTime();
    return localFromEpochMs(t.toMSecsSinceEpoch());
}

QDate localDate(const QDateTime& t) {
    if (!t.isValid())
        return {};
    if (t.timeSpec() == Qt::LocalTime)
        return t.date();
    current();
    // localtime_r converts with the zone the C library holds, without
    // looking at the zone file again; current() has it read a changed zone.
    const time_t secs = static_cast<time_t>(t.toSecsSinceEpoch());
    tm local{};
    if (secs != t.toSecsSinceEpoch() || !localtime_r(&secs, &local))
        return t.toLocalTime().date();
    return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

quint64 zoneGeneration() {
    return current().generation;
}

} // namespace velquin::local_time
