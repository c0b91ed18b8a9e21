// The keypad over a 10,000-contact book while a number that nobody in the
// book has is typed: every key from the third walks the whole book and the
// recent calls. Timed per key: the suggestions alone, and the keypad's own
// key press (the suggestions it watches, the number line, and the events
// and repaint that follow).
#include "bench/list_bench_support.h"
#include "core/providers/app_providers.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "features/phone/keypad_number_display.h"
#include "features/phone/keypad_suggestions.h"
#include "features/phone/keypad_view.h"
#include "features/phone/recents_state.h"
#include "tools/fake_service/fake_service.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace velquin {
namespace {

constexpr int kContacts = 10000;
constexpr int kRecentCalls = 300;
// What is typed starts with these digits, which no number in the book or
// the history holds, so nothing matches from the third key on.
const QString kAbsent = QStringLiteral("999");

// Deterministic, so every run types against the same book.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    int next(int bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
    }
};

// A country code and the national digits that follow it.
struct Country {
    const char* code;
    int nationalDigits;
};
constexpr Country kCountries[] = {{"1", 10},  {"1", 10},  {"1", 10},  {"44", 10}, {"49", 11},
                                  {"33", 9},  {"34", 9},  {"39", 10}, {"61", 9},  {"81", 10},
                                  {"91", 10}, {"55", 11}, {"52", 10}, {"31", 9},  {"353", 9}};

// An E.164 number that does not hold the absent digits.
QString e164(Lcg& random) {
    for (;;) {
        const Country& c = kCountries[random.next(static_cast<int>(std::size(kCountries)))];
        QString n = QStringLiteral("+") + QLatin1String(c.code);
        n += QChar(u'1' + random.next(9)); // no trunk zero
        for (int i = 1; i < c.nationalDigits; ++i)
            n += QChar(u'0' + random.next(10));
        if (!n.contains(kAbsent))
            return n;
    }
}

const char* const kFirst[] = {"Ada",  "Bruno", "Chloé", "Dmitri", "Emma", "Farid", "Grace", "Hiro",
                              "Inês", "Jonas", "Kavya", "Liam",   "Maya", "Noah",  "Olga",  "Pablo",
                              "Qin",  "Rosa",  "Sven",  "Tariq",  "Uma",  "Vera",  "Wen",   "Yusuf"};
const char* const kLast[] = {"Andersen", "Bauer",   "Costa",  "Dubois", "Evans",  "Fischer", "García",
                             "Hughes",   "Ivanova", "Jensen", "Kumar",  "López",  "Müller",  "Nakamura",
                             "O'Brien",  "Petrov",  "Rossi",  "Silva",  "Tanaka", "Weber",   "Zhang"};

// The server book as the cache holds it: digits for matching, the number
// as entered for showing, one in four contacts with a second number.
ContactsCacheState tenThousandContacts() {
    Lcg random;
    ContactsCacheState s;
    s.isLoaded = true;
    for (int i = 0; i < kContacts; ++i) {
        auto c = std::make_shared<CachedContact>();
        c->id = QStringLiteral("contact-%1").arg(i);
        c->displayName = QString::fromUtf8(kFirst[random.next(static_cast<int>(std::size(kFirst)))]) +
                         QLatin1Char(' ') +
                         QString::fromUtf8(kLast[random.next(static_cast<int>(std::size(kLast)))]);
        for (int n = 0; n < (i % 4 == 0 ? 2 : 1); ++n) {
            const QString number = e164(random);
            c->originalPhoneNumbers << number;
            c->phoneNumbers << PhoneNumberService::digitsOf(number);
        }
        c->isFromServer = true;
        c->source = QStringLiteral("manual");
        indexCachedContact(c, s.phoneToContact, s.emailToContact, nullptr);
        s.serverContacts << c;
    }
    s.nameIndex = ContactNameIndex(s.serverContacts);
    return s;
}

// Ten pages of history, half of the calls to people in the book.
std::vector<CallHistoryItem> recentCalls(const ContactsCacheState& book) {
    Lcg random;
    random.state = 7;
    std::vector<CallHistoryItem> calls;
    for (int i = 0; i < kRecentCalls; ++i) {
        CallHistoryItem c;
        c.callSessionId = QStringLiteral("call-%1").arg(i);
        c.direction = i % 2 ? QStringLiteral("inbound") : QStringLiteral("outbound");
        const QString number =
            i % 2 ? book.serverContacts.at(random.next(kContacts))->originalPhoneNumbers.first()
                  : e164(random);
        (c.isInbound() ? c.fromPhone : c.toPhone) = number;
        c.status = QStringLiteral("completed");
        c.conversationType = QStringLiteral("pstn");
        calls.push_back(std::move(c));
    }
    return calls;
}

