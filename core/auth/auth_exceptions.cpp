#include "core/auth/auth_exceptions.h"

namespace velquin {

AuthException::AuthException(QString message_, QString code_)
    : message(std::move(message_)), code(std::move(code_)) {
    setWhat(toString());
}

MFARequiredException::MFARequiredException(MFARequiredResponse response_) : response(std::move(response_)) {
    setWhat(toString());
}

AccountLockedException::AccountLockedException(qint64 retryAfter_, QString error_)
    : retryAfter(retryAfter_), error(std::move(error_)) {
    setWhat(toString());
}

DeviceChallengeException::DeviceChallengeException(DeviceChallengeResponse response_,
                                                   std::optional<QString> email_)
    : response(std::move(response_)), email(std::move(email_)) {
    setWhat(toString());
}

OAuthLinkRequest::OAuthLinkRequest(QString provider_, QString email_, QString userId_, QString linkToken)
    : provider(std::move(provider_)), email(std::move(email_)), userId(std::move(userId_)),
      linkToken_(std::move(linkToken)) {
    setWhat(toString());
}

std::optional<QString> OAuthLinkRequest::takeToken() {
    auto token = std::move(linkToken_);
    linkToken_.reset();
    return token;
}

AccountDeletionBlockedError::AccountDeletionBlockedError(QString code_, QString error_,
                                                         std::optional<qint64> creditsBalance_)
    : code(std::move(code_)), error(std::move(error_)), creditsBalance(creditsBalance_) {
    setWhat(toString());
}

UserFacingException::UserFacingException(QString message_) : message(std::move(message_)) {
    setWhat(toString());
}

} // namespace velquin
