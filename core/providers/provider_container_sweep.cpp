// The container's sweep of the elements nobody follows any more.

#include "core/providers/provider_container.h"

#include "core/utils/clock.h"

#include <algorithm>

namespace velquin {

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
