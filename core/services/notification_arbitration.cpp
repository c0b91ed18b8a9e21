/*
 * Decides whether this install may present a notification or ring for a call, by asking the
 * service and checking the session around the question. The public calls go through read(), which
 * turns each exception into a refusal, to readChecked(), which compares user and device, fetches,
 * and repeats once after a token refresh. IncomingRingTarget parses a call offer and uses the same
 * path with the ring channel. The provider at the end supplies the HTTP request, the stored user
 * id and the device id as callbacks that look up their sources at call time.
 */
#include "core/services/notification_arbitration.h"

#include "core/api/http_client.h"
#include "core/auth/auth_tokens.h"
#include "core/logging/telemetry_auth.h"
#include "core/models/auth_token_response.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"

#include <QUrl>

namespace velquin {

namespace {

constexpr qint64 kTimeoutMs = 4000;

} // namespace

NotificationDelivery::NotificationDelivery(Fetch fetch, CurrentUser currentUser, DeviceId deviceId)
    : fetch_(std::move(fetch)), currentUser_(std::move(currentUser)), deviceId_(std::move(deviceId)) {}

std::shared_ptr<NotificationDelivery> NotificationDelivery::shared() {
    ProviderContainer* container = appContainer();
    return container ? container->read(notificationDeliveryProvider) : nullptr;
}

QCoro::Task<bool> NotificationDelivery::allows(QString kind, QString userId) {
    const auto answer = co_await read(kind, userId);
    // Only the presence of an answer counts, since read() returns one solely for a grant.
    co_return answer.has_value();
}

QCoro::Task<std::optional<Json>>
NotificationDelivery::authorizedSmsForStream(QString userId, std::optional<QString> messageId) {
    return read(QStringLiteral("sms_received"), std::move(userId), std::nullopt, std::move(messageId));
}

QCoro::Task<std::optional<Json>> NotificationDelivery::read(std::optional<QString> kind,
                                                            std::optional<QString> userId,
                                                            std::optional<QString> device,
                                                            std::optional<QString> messageId, bool ring) {
    if (!kind || !userId || userId->isEmpty()) {
        co_return std::nullopt;
    }
    // Holds the object alive across the awaits, even if the caller drops its last reference
    // meanwhile. It requires that the object is owned by a shared_ptr.
    auto self = shared_from_this();
    try {
        co_return co_await self->readChecked(*kind, *userId, std::move(device), std::move(messageId), ring);
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> NotificationDelivery::readChecked(QString kind, QString userId,
                                                                   std::optional<QString> device,
                                                                   std::optional<QString> messageId,
                                                                   bool ring) {
    // Without a snapshot the telemetry comparison is skipped, here and in sameSession; the stored
    // user id still has to match.
    const auto snapshot = TelemetryAuthBoundary::authenticatedSnapshot();
    if (snapshot && snapshot->captureUserId != userId) {
        co_return std::nullopt;
    }
    // With nobody signed in the optional is empty, which never equals userId, so this refuses too.
    if (co_await currentUser_() != userId) {
        co_return std::nullopt;
    }
    const QString deviceId = co_await deviceId_();
    // A caller that names a device gets a refusal unless it is this one: an offer for "dev-2" on
    // "dev-1" ends before any request is sent.
    if (deviceId.isEmpty() || (device && *device != deviceId)) {
        co_return std::nullopt;
    }
    // An answer is trusted only while the same user is signed in on the same install.
    auto sameSession = [&]() -> QCoro::Task<bool> {
        if (co_await currentUser_() != userId) {
            co_return false;
        }
        if (co_await deviceId_() != deviceId) {
            co_return false;
        }
        co_return !snapshot || TelemetryAuthBoundary::stillMatches(*snapshot);
    };

    NotificationDeliveryQuery query{kind, ring ? QStringLiteral("in_app_call") : QStringLiteral("push"),
                                    userId, deviceId,
                                    messageId && !messageId->isEmpty() ? messageId : std::nullopt};
    Json answer;
    // The failure is kept for use after the handler, because the refresh has to be awaited and
    // co_await is not allowed in a catch block. Other exception types pass on to read(), which
    // refuses.
    std::optional<http::HttpFailure> failure;
    try {
        answer = co_await fetch_(query);
    } catch (const http::HttpFailure& f) {
        failure = f;
    }
    if (failure) {
        // Only a 401 can be cured by a new token. The session is checked first, so a user who has
        // signed out or changed does not set off a refresh.
        if (failure->statusCode() != 401 || !onAuthRefresh || !co_await sameSession()) {
            co_return std::nullopt;
        }
        // A copy: the slot may be replaced while the refresh runs.
        const auto refresh = onAuthRefresh;
        const bool refreshed = co_await refresh();
        if (!refreshed || !co_await sameSession()) {
            co_return std::nullopt;
        }
        // Outside the try block on purpose of control flow: a second 401 leaves as an exception
        // and becomes a refusal in read(), which limits one question to one refresh and two
        // requests.
        answer = co_await fetch_(query);
    }
    // Only the JSON boolean true grants; the text "true", a missing member or an answer that is an
    // array refuses.
    const bool allowed = answer.is_object() && answer.value("allowed", Json()) == Json(true);
    // The fetch may have taken seconds, so a grant is dropped if the user, device or telemetry
    // session changed meanwhile.
    if (!allowed || !co_await sameSession()) {
        co_return std::nullopt;
    }
    co_return answer;
}

std::optional<IncomingRingTarget> IncomingRingTarget::from(const Json& payload,
                                                           std::optional<QString> streamOwner) {
    if (!payload.is_object()) {
        return std::nullopt;
    }
    // A JSON null is an absent member.
    const auto present = [&payload](const char* key) {
        const auto it = payload.find(key);
        return it != payload.end() && !it->is_null();
    };
    std::optional<QString> userId;
    if (present("user_id")) {
        userId = wire::textAt(payload, "user_id");
    } else {
        userId = streamOwner;
    }
    const std::optional<QString> deviceId = wire::textAt(payload, "device_id");
    std::optional<QString> kind = QStringLiteral("call_incoming");
    if (present("notification_kind")) {
        kind = wire::textAt(payload, "notification_kind");
    }
    // The stream's owner fills in a missing user but never overrides a named one: owner "u1" with
    // user_id "u2" gives no target.
    if (!userId || userId->isEmpty() || (streamOwner && *streamOwner != *userId)) {
        return std::nullopt;
    }
    if (!deviceId || deviceId->isEmpty()) {
        return std::nullopt;
    }
    if (kind != QLatin1String("call_incoming") && kind != QLatin1String("call_reminder")) {
        return std::nullopt;
    }
    // The receipt is read last, so a malformed one throws only for an offer that is otherwise
    // usable.
    return IncomingRingTarget{*userId, *deviceId, *kind, wire::optTextAt(payload, "presentation_receipt")};
}

QCoro::Task<std::optional<IncomingRingTarget>>
IncomingRingTarget::approved(std::shared_ptr<NotificationDelivery> delivery) const {
    // Copied into the coroutine frame before the first await, since the object this was called on
    // may be gone when the answer arrives.
    const IncomingRingTarget target = *this;
    const auto answer =
        co_await delivery->read(target.kind, target.userId, target.deviceId, std::nullopt, true);
    if (!answer) {
        co_return std::nullopt;
    }
    // Runs outside read()'s catch-all, so a receipt of the wrong type reaches the caller as an
    // exception. An answer without a receipt keeps the one from the offer.
    auto receipt = wire::optTextAt(*answer, "presentation_receipt");
    if (!receipt) {
        receipt = target.presentationReceipt;
    }
    co_return IncomingRingTarget{target.userId, target.deviceId, target.kind, receipt};
}

Json IncomingRingTarget::metadata() const {
    Json out{{"user_id", sstr(userId)}, {"device_id", sstr(deviceId)}, {"notification_kind", sstr(kind)}};
    if (presentationReceipt) {
        out["presentation_receipt"] = sstr(*presentationReceipt);
    }
    return out;
}

const Provider<std::shared_ptr<NotificationDelivery>>
    notificationDeliveryProvider(QStringLiteral("notificationDeliveryProvider"), [](Ref& ref) {
        // The callbacks below keep this bare pointer, so the container must outlive every use of
        // the delivery.
        ProviderContainer* container = &ref.container();
        auto client = std::make_shared<http::HttpClient>(QUrl(ref.read(apiUrlSettingProvider)));
        // Only the service decides: another host's grant or 401 is a refusal.
        client->refuseOtherOriginAnswers();
        auto fetch = [client, container](NotificationDeliveryQuery query) -> QCoro::Task<Json> {
            http::Request request;
            request.path = QStringLiteral("/me/notification-delivery");
            request.query = {{QStringLiteral("kind"), query.kind},
                             {QStringLiteral("channel"), query.channel},
                             {QStringLiteral("user_id"), query.userId},
                             {QStringLiteral("device_id"), query.deviceId}};
            if (query.messageId) {
                request.query.append({QStringLiteral("message_id"), *query.messageId});
            }
            // Read for each request and not once, so the repeat after a refresh is sent with the
            // new token.
            const auto token = co_await container->read(authTokensProvider)->getAccessToken();
            if (token && !token->isEmpty()) {
                request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
            }
            request.connectTimeoutMs = kTimeoutMs;
            request.receiveTimeoutMs = kTimeoutMs;
            const http::Response response = co_await client->fetch(std::move(request));
            // A null body becomes an empty object, which has no "allowed" member and so refuses.
            co_return response.body.is_null() ? Json::object() : response.body;
        };
        auto currentUser = [container]() -> QCoro::Task<std::optional<QString>> {
            co_return co_await container->read(authTokensProvider)->getUserId();
        };
        auto deviceId = [container]() -> QCoro::Task<QString> {
            co_return co_await container->read(deviceIdManagerProvider)->getOrCreateDeviceId();
        };
        return std::make_shared<NotificationDelivery>(std::move(fetch), std::move(currentUser),
                                                      std::move(deviceId));
    });

} // namespace velquin
