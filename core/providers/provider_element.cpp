// A provider's element in its container: building, staleness, dependencies and listeners.

#include "core/providers/provider_container.h"

#include <algorithm>

namespace velquin {

ProviderElementBase::ProviderElementBase(ProviderContainer& container, const ProviderBase& provider)
    : container_(&container), provider_(&provider) {}

ProviderElementBase::~ProviderElementBase() {
    lifeToken_.reset();
}

// Staleness is settled before the built check: refreshStale() either confirms the held value or
// rebuilds it through a nested call, and in both cases built_ is then true and the call ends. A
// disposed element returns quietly and stays without a value.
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
    // Still building here means build() came back to this element through its own dependencies:
    // with A reading B and B reading A, the second visit to A throws instead of recursing without
    // end.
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
        // Undoes a half-finished build: the disposers and dependency links it registered go, and
        // built_ stays false, so a later call can try again.
        building_ = false;
        tearDown();
        throw;
    }
    building_ = false;
    built_ = true;
}

// Stale means possibly outdated. Dependencies are brought up to date first, and the value is
// rebuilt only if one of them really changed since builtAt_.
void ProviderElementBase::refreshStale() {
    stale_ = false;
    if (!built_) {
        return;
    }
    bool dependencyChanged = false;
    // A copy, because refreshing a dependency can run provider code that alters dependencies_
    // during the loop.
    const auto dependencies = dependencies_;
    for (auto* dependency : dependencies) {
        if (dependency->stale_) {
            dependency->refreshStale();
        }
        // With builtAt_ at 7, a dependency changed at 9 forces a rebuild, while one changed at 7
        // or earlier does not.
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
    // An equal result takes back the old change number, so dependents comparing it with their own
    // builtAt_ keep their values.
    if (equalsKept()) {
        changedAt_ = before;
    }
}

// Discards the value without rebuilding; the next ensureBuilt() does that. The new change number
// lets dependents notice.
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

// Looks through the whole chain of dependents, so a listener at its far end counts. isIdle() is
// stricter: there a single dependent is enough, followed or not.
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
    // Both directions are recorded together, since tearDown() uses this side to find the links to
    // erase on the other.
    dependencies_.insert(dependency);
    dependency->dependents_.insert(this);
}

void ProviderElementBase::tearDown() {
    // Moved out first, so a disposer that calls back in finds an empty list. They run newest
    // first, undoing the build in reverse.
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
    // The copy shares each function through its pointer, so a listener that removes itself stays
    // alive until its call returns.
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

} // namespace velquin
