// The document-submission journal's record decoder on any input. A refused
// record is fine; a crash, a leak, or an accepted record that does not
// re-encode to a text the decoder accepts as the same submission is a finding.
#include "core/storage/record_storage.h"
#include "features/numbers/regulatory_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace velquin;

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString base = QStringLiteral("https://api.velquin.com/api/v1");
    const QString user = QStringLiteral("user_1");
    const QString country = QStringLiteral("DE");
    std::optional<RegulatoryRequest> request;
    try {
        request = decodeRegulatoryRecord(text, base, user, country);
    } catch (const RecordStorageException&) {
        return 0;
    }
    try {
        const RegulatoryRequest again =
            decodeRegulatoryRecord(encodeRegulatoryRecord(*request), base, user, country);
        if (!sameRegulatoryRequest(again, *request) || again.attempts() != request->attempts()) {
            finding("a decoded record does not read back as the same submission");
        }
    } catch (const RecordStorageException&) {
        finding("an encoded record is refused by its own decoder");
    }
    (void)regulatoryRecordKey(base, user, country);
    return 0;
}
