#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// One device of the account as the device list gives it.
struct DeviceInfo {
    QString deviceId;
    QString platform;
    QString deviceName;
    bool active = false;
    bool isCurrent = false;
    std::optional<QDateTime> lastLogin;

    bool operator==(const DeviceInfo&) const = default;

    // Snake-case keys only; a value of another kind reads as absent.
    static DeviceInfo fromJson(const Json& entry);

    QString platformLabel(const AppLocalizations& t) const;
    QString displayName(const AppLocalizations& t) const;
    char16_t icon() const;
    // Neither this device nor an inactive one can be removed.
    bool isRemovable() const { return active && !isCurrent; }
};

} // namespace velquin
