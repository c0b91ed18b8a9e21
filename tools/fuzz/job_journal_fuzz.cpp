// The job journal's record decoder and the canonical writer on any input. A
// refused record or value is fine; a crash, a leak, or a text that does not
// read back to itself is a finding.
#include "core/jobs/pending_job_submission.h"
#include "core/utils/canonical_json.h"
#include "core/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace velquin;
using namespace velquin::jobs;

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void decodeRecord(const QString& text) {
    const QString user = QStringLiteral("user-a");
    QString encoded;
    try {
        encoded = PendingJobSubmission::decode(text, user).encode();
    } catch (const RecordStorageException&) {
        return;
    }
    // What the journal writes it must read back as the same record.
    try {
        if (PendingJobSubmission::decode(encoded, user).encode() != encoded) {
            finding("a decoded record does not re-encode to the same text");
        }
    } catch (const RecordStorageException&) {
        finding("an encoded record is refused by its own decoder");
    }
}

void writeCanonical(std::string_view input) {
    const Json value = wire::parse(input);
    if (value.is_discarded()) {
        return;
    }
    std::string text;
    try {
        text = canonicalJson(value);
    } catch (const JsonTypeError&) {
        return;
    }
    const Json back = wire::parse(text);
    if (back.is_discarded() || canonicalJson(back) != text) {
        finding("a canonical text does not read back to itself");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    decodeRecord(QString::fromUtf8(input.data(), qsizetype(input.size())));
    writeCanonical(input);
    return 0;
}
