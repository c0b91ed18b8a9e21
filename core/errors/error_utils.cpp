/*
 * Turns a caught exception into at most one notification on a screen. The exception is examined
 * first for an HTTP failure; the service's own 401 and a null context end the call silently. What
 * remains is worded from the caller's options, from the error, or from both joined, in the
 * catalogue that belongs to the context widget. When that lookup throws a logic_error, English is
 * used, so the message still appears.
 */
#include "core/errors/error_utils.h"

#include "core/api/http_types.h"
#include "core/errors/error_messages.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/app_localizations.h"

#include <QWidget>

namespace velquin {

namespace {

// The result points into holder, so holder must outlive it. Null means there was no error or one
// of another type. The failure is copied because a reference to the caught object need not last
// past this function.
const http::HttpFailure* asHttpFailure(std::exception_ptr error, std::optional<http::HttpFailure>& holder) {
    if (!error) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& e) {
        holder.emplace(e);
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

// Billing refusals whose sentence would repeat what the billing screens already say.
bool isBillingRefusal(const http::HttpFailure& failure) {
    const Json* body = failure.jsonObjectBody();
    if (!body) {
        return false;
    }
    const auto code = body->find("code");
    if (code == body->end() || !code->is_string()) {
        return false;
    }
    const std::string c = code->get<std::string>();
    if (c == "insufficient_credits" || c == "credits_paced" || c == "pricing_unavailable" ||
        c == "billing_unavailable") {
        return true;
    }
    // This code needs its reason as well: with "credits_held" it is a billing refusal, while a
    // missing or different reason returns false and the error keeps its ordinary sentence.
    if (c == "funds_reserved") {
        const auto reason = body->find("reason");
        return reason != body->end() && reason->is_string() && reason->get<std::string>() == "credits_held";
    }
    return false;
}

AppLocalizations catalogueOf(QWidget* context) {
    try {
        return AppLocalizations::of(context);
    } catch (const std::logic_error&) {
        // Reporting an error must never fail; English is always there.
        return AppLocalizationsEn();
    }
}

} // namespace

bool isSessionUnauthorized(std::exception_ptr error) {
    std::optional<http::HttpFailure> holder;
    const http::HttpFailure* failure = asHttpFailure(error, holder);
    // Another origin can be marked on the failure or on its response, and either mark is enough to
    // answer false. The response is tested before it is dereferenced.
    return failure && !failure->fromOtherOrigin() && failure->response() &&
           !failure->response()->fromOtherOrigin && failure->statusCode() == 401;
}

void showApiErrorNotification(QWidget* context, std::exception_ptr error,
                              ApiErrorNotificationOptions options) {
    if (!error && !options.fallbackMessage) {
        return;
    }
    // Comes before the wording is chosen, so a 401 stays silent even when the caller gave a
    // fallback or a prefix.
    if (isSessionUnauthorized(error)) {
        return;
    }
    std::optional<http::HttpFailure> holder;
    const http::HttpFailure* failure = asHttpFailure(error, holder);
    if (!context) {
        return;
    }
    const AppLocalizations l10n = catalogueOf(context);
    QString message;
    if (options.fallbackMessage) {
        message = *options.fallbackMessage;
    } else if (failure && isBillingRefusal(*failure)) {
        message = options.prefix.value_or(l10n.coreErrorUnexpected());
    } else if (!options.prefix) {
        message = getErrorMessage(error, l10n);
    } else {
        QString sentence = getErrorMessage(error, l10n);
        // The generic sentence is recognised by its text, so both sides must come from the same
        // catalogue. In English, prefix "Couldn’t save" with a plain runtime_error reads "Couldn’t
        // save. Try again."
        if (sentence == l10n.coreErrorUnexpected()) {
            sentence = l10n.commonTryAgainSentence();
        }
        message = l10n.coreErrorUtilsErrorWithPrefix(*options.prefix, sentence);
    }
    AppNotificationOverlay::show(context, message, {.isError = true, .atBottom = options.atBottom});
}

void showLinkFailureNotification(QWidget* context) {
    if (!context) {
        return;
    }
    AppNotificationOverlay::show(context, catalogueOf(context).uiErrorOpenLink(), {.isError = true});
}

} // namespace velquin
