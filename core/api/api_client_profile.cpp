// Profile, devices and account security.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/iso_date_time.h"

#include <algorithm>

namespace velquin {

using namespace api_detail;

namespace {
// Used by both meeting-audio calls, so the read and the write name the expected user under the
// same header.
const QString kExpectedUserHeader = QStringLiteral("X-Expected-User-Id");
}

// Fetches the profile and, as a side effect, keeps its name in the local preferences. An absent or
// empty name leaves the stored one as it was. A name of another type, such as the number 7, makes
// optTextAt throw JsonTypeError before the write, so the caller gets no profile and the old name
// stays.
QCoro::Task<Json> ApiClient::getProfile(CancelTokenPtr cancelToken) {
    auto prefs = container_.read(preferencesProvider);
    Json profile =
        objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/profile")), cancelToken));
    if (const auto name = wire::optTextAt(profile, "name"); name && !name->isEmpty()) {
        prefs->setValue(QStringLiteral("user_display_name"), *name);
    }
    co_return profile;
}

// Sends changes as the whole body and drops the answer without checking its shape. A refused
// request still reaches the caller as the exception thrown by fetch.
QCoro::Task<void> ApiClient::updateProfile(Json changes, CancelTokenPtr cancelToken) {
    co_await http_->fetch(withBody(request("POST", QStringLiteral("/me/profile")), std::move(changes)),
                          cancelToken);
}

// Normalises the chosen set, checks the primary against it and sends both through updateProfile.
// For example, {sms, liveCallNotes} with liveCallNotes as primary goes out as ["calling","sms"]
// with primary "calling".
QCoro::Task<void> ApiClient::updateFirstRunPreferences(std::vector<VelquinCapability> preferredCapabilities,
                                                       VelquinCapability primaryCapability,
                                                       CancelTokenPtr cancelToken) {
    const auto preferred = velquin_capability::normalize(preferredCapabilities);
    // normalize puts calling in the list in place of liveCallNotes, so the primary needs the same
    // mapping. Without it, a primary the caller did list would fail the membership check below.
    if (primaryCapability == VelquinCapability::liveCallNotes) {
        primaryCapability = VelquinCapability::calling;
    }
    // Runs before any request is built: {sms} with aiAssistant as primary throws here and nothing
    // is sent. Inside a coroutine the exception reaches the caller when the task is awaited, not
    // at the call.
    if (std::find(preferred.begin(), preferred.end(), primaryCapability) == preferred.end()) {
        throw ArgumentError(QStringLiteral("primaryCapability"),
                            QStringLiteral("must be included in preferredCapabilities"));
    }
    // Built from the normalised list, not from the argument, so what is sent is exactly what the
    // primary was checked against.
    Json ids = Json::array();
    for (VelquinCapability capability : preferred) {
        ids.push_back(sstr(velquin_capability::wireId(capability)));
    }
    Json changes{{"preferred_capabilities", ids},
                 {"primary_capability", sstr(velquin_capability::wireId(primaryCapability))},
                 {"first_run_outcomes_version", 1}};
    co_await updateProfile(std::move(changes), cancelToken);
}

QCoro::Task<Json> ApiClient::uploadAvatar(QString filePath, CancelTokenPtr cancelToken) {
    http::Request r = request("POST", QStringLiteral("/me/profile/avatar"));
    // fileUpload runs before fetch, so a missing file throws UploadFileError and no request goes
    // out.
    r.multipart = fileUpload(filePath, QString());
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

QCoro::Task<void> ApiClient::deleteAvatar(CancelTokenPtr cancelToken) {
    co_await http_->fetch(request("DELETE", QStringLiteral("/me/profile/avatar")), cancelToken);
}

// The four text arguments share one type, so the compiler accepts them in any order: locale of the
// app, device id, locale of the system, push environment.
QCoro::Task<Json> ApiClient::registerDevice(QString appLocale, QString deviceId, QString osLocale,
                                            QString pushEnv, CancelTokenPtr cancelToken) {
    Json body{{"device_id", sstr(deviceId)},   {"platform", "windows"},   {"push_env", sstr(pushEnv)},
              {"app_locale", sstr(appLocale)}, {"app_locale_rule", "ui"}, {"os_locale", sstr(osLocale)}};
    co_return objectBody(
        co_await http_->fetch(withBody(request("PUT", QStringLiteral("/me/device")), body), cancelToken));
}

// Sends the same id and locale fields as registerDevice to a separate path, without platform and
// push_env.
QCoro::Task<Json> ApiClient::updateDeviceTokens(QString appLocale, QString deviceId, QString osLocale,
                                                CancelTokenPtr cancelToken) {
    Json body{{"device_id", sstr(deviceId)},
              {"app_locale", sstr(appLocale)},
              {"app_locale_rule", "ui"},
              {"os_locale", sstr(osLocale)}};
    co_return objectBody(co_await http_->fetch(
        withBody(request("PUT", QStringLiteral("/me/device/tokens")), body), cancelToken));
}

QCoro::Task<Json> ApiClient::listDevices(CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/devices")), cancelToken));
}

QCoro::Task<Json> ApiClient::checkDeviceSpace(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/devices/check-space")), cancelToken));
}

QCoro::Task<Json> ApiClient::removeDevice(QString deviceId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/devices/{}", deviceId));
    // A removal answered with no body (204) succeeded too; a body must be an object.
    const http::Response response = co_await http_->fetch(std::move(req), cancelToken);
    // Callers get an object either way: a null body becomes {}. A body that is present but no
    // object, such as the JSON text "removed", throws JsonTypeError.
    co_return response.body.is_null() ? Json::object() : objectBody(response);
}

QCoro::Task<void> ApiClient::updateDeviceNotifications(QString deviceId, bool muted,
                                                       CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("PATCH", apiPath(u"/me/devices/{}/notifications", deviceId)), {{"muted", muted}});
    co_await http_->fetch(std::move(req), cancelToken);
}

// Has three outcomes: true, false, or nullopt when the service holds no value. Callers must keep
// nullopt apart from false. A value of another type, such as "yes", throws JsonTypeError.
QCoro::Task<std::optional<bool>> ApiClient::getDeviceMeetingComputerAudio(QString expectedUserId,
                                                                          CancelTokenPtr cancelToken) {
    http::Request r = request("GET", QStringLiteral("/me/device/meeting-audio"));
    r.headers.set(kExpectedUserHeader, expectedUserId);
    // objectOrEmpty, unlike objectBody, lets an answer with an empty body through, which then
    // reads as no value.
    const Json body = objectOrEmpty(co_await http_->fetch(std::move(r), cancelToken));
    co_return wire::optBooleanAt(body, "include_computer_audio");
}

// Returns the value the service reports, which can differ from include: asking for true with
// onlyIfUnset may return false when a value was set before. Callers should go by the result.
QCoro::Task<bool> ApiClient::updateDeviceMeetingComputerAudio(QString expectedUserId, bool onlyIfUnset,
                                                              bool include, CancelTokenPtr cancelToken) {
    // onlyIfUnset picks the key, so the body holds one of the two and not both. The answer is read
    // from include_computer_audio in either case.
    http::Request r =
        withBody(request("PATCH", QStringLiteral("/me/device/meeting-audio")),
                 {{onlyIfUnset ? "include_computer_audio_if_unset" : "include_computer_audio", include}});
    r.headers.set(kExpectedUserHeader, expectedUserId);
    const http::Response response = co_await http_->fetch(std::move(r), cancelToken);
    // Points into response, which lives in this coroutine until it returns. contains comes before
    // the lookup because response is const, so operator[] can't add a missing key.
    const Json* value = response.body.is_object() && response.body.contains("include_computer_audio")
                            ? &response.body["include_computer_audio"]
                            : nullptr;
    // The getter takes a missing value as nullopt, but a write has to be confirmed, so missing,
    // null and non-boolean all throw. The service has answered by then, so the exception doesn't
    // prove that the old value is still in force.
    if (!value || !value->is_boolean()) {
        throw FormatException(QStringLiteral("Device meeting audio preference not confirmed"));
    }
    co_return value->get<bool>();
}

QCoro::Task<Json> ApiClient::getDailyCodeStatus(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/daily-code")), cancelToken));
}

QCoro::Task<Json> ApiClient::setupDailyCode(QString secret, CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("POST", QStringLiteral("/me/daily-code")), {{"secret", sstr(secret)}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// The password goes out as given and the day count as a JSON number: 30 is sent as
// "expiration_days": 30.
QCoro::Task<Json> ApiClient::setCustomPassword(qint64 expirationDays, QString password,
                                               CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/custom-password")),
                                 {{"password", sstr(password)}, {"expiration_days", expirationDays}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::deleteCustomPassword(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("DELETE", QStringLiteral("/me/custom-password")), cancelToken));
}

QCoro::Task<Json> ApiClient::getDeletionStatus(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/auth/account/deletion-status")), cancelToken));
}

QCoro::Task<void> ApiClient::cancelDeletion(CancelTokenPtr cancelToken) {
    co_await http_->fetch(request("POST", QStringLiteral("/auth/account/cancel-deletion")), cancelToken);
}

// Pairs the readiness body with the time it was answered. The service's own Date header is
// preferred; the local clock stands in when the header is absent or can't be parsed.
QCoro::Task<WorkflowReadinessAnswer> ApiClient::getWorkflowReadiness(CancelTokenPtr cancelToken) {
    http::Response response =
        co_await http_->fetch(request("GET", QStringLiteral("/me/workflows/readiness")), cancelToken);
    // Read straight after the fetch, before header and body are looked at, so the fallback stays
    // close to the moment of arrival. It is in UTC.
    const QDateTime received = Clock::instance().now().toUTC();
    const std::optional<QString> date = response.headers.value(QStringLiteral("Date"));
    const std::optional<QDateTime> answered = date ? parseHttpDate(*date) : std::nullopt;
    co_return WorkflowReadinessAnswer{objectBody(response), answered.value_or(received)};
}

// The limit and the category are fixed here, so callers get at most the 50 entries asked for, from
// the security category.
QCoro::Task<Json> ApiClient::listRecentNotifications(CancelTokenPtr cancelToken) {
    http::Request req = request("GET", QStringLiteral("/me/notifications/recent"),
                                {{QStringLiteral("limit"), QStringLiteral("50")},
                                 {QStringLiteral("category"), QStringLiteral("security")}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

} // namespace velquin
