/*
 * Checks the generated texts by parsing them back to bytes and looking at the version and variant
 * bits, and by comparing with fixed vectors where the result is deterministic. Time-based ids are
 * made both from a given instant and through an overridden clock, which must give the same prefix.
 */
#include "core/utils/uuid.h"

#include "core/utils/clock.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// A text that does not parse gives the null UUID, whose zero bytes then fail the version and
// variant checks.
QByteArray bytesOf(const QString& uuid) {
    return QUuid::fromString(uuid).toRfc4122();
}

TEST(Uuid, Version4LayoutAndFreshness) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = uuidV4();
        ASSERT_EQ(id.size(), 36);
        EXPECT_EQ(id, id.toLower());
        const QByteArray b = bytesOf(id);
        EXPECT_EQ(static_cast<quint8>(b[6]) >> 4, 4);
        EXPECT_EQ(static_cast<quint8>(b[8]) >> 6, 2) << "RFC variant 10";
        seen.insert(id);
    }
    // The set drops duplicates, so a repeated id would make it smaller than 200.
    EXPECT_EQ(seen.size(), 200);
}

TEST(Uuid, Version7CarriesTheMillisecondsBigEndianThenVersionAndVariant) {
    // 0x017F22E279B0 is the RFC 9562 example instant (2022-02-22 19:22:22 UTC).
    const qint64 ms = 0x017F22E279B0LL;
    const QString id = uuidV7At(ms);
    // The first twelve hex digits are the whole timestamp; the 7 after them is the version.
    EXPECT_TRUE(id.startsWith("017f22e2-79b0-7")) << id.toStdString();
    const QByteArray b = bytesOf(id);
    EXPECT_EQ(static_cast<quint8>(b[6]) >> 4, 7);
    EXPECT_EQ(static_cast<quint8>(b[8]) >> 6, 2);
    EXPECT_TRUE(isLowerUuidV7(id));

    ManualClock clock(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    ScopedClockOverride use(clock);
    EXPECT_TRUE(uuidV7().startsWith("017f22e2-79b0-7"));
    EXPECT_NE(uuidV7(), uuidV7()) << "the 74 random bits differ within one millisecond";
}

TEST(Uuid, Version5MatchesKnownVectors) {
    // Python: uuid.uuid5(uuid.NAMESPACE_DNS, "python.org")
    EXPECT_EQ(uuidV5(QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")), "python.org"),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    // Python: uuid.uuid5(uuid.NAMESPACE_URL, "velquin:did-restore:pur_1:gen-7")
    EXPECT_EQ(uuidV5(QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")),
                     "velquin:did-restore:pur_1:gen-7"),
              "12dbb3cf-c1c1-51d3-9c13-805876d579ff");
}

TEST(Uuid, Version7PatternRefusesOtherForms) {
    const QString good = uuidV7();
    EXPECT_TRUE(isLowerUuidV7(good));
    EXPECT_FALSE(isLowerUuidV7(good.toUpper()));
    EXPECT_FALSE(isLowerUuidV7(uuidV4()));
    // A pattern ending in a plain $ would accept this trailing newline.
    EXPECT_FALSE(isLowerUuidV7(good + "\n"));
    // Index 19 is the first digit of the fourth group, which holds the variant: 8 to b are
    // allowed, c is not.
    EXPECT_FALSE(isLowerUuidV7(QString(good).replace(19, 1, "c")));
    EXPECT_FALSE(isLowerUuidV7(QString()));
}

} // namespace
