/*
 * Turns JSON about a job's calls into typed results and display text.
 * JobAggregateResults::fromJson reads the totals and hands each entry of aggregated_data to
 * AggregatedField::fromJson; a type error in an entry fails the whole aggregate. For display,
 * humanizeJobToken words machine tokens, and formatCollectedValue yields nothing for null or blank
 * values. CallAnalysis::parse is lenient instead: text that is not JSON is kept as text, and
 * hasContent decides which decoded values become fields.
 */
#include "core/jobs/job_results.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <cmath>

namespace velquin::jobs {

namespace {

// A count of any JSON number, truncated toward zero.
std::optional<qint64> truncatedCount(const Json& value) {
    // nlohmann reports unsigned numbers as integers too, so the stored kind must be asked before
    // choosing the type to read.
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? static_cast<qint64>(value.get<quint64>()) : value.get<qint64>();
    }
    if (value.is_number_float()) {
        // 2.9 gives 2 and -2.9 gives -2. The limit lies just under 2^63, about 9.22e18, from which
        // on the cast to qint64 would be undefined.
        const double d = std::trunc(value.get<double>());
        if (std::isfinite(d) && std::fabs(d) < 9.2e18) {
            return static_cast<qint64>(d);
        }
    }
    return std::nullopt;
}

// Present and anything but false.
bool presentAndNotFalse(const Json* value) {
    return value && !(value->is_boolean() && !value->get<bool>());
}

} // namespace

AggregatedField AggregatedField::fromJson(const Json& json) {
    // Only snake_case keys are read here, so a Type member is ignored and type stays sample.
    const JsonReader r(json, "aggregated field", JsonReader::Fallback::snakeOnly);
    AggregatedField f;
    f.type = r.text("type").value_or(QStringLiteral("sample"));
    if (const Json* freq = r.object("frequency")) {
        std::vector<std::pair<QString, qint64>> counts;
        for (auto it = freq->begin(); it != freq->end(); ++it) {
            const auto n = truncatedCount(it.value());
            // One count that is no number fails the field. typeError has to throw, as n is
            // dereferenced next.
            if (!n) {
                r.typeError("frequency", "an object of numbers");
            }
            counts.emplace_back(qstr(it.key()), *n);
        }
        // An empty object gives an empty list, which stays distinct from the nullopt of a missing
        // member.
        f.frequency = std::move(counts);
    }
    f.min = r.number("min");
    f.max = r.number("max");
    f.avg = r.number("avg");
    f.trueCount = r.integer("true_count").value_or(0);
    f.falseCount = r.integer("false_count").value_or(0);
    f.samples = r.texts("samples");
    f.totalCount = r.integer("total_count").value_or(0);
    return f;
}

JobAggregateResults JobAggregateResults::fromJson(const Json& json) {
    const JsonReader r(json, "aggregate results");
    JobAggregateResults a;
    a.totalTargets = r.integer("total_targets").value_or(0);
    a.completed = r.integer("completed").value_or(0);
    a.successful = r.integer("successful").value_or(0);
    a.failed = r.integer("failed").value_or(0);
    a.pending = r.integer("pending").value_or(0);
    if (const Json* outcomes = r.object("outcomes")) {
        std::vector<std::pair<QString, qint64>> counts;
        for (auto it = outcomes->begin(); it != outcomes->end(); ++it) {
            // Stricter than frequency: 1.5 is refused here, not truncated to 1.
            if (!it.value().is_number_integer()) {
                r.typeError("outcomes", "an object of integers");
            }
            counts.emplace_back(qstr(it.key()), it.value().get<qint64>());
        }
        a.outcomes = std::move(counts);
    }
    if (const Json* data = r.object("aggregated_data")) {
        std::vector<std::pair<QString, AggregatedField>> fields;
        for (auto it = data->begin(); it != data->end(); ++it) {
            if (!it.value().is_object()) {
                r.typeError("aggregated_data", "an object of objects");
            }
            fields.emplace_back(qstr(it.key()), AggregatedField::fromJson(it.value()));
        }
        a.aggregatedData = std::move(fields);
    }
    a.firstCallAt = r.time("first_call_at");
    a.lastCallAt = r.time("last_call_at");
    a.totalDurationSeconds = r.integer("total_duration_seconds");
    a.totalCostCents = r.integer("total_cost_cents");
    a.costPending = presentAndNotFalse(r.find("cost_pending"));
    // These two are read for the type check alone: the values are not stored, but a number would
    // still throw.
    r.text("report_s3_key", "ReportS3Key");
    r.text("report_status");
    return a;
}

