/*
 * Turns a caught failure into one sentence to show by rethrowing its exception_ptr and letting the
 * first matching catch clause decide. getErrorMessage works through messageFor and may pass on
 * text carried by the failure. getPublicErrorMessage sorts by type, status and body code instead,
 * and goes back to getErrorMessage just for refusals whose codes have a fixed sentence. The order
 * of clauses and checks therefore decides the result. The public form is also installed as a hook
 * during static initialization.
 */
#include "core/errors/error_messages.h"

#include "core/api/http_types.h"
#include "core/auth/auth_exceptions.h"
#include "core/errors/owner_text_number_refusal.h"
#include "core/errors/platform_failures.h"
#include "core/errors/prepaid_refusal_message.h"
#include "core/i18n/formats.h"
#include "core/models/prepaid_refusal.h"
#include "core/services/method_channel.h"
#include "core/utils/format_exception.h"
#include "core/widgets/error_sentence.h"
#include "l10n/app_localizations.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <typeinfo>
#include <variant>

namespace velquin {

namespace {

// Kit blocks (list error rows, recovery views) read failures through this.
[[maybe_unused]] const bool g_errorSentenceInstalled = [] {
    // The hook is set as a side effect of initializing g_errorSentenceInstalled, so no start-up
    // code has to call anything. The flag itself is never read, hence the maybe_unused.
    publicErrorSentenceHook() = [](std::exception_ptr error, const AppLocalizations& l10n,
                                   const std::optional<QString>& fallback) {
        return getPublicErrorMessage(std::move(error), l10n, fallback);
    };
    return true;
}();

// Gives nothing both when the body is not a JSON object and when its code is not a text, so
// callers need not tell the two apart.
std::optional<QString> bodyCode(const http::HttpFailure& failure) {
    const Json* body = failure.jsonObjectBody();
    return body ? wire::textAt(*body, "code") : std::nullopt;
}

bool codeIn(const std::optional<QString>& code, std::initializer_list<const char*> codes) {
    if (!code) {
        return false;
    }
    for (const char* c : codes) {
        if (*code == QLatin1String(c)) {
            return true;
        }
    }
    return false;
}

QString passkeyMessage(PasskeyFailureKind kind, const AppLocalizations& l10n) {
    switch (kind) {
    case PasskeyFailureKind::timedOut:
        return l10n.passkeyErrorTimedOut();
    case PasskeyFailureKind::noProvider:
        return l10n.passkeyErrorNoProvider();
    case PasskeyFailureKind::noSecurityKey:
        return l10n.passkeyErrorNoSecurityKey();
    case PasskeyFailureKind::deviceNotSupported:
        return l10n.passkeyErrorDeviceNotSupported();
    case PasskeyFailureKind::domainNotAssociated:
        return l10n.passkeyErrorDomainNotAssociated();
    case PasskeyFailureKind::noCredentialsOrCancelled:
        return l10n.passkeyErrorNoCredentialsOrCancelled();
    case PasskeyFailureKind::alreadyRegistered:
        return l10n.passkeyErrorAlreadyRegistered();
    case PasskeyFailureKind::syncUnavailable:
        return l10n.passkeyErrorSyncUnavailable();
    case PasskeyFailureKind::missingGoogleSignIn:
        return l10n.passkeyErrorMissingGoogleSignIn();
    case PasskeyFailureKind::other:
        // Leaves the switch for the general passkey sentence, as a value outside the enumerators
        // would. Without a default label, compilers can warn when a new kind has no case here.
        break;
    }
    return l10n.authErrorPasskeyLoginFailed();
}

// The service code table; "funds_reserved" is read as a prepaid refusal.
std::optional<QString> serviceCodeMessage(const http::HttpFailure& failure, const QString& code,
                                          const AppLocalizations& l10n) {
    using Text = QString (AppLocalizations::*)() const;
    // Member pointers are stored instead of sentences, so one static table serves any language and
    // the text is fetched from l10n at the time of the call.
    static const std::pair<const char*, Text> table[] = {
        {"funded_request_account_changed", &AppLocalizations::prepaidRequestAccountChanged},
        {"job_request_account_changed", &AppLocalizations::jobsSubmissionAccountChanged},
        {"insufficient_credits", &AppLocalizations::prepaidInsufficientCredits},
        {"billing_capacity_exceeded", &AppLocalizations::prepaidCapacityExceeded},
        {"billing_rate_limited", &AppLocalizations::billingRateLimited},
        {"pricing_unavailable", &AppLocalizations::prepaidPricingUnavailable},
        {"billing_unavailable", &AppLocalizations::prepaidBalanceUnavailable},
        {"processing_interrupted", &AppLocalizations::prepaidProcessingInterrupted},
        {"upgrade_required", &AppLocalizations::prepaidClientUpdateRequired},
        {"phone_rental_unavailable", &AppLocalizations::prepaidPhoneRentalUnavailable},
        {"subscription_required", &AppLocalizations::prepaidSubscriptionRequired},
        {"did_reconciliation_required", &AppLocalizations::prepaidNumberReviewRequired},
        {"payment_review_required", &AppLocalizations::prepaidPaymentReviewRequired},
        {"destination_unsupported", &AppLocalizations::prepaidDestinationUnsupported},
        {"did_limit_reached", &AppLocalizations::profileDIDLimitReached},
        {"job_history_retained", &AppLocalizations::jobsDeleteNotAllowed},
        {"ai_model_not_offered", &AppLocalizations::aiSelectionErrorModelNotOffered},
        {"ai_voice_not_offered", &AppLocalizations::aiSelectionErrorVoiceNotOffered},
        {"ai_model_unavailable", &AppLocalizations::aiSelectionErrorModelUnavailable},
        {"OWNER_SMS_PHONE_NOT_VERIFIED", &AppLocalizations::inboundAgentOutcomeSmsPhoneNotVerified},
    };
    // This one code stands for several situations, so the reason in the body has to be read first.
    // A body that PrepaidRefusal does not accept, or a kind not handled here, still gets
    // prepaidBusy rather than the service's text.
    if (code == QLatin1String("funds_reserved")) {
        const std::optional<PrepaidRefusal> refusal = PrepaidRefusal::fromError(failure);
        if (refusal && refusal->kind == PrepaidRefusalKind::creditsHeld) {
            return l10n.prepaidFundsReserved();
        }
        if (refusal && (refusal->kind == PrepaidRefusalKind::concurrencyLimit ||
                        refusal->kind == PrepaidRefusalKind::peerBusy)) {
            return prepaidRefusalCallMessage(*refusal, l10n, formattingTagFor(l10n.localeName()));
        }
        return l10n.prepaidBusy();
    }
    for (const auto& [c, text] : table) {
        if (code == QLatin1String(c)) {
            return (l10n.*text)();
        }
    }
    return std::nullopt;
}

// Tries the code first, then the error text, then the generic sentence. With code "nope" and error
// "  Name is taken  " the code finds no entry and the trimmed "Name is taken" is returned.
QString httpMessage(const http::HttpFailure& failure, const AppLocalizations& l10n) {
    const Json* body = failure.jsonObjectBody();
    if (!body) {
        return l10n.coreErrorUnexpected();
    }
    if (const std::optional<QString> code = wire::textAt(*body, "code")) {
        if (std::optional<QString> message = serviceCodeMessage(failure, *code, l10n)) {
            return *message;
        }
    }
    const QString error = wire::textAt(*body, "error").value_or(QString()).trimmed();
    if (error.isEmpty()) {
        return l10n.coreErrorUnexpected();
    }
    // A failure may carry no response, so that is checked before the headers are read. The wait is
    // inserted as trimmed text: "30" ends up as "(try again in 30s)" in English.
    if (failure.statusCode() == 429 && failure.response()) {
        const QString retryAfter =
            failure.response()->headers.valueOr(QStringLiteral("retry-after")).trimmed();
        if (!retryAfter.isEmpty()) {
            return l10n.coreErrorRateLimitedRetryAfter(error, retryAfter);
        }
    }
    return error;
}

// "Exception: message" gives the message; any other text form gives nothing.
QString fromTextForm(const QString& text, const AppLocalizations& l10n) {
    // The marker counts just at the start and in this exact case. "Exception: Disk full " gives
    // "Disk full"; "Exception: " followed by blanks leaves nothing after trimming and gives the
    // generic sentence, and so does "socket closed".
    static const QString marker = QStringLiteral("Exception: ");
    if (text.startsWith(marker)) {
        const QString rest = text.mid(marker.size()).trimmed();
        if (!rest.isEmpty()) {
            return rest;
        }
    }
    return l10n.coreErrorUnexpected();
}

// The error must not be null, because std::rethrow_exception has undefined behaviour on a null
// pointer; getErrorMessage checks this. Clauses are tried from top to bottom, so a type has to
// stand above its bases: anything derived from std::exception that is placed below that clause
// would be unreachable.
QString messageFor(std::exception_ptr error, const AppLocalizations& l10n) {
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingException& e) {
        return e.message;
    } catch (const FormatException&) {
        return l10n.coreErrorUnexpected();
    } catch (const nlohmann::json::exception&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::logic_error&) {
        // Covers derived types such as std::out_of_range. These clauses keep library and
        // programming errors away from fromTextForm, which would show the rest of a what() text
        // that begins with "Exception: ".
        return l10n.coreErrorUnexpected();
    } catch (const std::range_error&) {
        // This and the next two types derive from std::runtime_error, which is not listed itself:
        // a plain runtime_error goes on to the std::exception clause, where its text can be shown.
        return l10n.coreErrorUnexpected();
    } catch (const std::overflow_error&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::underflow_error&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::bad_cast&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::bad_typeid&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::bad_optional_access&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::bad_variant_access&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::bad_function_call&) {
        return l10n.coreErrorUnexpected();
    } catch (const std::bad_weak_ptr&) {
        return l10n.coreErrorUnexpected();
    } catch (const AuthException& e) {
        return getAuthErrorMessage(l10n, e.code);
    } catch (const AccountLockedException&) {
        return l10n.authErrorAccountLocked();
    } catch (const PasskeyAuthenticatorException& e) {
        return passkeyMessage(e.kind(), l10n);
    } catch (const TimeoutException&) {
        return l10n.coreErrorUnexpected();
    } catch (const PlatformException& e) {
        // Codes are tested before the message, so a cancelled or unsupported call gets a fixed
        // sentence even when the platform sent text. Any other code shows the message, or
        // coreErrorUnknownPlatform when it is empty.
        if (e.code == QLatin1String("user-cancelled") || e.code == QLatin1String("cancelled")) {
            return l10n.passkeyErrorNoCredentialsOrCancelled();
        }
        if (e.code == QLatin1String("not-supported")) {
            return l10n.passkeyErrorDeviceNotSupported();
        }
        return e.message.isEmpty() ? l10n.coreErrorUnknownPlatform() : e.message;
    } catch (const http::HttpFailure& e) {
        return httpMessage(e, l10n);
    } catch (const TextException& e) {
        return fromTextForm(e.toString(), l10n);
    } catch (const std::exception& e) {
        return fromTextForm(QString::fromUtf8(e.what()), l10n);
    } catch (const QString& text) {
        // A bare QString does not derive from std::exception, so the clause above cannot take it.
        return fromTextForm(text, l10n);
    } catch (...) {
        return l10n.coreErrorUnexpected();
    }
}

} // namespace

