#include "core/services/phone_number_service.h"

#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <stdexcept>

namespace velquin {
namespace {

using velquin::testing::run;

// A library that is ready but whose answers cannot be used, or whose start fails.
class BrokenLibrary final : public PhoneNumberLibrary {
public:
    // Each mode reaches fallbackFormat by another path in formatForDisplay: the exception is
    // caught, the shortened answer fails showsEveryDigit, and the empty answer is rejected as no
    // answer.
    enum class Format { throws, dropsDigits, empty };
    Format format = Format::throws;
    bool startFails = false;
    // Counts attempts, failed ones included, because it is raised before the throw.
    int starts = 0;

    QCoro::Task<void> start() override {
        ++starts;
        if (startFails) {
            throw std::runtime_error("no native part");
        }
        // This co_return makes the function a coroutine, so the exception above travels in the
        // task and surfaces where init awaits it, before the ready flag is set.
        co_return;
    }
    QString formatAsTyped(const QString& number, const QString&) override {
        switch (format) {
        case Format::throws:
            throw std::runtime_error("format failed");
        case Format::dropsDigits:
            // Loses a digit only when the number ends in one: "555 123" becomes "555 12", five
            // digits against six.
            return number.left(number.size() - 1);
        case Format::empty:
            break;
        }
        return QString();
    }
    std::optional<QString> parseE164(const QString&, const QString&) override {
        // Throws whatever the format mode, so e164Of has to build its answer from the digits
        // alone.
        throw std::runtime_error("parse failed");
    }
};

class PhoneNumberServiceTest : public ::testing::Test {
protected:
    // The library outlives the fixture, so without this the next test could inherit a broken one.
    // A fresh libphonenumber wrapper is installed, not yet ready.
    void TearDown() override { PhoneNumberService::setLibraryForTesting(nullptr); }

