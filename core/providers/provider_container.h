#pragma once

// Shared state for the whole module: providers create values lazily inside a
// container, track what they watch, rebuild when a dependency changes, and
// release timers and subscriptions when they are invalidated or the
// container goes away. Listeners are bound to a QObject's lifetime.
//
// A change is propagated in two steps: everything that depends on it is
// marked stale first, then what someone follows is rebuilt (each value after
// the values it watches) and only then are listeners told, once each. So a
// listener never sees a half-updated graph, and a value rebuilt to an equal
// one tells nobody.

#include "core/utils/broadcast.h"
#include "core/utils/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace velquin {

class ClockTimer;
class ProviderContainer;
class ProviderElementBase;
class Ref;

class ProviderBase {
public:
    explicit ProviderBase(QString name) : name_(std::move(name)) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const QString& name() const { return name_; }
    // The family this provider is a member of, or null.
    const void* family() const { return family_; }
    void setFamily(const void* family) { family_ = family; }
    // Set on members of an auto-disposing family: how long the value may stay
    // unwatched and unread before the container drops it.
    std::optional<qint64> idleDisposeMs() const { return idleDisposeMs_; }
    void setIdleDisposeMs(std::optional<qint64> ms) { idleDisposeMs_ = ms; }

    virtual std::unique_ptr<ProviderElementBase> createElement(ProviderContainer& container) const = 0;

private:
    QString name_;
    const void* family_ = nullptr;
    std::optional<qint64> idleDisposeMs_;
};

// Replaces how one provider builds its value inside one container (tests).
struct ProviderOverride {
    const ProviderBase* provider;
    std::function<std::unique_ptr<ProviderElementBase>(ProviderContainer&)> make;
};

template <typename T>
concept EqualityComparable = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
};

class ProviderElementBase {
public:
    ProviderElementBase(ProviderContainer& container, const ProviderBase& provider);
    virtual ~ProviderElementBase();

    ProviderContainer& container() const { return *container_; }
    const ProviderBase& provider() const { return *provider_; }

    // Builds the value when there is none, after bringing a value marked
    // stale up to date.
    void ensureBuilt();
    // Drops the value and everything the build set up; rebuilds at once when
    // someone follows it, else at the next read.
    void invalidate();
    void dispose();

    quint64 addListener(std::function<void()> fn);
    void removeListener(quint64 id);
    bool hasListener(quint64 id) const;
    bool hasListeners() const { return !listeners_.empty(); }

    // Called by subclasses after the value changed.
    void notifyChanged();

