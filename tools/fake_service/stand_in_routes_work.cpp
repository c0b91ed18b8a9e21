// Call tasks and their templates, receptionists, tool servers, actions and
// the calendar, conversations and the AI chat.
#include "tools/fake_service/stand_in_account_impl.h"
#include "tools/testing/job_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace velquin::fake {

namespace {

// Seconds in a day. It steps daily and weekly series in eventSeries, and the searches add it to
// their upper date so that the whole of that last day still matches.
constexpr std::time_t kDay = 86400;

// Declared ahead of its definition because startAt reads date texts with it.
long long secondsOf(const std::string& text);

// The four statuses that close a recipient. tick passes over such recipients when it looks for the
// next one to call. jobAggregate counts as pending whatever is neither closed here nor
// "in_progress", so a skipped or cancelled recipient shows up in the total but not among
// completed, failed or pending.
bool finished(const std::string& status) {
    return status == "completed" || status == "failed" || status == "skipped" || status == "cancelled";
}

// A task's start: "scheduling"."start_at" in Unix seconds, as the client
// writes it, or as a date-time text; 0 without one.
long long startAt(const Json& job) {
    // "scheduling" may be present with another type, such as null, and value() hands that back as
    // it is. The is_object test on the next line is needed because value() throws on anything but
    // an object.
    const Json scheduling = job.value("scheduling", Json::object());
    const Json at = scheduling.is_object() ? scheduling.value("start_at", Json()) : Json();
    // A number loses its fraction in the cast. A text goes through secondsOf, which gives 0 when
    // it cannot be read. Since 0 is earlier than the present, a job with no usable start is queued
    // at once rather than scheduled.
    return at.is_number() ? at.get<long long>() : at.is_string() ? secondsOf(at.get<std::string>()) : 0;
}

// The list form of a job. The fixture's row supplies "finished_targets", which jobEvent and the
// activity feed read back from here, so both report the same progress as the job list. A job
// without a type is listed as "batch".
Json jobRow(const Json& job) {
    Json row = testing::job_fixtures::listRow(job);
    row["job_type"] = job.value("job_type", "batch");
    return row;
}

// A job as the service answers it: its aggregate as its recipients stand.
Json jobAnswer(const Json& job) {
    // Works on a copy, so reading a job leaves the stored one as it was.
    Json answer = job;
    // The stored aggregate may be older than the recipients, for example after a retry, so it is
    // worked out afresh. A job that holds no aggregate is answered without one.
    if (answer.contains("aggregate_results")) {
        answer["aggregate_results"] = jobAggregate(job);
    }
    return answer;
}

// The body of the "job_status" pushes, sent when a job is made, changes status, is retried or is
// moved on by tick. It reads "objective" out of the mission, which is why job creation turns a
// plain text mission into an object first.
Json jobEvent(const Json& job) {
    return {{"job_id", jsonMember(job, "job_id")},
            {"status", jsonMember(job, "status")},
            {"objective", jsonMember(job, "mission").value("objective", "")},
            {"created_at", jsonMember(job, "created_at")},
            {"category", kJobCategory},
            {"total_targets", jsonMember(job, "targets").size()},
            {"completed_targets", jobRow(job)["finished_targets"]}};
}

// A calendar event as the search lists it.
Json eventHit(const Json& e) {
    // Events are stored with "event_time" in Unix seconds and answered as a date-time text.
    // Missing members get defaults: 30 minutes and an empty location.
    Json hit = {{"event_id", jsonMember(e, "id")},
                {"title", jsonMember(e, "title")},
                {"start_time", isoTime(e.value("event_time", 0LL))},
                {"duration_minutes", e.value("duration_minutes", 30)},
                {"category", jsonMember(e, "category")},
                {"location", e.value("location", "")}};
    // Copied only where present, so a one-off event is listed without recurrence members.
    // eventSeries is what sets them on the occurrences of a repeating one.
    for (const char* key :
         {"is_recurring", "recurrence_type", "recurrence_master_id", "recurrence", "recurrence_display"}) {
        if (e.contains(key)) {
            hit[key] = jsonMember(e, key);
        }
    }
    return hit;
}

// The due date is held in Unix seconds and answered as text. An action without one gets no
// "due_date" member, and one without a status is listed as "open".
Json actionHit(const Json& a) {
    Json hit = {{"action_item_id", jsonMember(a, "id")},
                {"title", jsonMember(a, "title")},
                {"status", a.value("status", "open")},
                {"category", jsonMember(a, "category")}};
    if (a.contains("due_date")) {
        hit["due_date"] = isoTime(jsonMember(a, "due_date").get<long long>());
    }
    return hit;
}

// "2026-01-05" or "2026-01-05T10:00:00Z" to seconds; 0 for neither.
long long secondsOf(const std::string& text) {
    // Ten characters are the shortest full date. An absent query value arrives here as an empty
    // text and gives 0, which the searches take to mean that this end of the range is open.
    if (text.size() < 10) {
        return 0;
    }
    std::tm t{};
    try {
        // std::tm counts years from 1900 and months from 0, so "2026-01-05" gives 126, 0 and 5.
        // The fields are read by position; a field that does not start with a number makes
        // std::stoi throw, and the catch below turns that into 0.
        t.tm_year = std::stoi(text.substr(0, 4)) - 1900;
        t.tm_mon = std::stoi(text.substr(5, 2)) - 1;
        t.tm_mday = std::stoi(text.substr(8, 2));
        // Nineteen characters reach the end of the seconds, as in "2026-01-05T10:00:00". A shorter
        // text keeps the zeroes of the initialised struct and so means midnight.
        if (text.size() >= 19) {
            t.tm_hour = std::stoi(text.substr(11, 2));
            t.tm_min = std::stoi(text.substr(14, 2));
            t.tm_sec = std::stoi(text.substr(17, 2));
        }
    } catch (const std::exception&) {
        return 0;
    }
    // timegm takes the fields as UTC. mktime would read them in the machine's own time zone, and
    // the results would shift from one machine to another.
    return static_cast<long long>(timegm(&t));
}

// The occurrences of a repeating event as the service materialises them:
// from the first one on by the rule's frequency, interval, week days or day
// of the month, up to its count or its last date (a year of them at most).
Json eventSeries(const Json& first, const std::string& masterId, const std::function<std::string()>& newId) {
    const std::string frequency = first.value("recurrence_frequency", "weekly");
    // Held to at least 1. An interval of 0 would divide by zero in the week test below, and a
    // negative one would walk back in time.
    const int interval = std::max(1, first.value("recurrence_interval", 1));
    const long long start = first.value("event_time", 0LL);
    const int count = first.value("recurrence_count", 0);
    // Moved to the last second of the named day, so that an occurrence at any hour of it still
    // belongs to the series. 0 stands for no last date. A text that cannot be read gives 86399, a
    // moment in 1970, so a present-day series comes out empty and the creating route refuses it.
    const long long until =
        first.contains("recurrence_until") && jsonMember(first, "recurrence_until").is_string()
            ? secondsOf(jsonMember(first, "recurrence_until")) + kDay - 1
            : 0;
    std::vector<std::string> byDay;
    for (const Json& d : first.value("recurrence_by_day", Json::array())) {
        if (d.is_string()) {
            byDay.push_back(d);
        }
    }
    // In the order of tm_wday, where Sunday is 0, because the weekly branch indexes this table
    // with it. The client's codes are compared with these exactly, capitals included.
    static const char* const codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    // Builds the two descriptions that go on each occurrence. A weekly rule with interval 2, days
    // MO and WE and count 6 gives "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=6" as the rule and
    // "Every 2 weeks on MO, WE" as the display text.
    std::string rule = "FREQ=" + frequency;
    std::transform(rule.begin(), rule.end(), rule.begin(), [](unsigned char c) { return std::toupper(c); });
    rule += ";INTERVAL=" + std::to_string(interval);
    // Interval 1 shows the frequency with a capital, such as "Weekly". Any frequency other than
    // the three named ones is worded in years, matching the loop below, whose last branch steps by
    // years.
    std::string display =
        interval == 1 ? std::string(1, static_cast<char>(std::toupper(frequency[0]))) + frequency.substr(1)
                      : "Every " + std::to_string(interval) + " " +
                            (frequency == "daily"     ? "days"
                             : frequency == "weekly"  ? "weeks"
                             : frequency == "monthly" ? "months"
                                                      : "years");
    if (!byDay.empty()) {
        rule += ";BYDAY=";
        display += " on";
        for (size_t i = 0; i < byDay.size(); ++i) {
            rule += (i ? "," : "") + byDay[i];
            display += (i ? ", " : " ") + byDay[i];
        }
    }
    if (count > 0) {
        rule += ";COUNT=" + std::to_string(count);
    }
    // A count is capped at 366. With only a last date, up to 366 are made and the date ends the
    // series. With neither, the series stops at 12, since the rule itself has no end. When both
    // are given, whichever is reached first ends it.
    const int limit = count > 0 ? std::min(count, 366) : (until > 0 ? 366 : 12);
    std::vector<long long> times;
    std::tm base{};
    // This local hides the startAt function above for the rest of eventSeries.
    const std::time_t startAt = static_cast<std::time_t>(start);
    gmtime_r(&startAt, &base);
    // The step limit ends the loop when steps yield nothing, as in a weekly rule whose day codes
    // match no week day; the size of the list alone would never stop it. For a weekly rule a step
    // is one day, so 3660 steps look about ten years ahead.
    for (int step = 0; static_cast<int>(times.size()) < limit && step < 3660; ++step) {
        long long at = 0;
        if (frequency == "daily") {
            // Plain arithmetic keeps the UTC time of day, because a day in Unix time has a fixed
            // length of 86400 seconds.
            at = start + static_cast<long long>(step) * interval * kDay;
        } else if (frequency == "weekly") {
            // Day by day; a day counts in every interval-th week on its week days.
            at = start + static_cast<long long>(step) * kDay;
            // Weeks are counted from the day of the first event, not from a calendar Monday. With
            // interval 2, MO and WE, and a start on Wednesday 2026-01-07, the hits are step 0 (7
            // January), step 5 (12 January), step 14 (21 January) and step 19 (26 January); steps
            // 7 to 13 fall in the skipped week.
            const long long week = step / 7;
            std::tm t{};
            const std::time_t tt = static_cast<std::time_t>(at);
            gmtime_r(&tt, &t);
            // Without a day list the event repeats on the week day it started on. With one, the
            // start day itself counts only if its code is listed, so the first occurrence can be
            // later than the start.
            const bool onDay = byDay.empty()
                                   ? step % 7 == 0
                                   : std::find(byDay.begin(), byDay.end(), codes[t.tm_wday]) != byDay.end();
            if (week % interval != 0 || !onDay) {
                continue;
            }
        } else {
            // Starts again from the first event at each step instead of from the previous
            // occurrence, so that an adjustment made by timegm in one step does not carry into the
            // next. Months past December are normalised by timegm: a November start has tm_mon 10,
            // and three months on that is 13, February of the next year.
            std::tm t = base;
            if (frequency == "monthly") {
                t.tm_mon += step * interval;
                if (first.contains("recurrence_by_monthday") &&
                    jsonMember(first, "recurrence_by_monthday").is_number()) {
                    // Replaces the start's day of the month; the time of day still comes from the
                    // first event.
                    t.tm_mday = jsonMember(first, "recurrence_by_monthday").get<int>();
                }
            } else {
                t.tm_year += step * interval;
            }
            at = static_cast<long long>(timegm(&t));
        }
        // The times rise from step to step, so the first one past the last date ends the series.
        if (until > 0 && at > until) {
            break;
        }
        times.push_back(at);
    }
    Json out = Json::array();
    for (const long long at : times) {
        // An occurrence is a full copy of the item that was sent, with the rule's input members
        // taken out. What it carries instead is the finished rule and display text, set below.
        Json e = first;
        for (const char* key : {"recurrence_frequency", "recurrence_interval", "recurrence_by_day",
                                "recurrence_by_monthday", "recurrence_count", "recurrence_until"}) {
            e.erase(key);
        }
        // An id of its own lets one occurrence be fetched or changed alone. The master id, shared
        // by the whole series and made separately by the caller, is what the update and delete
        // scopes use to find the others.
        e["id"] = newId();
        e["event_time"] = at;
        e["is_recurring"] = true;
        e["recurrence_type"] = "materialized";
        e["recurrence_master_id"] = masterId;
        e["recurrence"] = rule;
        e["recurrence_display"] = display;
        if (!times.empty()) {
            // The end is the time of the last occurrence made, in seconds, not the last date of
            // the rule. A weekly rule with no count and no date therefore ends at its twelfth
            // occurrence.
            e["recurrence_end"] = times.back();
        }
        out.push_back(e);
    }
    return out;
}

// Lower-cases byte by byte. The searches apply it to the query and to the stored text, so case
// does not matter in a match. The lambda takes unsigned char because std::tolower is undefined for
// negative values other than EOF.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Copies out the items whose text member equals the value, in their stored order. An item without
// the member counts as having an empty text there.
Json ofKey(const Json& items, const std::string& key, const std::string& value) {
    Json out = Json::array();
    for (const Json& i : items) {
        if (i.value(key, "") == value) {
            out.push_back(i);
        }
    }
    return out;
}

// Copies out the items of one type in stored order. Actions and events share the list db["items"],
// and "type" is what tells them apart.
Json ofType(const Json& items, const std::string& type) {
    Json out = Json::array();
    for (const Json& i : items) {
        if (i.value("type", "") == type) {
            out.push_back(i);
        }
    }
    return out;
}

// The outcomes that count as a success: those the job's criteria mark so,
// or "completed" for a job without criteria.
std::set<std::string> successOutcomes(const Json& job) {
    std::set<std::string> out;
    const Json criteria = job.value("success_criteria", Json::object());
    // Criteria of another type become a null value, and looping over null runs no rounds, so no
    // separate test is needed before the loop.
    for (const Json& o : criteria.is_object() ? criteria.value("possible_outcomes", Json::array()) : Json()) {
        if (o.is_object() && o.value("is_success", false)) {
            out.insert(o.value("outcome", ""));
        }
    }
    // Also reached when there are criteria but none of their outcomes is marked as a success.
    if (out.empty()) {
        out.insert("completed");
    }
    return out;
}

// The outcome that callResult gives a finished call. It reads the same criteria as successOutcomes
// and has the same fallback, so that jobAggregate counts the call as successful when the criteria
// name their success outcomes. The first one in list order wins, and an unnamed one is passed
// over.
std::string firstSuccessOutcome(const Json& job) {
    const Json criteria = job.value("success_criteria", Json::object());
    for (const Json& o : criteria.is_object() ? criteria.value("possible_outcomes", Json::array()) : Json()) {
        if (o.is_object() && o.value("is_success", false) && !o.value("outcome", "").empty()) {
            return o.value("outcome", "");
        }
    }
    return "completed";
}

// What one recipient's call collected for a field of the job, by its type.
Json collectedValue(const Json& field, size_t recipient) {
    // Answers vary with the recipient's position so that an aggregate has something to summarise.
    // They also cover jobAggregate's groupings: booleans are counted, numbers get a range and an
    // average, texts a frequency table, and lists end up as samples.
    const std::string type = field.value("type", "text");
    if (type == "boolean") {
        // Positions start at 0, so the first recipient says true, the second false, and so on in
        // turn.
        return recipient % 2 == 0;
    }
    if (type == "number") {
        return static_cast<long long>(recipient + 1);
    }
    const Json choices = field.value("enum_values", Json::array());
    if (type == "enum" && choices.is_array() && !choices.empty()) {
        // Goes round the choices: with three of them, recipient 4 gets the one at index 1. An enum
        // without choices falls through to the text answer at the end, as does an unknown type.
        return choices[recipient % choices.size()];
    }
    if (type == "list") {
        return Json::array({"Item " + std::to_string(recipient + 1)});
    }
    return "Answer " + std::to_string(recipient + 1);
}

// The result of a finished call to one recipient, made from what the job
// asked: its questions answered, its data fields filled, its objective met.
Json callResult(const Json& job, const Json& target, size_t recipient) {
    // A mission that is not an object is treated as an empty one, so the value() calls below do
    // not throw and the call simply has no questions or data fields.
    const Json mission = job.value("mission", Json::object()).is_object()
                             ? job.value("mission", Json::object())
                             : Json::object();
    const std::string objective = mission.value("objective", "");
    const std::string name = target.value("name", "");
    // A name that is empty or made of spaces gives way to the phone number in the summary.
    const std::string who =
        name.find_first_not_of(' ') == std::string::npos ? target.value("phone", "") : name;
    Json transcript = Json::array(
        {{{"role", "assistant"}, {"text", "Hello, I'm calling about: " + objective}, {"offset", "00:01"}},
         {{"role", "user"}, {"text", "Yes, go ahead."}, {"offset", "00:05"}}});
    Json collected = Json::object();
    Json responses = Json::array();
    // The two opening turns above are fixed at 00:01 and 00:05; the generated ones go on from
    // second 8.
    int second = 8;
    // Gives the current offset and then moves the clock on by six seconds, so the turns must be
    // appended in the order they are spoken. With two questions the offsets run 00:08, 00:14,
    // 00:20 and 00:26, and the closing line falls at 00:32.
    const auto at = [&second] {
        char text[24];
        std::snprintf(text, sizeof text, "%02d:%02d", second / 60, second % 60);
        second += 6;
        return std::string(text);
    };
    for (const Json& q : mission.value("questions", Json::array())) {
        if (!q.is_object() || q.value("question", "").empty()) {
            continue;
        }
        const std::string answer = "Answer " + std::to_string(recipient + 1);
        responses.push_back({{"question", q.value("question", "")}, {"response", answer}});
        transcript.push_back({{"role", "assistant"}, {"text", q.value("question", "")}, {"offset", at()}});
        transcript.push_back({{"role", "user"}, {"text", answer}, {"offset", at()}});
        // A question can name the data field its answer is kept under. Without "store_as" the
        // answer appears in the responses and the transcript only.
        if (!q.value("store_as", "").empty()) {
            collected[q.value("store_as", "")] = answer;
        }
    }
    // Runs after the questions, so a data field with the same key as a question's "store_as"
    // replaces that answer with one of the field's own type.
    for (const Json& field : mission.value("data_to_collect", Json::array())) {
        if (field.is_object() && !field.value("key", "").empty()) {
            collected[field.value("key", "")] = collectedValue(field, recipient);
        }
    }
    transcript.push_back({{"role", "assistant"}, {"text", "Thank you, that's all."}, {"offset", at()}});
    Json result = {{"outcome", firstSuccessOutcome(job)},
                   {"summary", "Reached " + who + (objective.empty() ? "." : ": " + objective + ".")},
                   {"transcript", transcript}};
    // Empty parts are left out of the result altogether. jobAggregate reads a missing
    // "collected_data" as an empty object.
    if (!collected.empty()) {
        result["collected_data"] = collected;
    }
    if (!responses.empty()) {
        result["question_responses"] = responses;
    }
    return result;
}

// Credits a minute of a call task's call.
constexpr long long kJobCallCreditsPerMinute = 12;

// A conversation by either id the client holds of it: its own, or the id of
// the call it records (an Outcomes row knows only the call).
Json* conversationOf(Json& db, const std::string& id) {
    // The conversation's own id is tried first and the call's id second. The pointer leads into
    // db["conversations"], so it must not be used after that list has gained or lost an entry.
    if (Json* c = findBy(db["conversations"], "ConversationId", id)) {
        return c;
    }
    // An empty id is not tried against the call ids, since conversations may carry an empty one.
    return id.empty() ? nullptr : findBy(db["conversations"], "CallSid", id);
}

// Finds a recipient by its "target_id" alone and gives null when the list is missing or nothing
// matches. The target helper in installJobs differs: it also accepts a position in the list, and
// what it returns can be changed.
const Json* targetOf(const Json& job, const std::string& targetId) {
    const Json& targets = jsonMember(job, "targets");
    if (!targets.is_array()) {
        return nullptr;
    }
    for (const Json& t : targets) {
        if (t.is_object() && t.value("target_id", "") == targetId) {
            return &t;
        }
    }
    return nullptr;
}

} // namespace

