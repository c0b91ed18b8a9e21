#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace velquin {

// What the service needs of a phone-number library: a start that may fail, a
// synchronous format-as-typed, and a parse to E.164. Format and parse may throw;
// the service then takes its own fallback.
class PhoneNumberLibrary {
public:
    virtual ~PhoneNumberLibrary() = default;
    // Loads the country data; throws when the library cannot start.
    virtual QCoro::Task<void> start() = 0;
    // The number formatted as if typed in the region; empty when there is no answer.
    virtual QString formatAsTyped(const QString& number, const QString& region) = 0;
    // The E.164 form of a valid number; nothing when the library has none.
    virtual std::optional<QString> parseE164(const QString& number, const QString& region) = 0;
};

// Debian's libphonenumber behind the interface above.
std::shared_ptr<PhoneNumberLibrary> makeLibPhoneNumberLibrary();

struct PhoneRegionOptions {
    // A locale tag ("pt-BR", "fr"); the platform's locale when not given.
    std::optional<QString> locale;
    // Used when exactly two characters long (a profile's country).
    std::optional<QString> override;
};
struct PhoneE164Options {
    // Without a leading "+", refuse rather than guess when the library has no answer.
    bool strict = false;
};

// The one place where numbers become their display, E.164 and dialling forms.
// Stateless apart from the process-wide library and its ready flag.
class PhoneNumberService {
public:
    using RegionOptions = PhoneRegionOptions;
    using E164Options = PhoneE164Options;

    // Starts the library once; passes its start failure on (a later call tries again).
    static QCoro::Task<void> init();
    // Begins parsing the library's country data on a worker thread, so that
    // the start-up's init finds it ready; init works without it.
    static void preload();
    static bool isReady();

    static bool isNumberLike(const QString& text);
    // (number part, extension from the first "," or ";" on, or "").
    static std::pair<QString, QString> splitDtmfExtension(const QString& number);
    static bool showsEveryDigit(const QString& formatted, const QString& input);
    static QString defaultRegion(const RegionOptions& options = {});
    static QString formatForDisplay(const QString& number,
                                    const std::optional<QString>& defaultRegion = std::nullopt);
    // The display form made without the library (number without extension).
    static QString fallbackFormat(const QString& number, const QString& region);
    static QString formatForDisplayLtr(const QString& number,
                                       const std::optional<QString>& defaultRegion = std::nullopt);
    static QString ltrIsolate(const QString& text);
    static QString ltrIsolateIfNumber(const QString& text);
    // The E.164 form, or nothing for a number that is not one.
    static QCoro::Task<std::optional<QString>>
    toE164(QString number, std::optional<QString> region = std::nullopt, E164Options options = {});
    // The synchronous core of toE164.
    static std::optional<QString> e164Of(const QString& number, const QString& region, bool strict);
    static QString webRTCDialIdentity(const std::optional<QString>& number);
    static QString extractDigitsForRate(const QString& number);
    // The ASCII digits of a text, everything else dropped.
    static QString digitsOf(const QString& text);

    static inline const QChar leftToRightIsolate = QChar(0x2066);
    static inline const QChar popDirectionalIsolate = QChar(0x2069);

    // Tests: replaces the library and clears the ready flag (nullptr restores libphonenumber).
    static void setLibraryForTesting(std::shared_ptr<PhoneNumberLibrary> library);
};

} // namespace velquin
