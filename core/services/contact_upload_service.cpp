/*
 * Answers every upload request with a skipped result, since this platform has no device contacts
 * to send, and gives that result a JSON and a log form.
 */
#include "core/services/contact_upload_service.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"

namespace velquin {

Json SyncResult::toJson() const {
    Json json{{"syncedCount", syncedCount},
              {"mergedCount", mergedCount},
              {"createdCount", createdCount},
              {"skipped", skipped}};
    // The key is left out when there is no reason, whereas toString prints "null" for a skipped
    // result without one.
    if (reason) {
        json["reason"] = sstr(*reason);
    }
    return json;
}

QString SyncResult::toString() const {
    if (skipped) {
        return QStringLiteral("SyncResult(skipped: ") + reason.value_or(QStringLiteral("null")) +
               QLatin1Char(')');
    }
    return QStringLiteral("SyncResult(synced: %1, merged: %2, created: %3)")
        .arg(syncedCount)
        .arg(mergedCount)
        .arg(createdCount);
}

QCoro::Task<SyncResult> ContactUploadService::syncContactsToServer() {
    devLog(QStringLiteral("Contacts not supported on this platform - skipping upload"),
           QStringLiteral("ContactUpload"));
    // The counts keep their default of zero; callers tell this apart from an empty upload by the
    // skipped flag.
    co_return SyncResult{.skipped = true, .reason = QStringLiteral("Platform not supported")};
}

const Provider<std::shared_ptr<ContactUploadService>>
    contactUploadServiceProvider(QStringLiteral("contactUploadServiceProvider"), [](Ref& ref) {
        // Rebuilt with the API client, as the other clients of the service are.
        ref.watch(apiClientProvider);
        return std::make_shared<ContactUploadService>();
    });

} // namespace velquin
