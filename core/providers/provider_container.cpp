#include "core/providers/provider_container.h"

#include "core/utils/clock.h"

#include <algorithm>

namespace velquin {

ProviderElementBase::ProviderElementBase(ProviderContainer& container, const ProviderBase& provider)
    : container_(&container), provider_(&provider) {}

ProviderElementBase::~ProviderElementBase() {
    lifeToken_.reset();
}

void ProviderElementBase::ensureBuilt() {
    if (disposed_) {
        return;
    }
    if (stale_) {
        refreshStale();
    }
    if (built_) {
        return;
    }
    if (building_) {
        throw std::logic_error("Provider " + provider_->name().toStdString() + " depends on itself");
    }
    building_ = true;
    ++generation_;
    // Taken before the build: a watched value that changes while this one
    // builds makes it stale the next time, never silently current.
    builtAt_ = container_->changes_;
    Ref ref(*this);
    try {
        build(ref);
    } catch (...) {
        building_ = false;
        tearDown();
        throw;
    }
    building_ = false;
    built_ = true;
}

void ProviderElementBase::refreshStale() {
    stale_ = false;
    if (!built_) {
        return;
    }
    bool dependencyChanged = false;
    const auto dependencies = dependencies_;
    for (auto* dependency : dependencies) {
        if (dependency->stale_) {
            dependency->refreshStale();
        }
        if (dependency->changedAt_ > builtAt_) {
            dependencyChanged = true;
            break;
        }
    }
    if (!dependencyChanged) {
        return;
    }
    keepForComparison();
    tearDown();
    built_ = false;
    clearingForDependency_ = true;
    clearValue();
    clearingForDependency_ = false;
    const quint64 before = changedAt_;
    changedAt_ = container_->nextChange();
    ensureBuilt();
    if (equalsKept()) {
        changedAt_ = before;
    }
}

void ProviderElementBase::dropStale() {
    stale_ = false;
    if (!built_) {
        return;
    }
    tearDown();
    built_ = false;
    clearValue();
    changedAt_ = container_->nextChange();
}

bool ProviderElementBase::isFollowed() const {
    if (hasListeners() || hasWaiters()) {
        return true;
    }
    return std::any_of(dependents_.begin(), dependents_.end(),
                       [](const ProviderElementBase* dependent) { return dependent->isFollowed(); });
}

bool ProviderElementBase::isIdle() const {
    return listeners_.empty() && dependents_.empty() && !hasWaiters() && !building_;
}

QObject* ProviderElementBase::lifetime() {
    if (!lifetime_) {
        lifetime_ = std::make_unique<QObject>();
    }
    return lifetime_.get();
}

void ProviderElementBase::addDependency(ProviderElementBase* dependency) {
    if (dependency == this) {
        throw std::logic_error("Provider " + provider_->name().toStdString() + " watches itself");
    }
    dependencies_.insert(dependency);
    dependency->dependents_.insert(this);
}

void ProviderElementBase::tearDown() {
    auto disposers = std::move(disposers_);
    disposers_.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        (*it)();
    }
    lifetime_.reset();
    auto dependencies = std::move(dependencies_);
    dependencies_.clear();
    for (auto* dependency : dependencies) {
        dependency->dependents_.erase(this);
        if (dependency->dependents_.empty()) {
            container_->touch(*dependency);
        }
    }
    ++generation_;
}

void ProviderElementBase::invalidate() {
    container_->invalidateElement(*this);
}

void ProviderElementBase::notifyChanged() {
    container_->valueChanged(*this);
}

void ProviderElementBase::waitersDone() {
    container_->touch(*this);
}

void ProviderElementBase::notifyListenersOnly() {
    auto copy = listeners_;
    for (const auto& listener : copy) {
        // A listener removed by an earlier one in this round is not called.
        if (hasListener(listener.id)) {
            (*listener.fn)();
        }
    }
}

void ProviderElementBase::dispose() {
    if (disposed_) {
        return;
    }
    tearDown();
    disposed_ = true;
    built_ = false;
    stale_ = false;
    listeners_.clear();
    clearValue();
}

quint64 ProviderElementBase::addListener(std::function<void()> fn) {
    const quint64 id = nextListener_++;
    listeners_.push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

void ProviderElementBase::removeListener(quint64 id) {
    const auto removed = std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    if (removed > 0 && listeners_.empty()) {
        container_->touch(*this);
    }
}

bool ProviderElementBase::hasListener(quint64 id) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; });
}

void ProviderSubscription::close() {
    if (id_ != 0 && !alive_.expired() && element_) {
        element_->removeListener(id_);
    }
    id_ = 0;
}

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides) {
    for (auto& o : overrides) {
        overrides_.emplace(o.provider, std::move(o));
    }
}

ProviderContainer::~ProviderContainer() {
    alive_.reset();
    if (sweepTimer_) {
        sweepTimer_->stop();
    }
    for (auto it = creationOrder_.rbegin(); it != creationOrder_.rend(); ++it) {
        (*it)->dispose();
    }
    elements_.clear();
}

ProviderElementBase& ProviderContainer::elementFor(const ProviderBase& provider) {
    auto it = elements_.find(&provider);
    if (it == elements_.end()) {
        auto o = overrides_.find(&provider);
        auto element = o != overrides_.end() ? o->second.make(*this) : provider.createElement(*this);
        creationOrder_.push_back(element.get());
        it = elements_.emplace(&provider, std::move(element)).first;
    }
    touch(*it->second);
    return *it->second;
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
    auto it = elements_.find(&provider);
    if (it != elements_.end()) {
        it->second->invalidate();
    }
}

