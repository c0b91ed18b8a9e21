#pragma once

// What the receptionist detail screen's parts share.

#include <QString>

namespace velquin::inbound_agent_detail_parts {

inline const QString kTag = QStringLiteral("inbound_agent_detail_screen");

} // namespace velquin::inbound_agent_detail_parts