// Works the whole summary out from the recipients in one pass over them, then condenses the
// collected answers field by field. It does not read an aggregate already stored in the job, so it
// can be called after any change to the recipients; job creation, tick and jobAnswer all do so.
Json jobAggregate(const Json& job) {
    const std::set<std::string> success = successOutcomes(job);
    long long completed = 0, successful = 0, failed = 0, pending = 0, seconds = 0, cost = 0;
    bool costPending = false, called = false;
    std::string first, last;
    Json outcomes = Json::object();
    const Json criteria = job.value("success_criteria", Json::object());
    for (const Json& o : criteria.is_object() ? criteria.value("possible_outcomes", Json::array()) : Json()) {
        if (o.is_object() && !o.value("outcome", "").empty()) {
            // The outcomes the criteria name start at 0, so those nobody has reached are still
            // listed. Others are added further down when a result brings them.
            outcomes[o.value("outcome", "")] = 0;
        }
    }
    // Each data field's answers, in the recipients' order.
    std::map<std::string, std::vector<Json>> answers;
    const Json targets = job.value("targets", Json::array());
    for (const Json& t : targets) {
        if (!t.is_object()) {
            continue;
        }
        const std::string status = t.value("status", "pending");
        // A comparison adds 1 or 0. Five recipients that are completed, failed, skipped, in
        // progress and pending give completed 1, failed 1 and pending 1 against a total of 5.
        completed += status == "completed";
        failed += status == "failed";
        pending += !finished(status) && status != "in_progress";
        const Json result = t.value("result", Json::object());
        // Outcomes, successes and collected answers come from completed recipients alone. A result
        // left on a recipient that was set back to pending for a retry does not count.
        if (status == "completed" && result.is_object()) {
            const std::string outcome = result.value("outcome", "");
            if (!outcome.empty()) {
                outcomes[outcome] = outcomes.value(outcome, 0) + 1;
            }
            successful += success.count(outcome) > 0;
            const Json data = result.value("collected_data", Json::object());
            // The is_object test in the loop condition matters because key() throws for iterators
            // over anything but an object.
            for (auto it = data.begin(); data.is_object() && it != data.end(); ++it) {
                // Nulls are left out, so a field's "total_count" is the number of recipients who
                // gave an answer.
                if (!it.value().is_null()) {
                    answers[it.key()].push_back(it.value());
                }
            }
        }
        // Attempts are added up whatever the recipient's status, since a call that failed took
        // time and may have cost something too.
        for (const Json& a : t.value("attempts", Json::array())) {
            if (!a.is_object()) {
                continue;
            }
            called = true;
            const std::string started = a.value("started_at", "");
            // An attempt without an end counts as ending when it started, so it can still move the
            // time of the last call.
            const std::string ended = a.value("ended_at", started);
            // The times are compared as texts. That follows time order for date-times written in
            // one format with the year first, and saves parsing them.
            if (!started.empty() && (first.empty() || started < first)) {
                first = started;
            }
            if (!ended.empty() && ended > last) {
                last = ended;
            }
            seconds += a.value("duration_seconds", 0LL);
            // A cost still pending is kept out of the sum and raises the flag instead, which tells
            // the reader that the total covers the known costs only.
            if (a.value("cost_pending", false)) {
                costPending = true;
            } else {
                cost += a.value("cost_cents", 0LL);
            }
        }
    }
    Json aggregate = {{"total_targets", targets.size()},
                      {"completed", completed},
                      {"successful", successful},
                      {"failed", failed},
                      {"pending", pending},
                      {"outcomes", outcomes},
                      {"cost_pending", costPending}};
    Json data = Json::object();
    // The map gives the fields in key order. A key exists here only because an answer was added
    // under it, so values is not empty, and both values[0] and the average below have something to
    // work on.
    for (const auto& [key, values] : answers) {
        // A field is summarised as one kind only if all its answers are of that kind. A mixture,
        // or a kind without a summary such as lists, goes to the samples at the end.
        const bool flags =
            std::all_of(values.begin(), values.end(), [](const Json& v) { return v.is_boolean(); });
        const bool numbers =
            std::all_of(values.begin(), values.end(), [](const Json& v) { return v.is_number(); });
        const bool texts =
            std::all_of(values.begin(), values.end(), [](const Json& v) { return v.is_string(); });
        Json field = {{"total_count", values.size()}};
        if (flags) {
            // For true, false and true this gives a true count of 2 and a false count of 1, the
            // latter by subtraction from the total.
            const auto yes = std::count(values.begin(), values.end(), Json(true));
            field.update({{"type", "boolean"},
                          {"true_count", yes},
                          {"false_count", static_cast<long long>(values.size()) - yes}});
        } else if (numbers) {
            // Seeded with the first answer rather than 0, so that an all-positive or all-negative
            // field gets its real range. Answers 1, 2 and 3 give min 1, max 3 and avg 2.
            double low = values[0].get<double>(), high = low, sum = 0;
            for (const Json& v : values) {
                low = std::min(low, v.get<double>());
                high = std::max(high, v.get<double>());
                sum += v.get<double>();
            }
            field.update({{"type", "numeric"}, {"min", low}, {"max", high}, {"avg", sum / values.size()}});
        } else if (texts) {
            Json frequency = Json::object();
            for (const Json& v : values) {
                frequency[v.get<std::string>()] = frequency.value(v.get<std::string>(), 0) + 1;
            }
            field.update({{"type", "frequency"}, {"frequency", frequency}});
        } else {
            Json samples = Json::array();
            for (const Json& v : values) {
                // Texts go in as they are and anything else as its JSON text, so the samples are
                // all strings: a list answer appears as ["Item 1"].
                samples.push_back(v.is_string() ? v.get<std::string>() : v.dump());
            }
            field.update({{"type", "sample"}, {"samples", samples}});
        }
        data[key] = field;
    }
    if (!data.empty()) {
        aggregate["aggregated_data"] = data;
    }
    // Duration and cost are given only once there has been an attempt, so a job nobody was called
    // for has no totals instead of zeroes.
    if (called) {
        aggregate["total_duration_seconds"] = seconds;
        aggregate["total_cost_cents"] = cost;
        if (!first.empty()) {
            aggregate["first_call_at"] = first;
            // An attempt can have an explicitly empty end, which leaves the last time unset; the
            // first one stands in for it then.
            aggregate["last_call_at"] = last.empty() ? first : last;
        }
    }
    return aggregate;
}

