#pragma once

// What the "Get a number" screen decides from plain values: the countries,
// the search answer, when ordering is possible and the sentences for
// refused orders.

#include "core/models/basic_profile.h"
#include "core/models/number_order.h"
#include "core/models/registered_numbers.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <vector>

class QWidget;

namespace velquin {

class AppLocalizations;

struct RentalCountry {
    QString code;
    // Absent reads as true.
    bool requiresDocuments = true;
    QString documentsStatus;

    bool documentsApproved() const { return documentsStatus == QStringLiteral("approved"); }
    bool operator==(const RentalCountry&) const = default;
    // The body's "countries"; non-objects skipped, empty codes dropped.
    // Throws JsonTypeError for a value of the wrong type.
    static std::vector<RentalCountry> listFromJson(const Json& body);
};

struct AvailableNumber {
    QString phoneNumber;
    QString country;
    QString region;
    QString city;
    bool sms = false;
};

struct AvailableNumbersResponse {
    std::vector<AvailableNumber> numbers;
    qint64 total = 0;
    bool requiresDocuments = false;
    QString documentsStatus;
    // Throws JsonTypeError for a value of the wrong type.
    static AvailableNumbersResponse fromJson(const Json& body);
};

extern const FutureProvider<std::vector<RentalCountry>> rentalCountriesProvider;

// "+1AAABBBCCCC" as "+1 (AAA) BBB-CCCC"; anything else unchanged.
QString formattedAvailableNumber(const QString& phone);
// The shown form: the fixed North American form, else the phone service's.
QString displayAvailableNumber(const AvailableNumber& number, const QString& selectedCountry);
// An ordered number in the form its search result showed it.
QString displayOrderedNumber(const QString& phone, const QString& selectedCountry = QString());
// "City, Region", one of them, or nothing.
std::optional<QString> numberLocation(const AvailableNumber& number, const AppLocalizations& t);
QString numberLocationLine(const AvailableNumber& number, const AppLocalizations& t);

// By rank, then by folded localised name; a query keeps names containing it
// and a code equal to it.
std::vector<RentalCountry> pickerCountries(const std::vector<RentalCountry>& countries, const QString& query,
                                           const AppLocalizations& t);

struct CanOrderInputs {
    bool panelIdle = false;
    bool ordering = false;
    bool submissionHoldsOrderOrFailure = false;
    std::optional<RegisteredNumbersData> numbers;
    bool numbersAvailable = true;
};
bool canOrderNumber(const CanOrderInputs& in);

// Documents are required and not approved.
bool orderBlockedByDocuments(bool requiresDocuments, const QString& status);

// A digit filter as typed can be searched: empty or blank (sent as it is),
// else digits alone once trimmed.
bool digitFilterSearchable(const QString& typed);

// The refusal code of a failure: a rejection's, or an HTTP error body's "code".
std::optional<QString> orderErrorCode(std::exception_ptr error);
// The sentence for a refused order or search, none when it has no own sentence.
std::optional<QString> localizedOrderError(std::exception_ptr error, const QWidget* context);
QString numberOrderRejectedMessage(const AppLocalizations& t, const NumberOrderRejected& rejected);
// The slot sentence of the confirmation, from the numbers as they were when it opened.
QString orderConfirmSlotsText(const AppLocalizations& t, const std::optional<RegisteredNumbersData>& numbers);

// Rented numbers the service still holds whose retention can be restored or
// whose scheduled release can be kept, with a valid purchase id; in the
// service's order.
std::vector<ProfileRegisteredNumber> restorableHeldNumbers(const RegisteredNumbersData& numbers);
// Such a number's offer reads "Keep this number" rather than "Restore this number".
bool heldNumberOffersKeep(const ProfileRegisteredNumber& number);
// Its E.164 form (else the raw number) for display, its own country as the
// default region, isolated left to right.
QString heldNumberDisplay(const ProfileRegisteredNumber& number);

enum class OrderFinishedStep { stay, voiceRecognition, back, voicemail };
// Where an acknowledged order leads, from the numbers and profile read before the refresh.
OrderFinishedStep orderFinishedStep(const NumberOrderResult& result,
                                    const std::optional<RegisteredNumbersData>& numbers,
                                    const std::optional<BasicProfile>& profile);

} // namespace velquin
