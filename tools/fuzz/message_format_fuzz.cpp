// The message formatter on arbitrary patterns and arguments.
#include "l10n/message_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace velquin::l10n;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0: locale and argument kinds; bytes 1..8: an integer argument; the rest: the pattern.
    if (size < 9) {
        // Nine bytes are the smallest usable input and give an empty pattern.
        return 0;
    }
    static const QString locales[] = {QStringLiteral("en"),    QStringLiteral("ar"), QStringLiteral("pl"),
                                      QStringLiteral("pt_BR"), QStringLiteral("ja"), QStringLiteral("fr")};
    // Byte 0 serves several choices at once: 0x80 is 128, and 128 % 6 = 2 picks "pl", while its
    // top bit also picks the fixed text argument below.
    const QString& locale = locales[data[0] % 6];
    qint64 integer = 0;
    for (int i = 1; i <= 8; ++i) {
        // Big-endian, shifted as unsigned so that a set top bit is no signed overflow: eight 0xFF
        // bytes give -1.
        integer = qint64(quint64(integer) << 8 | data[i]);
    }
    const QString pattern = QString::fromUtf8(reinterpret_cast<const char*>(data + 9), qsizetype(size - 9));
    std::vector<MessageArg> args;
    args.emplace_back(integer);
    args.emplace_back((data[0] & 0x80) ? QStringLiteral("BillingCadence.yearly") : QString::number(integer));
    // The pattern's own first characters come back as an argument, so pattern syntax can also
    // arrive as a value.
    args.emplace_back(pattern.left(8));
    (void)formatMessage(pattern, locale, args);
    (void)isValidPattern(pattern, int(data[0] >> 4) % 4);
    (void)pluralCategory(locale, integer);
    (void)formatDecimalCount(locale, integer);
    return 0;
}