void ProviderContainer::invalidateFamilyKey(const void* family) {
    std::vector<ProviderElementBase*> members;
    for (auto& [provider, element] : elements_) {
        if (provider->family() == family) {
            members.push_back(element.get());
        }
    }
    // Every member is marked before anything rebuilds: one round of changes.
    const bool outer = !flushing_;
    flushing_ = true;
    try {
        for (auto* member : members) {
            member->invalidate();
        }
    } catch (...) {
        flushing_ = !outer;
        throw;
    }
    if (outer) {
        flushing_ = false;
        flush();
    }
}

void ProviderContainer::invalidateElement(ProviderElementBase& element) {
    if (element.disposed_) {
        return;
    }
    element.tearDown();
    element.built_ = false;
    element.stale_ = false;
    element.clearValue();
    element.changedAt_ = nextChange();
    pending_.push_back(&element);
    markDependentsStale(element);
    flush();
}

void ProviderContainer::valueChanged(ProviderElementBase& element) {
    if (element.disposed_) {
        return;
    }
    element.changedAt_ = nextChange();
    pending_.push_back(&element);
    markDependentsStale(element);
    flush();
}

void ProviderContainer::markDependentsStale(ProviderElementBase& element) {
    for (auto* dependent : element.dependents_) {
        if (!dependent->stale_) {
            dependent->stale_ = true;
            pending_.push_back(dependent);
            markDependentsStale(*dependent);
        }
    }
}

namespace {

// Each element after every element of the round that it watches.
std::vector<ProviderElementBase*> dependencyOrder(
    const std::vector<ProviderElementBase*>& round,
    const std::function<const std::set<ProviderElementBase*>&(ProviderElementBase*)>& dependentsOf) {
    const std::set<ProviderElementBase*> members(round.begin(), round.end());
    std::set<ProviderElementBase*> visited;
    std::vector<ProviderElementBase*> postOrder;
    std::function<void(ProviderElementBase*)> visit = [&](ProviderElementBase* element) {
        if (!visited.insert(element).second) {
            return;
        }
        for (auto* dependent : dependentsOf(element)) {
            if (members.count(dependent) > 0) {
                visit(dependent);
            }
        }
        postOrder.push_back(element);
    };
    for (auto* element : round) {
        visit(element);
    }
    return {postOrder.rbegin(), postOrder.rend()};
}

} // namespace

void ProviderContainer::flush() {
    // A change made while a round runs (a listener setting another value)
    // joins the next round of the same flush.
    if (flushing_) {
        return;
    }
    flushing_ = true;
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr firstError;
    while (!pending_.empty()) {
        const auto round = std::exchange(pending_, {});
        const auto order =
            dependencyOrder(round, [](ProviderElementBase* e) -> const std::set<ProviderElementBase*>& {
                return e->dependents_;
            });
        for (auto* element : order) {
            try {
                if (element->isFollowed()) {
                    element->ensureBuilt();
                } else if (element->stale_) {
                    element->dropStale();
                }
            } catch (...) {
                if (!firstError) {
                    firstError = std::current_exception();
                }
            }
        }
        for (auto* element : order) {
            if (alive.expired()) {
                return;
            }
            // Made stale again by a listener: told in the next round, once.
            if (element->stale_) {
                continue;
            }
            if (element->changedAt_ > element->notifiedAt_) {
                element->notifiedAt_ = element->changedAt_;
                try {
                    element->notifyListenersOnly();
                } catch (...) {
                    if (!firstError) {
                        firstError = std::current_exception();
                    }
                }
            }
        }
    }
    flushing_ = false;
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

void ProviderContainer::touch(ProviderElementBase& element) {
    const auto idleMs = element.provider().idleDisposeMs();
    if (!idleMs || !alive_ || element.disposed_) {
        return;
    }
    element.lastUsedMs_ = Clock::instance().elapsedMs();
    scheduleSweep(*idleMs);
}

void ProviderContainer::scheduleSweep(qint64 inMs) {
    if (sweeping_) {
        return;
    }
    const qint64 due = Clock::instance().elapsedMs() + inMs;
    if (sweepTimer_ && sweepTimer_->isActive() && sweepDueMs_ <= due) {
        return;
    }
    if (!sweepTimer_) {
        sweepContext_ = std::make_unique<QObject>();
        sweepTimer_ = new ClockTimer(sweepContext_.get());
        sweepTimer_->setSingleShot(true);
        QObject::connect(sweepTimer_, &ClockTimer::timeout, sweepContext_.get(), [this]() { sweep(); });
    }
    sweepDueMs_ = due;
    sweepTimer_->start(std::max<qint64>(inMs, 0));
}

void ProviderContainer::sweep() {
    // Values are never dropped in the middle of a round of changes.
    if (flushing_) {
        scheduleSweep(0);
        return;
    }
    sweeping_ = true;
    const qint64 now = Clock::instance().elapsedMs();
    std::vector<ProviderElementBase*> expired;
    for (auto* element : creationOrder_) {
        const auto idleMs = element->provider().idleDisposeMs();
        if (idleMs && element->isIdle() && now - element->lastUsedMs_ >= *idleMs) {
            expired.push_back(element);
        }
    }
    for (auto* element : expired) {
        const ProviderBase* provider = &element->provider();
        element->dispose();
        std::erase(creationOrder_, element);
        elements_.erase(provider);
    }
    sweeping_ = false;
    // The next due time among members that are still idle; members in use
    // schedule a sweep again when their last watcher or reader goes.
    std::optional<qint64> next;
    for (auto* element : creationOrder_) {
        const auto idleMs = element->provider().idleDisposeMs();
        if (idleMs && element->isIdle()) {
            const qint64 wait = element->lastUsedMs_ + *idleMs - now;
            next = next ? std::min(*next, wait) : wait;
        }
    }
    if (next) {
        scheduleSweep(*next);
    }
}

} // namespace velquin
