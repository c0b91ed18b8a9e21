/*
 * Sends the service's JSON requests through one HttpClient and reacts to what the answers say
 * about the session. Of its two interceptors, the first adds trace, locale, platform and bearer
 * headers, compares token versions and decides what a failure leads to; the second takes timings.
 * A 401 starts a round of refreshes and resends, or a refresh alone for a single-send request, and
 * certain 403 codes open another screen. The container can go away during a wait, so steps that
 * resume check its life token before they read a provider again.
 */
#include "core/api/api_client.h"

#include "core/api/client_version.h"
#include "core/apm/apm_service.h"
#include "core/apm/http_timing_interceptor.h"
#include "core/apm/telemetry_api_path.h"
#include "core/auth/auth_service.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_navigation.h"
#include "core/auth/session_presence.h"
#include "core/config/env.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"

#include <QPointer>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ApiClient");

// Navigates first, then holds the user there unless presence is known to be false; an unknown
// presence holds as well.
void holdOnDeviceManagement() {
    sessionNavigation().goTo(QStringLiteral("/device-management"));
    if (SessionPresence::instance().present() != std::optional<bool>(false)) {
        sessionNavigation().holdOnDeviceManagement();
    }
}

// The service is taken as a shared pointer by value, so it stays alive in the coroutine frame
// while the status is fetched. The screen opens with both keys present even when that fetch fails.
QCoro::Task<void> showPendingDeletion(std::shared_ptr<AuthService> auth) {
    QVariantMap extra{{QStringLiteral("scheduled_for"), QString()},
                      {QStringLiteral("requested_at"), QString()}};
    try {
        const QVariantMap status = co_await auth->getDeletionStatus();
        extra[QStringLiteral("scheduled_for")] = status.value(QStringLiteral("scheduled_for")).toString();
        extra[QStringLiteral("requested_at")] = status.value(QStringLiteral("requested_at")).toString();
    } catch (...) {
        // Both values stay empty when the status cannot be read.
    }
    sessionNavigation().goTo(QStringLiteral("/account-deletion"), extra);
}

} // namespace

// The interceptor is the only place where session rules meet HTTP, so a change here affects each
// endpoint method and the raw verbs alike.
class ApiClient::Interceptor final : public http::Interceptor {
public:
    // The client can outlive its container (a caller keeps it through an
    // await), so every step that resumes after a wait first asks whether the
    // container is still there.
    explicit Interceptor(ProviderContainer& container)
        : container_(container), containerLife_(container.elementFor(apiClientProvider).lifeToken()) {}

    QCoro::Task<http::RequestStep> onRequest(http::Request request, http::HttpClient&) override {
        const TraceContext trace = APMService::instance().currentTraceContext();
        // The W3C trace context layout: version 00, trace id, span id, then the sampled flag 01.
        request.headers.set(QStringLiteral("traceparent"), QStringLiteral("00-") + trace.traceId +
                                                               QLatin1Char('-') + trace.spanId +
                                                               QStringLiteral("-01"));
        const QString baggage = APMService::instance().currentBaggage();
        if (!baggage.isEmpty()) {
            request.headers.set(QStringLiteral("baggage"), baggage);
        }
        const QString tag = container_.read(localeProvider).languageTag();
        request.headers.set(QStringLiteral("Accept-Language"), tag);
        request.headers.set(QStringLiteral("X-App-Locale"), tag);
        request.headers.set(QStringLiteral("X-Client-Platform"), QStringLiteral("windows"));
        ClientVersion::attach(request);

        // Copied into the coroutine frame, so the check after the wait reads neither this object
        // nor the container.
        const std::weak_ptr<bool> life = containerLife_;
        const auto token = co_await container_.read(authTokensProvider)->getAccessToken();
        if (life.expired()) {
            co_return http::RequestStep::reject(
                http::HttpFailure(request, std::nullopt, http::FailureKind::Cancel, containerGoneMessage));
        }
        const QString path = telemetryApiPath(request.path);
        // A missing and an empty token are treated alike: the request is refused here and never
        // reaches the network. The failure kind is Cancel, so only its message tells it from a
        // request the caller cancelled.
        if (!token || token->isEmpty()) {
            devLog(QStringLiteral("API request blocked - no auth token"), kTag,
                   {.payload = {{"path", path}}});
            co_return http::RequestStep::reject(
                http::HttpFailure(request, std::nullopt, http::FailureKind::Cancel, noTokenMessage));
        }
        request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        devLog(QStringLiteral("API Request"), kTag,
               {.payload = {{"method", request.method}, {"path", path}, {"trace_id", trace.traceId}}});
        co_return http::RequestStep::next(std::move(request));
    }

