/*
 * Asks the API client for the inbound agents and counts the objects in the reply.
 */
#include "features/build/build_sources.h"

#include "core/api/api_client.h"
#include "core/shared/shared_providers.h"
#include "core/utils/json.h"

namespace velquin {

const AutoDisposing<FutureProvider<int>> buildReceptionistCountProvider(
    QStringLiteral("buildReceptionistCountProvider"), [](Ref& ref) -> QCoro::Task<int> {
        // This local lives in the coroutine frame, which keeps the client alive until the awaited
        // request has ended.
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        auto reading = api->listInboundAgents();
        const Json answer = co_await std::move(reading);
        co_return static_cast<int>(
            answerObjectList(answer, "agents", QStringLiteral("Unexpected receptionist list")).size());
    });

} // namespace velquin
