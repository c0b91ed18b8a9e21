/*
 * Turns date conditions into request parameters and provides the restartable timer that delays a
 * search while the user types.
 */
#include "core/shared/search_filters.h"

#include "core/utils/clock.h"
#include "core/utils/iso_date_time.h"

namespace velquin {

std::optional<QString> searchDateParam(const QString& isoDateTime) {
    const auto parsed = parseIsoDateTime(isoDateTime);
    if (!parsed) {
        return std::nullopt;
    }
    const QDateTime at = parsed->instant.toDateTime();
    // With a zone the UTC day counts: "2025-03-07T23:30:00-02:00" is 01:30 UTC the next day and
    // gives "2025-03-08".
    const QDate date = parsed->hasZone ? at.toUTC().date() : at.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

void addDateRangeParams(std::map<QString, QString>& params, const FilterCondition& condition) {
    if (condition.value && condition.secondValue) {
        // An end that does not parse is set as an empty string, not left out.
        params[QStringLiteral("date_from")] = searchDateParam(*condition.value).value_or(QString());
        params[QStringLiteral("date_to")] = searchDateParam(*condition.secondValue).value_or(QString());
    }
}

SearchDebounce::SearchDebounce(QObject* owner) : timer_(new ClockTimer(owner)) {
    timer_->setSingleShot(true);
    timer_->setInterval(kDelayMs);
    QObject::connect(timer_, &ClockTimer::timeout, owner, [this] {
        if (fire_) {
            // Called through a copy, because the callback may call restart() and replace fire_
            // while it runs.
            const auto fire = fire_;
            fire();
        }
    });
}

void SearchDebounce::restart(std::function<void()> fire) {
    fire_ = std::move(fire);
    if (timer_) {
        // Starts the full wait again: restarts at 0 and 200 ms fire once, at 500 ms.
        timer_->stop();
        timer_->start();
    }
}

void SearchDebounce::cancel() {
    if (timer_) {
        timer_->stop();
    }
}

bool SearchDebounce::isPending() const {
    return timer_ && timer_->isActive();
}

} // namespace velquin
