#pragma once

#include "core/providers/provider_container.h"
#include "core/storage/secure_storage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// The per-account secret shared with the service and the six-digit code of
// the day derived from it: TOTP (RFC 6238) with HMAC-SHA256, a one-day step
// counted from the Unix epoch. The secret belongs to the user it was made for:
// a stored secret of another user counts as none.
class DailyCodeService {
public:
    using UserIdSource = std::function<QCoro::Task<std::optional<QString>>()>;

    DailyCodeService(std::shared_ptr<SecureStorage> secure, UserIdSource currentUserId);
    ~DailyCodeService();
    DailyCodeService(const DailyCodeService&) = delete;
    DailyCodeService& operator=(const DailyCodeService&) = delete;

    // The signed-in user's secret, created and stored when there is none.
    // Overlapping calls share one read-or-create. Fails after 3 failed attempts,
    // or at once with StateError when nobody is signed in.
    QCoro::Task<QString> getOrCreateSecret();
    // Never fails: false for no secret, another user's secret, or any failure.
    QCoro::Task<bool> hasSecret();
    // Stores a secret from the service for the signed-in user; a failed write
    // reaches the caller and leaves the held secret as it was.
    QCoro::Task<void> storeSecret(QString secret);

    // The code of the current UTC day; FormatException for a secret that is not Base64.
    static QString generateCode(const QString& secret);
    static QString computeCode(const QByteArray& key, qint64 dayCounter);
    // Whole days since 1970-01-01T00:00 UTC.
    static qint64 dayCounter(const QDateTime& time);

    static inline const QString storageKey = QStringLiteral("hhuknlk_vujrr_vmjl_avwjqs");
    // Beside the secret: SHA-256 of the user id it was made for.
    static inline const QString ownerKey = QStringLiteral("hhuknlk_vujrr_vmjl_avwjqs_owner");
    static constexpr int maxAttempts = 3;
    static constexpr qint64 retryDelayMs = 200;

private:
    struct Flight {
        QString owner;
        bool finished = false;
        QString secret;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };

    // The held coroutines take copies, never this: the service may go while they wait.
    static QCoro::Task<QString> ownerNow(UserIdSource source);
    static QCoro::Task<QString> readOrCreate(std::shared_ptr<SecureStorage> secure, QString owner);
    static QCoro::Task<void> writeOwned(std::shared_ptr<SecureStorage> secure, QString secret, QString owner);
    static void finish(const std::shared_ptr<Flight>& flight);

    std::shared_ptr<SecureStorage> secure_;
    UserIdSource currentUserId_;
    std::optional<QString> secret_;
    QString secretOwner_;
    std::shared_ptr<Flight> flight_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const Provider<std::shared_ptr<DailyCodeService>> dailyCodeServiceProvider;

} // namespace velquin
