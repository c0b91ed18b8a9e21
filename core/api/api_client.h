#pragma once

#include "core/api/http_client.h"
#include "core/providers/provider_container.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {

// The single authenticated client of the service's JSON API: locale,
// platform, client-version, bearer and trace headers on every request, the
// local refusal without a token, the token-version check, refresh-and-retry
// on 401, routing on the 403 codes that need a screen, and the body's
// "error" text as the failure's message.
class ApiClient : public QObject {
    Q_OBJECT
public:
    explicit ApiClient(ProviderContainer& container, QObject* parent = nullptr);
    ~ApiClient() override;

    http::HttpClient& httpClient() { return *http_; }

    QCoro::Task<http::Response> get(QString path, QList<QPair<QString, QString>> query = {});
    QCoro::Task<http::Response> post(QString path, Json body = Json::object());
    QCoro::Task<http::Response> put(QString path, Json body = Json::object());
    QCoro::Task<http::Response> del(QString path, QList<QPair<QString, QString>> query = {});

    // The API base, always ending in exactly one "/api/v1".
    static QString apiBaseUrl();
    static QString apiBaseUrlFrom(const QString& setting);

    static inline const QString backoffExtra = QStringLiteral("_401_backoff_active");
    static inline const QString noTokenMessage = QStringLiteral("No auth token available");

private:
    class Interceptor;
    ProviderContainer& container_;
    http::HttpClient* http_;
};

extern const Provider<std::shared_ptr<ApiClient>> apiClientProvider;

} // namespace velquin
