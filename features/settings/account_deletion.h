#pragma once

#include "core/auth/browser_opener.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace velquin {

// The answer of GET "/auth/account/deletion-status".
struct DeletionStatus {
    QString status = QStringLiteral("none");
    std::optional<QDateTime> scheduledFor;
    std::optional<QDateTime> requestedAt;

    bool operator==(const DeletionStatus&) const = default;

    // A missing or null entry reads as absent (status "none"); an entry of
    // another kind than text is a JsonTypeError; a date that does not parse
    // is absent.
    static DeletionStatus fromJson(const Json& body);
};

enum class DeletionBody { pending, inProgress, noPending };
// "pending" can still be cancelled; "in_progress" and "completed" are too
// late; anything else has nothing scheduled.
DeletionBody deletionBodyFor(const QString& status);

// The scheduled date of "/account-deletion" as shown: the long local date
// when the text is an ISO-8601 date-time, else the text as written.
QString deletionDisplayDate(const QString& text, const QString& localeTag);

// The mailto link of the support mailbox; invalid when the setting is empty.
QUrl supportMailLink();

// Read anew on every visit of "/settings/restore".
extern const FutureProvider<DeletionStatus> deletionStatusProvider;
// Opens the support mail link in the mail program.
extern const Provider<BrowserOpener> supportMailOpenerProvider;

} // namespace velquin
