#pragma once

// Agenda rows for list tests: one half-hour event at 15:00 on 15 January
// 2026 for each id, titled by it.

#include "features/calendar/day_items_panel.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <initializer_list>
#include <optional>
#include <vector>

namespace velquin::testing {

inline std::vector<AgendaEntry> agendaEvents(std::initializer_list<const char*> ids) {
    std::vector<AgendaEntry> entries;
    for (const char* id : ids) {
        CalendarItem item;
        item.id = QString::fromLatin1(id);
        item.type = QStringLiteral("event");
        item.title = QString::fromLatin1(id);
        item.startTime = QDateTime(QDate(2026, 1, 15), QTime(15, 0));
        item.durationMinutes = 30;
        entries.push_back({std::nullopt, item});
    }
    return entries;
}

} // namespace velquin::testing
