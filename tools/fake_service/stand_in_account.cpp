#include "tools/fake_service/stand_in_account.h"

#include "tools/fake_service/stand_in_account_impl.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

namespace velquin::fake {

// UTC to the second: 0 gives "1970-01-01T00:00:00Z". gmtime_r fills a local tm, so handlers on
// several threads do not share a buffer.
std::string isoTime(std::time_t at) {
    char text[32];
    std::tm utc{};
    gmtime_r(&at, &utc);
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The date form of HTTP headers: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". tm_wday and tm_mon count
// from 0 and index the tables directly; tm_year counts from 1900.
std::string httpDate(std::time_t at) {
    // Spelt out: the process locale may name days in another language.
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// Relies on isoTime() starting with the ten characters of YYYY-MM-DD.
std::string isoDate(std::time_t at) {
    return isoTime(at).substr(0, 10);
}

// Gives one path segment, or empty text when the path is too short. For "/api/v1/me/profile",
// index 1 gives "me" and index 2 "profile".
std::string segment(const RecordedRequest& r, size_t index) {
    // Counted from "/api/v1": "me" is segment 1.
    size_t at = 0;
    // Each round steps past one slash, so index 1 takes three rounds: past the slashes before
    // "api", "v1" and "me".
    for (size_t i = 0; i <= index + 1; ++i) {
        at = r.path.find('/', at);
        if (at == std::string::npos) {
            return {};
        }
        ++at;
    }
    const size_t end = r.path.find('/', at);
    return r.path.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

ScriptedResponse ok(const Json& body) {
    return ScriptedResponse::json(200, body);
}

ScriptedResponse refusal(int status, const std::string& code, const std::string& error) {
    return ScriptedResponse::json(status, {{"code", code}, {"error", error}});
}

// The pointer leads into the list itself, so a caller can edit the item in place; adding to or
// erasing from the list can invalidate it. Null means no match or no array.
Json* findBy(Json& list, const std::string& key, const std::string& id) {
    if (!list.is_array()) {
        return nullptr;
    }
    for (Json& item : list) {
        // contains() comes first because operator[] on a mutable object would add the missing key
        // as null.
        if (item.is_object() && item.contains(key) && item[key].is_string() && item[key] == id) {
            return &item;
        }
    }
    return nullptr;
}

// Copies the items to keep into a new array and compares sizes, so every item with a matching id
// goes, and the result tells whether there was one.
bool eraseBy(Json& list, const std::string& key, const std::string& id) {
    const auto before = list.size();
    Json kept = Json::array();
    for (const Json& item : list) {
        if (!(item.is_object() && item.value(key, std::string()) == id)) {
            kept.push_back(item);
        }
    }
    list = std::move(kept);
    return list.size() != before;
}

// A shallow merge: a nested object replaces the old one whole, and a null is stored as null
// instead of removing the key. Keys in `fixed` keep their old value without an error.
void merge(Json& into, const Json& changes, std::initializer_list<const char*> fixed) {
    if (!changes.is_object()) {
        return;
    }
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (std::none_of(fixed.begin(), fixed.end(), [&](const char* key) { return it.key() == key; })) {
            into[it.key()] = it.value();
        }
    }
}

// The cursor is the offset of the next item as text. With 120 items and a limit of 50, the pages
// start at 0, 50 and 100; the first two carry the cursors "50" and "100", and the last has 20
// items and no cursor.
Json page(const Json& list, const RecordedRequest& r, const std::string& itemsKey,
          const std::string& cursorKey, int defaultLimit) {
    const std::string cursor = r.queryValue("cursor").value_or("");
    const std::string limitText = r.queryValue("limit").value_or("");
    size_t from = 0;
    size_t limit = static_cast<size_t>(defaultLimit);
    try {
        from = cursor.empty() ? 0 : std::stoul(cursor);
        // A limit of 0 becomes 1: an empty page would hand back the cursor it was asked with, and
        // a client following it would never finish.
        limit = limitText.empty() ? limit : std::max<size_t>(1, std::stoul(limitText));
    } catch (const std::exception&) {
        // A cursor or limit that is no number starts past the end: an empty page without a cursor,
        // not an error.
        from = list.size();
    }
    Json items = Json::array();
    for (size_t i = from; i < list.size() && items.size() < limit; ++i) {
        items.push_back(list[i]);
    }
    Json out{{itemsKey, items}};
    if (from + items.size() < list.size()) {
        out[cursorKey] = std::to_string(from + items.size());
    }
    return out;
}

// Eight random bytes become 16 hex digits after the prefix, high half first: byte 0xa7 adds "a7".
std::string StandInAccount::Impl::randomToken(const std::string& prefix) {
    unsigned char raw[8];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        throw std::runtime_error("no random bytes");
    }
    static const char* hex = "0123456789abcdef";
    std::string out = prefix + "-";
    for (unsigned char c : raw) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// The state and routes are in place before the ticker starts, since its thread uses this object at
// once. With tickMs at 0 there is no thread, and the account moves on only through calls such as
// tick() and advanceClock().
StandInAccount::Impl::Impl(FakeService& s, Options o)
    : service(s), options(o), control(s), origin(s.origin()) {
    // A long session by hand must not grow the log without end.
    service.limitRequestLog(5000);
    load();
    install();
    if (options.tickMs > 0) {
        ticker = std::thread([this] {
            std::unique_lock lock(tickMutex);
            // wait_for returns false when the interval passes, which runs a tick, and true once
            // `stopping` is set, which ends the loop.
            while (!tickCv.wait_for(lock, std::chrono::milliseconds(options.tickMs),
                                    [this] { return stopping; })) {
                // Not held during the tick, so the destructor can set `stopping` without waiting
                // for a tick to end.
                lock.unlock();
                tick();
                lock.lock();
            }
        });
    }
}

StandInAccount::Impl::~Impl() {
    // From here on the service refuses what the account would have answered;
    // a route under way ends first.
    service.onFront([](const RecordedRequest&) {
        return std::optional(refusal(503, "stand_in_gone", "The stand-in account has ended"));
    });
    control.clear();
    { std::lock_guard lock(mutex); }
    {
        // Set under the ticker's mutex, so the change cannot fall between its check of the flag
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(tickMutex);
        stopping = true;
    }
    tickCv.notify_all();
    if (ticker.joinable()) {
        ticker.join();
    }
    for (std::thread& t : callThreads) {
        t.join();
    }
    control.clear();
}

// Wraps a route with the token check, the account's mutex and the turning of exceptions into a
// 400. The handler holds a bare `this`, so the service must stop calling it before the Impl goes.
void StandInAccount::Impl::route(const std::string& method, const std::string& path, Route fn,
                                 bool signedIn) {
    service.onHandler(method, ServiceControl::servicePath(path),
                      [this, fn = std::move(fn), signedIn](const RecordedRequest& r) {
                          if (signedIn) {
                              // Any token the account ever issued holds: the stand-in may be
                              // restarted under a client that kept its session.
                              const std::string auth = r.header("authorization").value_or("");
                              // rfind from position 0 is a starts-with test. A missing header
                              // reads as empty text and gets the 401 too.
                              if (auth.rfind("Bearer acc-", 0) != 0) {
                                  return refusal(401, "invalid_token", "Invalid or expired token");
                              }
                          }
                          std::lock_guard lock(mutex);
                          try {
                              // Nothing is rolled back when fn throws, so a route should check its
                              // input before it changes db.
                              return fn(r, db);
                          } catch (const std::exception& e) {
                              // A request the sample cannot take (a wrong shape): the service's 400.
                              return refusal(400, "invalid_request", e.what());
                          }
                      });
}

// Runs at the start and on each reset. Recomputing the offset also undoes earlier advanceClock()
// calls.
void StandInAccount::Impl::load() {
    std::lock_guard lock(mutex);
    const std::time_t real = std::time(nullptr);
    madeAt = options.startsAt != 0 ? options.startsAt : real;
    // The distance from real time to the account's: a start 600 seconds in the past gives -600,
    // and no set start gives 0.
    clockOffset = madeAt - real;
    db = sampleAccount(madeAt, origin, options.contacts);
    serial = 0;
    exports.clear();
    avatars.clear();
}

void StandInAccount::Impl::install() {
    settings = std::make_unique<testing::SettingsStandIn>();
    security = std::make_unique<testing::SecurityStandIn>();
    integrations = std::make_unique<testing::IntegrationsStandIn>(*settings);
    sms = std::make_unique<testing::SmsStandIn>();
    voice = std::make_unique<testing::VoiceStandIn>(*settings);
    // A path the service does not know, told apart from an id it does not know.
    {
        std::lock_guard lock(unansweredMutex);
        unanswered.clear();
    }
    service.onUnmatched([this](const RecordedRequest& r) {
        {
            // Guarded apart from the account's state, as unmatched requests do not go through
            // route() and its lock.
            std::lock_guard lock(unansweredMutex);
            unanswered.push_back(r.method + " " + r.path);
        }
        return refusal(404, "no_such_route", "Not found");
    });
    for (const char* path : {"/apm/errors", "/apm/traces", "/apm/metrics", "/apm/logs"}) {
        publicRoute("POST", path, [](const RecordedRequest&, Json&) { return ok(); });
    }
    installProfile();
    installSettings();
    installAuth();
    installJobs();
    installBuild();
    installActivity();
    installPhone();
    installNumbersAndPlans();
    installCalls();
}

StandInAccount::StandInAccount(FakeService& service) : StandInAccount(service, Options{}) {}

// The service is kept by reference and used again during destruction, so it must outlive the
// account.
StandInAccount::StandInAccount(FakeService& service, Options options)
    : impl_(std::make_unique<Impl>(service, options)) {}

// Its routes answer from this account (and the stand-ins a reset left
// behind), so the service stops answering before any of them goes.
StandInAccount::~StandInAccount() {
    impl_->service.stop();
}

ServiceControl& StandInAccount::control() {
    return impl_->control;
}

void StandInAccount::reset() {
    impl_->control.clear();
    impl_->load();
    // Requests under way may still reach the stand-ins they started on; those
    // stay until the account ends.
    static std::mutex graveyardMutex;
    // shared_ptr<void> remembers how to delete what it was made from, so one list can hold all
    // five types.
    static std::vector<std::shared_ptr<void>> graveyard;
    {
        std::lock_guard lock(graveyardMutex);
        graveyard.emplace_back(std::shared_ptr<testing::SettingsStandIn>(std::move(impl_->settings)));
        graveyard.emplace_back(std::shared_ptr<testing::SecurityStandIn>(std::move(impl_->security)));
        graveyard.emplace_back(std::shared_ptr<testing::IntegrationsStandIn>(std::move(impl_->integrations)));
        graveyard.emplace_back(std::shared_ptr<testing::SmsStandIn>(std::move(impl_->sms)));
        graveyard.emplace_back(std::shared_ptr<testing::VoiceStandIn>(std::move(impl_->voice)));
    }
    impl_->install();
}

void StandInAccount::tick() {
    impl_->tick();
}

// Only records the outcome in the state; no review runs here. A reset replaces it along with the
// rest of the state.
void StandInAccount::reviewDocumentsAs(const std::string& outcome) {
    if (outcome != "approved" && outcome != "declined") {
        throw std::invalid_argument("a review ends \"approved\" or \"declined\"");
    }
    std::lock_guard lock(impl_->mutex);
    impl_->db["document_review"] = outcome;
}

std::string StandInAccount::advanceClock(long long seconds) {
    return impl_->advanceClock(static_cast<std::time_t>(seconds));
}

// Moves the clock and applies what has fallen due under one hold of the mutex, so no handler added
// through route() sees the new time with the old plans. Zero is refused like a negative step.
std::string StandInAccount::Impl::advanceClock(std::time_t seconds) {
    if (seconds <= 0) {
        throw std::invalid_argument("the clock only moves forward");
    }
    {
        std::lock_guard lock(mutex);
        clockOffset += seconds;
        // A set, so a group named by both a lapsed release and a plan change is still pushed once.
        std::set<std::string> changed;
        if (lapseDueReleases(db)) {
            changed.insert("phone_rental");
        }
        reviewDueDocuments(db);
        applyDuePlanChanges(db, changed);
        // One update a group, as an open client reloads a group once.
        for (const std::string& group : changed) {
            push("subscription_updated", {{"group", group}});
        }
    }
    // Call tasks whose start has come are queued, running ones move on.
    tick();
    return now();
}

std::string StandInAccount::ring(const std::string& from, const std::string& name) {
    return impl_->ring(from, name);
}

bool StandInAccount::dropFarEnd(const std::string& callId) {
    std::shared_ptr<CallFarEnd> far;
    {
        std::lock_guard lock(impl_->mutex);
        const auto it = impl_->calls.find(callId);
        if (it == impl_->calls.end()) {
            return false;
        }
        // The copied shared_ptr keeps the far end alive after the lock is released, even if the
        // call leaves the map before vanish() runs.
        far = it->second;
    }
    far->vanish();
    return true;
}

Json StandInAccount::state(const std::string& part) const {
    if (part == "profile") {
        std::lock_guard lock(impl_->settings->mutex);
        return impl_->settings->profile;
    }
    std::lock_guard lock(impl_->mutex);
    return impl_->db.value(part, Json());
}

// The edit runs under the mutex, so the reference must not be kept after it returns.
void StandInAccount::change(const std::function<void(Json& state)>& edit) {
    std::lock_guard lock(impl_->mutex);
    edit(impl_->db);
}

namespace {

// Gathers string values at any depth, but not object keys, numbers or booleans: {"plan": "free",
// "n": [1, "a"]} adds "free" and "a".
void collectTexts(const Json& body, std::set<std::string>& out) {
    if (body.is_string()) {
        out.insert(body.get<std::string>());
    } else if (body.is_structured()) {
        for (const Json& v : body) {
            collectTexts(v, out);
        }
    }
}

} // namespace

// Reads the state as it stands now, so texts changed since the start are included.
std::set<std::string> StandInAccount::sampleTexts() const {
    std::set<std::string> out;
    {
        std::lock_guard lock(impl_->mutex);
        collectTexts(impl_->db, out);
    }
    collectTexts(state("profile"), out);
    // What the routes and the per-area stand-ins answer of their own.
    // (the feeds' rows of the call tasks),
    out.insert({kJobCategory, "job"});
    collectTexts(testing::VoiceStandIn::catalogue(), out);
    collectTexts(testing::IntegrationsStandIn::sampleAssistantTools(), out);
    return out;
}

// A copy of the unmatched requests since the last install(), as method and path, one entry per
// request with repeats kept.
std::vector<std::string> StandInAccount::unanswered() const {
    std::lock_guard lock(impl_->unansweredMutex);
    return impl_->unanswered;
}

} // namespace velquin::fake