    QObject* lifetime();
    void addDisposer(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
    void addDependency(ProviderElementBase* dependency);
    quint64 generation() const { return generation_; }
    // Expires when this element is destroyed (the container ended or dropped it).
    std::weak_ptr<bool> lifeToken() const { return lifeToken_; }

protected:
    virtual void build(Ref& ref) = 0;
    virtual void clearValue() = 0;
    // Around a rebuild caused by a dependency: keep the old value, then say
    // whether the new one equals it (only values that can be compared).
    virtual void keepForComparison() {}
    virtual bool equalsKept() { return false; }
    // Someone awaits the value without listening (a future being awaited).
    virtual bool hasWaiters() const { return false; }
    // Called by subclasses when the last waiter was served.
    void waitersDone();
    // True inside clearValue when a watched value changed (a reload), false
    // when the value itself was invalidated (a refresh).
    bool clearingForDependency() const { return clearingForDependency_; }

private:
    void tearDown();
    void notifyListenersOnly();
    // Rebuilds a stale value when a value it watches changed.
    void refreshStale();
    // Drops a stale value nobody follows; it is built again when read.
    void dropStale();
    // Listened to, awaited, or watched by something that is.
    bool isFollowed() const;
    bool isIdle() const;

    ProviderContainer* container_;
    const ProviderBase* provider_;
    bool clearingForDependency_ = false;
    bool built_ = false;
    bool building_ = false;
    bool disposed_ = false;
    bool stale_ = false;
    quint64 generation_ = 0;
    // Change counter of the container when this value was last built, last
    // changed and last told to its listeners.
    quint64 builtAt_ = 0;
    quint64 changedAt_ = 0;
    quint64 notifiedAt_ = 0;
    qint64 lastUsedMs_ = 0;
    std::shared_ptr<bool> lifeToken_ = std::make_shared<bool>(true);
    std::vector<std::function<void()>> disposers_;
    std::unique_ptr<QObject> lifetime_;
    std::set<ProviderElementBase*> dependencies_;
    std::set<ProviderElementBase*> dependents_;
    struct Listener {
        quint64 id;
        std::shared_ptr<std::function<void()>> fn;
    };
    std::vector<Listener> listeners_;
    quint64 nextListener_ = 1;

    friend class ProviderContainer;
};

// A handle on one listener; closing it stops the calls. Dropping the handle
// leaves the listener in place until its owner goes (for ever without an
// owner), so a discarded one is a warning.
class [[nodiscard]] ProviderSubscription {
public:
    ProviderSubscription() = default;
    ProviderSubscription(std::weak_ptr<bool> alive, ProviderElementBase* element, quint64 id)
        : alive_(std::move(alive)), element_(element), id_(id) {}
    void close();
    bool isOpen() const { return id_ != 0 && !alive_.expired() && element_->hasListener(id_); }

private:
    std::weak_ptr<bool> alive_;
    ProviderElementBase* element_ = nullptr;
    quint64 id_ = 0;
};

class ProviderContainer {
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {});
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    // The current value; builds it on first use.
    template <typename P> decltype(auto) read(const P& provider) { return element(provider).value(); }

    // Calls fn with every later value while owner lives (and the current one
    // first when fireImmediately is set). Builds the value first, so what it
    // watches is known and its changes reach fn.
    template <typename P, typename F>
    ProviderSubscription listen(const P& provider, QObject* owner, F fn, bool fireImmediately = false) {
        auto& el = element(provider);
        el.ensureBuilt();
        auto* raw = &el;
        const quint64 id = el.addListener([raw, fn]() mutable { fn(raw->value()); });
        ProviderSubscription subscription(el.lifeToken(), raw, id);
        if (owner) {
            std::weak_ptr<bool> life = el.lifeToken();
            QObject::connect(owner, &QObject::destroyed, owner, [life, raw, id]() {
                if (!life.expired()) {
                    raw->removeListener(id);
                }
            });
        }
        if (fireImmediately) {
            fn(el.value());
        }
        return subscription;
    }

    // listen with the current value first: what a widget uses to follow a value.
    template <typename P, typename F> ProviderSubscription watch(const P& provider, QObject* owner, F fn) {
        return listen(provider, owner, std::move(fn), true);
    }

    void invalidate(const ProviderBase& provider);
    // Every built member of a family.
    template <typename F> void invalidateFamily(const F& family) { invalidateFamilyKey(&family); }
    template <typename P> decltype(auto) refresh(const P& provider) {
        invalidate(provider);
        return read(provider);
    }

    bool exists(const ProviderBase& provider) const { return elements_.count(&provider) > 0; }

    template <typename P> typename P::ElementType& element(const P& provider) {
        return static_cast<typename P::ElementType&>(elementFor(provider));
    }

    ProviderElementBase& elementFor(const ProviderBase& provider);

private:
    friend class ProviderElementBase;

    void invalidateFamilyKey(const void* family);
    quint64 nextChange() { return ++changes_; }
    // The two steps of a change: mark, then rebuild and tell.
    void invalidateElement(ProviderElementBase& element);
    void valueChanged(ProviderElementBase& element);
    void markDependentsStale(ProviderElementBase& element);
    void flush();
    // Auto-disposing family members.
    void touch(ProviderElementBase& element);
    void scheduleSweep(qint64 inMs);
    void sweep();

