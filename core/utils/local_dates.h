#pragma once

#include <QDate>
#include <QDateTime>

namespace velquin {

// The local calendar dates of many instants with the system zone taken once:
// QDateTime::toLocalTime has the C library check the zone file again for
// each conversion, which dominates grouping a long list by day.
class LocalDates {
public:
    LocalDates();
    // The same date as instant.toLocalTime().date(); null for an invalid instant.
    QDate of(const QDateTime& instant) const;
};

} // namespace velquin
