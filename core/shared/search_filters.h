#pragma once

// The structured conditions of the two full-text searches (actions and
// conversations), and the small debounce they share.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace velquin {

class ClockTimer;

enum class ActionFilterField { status, category, actor, dateRange };
enum class ConversationFilterField { type, actor, topic, sentiment, dateRange };

// One condition: a field of one of the searches, its value and, for a date
// range, the end. A search skips the conditions of the other.
struct FilterCondition {
    std::variant<ActionFilterField, ConversationFilterField> field;
    std::optional<QString> value;
    std::optional<QString> secondValue;
    bool operator==(const FilterCondition& other) const = default;
};

// The date of an ISO-8601 date-time as a search parameter: year, then
// two-digit month and day ("2025-03-07"); none when it does not parse. A
// text with a zone gives its UTC date, one without its date as written.
std::optional<QString> searchDateParam(const QString& isoDateTime);

// A date range condition with both ends sets date_from and date_to.
void addDateRangeParams(std::map<QString, QString>& params, const FilterCondition& condition);

// A single-shot wait on the process clock; each restart replaces the last.
// It ends with its owner (a notifier's scope, gone at dispose).
class SearchDebounce {
public:
    static constexpr qint64 kDelayMs = 300;
    // The timer lives as long as owner.
    explicit SearchDebounce(QObject* owner);
    void restart(std::function<void()> fire);
    void cancel();
    bool isPending() const;

private:
    QPointer<ClockTimer> timer_;
    std::function<void()> fire_;
};

} // namespace velquin
