#pragma once

#include "core/models/auth_token_response.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace velquin {

// Base only for the text form; each member is caught by its own type.
class TextException : public std::exception {
public:
    const char* what() const noexcept override { return what_.c_str(); }
    // The text form used in logs.
    virtual QString toString() const = 0;

protected:
    void setWhat(const QString& text) { what_ = text.toStdString(); }

private:
    std::string what_;
};

class AuthException : public TextException {
public:
    AuthException(QString message, QString code);
    QString message;
    QString code;
    QString toString() const override { return QStringLiteral("AuthException: ") + message; }
};

class MFARequiredException : public TextException {
public:
    explicit MFARequiredException(MFARequiredResponse response);
    MFARequiredResponse response;
    QString toString() const override {
        return QStringLiteral("MFARequiredException: MFA required (type: ") + response.mfaType +
               QLatin1Char(')');
    }
};

class AccountLockedException : public TextException {
public:
    AccountLockedException(qint64 retryAfter, QString error);
    qint64 retryAfter;
    QString error;
    QString toString() const override {
        return QStringLiteral("AccountLockedException: %1 (retry after %2s)").arg(error).arg(retryAfter);
    }
};

class DeviceChallengeException : public TextException {
public:
    DeviceChallengeException(DeviceChallengeResponse response, std::optional<QString> email);
    DeviceChallengeResponse response;
    std::optional<QString> email;
    QString toString() const override {
        return QStringLiteral("DeviceChallengeException: device challenge required");
    }
};

class OAuthLinkRequest : public TextException {
public:
    OAuthLinkRequest(QString provider, QString email, QString userId, QString linkToken);
    QString provider;
    QString email;
    QString userId;
    // The link token once, then nothing.
    std::optional<QString> takeToken();
    QString toString() const override { return QStringLiteral("OAuthLinkRequest: ") + provider; }

private:
    std::optional<QString> linkToken_;
};

class AccountDeletionBlockedError : public TextException {
public:
    AccountDeletionBlockedError(QString code, QString error, std::optional<qint64> creditsBalance);
    QString code;
    QString error;
    std::optional<qint64> creditsBalance;
    QString toString() const override {
        return QStringLiteral("AccountDeletionBlockedError(") + code + QStringLiteral("): ") + error;
    }
};

// A plain failure with a message; the error display shows the message.
class PlainException : public TextException {
public:
    explicit PlainException(QString message) : message(std::move(message)) { setWhat(this->message); }
    QString message;
    QString toString() const override { return QStringLiteral("Exception: ") + message; }
};

// A failure whose message already is the sentence the user reads.
class UserFacingException : public TextException {
public:
    explicit UserFacingException(QString message);
    QString message;
    QString toString() const override { return QStringLiteral("Exception: ") + message; }
};

} // namespace velquin
