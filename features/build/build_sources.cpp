#include "features/build/build_sources.h"

#include "core/api/api_client.h"
#include "core/shared/shared_providers.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

namespace {

// The list under key ([] when absent or null); every element an object.
const Json& objectList(const Json& answer, const char* key, const QString& what) {
    static const Json none = Json::array();
    const Json* list = wire::find(answer, key);
    if (!list || list->is_null()) {
        return none;
    }
    if (!list->is_array()) {
        throw FormatException(what);
    }
    for (const Json& element : *list) {
        if (!element.is_object()) {
            throw FormatException(what);
        }
    }
    return *list;
}

} // namespace

const AutoDisposing<FutureProvider<int>> buildReceptionistCountProvider(
    QStringLiteral("buildReceptionistCountProvider"), [](Ref& ref) -> QCoro::Task<int> {
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        auto reading = api->listInboundAgents();
        const Json answer = co_await std::move(reading);
        co_return static_cast<int>(
            objectList(answer, "agents", QStringLiteral("Unexpected receptionist list")).size());
    });

std::vector<OAuthGrant> oauthGrantsFromJson(const Json& answer) {
    std::vector<OAuthGrant> grants;
    for (const Json& element : objectList(answer, "grants", QStringLiteral("Unexpected grant list"))) {
        OAuthGrant grant;
        grant.clientId = wire::textAt(element, "client_id").value_or(QString());
        grant.clientName = wire::textAt(element, "client_name").value_or(QString());
        const Json* smsOnly = wire::find(element, "sms_only");
        grant.smsOnly = smsOnly && smsOnly->is_boolean() && smsOnly->get<bool>();
        grants.push_back(std::move(grant));
    }
    return grants;
}

const AutoDisposing<FutureProvider<std::vector<OAuthGrant>>>
    oauthGrantsProvider(QStringLiteral("oauthGrantsProvider"),
                        [](Ref& ref) -> QCoro::Task<std::vector<OAuthGrant>> {
                            std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                            auto reading = api->listOAuthGrants();
                            const Json answer = co_await std::move(reading);
                            co_return oauthGrantsFromJson(answer);
                        });

} // namespace velquin
