/*
 * Puts scripted rules before and behind a fake service's routes, so that tests can fail, delay,
 * hold or empty its answers. Calls such as fail() and hold() become a Rule in the shared State.
 * The front hook looks up the newest matching rule for a request and may wait, sleep or answer in
 * the route's place, while the back hook empties the route's own answer. One mutex guards the
 * rules, the counts and the event ids, and one condition variable links held requests with
 * release() and waitForHeld(). The hooks share ownership of the State, so it can outlive the
 * control.
 */
#include "tools/fake_service/stand_in_control.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace velquin::fake {

namespace {

// How many pushed events a reconnecting stream can resume from.
constexpr size_t kKeptEvents = 200;

// Shared between a stored rule and the copies that held requests work on, so opening it still
// reaches them after the rule has left the vector.
struct Gate {
    bool open = false;
};

struct Rule {
    std::string method;
    std::string path;
    ControlledAnswer answer;
    int left = 0;       // requests the rule still takes; 0: unlimited
    bool spent = false; // a counted hold that took its requests, kept until released
    std::shared_ptr<Gate> gate;
};

// Compares the text exactly, without wildcards: a hold set for "*" is not released by naming
// "GET".
bool sameRule(const Rule& rule, const std::string& method, const std::string& path) {
    return rule.method == method && rule.path == path;
}

} // namespace

struct ServiceControl::State {
    mutable std::mutex mutex;
    mutable std::condition_variable cv;
    std::vector<Rule> rules;
    // Requests waiting on a hold, by the rule's method and path.
    std::map<std::pair<std::string, std::string>, int> waiting;
    long long nextEventId = 1;
    bool stopping = false;

    // The caller holds the mutex. Spent holds are skipped, so an older rule takes over: after
    // fail() and then hold() with times 1 on one route, the first request waits and the second
    // gets the failure.
    std::vector<Rule>::reverse_iterator latest(const RecordedRequest& request) {
        return std::find_if(rules.rbegin(), rules.rend(), [&](const Rule& r) {
            return !r.spent && (r.method == "*" || r.method == request.method) &&
                   routeMatches(r.path, request.path);
        });
    }

    std::optional<ScriptedResponse> front(const RecordedRequest& request) {
        std::unique_lock lock(mutex);
        const auto it = latest(request);
        // An emptying rule lets the route answer and is taken behind it.
        if (it == rules.rend() || it->answer.emptied) {
            return std::nullopt;
        }
        // A copy, because the erase below, or rules added by other threads during the wait, would
        // invalidate the iterator.
        const Rule rule = *it;
        if (it->left > 0 && --it->left == 0) {
            if (rule.answer.hold) {
                // Erasing the rule here would leave release() no way to reach the gate this
                // request is about to wait on.
                it->spent = true;
            } else {
                // The base() of a reverse iterator lies one element past it, so the base() of the
                // next one is the element itself.
                rules.erase(std::next(it).base());
            }
        }
        if (rule.answer.hold) {
            const auto key = std::make_pair(rule.method, rule.path);
            ++waiting[key];
            // Wakes waitForHeld(), which watches the count just raised.
            cv.notify_all();
            // The wait gives up the mutex, so release() and other requests can go on meanwhile.
            cv.wait(lock, [&] { return rule.gate->open || stopping; });
            --waiting[key];
            cv.notify_all();
        }
        // Sleeping with the mutex held would stall the other requests that pass through this hook.
        lock.unlock();
        if (rule.answer.delayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(rule.answer.delayMs));
        }
        if (!rule.answer.status) {
            return std::nullopt;
        }
        const nlohmann::json body = rule.answer.body.is_null()
                                        ? nlohmann::json{{"error", "The stand-in was told to refuse this"},
                                                         {"code", "stand_in_failure"}}
                                        : rule.answer.body;
        return ScriptedResponse::json(*rule.answer.status, body);
    }

    void back(const RecordedRequest& request, ScriptedResponse& response) {
        {
            std::lock_guard lock(mutex);
            const auto it = latest(request);
            if (it == rules.rend() || !it->answer.emptied) {
                return;
            }
            // Counted before the answer is inspected, so a failed or non-JSON answer also uses up
            // one of the rule's times.
            if (it->left > 0 && --it->left == 0) {
                rules.erase(std::next(it).base());
            }
        }
        if (response.status >= 300 || response.contentType != "application/json") {
            return;
        }
        // With exceptions turned off, a body that does not parse comes back discarded, and the
        // answer stays as it was.
        const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
        if (!body.is_discarded()) {
            response.body = emptied(body).dump();
        }
    }

    // The caller holds the mutex. The gates open before the rules are erased, since afterwards the
    // vector no longer leads to them.
    void openAll(const std::function<bool(const Rule&)>& which) {
        for (Rule& r : rules) {
            if (which(r)) {
                r.gate->open = true;
            }
        }
        std::erase_if(rules, which);
        cv.notify_all();
    }
};

