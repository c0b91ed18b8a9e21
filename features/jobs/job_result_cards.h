#pragma once

// The cards that sum up a job's calls: a fact row, the overview, the outcome
// breakdown, one card per aggregated field and the call analysis. The rules
// they follow are free functions, so they are checked without a window.

#include "core/jobs/job_definition.h"
#include "core/jobs/job_results.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {
class AppLocalizations;
class ElidedLabel;
} // namespace velquin

namespace velquin::jobs {

// A value past 32 characters, or 14 px scaled above 18 px, stacks the row.
bool factRowStacks(const QString& value, qreal textScale);
// "S", "S–clock" on the same local day, else "S–date"; a span under a minute is S alone.
QString jobCallSpan(const QWidget* context, const QDateTime& first, const std::optional<QDateTime>& last);
// At most 200 UTF-16 units: 199 and "…"; a surrogate pair is never split.
QString truncateSample(const QString& text);
// The text wrapped in the isolate of its estimated direction (more than 40 %
// right-to-left words reads right to left), or unchanged without direction.
QString isolateText(const QString& text);
// count × 100 ÷ total, halves up; 0 when the total is below 1.
int sharePercent(qint64 count, qint64 total);
// Largest first; equal counts keep the service's order.
std::vector<std::pair<QString, qint64>> sortedCounts(std::vector<std::pair<QString, qint64>> counts);

// A label and its value side by side, or stacked when long or scaled up.
class FactRow : public QWidget {
    Q_OBJECT
public:
    FactRow(const QString& label, const QString& value, QWidget* badge = nullptr, QWidget* parent = nullptr);
    bool isStacked() const { return stacked_; }
    ElidedLabel* valueLabel() const { return value_; }

private:
    bool stacked_ = false;
    ElidedLabel* value_ = nullptr;
};

struct JobOverviewValues {
    std::optional<qint64> totalTargets;
    qint64 finishedTargets = 0, successful = 0, failed = 0, inProgress = 0, pending = 0;
    std::optional<qint64> creditsUsed;
    bool costPending = false;
    std::optional<qint64> totalDurationSeconds;
    std::optional<QDateTime> firstCallAt, lastCallAt;
    std::optional<QString> note;
};
// Null when it would show nothing.
QWidget* newJobOverviewCard(const QWidget* context, const JobOverviewValues& values);
// Null for no outcomes or a zero total.
QWidget* newOutcomesBreakdown(const QWidget* context, const std::vector<std::pair<QString, qint64>>& outcomes,
                              const std::vector<JobOutcome>& possibleOutcomes,
                              const std::function<QString(const QString&)>& labelFor);
QWidget* newAggregatedFieldCard(const QWidget* context, const QString& fieldKey,
                                const AggregatedField& field);
// Null for an analysis without text or fields. valueLabel names a text value of a key, or gives none.
QWidget* newCallAnalysisCard(
    const QWidget* context, const CallAnalysis& analysis,
    const std::function<std::optional<QString>(const QString& key, const QString& value)>& valueLabel);

// The lines of one analysis value as the card shows them, for checks
// without painting: depth, label (empty for none) and text (empty for a block).
struct AnalysisLine {
    int depth = 0;
    QString label;
    QString text;
    bool bullet = false;
    bool operator==(const AnalysisLine&) const = default;
};
std::vector<AnalysisLine> callAnalysisLines(
    const AppLocalizations& l10n, const QString& localeTag, const CallAnalysis& analysis,
    const std::function<std::optional<QString>(const QString& key, const QString& value)>& valueLabel);

} // namespace velquin::jobs
