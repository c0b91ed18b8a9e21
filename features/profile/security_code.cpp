/*
 * Reads the account's security code status and turns it into the code of the day. The provider
 * parses the service's answer with SecurityCodeStatus::fromJson, dailyCodeCacheKey condenses that
 * status and the UTC day into a key, and DailyCodeCache::ensure starts a computation when the key
 * differs from the last one. initializeAndGetCode can serve as that computation; on its way to a
 * code it may store a secret, send one to the service and ask for the status to be read again.
 */
#include "features/profile/security_code.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/services/daily_code_service.h"
#include "core/utils/clock.h"

#include <QPointer>
#include <QStringList>

#include <cmath>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("SecurityCode");

bool boolField(const Json& json, const char* key) {
    return wire::optBooleanAt(json, key).value_or(false);
}

// Any JSON number, truncated towards zero.
qint64 truncatedNumber(const Json& json, const char* key) {
    const Json* value = wire::find(json, key);
    // Missing and null both give 0, so expirationDays cannot tell them from a 0 that was sent.
    if (!value || value->is_null()) {
        return 0;
    }
    // Integers are handled before floats so that large ones keep every digit; a double holds whole
    // numbers exactly only up to 2^53.
    if (value->is_number_integer()) {
        if (const auto v = wire::integer(value, wire::kMinInteger, wire::kMaxInteger)) {
            return *v;
        }
        throw JsonTypeError(std::string(key) + " is out of range");
    }
    if (value->is_number_float()) {
        // 30.9 becomes 30 and -2.7 becomes -2. The limit lies just below 2^63, about 9.22e18,
        // because casting a double outside the range of qint64 is undefined.
        const double d = std::trunc(value->get<double>());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
            throw JsonTypeError(std::string(key) + " is out of range");
        }
        return static_cast<qint64>(d);
    }
    throw JsonTypeError(std::string(key) + " is not a number");
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The client is taken by value, so the coroutine keeps it alive across the await.
QCoro::Task<SecurityCodeStatus> loadStatus(std::shared_ptr<ApiClient> api) {
    const Json answer = co_await api->getDailyCodeStatus();
    co_return SecurityCodeStatus::fromJson(answer);
}

} // namespace

SecurityCodeStatus SecurityCodeStatus::fromJson(const Json& json) {
    wire::requireObject(json, "security code status");
    SecurityCodeStatus s;
    s.hasSecret = boolField(json, "has_secret");
    s.secret = wire::optTextAt(json, "secret");
    s.dailyCode = wire::optTextAt(json, "daily_code");
    s.hasCustomPassword = boolField(json, "has_custom_password");
    s.customPasswordExpired = boolField(json, "custom_password_expired");
    if (const auto expires = wire::optTextAt(json, "custom_password_expires_at")) {
        s.customPasswordExpiresAt = wire::dateTimeAt(json, "custom_password_expires_at");
    }
    (void)wire::optTextAt(json, "custom_password_set_at");
    s.expirationDays = truncatedNumber(json, "expiration_days");
    return s;
}

const FutureProvider<SecurityCodeStatus>
    securityCodeStatusProvider(QStringLiteral("securityCodeStatusProvider"),
                               [](Ref& ref) { return loadStatus(ref.watch(apiClientProvider)); });

namespace {
// Static objects of one source file are initialised in the order they are defined, so the provider
// above exists before it is registered here.
const UserScopedRegistration securityCodeReset(securityCodeStatusProvider);
} // namespace

// One millisecond before the epoch gives -((1 + 86399999) / 86400000) = -1, where plain division
// would give 0 and merge two days into one.
qint64 securityCodeDay(const QDateTime& now) {
    const qint64 ms = now.toMSecsSinceEpoch();
    // Whole days, rounding towards minus infinity before the epoch.
    return ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
}

QString dailyCodeCacheKey(const std::optional<SecurityCodeStatus>& status, const QDateTime& now) {
    const QString day = QString::number(securityCodeDay(now));
    if (!status) {
        return QStringLiteral("fallback|") + day;
    }
    const QString expires = status->customPasswordExpiresAt
                                ? status->customPasswordExpiresAt->toUTC().toString(Qt::ISODateWithMs)
                                : QString();
    // A change in any field gives another key and so a new computation. An absent text and an
    // empty one give the same key, which fits initializeAndGetCode, as it treats both as no value.
    // The key holds the secret and the code in clear text, so it must stay out of logs.
    return QStringList{day,
                       flag(status->hasSecret),
                       status->secret.value_or(QString()),
                       status->dailyCode.value_or(QString()),
                       flag(status->hasCustomPassword),
                       flag(status->customPasswordExpired),
                       expires,
                       QString::number(status->expirationDays)}
        .join(QLatin1Char('|'));
}

