/*
 * Turns the service's answer on account deletion into typed values and decides what the screens
 * show for it. deletionStatusProvider fetches the JSON and passes it to fromJson(), whose status
 * text deletionBodyFor() later sorts into one of three bodies. Both the JSON dates and the plain
 * date text go through parseIso(), so they accept the same forms.
 */
#include "features/settings/account_deletion.h"

#include "core/api/api_client.h"
#include "core/constants/web_hosts.h"
#include "core/i18n/formats.h"

namespace velquin {

namespace {

std::optional<QDateTime> parseIso(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text the first form refuses gets a second try; an invalid QDateTime never leaves here, so
    // callers test only the optional.
    if (!parsed.isValid()) {
        parsed = QDateTime::fromString(text, Qt::ISODate);
    }
    return parsed.isValid() ? std::optional<QDateTime>(parsed) : std::nullopt;
}

std::optional<QDateTime> dateAt(const Json& body, const char* key) {
    const std::optional<QString> text = wire::optTextAt(body, key);
    return text ? parseIso(*text) : std::nullopt;
}

} // namespace

DeletionStatus DeletionStatus::fromJson(const Json& body) {
    wire::requireObject(body, "deletion status");
    DeletionStatus out;
    out.status = wire::optTextAt(body, "status").value_or(QStringLiteral("none"));
    out.scheduledFor = dateAt(body, "scheduled_for");
    out.requestedAt = dateAt(body, "requested_at");
    return out;
}

DeletionBody deletionBodyFor(const QString& status) {
    // Matched exactly, case included: "Pending" or an unknown word ends as noPending.
    if (status == QLatin1String("pending")) {
        return DeletionBody::pending;
    }
    if (status == QLatin1String("in_progress") || status == QLatin1String("completed")) {
        return DeletionBody::inProgress;
    }
    return DeletionBody::noPending;
}

QString deletionDisplayDate(const QString& text, const QString& localeTag) {
    const std::optional<QDateTime> parsed = parseIso(text);
    // The day is the reader's own: "2025-03-01T23:30:00Z" shows as 2 March at two hours ahead of
    // UTC.
    return parsed ? formatLongDate(parsed->toLocalTime(), localeTag) : text;
}

QUrl supportMailLink() {
    // Trimmed first, so a setting of spaces alone counts as empty.
    const QString address = WebHosts::supportEmail().trimmed();
    if (address.isEmpty()) {
        return {};
    }
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(address);
    return link;
}

const FutureProvider<DeletionStatus> deletionStatusProvider(QStringLiteral("deletionStatusProvider"),
                                                            [](Ref& ref) -> QCoro::Task<DeletionStatus> {
                                                                // Watched, so a new client makes the status be read
                                                                // again; the shared pointer keeps the client alive
                                                                // while the read is suspended.
                                                                std::shared_ptr<ApiClient> api =
                                                                    ref.watch(apiClientProvider);
                                                                auto reading = api->getDeletionStatus();
                                                                const Json body = co_await std::move(reading);
                                                                co_return DeletionStatus::fromJson(body);
                                                            });

const Provider<BrowserOpener> supportMailOpenerProvider(QStringLiteral("supportMailOpener"),
                                                        [](Ref&) { return systemBrowserOpener(); });

} // namespace velquin