// Recurses through objects but replaces an array whole: {"jobs": [1], "page": {"items": [2],
// "total": 3}} becomes {"jobs": [], "page": {"items": [], "total": 3}}. Numbers and texts keep
// their values.
nlohmann::json emptied(const nlohmann::json& body) {
    if (body.is_array()) {
        return nlohmann::json::array();
    }
    if (!body.is_object()) {
        return body;
    }
    nlohmann::json out = body;
    for (auto& [key, value] : out.items()) {
        if (value.is_array()) {
            value = nlohmann::json::array();
        } else if (value.is_object()) {
            value = emptied(value);
        }
    }
    return out;
}

std::string ServiceControl::servicePath(const std::string& path) {
    return path.rfind("/api/", 0) == 0 ? path : "/api/v1" + path;
}

ServiceControl::ServiceControl(FakeService& service) : state_(std::make_shared<State>()) {
    events_ = service.onEventStream("/api/v1/me/events/stream");
    events_->resumeOnly(true);
    // The hook holds the state, not the control: a request under way when the
    // control ends still finds it.
    service.onFront([state = state_](const RecordedRequest& r) { return state->front(r); });
    service.onBack(
        [state = state_](const RecordedRequest& r, ScriptedResponse& answer) { state->back(r, answer); });
}

ServiceControl::~ServiceControl() {
    std::lock_guard lock(state_->mutex);
    // Held requests wake through this flag and finish with their own copy of the rule; later
    // requests find no rules.
    state_->stopping = true;
    state_->rules.clear();
    state_->cv.notify_all();
}

void ServiceControl::answer(const std::string& method, const std::string& path, ControlledAnswer answer) {
    std::lock_guard lock(state_->mutex);
    // The path is stored in its full form, the same form that release() and held() build before
    // they compare.
    Rule rule{method, servicePath(path), std::move(answer), 0, false, std::make_shared<Gate>()};
    rule.left = rule.answer.times;
    state_->rules.push_back(std::move(rule));
}

void ServiceControl::fail(const std::string& method, const std::string& path, int status, int times) {
    // Designated initialisers must follow the order in which ControlledAnswer declares its fields.
    answer(method, path, {.status = status, .times = times});
}

void ServiceControl::delay(const std::string& method, const std::string& path, int ms, int times) {
    answer(method, path, {.delayMs = ms, .times = times});
}

void ServiceControl::hold(const std::string& method, const std::string& path, int times) {
    answer(method, path, {.hold = true, .times = times});
}

void ServiceControl::empty(const std::string& method, const std::string& path, int times) {
    answer(method, path, {.times = times, .emptied = true});
}

void ServiceControl::release(const std::string& method, const std::string& path) {
    std::lock_guard lock(state_->mutex);
    const std::string full = servicePath(path);
    // Only holds match, so a failure or a delay set for the same route stays in force.
    state_->openAll([&](const Rule& r) { return sameRule(r, method, full) && r.answer.hold; });
}

int ServiceControl::held(const std::string& method, const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->waiting.find({method, servicePath(path)});
    return it == state_->waiting.end() ? 0 : it->second;
}

bool ServiceControl::waitForHeld(const std::string& method, const std::string& path, int count,
                                 std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    const auto key = std::make_pair(method, servicePath(path));
    return state_->cv.wait_for(lock, timeout, [&] {
        const auto it = state_->waiting.find(key);
        return it != state_->waiting.end() && it->second >= count;
    });
}

void ServiceControl::clear() {
    std::lock_guard lock(state_->mutex);
    state_->openAll([](const Rule&) { return true; });
}

std::string ServiceControl::push(const std::string& type, const nlohmann::json& data) {
    long long id = 0;
    {
        std::lock_guard lock(state_->mutex);
        // Taken under the lock, so two threads pushing at once get different ids.
        id = state_->nextEventId++;
    }
    const std::string idText = std::to_string(id);
    const nlohmann::json payload = {{"type", type}, {"data", data}};
    // Texts from the account may hold any bytes a user typed.
    const std::string frame = "event: " + type + "\nid: " + idText + "\ndata: " +
                              payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
    events_->keepOne(idText, frame, kKeptEvents);
    events_->send(frame);
    return idText;
}

} // namespace velquin::fake