    std::map<const ProviderBase*, std::unique_ptr<ProviderElementBase>> elements_;
    std::vector<ProviderElementBase*> creationOrder_;
    std::map<const ProviderBase*, ProviderOverride> overrides_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    quint64 changes_ = 0;
    // Changed or marked elements not yet flushed, in marking order.
    std::vector<ProviderElementBase*> pending_;
    bool flushing_ = false;
    bool sweeping_ = false;
    std::unique_ptr<QObject> sweepContext_;
    ClockTimer* sweepTimer_ = nullptr;
    qint64 sweepDueMs_ = 0;
};

// Given to every create function: read or watch other providers, register
// clean-up, and own timers and connections through lifetime().
class Ref {
public:
    explicit Ref(ProviderElementBase& self) : self_(self) {}

    template <typename P> decltype(auto) watch(const P& provider) {
        auto& el = self_.container().element(provider);
        self_.addDependency(&el);
        return el.value();
    }

    template <typename P> decltype(auto) read(const P& provider) { return self_.container().read(provider); }

    template <typename P, typename F> void listen(const P& provider, F fn) {
        auto subscription = self_.container().listen(provider, nullptr, std::move(fn));
        onDispose([subscription]() mutable { subscription.close(); });
    }

    void onDispose(std::function<void()> fn) { self_.addDisposer(std::move(fn)); }
    void invalidateSelf() { self_.invalidate(); }
    // Destroyed when this value is invalidated or the container goes away:
    // parent timers to it and use it as the context of connections.
    QObject* lifetime() { return self_.lifetime(); }
    ProviderContainer& container() { return self_.container(); }

private:
    ProviderElementBase& self_;
};

// ---- plain providers -----------------------------------------------------

template <typename T> class ValueElement : public ProviderElementBase {
public:
    using ProviderElementBase::ProviderElementBase;

    const T& value() {
        ensureBuilt();
        return *value_;
    }

    void setValue(T next) {
        if constexpr (EqualityComparable<T>) {
            if (value_ && *value_ == next) {
                return;
            }
        }
        value_ = std::move(next);
        notifyChanged();
    }

protected:
    void clearValue() override { value_.reset(); }
    void keepForComparison() override {
        if constexpr (EqualityComparable<T>) {
            kept_ = std::move(value_);
        }
    }
    bool equalsKept() override {
        if constexpr (EqualityComparable<T>) {
            const bool same = kept_ && value_ && *kept_ == *value_;
            kept_.reset();
            return same;
        } else {
            return false;
        }
    }
    void assign(T v) { value_ = std::move(v); }
    std::optional<T> value_;

private:
    std::optional<T> kept_;
};

// A value built by a create function from a Ref.
template <typename T> class CreatedValueElement : public ValueElement<T> {
public:
    using Create = std::function<T(Ref&)>;
    CreatedValueElement(ProviderContainer& c, const ProviderBase& p, Create create)
        : ValueElement<T>(c, p), create_(std::move(create)) {}

protected:
    void build(Ref& ref) override { this->assign(create_(ref)); }

private:
    Create create_;
};

template <typename T, typename ElementT> class ValueProviderBase : public ProviderBase {
public:
    using Create = std::function<T(Ref&)>;
    using ElementType = ElementT;

    ValueProviderBase(QString name, Create create)
        : ProviderBase(std::move(name)), create_(std::move(create)) {}

    std::unique_ptr<ProviderElementBase> createElement(ProviderContainer& c) const override {
        return std::make_unique<ElementT>(c, *this, create_);
    }
    ProviderOverride overrideWith(Create create) const {
        return {this, [this, create](ProviderContainer& c) {
                    return std::make_unique<ElementT>(c, *this, create);
                }};
    }
    ProviderOverride overrideWithValue(T value) const {
        return overrideWith([value](Ref&) { return value; });
    }

private:
    Create create_;
};

template <typename T> class Provider : public ValueProviderBase<T, CreatedValueElement<T>> {
public:
    using ValueProviderBase<T, CreatedValueElement<T>>::ValueProviderBase;
};

// ---- state providers -----------------------------------------------------

template <typename T> class StateElement : public CreatedValueElement<T> {
public:
    using CreatedValueElement<T>::CreatedValueElement;
    void set(T value) {
        this->ensureBuilt();
        this->setValue(std::move(value));
    }
};