// Registers the routes for call tasks, their recipients and the task templates. Creating a job
// stores it with its recipients pending and marks it in db["advancing"]; from there tick carries
// it on, and the reading routes show how far it has come. In the recipient paths, segment 3 is the
// job and segment 5 the recipient.
void StandInAccount::Impl::installJobs() {
    route("GET", "/me/jobs", [](const RecordedRequest& r, Json& db) {
        const std::optional<std::string> status = r.queryValue("status");
        Json rows = Json::array();
        for (const Json& job : db["jobs"]) {
            // Without a status in the query all jobs are listed.
            if (!status || jsonMember(job, "status") == *status) {
                rows.push_back(jobRow(job));
            }
        }
        // Newest first. The sorting comes before page(), since a page cut from an unsorted list
        // would hold the wrong jobs.
        std::sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
            return jsonMember(a, "created_at") > jsonMember(b, "created_at");
        });
        return ok(page(rows, r, "jobs", "next_cursor", 50));
    });
    route("GET", "/me/jobs/:id", [](const RecordedRequest& r, Json& db) {
        if (Json* job = findBy(db["jobs"], "job_id", segment(r, 3))) {
            return ok(jobAnswer(*job));
        }
        return refusal(404, "job_not_found", "Job not found");
    });
    route("POST", "/me/jobs", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        // The value() calls below throw on anything but an object, so other bodies are refused
        // here.
        if (!body.is_object()) {
            return refusal(400, "invalid_request", "A job is an object");
        }
        const std::string requestId = body.value("request_id", "");
        // The request id makes creation repeatable: a client that lost the first answer can send
        // the same body again. Jobs sent without one are not remembered here, so sending such a
        // body twice makes two jobs.
        if (!requestId.empty() && db["job_requests"].contains(requestId)) {
            // The same request again: the job it made, not a second one.
            const Json* made = findBy(db["jobs"], "job_id", db["job_requests"][requestId].get<std::string>());
            // The request stays known after its job has been deleted, so the job may no longer be
            // found; the answer then says "queued".
            return ok({{"job_id", db["job_requests"][requestId]},
                       {"request_id", requestId},
                       {"status", made ? jsonMember(*made, "status") : Json("queued")}});
        }
        // Keeps the client's own members and sets the service's over them, so an id or status in
        // the body has no effect.
        Json job = body;
        const std::string id = nextId("job");
        job["job_id"] = id;
        // A new task waits in the queue, or for its start when it has one.
        const bool scheduled = startAt(body) > clockNow();
        job["status"] = scheduled ? "scheduled" : "queued";
        job["created_at"] = now();
        // A type sent by the client is kept. Otherwise more than one recipient makes a "batch",
        // and one or none a "single".
        job["job_type"] =
            body.value("job_type", body.value("targets", Json::array()).size() > 1 ? "batch" : "single");
        // A mission sent as plain text becomes the objective of an object, and a missing one
        // becomes an empty objective. jobEvent and the feed read "objective" from the mission and
        // need an object there.
        if (!job["mission"].is_object()) {
            job["mission"] = {
                {"objective", job.value("mission", Json("")).is_string() ? job["mission"] : Json("")}};
        }
        Json targets = Json::array();
        int n = 0;
        for (Json t : body.value("targets", Json::array())) {
            if (!t.is_object()) {
                continue;
            }
            // Numbered from 1 within the job, so the first recipient of a job gets the job's id
            // followed by "-t1". Entries that are not objects were skipped above and use up no
            // number.
            t["target_id"] = id + "-t" + std::to_string(++n);
            // Status and attempts are set fresh whatever the client sent, since tick decides from
            // them whom to call.
            t["status"] = "pending";
            t["attempts"] = Json::array();
            targets.push_back(t);
        }
        job["targets"] = targets;
        // Must follow the assignment of the targets, because jobAggregate reads them from the job.
        job["aggregate_results"] = jobAggregate(job);
        job.erase("request_id");
        // Stores a copy, so every change to the job has to be made before this line.
        db["jobs"].push_back(job);
        // The mark that lets tick move this job on. Jobs without it stand still, whatever their
        // status.
        db["advancing"][id] = true;
        if (!requestId.empty()) {
            db["job_requests"][requestId] = id;
        }
        push("job_status", jobEvent(job));
        return ScriptedResponse::json(201,
                                      {{"job_id", id}, {"request_id", requestId}, {"status", job["status"]}});
    });
    route("GET", "/me/jobs/requests/:id", [](const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 4);
        if (!db["job_requests"].contains(id)) {
            return refusal(404, "job_request_not_found", "No job was made for this request");
        }
        // Tells a client that holds just its request id which job came of it. The status here
        // speaks of the request; that of the job is read from the job's own route.
        return ok({{"request_id", id}, {"job_id", db["job_requests"][id]}, {"status", "created"}});
    });
    route("PUT", "/me/jobs/:id", [](const RecordedRequest& r, Json& db) {
        Json* job = findBy(db["jobs"], "job_id", segment(r, 3));
        if (!job) {
            return refusal(404, "job_not_found", "Job not found");
        }
        const Json changes = r.json();
        // The listed members are held back from the change: the id, the recipients, which have
        // their own routes, and the aggregate, which is derived from them.
        merge(*job, changes, {"job_id", "targets", "aggregate_results"});
        return ok(jobAnswer(*job));
    });
    // The status alone pauses or resumes a job that tick advances: tick works on queued and
    // in-progress jobs, and on scheduled ones whose start has come, and passes over the rest. A
    // body without a status leaves the present one and still pushes the event.
    route("PATCH", "/me/jobs/:id/status", [this](const RecordedRequest& r, Json& db) {
        Json* job = findBy(db["jobs"], "job_id", segment(r, 3));
        if (!job) {
            return refusal(404, "job_not_found", "Job not found");
        }
        (*job)["status"] = r.json().value("status", (*job)["status"].get<std::string>());
        push("job_status", jobEvent(*job));
        return ok({{"job_id", (*job)["job_id"]}, {"status", (*job)["status"]}});
    });
    route("DELETE", "/me/jobs/:id", [](const RecordedRequest& r, Json& db) {
        return eraseBy(db["jobs"], "job_id", segment(r, 3)) ? ok()
                                                            : refusal(404, "job_not_found", "Job not found");
    });
    // Finds the recipient a path names, first by its id and then by its position in the job's
    // list, counted from 0. Null covers an unknown job, a text that is not a number and a position
    // past the end. The pointer leads into the stored job, so the routes can change the recipient
    // in place.
    const auto target = [](const RecordedRequest& r, Json& db) -> Json* {
        Json* job = findBy(db["jobs"], "job_id", segment(r, 3));
        if (!job) {
            return nullptr;
        }
        const std::string which = segment(r, 5);
        if (Json* t = findBy((*job)["targets"], "target_id", which)) {
            return t;
        }
        try {
            const size_t index = std::stoul(which);
            return index < (*job)["targets"].size() ? &(*job)["targets"][index] : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    // Reopens one recipient. Its earlier attempts stay, so the new call is numbered after them,
    // and its old result remains until the next call replaces it.
    route("POST", "/me/jobs/:id/targets/:id/retry", [this, target](const RecordedRequest& r, Json& db) {
        Json* t = target(r, db);
        if (!t) {
            return refusal(404, "target_not_found", "Recipient not found");
        }
        (*t)["status"] = "pending";
        // Not tested for null: the recipient was just found through this same job.
        Json* job = findBy(db["jobs"], "job_id", segment(r, 3));
        (*job)["status"] = "in_progress";
        // A finished job, or one that tick did not move before, has to be marked here, or the
        // reopened recipient would stay pending.
        db["advancing"][(*job)["job_id"].get<std::string>()] = true;
        push("job_status", jobEvent(*job));
        return ok({{"status", "pending"}});
    });
    route("PATCH", "/me/jobs/:id/targets/:id/schedule", [target](const RecordedRequest& r, Json& db) {
        Json* t = target(r, db);
        if (!t) {
            return refusal(404, "target_not_found", "Recipient not found");
        }
        const Json body = r.json();
        // The members sent are laid over the recipient itself, not over the job.
        merge(*t, body);
        return ok(*t);
    });
    route("GET", "/me/jobs/:id/targets/:id", [target](const RecordedRequest& r, Json& db) {
        Json* t = target(r, db);
        return t ? ok(*t) : refusal(404, "target_not_found", "Recipient not found");
    });
    // The budget of a recipient's current call, as its task stands: active
    // while it is called, settled with what it cost once it ended, released
    // when it ended without a call.
    route("GET", "/me/jobs/:id/targets/:id/budget", [this](const RecordedRequest& r, Json& db) {
        const Json* job = findBy(db["jobs"], "job_id", segment(r, 3));
        const Json* t = job ? targetOf(*job, segment(r, 5)) : nullptr;
        if (!t) {
            return refusal(404, "target_not_found", "Recipient not found");
        }
        const std::string status = t->value("status", "pending");
        const Json attempts = t->value("attempts", Json::array());
        // The number of calls that have ended. tick adds an attempt when a call completes, so the
        // one under way is not among them.
        const size_t calls = attempts.is_array() ? attempts.size() : 0;
        // Nothing was called and nothing is being called, so there is no budget to show. This also
        // covers a recipient that was skipped before its first call.
        if (status != "in_progress" && calls == 0) {
            return refusal(404, "job_budget_not_found", "This recipient has not been called");
        }
        const std::string targetId = t->value("target_id", "");
        // Numbers the current call. During a second call there is one attempt, and 1 + 1 gives
        // "-2"; once it has completed there are two attempts and nothing is added, so the name is
        // still "-2". That keeps the budget entry below the same from the start of a call to its
        // end.
        const std::string execution =
            "ex-" + targetId + "-" + std::to_string(calls + (status == "in_progress" ? 1 : 0));
        // The entry is made by the first reading and reused by later ones, so the reservation id
        // and the start do not change between two polls of the same call.
        Json& held = db["job_budgets"][job->value("job_id", "") + "/" + execution];
        if (!held.is_object()) {
            const std::string startedAt = calls > 0 && attempts.back().is_object()
                                              ? attempts.back().value("started_at", "")
                                              : std::string();
            // With no recorded start the time of this first reading is used. A version 7 UUID
            // carries a timestamp, so the id is made from that same moment.
            const std::time_t started = startedAt.empty() ? clockNow() : secondsOf(startedAt);
            held = {{"reservation_id", uuidV7(started)}, {"started_at", static_cast<long long>(started)}};
        }
        constexpr long long reserved = 100;
        constexpr long long maxSeconds = 900;
        // The deadline is the stored start plus the longest duration: 900 seconds, a quarter of an
        // hour later.
        const std::string deadline = isoTime(held.value("started_at", 0LL) + maxSeconds);
        const bool active = status == "in_progress";
        const bool settled = status == "completed";
        // Only a completed recipient is charged, with the cost of its attempts but no more than
        // the reservation. One call of 12 credits gives 12 charged, 0 still reserved and 88
        // released. An active call shows 100 reserved and nothing charged or released; one that
        // ended otherwise releases all 100.
        long long charged = 0;
        for (const Json& a : attempts) {
            charged += settled && a.is_object() ? a.value("cost_cents", 0LL) : 0;
        }
        charged = std::min(charged, reserved);
        const Json budget = {{"reservation_id", held["reservation_id"]},
                             {"reserved_credits", reserved},
                             {"max_duration_seconds", maxSeconds},
                             {"deadline", deadline}};
        const Json accounting = {{"reservation_id", held["reservation_id"]},
                                 {"session_id", "job_" + execution},
                                 {"service", "job_call"},
                                 {"state", active    ? "active"
                                           : settled ? "settled"
                                                     : "cancelled"},
                                 {"wallet_revision", active ? 1 : 2},
                                 {"authorized_credits", reserved},
                                 {"reserved_credits", active ? reserved - charged : 0},
                                 {"credits_charged", charged},
                                 {"released_credits", active ? 0 : reserved - charged},
                                 {"customer_charge_final", !active},
                                 {"termination_confirmed", !active},
                                 {"price_version", "job-call-1"},
                                 {"deadline", deadline},
                                 {"max_duration_seconds", maxSeconds}};
        return ok({{"job_id", job->value("job_id", "")},
                   {"target_id", targetId},
                   {"execution_id", execution},
                   {"work_state", active    ? "active"
                                  : settled ? "completed"
                                            : "incomplete"},
                   {"observed_at", now()},
                   {"budget", budget},
                   {"accounting", accounting}});
    });
    route("GET", "/me/jobs/:id/export", [](const RecordedRequest& r, Json& db) {
        Json* job = findBy(db["jobs"], "job_id", segment(r, 3));
        if (!job) {
            return refusal(404, "job_not_found", "Job not found");
        }
        std::string csv = "target_id,phone,name,status,summary\n";
        for (const Json& t : (*job)["targets"]) {
            // A recipient that has no result yet gets an empty summary, so all rows have the same
            // five columns.
            std::string summary = t.contains("result") ? jsonMember(t, "result").value("summary", "") : "";
            // The summary is written between double quotes, and one inside it would end the column
            // early, so they become single quotes.
            std::replace(summary.begin(), summary.end(), '"', '\'');
            csv += t.value("target_id", "") + "," + t.value("phone", "") + ",\"" + t.value("name", "") +
                   "\"," + t.value("status", "") + ",\"" + summary + "\"\n";
        }
        ScriptedResponse answer = ScriptedResponse::text(200, csv);
        // text() makes the answer, and the type is set afterwards so that the client takes it as a
        // table.
        answer.contentType = "text/csv";
        return answer;
    });

    route("GET", "/me/job-templates", [](const RecordedRequest& r, Json& db) {
        return ok(page(db["job_templates"], r, "templates", "next_cursor", 50));
    });
    route("GET", "/me/job-templates/:id", [](const RecordedRequest& r, Json& db) {
        Json* t = findBy(db["job_templates"], "template_id", segment(r, 3));
        return t ? ok(*t) : refusal(404, "template_not_found", "Template not found");
    });
    route("POST", "/me/job-templates", [this](const RecordedRequest& r, Json& db) {
        Json t = r.json();
        if (!t.is_object()) {
            return refusal(400, "invalid_request", "A template is an object");
        }
        // Set over the body, so the client cannot choose the id. Being marked as not a system
        // template is what lets the PUT route below change it later.
        t["template_id"] = nextId("tpl");
        t["is_system"] = false;
        t["created_at"] = now();
        t["updated_at"] = now();
        db["job_templates"].push_back(t);
        return ScriptedResponse::json(201, t);
    });
    route("PUT", "/me/job-templates/:id", [this](const RecordedRequest& r, Json& db) {
        Json* t = findBy(db["job_templates"], "template_id", segment(r, 3));
        // One refusal code for two cases, told apart by the HTTP status: 404 for an unknown
        // template and 403 for a system one, which is read-only.
        if (!t || t->value("is_system", false)) {
            return refusal(t ? 403 : 404, "template_not_editable", "This template cannot be changed");
        }
        const Json body = r.json();
        merge(*t, body, {"template_id"});
        (*t)["updated_at"] = now();
        return ok(*t);
    });
    route("DELETE", "/me/job-templates/:id", [](const RecordedRequest& r, Json& db) {
        return eraseBy(db["job_templates"], "template_id", segment(r, 3))
                   ? ok()
                   : refusal(404, "template_not_found", "Template not found");
    });
}

// Moves each advancing job on by one stage. A call takes two ticks, one to start it and one to end
// it, and a further tick closes the job. A queued job with one recipient is completed on the third
// tick, and one with two on the fifth.
void StandInAccount::Impl::tick() {
    deliverReplies();
    // Taken after deliverReplies, so this method does not hold the lock during that call. It
    // covers the whole pass over the jobs below.
    std::lock_guard lock(mutex);
    for (Json& job : db["jobs"]) {
        const std::string status = job.value("status", "");
        // The sample's own tasks keep their statuses; those made since move on.
        const bool advancing = db["advancing"].contains(job.value("job_id", ""));
        // A scheduled job whose start has come joins the queue, and its first call begins in this
        // same tick.
        if (advancing && status == "scheduled" && startAt(job) <= clockNow()) {
            job["status"] = "queued";
        }
        // The status is read again because the line above may just have made it "queued"; the
        // local copy still holds the earlier value.
        if (!advancing || (job.value("status", "") != "queued" && status != "in_progress")) {
            continue;
        }
        // One recipient a step: the next open one is called and completes.
        Json* next = nullptr;
        // Ends as the position of the recipient to call, by counting the finished ones before it.
        // callResult varies its answers by this number.
        size_t recipient = 0;
        for (Json& t : job["targets"]) {
            if (!finished(t.value("status", "pending"))) {
                next = &t;
                break;
            }
            ++recipient;
        }
        // Nobody is left to call. A job without recipients gets here on its first turn.
        if (!next) {
            job["status"] = "completed";
        } else if (next->value("status", "") != "in_progress") {
            (*next)["status"] = "in_progress";
            job["status"] = "in_progress";
        } else {
            const std::string targetId = next->value("target_id", "t");
            // The call of this recipient: a minute, its result made from what the task asks.
            const long long credits = kJobCallCreditsPerMinute;
            // The finished recipient is put together on a copy and written back in one assignment
            // below.
            Json done = *next;
            done["status"] = "completed";
            Json attempts = done.value("attempts", Json::array());
            // A first call is named after the recipient alone, and a second one gets "-2". Without
            // the number a retry would share its conversation and call ids with the earlier call.
            const std::string call =
                targetId + (attempts.empty() ? "" : "-" + std::to_string(attempts.size() + 1));
            // The times agree with each other: the call began 60 seconds ago, ends now and lasted
            // 60, which costs one minute's credits. "conversation_id" names the conversation
            // stored further down, so the client can open it from the attempt.
            attempts.push_back({{"attempt_number", attempts.size() + 1},
                                {"started_at", isoTime(clockNow() - 60)},
                                {"ended_at", now()},
                                {"duration_seconds", 60},
                                {"disposition", "answered"},
                                {"conversation_id", "conv-" + call},
                                {"cost_cents", credits},
                                {"cost_pending", false}});
            done["attempts"] = attempts;
            // Takes the position as well as the recipient, so repeated runs of the same job give
            // the same answers.
            done["result"] = callResult(job, done, recipient);
            *next = done;
            // The entry names the recipient, or the phone number when there is no name.
            charge(db, credits, "job_calls",
                   "Call task: " +
                       (done.value("name", "").empty() ? done.value("phone", "") : done.value("name", "")));
            // The call's conversation, which the task's results open.
            const std::string conversationId = "conv-" + call;
            const std::string name = done.value("name", "");
            // Shares its ids with the attempt above and the "call_ended" event below; they all
            // derive from the same call name. The members use the conversation list's own
            // spelling, which differs from that of the job's result.
            Json conversation = {{"ConversationId", conversationId},
                                 {"SK", "CONV#" + now() + "#" + conversationId},
                                 {"Title", "Call task: " + (name.empty() ? done.value("phone", "") : name)},
                                 {"CreatedAt", isoTime(clockNow() - 60)},
                                 {"conversation_type", "job_calls"},
                                 {"Actor", done.value("phone", "")},
                                 {"CallSid", "CA-" + call},
                                 {"DurationSeconds", 60},
                                 {"from_phone", "+14155550100"},
                                 {"to_phone", done.value("phone", "")},
                                 {"TranscriptSummary", done["result"].value("summary", "")},
                                 {"Transcript", Json::array()}};
            // The result's turns have lower-case keys and those of a conversation capitalised
            // ones, so they are rewritten one by one. Any speaker other than "user" becomes the
            // assistant.
            for (const Json& turn : done["result"].value("transcript", Json::array())) {
                const std::string role = turn.value("role", "");
                conversation["Transcript"].push_back({{"Role", role == "user" ? "user" : "assistant"},
                                                      {"Text", turn.value("text", "")},
                                                      {"Offset", turn.value("offset", "")}});
            }
            // Put at the front because the conversations route pages the list in stored order and
            // does not sort it.
            db["conversations"].insert(db["conversations"].begin(), conversation);
            push("conversation_created", conversation);
            push("call_ended", {{"call_id", "CA-" + call},
                                {"call_session_id", "cs-" + call},
                                {"from_phone", "+14155550100"},
                                {"to_phone", done.value("phone", "")},
                                {"direction", "outbound"},
                                {"conversation_type", "job_call"},
                                {"duration_seconds", 60},
                                {"status", "completed"},
                                {"start_time", isoTime(clockNow() - 60)}});
        }
        // Worked out after the step above, so the stored aggregate and the event that follows
        // describe the same state. One event is pushed for each job that moved, including for its
        // last step to completed.
        job["aggregate_results"] = jobAggregate(job);
        push("job_status", jobEvent(job));
    }
}

// Registers the routes for receptionists and their templates, recording opt-outs, test call
// results and the AI chat. They share the account's db: a clone reads a template and adds to the
// receptionists, which the other receptionist routes then find by "agent_id".
void StandInAccount::Impl::installBuild() {
    // Receptionists.
    route("GET", "/me/inbound-agents", [](const RecordedRequest&, Json& db) {
        return ok({{"agents", db["receptionists"]}});
    });
    route("GET", "/me/inbound-agents/:id", [](const RecordedRequest& r, Json& db) {
        Json* a = findBy(db["receptionists"], "agent_id", segment(r, 3));
        return a ? ok(*a) : refusal(404, "agent_not_found", "Receptionist not found");
    });
    route("PUT", "/me/inbound-agents/:id", [this](const RecordedRequest& r, Json& db) {
        Json* a = findBy(db["receptionists"], "agent_id", segment(r, 3));
        if (!a) {
            return refusal(404, "agent_not_found", "Receptionist not found");
        }
        const Json body = r.json();
        // The members sent are laid over the stored receptionist, so a partial body changes just
        // those.
        merge(*a, body);
        (*a)["updated_at"] = now();
        return ok(*a);
    });
    route("DELETE", "/me/inbound-agents/:id", [](const RecordedRequest& r, Json& db) {
        return eraseBy(db["receptionists"], "agent_id", segment(r, 3))
                   ? ok()
                   : refusal(404, "agent_not_found", "Receptionist not found");
    });
    // A body without "enabled" switches the receptionist off.
    route("PATCH", "/me/inbound-agents/:id/enabled", [](const RecordedRequest& r, Json& db) {
        Json* a = findBy(db["receptionists"], "agent_id", segment(r, 3));
        if (!a) {
            return refusal(404, "agent_not_found", "Receptionist not found");
        }
        (*a)["enabled"] = r.json().value("enabled", false);
        return ok(*a);
    });
    // The required credits are the same for any id, which is not looked up; the available ones
    // come from the account's wallet.
    route("GET", "/me/inbound-agents/:id/activation-quote", [](const RecordedRequest&, Json& db) {
        return ok({{"minimum_required_credits", 12},
                   {"available_credits", db["subscriptions"]["billing_wallet"]["available_credits"]}});
    });
    route("POST", "/me/inbound-agents/:id/regenerate-webhook-secret",
          [this](const RecordedRequest& r, Json& db) {
              Json* a = findBy(db["receptionists"], "agent_id", segment(r, 3));
              if (!a) {
                  return refusal(404, "agent_not_found", "Receptionist not found");
              }
              // The new secret replaces the old one in the same step that answers it.
              const std::string secret = "whsec_" + randomToken("s").substr(2);
              (*a)["outcome_wiring"]["webhook_secret"] = secret;
              (*a)["updated_at"] = now();
              return ok({{"secret", secret}});
          });
    // Looks a receptionist up by the phone number it answers instead of its id. Here the value is
    // the fourth part of the path.
    route("GET", "/me/inbound-agents/by-did/:id", [](const RecordedRequest& r, Json& db) {
        if (Json* a = findBy(db["receptionists"], "did_phone_e164", segment(r, 4))) {
            return ok(*a);
        }
        return refusal(404, "not_found", "No receptionist answers this number");
    });
    route("GET", "/me/inbound-agent-templates", [](const RecordedRequest&, Json& db) {
        return ok({{"templates", db["receptionist_templates"]}});
    });
    route("GET", "/me/inbound-agent-templates/:id", [](const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 3);
        for (const Json& t : db["receptionist_templates"]) {
            // Templates come with either spelling of the id, so both are tried. The clone route
            // does the same.
            if (t.value("template_id", t.value("TemplateId", "")) == id) {
                return ok(t);
            }
        }
        return refusal(404, "template_not_found", "Template not found");
    });
    // A receptionist from a template, on the number and under the business
    // name the clone sends.
    route("POST", "/me/inbound-agent-templates/:id/clone", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        // A body that is not an object gives an empty number and is refused just below, so the
        // later reads of the body always have an object.
        const std::string phone = body.is_object() ? body.value("did_phone_e164", "") : "";
        // The empty test comes first, so that there is a first character to look at.
        if (phone.empty() || phone[0] != '+') {
            return refusal(400, "invalid_phone", "did_phone_e164 must be an E.164 number");
        }
        const std::string templateId = segment(r, 3);
        const Json* from = nullptr;
        for (const Json& t : db["receptionist_templates"]) {
            if (t.value("template_id", t.value("TemplateId", "")) == templateId) {
                from = &t;
            }
        }
        if (!from) {
            return refusal(404, "template_not_found", "Template not found");
        }
        const std::string business = body.value("business_name", "");
        // Starts with a default greeting and switched off; the enabled route turns it on. The
        // template's own members and the business name are laid over this below.
        Json agent = {
            {"agent_id", nextId("rcp")}, {"user_id", "u1"},     {"template_id", templateId},
            {"did_phone_e164", phone},   {"enabled", false},    {"greeting", "Hello, how can I help?"},
            {"created_at", now()},       {"updated_at", now()}, {"usage_count", 0}};
        // What the template sets up comes along, under the agent's own keys.
        for (const auto& [own, theirs] : {std::pair{"greeting", "Greeting"},
                                          {"persona", "Persona"},
                                          {"objective", "Objective"},
                                          {"service_catalog", "ServiceCatalog"}}) {
            // The receptionist's own spelling wins over the capitalised one when a template has
            // both. A member found under neither keeps the default, or stays absent.
            if (from->contains(own)) {
                agent[own] = jsonMember(*from, own);
            } else if (from->contains(theirs)) {
                agent[own] = jsonMember(*from, theirs);
            }
        }
        // Comes after the copying on purpose: with a business name, the greeting that names the
        // business replaces the template's.
        if (!business.empty()) {
            agent["business_profile"] = {{"name", business}};
            agent["greeting"] = "Hello, you've reached " + business + ". How can I help?";
        }
        db["receptionists"].push_back(agent);
        return ok(agent);
    });
    route("GET", "/me/recording-optouts", [](const RecordedRequest&, Json& db) {
        return ok({{"entries", db["recording_optouts"]}});
    });
    route("DELETE", "/me/recording-optouts/:id", [](const RecordedRequest& r, Json& db) {
        // The result is not looked at, so removing a number that has no entry succeeds as well,
        // and the call can be repeated.
        eraseBy(db["recording_optouts"], "phone", segment(r, 3));
        return ok();
    });
    // A test call's result: pending while the call runs, then final.
    route("GET", "/me/receptionist/previews/:id/result", [](const RecordedRequest& r, Json& db) {
        // The id in the path is that of the client's preview request; the id of the call is part
        // of the answer.
        const std::string id = segment(r, 4);
        if (!db["previews"].is_object() || !db["previews"].contains(id)) {
            return refusal(404, "preview_not_found", "No test call was made with this request");
        }
        const Json& p = db["previews"][id];
        Json out = {{"call_id", jsonMember(p, "call_id")},
                    {"preview_request_id", id},
                    {"revision", jsonMember(p, "revision")},
                    {"state", jsonMember(p, "state")}};
        // A client polls here: 202 without a "result" means ask again, and 200 brings the final
        // one.
        if (jsonMember(p, "state") == "pending") {
            return ScriptedResponse::json(202, out);
        }
        // The ids and the deadline come from the stored test call. The rest is the same for all of
        // them, so tests can rely on it.
        out["result"] = {
            {"agent_id", jsonMember(p, "agent_id")},
            {"service", "receptionist_preview"},
            {"original_authorization",
             {{"reservation_id", jsonMember(p, "reservation_id")},
              {"authorized_credits", 30},
              {"initial_max_duration_seconds", 1800},
              {"original_deadline", jsonMember(p, "deadline")}}},
            {"answered", true},
            {"human_answered", false},
            {"termination_confirmed", true},
            {"reconciliation_required", false},
            {"billing_pending_as_recorded", false},
            {"capture_incomplete", false},
            {"outcome_incomplete", false},
            {"stop_reason", "caller_hangup"},
            {"outcome",
             {{"title", "Test call"},
              {"summary", "The caller asked for an appointment and the receptionist took a message."},
              {"confirmed_outcome", "message_taken"},
              {"processing_incomplete", false}}}};
        return ok(out);
    });

    // Tool servers are the integrations stand-in's.

    // The AI chat.
    route("POST", "/me/chat", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string message = body.value("message", "");
        std::string chatId = body.value("chat_id", "");
        // A message without a chat id opens a new chat, put at the front so that the list shows
        // the newest first, with the first 40 bytes of the message as its title.
        if (chatId.empty()) {
            chatId = nextId("chat");
            db["chats"].insert(db["chats"].begin(), Json{{"chat_id", chatId},
                                                         {"title", message.substr(0, 40)},
                                                         {"created_at", now()},
                                                         {"updated_at", now()}});
        }
        const std::string reply = "Here is what I found about \"" + message.substr(0, 60) +
                                  "\": your next free slot is tomorrow at 10:00.";
        // Turns are kept apart from the list of chats, under the chat's id. For a new chat the
        // lookup creates a null, which push_back turns into an array.
        db["chat_turns"][chatId].push_back({{"message", message}, {"reply", reply}, {"created_at", now()}});
        return ok({{"chat_id", chatId}, {"message", reply}});
    });
    route("GET", "/me/chats", [](const RecordedRequest& r, Json& db) {
        return ok(page(db["chats"], r, "chats", "next_cursor", 20));
    });
    route("GET", "/me/chats/:id", [](const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 3);
        // Whether a chat exists is decided by its turns, not by the list of chats.
        if (!db["chat_turns"].contains(id)) {
            return refusal(404, "chat_not_found", "Chat not found");
        }
        return ok(page(db["chat_turns"][id], r, "turns", "next_cursor", 50));
    });
    route("DELETE", "/me/chats/:id", [](const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 3);
        eraseBy(db["chats"], "chat_id", id);
        // Both places must be cleared: with its turns left behind, a deleted chat could still be
        // opened by its id. An unknown id is answered as a success too.
        db["chat_turns"].erase(id);
        return ok();
    });
}

