#pragma once

#include "core/api/http_types.h"
#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velquin {

// The result of a device-contact upload.
struct SyncResult {
    int syncedCount = 0;
    int mergedCount = 0;
    int createdCount = 0;
    bool skipped = false;
    std::optional<QString> reason;

    Json toJson() const;
    QString toString() const;
    bool operator==(const SyncResult& other) const = default;
};

// Uploads device contacts; this platform has none, so every upload is skipped.
class ContactUploadService {
public:
    QCoro::Task<SyncResult> syncContactsToServer();
};

extern const Provider<std::shared_ptr<ContactUploadService>> contactUploadServiceProvider;

} // namespace velquin
