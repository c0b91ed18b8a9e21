#pragma once

// The one loop over the pages of "/me/contacts": the start-up sync and the
// contacts tab both download the book through it.

#include "core/models/server_contact.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

inline constexpr int kContactsPageSize = 500;

struct ContactPages {
    std::vector<ServerContact> contacts;
    // The first "last_updated" of the pages that reads as a date-time.
    std::optional<QDateTime> lastUpdated;
};

// Pages of kContactsPageSize until "next_cursor" is absent or empty.
// afterEachPage runs after each answer and may throw to stop the download.
// A cursor the service handed out before throws FormatException: a
// download that would never end fails instead.
QCoro::Task<ContactPages> fetchAllContactPages(std::shared_ptr<ApiClient> api, std::optional<QDateTime> since,
                                               std::function<void()> afterEachPage = {});

} // namespace velquin
