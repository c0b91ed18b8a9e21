/*
 * Turns JSON about tool use in a call into activity values, keeps a live list of them and weaves
 * them into the transcript. Stored conversations enter through listFromConversation and live
 * payloads through merge; both rely on fromJson, except that entries under WebSearches are
 * assembled field by field. A change in merge copies the vector, so a caller can compare pointers
 * to learn whether anything happened. Millisecond offsets are the sort key for stored lists and
 * for buildTranscriptTimeline, which walks lines and activities side by side.
 */
#include "core/models/transcript_tool_activity.h"

#include "core/models/auth_token_response.h"
#include "core/utils/json.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Limits both the live list and the stored ToolActivity list; activities built from WebSearches
// are not counted against it.
constexpr size_t kMaxActivities = 40;

// An integral or fractional number, cut toward zero.
std::optional<qint64> truncatedNumber(const Json* value) {
    if (!value || !value->is_number()) {
        return std::nullopt;
    }
    // Integers skip the double path below, because a double cannot hold every 64-bit integer
    // exactly.
    if (value->is_number_integer()) {
        return wire::integer(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }
    // The limit lies just under the qint64 maximum of about 9.22e18. Casting a NaN, an infinity or
    // a larger value to an integer would be undefined behaviour.
    const double d = value->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(d));
}

// ISO-8601 with or without a zone; a zone-less time is local time.
std::optional<QDateTime> isoTime(const QString& text) {
    if (const auto utc = wire::utcDateTime(text)) {
        return utc;
    }
    // Text without a zone is parsed as local time, so the moment it stands for depends on the
    // machine's time zone.
    const QDateTime local = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (local.isValid()) {
        return local;
    }
    return std::nullopt;
}

// Keeps the order and any duplicates, and skips entries that are not strings or are empty: ["x",
// "", 3, "y"] gives x, y. A null pointer or a non-array gives an empty list.
QStringList idList(const Json* value) {
    QStringList out;
    if (value && value->is_array()) {
        for (const Json& v : *value) {
            if (v.is_string() && !v.get_ref<const std::string&>().empty()) {
                out << QString::fromStdString(v.get<std::string>());
            }
        }
    }
    return out;
}

// The key names are parameters because the two stored forms spell them differently: "title",
// "url", "date" for activities and "Title", "URL", "Date" for web searches.
std::vector<ToolActivitySource> readSources(const Json* list, const char* titleKey, const char* addressKey,
                                            const char* dateKey) {
    std::vector<ToolActivitySource> out;
    if (!list || !list->is_array()) {
        return out;
    }
    for (const Json& entry : *list) {
        if (!entry.is_object()) {
            continue;
        }
        // All three texts are read before the address is judged, so a title of the wrong type
        // throws even when the address would have dropped the entry.
        const QString address = wire::optTextAt(entry, addressKey).value_or(QString());
        const QString title = wire::optTextAt(entry, titleKey).value_or(QString()).trimmed();
        const auto dateText = wire::optTextAt(entry, dateKey);
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty()) {
            continue;
        }
        ToolActivitySource source{title, url, std::nullopt};
        // The pattern insists on two-digit months and days, so "2026-1-05" is refused; isValid
        // then refuses dates that match but do not exist, such as 2026-02-30. Either way the
        // source stays, without a date.
        if (dateText && wire::fullMatch(u"\\d{4}-\\d{2}-\\d{2}", *dateText)) {
            const QDate date = QDate::fromString(*dateText, Qt::ISODate);
            if (date.isValid()) {
                source.date = date;
            }
        }
        out.push_back(std::move(source));
    }
    return out;
}

// Stability matters because activities without a readable offset all sit at 0; equal offsets keep
// the order in which they arrived.
void sortByOffset(std::vector<TranscriptToolActivity>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TranscriptToolActivity& a, const TranscriptToolActivity& b) {
                         return a.offsetMs < b.offsetMs;
                     });
}

} // namespace

QString ToolActivitySource::host() const {
    QString h = address.host().toLower();
    if (h.startsWith(QLatin1String("www."))) {
        h = h.mid(4);
    }
    return h;
}

