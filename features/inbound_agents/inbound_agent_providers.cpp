/*
 * Loads receptionists, templates, recording opt-outs and tool servers through the API client and
 * offers them as providers. Each provider takes the client first, awaits a single call and hands
 * the answer to a reader that throws when the shape is wrong. The registrations at the end tie the
 * providers to the signed-in user. Apart from that flow, two functions choose which of the user's
 * own numbers may receive texts.
 */
#include "features/inbound_agents/inbound_agent_providers.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "features/inbound_agents/inbound_agent_json.h"

#include <QSet>

namespace velquin {

using namespace inbound_json;

namespace {

// An absent or null list gives an empty result, as does an answer that is not an object. A
// non-list or one bad element throws, so a caller gets the whole list or none of it.
template <typename T> std::vector<T> objectList(const Json& answer, const char* key) {
    std::vector<T> out;
    for (const Json* element : strictObjList(pick(answer, key), key)) {
        out.push_back(T::fromJson(*element));
    }
    return out;
}

} // namespace

RecordingOptOutEntry RecordingOptOutEntry::fromJson(const Json& json) {
    wire::requireObject(json, "recording opt-out");
    RecordingOptOutEntry e;
    e.phone = text(pick(json, "phone"), "phone");
    e.note = text(pick(json, "note"), "note");
    // Kept as text, so its date format is not checked. The two reads after it discard their values
    // but still throw when "call_id" or "agent_id" holds something other than a text.
    e.createdAt = text(pick(json, "created_at"), "created_at");
    (void)text(pick(json, "call_id"), "call_id");
    (void)text(pick(json, "agent_id"), "agent_id");
    return e;
}

std::vector<InboundAgent> inboundAgentsFromJson(const Json& answer) {
    return objectList<InboundAgent>(answer, "agents");
}

std::vector<InboundAgentTemplate> inboundAgentTemplatesFromJson(const Json& answer) {
    return objectList<InboundAgentTemplate>(answer, "templates");
}

std::vector<RecordingOptOutEntry> recordingOptOutsFromJson(const Json& entries) {
    std::vector<RecordingOptOutEntry> out;
    // The argument is the list itself and not an object around it, so it goes to the strict reader
    // without a key lookup; a JSON null gives an empty result.
    for (const Json* element : strictObjList(&entries, "entries")) {
        out.push_back(RecordingOptOutEntry::fromJson(*element));
    }
    return out;
}

std::vector<MCPServer> mcpServersFromJson(const Json& answer) {
    return objectList<MCPServer>(answer, "servers");
}

const FutureProvider<std::vector<InboundAgent>>
    inboundAgentsProvider(QStringLiteral("inboundAgentsProvider"),
                          [](Ref& ref) -> QCoro::Task<std::vector<InboundAgent>> {
                              // The local shared_ptr keeps the client alive while the coroutine is
                              // suspended. The ref is used only before the co_await, and the other
                              // providers follow the same order.
                              std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                              const Json answer = co_await api->listInboundAgents();
                              co_return inboundAgentsFromJson(answer);
                          });

// The coroutine holds only a reference to the id, not a copy, so nothing after the co_await reads
// it. The same goes for the number and the category in the families below.
const ProviderFamily<QString, FutureProvider<std::optional<InboundAgent>>>
    inboundAgentProvider(QStringLiteral("inboundAgentProvider"),
                         [](Ref& ref, const QString& id) -> QCoro::Task<std::optional<InboundAgent>> {
                             std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                             // An empty id ends here without a request. The client is already
                             // watched by then, so that happens on this path too.
                             if (id.isEmpty()) {
                                 co_return std::nullopt;
                             }
                             const Json answer = co_await api->getInboundAgent(id);
                             // The record is the whole answer, not a value under a key as in the
                             // list answers.
                             co_return InboundAgent::fromJson(answer);
                         });

const ProviderFamily<QString, FutureProvider<std::optional<InboundAgent>>> inboundAgentByDIDProvider(
    QStringLiteral("inboundAgentByDIDProvider"),
    [](Ref& ref, const QString& number) -> QCoro::Task<std::optional<InboundAgent>> {
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        if (number.isEmpty()) {
            co_return std::nullopt;
        }
        const std::optional<Json> answer = co_await api->getInboundAgentByDID(number);
        // A number without a receptionist arrives as an empty optional and is passed on as a
        // normal result, so it does not look like a failed load.
        if (!answer) {
            co_return std::nullopt;
        }
        co_return InboundAgent::fromJson(*answer);
    });

// The key is an optional, and nullopt does not equal an empty text, so "no category" and "" are
// separate keys. Either is handed to the client as it stands.
const ProviderFamily<std::optional<QString>, FutureProvider<std::vector<InboundAgentTemplate>>>
    inboundAgentTemplatesProvider(QStringLiteral("inboundAgentTemplatesProvider"),
                                  [](Ref& ref, const std::optional<QString>& category)
                                      -> QCoro::Task<std::vector<InboundAgentTemplate>> {
                                      std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                                      const Json answer = co_await api->listInboundAgentTemplates(category);
                                      co_return inboundAgentTemplatesFromJson(answer);
                                  });

const FutureProvider<std::vector<RecordingOptOutEntry>>
    recordingOptOutsProvider(QStringLiteral("recordingOptOutsProvider"),
                             [](Ref& ref) -> QCoro::Task<std::vector<RecordingOptOutEntry>> {
                                 std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                                 const Json answer = co_await api->listRecordingOptOuts();
                                 co_return recordingOptOutsFromJson(answer);
                             });

const FutureProvider<std::vector<MCPServer>>
    mcpServersProvider(QStringLiteral("mcpServersProvider"),
                       [](Ref& ref) -> QCoro::Task<std::vector<MCPServer>> {
                           std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                           const Json answer = co_await api->listMCPServers();
                           co_return mcpServersFromJson(answer);
                       });

std::vector<ProfileRegisteredNumber> ownerTextNumbers(const std::vector<ProfileRegisteredNumber>& numbers) {
    std::vector<ProfileRegisteredNumber> out;
    QSet<QString> seen;
    for (const ProfileRegisteredNumber& n : numbers) {
        // A missing E.164 form becomes an empty text, which the condition below filters out.
        const QString e164 = n.phoneE164.value_or(QString());
        if (n.status != QLatin1String("verified") || n.isPurchasedDid || n.isReleasing() || e164.isEmpty() ||
            seen.contains(e164)) {
            continue;
        }
        // Only accepted numbers are remembered. With an unverified and then a verified record for
        // the same number, the first is skipped without blocking the second; a third verified one
        // is dropped as a repeat.
        seen.insert(e164);
        out.push_back(n);
    }
    return out;
}

// Goes through the same filter as the list on offer, so the two cannot disagree. The comparison is
// exact: "+1 415 555 0100" does not match "+14155550100", and an empty phone never matches because
// empty forms are filtered out.
bool isOwnerTextNumber(const std::vector<ProfileRegisteredNumber>& numbers, const QString& phone) {
    for (const ProfileRegisteredNumber& n : ownerTextNumbers(numbers)) {
        if (n.phoneE164 == phone) {
            return true;
        }
    }
    return false;
}

namespace {
// Another account must not see the last one's receptionists.
const UserScopedRegistration agentsReset(inboundAgentsProvider);
// Namespace-scope objects in one source file are initialised in the order they are written, so
// these registrations have to stay below the providers they refer to. All six providers have an
// entry here; the families also pass their name, which repeats the one given at their definition.
const UserScopedRegistration agentReset(QStringLiteral("inboundAgentProvider"), inboundAgentProvider);
const UserScopedRegistration agentByDidReset(QStringLiteral("inboundAgentByDIDProvider"),
                                             inboundAgentByDIDProvider);
const UserScopedRegistration templatesReset(QStringLiteral("inboundAgentTemplatesProvider"),
                                            inboundAgentTemplatesProvider);
const UserScopedRegistration optOutsReset(recordingOptOutsProvider);
const UserScopedRegistration mcpServersReset(mcpServersProvider);
} // namespace

} // namespace velquin