    // Installing clears the ready flag, so init really starts this library. Pass false to set
    // startFails before the first init. The returned pointer shares the installed object, so later
    // changes to its fields take effect in the service.
    std::shared_ptr<BrokenLibrary> useBroken(bool ready = true) {
        auto library = std::make_shared<BrokenLibrary>();
        PhoneNumberService::setLibraryForTesting(library);
        if (ready) {
            run(PhoneNumberService::init());
        }
        return library;
    }
    // Starts a new wrapper on each call, but the country data behind it is parsed once per
    // process, so repeated use stays cheap.
    void useReal() {
        PhoneNumberService::setLibraryForTesting(nullptr);
        run(PhoneNumberService::init());
    }
};

struct FormatRow {
    const char* input;
    const char* region;
    const char* expected;
};

TEST_F(PhoneNumberServiceTest, LibraryFormatsNumbersOfSeveralRegions) {
    useReal();
    // The longer inputs hold only digits and a leading plus before any extension; a space or
    // bracket would make stopsFormatting return them as typed. "12" stays below the three-digit
    // minimum, and ",,9#" is split off first and appended again unchanged.
    const FormatRow rows[] = {
        {"2125550199", "US", "(212) 555-0199"},
        {"+15551234567", "US", "+1 555-123-4567"},
        {"0301234567", "DE", "030 1234567"},
        {"02079460958", "GB", "020 7946 0958"},
        {"0612345678", "FR", "06 12 34 56 78"},
        {"09012345678", "JP", "090-1234-5678"},
        {"+442079460958", "US", "+44 20 7946 0958"},
        {"2125550199,,9#", "US", "(212) 555-0199,,9#"},
        {"12", "US", "12"},
        {"", "US", ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PhoneNumberService::formatForDisplay(QString::fromUtf8(row.input),
                                                       QString::fromLatin1(row.region)),
                  QString::fromUtf8(row.expected))
            << row.input << " in " << row.region;
    }
}

// Whatever characters a number holds, its display form is the formatter's
// answer once every character was typed into it.
TEST_F(PhoneNumberServiceTest, DisplayFormsAreTheFormattersAnswerToTheWholeNumber) {
    useReal();
    namespace pn = i18n::phonenumbers;
    // The reference answer: a new formatter for each number, fed every character. The service
    // skips the formatter for some inputs and reuses one per region after Clear, so a wrong
    // shortcut or leftover state shows up as a difference.
    const auto typedIn = [](const QString& number, const char* region) {
        std::unique_ptr<pn::AsYouTypeFormatter> formatter(
            pn::PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region));
        std::string result;
        for (const char32_t c : number.toStdU32String()) {
            formatter->InputDigit(static_cast<signed int>(c), &result);
        }
        return QString::fromStdString(result);
    };
    // None of these contains a comma or semicolon, so the whole text is the base number. Each has
    // at least three ASCII digits, or formatForDisplay would return before asking the library; the
    // Arabic-Indic entry just passes with "456".
    const char* const numbers[] = {
        "+44 20 7946 0958",      "(415) 555-0100",   "+49 30 1234567",         "020-7946-0958",
        "+1.415.555.0100",       "2125550199",       "+442079460958",          "0301234567",
        "+15551234567",          "1-800-FLOWERS",    "+1 (415) 555 0100",      "\uFF0B442079460958",
        "\uFF0B44 20 7946 0958", "+966 50 123 4567", "\u0661\u0662\u0663 456", "++442079460958",
        "0612345678 ",           " 0612345678",
    };
    for (const char* region : {"US", "GB", "DE", "FR", "SA"}) {
        for (const char* raw : numbers) {
            const QString number = QString::fromUtf8(raw);
            const QString formatted = typedIn(number, region);
            // When the formatter itself loses digits, formatForDisplay answers with
            // fallbackFormat, so the reference no longer applies.
            if (!PhoneNumberService::showsEveryDigit(formatted, number)) {
                continue;
            }
            EXPECT_EQ(PhoneNumberService::formatForDisplay(number, QString::fromLatin1(region)), formatted)
                << raw << " in " << region;
        }
    }
}

TEST_F(PhoneNumberServiceTest, FallbackFormatsWhenTheLibraryFails) {
    // North American grouping fills from the left: "555 1234" has the digits 5551234, giving
    // "(555) 123-4". Eleven digits without a plus are too many to group and come back bare.
    // "+1555" leaves "555" after the country code, and the bracket stays open until a fourth digit
    // follows.
    const FormatRow rows[] = {
        {"+1 555 123 4567", "US", "+1 (555) 123-4567"},
        {"+1555", "US", "+1 (555"},
        {"+1", "US", "+1"}, // fewer than three digits are never formatted
        {"555 1234", "US", "(555) 123-4"},
        {"555 123", "US", "(555) 123"},
        {"1 555 123 4567", "US", "15551234567"},
        {"+44 20 7946 0958", "US", "+442079460958"},
        {"030 123", "DE", "030123"},
        {"212 555 0199", "CA", "(212) 555-0199"},
        {"+33 6 12 34 56 78", "FR", "+33612345678"},
        {"555 123 4567;22", "us", "5551234567;22"}, // the region check is case-sensitive
        {",123", "US", ",123"},
    };
    for (const auto format :
         {BrokenLibrary::Format::throws, BrokenLibrary::Format::dropsDigits, BrokenLibrary::Format::empty}) {
        // Reinstalling for each mode empties the remembered forms; otherwise the later modes would
        // be answered from the first one's results and never reach the library.
        useBroken()->format = format;
        // Called directly, the fallback has no three-digit minimum: nothing remains after the "1",
        // so only the opening bracket follows.
        EXPECT_EQ(PhoneNumberService::fallbackFormat(QStringLiteral("+1"), QStringLiteral("US")),
                  QStringLiteral("+1 ("));
        for (const auto& row : rows) {
            EXPECT_EQ(PhoneNumberService::formatForDisplay(QString::fromUtf8(row.input),
                                                           QString::fromLatin1(row.region)),
                      QString::fromUtf8(row.expected))
                << row.input << " in " << row.region << " (format mode " << static_cast<int>(format) << ")";
        }
    }
}

// Answers with the digits grouped by two and counts what it was asked.
class CountingLibrary final : public PhoneNumberLibrary {
public:
    // Holds only the calls that reached the library; a display form answered from memory leaves no
    // entry.
    std::vector<std::pair<QString, QString>> asked;

