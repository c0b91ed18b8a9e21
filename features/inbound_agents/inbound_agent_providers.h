#pragma once

#include "core/models/registered_numbers.h"
#include "core/providers/provider_container.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/inbound_agent_template.h"
#include "features/inbound_agents/mcp_server.h"

#include <optional>
#include <vector>

namespace velquin {

// One caller who asked a receptionist not to record them.
struct RecordingOptOutEntry {
    QString phone;
    QString note;
    // The service's text, shown as it stands.
    QString createdAt;

    static RecordingOptOutEntry fromJson(const Json& json);
    bool operator==(const RecordingOptOutEntry&) const = default;
};

// Readers of the list answers; an element that is not an object fails the read.
std::vector<InboundAgent> inboundAgentsFromJson(const Json& answer);
std::vector<InboundAgentTemplate> inboundAgentTemplatesFromJson(const Json& answer);
// The "entries" list the client hands over.
std::vector<RecordingOptOutEntry> recordingOptOutsFromJson(const Json& entries);
std::vector<MCPServer> mcpServersFromJson(const Json& answer);

extern const FutureProvider<std::vector<InboundAgent>> inboundAgentsProvider;
// Null at once for "".
extern const ProviderFamily<QString, FutureProvider<std::optional<InboundAgent>>> inboundAgentProvider;
// Null at once for "", and null when the number has no receptionist (404).
extern const ProviderFamily<QString, FutureProvider<std::optional<InboundAgent>>> inboundAgentByDIDProvider;
extern const ProviderFamily<std::optional<QString>, FutureProvider<std::vector<InboundAgentTemplate>>>
    inboundAgentTemplatesProvider;
extern const FutureProvider<std::vector<RecordingOptOutEntry>> recordingOptOutsProvider;
extern const FutureProvider<std::vector<MCPServer>> mcpServersProvider;

// The user's own verified numbers that may receive the receptionist's texts,
// in order, each E.164 form once.
std::vector<ProfileRegisteredNumber> ownerTextNumbers(const std::vector<ProfileRegisteredNumber>& numbers);
bool isOwnerTextNumber(const std::vector<ProfileRegisteredNumber>& numbers, const QString& phone);

} // namespace velquin
