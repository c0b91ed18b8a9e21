/*
 * Keeps the stack of open pages and carries each navigation through the same steps: resolve the
 * location, record an entry under a fresh id, change the stack, complete the entries that left,
 * then tell everyone. Guards, encoded extras and awaited results are kept in maps keyed by entry
 * id, so an entry leaving the stack must pass through complete() to release them. Results reach
 * waiting coroutines through the event loop while an application object exists, whereas observers
 * and signals are served synchronously by notify(). Because those receivers may navigate again,
 * notify() queues changes instead of nesting, and the stack can already have moved on when a
 * navigating call returns.
 */
#include "core/router/app_router.h"

#include "core/auth/session_presence.h"
#include "core/logging/dev_log.h"
#include "core/router/post_auth_gate.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace velquin {

// Shared between the coroutine that awaits a page's result and the router that supplies it.
struct AppRouter::ResultSlot {
    bool done = false;
    std::optional<QVariant> value;
    std::vector<std::coroutine_handle<>> waiters;
    // The first call wins and later ones are ignored. The value is stored before any waiter
    // resumes, because resumed code reads it straight away.
    void finish(std::optional<QVariant> v) {
        if (done) {
            return;
        }
        done = true;
        value = std::move(v);
        auto ws = std::move(waiters);
        for (auto h : ws) {
            h.resume();
        }
    }
};

AppRouter& AppRouter::instance() {
    static AppRouter* router = new AppRouter();
    return *router;
}

AppRouter::~AppRouter() {
    // Callers waiting on a pushed page never wait on a gone router.
    auto results = std::move(results_);
    results_.clear();
    // Resumed directly rather than queued. The code after the wait in pushForResult() reads only
    // its slot, so it does not touch the router being destroyed.
    for (auto& [id, slot] : results) {
        slot->finish(std::nullopt);
    }
}

AppRouter::AppRouter() {
    // Every change of the signed-in flag or the pending destination re-runs
    // the redirects of the current location.
    connect(&SessionPresence::instance(), &SessionPresence::changed, this, [this] { refresh(); });
    connect(&PostAuthGate::instance(), &PostAuthGate::changed, this, [this] { refresh(); });
}

QString AppRouter::currentPath() const {
    return stack_.empty() ? QString() : stack_.back().state.path;
}

QString AppRouter::currentLocation() const {
    return stack_.empty() ? QString() : stack_.back().location;
}

QString AppRouter::currentRoutePattern() const {
    if (stack_.empty()) {
        return {};
    }
    const RouteEntry& top = stack_.back();
    if (!top.state.matchedPattern.isEmpty()) {
        return top.state.matchedPattern;
    }
    return top.state.path;
}

QVariant AppRouter::currentExtra() const {
    return stack_.empty() ? QVariant() : stack_.back().state.extra;
}

RouteEntry AppRouter::resolve(const QString& location, const QVariant& extra) const {
    // An owned source whose owner has died is not called, as it may read the dead owner; the width
    // is then NaN, the same as with no source.
    const bool sourceAlive = windowWidth_ && (!windowWidthOwned_ || windowWidthOwner_);
    return resolveRouteLocation(location, extra,
                                RouteResolutionContext{PostAuthGate::instance().pending(),
                                                       SessionPresence::instance().present(),
                                                       sourceAlive ? windowWidth_() : std::nan("")});
}

// Meant for entries about to enter the stack: it assigns the id and stores the encoded extra,
// which resolve() alone does not do.
RouteEntry AppRouter::recordEntry(RouteEntry entry) {
    entry.id = nextId_++;
    // Route information keeps the extra only through the codec.
    encodedExtras_[entry.id] = codec_.encode(entry.state.extra);
    if (entry.isError) {
        devWarn(QStringLiteral("No route for location"), QStringLiteral("Router"), std::nullopt,
                {{QStringLiteral("path"), entry.state.path}});
    }
    return entry;
}

void AppRouter::go(const QString& location, const QVariant& extra) {
    const QString previous = currentLocation();
    RouteEntry entry = recordEntry(resolve(location, extra));
    // The new stack is in place before the old entries complete. With entries 1, 2 and 3 open, go
    // leaves only entry 4, and callers waiting on the first three get no value.
    std::vector<RouteEntry> old = std::move(stack_);
    stack_.clear();
    stack_.push_back(std::move(entry));
    for (const RouteEntry& e : old) {
        complete(e.id, std::nullopt);
    }
    notify(RouteChange::Kind::go, previous);
}

