#pragma once

#include <QString>
#include <QUuid>

namespace velquin {

// Lower-case canonical UUID texts ("xxxxxxxx-xxxx-Mxxx-Nxxx-xxxxxxxxxxxx").
// Random bits come from the system's secure generator.
QString uuidV4();
// Time-ordered: 48-bit Unix milliseconds (from Clock::instance()), version 7,
// 12 random bits, the RFC variant and 62 random bits.
QString uuidV7();
// The same, at a given time (milliseconds since the epoch).
QString uuidV7At(qint64 unixMs);
// Name-based with SHA-1: the namespace's 16 bytes followed by the UTF-8 name.
QString uuidV5(const QUuid& nameSpace, const QString& name);

// True for a lower-case canonical UUID of version 7 with the RFC variant.
bool isLowerUuidV7(const QString& text);

} // namespace velquin