    QCoro::Task<void> start() override { co_return; }
    // Keeps every digit, so the service accepts the answer and does not fall back. An odd count
    // ends in a single digit: "12345" gives "12 34 5".
    QString formatAsTyped(const QString& number, const QString& region) override {
        asked.emplace_back(number, region);
        QString out;
        const QString d = PhoneNumberService::digitsOf(number);
        for (qsizetype i = 0; i < d.size(); i += 2) {
            out += (i ? QStringLiteral(" ") : QString()) + d.mid(i, 2);
        }
        return out;
    }
    std::optional<QString> parseE164(const QString&, const QString&) override { return std::nullopt; }
};

TEST_F(PhoneNumberServiceTest, EachNumberIsFormattedOncePerRegion) {
    auto library = std::make_shared<CountingLibrary>();
    PhoneNumberService::setLibraryForTesting(library);
    run(PhoneNumberService::init());
    const QString us = QStringLiteral("US");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(PhoneNumberService::formatForDisplay(QStringLiteral("442079"), us),
                  QStringLiteral("44 20 79"));
    }
    EXPECT_EQ(PhoneNumberService::formatForDisplay(QStringLiteral("442079;12"), us),
              QStringLiteral("44 20 79;12"))
        << "the extension is kept apart from the remembered form";
    EXPECT_EQ(library->asked.size(), 1u);
    // The remembered forms are keyed by region and number together, so each of these two calls
    // adds one request to the first.
    PhoneNumberService::formatForDisplay(QStringLiteral("442079"), QStringLiteral("GB"));
    PhoneNumberService::formatForDisplay(QStringLiteral("442078"), us);
    EXPECT_EQ(library->asked.size(), 3u) << "another region or number is formatted afresh";

    // A new library forgets what the old one answered.
    auto next = std::make_shared<CountingLibrary>();
    PhoneNumberService::setLibraryForTesting(next);
    run(PhoneNumberService::init());
    PhoneNumberService::formatForDisplay(QStringLiteral("442079"), us);
    EXPECT_EQ(next->asked.size(), 1u);

    // A contact book laid out once is not kept whole: its first number is
    // formatted afresh once a thousand more have passed.
    for (int i = 0; i < 1000; ++i) {
        PhoneNumberService::formatForDisplay(QString::number(200000 + i), us);
    }
    // Taken just before the repeat, so the check needs one more request and not a particular
    // total.
    const size_t asked = next->asked.size();
    PhoneNumberService::formatForDisplay(QStringLiteral("442079"), us);
    EXPECT_EQ(next->asked.size(), asked + 1);

    // Past the bound the forms are made again, never wrong.
    for (int i = 0; i < 5000; ++i) {
        const QString number = QString::number(100000 + i);
        ASSERT_EQ(PhoneNumberService::formatForDisplay(number, us).remove(QLatin1Char(' ')), number);
    }
    EXPECT_EQ(PhoneNumberService::formatForDisplay(QStringLiteral("442079"), us), QStringLiteral("44 20 79"));
}

TEST_F(PhoneNumberServiceTest, NumbersStayUnchangedUntilTheLibraryStarted) {
    // Left unstarted so that the failure can be switched on before init runs.
    auto library = useBroken(false);
    library->startFails = true;
    EXPECT_THROW(run(PhoneNumberService::init()), std::runtime_error);
    EXPECT_FALSE(PhoneNumberService::isReady());
    // Not ready means that neither the library nor fallbackFormat is used: spaces and extension
    // come back as given.
    EXPECT_EQ(
        PhoneNumberService::formatForDisplay(QStringLiteral("+1 555 123 4567,,9#"), QStringLiteral("US")),
        QStringLiteral("+1 555 123 4567,,9#"));

    library->startFails = false;
    run(PhoneNumberService::init());
    // Returns at the ready flag without calling start, so the count stays at two: one failure and
    // one success.
    run(PhoneNumberService::init());
    EXPECT_TRUE(PhoneNumberService::isReady());
    EXPECT_EQ(library->starts, 2) << "a failed start is tried again, a successful one only once";
}

