#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

// One item of a crash-reporting envelope: its header and its payload bytes.
struct ApmEnvelopeItem {
    Json header; // at least "type"
    QByteArray payload;

    QString type() const;
};

// A crash-reporting envelope (the Sentry envelope format).
struct ApmEnvelope {
    Json header = Json::object(); // "event_id", "sent_at", ...
    std::vector<ApmEnvelopeItem> items;

    std::optional<QString> eventId() const;
    // Header line, then per item its header (with the payload length), the payload and "\n".
    QByteArray serialize() const;
    static std::optional<ApmEnvelope> parse(const QByteArray& bytes);

    static ApmEnvelope forDocument(const Json& document, const QString& itemType);
};

} // namespace velquin
