#pragma once

// Helpers the plan tab's parts share.

#include <QString>

namespace velquin::plan_tab_parts {

inline constexpr int kCadenceSwitchWidth = 480;

inline QString cadenceName(bool yearly) {
    return yearly ? QStringLiteral("yearly") : QStringLiteral("monthly");
}

} // namespace velquin::plan_tab_parts
