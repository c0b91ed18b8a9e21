// The credit-pack journal's record decoder on any input. A refused record is
// fine; a crash, a leak, or an accepted record that does not re-encode to a
// text the decoder accepts as the same attempt is a finding.
#include "features/profile/credit_pack_checkout_record.h"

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
    const QString pack = QStringLiteral("pack_500");
    PendingStripeCreditPackCheckout attempt;
    try {
        attempt = credit_pack_journal::decode(text, base, user, pack);
    } catch (const RecordStorageException&) {
        return 0;
    }
    try {
        if (!credit_pack_journal::decode(credit_pack_journal::encode(attempt), base, user, pack)
                 .same(attempt)) {
            finding("a decoded record does not read back as the same attempt");
        }
    } catch (const RecordStorageException&) {
        finding("an encoded record is refused by its own decoder");
    }
    (void)credit_pack_journal::recordKey(base, user, pack);
    return 0;
}
