#include "core/utils/local_dates.h"

#include <ctime>

namespace velquin {

LocalDates::LocalDates() {
#ifdef Q_OS_UNIX
    tzset();
#endif
}

QDate LocalDates::of(const QDateTime& instant) const {
    if (!instant.isValid())
        return {};
#ifdef Q_OS_UNIX
    // localtime_r converts with the zone tzset read, without reading it again.
    const time_t seconds = static_cast<time_t>(instant.toSecsSinceEpoch());
    tm local{};
    if (localtime_r(&seconds, &local))
        return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
#endif
    return instant.toLocalTime().date();
}

} // namespace velquin
