#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>
#include <set>

namespace velquin {

class AppLocalizations;
namespace http {
class HttpFailure;
}

// The service's refusals of paid work, each an HTTP status, a body code and an optional reason.
enum class PrepaidRefusalKind {
    insufficientCredits,
    creditsPaced,
    unpaidUsageLimit,
    fundsReserved,
    creditsHeld,
    concurrencyLimit,
    peerBusy,
    pricingUnavailable,
    billingUnavailable,
    clientUpdateRequired,
};

// The first kind without a reason that the status and code name.
std::optional<PrepaidRefusalKind> prepaidRefusalKindFor(int status, const Json& code);

// True only for a refusal that happened before the service took the request
// in: a JSON object body that names no created thing ("message_id",
// "request_id", "reservation_id", "status", "job_id", "purchase_id") and whose
// status and code name one of kinds.
bool isDefinitivePreAdmissionRefusal(int status, const Json& body, const std::set<PrepaidRefusalKind>& kinds);

struct PrepaidRefusal {
    PrepaidRefusalKind kind;
    // concurrencyLimit only: the plan's limit of simultaneous calls, 1 to 1000.
    std::optional<int> limit;
    // concurrencyLimit only: whether a bigger plan raises the limit.
    bool raisable = false;
    // creditsPaced and unpaidUsageLimit only: when credits become available (UTC).
    std::optional<QDateTime> availableAt;
    // When the refusal was read (local time).
    QDateTime at;

    // The kind the status and code name: a kind with a matching reason wins, else the
    // first matching kind without a reason; nothing when no kind matches.
    static std::optional<PrepaidRefusal>
    fromStatusCode(int status, const QString& code, const Json& reason = nullptr, const Json& limit = nullptr,
                   const Json& raisable = nullptr, const Json& availableAt = nullptr);
    // Reads an HTTP failure whose body is a JSON object; nothing for any other error.
    static std::optional<PrepaidRefusal> fromError(std::exception_ptr error);
    static std::optional<PrepaidRefusal> fromError(const http::HttpFailure& failure);

    // The label of the one action that helps, or none when nothing the user can do helps.
    std::optional<QString> actionLabel(const AppLocalizations& l10n) const;
};

// Where the refusal's action leads: the plan tab, or the credit purchase on it.
QString prepaidRefusalLocation(const PrepaidRefusal& refusal);

// True when the error is no refusal, so the caller shows its own failure message.
bool callStartErrorNeedsOwnMessage(std::exception_ptr error);

} // namespace velquin