// A value that callers replace with set or update.
template <typename T> class StateProvider : public ValueProviderBase<T, StateElement<T>> {
public:
    using ValueProviderBase<T, StateElement<T>>::ValueProviderBase;

    void set(ProviderContainer& c, T value) const { c.element(*this).set(std::move(value)); }
    template <typename F> void update(ProviderContainer& c, F fn) const { set(c, fn(c.read(*this))); }
};

// ---- state notifiers -----------------------------------------------------

// Holds one immutable state record; a change replaces the record and tells
// listeners. A notifier starts its coroutines through tasks(), whose guard
// they check after every co_await; dispose cancels them.
template <typename S> class StateNotifier : public std::enable_shared_from_this<StateNotifier<S>> {
public:
    explicit StateNotifier(S initial) : state_(std::move(initial)), scope_(std::make_unique<QObject>()) {}
    virtual ~StateNotifier() = default;

    const S& state() const { return state_; }
    bool mounted() const { return mounted_; }
    // Destroyed at dispose: the owner of the notifier's timers and connections.
    QObject* scope() const { return scope_.get(); }
    // The notifier's work; disposed (its requests aborted) with the notifier.
    TaskScope& tasks() { return tasks_; }

    quint64 addListener(std::function<void(const S&)> fn) { return listeners_.listen(std::move(fn)); }
    void removeListener(quint64 id) { listeners_.cancel(id); }

    virtual void dispose() {
        mounted_ = false;
        listeners_.close();
        tasks_.dispose();
        scope_.reset();
    }

protected:
    void setState(S next) {
        if (!mounted_) {
            return;
        }
        if constexpr (EqualityComparable<S>) {
            if (state_ == next) {
                return;
            }
        }
        state_ = std::move(next);
        // One removed by an earlier listener of this change (its widget
        // rebuilt away) is not called.
        listeners_.add(state_);
    }

private:
    S state_;
    bool mounted_ = true;
    std::unique_ptr<QObject> scope_;
    TaskScope tasks_;
    Broadcast<S> listeners_;
};

template <typename N> class StateNotifierProvider : public ProviderBase {
public:
    using State = std::remove_cvref_t<decltype(std::declval<N&>().state())>;
    using Create = std::function<std::shared_ptr<N>(Ref&)>;

    class Element : public ValueElement<State> {
    public:
        Element(ProviderContainer& c, const ProviderBase& p, Create create)
            : ValueElement<State>(c, p), create_(std::move(create)) {}
        std::shared_ptr<N> notifier() {
            this->ensureBuilt();
            return notifier_;
        }

    protected:
        void build(Ref& ref) override {
            notifier_ = create_(ref);
            this->assign(notifier_->state());
            std::weak_ptr<N> weak = notifier_;
            notifier_->addListener([this](const State& s) { this->setValue(s); });
            ref.onDispose([weak]() {
                if (auto n = weak.lock()) {
                    n->dispose();
                }
            });
        }
        void clearValue() override {
            ValueElement<State>::clearValue();
            notifier_.reset();
        }

    private:
        Create create_;
        std::shared_ptr<N> notifier_;
    };
    using ElementType = Element;

    StateNotifierProvider(QString name, Create create)
        : ProviderBase(std::move(name)), create_(std::move(create)) {}

    std::unique_ptr<ProviderElementBase> createElement(ProviderContainer& c) const override {
        return std::make_unique<Element>(c, *this, create_);
    }
    ProviderOverride overrideWith(Create create) const {
        return {this,
                [this, create](ProviderContainer& c) { return std::make_unique<Element>(c, *this, create); }};
    }
    std::shared_ptr<N> notifier(ProviderContainer& c) const { return c.element(*this).notifier(); }

private:
    Create create_;
};

// ---- asynchronous values -------------------------------------------------