void AppRouter::replace(const QString& location, const QVariant& extra) {
    if (stack_.empty()) {
        go(location, extra);
        return;
    }
    const QString previous = currentLocation();
    RouteEntry entry = recordEntry(resolve(location, extra));
    // The new page inherits whether its place was pushed, but not the id: the old page's guard is
    // dropped and its waiter gets none.
    entry.pushed = stack_.back().pushed;
    const quint64 old = stack_.back().id;
    stack_.back() = std::move(entry);
    complete(old, std::nullopt);
    // The pages below stay; the view shows the new top as after a go.
    notify(RouteChange::Kind::go, previous);
}

quint64 AppRouter::push(const QString& location, const QVariant& extra) {
    const QString previous = currentLocation();
    RouteEntry entry = recordEntry(resolve(location, extra));
    entry.pushed = true;
    const quint64 id = entry.id;
    stack_.push_back(std::move(entry));
    // Observers run inside this call and may navigate, so the entry can be gone again by the time
    // its id is returned.
    notify(RouteChange::Kind::push, previous);
    return id;
}

AppRouter::PopOutcome AppRouter::tryPop(const QVariant& result) {
    if (!canPop()) {
        return PopOutcome::nothingToPop;
    }
    const quint64 id = stack_.back().id;
    // The guard is asked before anything changes, so a refusal leaves the stack and the awaited
    // result as they were. A missing or empty guard allows the pop.
    if (auto guard = popGuards_.find(id); guard != popGuards_.end() && guard->second && !guard->second()) {
        return PopOutcome::refused;
    }
    const QString previous = currentLocation();
    stack_.pop_back();
    // An invalid QVariant counts as no result, so the waiter cannot tell it from a page that was
    // popped without one.
    complete(id, result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
    notify(RouteChange::Kind::pop, previous);
    return PopOutcome::popped;
}

void AppRouter::setWindowWidthSource(std::function<double()> source, QObject* owner) {
    windowWidth_ = std::move(source);
    windowWidthOwner_ = owner;
    windowWidthOwned_ = owner != nullptr;
}

void AppRouter::clearWindowWidthSource(QObject* owner) {
    // If view B has installed its source before view A clears its own, the owner is B and the
    // source stays. A source whose owner has died is cleared whoever asks, and one set without an
    // owner is left alone.
    if (windowWidthOwned_ && (windowWidthOwner_ == owner || !windowWidthOwner_)) {
        windowWidth_ = nullptr;
        windowWidthOwner_.clear();
        windowWidthOwned_ = false;
    }
}

bool AppRouter::removeRoute(quint64 id) {
    // The top entry is left to tryPop(), which asks its guard; no guard is asked here. Refusing a
    // single-entry stack also means this never empties it.
    if (stack_.size() < 2 || stack_.back().id == id) {
        return false;
    }
    auto it = std::find_if(stack_.begin(), stack_.end(), [id](const RouteEntry& e) { return e.id == id; });
    if (it == stack_.end()) {
        return false;
    }
    const QString previous = currentLocation();
    stack_.erase(it);
    complete(id, std::nullopt);
    notify(RouteChange::Kind::remove, previous);
    return true;
}

void AppRouter::setPopGuard(quint64 id, std::function<bool()> allowPop) {
    popGuards_[id] = std::move(allowPop);
}

void AppRouter::refresh() {
    if (stack_.empty()) {
        return;
    }
    const RouteEntry& top = stack_.back();
    if (!top.match && !top.isError) {
        return; // set without matching: nothing to re-run
    }
    const auto encoded = encodedExtras_.find(top.id);
    // The extra comes back through the codec, so redirects see its decoded form rather than the
    // object first passed in.
    const QVariant extra = encoded == encodedExtras_.end() ? QVariant() : codec_.decode(encoded->second);
    RouteEntry next = resolve(top.location, extra);
    // An unchanged outcome keeps the pages, their ids and their waiters. Otherwise the whole
    // stack, not just its top, gives way to one new entry.
    if (next.location == top.location && next.isError == top.isError) {
        return;
    }
    const QString previous = currentLocation();
    RouteEntry entry = recordEntry(std::move(next));
    std::vector<RouteEntry> old = std::move(stack_);
    stack_.clear();
    stack_.push_back(std::move(entry));
    for (const RouteEntry& e : old) {
        complete(e.id, std::nullopt);
    }
    notify(RouteChange::Kind::refresh, previous);
}

// Tells no observer and emits no signal. The entry has no route match, which is how refresh()
// recognises it and leaves it alone.
void AppRouter::setCurrent(const QString& path, const QString& pattern, const QVariant& extra) {
    std::vector<RouteEntry> old = std::move(stack_);
    stack_.clear();
    RouteEntry entry;
    entry.id = nextId_++;
    entry.location = path;
    entry.state.location = path;
    entry.state.path = path;
    entry.state.matchedPattern = pattern;
    entry.state.extra = extra;
    stack_.push_back(std::move(entry));
    for (const RouteEntry& e : old) {
        complete(e.id, std::nullopt);
    }
}

void AppRouter::resetForTests() {
    std::vector<RouteEntry> old = std::move(stack_);
    stack_.clear();
    for (const RouteEntry& e : old) {
        complete(e.id, std::nullopt);
    }
    // Hand the cleared entries' waiters their empty results now: a test that
    // ends here would leave them suspended, and their frames leaked.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    }
    // nextId_ is not reset, so an id held from before cannot name a later entry.
    popGuards_.clear();
    encodedExtras_.clear();
    codec_ = RouteExtraCodec();
    windowWidth_ = nullptr;
    windowWidthOwner_.clear();
    windowWidthOwned_ = false;
}

// Forgets everything held under the id and hands the value to a waiter, if there is one. The slot
// is taken out of the map first, so it can be completed only once from here.
void AppRouter::complete(quint64 id, std::optional<QVariant> value) {
    popGuards_.erase(id);
    encodedExtras_.erase(id);
    auto it = results_.find(id);
    if (it == results_.end()) {
        return;
    }
    std::shared_ptr<ResultSlot> slot = it->second;
    results_.erase(it);
    // Delivered from the event loop, once the navigation has been told to
    // everyone: never from inside pop or go, where the waiting caller's code
    // would run half-way through a navigation. The application object is
    // the context, so a result still arrives when the router has gone.
    QObject* context = QCoreApplication::instance();
    if (!context) {
        slot->finish(std::move(value));
        return;
    }
    QMetaObject::invokeMethod(
        context, [slot, value = std::move(value)]() mutable { slot->finish(std::move(value)); },
        Qt::QueuedConnection);
}

void AppRouter::notify(RouteChange::Kind kind, const QString& previous) {
    // The location is captured now, because by the time a queued change is told the stack may show
    // another page.
    pendingChanges_.push_back(RouteChange{kind, previous, currentLocation(), currentRoutePattern()});
    if (notifying_) {
        return; // the outer navigation tells this one in its turn
    }
    notifying_ = true;
    // Cleared however the telling ends, so a throwing observer cannot stop
    // every later navigation from being told.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{notifying_};
    while (!pendingChanges_.empty()) {
        // Observers and stack listeners may navigate again; their
        // navigations join the queue and settle before any location signal.
        std::vector<RouteChange> settled;
        // If an observer answers a move to A by going to B, all observers hear A and then B,
        // stackChanged is emitted once, and locationChanged follows for A and then B.
        do {
            while (!pendingChanges_.empty()) {
                const RouteChange change = pendingChanges_.front();
                pendingChanges_.pop_front();
                const auto observers = observers_;
                for (RouteObserver* o : observers) {
                    // An observer removed earlier in the round is skipped. The list holds plain
                    // pointers, so an observer must be removed before it is destroyed.
                    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) {
                        o->didChangeRoute(change);
                    }
                }
                settled.push_back(change);
            }
            Q_EMIT stackChanged();
        } while (!pendingChanges_.empty());
        for (const RouteChange& change : settled) {
            Q_EMIT locationChanged(change.location);
        }
    }
}