// Registers recordings, the feeds, actions and events, calendars, reminders and conversations.
// Actions and events live together in db["items"] and differ by "type", so they share the create,
// update and remove helpers. The helpers are copied into the handlers, because those run after
// this method has returned.
void StandInAccount::Impl::installActivity() {
    // Recordings are short real WAV files that the stand-in serves itself.
    service.on("GET", "/files/recordings/:id", ScriptedResponse::file(sampleRecordingWav(6), "audio/wav"));
    // The feeds: actions, events and the call tasks, newest first.
    const auto feed = [](Json& db) {
        // A copy, so the job rows added below appear in the feed without being stored among the
        // items.
        Json all = db["items"];
        for (const Json& job : db["jobs"]) {
            // Jobs are given the shape of an item so that the filters and the sorting treat them
            // alike.
            all.push_back({{"type", "job"},
                           {"id", jsonMember(job, "job_id")},
                           {"title", jsonMember(job, "mission").value("objective", "")},
                           {"category", kJobCategory},
                           {"status", jsonMember(job, "status")},
                           {"created_at", jsonMember(job, "created_at")},
                           {"call_sid", ""},
                           {"total_targets", jsonMember(job, "targets").size()},
                           {"completed_targets", jobRow(job)["finished_targets"]}});
        }
        std::sort(all.begin(), all.end(), [](const Json& a, const Json& b) {
            return jsonMember(a, "created_at") > jsonMember(b, "created_at");
        });
        return all;
    };
    // Filters that are given must all match, and absent ones let everything through. Job rows have
    // no "actor", so filtering by one leaves them out.
    const auto filtered = [](Json list, const RecordedRequest& r) {
        Json out = Json::array();
        const auto category = r.queryValue("category");
        const auto actor = r.queryValue("actor");
        for (const Json& i : list) {
            if ((category && i.value("category", "") != *category) ||
                (actor && i.value("actor", "") != *actor)) {
                continue;
            }
            out.push_back(i);
        }
        return out;
    };
    route("GET", "/me/actions", [feed, filtered](const RecordedRequest& r, Json& db) {
        // The plain feed's cursor is "nextCursor"; the whole feed's "next_cursor".
        return ok(page(filtered(feed(db), r), r, "items", "nextCursor", 50));
    });
    route("GET", "/me/actions/categorized", [feed, filtered, this](const RecordedRequest& r, Json& db) {
        const Json all = filtered(feed(db), r);
        const long long nowSeconds = clockNow();
        // The four groups are filled from the whole filtered feed, while "items" holds one page of
        // it. Jobs belong to none of the groups and appear in "items" alone. An event starting at
        // this very second still counts as a future one.
        Json future = Json::array(), past = Json::array(), pending = Json::array(), done = Json::array();
        for (const Json& i : all) {
            if (jsonMember(i, "type") == "event") {
                (i.value("event_time", 0LL) >= nowSeconds ? future : past).push_back(i);
            } else if (jsonMember(i, "type") == "action") {
                (i.value("status", "") == "completed" ? done : pending).push_back(i);
            }
        }
        Json out = page(all, r, "items", "next_cursor", 50);
        // Derived from the cursor, which page() leaves out when there is nothing more.
        out["has_more"] = out.contains("next_cursor");
        out["future_events"] = future;
        out["past_events"] = past;
        out["pending_actions"] = pending;
        out["completed_actions"] = done;
        // Empty because the groups above are complete and need no cursor of their own.
        out["next_cursors"] = Json::object();
        return ok(out);
    });
    route("GET", "/me/categories", [](const RecordedRequest&, Json& db) {
        Json names = Json::array();
        for (const Json& i : db["items"]) {
            // Lists each category once, in the order the items first mention it. Jobs are not in
            // db["items"], so their category does not come from here.
            if (std::find(names.begin(), names.end(), jsonMember(i, "category")) == names.end()) {
                names.push_back(jsonMember(i, "category"));
            }
        }
        return ok(names);
    });
    route("POST", "/me/categories/rename", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string from = body.value("old_category", "");
        const std::string to = body.value("new_category", "");
        if (from.empty() || to.empty()) {
            return refusal(400, "invalid_request", "old_category and new_category are required");
        }
        // Renaming to a name already in use merges the two categories, since a category exists
        // only as a text on its items.
        for (Json& i : db["items"]) {
            if (i.value("category", "") == from) {
                i["category"] = to;
            }
        }
        return ok();
    });
    route("DELETE", "/me/categories/:id", [](const RecordedRequest& r, Json& db) {
        const std::string name = segment(r, 3);
        // Deleting a category keeps its items and moves them to the name that new items without a
        // category get.
        for (Json& i : db["items"]) {
            if (i.value("category", "") == name) {
                i["category"] = "Uncategorized";
            }
        }
        return ok();
    });
    route("GET", "/me/actors", [](const RecordedRequest&, Json& db) {
        Json names = Json::array();
        for (const Json& i : db["items"]) {
            // Items without an actor are skipped, so the list holds no null.
            if (i.contains("actor") &&
                std::find(names.begin(), names.end(), jsonMember(i, "actor")) == names.end()) {
                names.push_back(jsonMember(i, "actor"));
            }
        }
        return ok(names);
    });
    // Makes an action or an event from the body, stores it and pushes it. An event with a repeat
    // rule takes a path of its own: its occurrences are stored instead of the item itself.
    const auto create = [this](const std::string& type, const RecordedRequest& r, Json& db) {
        Json item = r.json();
        if (!item.is_object()) {
            return refusal(400, "invalid_request", "An item is an object");
        }
        // Type, id and creation time are set after the body was read and so replace whatever it
        // held under these names.
        item["type"] = type;
        item["id"] = nextId(type == "event" ? "evt" : "act");
        item["created_at"] = now();
        item["category"] = item.value("category", "Uncategorized");
        item["call_sid"] = item.value("call_sid", "");
        if (type == "action") {
            // An action's text is sent as "content" and read back as its title.
            item["title"] = item.value("content", item.value("title", ""));
            item.erase("content");
            item["status"] = item.value("status", "open");
        } else {
            item["title"] = item.value("title", "");
            if (item.contains("start_time") && item["start_time"].is_string()) {
                // The feeds, the searches and eventSeries work on "event_time" in seconds, so a
                // start sent as text is translated before anything else uses it.
                item["event_time"] = secondsOf(item["start_time"]);
            }
            // Every occurrence is stored and pushed as an event of its own, and the answer is the
            // first of them.
            if (item.contains("recurrence_frequency")) {
                const Json series = eventSeries(item, nextId("ser"), [this] { return nextId("evt"); });
                for (const Json& e : series) {
                    db["items"].push_back(e);
                    push("event_created", e);
                }
                if (!series.empty()) {
                    return ScriptedResponse::json(201, series[0]);
                }
                // Reached when the rule matches no day, for instance with a last date before the
                // start. Nothing has been stored or pushed by then.
                return refusal(400, "invalid_recurrence", "The repeat rule gives no occurrence");
            }
        }
        db["items"].push_back(item);
        push(type == "event" ? "event_created" : "action_created", item);
        return ScriptedResponse::json(201, item);
    };
    // Changes an action, or an event together with the part of its series that "update_scope"
    // names: "this", "this_and_future" or "all".
    const auto update = [this](const std::string& type, const RecordedRequest& r, Json& db) {
        Json* item = findBy(db["items"], "id", segment(r, 3));
        // An action's id under the events path, or the reverse, counts as unknown.
        if (!item || (*item)["type"] != type) {
            return refusal(404, "not_found", "Not found");
        }
        Json body = r.json();
        if (!body.is_object()) {
            return refusal(400, "invalid_request", "A change is an object");
        }
        if (type == "action") {
            if (body.contains("content")) {
                body["title"] = body["content"];
            }
            // Erased before the merge, so a new due date in the same body is still set. The flag
            // itself is among the names held back and is not stored.
            if (body.value("clear_due_date", false)) {
                item->erase("due_date");
            }
            merge(*item, body, {"id", "type", "content", "clear_due_date"});
            push("action_updated", *item);
            return ok(*item);
        }
        if (body.contains("start_time") && body["start_time"].is_string()) {
            body["event_time"] = secondsOf(body["start_time"]);
        }
        const std::string scope = body.value("update_scope", "this");
        const std::string master = item->value("recurrence_master_id", "");
        // Read before the loop, which moves this very event. Compared with its new time,
        // "this_and_future" could miss or take in the wrong occurrences.
        const long long from = item->value("event_time", 0LL);
        // A move is applied as a distance, not as a time, so that a series keeps its spacing.
        // Moving one occurrence from 10:00 to 11:30 gives 5400, and each event in scope goes 5400
        // seconds later. Without a new time the distance is 0.
        const long long shift = body.contains("event_time") && body["event_time"].is_number()
                                    ? body["event_time"].get<long long>() - from
                                    : 0;
        Json changed = Json::object();
        for (Json& e : db["items"]) {
            const bool self = e.value("id", "") == item->value("id", "");
            // An event outside a series has no master id. The empty test keeps such events from
            // being taken for one series together.
            const bool sameSeries = !master.empty() && e.value("recurrence_master_id", "") == master;
            const bool inScope =
                self || (sameSeries && (scope == "all" ||
                                        (scope == "this_and_future" && e.value("event_time", 0LL) >= from)));
            if (!inScope) {
                continue;
            }
            const long long at = e.value("event_time", 0LL);
            // "event_time" is held back because the body's value belongs to the one event that was
            // addressed; the shift on the next line gives each event its own.
            merge(e, body, {"id", "type", "update_scope", "event_time"});
            e["event_time"] = at + shift;
            if (!master.empty() && scope == "this") {
                // One occurrence changed on its own.
                e["recurrence_type"] = "exception";
            }
            push("event_updated", e);
            if (self) {
                // Several events may change, but the answer is the one the request named. The
                // others reach the client through their pushes.
                changed = e;
            }
        }
        return ok(changed);
    };
    // Deletes an action, or an event with as much of its series as "delete_scope" names. The list
    // is split into removed and kept before anything is changed.
    const auto remove = [this](const std::string& type, const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 3);
        Json* item = findBy(db["items"], "id", id);
        if (!item || (*item)["type"] != type) {
            return refusal(404, "not_found", "Not found");
        }
        const std::string scope = r.queryValue("delete_scope").value_or("this");
        // Copied out here, together with the time below, because the item pointer is no longer
        // valid once db["items"] is replaced.
        const std::string master = item->value("recurrence_master_id", "");
        const long long from = item->value("event_time", 0LL);
        Json removed = Json::array();
        Json kept = Json::array();
        for (const Json& e : db["items"]) {
            const bool self = e.value("id", "") == id;
            const bool sameSeries =
                type == "event" && !master.empty() && e.value("recurrence_master_id", "") == master;
            if (self || (sameSeries && (scope == "all" || (scope == "this_and_future" &&
                                                           e.value("event_time", 0LL) >= from)))) {
                removed.push_back(jsonMember(e, "id"));
            } else {
                kept.push_back(e);
            }
        }
        // Replaced before the pushes, so the stored list is already without the items when their
        // deletion is announced.
        db["items"] = kept;
        for (const Json& gone : removed) {
            push(type == "event" ? "event_deleted" : "action_deleted", {{"item_id", gone}, {"id", gone}});
        }
        // An event's deletion may take others with it, so all the ids are named; an action goes
        // alone and needs no list.
        return type == "event" ? ok({{"deleted_event_ids", removed}}) : ok();
    };
    // The same four routes are registered for both types. The handlers copy the type, since the
    // loop variable ends with its round.
    for (const std::string type : {"action", "event"}) {
        const std::string base = type == "event" ? "/me/events" : "/me/actions";
        route("POST", base,
              [create, type](const RecordedRequest& r, Json& db) { return create(type, r, db); });
        route("GET", base + "/:id", [type](const RecordedRequest& r, Json& db) {
            Json* item = findBy(db["items"], "id", segment(r, 3));
            return item && (*item)["type"] == type ? ok(*item) : refusal(404, "not_found", "Not found");
        });
        route("PUT", base + "/:id",
              [update, type](const RecordedRequest& r, Json& db) { return update(type, r, db); });
        route("DELETE", base + "/:id",
              [remove, type](const RecordedRequest& r, Json& db) { return remove(type, r, db); });
    }
    // Joins the ids of both lists, since actions and events are kept in one list and can be looked
    // up alike. Entries that are not texts are dropped.
    const auto bulkIds = [](const Json& body) {
        std::vector<std::string> ids;
        for (const char* key : {"action_ids", "event_ids"}) {
            for (const Json& id : body.value(key, Json::array())) {
                if (id.is_string()) {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    };
    route("POST", "/me/actions/bulk-delete", [this, bulkIds](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        for (const std::string& id : bulkIds(body)) {
            eraseBy(db["items"], "id", id);
        }
        // One sync event for the whole batch instead of a deletion event for each item.
        push("items_sync", {{"actions", Json::array()}, {"events", Json::array()}, {"action_count", 1}});
        return ok();
    });
    route("POST", "/me/actions/bulk-category", [bulkIds](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        for (const std::string& id : bulkIds(body)) {
            // Ids that match nothing are passed over, and the request still succeeds.
            if (Json* item = findBy(db["items"], "id", id)) {
                (*item)["category"] = body.value("category", "Uncategorized");
            }
        }
        return ok();
    });
    route("GET", "/me/events/search", [](const RecordedRequest& r, Json& db) {
        const long long from = secondsOf(r.queryValue("date_from").value_or(""));
        const long long to = secondsOf(r.queryValue("date_to").value_or(""));
        const auto category = r.queryValue("category");
        Json hits = Json::array();
        for (const Json& e : ofType(db["items"], "event")) {
            const long long at = e.value("event_time", 0LL);
            // A bound of 0 is an open end. The upper one reaches a day further because a bare date
            // means its midnight: with a "date_to" of 2026-01-05, an event at 18:00 that day is
            // still found.
            if ((from && at < from) || (to && at > to + kDay) ||
                (category && jsonMember(e, "category") != *category)) {
                continue;
            }
            hits.push_back(eventHit(e));
        }
        return ok(page(hits, r, "items", "next_cursor", 200));
    });
    route("GET", "/me/actions/search", [](const RecordedRequest& r, Json& db) {
        const long long from = secondsOf(r.queryValue("due_date_from").value_or(""));
        const long long to = secondsOf(r.queryValue("due_date_to").value_or(""));
        Json hits = Json::array();
        for (const Json& a : ofType(db["items"], "action")) {
            // An action with no due date cannot lie in a range of due dates, so it is left out
            // even when no range is given.
            if (!a.contains("due_date")) {
                continue;
            }
            const long long at = jsonMember(a, "due_date");
            if ((from && at < from) || (to && at > to + kDay)) {
                continue;
            }
            hits.push_back(actionHit(a));
        }
        return ok(page(hits, r, "items", "next_cursor", 200));
    });
    route("GET", "/me/actions/search/unified", [](const RecordedRequest& r, Json& db) {
        // The text can come as "q" or, failing that, as "query". An empty one matches everything.
        const std::string q = lower(r.queryValue("q").value_or(r.queryValue("query").value_or("")));
        const auto status = r.queryValue("status");
        const auto category = r.queryValue("category");
        const auto actor = r.queryValue("actor");
        const long long from = secondsOf(r.queryValue("date_from").value_or(""));
        const long long to = secondsOf(r.queryValue("date_to").value_or(""));
        Json hits = Json::array();
        for (const Json& i : db["items"]) {
            // The time an item is judged by: an event's start, otherwise an action's due date,
            // otherwise its creation.
            const long long at =
                i.value("event_time", i.value("due_date", secondsOf(i.value("created_at", ""))));
            // The text is looked for in the title alone, ignoring case, and all the given filters
            // must match.
            if ((!q.empty() && lower(i.value("title", "")).find(q) == std::string::npos) ||
                (status && i.value("status", "") != *status) ||
                (category && i.value("category", "") != *category) ||
                (actor && i.value("actor", "") != *actor) || (from && at < from) || (to && at > to + kDay)) {
                continue;
            }
            Json hit = {{"id", jsonMember(i, "id")},
                        {"type", jsonMember(i, "type")},
                        {"title", jsonMember(i, "title")},
                        {"category", jsonMember(i, "category")},
                        {"created_at", jsonMember(i, "created_at")}};
            for (const char* key : {"status", "actor", "description", "location"}) {
                // Copied only when they are texts, so a null or a number under these names does
                // not reach the hit.
                if (i.contains(key) && jsonMember(i, key).is_string()) {
                    hit[key] = jsonMember(i, key);
                }
            }
            if (i.contains("event_time")) {
                hit["start_time"] = isoTime(jsonMember(i, "event_time").get<long long>());
            }
            if (i.contains("due_date")) {
                hit["due_date"] = isoTime(jsonMember(i, "due_date").get<long long>());
            }
            hits.push_back(hit);
        }
        Json out = page(hits, r, "items", "next_cursor", 20);
        // Counts all the matches, not those on the page, so the client can show the total from the
        // first page on.
        out["total_hits"] = hits.size();
        return ok(out);
    });

    // Calendars and reminders.
    route("GET", "/me/calendars", [](const RecordedRequest&, Json& db) { return ok(db["calendars"]); });
    route("POST", "/me/calendars", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        // Only the name is taken from the body; colour and visibility start at fixed values and
        // can be changed with the PATCH route.
        Json calendar = {{"name", body.value("name", "Calendar")}, {"color", "#F4B400"}, {"visible", true}};
        db["calendars"].push_back(calendar);
        return ScriptedResponse::json(201, calendar);
    });
    route("PATCH", "/me/calendars/:id", [](const RecordedRequest& r, Json& db) {
        // Calendars have no id here, so the path carries the name.
        Json* c = findBy(db["calendars"], "name", segment(r, 3));
        if (!c) {
            return refusal(404, "calendar_not_found", "Calendar not found");
        }
        const Json body = r.json();
        merge(*c, body);
        return ok(*c);
    });
    route("POST", "/me/reminders", [this](const RecordedRequest& r, Json&) {
        Json reminder = r.json();
        if (!reminder.is_object()) {
            return refusal(400, "invalid_request", "A reminder is an object");
        }
        reminder["reminder_id"] = nextId("rem");
        reminder["status"] = "scheduled";
        // Reminders are kept with the integrations, not in db, and so under that object's own
        // mutex. The reminder is finished before the lock, which covers only the append.
        std::lock_guard lock(integrations->mutex);
        integrations->reminders.push_back(reminder);
        return ScriptedResponse::json(201, reminder);
    });

    // Conversations.
    route("GET", "/me/conversations", [](const RecordedRequest& r, Json& db) {
        Json list = Json::array();
        const auto type = r.queryValue("type");
        const auto actor = r.queryValue("actor");
        for (const Json& c : db["conversations"]) {
            if ((type && c.value("conversation_type", "") != *type) ||
                (actor && c.value("Actor", "") != *actor)) {
                continue;
            }
            Json row = c;
            // The list leaves out the transcripts, which the single conversation's route gives in
            // full. The row is a copy, so the stored conversation keeps its own.
            row.erase("Transcript");
            list.push_back(row);
        }
        return ok(page(list, r, "items", "nextCursor", 20));
    });
    // The search answers hits of its own shape, a cursor and the whole count.
    route("GET", "/me/conversations/search", [](const RecordedRequest& r, Json& db) {
        const std::string q = lower(r.queryValue("q").value_or(""));
        const auto type = r.queryValue("type");
        const auto actor = r.queryValue("actor");
        const long long from = secondsOf(r.queryValue("date_from").value_or(""));
        const long long to = secondsOf(r.queryValue("date_to").value_or(""));
        Json hits = Json::array();
        for (const Json& c : db["conversations"]) {
            const std::string title = c.value("Title", "");
            const std::string summary = c.value("TranscriptSummary", "");
            const long long at = secondsOf(c.value("CreatedAt", ""));
            // The text may stand in the title or in the summary; the transcript itself is not
            // searched.
            if ((!q.empty() && lower(title).find(q) == std::string::npos &&
                 lower(summary).find(q) == std::string::npos) ||
                (type && c.value("conversation_type", "") != *type) ||
                (actor && c.value("Actor", "") != *actor) || (from && at < from) || (to && at > to + kDay)) {
                continue;
            }
            // Conversations are stored with capitalised names and answered here in the search's
            // own lower-case ones, so the members are mapped one by one.
            hits.push_back({{"conversation_id", jsonMember(c, "ConversationId")},
                            {"title", title},
                            {"summary", summary},
                            {"type", c.value("conversation_type", "")},
                            {"actor", c.value("Actor", "")},
                            {"created_at", c.value("CreatedAt", "")},
                            {"duration_seconds", c.value("DurationSeconds", 0)}});
        }
        Json out = page(hits, r, "items", "next_cursor", 20);
        out["total_hits"] = hits.size();
        return ok(out);
    });
    route("GET", "/me/conversations/:id", [](const RecordedRequest& r, Json& db) {
        Json* c = conversationOf(db, segment(r, 3));
        return c ? ok(*c) : refusal(404, "conversation_not_found", "Conversation not found");
    });
    route("PUT", "/me/conversations/:id", [this](const RecordedRequest& r, Json& db) {
        Json* c = conversationOf(db, segment(r, 3));
        if (!c) {
            return refusal(404, "conversation_not_found", "Conversation not found");
        }
        const Json body = r.json();
        merge(*c, body);
        push("conversation_updated", *c);
        return ok(*c);
    });
    route("DELETE", "/me/conversations/:id", [this](const RecordedRequest& r, Json& db) {
        const Json* c = conversationOf(db, segment(r, 3));
        // The path may hold the call's id, so the conversation's own id is looked up for the
        // deletion. It is copied because the pointer is not valid after the erase, and the event
        // below still needs the id.
        const std::string id = c ? c->value("ConversationId", "") : "";
        if (!c || !eraseBy(db["conversations"], "ConversationId", id)) {
            return refusal(404, "conversation_not_found", "Conversation not found");
        }
        push("conversation_deleted", {{"item_id", id}, {"id", id}});
        return ok();
    });
    route("GET", "/me/conversations/:id/actions", [](const RecordedRequest& r, Json& db) {
        Json out = Json::array();
        const Json* c = conversationOf(db, segment(r, 3));
        const std::string sid = c ? c->value("CallSid", "") : "";
        for (const Json& i : db["items"]) {
            // New items get an empty "call_sid" by default, so without the empty test a
            // conversation lacking a call id would collect all items that belong to no call. An
            // unknown conversation gives an empty list, not a refusal.
            if (!sid.empty() && i.value("call_sid", "") == sid) {
                out.push_back(i);
            }
        }
        // A bare list of the items, not a page.
        return ok(out);
    });
    route("GET", "/me/conversations/:id/live-transcript", [](const RecordedRequest& r, Json& db) {
        const Json* c = conversationOf(db, segment(r, 3));
        Json chunks = Json::array();
        int seq = 0;
        // Each finished turn once, in order; "since" leaves out those already read.
        const long long since = std::atoll(r.queryValue("since").value_or("0").c_str());
        // An unknown conversation is read as one without turns: no chunks and a latest number of
        // 0.
        for (const Json& t : c ? c->value("Transcript", Json::array()) : Json::array()) {
            // Counted for skipped turns as well, so the numbers stay the same from poll to poll
            // and the last one can be sent back as "since". With five turns and since=3, the
            // chunks are 4 and 5, starting at 12000 and 16000 ms, and "latest_seq" is 5.
            ++seq;
            if (seq <= since) {
                continue;
            }
            chunks.push_back({{"seq", seq},
                              {"turn_order", seq - 1},
                              {"text", t.value("Text", "")},
                              {"speaker", t.value("Role", "")},
                              {"is_final", true},
                              {"start_ms", (seq - 1) * 4000}});
        }
        return ok({{"chunks", chunks}, {"latest_seq", seq}, {"active", false}});
    });
    route("POST", "/me/conversations/:id/ask", [](const RecordedRequest& r, Json&) {
        const std::string question = r.json().value("question", "");
        // The answer does not depend on the conversation. It repeats the first 40 bytes of the
        // question, which shows the client that its text arrived.
        return ok(
            {{"answer", "From the call: the caller wants Tuesday at ten. (" + question.substr(0, 40) + ")"}});
    });
    route("GET", "/me/history", [](const RecordedRequest& r, Json& db) {
        const auto type = r.queryValue("type");
        // Without a type the whole usage list is paged in its stored order.
        return ok(page(type ? ofKey(db["usage"], "conversation_type", *type) : db["usage"], r, "items",
                       "nextCursor", 20));
    });
}

} // namespace velquin::fake