TEST_F(PhoneNumberServiceTest, ToE164UsesTheLibraryThenTheFallback) {
    struct Row {
        const char* input;
        const char* region;
        bool strict;
        // An empty optional here means that toE164 must give nothing.
        std::optional<const char*> real;
        std::optional<const char*> fallback;
    };
    // The fallback knows no country codes: it puts a plus before the digits, so "020 7946 0958"
    // keeps its leading zero. Without a plus it needs ten digits and strict off; "555 123" has six
    // and gives nothing. The ",123" is cut before either path sees the number.
    const Row rows[] = {
        {"+44 (20) 7946-0958", "US", false, "+442079460958", "+442079460958"},
        {"(212) 555-0199", "US", false, "+12125550199", "+2125550199"},
        {"(212) 555-0199", "US", true, "+12125550199", std::nullopt},
        {"030 1234567", "DE", true, "+49301234567", std::nullopt},
        {"020 7946 0958,123", "GB", false, "+442079460958", "+02079460958"},
        {"555 123", "US", false, std::nullopt, std::nullopt},
        {"+", "US", false, std::nullopt, std::nullopt},
        {"not a number", "US", false, std::nullopt, std::nullopt},
    };
    for (const bool real : {true, false}) {
        if (real) {
            useReal();
        } else {
            // Being ready makes no difference to toE164, which asks the installed library
            // regardless of the flag.
            useBroken();
        }
        for (const auto& row : rows) {
            const auto got = run(PhoneNumberService::toE164(
                QString::fromUtf8(row.input), QString::fromLatin1(row.region), {.strict = row.strict}));
            const auto& want = real ? row.real : row.fallback;
            EXPECT_EQ(got, want ? std::optional<QString>(QString::fromLatin1(*want)) : std::nullopt)
                << row.input << (real ? " (library)" : " (fallback)") << (row.strict ? " strict" : "");
        }
    }
}

TEST_F(PhoneNumberServiceTest, DialIdentityAndRateDigits) {
    // One ASCII letter is enough to mark an address, which is passed through whole.
    EXPECT_EQ(PhoneNumberService::webRTCDialIdentity(QStringLiteral("sip:alice")),
              QStringLiteral("sip:alice"));
    EXPECT_EQ(PhoneNumberService::webRTCDialIdentity(QStringLiteral("(555) 123-4567")),
              QStringLiteral("+5551234567"));
    // Nine digits are one short of the ten at which a plus is added.
    EXPECT_EQ(PhoneNumberService::webRTCDialIdentity(QStringLiteral("555 123 456")),
              QStringLiteral("555123456"));
    EXPECT_EQ(PhoneNumberService::webRTCDialIdentity(QStringLiteral("+1 555 123 4567")),
              QStringLiteral("+15551234567"));
    EXPECT_EQ(PhoneNumberService::webRTCDialIdentity(std::nullopt), QString());
    EXPECT_EQ(PhoneNumberService::webRTCDialIdentity(QString()), QString());

    // The extension goes before the digits are collected; otherwise its 9 would be appended to the
    // number.
    EXPECT_EQ(PhoneNumberService::extractDigitsForRate(QStringLiteral("+1 (555) 123-4567,,9")),
              QStringLiteral("15551234567"));
    // Only the first separator splits; the later comma stays inside the extension.
    EXPECT_EQ(PhoneNumberService::splitDtmfExtension(QStringLiteral("555;1,2")),
              std::make_pair(QStringLiteral("555"), QStringLiteral(";1,2")));
    EXPECT_EQ(PhoneNumberService::splitDtmfExtension(QStringLiteral("555")),
              std::make_pair(QStringLiteral("555"), QString()));
}