QString getErrorMessage(std::exception_ptr error, const AppLocalizations& l10n) {
    if (!error) {
        return l10n.coreErrorUnexpected();
    }
    return messageFor(error, l10n);
}

QString getPublicErrorMessage(std::exception_ptr error, const AppLocalizations& l10n,
                              const std::optional<QString>& fallback) {
    const QString otherwise = fallback.value_or(l10n.coreErrorUnexpected());
    if (!error) {
        return otherwise;
    }
    try {
        std::rethrow_exception(error);
    } catch (const UserFacingException& e) {
        return e.message;
    } catch (const TimeoutException&) {
        return l10n.commonConnectionErrorRetry();
    } catch (const http::HttpFailure& e) {
        // Runs before the status checks, so a listed code keeps its own sentence even at 400,
        // where uiErrorCheckInput would win. Going through getErrorMessage does not expose the
        // service's text, since every code the two predicates accept has a sentence in
        // serviceCodeMessage. A code added to either predicate needs an entry there too, or
        // httpMessage would return the body's error text.
        if (isPrepaidFailure(error) || isAISelectionRefusal(error)) {
            return getErrorMessage(error, l10n);
        }
        // Also has to come before the 400 check, or the advice about the phone number would be
        // lost to the general input sentence.
        if (isOwnerTextNumberRefusal(error)) {
            return l10n.inboundAgentOutcomeSmsPhoneNotVerified();
        }
        if (e.kind() == http::FailureKind::Connection || e.kind() == http::FailureKind::Timeout) {
            return l10n.commonConnectionErrorRetry();
        }
        const int status = e.statusCode();
        // An absent code compares unequal, so a 429 without this code takes the fallback, not a
        // billing sentence.
        if (status == 429 && bodyCode(e) == QStringLiteral("billing_rate_limited")) {
            return l10n.billingRateLimited();
        }
        if (status == 400 || status == 422) {
            return l10n.uiErrorCheckInput();
        }
        if (status == 401 || status == 403) {
            return l10n.uiErrorPermissionDenied();
        }
        return otherwise;
    } catch (const AccountLockedException&) {
        return l10n.authErrorAccountLocked();
    } catch (...) {
        // AuthException has no clause here, so its code is not looked at and the fallback is used.
        return otherwise;
    }
}

