/*
 * Writes and reads envelopes as a JSON header line followed by items, each a JSON header line and
 * a payload. The length that serialize puts in an item header is what lets parse take back a
 * payload that contains newlines. Type and event id are read leniently, while a malformed header
 * makes parse give up on the whole envelope.
 */
#include "core/apm/apm_envelope.h"

namespace velquin {

QString ApmEnvelopeItem::type() const {
    if (header.is_object() && header.contains("type") && header["type"].is_string()) {
        return qstr(header["type"].get<std::string>());
    }
    return QString();
}

std::optional<QString> ApmEnvelope::eventId() const {
    if (header.is_object() && header.contains("event_id") && header["event_id"].is_string()) {
        return qstr(header["event_id"].get<std::string>());
    }
    return std::nullopt;
}

QByteArray ApmEnvelope::serialize() const {
    QByteArray out = QByteArray::fromStdString(header.dump());
    out += '\n';
    for (const auto& item : items) {
        Json itemHeader = item.header.is_object() ? item.header : Json::object();
        // Counted in bytes and written over any earlier "length": a payload of {} gets 2. The
        // header is a copy, so the item stays unchanged.
        itemHeader["length"] = item.payload.size();
        out += QByteArray::fromStdString(itemHeader.dump());
        out += '\n';
        out += item.payload;
        out += '\n';
    }
    return out;
}

std::optional<ApmEnvelope> ApmEnvelope::parse(const QByteArray& bytes) {
    ApmEnvelope envelope;
    qsizetype pos = bytes.indexOf('\n');
    if (pos < 0) {
        return std::nullopt;
    }
    // With exceptions switched off, bad JSON yields a discarded value, which the object test then
    // rejects.
    envelope.header = Json::parse(bytes.left(pos).toStdString(), nullptr, false);
    if (!envelope.header.is_object()) {
        return std::nullopt;
    }
    ++pos;
    while (pos < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', pos);
        const QByteArray headerLine = bytes.mid(pos, end < 0 ? -1 : end - pos);
        // A blank line ends the items, so trailing newlines do no harm.
        if (headerLine.trimmed().isEmpty()) {
            break;
        }
        ApmEnvelopeItem item;
        item.header = Json::parse(headerLine.toStdString(), nullptr, false);
        // An item header with no newline after it is a cut-off envelope, not an item with an empty
        // payload.
        if (!item.header.is_object() || end < 0) {
            return std::nullopt;
        }
        pos = end + 1;
        if (item.header.contains("length") && item.header["length"].is_number_integer()) {
            const qsizetype length = item.header["length"].get<qsizetype>();
            item.payload = bytes.mid(pos, length);
            // The extra 1 steps over the newline that follows the payload.
            pos += length + 1;
        } else {
            const qsizetype payloadEnd = bytes.indexOf('\n', pos);
            // Without a length the payload runs to the next newline, or to the end of the input.
            item.payload = bytes.mid(pos, payloadEnd < 0 ? -1 : payloadEnd - pos);
            pos = payloadEnd < 0 ? bytes.size() : payloadEnd + 1;
        }
        envelope.items.push_back(std::move(item));
    }
    return envelope;
}

ApmEnvelope ApmEnvelope::forDocument(const Json& document, const QString& itemType) {
    ApmEnvelope envelope;
    if (document.contains("event_id")) {
        envelope.header["event_id"] = document["event_id"];
    }
    envelope.items.push_back(
        ApmEnvelopeItem{Json{{"type", sstr(itemType)}}, QByteArray::fromStdString(document.dump())});
    return envelope;
}

} // namespace velquin