template <typename T> struct AsyncValue {
    enum class Status { Loading, Data, Error };
    Status status = Status::Loading;
    std::optional<T> value; // the data, or the last data while reloading
    std::exception_ptr error;
    // Loading again because a watched value changed (a reload), not because
    // this value was refreshed; screens then show their loading view.
    bool reloading = false;

    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        return {Status::Loading, std::move(previous), nullptr};
    }
    static AsyncValue reloadingFrom(std::optional<T> previous) {
        return {Status::Loading, std::move(previous), nullptr, true};
    }
    static AsyncValue data(T v) { return {Status::Data, std::move(v), nullptr}; }
    static AsyncValue failure(std::exception_ptr e) { return {Status::Error, std::nullopt, std::move(e)}; }

    bool isLoading() const { return status == Status::Loading; }
    bool hasData() const { return status == Status::Data; }
    bool hasError() const { return status == Status::Error; }
};

template <typename T> class AsyncElement : public ProviderElementBase {
public:
    using ProviderElementBase::ProviderElementBase;

    const AsyncValue<T>& value() {
        ensureBuilt();
        return current_;
    }

    // Completes with the value, or throws the failure.
    QCoro::Task<T> future() {
        ensureBuilt();
        std::weak_ptr<bool> alive = alive_;
        while (current_.isLoading()) {
            co_await waitForChange();
            if (alive.expired()) {
                throw std::runtime_error("provider disposed");
            }
        }
        if (current_.hasError()) {
            std::rethrow_exception(current_.error);
        }
        co_return T(*current_.value); // a copy: GCC 12 would move the stored value out
    }

protected:
    void setAsync(AsyncValue<T> next) {
        current_ = std::move(next);
        notifyChanged();
        auto waiters = std::move(waiters_);
        waiters_.clear();
        std::weak_ptr<bool> alive = alive_;
        for (auto& w : waiters) {
            w();
        }
        if (!waiters.empty() && !alive.expired() && waiters_.empty()) {
            this->waitersDone();
        }
    }
    bool hasWaiters() const override { return !waiters_.empty(); }
    void clearValue() override {
        std::optional<T> previous = current_.value;
        current_ = clearingForDependency() ? AsyncValue<T>::reloadingFrom(std::move(previous))
                                           : AsyncValue<T>::loading(std::move(previous));
    }

    QCoro::Task<void> waitForChange() {
        struct Awaiter {
            AsyncElement* self;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> h) {
                self->waiters_.push_back([h]() { h.resume(); });
            }
            void await_resume() const noexcept {}
        };
        co_await Awaiter{this};
    }

    AsyncValue<T> current_;
    std::vector<std::function<void()>> waiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~AsyncElement() override {
        alive_.reset();
        auto waiters = std::move(waiters_);
        for (auto& w : waiters) {
            w();
        }
    }
};

template <typename T> class FutureProvider : public ProviderBase {
public:
    using Create = std::function<QCoro::Task<T>(Ref&)>;

    class Element : public AsyncElement<T> {
    public:
        Element(ProviderContainer& c, const ProviderBase& p, Create create)
            : AsyncElement<T>(c, p), create_(std::move(create)) {}

    protected:
        void build(Ref& ref) override { start(create_(ref), this->generation()); }

    private:
        QCoro::Task<void> start(QCoro::Task<T> task, quint64 generation) {
            std::weak_ptr<bool> alive = this->alive_;
            std::optional<AsyncValue<T>> result;
            try {
                T v = co_await std::move(task);
                result = AsyncValue<T>::data(std::move(v));
            } catch (...) {
                result = AsyncValue<T>::failure(std::current_exception());
            }
            // A result of an earlier build, or of a disposed container, is dropped.
            if (alive.expired() || generation != this->generation()) {
                co_return;
            }
            this->setAsync(std::move(*result));
        }
        Create create_;
    };
    using ElementType = Element;

    FutureProvider(QString name, Create create) : ProviderBase(std::move(name)), create_(std::move(create)) {}

    std::unique_ptr<ProviderElementBase> createElement(ProviderContainer& c) const override {
        return std::make_unique<Element>(c, *this, create_);
    }
    ProviderOverride overrideWith(Create create) const {
        return {this,
                [this, create](ProviderContainer& c) { return std::make_unique<Element>(c, *this, create); }};
    }
    ProviderOverride overrideWithValue(T value) const {
        return overrideWith([value](Ref&) -> QCoro::Task<T> { co_return value; });
    }
    QCoro::Task<T> future(ProviderContainer& c) const { return c.element(*this).future(); }

private:
    Create create_;
};

