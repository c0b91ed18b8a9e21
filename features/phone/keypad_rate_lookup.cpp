/*
 * Waits for the entered number to settle before asking its rate: each update clears the last rate,
 * and 500 ms without another update starts ask(), whose answer counts only while its generation is
 * current.
 */
#include "features/phone/keypad_rate_lookup.h"

#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "features/phone/keypad_rules.h"

namespace velquin {

KeypadRateLookup::KeypadRateLookup(Lookup lookup, std::function<void()> changed, QObject* parent)
    : QObject(parent), lookup_(std::move(lookup)), changed_(std::move(changed)),
      timer_(new ClockTimer(this)) {
    timer_->setSingleShot(true);
}

KeypadRateLookup::~KeypadRateLookup() {
    *alive_ = false;
}

void KeypadRateLookup::update(const QString& raw, const std::optional<QString>& callerId,
                              bool subscriptionsLoaded, bool hasWallet) {
    timer_->stop();
    disconnect(timer_, &ClockTimer::timeout, this, nullptr);
    // A request already under way is not cancelled; the raised count makes its answer stale, so
    // ask() drops it even if it arrives last.
    const quint64 generation = ++generation_;
    rate_.reset();
    loading_ = false;
    if (changed_) {
        changed_();
    }
    if (!subscriptionsLoaded || hasWallet) {
        return;
    }
    const QString digits = keypadRateDigits(raw);
    // Copied by value because the timer fires after update() has returned.
    const std::optional<QString> id = callerId;
    connect(timer_, &ClockTimer::timeout, this, [this, digits, id, generation] {
        if (digits.size() < 7) {
            rate_.reset();
            if (changed_) {
                changed_();
            }
            return;
        }
        detach(ask(digits, id, generation), QStringLiteral("keypad rate"));
    });
    timer_->start(kDelayMs);
}

QCoro::Task<void> KeypadRateLookup::ask(QString digits, std::optional<QString> callerId, quint64 generation) {
    std::weak_ptr<bool> alive = alive_;
    loading_ = true;
    ++lookups_;
    if (changed_) {
        changed_();
    }
    std::optional<double> answer;
    if (lookup_) {
        auto request = lookup_(digits, callerId);
        answer = co_await request;
    }
    // The weak pointer is tested first because generation_ is a member and cannot be read after
    // destruction. A stale answer leaves loading_ alone, as it now belongs to the newer update.
    if (alive.expired() || generation != generation_) {
        co_return;
    }
    rate_ = answer;
    loading_ = false;
    if (changed_) {
        changed_();
    }
}

} // namespace velquin
