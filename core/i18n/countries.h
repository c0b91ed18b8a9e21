#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

class AppLocalizations;
struct AppLocale;

// The 65 rental countries, in their order.
const QStringList& rentalCountryCodes();
// The localised name of one of the 65 codes (exact, case-sensitive); any
// other code comes back unchanged.
QString countryName(const AppLocalizations& catalogue, const QString& code);
int countryRentalSortRank(const QString& code);
// Accented lower-case letters to their base letters ("ß" to "ss").
QString foldDiacritics(const QString& text);
// The flag emoji of a two-letter code, or "".
QString flagForCountryCode(const QString& code);

enum class LegalDocument { terms, privacy, eula, biometricPolicy };

struct LegalUrls {
    static QString slug(LegalDocument document);
    static QString document(LegalDocument document, const AppLocale& locale, const QString& fragment = {});
};

// The notice under a result paid from a prepaid reservation, or none.
std::optional<QString> fundedResultNotice(const QVariantMap& result, const AppLocalizations& catalogue);

struct PlatformUtils {
    // The device's upper-case region code; "US" when there is none.
    static QString deviceCountry();
};

// The device's IANA time-zone name ("Europe/Berlin"), or none.
QCoro::Task<std::optional<QString>> getLocalIANATimezone();

} // namespace velquin
