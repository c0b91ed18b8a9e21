/*
 * Builds UUIDs as 16 bytes, taken from the system random source, the clock or a SHA-1 digest, then
 * turns them into lower-case text. Stamping the version and variant comes after filling, because
 * it overwrites six bits of the filled data. The pattern check at the end works on text alone.
 */
#include "core/utils/uuid.h"

#include "core/utils/clock.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <array>

namespace velquin {
namespace {

using Bytes = std::array<quint8, 16>;

QString format(const Bytes& b) {
    static const char* hex = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            out.append(QLatin1Char('-'));
        }
        out.append(QLatin1Char(hex[b[i] >> 4]));
        out.append(QLatin1Char(hex[b[i] & 0x0f]));
    }
    return out;
}

void fillRandom(quint8* data, int count) {
    auto* gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) {
        data[i] = static_cast<quint8>(gen->bounded(256));
    }
}

// Keeps the low four bits of byte 6 and the low six of byte 8. With version 7, 0xab in byte 6
// becomes 0x7b, and 0xff in byte 8 becomes 0xbf.
void stamp(Bytes& b, int version) {
    b[6] = static_cast<quint8>((b[6] & 0x0f) | (version << 4));
    b[8] = static_cast<quint8>((b[8] & 0x3f) | 0x80);
}

} // namespace

QString uuidV4() {
    Bytes b{};
    fillRandom(b.data(), 16);
    stamp(b, 4);
    return format(b);
}

QString uuidV7() {
    return uuidV7At(Clock::instance().now().toMSecsSinceEpoch());
}

QString uuidV7At(qint64 unixMs) {
    Bytes b{};
    const quint64 ms = static_cast<quint64>(unixMs) & 0xffffffffffffULL;
    for (int i = 0; i < 6; ++i) {
        // Highest byte first (shifts 40, 32, down to 0), so texts of later milliseconds sort after
        // earlier ones.
        b[i] = static_cast<quint8>(ms >> (8 * (5 - i)));
    }
    fillRandom(b.data() + 6, 10);
    stamp(b, 7);
    return format(b);
}

QString uuidV5(const QUuid& nameSpace, const QString& name) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(nameSpace.toRfc4122());
    hash.addData(name.toUtf8());
    const QByteArray digest = hash.result();
    Bytes b{};
    for (int i = 0; i < 16; ++i) {
        // SHA-1 gives 20 bytes; the last four are dropped.
        b[i] = static_cast<quint8>(digest[i]);
    }
    stamp(b, 5);
    return format(b);
}

bool isLowerUuidV7(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    return pattern.match(text).hasMatch();
}

} // namespace velquin