QString humanizeJobToken(const QString& token) {
    // A run of separators counts as one and, with SkipEmptyParts, leading ones vanish: _leading_x
    // gives leading and x. Static, so the pattern is built once.
    static const QRegularExpression separators(QStringLiteral("[_\\-\\s]+"));
    const QStringList parts = token.split(separators, Qt::SkipEmptyParts);
    // Nothing but separators, or an empty token: returned as it came, so ___ stays ___.
    if (parts.isEmpty()) {
        return token;
    }
    QStringList words;
    words.reserve(parts.size());
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // The last test needs a letter with case, so 42 is not taken for an acronym. VIP stays;
        // HTTP is too long and, in first place, becomes Http.
        if (part.size() <= 3 && part == part.toUpper() && part != part.toLower()) {
            words.append(part);
        } else if (i == 0) {
            words.append(part.left(1).toUpper() + part.mid(1).toLower());
        } else {
            words.append(part.toLower());
        }
    }
    return words.join(QLatin1Char(' '));
}

std::optional<QString> formatCollectedValue(const AppLocalizations& catalogue, const Json& value,
                                            const QString& localeTag) {
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? catalogue.jobsCollectedDataYes() : catalogue.jobsCollectedDataNo();
    }
    if (value.is_number()) {
        return formatDecimalForTag(value.get<double>(), localeTag);
    }
    if (value.is_string()) {
        const QString trimmed = qstr(value.get<std::string>()).trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    if (value.is_array() || value.is_object()) {
        QStringList texts;
        // Iterating an object gives its values without the keys, and the recursion flattens nested
        // lists: [[1,2],["b"]] gives 1, 2, b. Items that show nothing leave no empty place between
        // commas.
        for (const Json& item : value) {
            if (auto t = formatCollectedValue(catalogue, item, localeTag)) {
                texts.append(*t);
            }
        }
        return texts.isEmpty() ? std::nullopt : std::optional<QString>(texts.join(QStringLiteral(", ")));
    }
    return qstr(value.dump());
}

bool CallAnalysis::hasContent(const OrderedJson& value) {
    if (value.is_null()) {
        return false;
    }
    if (value.is_string()) {
        return !qstr(value.get<std::string>()).trimmed().isEmpty();
    }
    if (value.is_object() || value.is_array()) {
        for (const OrderedJson& item : value) {
            if (hasContent(item)) {
                return true;
            }
        }
        return false;
    }
    // Numbers and booleans count even when 0 or false.
    return true;
}

CallAnalysis CallAnalysis::parse(const std::optional<QString>& text, const QSet<QString>& hiddenKeys) {
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    QString body = trimmed;
    const QString fence = QStringLiteral("```");
    if (body.startsWith(fence)) {
        body = body.mid(3);
        // Lower case only: a JSON tag in capitals stays in body and makes the parse fail.
        if (body.startsWith(QLatin1String("json"))) {
            body = body.mid(4);
        }
        if (body.endsWith(fence)) {
            body.chop(3);
        }
        body = body.trimmed();
    }
    const OrderedJson decoded = OrderedJson::parse(body.toStdString(), nullptr, false);
    if (decoded.is_discarded()) {
        // Returns trimmed, not body, so the fence is kept.
        return {trimmed, {}};
    }
    if (decoded.is_object()) {
        CallAnalysis analysis;
        for (auto it = decoded.begin(); it != decoded.end(); ++it) {
            const QString key = qstr(it.key());
            // Skipped members leave no trace: if each one is hidden or blank, isEmpty() is true
            // for the result.
            if (!hiddenKeys.contains(key) && hasContent(it.value())) {
                analysis.fields.push_back({key, it.value()});
            }
        }
        return analysis;
    }
    if (decoded.is_string()) {
        const QString content = qstr(decoded.get<std::string>()).trimmed();
        return content.isEmpty() ? CallAnalysis{} : CallAnalysis{content, {}};
    }
    // A bare number, boolean or array with content becomes one field with an empty key; null and
    // blank arrays fall through to an empty result.
    if (hasContent(decoded)) {
        return {std::nullopt, {{QString(), decoded}}};
    }
    return {};
}

} // namespace velquin::jobs