QString getAuthErrorMessage(const AppLocalizations& l10n, const std::optional<QString>& code) {
    using Text = QString (AppLocalizations::*)() const;
    // Several codes share a sentence: "wrong_code" and "mfa_invalid_code" read as
    // authErrorInvalidCode, and "missing_session" as authErrorMfaChallengeExpired. Matching is
    // case-sensitive, so "INVALID_CODE" finds nothing.
    static const std::pair<const char*, Text> table[] = {
        {"recent_auth_required", &AppLocalizations::authRecentSignIn},
        {"email_change_unavailable", &AppLocalizations::authEmailChangeUnavailable},
        {"auth_request_failed", &AppLocalizations::authErrorRequestFailed},
        {"email_exists", &AppLocalizations::authErrorEmailExists},
        {"invalid_credentials", &AppLocalizations::authErrorInvalidCredentials},
        {"wrong_provider", &AppLocalizations::authErrorWrongProvider},
        {"weak_password", &AppLocalizations::authErrorWeakPassword},
        {"invalid_code", &AppLocalizations::authErrorInvalidCode},
        {"wrong_code", &AppLocalizations::authErrorInvalidCode},
        {"mfa_invalid_code", &AppLocalizations::authErrorInvalidCode},
        {"max_attempts", &AppLocalizations::authErrorMaxAttempts},
        {"no_password", &AppLocalizations::authErrorNoPassword},
        {"email_taken", &AppLocalizations::authErrorEmailTaken},
        {"email_not_verified", &AppLocalizations::authErrorEmailNotVerified},
        {"expired_code", &AppLocalizations::authErrorExpiredCode},
        {"user_not_found", &AppLocalizations::authErrorUserNotFound},
        {"account_disabled", &AppLocalizations::authErrorAccountDisabled},
        {"invalid_token", &AppLocalizations::authErrorInvalidToken},
        {"passkey_not_supported", &AppLocalizations::authErrorPasskeyNotSupported},
        {"passkeys_disabled", &AppLocalizations::authErrorPasskeyNotSupported},
        {"passkey_registration_failed", &AppLocalizations::authErrorPasskeyRegistrationFailed},
        {"passkey_login_failed", &AppLocalizations::authErrorPasskeyLoginFailed},
        {"device_limit_exceeded", &AppLocalizations::authErrorDeviceLimitExceeded},
        {"account_locked", &AppLocalizations::authErrorAccountLocked},
        {"token_revoked", &AppLocalizations::authErrorTokenRevoked},
        {"mfa_required", &AppLocalizations::authErrorMfaRequired},
        {"mfa_challenge_expired", &AppLocalizations::authErrorMfaChallengeExpired},
        {"invalid_challenge_token", &AppLocalizations::authErrorMfaChallengeExpired},
        {"invalid_session", &AppLocalizations::authErrorMfaChallengeExpired},
        {"missing_session", &AppLocalizations::authErrorMfaChallengeExpired},
        {"mfa_already_enabled", &AppLocalizations::authErrorMfaAlreadyEnabled},
        {"auth_unavailable", &AppLocalizations::authErrorUnavailable},
        {"unknown_credential", &AppLocalizations::authErrorUnknownPasskey},
        {"mfa_invalid_backup_code", &AppLocalizations::authErrorMfaInvalidBackupCode},
        {"native_auth_sync_failed", &AppLocalizations::authErrorNativeAuthSyncFailed},
    };
    if (code) {
        for (const auto& [c, text] : table) {
            if (*code == QLatin1String(c)) {
                return (l10n.*text)();
            }
        }
    }
    return l10n.authErrorRequestFailed();
}

std::optional<QString> httpErrorCode(std::exception_ptr error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. It works inside another
        // catch block too, which getPublicErrorMessage relies on when it calls the predicates from
        // its HttpFailure clause.
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& e) {
        return bodyCode(e);
    } catch (...) {
        return std::nullopt;
    }
}

bool isPrepaidFailure(std::exception_ptr error) {
    // The HTTP status plays no part, and the list is shorter than the service code table:
    // "upgrade_required" is not in it, so getPublicErrorMessage judges that failure by its status.
    return codeIn(httpErrorCode(error), {"insufficient_credits", "funds_reserved", "pricing_unavailable",
                                         "billing_unavailable", "processing_interrupted"});
}

bool isAISelectionRefusal(std::exception_ptr error) {
    return codeIn(httpErrorCode(error),
                  {"ai_model_not_offered", "ai_voice_not_offered", "ai_model_unavailable"});
}

} // namespace velquin
