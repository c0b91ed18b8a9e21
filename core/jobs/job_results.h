#pragma once

// What a job produced: the service's aggregate over all recipients, the
// display text of one collected value or machine token, and the per-call
// analysis text that may hold JSON.

#include "core/jobs/job_json.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

struct AggregatedField {
    QString type = QStringLiteral("sample");
    // Value to count, in the service's key order; counts truncated to integers.
    std::optional<std::vector<std::pair<QString, qint64>>> frequency;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> avg;
    qint64 trueCount = 0;
    qint64 falseCount = 0;
    std::optional<QStringList> samples;
    qint64 totalCount = 0;

    static AggregatedField fromJson(const Json& json);
    bool isBoolean() const { return type == QLatin1String("boolean"); }
    bool isNumeric() const { return type == QLatin1String("numeric"); }
    bool isFrequency() const { return type == QLatin1String("frequency"); }
    bool operator==(const AggregatedField&) const = default;
};

struct JobAggregateResults {
    qint64 totalTargets = 0;
    qint64 completed = 0;
    qint64 successful = 0;
    qint64 failed = 0;
    qint64 pending = 0;
    std::optional<std::vector<std::pair<QString, qint64>>> outcomes;
    std::optional<std::vector<std::pair<QString, AggregatedField>>> aggregatedData;
    std::optional<QDateTime> firstCallAt;
    std::optional<QDateTime> lastCallAt;
    std::optional<qint64> totalDurationSeconds;
    std::optional<qint64> totalCostCents;
    bool costPending = false;

    static JobAggregateResults fromJson(const Json& json);
    bool operator==(const JobAggregateResults&) const = default;
};

// "no_answer" -> "No answer"; acronyms of up to three capitals stay.
QString humanizeJobToken(const QString& token);

// The display text of one collected value, or nullopt when it shows nothing.
std::optional<QString> formatCollectedValue(const AppLocalizations& catalogue, const Json& value,
                                            const QString& localeTag);

struct CallAnalysisField {
    QString key; // empty when the analysis is one bare value
    OrderedJson value;
    bool operator==(const CallAnalysisField&) const = default;
};

struct CallAnalysis {
    std::optional<QString> text;
    std::vector<CallAnalysisField> fields;

    // hiddenKeys: members that the caller already shows elsewhere.
    static CallAnalysis parse(const std::optional<QString>& text, const QSet<QString>& hiddenKeys);
    static bool hasContent(const OrderedJson& value);
    bool isEmpty() const { return !text && fields.empty(); }
    bool operator==(const CallAnalysis&) const = default;
};

} // namespace velquin::jobs