// The functions capture the router itself, so the source must not be used after the router is
// gone. Calling what listen returns ends that subscription.
RouteSource AppRouter::routeSource() {
    RouteSource source;
    source.currentFullPath = [this] { return currentRoutePattern(); };
    source.listen = [this](std::function<void()> listener) -> std::function<void()> {
        auto connection = connect(this, &AppRouter::locationChanged, this, [listener] { listener(); });
        return [connection] { QObject::disconnect(connection); };
    };
    return source;
}

void AppRouter::addObserver(RouteObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void AppRouter::removeObserver(RouteObserver* observer) {
    std::erase(observers_, observer);
}

QCoro::Task<std::optional<QVariant>> AppRouter::pushForResult(const QString& location,
                                                              const QVariant& extra) {
    auto slot = std::make_shared<ResultSlot>();
    const quint64 id = push(location, extra);
    // An entry that did not stay (an error page still stays) completes at once.
    if (std::none_of(stack_.begin(), stack_.end(), [id](const RouteEntry& e) { return e.id == id; })) {
        co_return std::nullopt;
    }
    results_[id] = slot;
    // A raw pointer: the frame's own shared pointer keeps the slot alive,
    // and a trivially destructible awaiter sidesteps GCC 12's awaiter
    // temporaries.
    struct Awaiter {
        ResultSlot* slot;
        bool await_ready() const noexcept { return slot->done; }
        void await_suspend(std::coroutine_handle<> h) { slot->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    co_await Awaiter{slot.get()};
    co_return slot->value;
}

} // namespace velquin
