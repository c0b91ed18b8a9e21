/*
 * Turns the number service's JSON into plain structs and decides from plain values what the screen
 * shows or does next. The two parsers come first: a missing member takes a default, while one of
 * the wrong type throws. rentalCountriesProvider fetches the country list and passes it through
 * its parser, and pickerCountries sorts and filters that list. Failures arrive as
 * std::exception_ptr and are rethrown inside the error functions to choose a sentence by type and
 * code. The functions keep no changing state of their own.
 */
#include "features/numbers/select_number_rules.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/i18n/countries.h"
#include "core/models/number_release.h"
#include "core/services/phone_number_service.h"
#include "features/numbers/number_slot_texts.h"
#include "l10n/localization_scope.h"

#include <algorithm>

namespace velquin {

namespace {

// The fallback covers a missing member only; one that is not text throws out of optTextAt and so
// fails the whole parse.
QString textOr(const Json& object, const char* key, const QString& fallback = QString()) {
    return wire::optTextAt(object, key).value_or(fallback);
}

// A member only checked for its type.
void requireTextIfPresent(const Json& object, const char* key) {
    (void)wire::optTextAt(object, key);
}

} // namespace

// A body that is not an object, or has no list, gives an empty result, unlike
// AvailableNumbersResponse::fromJson, which demands an object.
std::vector<RentalCountry> RentalCountry::listFromJson(const Json& body) {
    std::vector<RentalCountry> out;
    const std::optional<Json> list = body.is_object() ? wire::optListAt(body, "countries") : std::nullopt;
    if (!list) {
        return out;
    }
    for (const Json& entry : *list) {
        if (!entry.is_object()) {
            continue;
        }
        // The value is not stored, yet {"code": "US", "phone_number_type": 1} still throws instead
        // of yielding a US entry.
        requireTextIfPresent(entry, "phone_number_type");
        RentalCountry c;
        c.code = textOr(entry, "code");
        // With the default of true, a country that says nothing is blocked by
        // orderBlockedByDocuments until its status is "approved". The search answer below reads
        // the same missing key as false, so the two defaults must not be merged.
        c.requiresDocuments = wire::optBooleanAt(entry, "requires_documents").value_or(true);
        c.documentsStatus = textOr(entry, "documents_status");
        // This comes after the type checks, so an entry without a code can still throw for another
        // member.
        if (!c.code.isEmpty()) {
            out.push_back(c);
        }
    }
    return out;
}

AvailableNumbersResponse AvailableNumbersResponse::fromJson(const Json& body) {
    wire::requireObject(body, "available numbers");
    AvailableNumbersResponse r;
    if (const std::optional<Json> list = wire::optListAt(body, "numbers")) {
        for (const Json& entry : *list) {
            if (!entry.is_object()) {
                continue;
            }
            requireTextIfPresent(entry, "phone_number_type");
            AvailableNumber n;
            n.phoneNumber = textOr(entry, "phone_number");
            n.country = textOr(entry, "country");
            n.region = textOr(entry, "region");
            n.city = textOr(entry, "city");
            if (const Json* features = wire::find(entry, "features"); features && features->is_object()) {
                (void)wire::optBooleanAt(*features, "voice");
                // Without a "features" object, or without "sms" in it, the number counts as having
                // no SMS and numberLocationLine words it as voice only.
                n.sms = wire::optBooleanAt(*features, "sms").value_or(false);
            }
            // Entries are kept even when the phone number is missing; only non-objects are
            // skipped.
            r.numbers.push_back(n);
        }
    }
    // A missing or null total leaves 0, even when numbers were listed.
    if (const Json* total = wire::find(body, "total"); total && !total->is_null()) {
        if (!total->is_number()) {
            throw JsonTypeError("total");
        }
        // Integers are read directly to keep their full precision; other numbers pass through
        // double and lose their fraction, so 9.0 gives 9 and 9.7 would too.
        r.total = total->is_number_integer() ? total->get<qint64>() : qint64(total->get<double>());
    }
    r.requiresDocuments = wire::optBooleanAt(body, "requires_documents").value_or(false);
    r.documentsStatus = textOr(body, "documents_status");
    return r;
}

const FutureProvider<std::vector<RentalCountry>>
    rentalCountriesProvider(QStringLiteral("rentalCountriesProvider"),
                            [](Ref& ref) -> QCoro::Task<std::vector<RentalCountry>> {
                                // The shared_ptr lives in the coroutine frame and keeps the client
                                // alive while the request is suspended.
                                std::shared_ptr<ApiClient> client = ref.watch(apiClientProvider);
                                auto read = client->getNumberCountries();
                                const Json body = co_await read;
                                co_return RentalCountry::listFromJson(body);
                            });

QString formattedAvailableNumber(const QString& phone) {
    // Twelve characters are "+1" and ten more: "+14155550100" splits at 2, 5 and 8 into 415, 555
    // and 0100. Length and prefix are all that is tested, not whether the rest are digits.
    if (phone.size() == 12 && phone.startsWith(QStringLiteral("+1"))) {
        return QStringLiteral("+1 (") + phone.mid(2, 3) + QStringLiteral(") ") + phone.mid(5, 3) +
               QLatin1Char('-') + phone.mid(8, 4);
    }
    return phone;
}

QString displayAvailableNumber(const AvailableNumber& number, const QString& selectedCountry) {
    const QString fixed = formattedAvailableNumber(number.phoneNumber);
    // A changed text is the sign that the fixed form applied. It then wins over both countries;
    // otherwise the number's own country goes before the selected one.
    if (fixed != number.phoneNumber) {
        return fixed;
    }
    return PhoneNumberService::formatForDisplay(number.phoneNumber,
                                                number.country.isEmpty() ? selectedCountry : number.country);
}

// The number's country stays empty here, so selectedCountry is the region used whenever the fixed
// form does not apply.
QString displayOrderedNumber(const QString& phone, const QString& selectedCountry) {
    AvailableNumber number;
    number.phoneNumber = phone;
    return displayAvailableNumber(number, selectedCountry);
}

std::optional<QString> numberLocation(const AvailableNumber& number, const AppLocalizations& t) {
    // Trimming first makes a blank city or region count as missing, so no stray separator appears.
    const QString city = number.city.trimmed();
    const QString region = number.region.trimmed();
    if (!city.isEmpty() && !region.isEmpty()) {
        return t.selectNumberLocation(city, region);
    }
    if (!city.isEmpty()) {
        return city;
    }
    if (!region.isEmpty()) {
        return region;
    }
    return std::nullopt;
}

// With SMS and no location the line is empty; without SMS it always says something, since voice
// only has to be stated.
QString numberLocationLine(const AvailableNumber& number, const AppLocalizations& t) {
    const std::optional<QString> location = numberLocation(number, t);
    if (number.sms) {
        return location.value_or(QString());
    }
    return location ? t.selectNumberLocationVoiceOnly(*location) : t.selectNumberVoiceOnly();
}

std::vector<RentalCountry> pickerCountries(const std::vector<RentalCountry>& countries, const QString& query,
                                           const AppLocalizations& t) {
    // Lower-casing and folding must match the treatment of the query below, or accented names
    // would stop matching.
    const auto folded = [&](const QString& code) { return foldDiacritics(countryName(t, code).toLower()); };
    // Each name is folded once and carried along, so neither the sort nor the filter has to look
    // it up again.
    std::vector<std::pair<RentalCountry, QString>> named;
    for (const RentalCountry& c : countries) {
        named.emplace_back(c, folded(c.code));
    }
    // Being stable, the sort leaves entries with equal rank and name in the order they came in.
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        const int ra = countryRentalSortRank(a.first.code);
        const int rb = countryRentalSortRank(b.first.code);
        return ra != rb ? ra < rb : a.second < b.second;
    });
    const QString q = foldDiacritics(query.trimmed().toLower());
    std::vector<RentalCountry> out;
    for (const auto& [country, name] : named) {
        // In English "de" keeps Germany through its code and Sweden through its name. An empty
        // query keeps everything.
        if (q.isEmpty() || name.contains(q) || country.code.toLower() == q) {
            out.push_back(country);
        }
    }
    return out;
}

