#pragma once

// The code a caller says on the AI numbers to prove who they are: the daily
// code derived from the account's secret and the UTC day, or a custom
// password the user set. The status record, its provider, and how the client
// comes to the code of the day.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "core/utils/task_scope.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class ApiClient;
class DailyCodeService;

struct SecurityCodeStatus {
    bool hasSecret = false;
    std::optional<QString> secret;
    std::optional<QString> dailyCode;
    bool hasCustomPassword = false;
    bool customPasswordExpired = false;
    std::optional<QDateTime> customPasswordExpiresAt;
    qint64 expirationDays = 0;

    // Every present value must be of its kind (booleans, texts, a number for
    // "expiration_days"); another kind fails the whole read with JsonTypeError.
    static SecurityCodeStatus fromJson(const Json& json);
    bool operator==(const SecurityCodeStatus& other) const = default;
};

extern const FutureProvider<SecurityCodeStatus> securityCodeStatusProvider;

// Whole UTC days since 1970-01-01.
qint64 securityCodeDay(const QDateTime& now);
// What a code computation is kept for: the UTC day and every field of the
// status ("fallback|<day>" without one). In memory only.
QString dailyCodeCacheKey(const std::optional<SecurityCodeStatus>& status, const QDateTime& now);

// The code of the day: the service's own code when it sent one; else the
// secret the service holds, stored here; else this device's secret sent to
// the service; else a new secret made, sent, and the status read again.
// When the service cannot be reached the code is computed from the local
// secret. Fails only when no secret can be had at all.
QCoro::Task<QString> initializeAndGetCode(std::optional<SecurityCodeStatus> status,
                                          std::shared_ptr<DailyCodeService> codes,
                                          std::shared_ptr<ApiClient> api, std::function<void()> statusChanged,
                                          CancelTokenPtr cancel = {});

// The code computation of the profile's security card, kept per cache key:
// rebuilds in between show the same code without starting again, and only
// the computation still current may write its result.
class DailyCodeCache : public QObject {
    Q_OBJECT
public:
    using Start = std::function<QCoro::Task<QString>()>;
    struct Result {
        quint64 computation = 0; // changes with every new computation
        bool done = false;
        std::optional<QString> code; // none after a failure
    };

    explicit DailyCodeCache(QObject* parent = nullptr);
    // The computation for the key; start runs only when the key changed.
    const Result& ensure(const QString& key, const Start& start);
    const Result& current() const { return result_; }
    const QString& key() const { return key_; }
    // The code of the last computation, none until it completed.
    const std::optional<QString>& lastCode() const { return lastCode_; }
    void dispose() { scope_.dispose(); }

Q_SIGNALS:
    void finished();

private:
    QString key_;
    Result result_;
    std::optional<QString> lastCode_;
    TaskScope scope_{QStringLiteral("SecurityCode")};
};

// 8 to 16 characters, the digits 0 to 9 only.
bool isValidCustomPassword(const QString& text);

} // namespace velquin
