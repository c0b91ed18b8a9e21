#include "core/logging/dev_log.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <vector>

namespace velquin {
namespace {

constexpr int kContacts = 10000;

// 10,000 contacts as the service sends them: two numbers in mixed forms, one
// e-mail, a two-word name.
std::vector<ServerContact> addressBook() {
    std::vector<ServerContact> contacts;
    contacts.reserve(kContacts);
    for (int i = 0; i < kContacts; ++i) {
        ServerContact c;
        c.contactId = QStringLiteral("contact-%1").arg(i);
        c.displayName = QStringLiteral("Person%1 Family%2").arg(i).arg(i % 97);
        c.phoneNumbers.push_back(
            {QStringLiteral("+1 (212) 5%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("mobile")});
        c.phoneNumbers.push_back(
            {QStringLiteral("303-4%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("work")});
        c.emails.push_back({QStringLiteral("person%1@example.org").arg(i), QStringLiteral("work")});
        contacts.push_back(std::move(c));
    }
    return contacts;
}

// The phone library loads its country data on a worker thread; until it is
// ready every number shows as it came, without the library.
void readyPhoneLibrary() {
    auto init = PhoneNumberService::init();
    while (!PhoneNumberService::isReady()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

std::shared_ptr<ContactsCacheService> openCache() {
    auto prefs = std::make_shared<InMemoryPreferences>();
    auto cache = ContactsCacheService::create(
        prefs, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("bench-user"); });
    // Everything is synchronous here: the in-memory store never waits.
    auto loaded = cache->cacheLoaded();
    return cache;
}

// The merge of a fetched book of 10,000 over the previous one, together with
// the release of the previous book, which waits for the next turn of the
// event loop: the time counts both, the counters each.
void BM_ContactsMerge10k(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    const auto contacts = addressBook();
    auto cache = openCache();
    auto first = cache->mergeServerContacts(contacts, std::nullopt);
    QCoreApplication::processEvents();
    double callMs = 0;
    double releaseMs = 0;
    for (auto _ : state) {
        // The caller hands over the list it fetched; making the copy is not the merge's work.
        state.PauseTiming();
        std::vector<ServerContact> fetched = contacts;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        auto merge = cache->mergeServerContacts(std::move(fetched), std::nullopt);
        callMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        QCoreApplication::processEvents();
        releaseMs += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(cache->state().phoneToContact.size());
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
    state.counters["merge_call_ms"] = benchmark::Counter(callMs, benchmark::Counter::kAvgIterations);
    state.counters["release_ms"] = benchmark::Counter(releaseMs, benchmark::Counter::kAvgIterations);
    setLocalDevLogWriter({});
}
BENCHMARK(BM_ContactsMerge10k)->Unit(benchmark::kMillisecond);

void BM_ContactsLookupByPhone(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    auto cache = openCache();
    auto merge = cache->mergeServerContacts(addressBook(), std::nullopt);
    QStringList numbers;
    for (int i = 0; i < 1000; ++i) {
        numbers << QStringLiteral("212 5%1").arg((i * 7919) % kContacts, 6, 10, QLatin1Char('0'));
    }
    qsizetype at = 0;
    for (auto _ : state) {
        const ContactLookupResult r = cache->lookupByPhone(numbers[at]);
        benchmark::DoNotOptimize(r.contactId);
        at = (at + 1) % numbers.size();
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_ContactsLookupByPhone)->Unit(benchmark::kMicrosecond);

// Numbers of nobody in UK, US and German forms, each looked up for the first
// time: formatted for display through the phone library. Typed with spaces
// or brackets, or as the service sends them (E.164: the formatter formats
// every digit).
void lookUpUnknownNumbersFirstSeen(benchmark::State& state, bool e164) {
    constexpr int kNumbers = 30000;
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    readyPhoneLibrary();
    auto cache = openCache();
    auto merge = cache->mergeServerContacts(addressBook(), std::nullopt);
    // Display forms are remembered for the process: a later run takes numbers of its own.
    static int run = 0;
    const int first = kNumbers * run++;
    QStringList numbers;
    numbers.reserve(kNumbers);
    for (int i = first; i < first + kNumbers; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        switch (i % 3) {
        case 0:
            numbers << (e164 ? QStringLiteral("+442079%1") : QStringLiteral("+44 20 79%1")).arg(n);
            break;
        case 1:
            numbers << (e164 ? QStringLiteral("+14155%1") : QStringLiteral("(415) 5%1")).arg(n);
            break;
        default:
            numbers << (e164 ? QStringLiteral("+4930123%1") : QStringLiteral("+49 30 123%1")).arg(n);
            break;
        }
    }
    qsizetype at = 0;
    for (auto _ : state) {
        const ContactLookupResult r = cache->lookupByPhone(numbers[at++]);
        benchmark::DoNotOptimize(r.displayName);
    }
    setLocalDevLogWriter({});
}
void BM_ContactsLookupUnknownNumberFirstSeen(benchmark::State& state) {
    lookUpUnknownNumbersFirstSeen(state, false);
}
BENCHMARK(BM_ContactsLookupUnknownNumberFirstSeen)->Unit(benchmark::kMicrosecond)->Iterations(30000);
void BM_ContactsLookupUnknownE164NumberFirstSeen(benchmark::State& state) {
    lookUpUnknownNumbersFirstSeen(state, true);
}
BENCHMARK(BM_ContactsLookupUnknownE164NumberFirstSeen)->Unit(benchmark::kMicrosecond)->Iterations(30000);

// The same number of nobody again and again: its display form is remembered.
void BM_ContactsLookupUnknownNumberRepeated(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    readyPhoneLibrary();
    auto cache = openCache();
    auto merge = cache->mergeServerContacts(addressBook(), std::nullopt);
    const QString number = QStringLiteral("+44 20 7946 0958");
    for (auto _ : state) {
        const ContactLookupResult r = cache->lookupByPhone(number);
        benchmark::DoNotOptimize(r.displayName);
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_ContactsLookupUnknownNumberRepeated)->Unit(benchmark::kMicrosecond);

void BM_ContactsSearchByName(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    auto cache = openCache();
    auto merge = cache->mergeServerContacts(addressBook(), std::nullopt);
    // A rare name walks the whole list; a common one stops at ten.
    const QString query = state.range(0) == 0 ? QStringLiteral("person9999 ") : QStringLiteral("family1");
    for (auto _ : state) {
        const CachedContactList found = cache->searchByNameOrPhone(query);
        benchmark::DoNotOptimize(found.size());
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_ContactsSearchByName)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velquin