// Splits at the colon and needs exactly two numeric parts: "1:30" gives 1 * 60000 + 30 * 1000 =
// 90000, while "90" and "1:2:3" give nullopt. Seconds are not held below 60, so "1:90" is read as
// 150000.
std::optional<qint64> TranscriptToolActivity::offsetToMs(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QStringList parts = QString::fromStdString(value.get<std::string>()).split(QLatin1Char(':'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool okMinutes = false;
    bool okSeconds = false;
    const qint64 minutes = parts[0].toLongLong(&okMinutes);
    const qint64 seconds = parts[1].toLongLong(&okSeconds);
    if (!okMinutes || !okSeconds) {
        return std::nullopt;
    }
    return minutes * 60000 + seconds * 1000;
}

std::optional<TranscriptToolActivity> TranscriptToolActivity::fromJson(const Json& object, bool finished,
                                                                       int afterTurnOrder) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto id = wire::textAt(object, "id");
    if (!id || id->isEmpty()) {
        return std::nullopt;
    }
    TranscriptToolActivity a;
    a.id = *id;
    // A missing visibility passes as a normal, non-system activity; a value other than the two
    // known ones rejects the whole object.
    const auto visibility = wire::optTextAt(object, "visibility");
    if (visibility && *visibility != QLatin1String("shown") && *visibility != QLatin1String("system")) {
        return std::nullopt;
    }
    a.system = visibility == QStringLiteral("system");
    a.kind = wire::optTextAt(object, "kind").value_or(QString());
    a.tool = wire::optTextAt(object, "tool").value_or(QString());
    a.entity = wire::optTextAt(object, "entity").value_or(QString());
    a.account = wire::optTextAt(object, "account").value_or(QString()).trimmed();
    if (const auto started = wire::optTextAt(object, "started_at")) {
        a.startedAt = isoTime(*started);
    }

    // A missing or unknown value matches none of the comparisons and ends as none, which gives
    // openIds nothing to return.
    const auto opens = wire::textAt(object, "opens");
    a.opens = opens == QStringLiteral("item")    ? ToolActivityOpens::item
              : opens == QStringLiteral("found") ? ToolActivityOpens::found
              : opens == QStringLiteral("links") ? ToolActivityOpens::links
                                                 : ToolActivityOpens::none;
    // Without this branch the outcome keeps its default, running. Once an activity counts as
    // finished, a missing or unknown outcome is taken as ok.
    if (finished || wire::textAt(object, "phase") == QStringLiteral("finished")) {
        const auto outcome = wire::textAt(object, "outcome");
        a.outcome = outcome == QStringLiteral("empty")    ? ToolActivityOutcome::empty
                    : outcome == QStringLiteral("failed") ? ToolActivityOutcome::failed
                                                          : ToolActivityOutcome::ok;
    }
    // The numeric field wins over the text: offset_ms 10 with offset "1:00" gives 10. The text is
    // tried when offset_ms is absent or not a usable number, and malformed text places the
    // activity at 0.
    if (const auto ms = truncatedNumber(wire::find(object, "offset_ms"))) {
        a.offsetMs = *ms;
    } else if (const Json* offset = wire::find(object, "offset")) {
        a.offsetMs = offsetToMs(*offset).value_or(0);
    }
    a.durationMs = truncatedNumber(wire::find(object, "duration_ms"));
    a.count = truncatedNumber(wire::find(object, "count"));
    a.itemIds = idList(wire::find(object, "item_ids"));
    a.foundIds = idList(wire::find(object, "found_ids"));
    a.sources = readSources(wire::find(object, "sources"), "title", "url", "date");
    a.afterTurnOrder = afterTurnOrder;
    return a;
}

TranscriptToolActivity TranscriptToolActivity::placedAfter(int turnOrder) const {
    TranscriptToolActivity copy = *this;
    copy.afterTurnOrder = turnOrder;
    return copy;
}

QStringList TranscriptToolActivity::hosts() const {
    QStringList out;
    for (const auto& s : sources) {
        const QString h = s.host();
        if (!h.isEmpty() && !out.contains(h)) {
            out << h;
        }
    }
    return out;
}

QStringList TranscriptToolActivity::openIds() const {
    // Kinds of entity whose ids may be opened; with another entity the result is empty even if ids
    // were sent. An outcome of empty still passes, unlike running and failed.
    static const QStringList entities = {"event", "action", "contact", "conversation", "job", "job_template"};
    if (outcome == ToolActivityOutcome::running || outcome == ToolActivityOutcome::failed ||
        !entities.contains(entity)) {
        return {};
    }
    if (opens == ToolActivityOpens::item) {
        return itemIds;
    }
    if (opens == ToolActivityOpens::found) {
        return foundIds;
    }
    return {};
}

// Applies one live payload, matching by id. An unusable payload, a repeated start or a second
// finish returns the very pointer passed in, which may be null.
ToolActivityList TranscriptToolActivity::merge(const ToolActivityList& list, const Json& payload,
                                               int turnOrder) {
    // Passing false leaves it to the payload's phase to say whether the activity has finished.
    const auto next = fromJson(payload, false, turnOrder);
    if (!next) {
        return list;
    }
    // Stands in for a null list. It is a named const vector so that the reference below binds to
    // it or to the shared list without copying either.
    const std::vector<TranscriptToolActivity> none;
    const auto& current = list ? *list : none;
    for (size_t i = 0; i < current.size(); ++i) {
        if (current[i].id != next->id) {
            continue;
        }
        // Only a finish of a running activity changes it, in place and after its first turn.
        if (!next->running() && current[i].running()) {
            // The finish replaces the whole entry and takes over just the turn from the start, so
            // a field the finish payload omits falls back to its default.
            auto copy = std::make_shared<std::vector<TranscriptToolActivity>>(current);
            (*copy)[i] = next->placedAfter(current[i].afterTurnOrder);
            return copy;
        }
        return list;
    }
    // Checked after the id search, so a full list still accepts the finish of an activity it
    // already holds.
    if (current.size() >= kMaxActivities) {
        return list;
    }
    auto copy = std::make_shared<std::vector<TranscriptToolActivity>>(current);
    copy->push_back(*next);
    return copy;
}

std::vector<TranscriptToolActivity> TranscriptToolActivity::listFromConversation(const Json& conversation) {
    std::vector<TranscriptToolActivity> out;
    const Json* stored = wire::find(conversation, "ToolActivity");
    // A non-empty array settles the source: even if none of its entries can be read, WebSearches
    // is not consulted.
    if (stored && stored->is_array() && !stored->empty()) {
        QSet<QString> seen;
        for (const Json& entry : *stored) {
            // The cap counts accepted entries in stored order, before sorting, so it keeps the
            // first 40 stored and not the 40 earliest.
            if (out.size() >= kMaxActivities) {
                break;
            }
            if (!entry.is_object()) {
                continue;
            }
            auto activity = fromJson(entry);
            if (!activity || seen.contains(activity->id)) {
                continue;
            }
            seen.insert(activity->id);
            out.push_back(std::move(*activity));
        }
        sortByOffset(out);
        return out;
    }
    const Json* searches = wire::find(conversation, "WebSearches");
    if (searches && searches->is_array()) {
        for (const Json& entry : *searches) {
            if (!entry.is_object()) {
                continue;
            }
            auto sources = readSources(wire::find(entry, "Sources"), "Title", "URL", "Date");
            // A search without a usable source has nothing to open, so it is left out and does not
            // use up a number in the ids below.
            if (sources.empty()) {
                continue;
            }
            TranscriptToolActivity a;
            if (const auto ms = truncatedNumber(wire::find(entry, "OffsetMs"))) {
                a.offsetMs = *ms;
            } else if (const Json* offset = wire::find(entry, "Offset")) {
                a.offsetMs = offsetToMs(*offset).value_or(0);
            }
            // These entries get an id made from the position among kept searches and the offset:
            // the first one at 20 seconds becomes "web-0-20000". It is set before sorting, so the
            // number follows stored order.
            a.id = QStringLiteral("web-%1-%2").arg(out.size()).arg(a.offsetMs);
            a.kind = QStringLiteral("web_search");
            a.opens = ToolActivityOpens::links;
            a.outcome = ToolActivityOutcome::ok;
            if (const auto ts = wire::textAt(entry, "Timestamp")) {
                a.startedAt = isoTime(*ts);
            }
            a.sources = std::move(sources);
            out.push_back(std::move(a));
        }
    }
    sortByOffset(out);
    return out;
}

// Merges two sequences with one cursor over the sorted activities. Lines keep their given order;
// if lines is not an array, the result is just the activities.
std::vector<TranscriptEntry> buildTranscriptTimeline(const Json& lines,
                                                     const std::vector<TranscriptToolActivity>& activities) {
    std::vector<TranscriptToolActivity> sorted = activities;
    sortByOffset(sorted);
    std::vector<TranscriptEntry> out;
    size_t cursor = 0;
    if (lines.is_array()) {
        for (size_t j = 0; j < lines.size(); ++j) {
            const Json& line = lines[j];
            if (!line.is_object()) {
                continue;
            }
            const Json* offsetValue = wire::find(line, "Offset");
            const auto lineOffset =
                offsetValue ? TranscriptToolActivity::offsetToMs(*offsetValue) : std::nullopt;
            const auto stamp = wire::textAt(line, "Timestamp");
            const auto lineTime = stamp ? isoTime(*stamp) : std::nullopt;
            // An activity goes ahead of a line when strictly earlier, so on a tie the line comes
            // first. The loop stops at the first activity that does not qualify, which holds back
            // those behind it too. A line with neither offset nor time lets none through.
            while (cursor < sorted.size()) {
                const auto& a = sorted[cursor];
                bool before = false;
                if (lineOffset) {
                    before = a.offsetMs < *lineOffset;
                } else if (lineTime) {
                    before = a.startedAt && *a.startedAt < *lineTime;
                }
                if (!before) {
                    break;
                }
                out.push_back({std::nullopt, -1, a});
                ++cursor;
            }
            // j is the position in the original array, so skipped non-object entries leave gaps in
            // lineIndex.
            out.push_back({line, static_cast<int>(j), std::nullopt});
        }
    }
    // Activities later than the last line, or never comparable with one, end up here in offset
    // order.
    for (; cursor < sorted.size(); ++cursor) {
        out.push_back({std::nullopt, -1, sorted[cursor]});
    }
    return out;
}

} // namespace velquin
