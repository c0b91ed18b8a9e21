#pragma once

#include "core/api/http_types.h"

#include <QString>

#include <optional>

namespace velquin {

// "X-Velquin-Client-Version": version, or version "+" build, when both pass.
std::optional<QString> clientVersionHeaderValue(const QString& version, const QString& buildNumber);

// The process-wide header value, computed once at start-up.
class ClientVersion {
public:
    static void set(std::optional<QString> value);
    static std::optional<QString> value();
    static void attach(http::Request& request);
};

} // namespace velquin
