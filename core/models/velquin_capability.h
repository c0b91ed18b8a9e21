#pragma once

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace velquin {

// The workflows the service offers, in their fixed order.
enum class VelquinCapability {
    aiReceptionist,
    aiAssistant,
    liveCallNotes,
    meetingRecorder,
    recruitingOutreach,
    calling,
    sms,
};

namespace velquin_capability {
QString wireId(VelquinCapability capability);
// Exact match of the wire id (case matters).
std::optional<VelquinCapability> fromId(const QString& id);
// The fixed order aiReceptionist, aiAssistant, meetingRecorder,
// recruitingOutreach, calling, sms; live call notes count as calling.
std::vector<VelquinCapability> normalize(const std::vector<VelquinCapability>& capabilities);
} // namespace velquin_capability

char16_t capabilityIcon(VelquinCapability capability);

// A capability tried in the first run and the activity page with its first result.
enum class FirstResultHandoff { aiAssistant, aiReceptionist, meetingRecorder };

namespace first_result_handoff {
VelquinCapability capability(FirstResultHandoff handoff);
// The activity filter that shows the result.
QString source(FirstResultHandoff handoff);
std::optional<FirstResultHandoff> fromUri(const QUrl& uri);
// "/dashboard?source=...&first_result=..."
QString activityRoute(FirstResultHandoff handoff);
} // namespace first_result_handoff

} // namespace velquin
