/*
 * Runs WebAuthn sign-in and registration on an attached FIDO2 key through libfido2. Both
 * ceremonies have the same shape: the coroutine turns the JSON options into plain values, a lambda
 * holding copies of them does the blocking device work through onWorker, and the coroutine then
 * throws or returns. The lambda fills either a shared result or a shared Failure, and the
 * coroutine reads them after the worker thread has been joined, so no lock is needed. A Device
 * holds the open key for the length of one lambda.
 */
#include "core/auth/fido2_authenticator.h"

#include "core/errors/platform_failures.h"

#include <QCryptographicHash>
#include <QThread>

#include <coroutine>
#include <utility>

#include <fido.h>

#include <memory>
#include <optional>
#include <string>

namespace velquin {

namespace {

// Folds libfido2 codes into the few kinds a caller can act on. A missing credential, a cancelled
// wait and a refusal share one kind. A code not listed, such as FIDO_ERR_PIN_REQUIRED, becomes
// other.
PasskeyFailureKind kindOf(int code) {
    switch (code) {
    case FIDO_ERR_ACTION_TIMEOUT:
    case FIDO_ERR_USER_ACTION_TIMEOUT:
    case FIDO_ERR_RX:
        return PasskeyFailureKind::timedOut;
    case FIDO_ERR_NO_CREDENTIALS:
    case FIDO_ERR_KEEPALIVE_CANCEL:
    case FIDO_ERR_OPERATION_DENIED:
        return PasskeyFailureKind::noCredentialsOrCancelled;
    case FIDO_ERR_CREDENTIAL_EXCLUDED:
        return PasskeyFailureKind::alreadyRegistered;
    case FIDO_ERR_UNSUPPORTED_ALGORITHM:
    case FIDO_ERR_UNSUPPORTED_OPTION:
        return PasskeyFailureKind::deviceNotSupported;
    default:
        return PasskeyFailureKind::other;
    }
}

// An error travels from the worker as a value, because an exception cannot cross from that thread
// to the waiting coroutine. The ceremonies turn it into a PasskeyAuthenticatorException.
struct Failure {
    PasskeyFailureKind kind;
    QString message;
};

// "preferred", an empty string or an unknown word gives FIDO_OPT_OMIT. The ceremonies then skip
// the setter and leave the choice to the key.
fido_opt_t option(const QString& requirement) {
    if (requirement == QLatin1String("required")) {
        return FIDO_OPT_TRUE;
    }
    if (requirement == QLatin1String("discouraged")) {
        return FIDO_OPT_FALSE;
    }
    return FIDO_OPT_OMIT;
}

// Copies, because libfido2's pointers die with the assertion or credential that the worker frees
// at its end. A null pointer gives an empty array.
QByteArray bytesOf(const unsigned char* ptr, size_t len) {
    return ptr ? QByteArray(reinterpret_cast<const char*>(ptr), static_cast<qsizetype>(len)) : QByteArray();
}

// libfido2 gives the assertion's authenticator data as a CBOR byte string.
QByteArray unwrapCborBytes(const QByteArray& cbor) {
    // The top three bits are the CBOR major type, and 2 is a byte string. Empty input or another
    // type comes back unchanged.
    if (cbor.isEmpty() || (static_cast<unsigned char>(cbor[0]) >> 5) != 2) {
        return cbor;
    }
    // The low five bits are the length itself when below 24; otherwise they tell how many length
    // bytes follow. For a head of 0x58 0xa4, 0x58 >> 5 is 2 and 0x58 & 0x1f is 24, so two bytes
    // are dropped and the 164 bytes of data remain.
    const int info = static_cast<unsigned char>(cbor[0]) & 0x1f;
    const int skip = info < 24 ? 1 : info == 24 ? 2 : info == 25 ? 3 : info == 26 ? 5 : 9;
    return cbor.mid(skip);
}

// Opens the first attached key; nothing when there is none.
struct Device {
    fido_dev_t* dev = nullptr;
    // Also covers a handle whose open failed, since dev is set before fido_dev_open runs.
    ~Device() {
        if (dev) {
            fido_dev_close(dev);
            fido_dev_free(&dev);
        }
    }
    std::optional<Failure> open(int timeoutMs) {
        fido_dev_info_t* list = fido_dev_info_new(8);
        size_t found = 0;
        // A failed listing and an empty one are reported alike. Up to eight devices are listed,
        // and entry 0 is the one used.
        if (!list || fido_dev_info_manifest(list, 8, &found) != FIDO_OK || found == 0) {
            fido_dev_info_free(&list, 8);
            return Failure{PasskeyFailureKind::noSecurityKey, QStringLiteral("No security key is attached")};
        }
        // The path belongs to the list, so it is copied before the list is freed.
        const std::string path = fido_dev_info_path(fido_dev_info_ptr(list, 0));
        fido_dev_info_free(&list, 8);
        dev = fido_dev_new();
        const int rc = dev ? fido_dev_open(dev, path.c_str()) : FIDO_ERR_INTERNAL;
        if (rc != FIDO_OK) {
            return Failure{kindOf(rc), QString::fromLatin1(fido_strerr(rc))};
        }
        // Zero or less, including the -1 from timeoutOf, keeps libfido2's own default. The unit is
        // milliseconds, as in the WebAuthn options.
        if (timeoutMs > 0) {
            fido_dev_set_timeout(dev, timeoutMs);
        }
        return std::nullopt;
    }
};

// Gives -1 when the entry is missing or is no integer, such as 1.5 or a quoted "60000".
int timeoutOf(const Json& options) {
    auto it = options.find("timeout");
    return it != options.end() && it->is_number_integer() ? it->get<int>() : -1;
}

// Where the worker's end meets the waiting coroutine; touched only on the
// caller's thread. (QCoro's signal awaiter cannot take QThread::finished:
// its private-signal tag would be bound to a null reference.)
struct WorkerEnd {
    // Lets a co_await that comes after the signal was handled go straight on, where it would
    // otherwise wait for good.
    bool done = false;
    std::coroutine_handle<> waiting;
};

// The slot runs on the same thread as await_ready and await_suspend, so it cannot slip in between
// them and miss the handle.
struct WorkerDone {
    std::shared_ptr<WorkerEnd> end;
    bool await_ready() const { return end->done; }
    void await_suspend(std::coroutine_handle<> handle) { end->waiting = handle; }
    void await_resume() const {}
};

// Runs fn on a worker thread and resumes on the caller's thread.
template <typename Fn> QCoro::Task<void> onWorker(Fn fn) {
    auto end = std::make_shared<WorkerEnd>();
    std::unique_ptr<QThread> thread(QThread::create(std::move(fn)));
    // Connected before the start, so the end cannot pass unseen.
    QObject::connect(thread.get(), &QThread::finished, thread.get(), [end] {
        // The QThread object lives in the caller's thread, so this slot is queued there and needs
        // that thread's event loop to be running.
        end->done = true;
        // The handle is cleared before the resume, so it cannot be resumed a second time from
        // here.
        if (std::coroutine_handle<> waiting = std::exchange(end->waiting, {})) {
            waiting.resume();
        }
    });
    thread->start();
    WorkerDone finished{end};
    co_await finished;
    // The finished signal comes while the thread is still shutting down, and destroying a running
    // QThread aborts the program. The wait lets it end before the unique_ptr deletes it.
    thread->wait();
}

} // namespace

Fido2Authenticator::Fido2Authenticator(bool diagnostics) {
    fido_init(diagnostics ? FIDO_DEBUG : 0);
}

QCoro::Task<WebAuthnAssertion> Fido2Authenticator::getAssertion(Json options) {
    const QString rpId = webauthn::text(options, "rpId");
    const QByteArray clientData =
        webauthn::clientData(QStringLiteral("webauthn.get"), webauthn::text(options, "challenge"), rpId);
    // An empty list is allowed: the key then looks for credentials for rpId that it stores itself.
    const QList<QByteArray> allowed = webauthn::credentialIds(options, "allowCredentials");
    const fido_opt_t uv = option(webauthn::text(options, "userVerification"));
    const int timeoutMs = timeoutOf(options);

    auto result = std::make_shared<WebAuthnAssertion>();
    auto failure = std::make_shared<std::optional<Failure>>();
    // Named, not a temporary of the co_await: GCC 12 would destroy it twice.
    auto work = [=]() {
        Device device;
        if (auto f = device.open(timeoutMs)) {
            *failure = f;
            return;
        }
        fido_assert_t* assert = fido_assert_new();
        const QByteArray hash = QCryptographicHash::hash(clientData, QCryptographicHash::Sha256);
        const QByteArray rp = rpId.toUtf8();
        // From here rc keeps the first error. Later steps run only while it is FIDO_OK, so control
        // still reaches the free at the end.
        int rc = fido_assert_set_rp(assert, rp.constData());
        if (rc == FIDO_OK) {
            rc = fido_assert_set_clientdata_hash(assert,
                                                 reinterpret_cast<const unsigned char*>(hash.constData()),
                                                 static_cast<size_t>(hash.size()));
        }
        for (const QByteArray& id : allowed) {
            if (rc == FIDO_OK) {
                rc = fido_assert_allow_cred(assert, reinterpret_cast<const unsigned char*>(id.constData()),
                                            static_cast<size_t>(id.size()));
            }
        }
        if (rc == FIDO_OK && uv != FIDO_OPT_OMIT) {
            rc = fido_assert_set_uv(assert, uv);
        }
        if (rc == FIDO_OK) {
            // Blocks until the key answers, fails or times out. The null argument is the PIN, so a
            // key that insists on one ends in a failure.
            rc = fido_dev_get_assert(device.dev, assert, nullptr);
        }
        // Index 0 is read throughout: when several credentials match, the first one is returned.
        if (rc == FIDO_OK && fido_assert_count(assert) > 0) {
            result->credentialId = bytesOf(fido_assert_id_ptr(assert, 0), fido_assert_id_len(assert, 0));
            result->authenticatorData = unwrapCborBytes(
                bytesOf(fido_assert_authdata_ptr(assert, 0), fido_assert_authdata_len(assert, 0)));
            result->signature = bytesOf(fido_assert_sig_ptr(assert, 0), fido_assert_sig_len(assert, 0));
            result->userHandle =
                bytesOf(fido_assert_user_id_ptr(assert, 0), fido_assert_user_id_len(assert, 0));
        } else {
            *failure = Failure{kindOf(rc == FIDO_OK ? FIDO_ERR_NO_CREDENTIALS : rc),
                               QString::fromLatin1(fido_strerr(rc))};
        }
        fido_assert_free(&assert);
    };
    QCoro::Task<void> running = onWorker(std::move(work));
    co_await std::move(running);
    if (*failure) {
        throw PasskeyAuthenticatorException((*failure)->kind, (*failure)->message);
    }
    // These must be the very bytes that were hashed, because the server hashes them again to check
    // the signature.
    result->clientDataJson = clientData;
    co_return WebAuthnAssertion(*result);
}

QCoro::Task<WebAuthnAttestation> Fido2Authenticator::makeCredential(Json options) {
    const Json rp = options.value("rp", Json::object());
    const Json user = options.value("user", Json::object());
    const QString rpId = webauthn::text(rp, "id");
    const QByteArray clientData =
        webauthn::clientData(QStringLiteral("webauthn.create"), webauthn::text(options, "challenge"), rpId);
    const QList<QByteArray> excluded = webauthn::credentialIds(options, "excludeCredentials");
    const Json selection = options.value("authenticatorSelection", Json::object());
    const fido_opt_t uv = option(webauthn::text(selection, "userVerification"));
    const fido_opt_t rk = option(webauthn::text(selection, "residentKey"));
    // The UTF-8 forms are named values that the lambda copies, so the pointers handed to libfido2
    // stay valid during its calls.
    const QByteArray rpName = webauthn::text(rp, "name").toUtf8();
    const QByteArray userId = webauthn::fromBase64Url(webauthn::text(user, "id"));
    const QByteArray userName = webauthn::text(user, "name").toUtf8();
    const QByteArray displayName = webauthn::text(user, "displayName").toUtf8();
    const int timeoutMs = timeoutOf(options);

    auto result = std::make_shared<WebAuthnAttestation>();
    auto failure = std::make_shared<std::optional<Failure>>();
    // Named, not a temporary of the co_await: GCC 12 would destroy it twice.
    auto work = [=]() {
        Device device;
        if (auto f = device.open(timeoutMs)) {
            *failure = f;
            return;
        }
        fido_cred_t* cred = fido_cred_new();
        const QByteArray hash = QCryptographicHash::hash(clientData, QCryptographicHash::Sha256);
        const QByteArray rpIdBytes = rpId.toUtf8();
        int rc = fido_cred_set_type(cred, COSE_ES256);
        if (rc == FIDO_OK) {
            rc = fido_cred_set_clientdata_hash(cred, reinterpret_cast<const unsigned char*>(hash.constData()),
                                               static_cast<size_t>(hash.size()));
        }
        if (rc == FIDO_OK) {
            rc = fido_cred_set_rp(cred, rpIdBytes.constData(),
                                  rpName.isEmpty() ? nullptr : rpName.constData());
        }
        if (rc == FIDO_OK) {
            rc = fido_cred_set_user(cred, reinterpret_cast<const unsigned char*>(userId.constData()),
                                    static_cast<size_t>(userId.size()), userName.constData(),
                                    displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
        }
        // A key that already holds one of these answers FIDO_ERR_CREDENTIAL_EXCLUDED, which kindOf
        // turns into alreadyRegistered.
        for (const QByteArray& id : excluded) {
            if (rc == FIDO_OK) {
                rc = fido_cred_exclude(cred, reinterpret_cast<const unsigned char*>(id.constData()),
                                       static_cast<size_t>(id.size()));
            }
        }
        if (rc == FIDO_OK && rk != FIDO_OPT_OMIT) {
            rc = fido_cred_set_rk(cred, rk);
        }
        if (rc == FIDO_OK && uv != FIDO_OPT_OMIT) {
            rc = fido_cred_set_uv(cred, uv);
        }
        if (rc == FIDO_OK) {
            rc = fido_dev_make_cred(device.dev, cred, nullptr);
        }
        if (rc == FIDO_OK) {
            using namespace webauthn::cbor;
            result->credentialId = bytesOf(fido_cred_id_ptr(cred), fido_cred_id_len(cred));
            const QString fmt = QString::fromLatin1(fido_cred_fmt(cred) ? fido_cred_fmt(cred) : "none");
            QByteArray attStmt = bytesOf(fido_cred_attstmt_ptr(cred), fido_cred_attstmt_len(cred));
            // The statement is placed in the map below as ready CBOR, so no bytes at all would
            // break the encoding. An empty map fills the place.
            if (attStmt.isEmpty()) {
                attStmt = mapHead(0);
            }
            // The count in mapHead(3) must match the pairs that follow. The statement is already
            // CBOR and goes in as it is, while the raw authenticator data still needs bytes()
            // around it. The keys stand shortest first (3, 7 and 8 characters), the canonical
            // CTAP2 order.
            result->attestationObject =
                mapHead(3) + text(QStringLiteral("fmt")) + text(fmt) + text(QStringLiteral("attStmt")) +
                attStmt + text(QStringLiteral("authData")) +
                bytes(bytesOf(fido_cred_authdata_raw_ptr(cred), fido_cred_authdata_raw_len(cred)));
            result->transports = {QStringLiteral("usb")};
        } else {
            *failure = Failure{kindOf(rc), QString::fromLatin1(fido_strerr(rc))};
        }
        fido_cred_free(&cred);
    };
    QCoro::Task<void> running = onWorker(std::move(work));
    co_await std::move(running);
    if (*failure) {
        throw PasskeyAuthenticatorException((*failure)->kind, (*failure)->message);
    }
    result->clientDataJson = clientData;
    co_return WebAuthnAttestation(*result);
}

} // namespace velquin
