/*
 * Downloads the contact book page by page, following the cursor of each answer until none comes
 * back. Records are read one at a time, so a damaged one costs only itself, while a failed
 * request, a throwing callback or a repeated cursor ends the whole download with nothing returned.
 */
#include "core/services/contact_pages.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"
#include "core/utils/format_exception.h"

#include <QSet>

namespace velquin {

namespace {

// One record of a page; one that cannot be read is logged and left out,
// so it never reaches the stored book.
std::optional<ServerContact> readContactRecord(const Json& entry) {
    // Both a throw and an empty id end in the one warning below, with the cause in this text.
    QString problem;
    try {
        ServerContact contact = ServerContact::fromJson(entry);
        if (!contact.contactId.isEmpty())
            return contact;
        problem = QStringLiteral("no contact_id");
    } catch (const std::exception& e) {
        problem = QString::fromUtf8(e.what());
    }
    devWarn(QStringLiteral("Skipped an unreadable contact record"), QStringLiteral("Contacts"), std::nullopt,
            {{QStringLiteral("problem"), problem}});
    return std::nullopt;
}

} // namespace

QCoro::Task<ContactPages> fetchAllContactPages(std::shared_ptr<ApiClient> api, std::optional<QDateTime> since,
                                               std::function<void()> afterEachPage) {
    ContactPages out;
    std::optional<QString> cursor;
    QSet<QString> seen;
    while (true) {
        const Json page = co_await api->getContacts(kContactsPageSize, cursor, since);
        // Runs before the page's records are read, so a throw here stops the work at once.
        if (afterEachPage) {
            afterEachPage();
        }
        int count = 0;
        if (const auto list = wire::optListAt(page, "contacts")) {
            for (const Json& entry : *list) {
                if (std::optional<ServerContact> contact = readContactRecord(entry)) {
                    out.contacts.push_back(std::move(*contact));
                    ++count;
                }
            }
        }
        // Asked of each page until one gives a readable time; later values are ignored.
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
        // With cursors A, B, A the third answer throws, before page A is requested a second time.
        if (seen.contains(*cursor)) {
            throw FormatException(QStringLiteral("Contacts: a page cursor came back"));
        }
        seen.insert(*cursor);
    }
    co_return out;
}

} // namespace velquin