TEST_F(PhoneNumberServiceTest, DefaultRegionCases) {
    using Options = PhoneNumberService::RegionOptions;
    struct Row {
        Options options;
        const char* expected;
    };
    // An override counts only at two characters, so "GBR" gives way to the locale. A two-letter
    // country in the tag beats the language table, hence TW and not CN for Chinese. "419" has
    // three characters, so "es-419" falls to the table's ES, and "sv", absent from the table, ends
    // at US.
    const Row rows[] = {
        {{.locale = QStringLiteral("sv"), .override = QStringLiteral("gb")}, "GB"},
        {{.locale = QStringLiteral("fr"), .override = QStringLiteral("GBR")}, "FR"},
        {{.locale = QStringLiteral("pt-BR")}, "BR"},
        {{.locale = QStringLiteral("pt_BR")}, "BR"},
        {{.locale = QStringLiteral("ko")}, "KR"},
        {{.locale = QStringLiteral("sv")}, "US"},
        {{.locale = QStringLiteral("es-419")}, "ES"},
        {{.locale = QStringLiteral("ar")}, "SA"},
        {{.locale = QStringLiteral("zh-Hans-TW")}, "TW"},
        {{.locale = QString()}, "US"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PhoneNumberService::defaultRegion(row.options), QString::fromLatin1(row.expected))
            << row.options.locale.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// The region of one tag is never the answer for the next.
TEST_F(PhoneNumberServiceTest, DefaultRegionFollowsEachTagInTurn) {
    // defaultRegion remembers the last tag on each thread. The repeated "pt-BR" is answered from
    // that memory, while the later entries change the tag each time and must replace it.
    const std::pair<const char*, const char*> asked[] = {
        {"pt-BR", "BR"}, {"pt-BR", "BR"}, {"ko", "KR"}, {"pt-BR", "BR"}, {"", "US"}, {"ko", "KR"},
    };
    for (const auto& [tag, expected] : asked) {
        EXPECT_EQ(PhoneNumberService::defaultRegion({.locale = QString::fromLatin1(tag)}),
                  QString::fromLatin1(expected))
            << tag;
    }
    // An override returns before the remembered tag is read or written, so DE must not leak into
    // the next answer for "ko".
    EXPECT_EQ(
        PhoneNumberService::defaultRegion({.locale = QStringLiteral("ko"), .override = QStringLiteral("de")}),
        QStringLiteral("DE"));
    EXPECT_EQ(PhoneNumberService::defaultRegion({.locale = QStringLiteral("ko")}), QStringLiteral("KR"));
}

TEST_F(PhoneNumberServiceTest, NumberLikeTextsAreIsolatedOnce) {
    struct Row {
        QString text;
        bool numberLike;
    };
    // The pattern must match the whole text and needs at least one ASCII digit: "*#" has allowed
    // characters but no digit, and a line break is allowed while the letters after it are not.
    const Row rows[] = {
        {QStringLiteral("+1 (555) 123-4567"), true},
        {QStringLiteral("*#"), false},
        {QStringLiteral("Alice"), false},
        {QStringLiteral("555\u2013123\u00a04567"), true}, // en dash and no-break space
        {QStringLiteral("555\u3000123"), true},           // ideographic space counts as white space
        {QStringLiteral("555\u2212123"), false},          // the minus sign is not a dash here
        {QStringLiteral("\u0665\u0665\u0665"), false},    // Arabic-Indic digits are not ASCII digits
        {QStringLiteral("555\n"), true},
        {QStringLiteral("555\nAlice"), false},
        {QString(), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PhoneNumberService::isNumberLike(row.text), row.numberLike) << row.text.toStdString();
    }
    const QString wrapped = PhoneNumberService::ltrIsolateIfNumber(QStringLiteral("+1 (555) 123-4567"));
    EXPECT_EQ(wrapped, QStringLiteral("\u2066+1 (555) 123-4567\u2069"));
    // Text that already starts with the isolate mark is returned as it is, so wrapping twice does
    // not nest the marks.
    EXPECT_EQ(PhoneNumberService::ltrIsolate(wrapped), wrapped);
    EXPECT_EQ(PhoneNumberService::ltrIsolateIfNumber(QStringLiteral("Alice")), QStringLiteral("Alice"));
    EXPECT_EQ(PhoneNumberService::ltrIsolate(QString()), QString());

    // Makes the service ready with a library that throws, so the expected text is the fallback's
    // grouping inside the marks.
    useBroken();
    EXPECT_EQ(PhoneNumberService::formatForDisplayLtr(QStringLiteral("5551234567"), QStringLiteral("US")),
              QStringLiteral("\u2066(555) 123-4567\u2069"));
}

} // namespace
} // namespace velquin
