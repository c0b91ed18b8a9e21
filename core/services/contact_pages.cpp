#include "core/services/contact_pages.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"
#include "core/utils/format_exception.h"

#include <QSet>

namespace velquin {

QCoro::Task<ContactPages> fetchAllContactPages(std::shared_ptr<ApiClient> api, std::optional<QDateTime> since,
                                               std::function<void()> afterEachPage) {
    ContactPages out;
    std::optional<QString> cursor;
    QSet<QString> seen;
    while (true) {
        const Json page = co_await api->getContacts(kContactsPageSize, cursor, since);
        if (afterEachPage) {
            afterEachPage();
        }
        int count = 0;
        if (const auto list = wire::optListAt(page, "contacts")) {
            for (const Json& entry : *list) {
                out.contacts.push_back(ServerContact::fromJson(entry));
                ++count;
            }
        }
        if (!out.lastUpdated) {
            if (const auto text = wire::textAt(page, "last_updated")) {
                out.lastUpdated = wire::utcDateTime(*text);
            }
        }
        cursor = wire::nonEmpty(wire::optTextAt(page, "next_cursor"));
        devLog(QStringLiteral("Fetched contacts page"), QStringLiteral("Contacts"),
               {.payload = {{QStringLiteral("count"), count},
                            {QStringLiteral("total"), static_cast<int>(out.contacts.size())},
                            {QStringLiteral("hasMore"), cursor.has_value()}}});
        if (!cursor) {
            break;
        }
        if (seen.contains(*cursor)) {
            throw FormatException(QStringLiteral("Contacts: a page cursor came back"));
        }
        seen.insert(*cursor);
    }
    co_return out;
}

} // namespace velquin