QCoro::Task<QString> initializeAndGetCode(std::optional<SecurityCodeStatus> status,
                                          std::shared_ptr<DailyCodeService> codes,
                                          std::shared_ptr<ApiClient> api, std::function<void()> statusChanged,
                                          CancelTokenPtr cancel) {
    // A code from the service wins over one computed here; the secret that came with it is still
    // stored on this device.
    if (status && status->dailyCode && !status->dailyCode->isEmpty()) {
        devLog(QStringLiteral("Using daily code from API response"), kTag);
        if (status->secret && !status->secret->isEmpty()) {
            auto storing = codes->storeSecret(*status->secret);
            co_await std::move(storing);
        }
        co_return QString(*status->dailyCode);
    }
    const bool backendHasSecret = status && status->hasSecret;
    const std::optional<QString> backendSecret = status ? status->secret : std::nullopt;
    // From here on, a failure of the storage or the service ends in the catch, and the code then
    // comes from the local secret below.
    try {
        devLog(QStringLiteral("Backend status"), kTag,
               {.payload = {{QStringLiteral("hasSecret"), backendHasSecret}}});
        if (backendHasSecret && backendSecret && !backendSecret->isEmpty()) {
            devLog(QStringLiteral("Syncing secret from backend to local storage"), kTag);
            auto storing = codes->storeSecret(*backendSecret);
            co_await std::move(storing);
            co_return DailyCodeService::generateCode(*backendSecret);
        }
        auto asking = codes->hasSecret();
        const bool local = co_await std::move(asking);
        devLog(QStringLiteral("Local secret exists"), kTag, {.payload = {{QStringLiteral("exists"), local}}});
        if (local) {
            devLog(QStringLiteral("Local secret exists but backend missing - syncing to backend"), kTag);
            auto reading = codes->getOrCreateSecret();
            const QString secret = co_await std::move(reading);
            auto sending = api->setupDailyCode(secret, cancel);
            co_await std::move(sending);
            devLog(QStringLiteral("Secret synced to backend"), kTag);
            co_return DailyCodeService::generateCode(secret);
        }
        devLog(QStringLiteral("First time setup - generating new secret"), kTag);
        auto creating = codes->getOrCreateSecret();
        const QString secret = co_await std::move(creating);
        devLog(QStringLiteral("Sending secret to backend"), kTag);
        auto sending = api->setupDailyCode(secret, cancel);
        co_await std::move(sending);
        devLog(QStringLiteral("Secret successfully synced to backend"), kTag);
        // The status the caller passed in predates the new secret, so a fresh read is requested,
        // unless the work was cancelled meanwhile.
        if (statusChanged && !(cancel && cancel->isCancelled())) {
            statusChanged();
        }
        co_return DailyCodeService::generateCode(secret);
    } catch (...) {
        // Only the kind of failure: the text could carry what the service sent.
        devLog(QStringLiteral("Backend sync failed, falling back to local-only code generation"), kTag,
               {.error = LogError{LogError::of(std::current_exception()).type, QString()},
                .level = LogLevel::error});
    }
    // An exception from here on is no longer caught and reaches the caller; DailyCodeCache turns
    // it into a result without a code.
    auto fallback = codes->getOrCreateSecret();
    const QString secret = co_await std::move(fallback);
    co_return DailyCodeService::generateCode(secret);
}

DailyCodeCache::DailyCodeCache(QObject* parent) : QObject(parent) {}

const DailyCodeCache::Result& DailyCodeCache::ensure(const QString& key, const Start& start) {
    // Computation 0 means that none has started, so the first call starts one whatever its key. A
    // failed result also stays for its key: asking again with the same key does not retry.
    if (result_.computation != 0 && key == key_) {
        return result_;
    }
    key_ = key;
    lastCode_.reset();
    result_ = Result{result_.computation + 1, false, std::nullopt};
    // The task compares this copy after its await. If computation 1 is still waiting when a new
    // key starts computation 2, the late answer of 1 finds 2 and is dropped.
    const quint64 computation = result_.computation;
    QPointer<DailyCodeCache> self(this);
    scope_.start([self, computation, start](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<QString> code;
        try {
            auto task = start();
            code = co_await std::move(task);
        } catch (...) {
            code.reset();
        }
        // Only the computation still current writes its result.
        if (!guard || !self || self->result_.computation != computation) {
            co_return;
        }
        self->result_.done = true;
        self->result_.code = code;
        self->lastCode_ = code;
        Q_EMIT self->finished();
    });
    return result_;
}

bool isValidCustomPassword(const QString& text) {
    if (text.size() < 8 || text.size() > 16) {
        return false;
    }
    for (const QChar c : text) {
        // Compared by range because QChar::isDigit would also accept the digits of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

} // namespace velquin
