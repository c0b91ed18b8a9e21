#pragma once

#include <QString>

#include <stdexcept>

namespace velquin {

// An operation that gave up waiting (not an HTTP time-out, which is an HttpFailure).
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(const QString& message = QString())
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// How the platform passkey authenticator failed.
enum class PasskeyFailureKind {
    timedOut,
    noProvider,
    // A desktop without a platform authenticator: passkeys need a security key, and none is attached.
    noSecurityKey,
    deviceNotSupported,
    domainNotAssociated,
    noCredentialsOrCancelled,
    alreadyRegistered,
    syncUnavailable,
    missingGoogleSignIn,
    other,
};

class PasskeyAuthenticatorException : public std::runtime_error {
public:
    explicit PasskeyAuthenticatorException(PasskeyFailureKind kind, const QString& message = QString())
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    PasskeyFailureKind kind() const { return kind_; }

private:
    PasskeyFailureKind kind_;
};

} // namespace velquin
