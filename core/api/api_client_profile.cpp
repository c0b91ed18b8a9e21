// Profile, devices and account security.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/utils/format_exception.h"

#include <algorithm>

namespace velquin {

using namespace api_detail;

namespace {
const QString kExpectedUserHeader = QStringLiteral("X-Expected-User-Id");
}

QCoro::Task<Json> ApiClient::getProfile() {
    auto prefs = container_.read(preferencesProvider);
    Json profile = objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/profile"))));
    if (const auto name = wire::optTextAt(profile, "name"); name && !name->isEmpty()) {
        prefs->setValue(QStringLiteral("user_display_name"), *name);
    }
    co_return profile;
}

QCoro::Task<void> ApiClient::updateProfile(Json changes) {
    co_await http_->fetch(withBody(request("POST", QStringLiteral("/me/profile")), std::move(changes)));
}

QCoro::Task<void> ApiClient::updateFirstRunPreferences(std::vector<VelquinCapability> preferredCapabilities,
                                                       VelquinCapability primaryCapability) {
    const auto preferred = velquin_capability::normalize(preferredCapabilities);
    if (primaryCapability == VelquinCapability::liveCallNotes) {
        primaryCapability = VelquinCapability::calling;
    }
    if (std::find(preferred.begin(), preferred.end(), primaryCapability) == preferred.end()) {
        throw ArgumentError(QStringLiteral("primaryCapability"),
                            QStringLiteral("must be included in preferredCapabilities"));
    }
    Json ids = Json::array();
    for (VelquinCapability capability : preferred) {
        ids.push_back(sstr(velquin_capability::wireId(capability)));
    }
    Json changes{{"preferred_capabilities", ids},
                 {"primary_capability", sstr(velquin_capability::wireId(primaryCapability))},
                 {"first_run_outcomes_version", 1}};
    co_await updateProfile(std::move(changes));
}

QCoro::Task<Json> ApiClient::uploadAvatar(QString filePath) {
    http::Request r = request("POST", QStringLiteral("/me/profile/avatar"));
    r.multipart = fileUpload(filePath, QString());
    co_return objectBody(co_await http_->fetch(std::move(r)));
}

QCoro::Task<void> ApiClient::deleteAvatar() {
    co_await http_->fetch(request("DELETE", QStringLiteral("/me/profile/avatar")));
}

QCoro::Task<Json> ApiClient::registerDevice(QString appLocale, QString deviceId, QString osLocale,
                                            QString pushEnv) {
    Json body{{"device_id", sstr(deviceId)},   {"platform", "windows"},   {"push_env", sstr(pushEnv)},
              {"app_locale", sstr(appLocale)}, {"app_locale_rule", "ui"}, {"os_locale", sstr(osLocale)}};
    co_return objectBody(co_await http_->fetch(withBody(request("PUT", QStringLiteral("/me/device")), body)));
}

QCoro::Task<Json> ApiClient::updateDeviceTokens(QString appLocale, QString deviceId, QString osLocale) {
    Json body{{"device_id", sstr(deviceId)},
              {"app_locale", sstr(appLocale)},
              {"app_locale_rule", "ui"},
              {"os_locale", sstr(osLocale)}};
    co_return objectBody(
        co_await http_->fetch(withBody(request("PUT", QStringLiteral("/me/device/tokens")), body)));
}

QCoro::Task<Json> ApiClient::listDevices() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/devices"))));
}

QCoro::Task<Json> ApiClient::checkDeviceSpace() {
    co_return objectBody(co_await http_->fetch(request("POST", QStringLiteral("/me/devices/check-space"))));
}

QCoro::Task<Json> ApiClient::removeDevice(QString deviceId) {
    http::Request req = request("DELETE", apiPath(u"/me/devices/{}", deviceId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<void> ApiClient::updateDeviceNotifications(QString deviceId, bool muted) {
    http::Request req =
        withBody(request("PATCH", apiPath(u"/me/devices/{}/notifications", deviceId)), {{"muted", muted}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<std::optional<bool>> ApiClient::getDeviceMeetingComputerAudio(QString expectedUserId) {
    http::Request r = request("GET", QStringLiteral("/me/device/meeting-audio"));
    r.headers.set(kExpectedUserHeader, expectedUserId);
    const Json body = objectOrEmpty(co_await http_->fetch(std::move(r)));
    co_return wire::optBooleanAt(body, "include_computer_audio");
}

QCoro::Task<bool> ApiClient::updateDeviceMeetingComputerAudio(QString expectedUserId, bool onlyIfUnset,
                                                              bool include) {
    http::Request r =
        withBody(request("PATCH", QStringLiteral("/me/device/meeting-audio")),
                 {{onlyIfUnset ? "include_computer_audio_if_unset" : "include_computer_audio", include}});
    r.headers.set(kExpectedUserHeader, expectedUserId);
    const http::Response response = co_await http_->fetch(std::move(r));
    const Json* value = response.body.is_object() && response.body.contains("include_computer_audio")
                            ? &response.body["include_computer_audio"]
                            : nullptr;
    if (!value || !value->is_boolean()) {
        throw FormatException(QStringLiteral("Device meeting audio preference not confirmed"));
    }
    co_return value->get<bool>();
}

QCoro::Task<Json> ApiClient::getDailyCodeStatus() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/daily-code"))));
}

QCoro::Task<Json> ApiClient::setupDailyCode(QString secret) {
    http::Request req =
        withBody(request("POST", QStringLiteral("/me/daily-code")), {{"secret", sstr(secret)}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::setCustomPassword(qint64 expirationDays, QString password) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/custom-password")),
                                 {{"password", sstr(password)}, {"expiration_days", expirationDays}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::deleteCustomPassword() {
    co_return objectBody(co_await http_->fetch(request("DELETE", QStringLiteral("/me/custom-password"))));
}

QCoro::Task<Json> ApiClient::getDeletionStatus() {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/auth/account/deletion-status"))));
}

QCoro::Task<void> ApiClient::cancelDeletion() {
    co_await http_->fetch(request("POST", QStringLiteral("/auth/account/cancel-deletion")));
}

QCoro::Task<Json> ApiClient::getWorkflowReadiness() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/workflows/readiness"))));
}

QCoro::Task<Json> ApiClient::listRecentNotifications() {
    http::Request req = request("GET", QStringLiteral("/me/notifications/recent"),
                                {{QStringLiteral("limit"), QStringLiteral("50")},
                                 {QStringLiteral("category"), QStringLiteral("security")}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

} // namespace velquin
