// Account deletion and data export calls of AuthService.
#include "core/auth/auth_service.h"

#include "core/logging/dev_log.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AuthService");

Json objectOr(const Json& body, Json fallback) {
    return body.is_object() ? body : fallback;
}

} // namespace

QCoro::Task<Json> AuthService::deleteAccount(bool acknowledgeCreditLoss) {
    devLog(QStringLiteral("deleteAccount request"), kTag);
    Json body = Json::object();
    if (acknowledgeCreditLoss) {
        body["acknowledge_credit_loss"] = true;
    }
    auto request = co_await authed(QStringLiteral("DELETE"), QStringLiteral("/auth/account"), body);
    std::optional<http::Response> response;
    try {
        response = co_await http_->fetch(std::move(request));
    } catch (const http::HttpFailure& failure) {
        if (failure.statusCode() == 409) {
            if (const Json* body = failure.jsonObjectBody()) {
                auto text = [body](const char* key) {
                    auto it = body->find(key);
                    return it != body->end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
                };
                std::optional<qint64> balance;
                auto it = body->find("credits_balance");
                if (it != body->end() && it->is_number_integer()) {
                    balance = it->get<qint64>();
                }
                throw AccountDeletionBlockedError(text("code"), text("error"), balance);
            }
        }
        std::rethrow_exception(handleHttpFailure(failure));
    }
    const Json answer = objectOr(response->body, Json::object());
    QPointer<AuthService> guard(this);
    co_await clearLocalSession();
    if (guard) {
        devLog(QStringLiteral("deleteAccount success"), kTag);
    }
    co_return answer;
}

QCoro::Task<void> AuthService::cancelDeletion() {
    devLog(QStringLiteral("cancelDeletion request"), kTag);
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/account/cancel-deletion"));
    co_await send(std::move(request));
    devLog(QStringLiteral("cancelDeletion success"), kTag);
}

QCoro::Task<QVariantMap> AuthService::getDeletionStatus() {
    devLog(QStringLiteral("getDeletionStatus request"), kTag);
    auto request = co_await authed(QStringLiteral("GET"), QStringLiteral("/auth/account/deletion-status"));
    const http::Response response = co_await send(std::move(request));
    const Json status = objectOr(response.body, Json{{"status", "none"}});
    QVariantMap out;
    for (auto it = status.begin(); it != status.end(); ++it) {
        if (it->is_string()) {
            out.insert(qstr(it.key()), qstr(it->get<std::string>()));
        } else if (it->is_boolean()) {
            out.insert(qstr(it.key()), it->get<bool>());
        } else if (it->is_number_integer()) {
            out.insert(qstr(it.key()), QVariant::fromValue(it->get<qint64>()));
        }
    }
    devLog(QStringLiteral("getDeletionStatus success"), kTag);
    co_return out;
}

QCoro::Task<Json> AuthService::requestDataExport() {
    devLog(QStringLiteral("requestDataExport request"), kTag);
    auto request = co_await authed(QStringLiteral("POST"), QStringLiteral("/auth/account/data-export"));
    const http::Response response = co_await send(std::move(request));
    devLog(QStringLiteral("requestDataExport success"), kTag);
    co_return objectOr(response.body, Json::object());
}

QCoro::Task<Json> AuthService::getDataExportStatus() {
    devLog(QStringLiteral("getDataExportStatus request"), kTag);
    auto request = co_await authed(QStringLiteral("GET"), QStringLiteral("/auth/account/data-export/status"));
    const http::Response response = co_await send(std::move(request));
    co_return objectOr(response.body, Json{{"status", "none"}});
}

QCoro::Task<std::optional<QString>> AuthService::getDataExportDownloadUrl() {
    devLog(QStringLiteral("getDataExportDownloadUrl request"), kTag);
    auto request =
        co_await authed(QStringLiteral("GET"), QStringLiteral("/auth/account/data-export/download"));
    request.followRedirects = false;
    for (int status = 300; status < 400; ++status) {
        request.acceptedStatuses.insert(status);
    }
    const http::Response response = co_await send(std::move(request));
    devLog(QStringLiteral("getDataExportDownloadUrl success"), kTag);
    for (const QString& name : {QStringLiteral("location"), QStringLiteral("Location")}) {
        const auto value = response.headers.value(name);
        if (value && !value->isEmpty()) {
            co_return *value;
        }
    }
    if (response.body.is_object()) {
        auto it = response.body.find("download_url");
        if (it != response.body.end() && it->is_string()) {
            co_return qstr(it->get<std::string>());
        }
    }
    co_return std::nullopt;
}

} // namespace velquin