    QCoro::Task<http::ResponseStep> onResponse(http::Response response, http::HttpClient&) override {
        devLog(QStringLiteral("API Response"), kTag,
               {.payload = {{"method", response.request.method},
                            {"path", telemetryApiPath(response.request.path)},
                            {"statusCode", response.statusCode}}});
        // An answer without the header, or with text that is not a whole number, changes nothing.
        if (const auto header = response.headers.value(QStringLiteral("x-token-version"))) {
            bool ok = false;
            const qint64 received = header->trimmed().toLongLong(&ok);
            if (ok) {
                const qint64 stored = container_.read(authTokensProvider)->getTokenVersion();
                // A stored version of 0 or less gives nothing to compare with. With 3 stored, a
                // received 4 forces a logout, while 3 or 2 does not.
                if (stored > 0 && stored < received) {
                    devLog(QStringLiteral("Token version mismatch: local=%1 server=%2 — forcing logout")
                               .arg(stored)
                               .arg(received),
                           kTag);
                    auto auth = container_.read(authServiceProvider);
                    auth->forceLogout(QStringLiteral("token_version_mismatch"));
                }
            }
        }
        // The answer still goes on to its caller, even when it has just caused a logout.
        co_return http::ResponseStep::next(std::move(response));
    }

    QCoro::Task<http::FailureStep> onFailure(http::HttpFailure failure, http::HttpClient& client) override {
        const http::Request& request = failure.request();
        devLog(QStringLiteral("API Error"), kTag,
               {.payload = {{"method", request.method},
                            {"path", telemetryApiPath(request.path)},
                            {"statusCode", failure.response() ? QVariant(failure.statusCode()) : QVariant()},
                            {"errorType", failureKindName(failure.kind())}},
                .level = LogLevel::warn});

        // A resend made by retryUnauthorized carries this marker. Its failure must return to that
        // loop untouched; handling a 401 here again would start a nested round of resends for each
        // attempt.
        if (request.extras.value(backoffExtra).toBool()) {
            co_return http::FailureStep::next(std::move(failure));
        }
        const int status = failure.statusCode();
        if (status == 401) {
            // Tested before the retry path, since one resend would already break the promise that
            // such a request goes out once.
            if (request.extras.value(singleSendExtra).toBool()) {
                co_return co_await refreshWithoutResend(std::move(failure));
            }
            co_return co_await retryUnauthorized(std::move(failure), client);
        }
        const Json* body = failure.jsonObjectBody();
        // The type is checked before the text is taken, because get would throw on a code that is
        // a number or null. A 403 with any other code falls through to the error text below.
        if (status == 403 && body && body->contains("code") && (*body)["code"].is_string()) {
            const std::string code = (*body)["code"].get<std::string>();
            if (code == "recent_auth_required") {
                // The caller still receives the 403; asking for a recent sign-in does not resend
                // the request.
                container_.read(authServiceProvider)->requestRecentAuthentication();
                co_return http::FailureStep::next(std::move(failure));
            }
            if (code == "device_limit_exceeded") {
                devLog(QStringLiteral("Device limit exceeded, redirecting to device management"), kTag);
                holdOnDeviceManagement();
                co_return http::FailureStep::next(std::move(failure));
            }
            if (code == "account_pending_deletion") {
                devLog(QStringLiteral("Account pending deletion, redirecting to deletion screen"), kTag);
                // The failure is passed on only after the status lookup and the navigation are
                // done, so the caller waits for both.
                co_await showPendingDeletion(container_.read(authServiceProvider));
                co_return http::FailureStep::next(std::move(failure));
            }
        }
        // For a body of {"error": "Quota reached"}, the text Quota reached becomes the message,
        // and the same text as a JSON string is handed over with it. A body without a text under
        // error keeps its failure as it was.
        if (body && body->contains("error") && (*body)["error"].is_string()) {
            const QString text = QString::fromStdString((*body)["error"].get<std::string>());
            co_return http::FailureStep::next(failure.withMessage(text, Json(text.toStdString())));
        }
        co_return http::FailureStep::next(std::move(failure));
    }

private:
    // One step of the 401 round: how long to wait first, with 0 for no wait, and whether to
    // refresh the session before resending.
    struct Attempt {
        qint64 waitMs;
        bool refresh;
    };