bool canOrderNumber(const CanOrderInputs& in) {
    if (!in.panelIdle || in.ordering || in.submissionHoldsOrderOrFailure) {
        return false;
    }
    // Only a known count of 0 blocks. Numbers not yet loaded, or loaded without a stated count,
    // let the order go ahead.
    if (in.numbers && in.numbers->didOrderableSlots == 0) {
        return false;
    }
    return in.numbersAvailable;
}

bool orderBlockedByDocuments(bool requiresDocuments, const QString& status) {
    // The comparison is exact: "pending-approval" and an empty status both block.
    return requiresDocuments && status != QStringLiteral("approved");
}

bool digitFilterSearchable(const QString& typed) {
    const QString text = typed.trimmed();
    // The ASCII range is deliberate in effect: QChar::isDigit would also accept full-width digits.
    // all_of is true for an empty range, which lets a blank filter through.
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Rethrowing is how the type behind the pointer is found, so error must not be null. The code is
// returned in the letter case it arrived in.
std::optional<QString> orderErrorCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const NumberOrderRejected& rejected) {
        return rejected.code;
    } catch (const http::HttpFailure& failure) {
        if (const Json* body = failure.jsonObjectBody()) {
            // Looked up by hand instead of with optTextAt, because a throw from inside this
            // handler would not reach the catch (...) below. A code of 7 simply gives none.
            if (const Json* code = wire::find(*body, "code"); code && code->is_string()) {
                return QString::fromStdString(code->get<std::string>());
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}

QString numberOrderRejectedMessage(const AppLocalizations& t, const NumberOrderRejected& rejected) {
    if (rejected.code == QStringLiteral("did_limit_reached")) {
        return t.selectNumberScreenErrorNumberLimit();
    }
    if (rejected.code == QStringLiteral("did_slot_cooldown")) {
        return t.numberRentalSlotRule();
    }
    // A missing reason also differs from "credits_held" and so reads as busy; only held credits
    // fall through to the general sentence.
    if (rejected.code == QStringLiteral("funds_reserved") &&
        rejected.reason != QStringLiteral("credits_held")) {
        return t.prepaidBusy();
    }
    return t.numberOrderRejected();
}

// A null context gives English. Both kinds of refusal treat the cooldown before other codes,
// because its sentence may carry the time of the next slot.
std::optional<QString> localizedOrderError(std::exception_ptr error, const QWidget* context) {
    const AppLocalizations t = localizationsOrEnglish(context);
    try {
        std::rethrow_exception(error);
    } catch (const NumberOrderRejected& rejected) {
        if (rejected.code == QStringLiteral("did_slot_cooldown")) {
            return numberRentalCooldownRefusal(context, rejected.nextSlotAvailableAt);
        }
        return numberOrderRejectedMessage(t, rejected);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        // orderErrorCode rethrows the same error a second time, which is allowed within a handler.
        const std::optional<QString> code = orderErrorCode(error);
        if (!body || !code) {
            return std::nullopt;
        }
        if (*code == QStringLiteral("did_slot_cooldown")) {
            std::optional<QDateTime> next;
            // Only a text time is used; a number leaves next empty and the refusal falls back to
            // the general slot rule.
            if (const Json* at = wire::find(*body, "did_next_slot_available_at"); at && at->is_string()) {
                next = wire::utcDateTime(QString::fromStdString(at->get<std::string>()));
            }
            return numberRentalCooldownRefusal(context, next);
        }
        // Matching is case-sensitive, so "toll_free_not_supported" finds nothing. Storing member
        // pointers instead of finished texts lets one static table serve whichever language t
        // holds.
        static const std::vector<std::pair<QString, QString (AppLocalizations::*)() const>> table{
            {QStringLiteral("REGULATORY_REQUIREMENTS_NOT_MET"),
             &AppLocalizations::selectNumberScreenErrorDocsRequired},
            {QStringLiteral("TOLL_FREE_NOT_SUPPORTED"), &AppLocalizations::selectNumberScreenErrorTollFree},
            {QStringLiteral("UNSUPPORTED_COUNTRY"),
             &AppLocalizations::selectNumberScreenErrorUnsupportedCountry},
            {QStringLiteral("REGULATORY_CHECK_FAILED"),
             &AppLocalizations::selectNumberScreenErrorRegulatoryCheckFailed},
            {QStringLiteral("REGULATORY_APPROVAL_PENDING"),
             &AppLocalizations::selectNumberScreenErrorApprovalPending},
            {QStringLiteral("MONTHLY_ATTEMPT_LIMIT"),
             &AppLocalizations::selectNumberScreenErrorMonthlyAttemptLimit},
            {QStringLiteral("DID_LIMIT_REACHED"), &AppLocalizations::selectNumberScreenErrorNumberLimit},
        };
        for (const auto& [key, text] : table) {
            if (*code == key) {
                return (t.*text)();
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}

QString orderConfirmSlotsText(const AppLocalizations& t,
                              const std::optional<RegisteredNumbersData>& numbers) {
    // Numbers that are not loaded count as 0 and get the sentence without a count.
    const qint64 remaining = numbers ? numbers->remainingDIDSlots() : 0;
    if (remaining < 1) {
        return t.profileSelectnumberscreenAreYouSureYouWantToPurchaseT();
    }
    return t.selectNumberConfirmSlots(remaining);
}

namespace {

bool keepableSchedule(const ProfileRegisteredNumber& number) {
    // The presence test must come first, since the other two read through the optional.
    return number.releaseSchedule && number.releaseSchedule->isScheduled() && number.releaseSchedule->canKeep;
}

} // namespace

std::vector<ProfileRegisteredNumber> restorableHeldNumbers(const RegisteredNumbersData& numbers) {
    std::vector<ProfileRegisteredNumber> held;
    for (const ProfileRegisteredNumber& n : numbers.registeredNumbers) {
        const bool restorable = n.rentalRetention && n.rentalRetention->canRestore;
        // can_restore alone is not enough: a rental awaiting activation may carry it and still not
        // be a held number.
        if (n.isHeldRentedNumber() && (restorable || keepableSchedule(n)) &&
            validNumberPurchaseId(n.purchaseId)) {
            held.push_back(n);
        }
    }
    return held;
}

// Expects a number from restorableHeldNumbers; it does not test again whether the number is held.
bool heldNumberOffersKeep(const ProfileRegisteredNumber& number) {
    return keepableSchedule(number) || number.prepaidCallerEligible;
}

QString heldNumberDisplay(const ProfileRegisteredNumber& number) {
    // An E.164 value that is present but empty also falls back to the raw number.
    const QString phone =
        number.phoneE164 && !number.phoneE164->isEmpty() ? *number.phoneE164 : number.number;
    // "au" becomes "AU", and an empty country becomes no region at all instead of an empty one.
    const std::optional<QString> region =
        number.countryCode.isEmpty() ? std::nullopt : std::optional<QString>(number.countryCode.toUpper());
    return PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(phone, region));
}

// The numbers must predate the order: with the new rental among them, hadRental would be true and
// the voicemail step would be skipped.
OrderFinishedStep orderFinishedStep(const NumberOrderResult& result,
                                    const std::optional<RegisteredNumbersData>& numbers,
                                    const std::optional<BasicProfile>& profile) {
    if (!result.isAcquired()) {
        return OrderFinishedStep::stay;
    }
    bool hadCallerId = false;
    bool hadRental = false;
    if (numbers) {
        for (const ProfileRegisteredNumber& n : numbers->registeredNumbers) {
            hadCallerId = hadCallerId || n.isOutboundEligible();
            hadRental = hadRental || n.isPurchasedDid;
        }
    }
    // Either an eligible caller ID or the finished onboarding passes this step; missing data
    // counts as neither.
    if (!hadCallerId && !(profile && profile->voiceRecognitionOnboardingCompleted)) {
        return OrderFinishedStep::voiceRecognition;
    }
    // An earlier rental leads back even when voicemail onboarding was not completed.
    if (hadRental || (profile && profile->voicemailOnboardingCompleted)) {
        return OrderFinishedStep::back;
    }
    return OrderFinishedStep::voicemail;
}

} // namespace velquin
