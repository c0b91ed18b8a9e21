#include "core/providers/provider_container.h"

#include <algorithm>

namespace velquin {

ProviderElementBase::ProviderElementBase(ProviderContainer& container, const ProviderBase& provider)
    : container_(&container), provider_(&provider) {}

ProviderElementBase::~ProviderElementBase() = default;

void ProviderElementBase::ensureBuilt() {
    if (built_ || disposed_) {
        return;
    }
    if (building_) {
        throw std::logic_error("Provider " + provider_->name().toStdString() + " depends on itself");
    }
    building_ = true;
    ++generation_;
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
    for (auto* dependency : dependencies_) {
        dependency->dependents_.erase(this);
    }
    dependencies_.clear();
    ++generation_;
}

void ProviderElementBase::invalidate() {
    if (disposed_) {
        return;
    }
    const bool wasBuilt = built_;
    tearDown();
    built_ = false;
    clearValue();
    // Dependents read this value: they rebuild too.
    auto dependents = dependents_;
    for (auto* dependent : dependents) {
        dependent->invalidate();
    }
    if (wasBuilt && hasListeners()) {
        ensureBuilt();
        notifyListenersOnly();
    }
}

void ProviderElementBase::notifyChanged() {
    auto dependents = dependents_;
    for (auto* dependent : dependents) {
        dependent->invalidate();
    }
    notifyListenersOnly();
}

void ProviderElementBase::notifyListenersOnly() {
    auto copy = listeners_;
    for (const auto& listener : copy) {
        // A listener removed by an earlier one in this round is not called.
        const bool stillThere = std::any_of(listeners_.begin(), listeners_.end(),
                                            [&](const Listener& l) { return l.id == listener.id; });
        if (stillThere) {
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
    listeners_.clear();
    clearValue();
}

quint64 ProviderElementBase::addListener(std::function<void()> fn) {
    const quint64 id = nextListener_++;
    listeners_.push_back({id, std::make_shared<std::function<void()>>(std::move(fn))});
    return id;
}

void ProviderElementBase::removeListener(quint64 id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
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
    for (auto* member : members) {
        member->invalidate();
    }
}

} // namespace velquin
