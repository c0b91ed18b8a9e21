// Property of the appcast reader: any document is read or refused without a
// crash, every item it keeps has a dotted version, an https address and a
// signature of the right size, and no item verifies against a key that did
// not sign it.
#include "core/desktop/appcast.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray document(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<AppcastDocument> doc = readAppcast(document, &error);
    if (!doc) {
        if (error.isEmpty()) {
            abort();
        }
        return 0;
    }
    static const QByteArray key(32, '\x07');
    for (const AppcastItem& item : doc->items) {
        if (item.url.scheme() != QLatin1String("https") || item.signature.size() != 64 ||
            item.versionNumber().isNull() || item.length <= 0) {
            abort();
        }
        if (verifyAppcastItem(item, key)) {
            abort();
        }
    }
    return 0;
}
