// Property of the integration return: any link is taken or left without a
// crash; a waiting holder receives a value only from a qualifying return
// link, and only a well-formed code; a link that is not a return leaves every
// holder untouched.
#include "core/desktop/integration_return.h"
#include "core/logging/dev_log.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the state a holder waits under: a fixed one, or
    // none at all.
    const bool waiting = (data[0] & 1) != 0;
    const QString link = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const QString state = QStringLiteral("S7");
    std::shared_ptr<IntegrationCodeHolder> holder;
    if (waiting) {
        holder = IntegrationReturn::begin(state);
    }
    const bool handled = IntegrationReturn::receive(link);
    if (holder) {
        if (holder->value()) {
            static const QRegularExpression code(QStringLiteral("\\A[A-Z2-7]{16}\\z"));
            if (!handled || !code.match(*holder->value()).hasMatch()) {
                abort();
            }
            if (!link.contains(QLatin1String("/settings/integration-return.html"))) {
                abort();
            }
        }
        IntegrationReturn::end(state);
        if (!holder->disposed()) {
            abort();
        }
    }
    return 0;
}
