#pragma once
// Included into every test source by the build: readable Qt values in
// GoogleTest messages.

#include <QString>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
