/*
 * Creates one element per provider on first request and spreads changes through the graph of
 * elements. A change stamps its element with a new number, marks the dependents stale and queues
 * them all in pending_. flush takes that queue in rounds, rebuilding or dropping stale elements
 * before it tells the round's listeners. While flushing_ is set, further changes only queue up for
 * the running flush.
 */
#include "core/providers/provider_container.h"

#include "core/utils/clock.h"

namespace velquin {

namespace {

// Each element after every element of the round that it watches.
std::vector<ProviderElementBase*> dependencyOrder(
    const std::vector<ProviderElementBase*>& round,
    const std::function<const std::set<ProviderElementBase*>&(ProviderElementBase*)>& dependentsOf) {
    const std::set<ProviderElementBase*> members(round.begin(), round.end());
    std::set<ProviderElementBase*> visited;
    std::vector<ProviderElementBase*> postOrder;
    std::function<void(ProviderElementBase*)> visit = [&](ProviderElementBase* element) {
        // An element can be queued twice in one round, as when a family member is marked stale
        // through another member and then invalidated itself; it is kept once.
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
    // Dependents land in postOrder before what they watch, hence the reversal. If C watches B and
    // B watches A, the round {B, A, C} gives C, B, A, returned as A, B, C.
    return {postOrder.rbegin(), postOrder.rend()};
}

} // namespace

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides) {
    for (auto& o : overrides) {
        // emplace keeps the first entry, so a second override of the same provider is ignored.
        overrides_.emplace(o.provider, std::move(o));
    }
}

ProviderContainer::~ProviderContainer() {
    alive_.reset();
    if (sweepTimer_) {
        sweepTimer_->stop();
    }
    // Elements are listed when created, before they are built, so a dependency first reached
    // during a build is disposed before its watcher.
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
        // Puts back the value the flag had on entry. Members already marked stay in pending_ for
        // the next flush.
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

// The stale_ check queues a dependent reached by two paths once. changedAt_ is left alone, because
// being marked does not yet mean that the value differs.
void ProviderContainer::markDependentsStale(ProviderElementBase& element) {
    for (auto* dependent : element.dependents_) {
        if (!dependent->stale_) {
            dependent->stale_ = true;
            pending_.push_back(dependent);
            markDependentsStale(*dependent);
        }
    }
}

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
                    // Later elements still get their turn after a failure; only the first error is
                    // kept for the caller.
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
                // Recorded before the call, so a change made by a listener counts as new. With 7
                // stored here, a requeued element still at 7 is passed over, while one changed to
                // 8 is told again.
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
    // Cleared before the rethrow, since a flag left set would make later flushes return at once.
    flushing_ = false;
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

} // namespace velquin