    // The refusal stands; only the session is refreshed, so that the caller's
    // own next attempt is authorised.
    QCoro::Task<http::FailureStep> refreshWithoutResend(http::HttpFailure failure) {
        const CancelTokenPtr cancelToken = failure.request().cancelToken;
        // Nobody waits for a cancelled request any more, so it does not cost a refresh; the
        // original failure is returned either way.
        if (!(cancelToken && cancelToken->isCancelled())) {
            devLog(QStringLiteral("Refreshing the session; a single-send request is not retried"), kTag,
                   {.payload = {{"path", telemetryApiPath(failure.request().path)}}});
            const std::weak_ptr<bool> life = containerLife_;
            auto auth = container_.read(authServiceProvider);
            auto refreshing = auth->refreshSession();
            const auto refreshed = co_await refreshing;
            if (life.expired()) {
                co_return http::FailureStep::next(std::move(failure));
            }
            // The scope is read again after the refresh because the new tokens may carry another
            // one than the old.
            if (refreshed &&
                container_.read(authTokensProvider)->getScope() == QStringLiteral("device_mgmt_only")) {
                devLog(QStringLiteral("Scope changed to device_mgmt_only, redirecting"), kTag);
                holdOnDeviceManagement();
            }
        }
        co_return http::FailureStep::next(std::move(failure));
    }

    // Resends the request up to four times and stops at the first success or the first failure
    // other than 401. The attempts run at once, after a refresh, after 500 ms and a refresh, and
    // after 1000 ms and a refresh, so the waits add up to at most 1500 ms. If all end in 401,
    // handleUnauthorized runs and the last 401 is returned.
    QCoro::Task<http::FailureStep> retryUnauthorized(http::HttpFailure failure, http::HttpClient& client) {
        static constexpr Attempt attempts[] = {{0, false}, {0, true}, {500, true}, {1000, true}};
        const std::weak_ptr<bool> life = containerLife_;
        http::Request request = failure.request();
        // Set on a copy of the request. Each way out removes the marker again, because a caller
        // that reuses the returned request with it still set would get no 401 handling.
        request.extras.insert(backoffExtra, true);
        // Holds the most recent 401, starting with the one that brought us here, so there is
        // always a failure to hand back.
        http::HttpFailure current = failure;
        {
            int number = 0;
            for (const Attempt& attempt : attempts) {
                ++number;
                if (attempt.waitMs > 0) {
                    devLog(QStringLiteral("401 backoff before retry"), kTag,
                           {.payload = {{"attempt", number}, {"delay_ms", attempt.waitMs}}});
                    // A cancelled request stops waiting; the retry below then fails as cancelled.
                    auto wait = delay(attempt.waitMs, request.cancelToken);
                    co_await wait;
                    if (life.expired()) {
                        co_return containerGone(std::move(current));
                    }
                }
                const bool cancelled = request.cancelToken && request.cancelToken->isCancelled();
                // A cancelled request skips the refresh but still goes to fetch, which produces
                // the cancelled failure for the caller.
                if (attempt.refresh && !cancelled) {
                    devLog(QStringLiteral("Attempting token refresh before retry"), kTag,
                           {.payload = {{"attempt", number}}});
                    auto auth = container_.read(authServiceProvider);
                    const auto refreshed = co_await auth->refreshSession();
                    if (life.expired()) {
                        co_return containerGone(std::move(current));
                    }
                    // With this scope the user is sent to another screen, so the round ends early
                    // and the last 401 is returned without another resend.
                    if (refreshed && container_.read(authTokensProvider)->getScope() ==
                                         QStringLiteral("device_mgmt_only")) {
                        devLog(QStringLiteral("Scope changed to device_mgmt_only, redirecting"), kTag);
                        holdOnDeviceManagement();
                        current.request().extras.remove(backoffExtra);
                        co_return http::FailureStep::next(std::move(current));
                    }
                }
                // Kept outside the handler because co_await is not allowed inside a catch block,
                // and the next attempt has to await. Exceptions other than HttpFailure leave the
                // coroutine.
                std::optional<http::HttpFailure> failed;
                try {
                    http::Response response = co_await client.fetch(request);
                    response.request.extras.remove(backoffExtra);
                    co_return http::FailureStep::resolve(std::move(response));
                } catch (const http::HttpFailure& f) {
                    failed = f;
                }
                failed->request().extras.remove(backoffExtra);
                // With the container gone, no refresh is possible, so the real failure of this
                // attempt is returned instead of trying on.
                if (life.expired()) {
                    co_return http::FailureStep::next(std::move(*failed));
                }
                // A 500 on the second attempt, for example, is returned at once; waiting and
                // refreshing only serve a 401.
                if (failed->statusCode() != 401) {
                    co_return http::FailureStep::next(std::move(*failed));
                }
                current = std::move(*failed);
            }
        }
        devLog(QStringLiteral("401 retry budget exhausted"), kTag, {.payload = {{"attempts", 4}}});
        // The container was checked after the last fetch and nothing has waited since, so it can
        // still be read here. Nothing after this await uses it.
        co_await container_.read(authServiceProvider)->handleUnauthorized();
        current.request().extras.remove(backoffExtra);
        co_return http::FailureStep::next(std::move(current));
    }