// The next number typed: the absent digits, then nine that differ from
// every number typed before.
QString typedNumber(int n) {
    return kAbsent + QStringLiteral("%1").arg(n % 1000000000, 9, 10, QLatin1Char('0'));
}

void BM_KeypadSuggestions10kNoMatch(benchmark::State& state) {
    const ContactsCacheState book = tenThousandContacts();
    const std::vector<CallHistoryItem> recents = recentCalls(book);
    int n = 0;
    int length = 3;
    QString number = typedNumber(n);
    for (auto _ : state) {
        const auto found = keypadSuggestionsFor(number.left(length), book, recents);
        benchmark::DoNotOptimize(found.data());
        if (!found.empty()) {
            state.SkipWithError("a suggestion matched");
            break;
        }
        if (++length > number.size()) {
            number = typedNumber(++n);
            length = 3;
        }
    }
}
BENCHMARK(BM_KeypadSuggestions10kNoMatch)->Unit(benchmark::kMillisecond);

// The book and the history as their notifiers hold them once loaded.
class LoadedBook : public ContactsCacheService {
public:
    explicit LoadedBook(ContactsCacheState s)
        : ContactsCacheService(std::make_shared<InMemoryPreferences>(), {}) {
        setState(std::move(s));
    }
};

class LoadedRecents : public RecentsNotifier {
public:
    explicit LoadedRecents(std::vector<CallHistoryItem> calls) : RecentsNotifier(nullptr) {
        RecentsState s;
        s.items = std::move(calls);
        s.hasLoadedOnce = true;
        setState(std::move(s));
    }
};

// The keypad of the phone destination in a 1280 by 800 window. The plans
// never load, so no key starts a rate lookup, and the stand-in answers
// whatever else is asked without leaving the machine.
struct KeypadPage {
    fake::FakeService service;
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    KeypadView* keypad;

    KeypadPage(const ContactsCacheState& book, const std::vector<CallHistoryItem>& recents) {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferences>()),
            secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>()),
            contactsCacheProvider.overrideWith([book](Ref&) { return std::make_shared<LoadedBook>(book); }),
            recentsProvider.overrideWith(
                [recents](Ref&) { return std::make_shared<LoadedRecents>(recents); }),
            registeredNumbersProvider.overrideWithValue(RegisteredNumbersData{}),
            aiNumbersProvider.overrideWithValue(AINumbersData{}),
            subscriptionsProvider.overrideWith([](Ref&) -> QCoro::Task<SubscriptionsData> {
                throw std::runtime_error("plans unavailable");
                co_return SubscriptionsData{};
            }),
        });
        bench::prepareWindow(window, QSize(1280, 800));
        keypad = new KeypadView(&window);
        keypad->setContainer(container.get());
        keypad->setGeometry(window.rect());
        window.show();
        QApplication::processEvents();
    }
    void clear() {
        while (!keypad->rawNumber().isEmpty())
            keypad->backspace();
        // Each typed prefix is kept per container; dropped, the next number's
        // keys compute theirs again as a first typing does.
        container->invalidateFamily(keypadSuggestionsProvider);
        QApplication::processEvents();
    }
};

void BM_KeypadKeyPress10kNoMatch(benchmark::State& state) {
    auto init = PhoneNumberService::init();
    const ContactsCacheState book = tenThousandContacts();
    KeypadPage page(book, recentCalls(book));
    // The book is the keypad's: digits of a saved number bring a suggestion.
    for (const QChar digit : book.serverContacts.first()->phoneNumbers.first().left(5))
        page.keypad->pressKey(digit);
    QApplication::processEvents();
    if (!page.keypad->suggestions()->isVisible()) {
        state.SkipWithError("the keypad does not read the book");
        return;
    }
    int n = 0;
    QString number;
    const auto start = [&] {
        page.clear();
        number = typedNumber(n++);
        // The first two keys suggest nothing.
        page.keypad->pressKey(number[0]);
        page.keypad->pressKey(number[1]);
        QApplication::processEvents();
    };
    start();
    for (auto _ : state) {
        page.keypad->pressKey(number[page.keypad->rawNumber().size()]);
        // The repaint the key asked for runs with the other events it posted.
        QApplication::processEvents();
        if (page.keypad->rawNumber().size() == number.size()) {
            state.PauseTiming();
            start();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_KeypadKeyPress10kNoMatch)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
