/*
 * Keeps a random secret for the signed-in user in secure storage and turns it into a code that
 * holds for one UTC day. A request for the secret first resolves the user, then tries the copy
 * held in memory, then joins a run already under way, and only then reads or creates through
 * storage. The secret and a hash of its user are separate entries, and a stored secret counts only
 * when the hash matches. The code calculation is static and touches neither storage nor the held
 * copy.
 */
#include "core/services/daily_code_service.h"

#include "core/auth/auth_tokens.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("DailyCodeService");
constexpr qint64 kDayMs = 86'400'000;
constexpr int kSecretBytes = 32;

QString ownerOf(const QString& userId) {
    return QString::fromLatin1(QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString newSecret() {
    // The system's cryptographically safe source (getrandom on Linux).
    std::array<quint32, kSecretBytes / 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()), kSecretBytes);
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

DailyCodeService::DailyCodeService(std::shared_ptr<SecureStorage> secure, UserIdSource currentUserId)
    : secure_(std::move(secure)), currentUserId_(std::move(currentUserId)) {}

DailyCodeService::~DailyCodeService() {
    *alive_ = false;
}

QCoro::Task<QString> DailyCodeService::ownerNow(UserIdSource source) {
    const std::optional<QString> userId = co_await source();
    if (!userId || userId->isEmpty()) {
        throw StateError(QStringLiteral("No signed-in user"));
    }
    co_return ownerOf(*userId);
}

QCoro::Task<QString> DailyCodeService::getOrCreateSecret() {
    // Taken before the first suspension: once the service is destroyed its alive_ goes too and
    // this pointer expires, the sign that no member may be touched.
    std::weak_ptr<bool> alive = alive_;
    const QString owner = co_await ownerNow(currentUserId_);
    if (alive.expired()) {
        throw StateError(QStringLiteral("Daily-code service closed"));
    }
    if (secret_ && !secret_->isEmpty() && secretOwner_ == owner) {
        co_return QString(*secret_);
    }
    // A loop, since a waiter may wake to find another run. Say two calls for user B wait on a run
    // for A: the first to wake starts B's run, and the second finds it here and waits again.
    while (flight_) {
        // A read-or-create is running: share its result rather than make a second secret.
        std::shared_ptr<Flight> flight = flight_;
        // The raw pointer holds because the local shared_ptr keeps the flight alive in this
        // coroutine's frame. A finished flight does not suspend.
        struct Wait {
            Flight* flight;
            bool await_ready() const noexcept { return flight->finished; }
            void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        co_await Wait{flight.get()};
        if (flight->owner == owner) {
            if (flight->error) {
                std::rethrow_exception(flight->error);
            }
            co_return QString(flight->secret);
        }
        if (alive.expired()) {
            throw StateError(QStringLiteral("Daily-code service closed"));
        }
    }
    auto flight = std::make_shared<Flight>();
    flight->owner = owner;
    flight_ = flight;
    try {
        flight->secret = co_await readOrCreate(secure_, owner);
    } catch (...) {
        // Kept, not thrown yet: leaving here would skip finish() and the waiters would never wake.
        flight->error = std::current_exception();
    }
    if (!alive.expired()) {
        // Cleared before the waiters run. One with another owner would otherwise find the finished
        // flight again, not suspend, and loop without end.
        if (flight_ == flight) {
            flight_.reset();
        }
        if (!flight->error) {
            secret_ = flight->secret;
            secretOwner_ = owner;
        }
    }
    finish(flight);
    if (flight->error) {
        std::rethrow_exception(flight->error);
    }
    co_return QString(flight->secret);
}

void DailyCodeService::finish(const std::shared_ptr<Flight>& flight) {
    flight->finished = true;
    // Moved to a local list because resume() runs the waiter at once, inside this loop.
    auto waiters = std::move(flight->waiters);
    flight->waiters.clear();
    for (auto h : waiters) {
        h.resume();
    }
}

QCoro::Task<void> DailyCodeService::writeOwned(std::shared_ptr<SecureStorage> secure, QString secret,
                                               QString owner) {
    // The mark goes first: a failure part-way leaves a secret of nobody, never
    // a new secret under the previous user's mark.
    co_await secure->remove(ownerKey);
    co_await secure->write(storageKey, secret);
    co_await secure->write(ownerKey, owner);
}

// Each attempt covers both the reads and the writes. If writing the owner's mark fails, the next
// attempt finds a secret with no mark and makes another.
QCoro::Task<QString> DailyCodeService::readOrCreate(std::shared_ptr<SecureStorage> secure, QString owner) {
    std::exception_ptr last;
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        try {
            const std::optional<QString> stored = co_await secure->read(storageKey);
            const std::optional<QString> storedOwner = co_await secure->read(ownerKey);
            if (stored && !stored->isEmpty() && storedOwner == owner) {
                co_return QString(*stored);
            }
            // None, empty, or made for someone else: this user gets a new one.
            const QString secret = newSecret();
            co_await writeOwned(secure, secret, owner);
            co_return secret;
        } catch (const std::exception& e) {
            last = std::current_exception();
            devWarn(QStringLiteral("Secure storage access failed while getting daily-code secret"), kTag,
                    LogError::of(e), {{"attempt", attempt}, {"maxAttempts", maxAttempts}});
        }
        // C++ does not allow co_await inside a catch handler, so the wait comes after it. Waits
        // follow attempts 1 and 2, 400 ms in all; the third goes straight to the error.
        if (attempt < maxAttempts) {
            co_await delay(retryDelayMs);
        }
    }
    devError(QStringLiteral("Failed to read/persist daily-code secret after retries"), kTag,
             LogError::of(last));
    std::rethrow_exception(last);
}

// Asks storage once, with no retries, and ignores the held copy.
QCoro::Task<bool> DailyCodeService::hasSecret() {
    try {
        const QString owner = co_await ownerNow(currentUserId_);
        std::shared_ptr<SecureStorage> secure = secure_;
        const std::optional<QString> stored = co_await secure->read(storageKey);
        const std::optional<QString> storedOwner = co_await secure->read(ownerKey);
        co_return stored && !stored->isEmpty() && storedOwner == owner;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> DailyCodeService::storeSecret(QString secret) {
    std::weak_ptr<bool> alive = alive_;
    const QString owner = co_await ownerNow(currentUserId_);
    std::shared_ptr<SecureStorage> secure = secure_;
    co_await writeOwned(secure, secret, owner);
    if (!alive.expired()) {
        secret_ = secret;
        secretOwner_ = owner;
    }
}

// Plain integer division rounds toward zero, which would put -1 ms in day 0. Here -1 gives -((1 +
// 86399999) / 86400000) = -1, and -86400000 also gives -1.
qint64 DailyCodeService::dayCounter(const QDateTime& time) {
    const qint64 ms = time.toMSecsSinceEpoch();
    // Floor, so an instant before the epoch still falls in the day it belongs to.
    return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
}

QString DailyCodeService::generateCode(const QString& secret) {
    const auto decoded =
        QByteArray::fromBase64Encoding(secret.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty text decodes without error, so it is refused separately.
    if (!decoded || secret.isEmpty()) {
        throw FormatException(QStringLiteral("Invalid daily-code secret"));
    }
    return computeCode(*decoded, dayCounter(Clock::instance().now()));
}

QString DailyCodeService::computeCode(const QByteArray& key, qint64 counter) {
    QByteArray message(8, Qt::Uninitialized);
    qToBigEndian(static_cast<quint64>(counter), message.data());
    const QByteArray mac = QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
    // The low four bits of the last byte give an offset of 0 to 15, so the four bytes read end at
    // index 18 at most, inside the 32-byte MAC.
    const int offset = static_cast<unsigned char>(mac.back()) & 0x0F;
    const quint32 value = qFromBigEndian<quint32>(mac.constData() + offset) & 0x7FFFFFFFu;
    // A value of 5000042 leaves 42, padded to 000042.
    return QStringLiteral("%1").arg(value % 1'000'000u, 6, 10, QLatin1Char('0'));
}

const Provider<std::shared_ptr<DailyCodeService>>
    dailyCodeServiceProvider(QStringLiteral("dailyCodeServiceProvider"), [](Ref& ref) {
        std::shared_ptr<AuthTokens> tokens = ref.read(authTokensProvider);
        return std::make_shared<DailyCodeService>(ref.read(secureStorageProvider),
                                                  [tokens]() { return tokens->getUserId(); });
    });

} // namespace velquin