// A stream's latest event as an AsyncValue. The create function connects its
// source to next/fail, with ref.lifetime() as the context so the connection
// ends with the value.
template <typename T> class StreamProvider : public ProviderBase {
public:
    struct Sink {
        std::function<void(T)> next;
        std::function<void(std::exception_ptr)> fail;
    };
    using Create = std::function<void(Ref&, Sink)>;

    class Element : public AsyncElement<T> {
    public:
        Element(ProviderContainer& c, const ProviderBase& p, Create create)
            : AsyncElement<T>(c, p), create_(std::move(create)) {}

    protected:
        void build(Ref& ref) override {
            const quint64 generation = this->generation();
            std::weak_ptr<bool> alive = this->alive_;
            Sink sink{[this, generation, alive](T v) {
                          if (!alive.expired() && generation == this->generation()) {
                              this->setAsync(AsyncValue<T>::data(std::move(v)));
                          }
                      },
                      [this, generation, alive](std::exception_ptr e) {
                          if (!alive.expired() && generation == this->generation()) {
                              this->setAsync(AsyncValue<T>::failure(std::move(e)));
                          }
                      }};
            create_(ref, std::move(sink));
        }

    private:
        Create create_;
    };
    using ElementType = Element;

    StreamProvider(QString name, Create create) : ProviderBase(std::move(name)), create_(std::move(create)) {}

    std::unique_ptr<ProviderElementBase> createElement(ProviderContainer& c) const override {
        return std::make_unique<Element>(c, *this, create_);
    }
    ProviderOverride overrideWith(Create create) const {
        return {this,
                [this, create](ProviderContainer& c) { return std::make_unique<Element>(c, *this, create); }};
    }

private:
    Create create_;
};

// ---- auto-disposing providers ---------------------------------------------

// A provider whose value the container drops once nobody watches, listens
// to, awaits or reads it any more; the next reader builds it afresh (and
// whatever the value started, its timers and requests, ends with it).
template <typename P> class AutoDisposing : public P {
public:
    template <typename... A> explicit AutoDisposing(A&&... args) : P(std::forward<A>(args)...) {
        this->setIdleDisposeMs(0);
    }
};

// ---- families ------------------------------------------------------------

// A family whose members a container drops once nobody has watched, listened
// to, awaited or read them for idleMs; the next read builds them afresh. For
// families keyed by an id, which would otherwise grow for the whole session.
struct AutoDispose {
    qint64 idleMs = 0;
};

// Providers keyed by an argument. family(arg) gives the same provider for
// equal arguments, so its value is shared; invalidateFamily drops them all.
template <typename Arg, typename P> class ProviderFamily {
public:
    template <typename Create>
    ProviderFamily(QString name, Create create, std::optional<AutoDispose> autoDispose = std::nullopt)
        : name_(std::move(name)), make_([create](const Arg& arg, const QString& n) {
              return std::make_unique<P>(
                  n, [create, arg](auto&&... a) { return create(std::forward<decltype(a)>(a)..., arg); });
          }),
          autoDispose_(autoDispose) {}

    // The member objects themselves stay (a name and the create function):
    // callers may hold references to them; only their values are dropped.
    const P& operator()(const Arg& arg) const {
        auto it = members_.find(arg);
        if (it == members_.end()) {
            auto member = make_(arg, name_);
            member->setFamily(this);
            if (autoDispose_) {
                member->setIdleDisposeMs(autoDispose_->idleMs);
            }
            it = members_.emplace(arg, std::move(member)).first;
        }
        return *it->second;
    }

private:
    QString name_;
    std::function<std::unique_ptr<P>(const Arg&, const QString&)> make_;
    std::optional<AutoDispose> autoDispose_;
    mutable std::map<Arg, std::unique_ptr<P>> members_;
};

} // namespace velquin