    // Static, so it can end the round without using any member once the container is gone.
    static http::FailureStep containerGone(http::HttpFailure failure) {
        failure.request().extras.remove(backoffExtra);
        return http::FailureStep::next(std::move(failure));
    }

    static inline const QString containerGoneMessage = QStringLiteral("API request dropped - client closed");

    // May be used only while containerLife_ has not expired; the reference itself cannot show that
    // the container is gone.
    ProviderContainer& container_;
    const std::weak_ptr<bool> containerLife_;
};

// The HttpClient gets the setting as it stands, while the timing interceptor gets the normalised
// API base. Reading the URL here means that a later change of the setting does not reach a client
// already built.
ApiClient::ApiClient(ProviderContainer& container, QObject* parent)
    : QObject(parent), container_(container),
      http_(new http::HttpClient(QUrl(container.read(apiUrlSettingProvider)), this)) {
    http_->setDefaultTimeouts(http::kServiceRequestTimeoutMs, http::kServiceRequestTimeoutMs);
    // Another host's answer (a redirect's target) fails the call: its status,
    // headers and body never reach the session, the gate or a caller's cache.
    http_->refuseOtherOriginAnswers();
    http_->addInterceptor(std::make_shared<Interceptor>(container_));
    http_->addInterceptor(std::make_shared<HTTPTimingInterceptor>(
        apiBaseUrlFrom(http_->baseUrl().toString()), [] { return APMService::instance().deviceId(); }));
}

ApiClient::~ApiClient() = default;

// Strips trailing slashes, then one version suffix, then adds the suffix back. Both "host/" and
// "host/api/v1//" give "host/api/v1", and an empty setting gives "/api/v1". The slashes must go
// first, or the suffix would not be found at the end.
QString ApiClient::apiBaseUrlFrom(const QString& setting) {
    QString base = setting;
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (base.endsWith(QLatin1String("/api/v1"))) {
        // The length of "/api/v1"; it has to change together with that text.
        base.chop(7);
    }
    return base + QStringLiteral("/api/v1");
}

// Reads the environment directly, whereas a client takes its URL from apiUrlSettingProvider.
QString ApiClient::apiBaseUrl() {
    return apiBaseUrlFrom(Env::apiUrl());
}

// The arguments are owned by this coroutine's frame and moved on, so the caller's originals may go
// away while the request runs.
QCoro::Task<http::Response> ApiClient::get(QString path, QList<QPair<QString, QString>> query) {
    co_return co_await http_->get(std::move(path), std::move(query));
}

QCoro::Task<http::Response> ApiClient::post(QString path, Json body) {
    co_return co_await http_->post(std::move(path), std::move(body));
}

QCoro::Task<http::Response> ApiClient::put(QString path, Json body) {
    co_return co_await http_->put(std::move(path), std::move(body));
}

QCoro::Task<http::Response> ApiClient::del(QString path, QList<QPair<QString, QString>> query) {
    co_return co_await http_->del(std::move(path), std::move(query));
}

// The client is built with the container that owns this provider's element, and the interceptor
// takes its life token from that same element.
const Provider<std::shared_ptr<ApiClient>>
    apiClientProvider(QStringLiteral("apiClientProvider"),
                      [](Ref& ref) { return std::make_shared<ApiClient>(ref.container()); });

} // namespace velquin
