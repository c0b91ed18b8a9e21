// The sample account: Ada Lovelace runs a small clinic's front desk with the
// service's AI. Everything a page lists is here, dated around `now`.
#include "tools/fake_service/stand_in_account_impl.h"
#include "tools/testing/job_fixtures.h"

#include "tools/fake_service/sample_routes.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unistd.h>

namespace velquin::fake {

namespace {

// Seconds. They are typed time_t so that products such as 40 * kDay are worked out in time_t, not
// in int, before they meet `now`.
constexpr std::time_t kMinute = 60;
constexpr std::time_t kHour = 3600;
constexpr std::time_t kDay = 86400;

// The clinic's line. The front-desk receptionist answers it, registeredNumbers() marks it as the
// purchased one, and calls and texts here use it as Ada's end, so all of them must go on sharing
// this constant.
constexpr const char* kOwnNumber = "+14155550100";
constexpr const char* kSecondNumber = "+14155550111";
constexpr const char* kClinicPurchaseId = "pur_clinic";

// The body of one route of a compiled-in page script.
Json scripted(const char* file, const std::string& method, const std::string& path) {
    // `file` is the script's JSON text, not a path, and parse throws when it is malformed. The
    // first entry whose method and exact path match wins, and an entry without a method counts as
    // GET.
    const Json routes = Json::parse(file);
    for (const Json& r : routes) {
        if (r.value("method", "GET") == method && r.value("path", "") == path) {
            return r.value("body", Json());
        }
    }
    // No match gives a null value, as does a matching route without a body. Callers that go on to
    // read a key from the result need an object, because value() throws on null.
    return Json();
}

// The zone name is what follows "zoneinfo/" in the target of the localtime link:
// "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin". If the link can't be read, or points
// somewhere without that part, the answer is "UTC".
std::string localZone() {
    char target[256] = {};
    // readlink writes no terminating zero and returns the length or -1, so the string below is
    // built from n and not from the buffer alone.
    const ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
    const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
    const auto at = path.find("zoneinfo/");
    // 9 is the length of "zoneinfo/".
    return at == std::string::npos ? "UTC" : path.substr(at + 9);
}

// An object keyed by consent id, not a list. The age confirmation is added apart from the loop
// because its version is the age itself and not a date.
Json consents(std::time_t now) {
    Json c = Json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        c[id] = {{"version", "2026-05-16"}, {"accepted_at", isoTime(now - 40 * kDay)}};
    }
    c["age_18_plus"] = {{"version", "18"}, {"accepted_at", isoTime(now - 40 * kDay)}};
    return c;
}

// The time zone comes from the machine this runs on, so two machines can give different profiles
// for the same `now`. `origin` is joined straight to "/files/...", so it must come without a
// trailing slash.
Json profile(std::time_t now, const std::string& origin) {
    return {{"id", "u1"},
            {"user_id", "u1"},
            {"name", "Ada Lovelace"},
            {"email", StandInAccount::kEmail},
            {"country", "US"},
            {"timezone", localZone()},
            {"consents", consents(now)},
            {"first_run_outcomes_version", 1},
            {"first_run_outcomes_enabled", true},
            {"preferred_capabilities", Json::array({"meeting_recorder", "call_tasks", "receptionist"})},
            {"ai_model", "gemini-live"},
            {"ai_voice", "Kore"},
            {"voicemail_enabled", true},
            {"custom_voicemail", false},
            {"voicemail_greeting_url", origin + "/files/greeting.mp3"},
            {"voicemail_onboarding_completed", true},
            {"voice_recognition_enabled", true},
            {"voice_recognition_onboarding_completed", true},
            {"custom_voice_recognition", false},
            {"auto_recording_inbound_enabled", false},
            {"auto_recording_outbound_enabled", true},
            {"call_reminder_enabled", true},
            {"google_connected", true},
            {"google_email", "ada.lovelace@gmail.example"},
            {"gmail_read_available", true},
            {"gmail_read_enabled", true},
            {"sync_google_calendar_to_velquin", true},
            {"sync_velquin_calendar_to_google", true},
            {"outlook_connected", false},
            {"notion_connected", false},
            {"quiet_hours_enabled", false},
            {"quiet_hours_start", "22:00"},
            {"quiet_hours_end", "07:00"},
            {"mute_all_notifications", false}};
}

// Call tasks in every status a task passes through.
Json jobs(std::time_t now) {
    using namespace velquin::testing::job_fixtures;
    // The list is built in three steps whose order matters: first the tasks with their creation
    // dates and statuses, then the call times worked out from those dates, and last the totals
    // counted from the finished recipients.
    Json out = Json::array();
    // Works on its own copy of the fixture and replaces created_at, which the dating pass below
    // reads back to place the calls.
    const auto dated = [&](Json job, std::time_t at) {
        job["created_at"] = isoTime(at);
        return job;
    };
    out.push_back(dated(runningJob("job-running"), now - 20 * kMinute));
    out.push_back(dated(multiJob("job-multi"), now - 2 * kDay));
    out.push_back(dated(singleJob("job-single"), now - 3 * kDay));
    // One row for each further status. `age` is how long before `now` the task was made, so a
    // larger number means an older task.
    const struct {
        const char* id;
        const char* status;
        const char* objective;
        std::time_t age;
    } more[] = {
        {"job-draft", "draft", "Ask last year's patients about the new evening hours", 1 * kHour},
        {"job-partial", "partially_completed", "Confirm Thursday's appointments", 10 * kMinute},
        {"job-queued", "queued", "Remind the Friday group of their fasting blood tests", 5 * kMinute},
        {"job-scheduled", "scheduled", "Call the suppliers about the March order", 4 * kHour},
        {"job-paused", "paused", "Survey: how did the new booking line work for you?", 1 * kDay},
        {"job-failed", "failed", "Reach the landlord about the broken heating", 5 * kDay},
        {"job-cancelled", "cancelled", "Invite everyone to the open day", 8 * kDay},
    };
    for (const auto& m : more) {
        // Every row starts from the same multi-recipient fixture, so the blocks below must undo
        // whatever in it doesn't suit the status. Paused, cancelled and partially completed tasks
        // keep the fixture's recipients as they are, apart from the dates.
        Json job = multiJob(m.id, m.status);
        job["mission"]["objective"] = m.objective;
        job["created_at"] = isoTime(now - m.age);
        if (std::string(m.status) == "scheduled") {
            job["scheduling"] = {{"start_at", isoTime(now + 1 * kDay)}};
        }
        // The task's status alone would leave the fixture's mixed recipient outcomes in place.
        // Marking each one failed makes the totals recounted at the end agree with the task.
        if (std::string(m.status) == "failed") {
            for (Json& t : job["targets"]) {
                t["status"] = "failed";
            }
        }
        // These three have not begun calling, so their recipients go back to pending with no
        // result and no attempts. Dropping aggregate_results matters as well: the last pass
        // recounts only tasks that still have that key, so these stay without totals.
        if (std::string(m.status) == "draft" || std::string(m.status) == "queued" ||
            std::string(m.status) == "scheduled") {
            for (Json& t : job["targets"]) {
                t["status"] = "pending";
                t.erase("result");
                t["attempts"] = Json::array();
            }
            job.erase("aggregate_results");
        }
        out.push_back(job);
    }
    // The calls of each task dated after it was made (the fixtures carry
    // dates of their own), a waiting recipient's slot ahead of now.
    for (Json& job : out) {
        // Zeroed first because strptime sets just the fields its format names. timegm reads them
        // as UTC, matching the Z in the text; mktime would shift every call by the local offset.
        // The format has to stay the one isoTime writes.
        std::tm createdAt{};
        strptime(job.value("created_at", "").c_str(), "%Y-%m-%dT%H:%M:%SZ", &createdAt);
        const std::time_t made = timegm(&createdAt);
        int index = 0;
        for (Json& t : job["targets"]) {
            // The first recipient is called 10 minutes after the task was made and each following
            // one 30 minutes later: 10, 40, 70 minutes. index++ moves on even when a recipient has
            // no attempts, so the slots don't close up.
            const std::time_t base = made + 10 * kMinute + index++ * 30 * kMinute;
            if (t.contains("attempts") && t["attempts"].is_array()) {
                for (Json& a : t["attempts"]) {
                    // Repeat attempts follow 10 minutes apart, and the cap keeps any start from
                    // falling later than five minutes ago. For the task made 20 minutes ago, the
                    // first recipient's first attempt starts at now - 10 min, while the second's
                    // would start at now + 20 min and is pulled back to now - 5 min.
                    const std::time_t started =
                        std::min(base + (a.value("attempt_number", 1) - 1) * 10 * kMinute, now - 5 * kMinute);
                    a["started_at"] = isoTime(started);
                    // The end is moved along with the start so that the length still fits
                    // duration_seconds, or 90 seconds where none is given. An attempt without an
                    // end stays without one.
                    if (a.contains("ended_at")) {
                        a["ended_at"] = isoTime(started + a.value("duration_seconds", 90));
                    }
                }
            }
            if (t.contains("scheduled_at")) {
                t["scheduled_at"] = isoTime(now + 1 * kDay);
            }
        }
    }
    // Each task's totals as its recipients stand, so that the list, the
    // detail and the results tell the same story.
    for (Json& job : out) {
        // This has to come after the loops above, since they change the recipients that are
        // counted. For the failed task, for example, the fixture's own totals no longer hold.
        if (job.contains("aggregate_results")) {
            job["aggregate_results"] = jobAggregate(job);
        }
    }
    return out;
}

// The {{...}} placeholders in each objective are names of keys in that template's own
// target_schema, so the two have to change together. Some keys are left out on purpose of variety:
// the survey has no usage_count, and the account's own template has no category but does have
// updated_at.
Json jobTemplates(std::time_t now) {
    // Builds the recipient form from a list of keys, each serving as its own label. "phone" is the
    // one key that gets the phone type and is required; any other key becomes an optional text
    // field.
    const auto schema = [](std::initializer_list<const char*> keys) {
        Json fields = Json::array();
        for (const char* k : keys) {
            fields.push_back({{"key", k},
                              {"label", k},
                              {"type", std::string(k) == "phone" ? "phone" : "text"},
                              {"required", std::string(k) == "phone"}});
        }
        return Json{{"fields", fields}, {"min_targets", 1}, {"max_targets", 200}};
    };
    return Json::array({
        {{"template_id", "tpl-reminder"},
         {"name", "Appointment reminder"},
         {"description", "Reminds each patient of their appointment and offers to move it."},
         {"is_system", true},
         {"icon", "calendar"},
         {"category", "Healthcare"},
         {"usage_count", 41},
         {"target_schema", schema({"phone", "name", "appointment_time"})},
         {"mission_template",
          {{"objective", "Remind {{name}} of the appointment at {{appointment_time}}"}, {"tone", "warm"}}},
         {"created_at", isoTime(now - 90 * kDay)}},
        {{"template_id", "tpl-survey"},
         {"name", "Short survey"},
         {"description", "Three questions, one call each."},
         {"is_system", true},
         {"icon", "clipboard"},
         {"category", "Feedback"},
         {"target_schema", schema({"phone", "name"})},
         {"mission_template", {{"objective", "Ask {{name}} how the last visit went"}, {"tone", "friendly"}}},
         {"created_at", isoTime(now - 90 * kDay)}},
        {{"template_id", "tpl-mine"},
         {"name", "Lab results are in"},
         {"description", "Our own: tells the patient their results can be collected."},
         {"is_system", false},
         {"icon", "pills"},
         {"usage_count", 3},
         {"target_schema", schema({"phone", "name"})},
         {"mission_template",
          {{"objective", "Tell {{name}} that the lab results are ready"}, {"tone", "professional"}}},
         {"created_at", isoTime(now - 12 * kDay)},
         {"updated_at", isoTime(now - 2 * kDay)}},
    });
}

// The arguments set Monday to Friday alone. Saturday is 09:00 to 12:00 whatever is passed, and
// Sunday has `closed` in place of hours, so a reader can't count on open and close being there for
// each day.
Json week(const char* open, const char* close) {
    Json days = Json::array();
    for (const char* d : {"monday", "tuesday", "wednesday", "thursday", "friday"}) {
        days.push_back({{"day", d}, {"open", open}, {"close", close}});
    }
    days.push_back({{"day", "saturday"}, {"open", "09:00"}, {"close", "12:00"}});
    days.push_back({{"day", "sunday"}, {"closed", true}});
    return days;
}

// A receptionist with every one of the editor's sections filled in, and a
// fresh one.
Json receptionists(std::time_t now) {
    // Several values point elsewhere in the sample. emp-1 in the service catalogue is the first
    // employee below it, the VIP and whitelisted number is Charles Wheatstone's in contacts(), and
    // the blacklisted one is also on the account's do-not-call list. Business hours run to 18:00
    // and the calendar's working hours to 17:00, so the two can be told apart.
    Json full = {
        {"agent_id", "rcp-front"},
        {"user_id", "u1"},
        {"template_id", "sys_inbound_salon_v1"},
        {"did_phone_e164", kOwnNumber},
        {"enabled", true},
        {"business_profile",
         {{"name", "Lovelace Family Clinic"},
          {"type", "clinic"},
          {"address", "12 Analytical Way, San Francisco"},
          {"timezone", "America/Los_Angeles"},
          {"email", "desk@lovelace-clinic.example"},
          {"website", "https://lovelace-clinic.example"}}},
        {"business_hours", week("08:00", "18:00")},
        {"voice", "Kore"},
        {"locale", "en-US"},
        {"ai_model", "gemini-live"},
        {"greeting", "Thank you for calling the Lovelace Family Clinic, how can I help?"},
        {"persona", "Sam, the clinic's calm and precise front-desk assistant."},
        {"tone", "warm"},
        {"objective", "Book, move and cancel appointments; answer questions about opening hours."},
        {"knowledge_base",
         Json::array(
             {{{"question", "Do you take walk-ins?"}, {"answer", "Only on Saturday mornings."}},
              {{"question", "Where can I park?"}, {"answer", "Behind the building, free for patients."}}})},
        {"service_catalog",
         Json::array({{{"name", "General check-up"},
                       {"duration_minutes", 30},
                       {"price", "$80"},
                       {"assigned_employee_ids", Json::array({"emp-1"})}},
                      {{"name", "Vaccination"}, {"duration_minutes", 15}, {"price", "$25"}}})},
        {"employees",
         Json::array({{{"employee_id", "emp-1"},
                       {"display_name", "Dr. Mary Somerville"},
                       {"calendar_name", "Clinic"},
                       {"buffer_before_minutes", 5},
                       {"buffer_after_minutes", 5},
                       {"active", true}},
                      {{"employee_id", "emp-2"}, {"display_name", "Nurse Charles"}, {"active", true}}})},
        {"constraints",
         {{"do_not_share", Json::array({"home addresses of staff"})},
          {"do_not_discuss", Json::array({"diagnoses"})},
          {"max_duration_seconds", 600}}},
        {"escalation_rules",
         {{"urgent_keywords", Json::array({"emergency", "chest pain"})},
          {"vip_numbers", Json::array({"+14155550177"})},
          {"escalate_on_request", true}}},
        {"tool_selection", {{"built_in", Json::array({"calendar", "sms"})}}},
        {"mcp_server_selections", Json::array({{{"server_id", "srv-cal"}, {"enabled_tool_names", {"*"}}}})},
        {"routing",
         {{"mode", "ring_first"},
          {"no_answer_seconds", 20},
          {"whitelist_phones", Json::array({"+14155550177"})},
          {"blacklist_phones", Json::array({"+19005550000"})}}},
        {"outcome_wiring",
         {{"notify_owner_sms", true},
          {"notify_owner_sms_phone", kSecondNumber},
          {"create_action_item", true},
          {"webhook", "https://hooks.lovelace-clinic.example/receptionist"}}},
        {"calendar_bindings",
         {{"provider", "velquin"},
          {"calendar_name", "Clinic"},
          {"auto_create", true},
          {"slot_duration_minutes", 30},
          {"buffer_before_minutes", 5},
          {"buffer_after_minutes", 5},
          {"use_internal_store", true},
          {"working_hours", week("08:00", "17:00")}}},
        {"record_calls", true},
        {"created_at", isoTime(now - 30 * kDay)},
        {"updated_at", isoTime(now - 1 * kDay)},
        {"last_used_at", isoTime(now - 3 * kHour)},
        {"usage_count", 57},
    };
    // The sections not filled in are missing altogether, not empty, so readers have to cope with
    // absent keys. The number is present but empty, which goes with the agent being disabled.
    Json fresh = {{"agent_id", "rcp-after-hours"},
                  {"user_id", "u1"},
                  {"template_id", "sys_inbound_after_hours_v1"},
                  {"did_phone_e164", ""},
                  {"enabled", false},
                  {"greeting", "The clinic is closed; I can take a message."},
                  {"created_at", isoTime(now - 2 * kDay)},
                  {"updated_at", isoTime(now - 2 * kDay)},
                  {"usage_count", 0}};
    return Json::array({full, fresh});
}

// Action items and calendar events, with a weekly series of three meetings.
Json items(std::time_t now) {
    // Holds both kinds, told apart by `type`: 24 actions first, then five single events and three
    // staff meetings. The order is the order of making, not of date.
    Json out = Json::array();
    const std::array<const char*, 4> categories = {"Work", "Home", "Clinic", "Uncategorized"};
    const std::array<const char*, 6> titles = {"Send the quote to the clinic", "Book the follow-up visit",
                                               "Call back about the invoice",  "Order more vaccines",
                                               "Reply to Dr. Somerville",      "Renew the parking permit"};
    // These ids must exist in conversations(), which forms CallSid as "CA-" plus the id. Renaming
    // one there without changing it here would leave the action items pointing at no call.
    const std::array<const char*, 4> calls = {"conv-incoming", "conv-receptionist", "conv-ai",
                                              "conv-outgoing"};
    // The remainders of i spread the variants without any randomness, so each run gives the same
    // items. Every third one from 0 has no call, and 4, 9, 14 and 19 are completed. The number
    // added to the title keeps repeats apart: items 0 and 6 share a text but end in 1 and 7.
    for (int i = 0; i < 24; ++i) {
        Json a = {{"type", "action"},
                  {"id", "act-" + std::to_string(i)},
                  {"title", std::string(titles[i % titles.size()]) + " " + std::to_string(i + 1)},
                  {"category", categories[i % categories.size()]},
                  {"status", i % 5 == 4 ? "completed" : "open"},
                  // A call's items point at a call of the account, so the Outcomes row opens it.
                  {"call_sid", i % 3 == 0 ? "" : std::string("CA-") + calls[i % calls.size()]},
                  {"actor", i % 2 ? "+14155550123" : "Personal"},
                  {"created_at", isoTime(now - (i + 1) * 5 * kHour)}};
        // Items 1, 4, 7 and so on up to 22 get a due date in half-day steps around `now`: item 1
        // is 4.5 days overdue, item 10 is due now and item 22 in six days. Multiplying before
        // dividing keeps the half days. Unlike created_at, the value is a number of epoch seconds.
        if (i % 3 == 1) {
            a["due_date"] = static_cast<long long>(now + (i - 10) * kDay / 2);
        }
        out.push_back(a);
    }
    // `start` is an absolute time here, not an age as in the other tables. The lunch is the one
    // event in the past. The dentist's start is tied to the reminder in sampleAccount(), and
    // sampleEvent() names the lunch and the audit in its deletion payloads.
    const struct {
        const char* id;
        const char* title;
        const char* calendar;
        std::time_t start;
        int minutes;
        const char* location;
    } events[] = {
        {"evt-dentist", "Dentist", "Home", now + 1 * kDay + 2 * kHour, 60, "Main St 4"},
        {"evt-supplier", "Supplier call", "Work", now + 3 * kHour, 30, ""},
        {"evt-open-day", "Open day", "Clinic", now + 6 * kDay, 240, "Clinic lobby"},
        {"evt-lunch", "Lunch with Charles", "Home", now - 1 * kDay, 60, "Café Engine"},
        {"evt-audit", "Insurance audit", "Work", now + 12 * kDay, 120, ""},
    };
    for (const auto& e : events) {
        out.push_back({{"type", "event"},
                       {"id", e.id},
                       {"title", e.title},
                       {"category", e.calendar},
                       {"created_at", isoTime(now - 7 * kDay)},
                       {"event_time", static_cast<long long>(e.start)},
                       {"end_time", static_cast<long long>(e.start + e.minutes * kMinute)},
                       {"duration_minutes", e.minutes},
                       {"location", e.location},
                       {"call_sid", ""}});
    }
    // The weekly staff meeting: a series and its materialised instances.
    for (int w = 0; w < 3; ++w) {
        // The meetings fall 2, 9 and 16 days ahead. The loop's bound of three is repeated in
        // COUNT=3 and in the display text below, so a change to one needs the others. The
        // instances are joined by recurrence_master_id, not by their own ids.
        const std::time_t start = now + (w * 7 + 2) * kDay;
        out.push_back({{"type", "event"},
                       {"id", "evt-staff-" + std::to_string(w)},
                       {"title", "Staff meeting"},
                       {"category", "Clinic"},
                       {"created_at", isoTime(now - 20 * kDay)},
                       {"event_time", static_cast<long long>(start)},
                       {"end_time", static_cast<long long>(start + 45 * kMinute)},
                       {"duration_minutes", 45},
                       {"is_recurring", true},
                       {"recurrence_type", "materialized"},
                       {"recurrence_master_id", "evt-staff"},
                       {"recurrence", "RRULE:FREQ=WEEKLY;COUNT=3"},
                       {"recurrence_display", "Weekly, 3 times"},
                       {"call_sid", ""}});
    }
    return out;
}

Json conversations(std::time_t now, const std::string& origin) {
    // Rows run from newest to oldest, and nothing sorts them afterwards, so a new row belongs
    // where its age puts it. An empty peer means there is no other party, as with a voice note or
    // a chat with the assistant.
    const struct {
        const char* id;
        const char* type;
        const char* title;
        const char* peer;
        std::time_t age;
        int seconds;
        bool recording;
    } rows[] = {
        {"conv-ai", "ai_talk", "Planning the open day", "", 40 * kMinute, 312, true},
        {"conv-receptionist", "inbound_ai_answered", "Booking for a check-up", "+14155550123", 2 * kHour, 145,
         true},
        {"conv-incoming", "inbound_calls", "Call from Charles", "+14155550177", 5 * kHour, 260, false},
        {"conv-outgoing", "outbound_calls", "Call to the pharmacy", "+14155550188", 1 * kDay, 95, true},
        {"conv-missed", "missed", "Missed call", "+14155550199", 1 * kDay + 3 * kHour, 0, false},
        {"conv-t1", "job_calls", "Call task: Ada Park", "+14155550101", 2 * kDay, 200, true},
        {"conv-s1", "job_calls", "Call task: delivery window", "+442071838750", 3 * kDay, 120, true},
        {"conv-note", "voice_notes", "Meeting with the accountant", "", 3 * kDay + 2 * kHour, 1260, true},
        {"conv-voicemail", "voice_mail", "Voicemail from Omar", "+4915112345678", 4 * kDay, 34, true},
        {"conv-sms", "sms", "Texts with Mary", "+14155550123", 4 * kDay + 1 * kHour, 0, false},
        {"conv-chat", "ai_chat", "Asked the assistant about invoices", "", 5 * kDay, 0, false},
    };
    Json out = Json::array();
    for (const auto& r : rows) {
        // SK repeats the creation time and the id: "CONV#", the ISO time, "#", then the id. As
        // text it therefore sorts by time, and the id keeps two conversations of the same second
        // apart. Both times must come from the same `now - r.age`.
        Json c = {
            {"ConversationId", r.id},
            {"SK", std::string("CONV#") + isoTime(now - r.age) + "#" + r.id},
            {"Title", r.title},
            {"CreatedAt", isoTime(now - r.age)},
            {"conversation_type", r.type},
            {"Actor", r.peer[0] ? r.peer : "Personal"},
            {"CallSid", std::string("CA-") + r.id},
            {"DurationSeconds", r.seconds},
            {"TranscriptSummary", std::string(r.title) + ": the caller's wishes were noted and a follow-up "
                                                         "was agreed."},
            {"Transcript",
             Json::array({{{"Role", "assistant"}, {"Text", "Hello, how can I help?"}, {"Offset", "0:00"}},
                          {{"Role", "user"}, {"Text", "I would like to book a visit."}, {"Offset", "0:04"}},
                          {{"Role", "assistant"}, {"Text", "Tuesday at ten suits?"}, {"Offset", "0:09"}},
                          {{"Role", "user"}, {"Text", "Perfect, thank you."}, {"Offset", "0:13"}}})}};
        // Without a peer neither phone key is written, and Actor above reads "Personal" instead of
        // a number.
        if (r.peer[0]) {
            c["from_phone"] = std::string(r.type) == "outbound_calls" ? kOwnNumber : r.peer;
            c["to_phone"] = std::string(r.type) == "outbound_calls" ? r.peer : kOwnNumber;
        }
        // A conversation that wasn't recorded has no RecordingURL key at all, not an empty one.
        if (r.recording) {
            c["RecordingURL"] = origin + "/files/recordings/" + r.id + ".wav";
        }
        out.push_back(c);
    }
    return out;
}

// First and last names enough for a few thousand distinct contacts.
Json contacts(std::time_t now, int count) {
    // Both lists have 28 entries, and the pairing below counts on their being equally long.
    static const char* first[] = {"Ada",     "Grace",  "Alan",    "Mary",  "Charles", "Omar",   "Jun",
                                  "Hedy",    "Emmy",   "Kurt",    "Sofia", "Lise",    "Niels",  "Rosalind",
                                  "Chien",   "Shiung", "Srini",   "Marie", "Pierre",  "Nikola", "Katherine",
                                  "Dorothy", "Edsger", "Barbara", "John",  "Tim",     "Vint",   "Radia"};
    static const char* last[] = {
        "Park",   "Hopper",    "Turing",      "Somerville",   "Babbage", "Haddad",  "Lee",
        "Lamarr", "Noether",   "Gödel",       "Kovalevskaya", "Meitner", "Bohr",    "Franklin",
        "Wu",     "Ramanujan", "Curie",       "Tesla",        "Johnson", "Vaughan", "Dijkstra",
        "Liskov", "Backus",    "Berners-Lee", "Cerf",         "Perlman", "Shannon", "Knuth"};
    Json out = Json::array();
    // A count of zero or less makes no generated contacts, but the two people added after the loop
    // are there in any case, so the result has count + 2 entries for any count from zero up.
    for (int i = 0; i < count; ++i) {
        // The last name moves one place further after each full round of first names: 0 is Ada
        // Park, 1 is Grace Hopper, and 28 is Ada Hopper instead of Ada Park again. That gives 28 *
        // 28 = 784 different pairs. From 784 on the pairs repeat, so the index is added, as in
        // "Ada Park 784".
        const std::string name =
            std::string(first[i % std::size(first)]) + " " +
            last[(i / std::size(first) + i) % std::size(last)] +
            (i >= int(std::size(first) * std::size(last)) ? " " + std::to_string(i) : "");
        char phone[20];
        // The remainder keeps the last part at seven digits, 9989999 at most, so the text has 12
        // characters and fits the buffer. Steps of seven also pass over the numbers of the two
        // people added below, as long as i * 7 stays under 4440000: the endings go 0119, 0126 past
        // Mary's 0123, and 0175, 0182 past Charles's 0177.
        std::snprintf(phone, sizeof phone, "+1415%07d", 5550000 + i * 7 % 4440000);
        // Ids count from 1, and sampleEvent()'s contact payloads name c1, the first one. The first
        // contact is the oldest, made `count` hours ago, and the last one an hour ago.
        Json c = {{"contact_id", "c" + std::to_string(i + 1)},
                  {"display_name", name},
                  {"phone_numbers", Json::array({{{"number", phone}, {"label", i % 3 ? "mobile" : "work"}}})},
                  {"source", i % 4 ? "manual" : "device_sync"},
                  {"created_at", isoTime(now - (count - i) * kHour)}};
        if (i % 5 == 0) {
            std::string mail = name.substr(0, name.find(' ')) + std::to_string(i) + "@example.com";
            for (char& ch : mail) {
                // tolower is undefined for negative values, which a plain char may hold, hence the
                // cast to unsigned char.
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            }
            c["emails"] = Json::array({{{"address", mail}, {"label", "personal"}}});
        }
        out.push_back(c);
    }
    // The people the rest of the sample talks to.
    out.push_back({{"contact_id", "c-mary"},
                   {"display_name", "Mary Ann Lee"},
                   {"phone_numbers", Json::array({{{"number", "+14155550123"}, {"label", "mobile"}}})},
                   {"emails", Json::array({{{"address", "mary@example.com"}, {"label", "personal"}}})},
                   {"source", "manual"}});
    // The "c-" ids can't clash with the generated ones, which have a digit straight after the c.
    // Neither of these two people has a created_at, and this one has no email either.
    out.push_back({{"contact_id", "c-charles"},
                   {"display_name", "Charles Wheatstone"},
                   {"phone_numbers", Json::array({{{"number", "+14155550177"}, {"label", "work"}}})},
                   {"source", "manual"}});
    return out;
}

Json recents(std::time_t now) {
    Json out = Json::array();
    // The type names here are a separate set from those in conversations(): a plain call is
    // inbound_call or outbound_call, without the plural s. Only the answered-by-AI and voicemail
    // names are the same in both.
    const struct {
        const char* peer;
        const char* direction;
        const char* type;
        const char* status;
        int seconds;
    } rows[] = {
        {"+14155550177", "inbound", "inbound_call", "completed", 260},
        {"+14155550188", "outbound", "outbound_call", "completed", 95},
        {"+14155550199", "inbound", "inbound_call", "missed", 0},
        {"+14155550123", "inbound", "inbound_ai_answered", "completed", 145},
        {"+4915112345678", "inbound", "voice_mail", "completed", 34},
        {"+14155550101", "outbound", "job_call", "completed", 200},
        {"+14155550102", "outbound", "outbound_call", "no_answer", 0},
        {"+14155550123", "outbound", "outbound_call", "completed", 61},
    };
    // Counts across all rounds and isn't reset, so ids run from cs-1 to cs-48 and stay unique
    // although the eight rows repeat six times.
    int i = 0;
    for (int round = 0; round < 6; ++round) {
        for (const auto& r : rows) {
            const bool out_ = std::string(r.direction) == "outbound";
            // The ++i in the id takes effect before created_at uses i, because the parts of a
            // braced list are evaluated from left to right. The first call is thus three hours old
            // and the 48th six days, newest first.
            out.push_back({{"call_session_id", "cs-" + std::to_string(++i)},
                           {"from_phone", out_ ? kOwnNumber : r.peer},
                           {"to_phone", out_ ? r.peer : kOwnNumber},
                           {"direction", r.direction},
                           {"conversation_type", r.type},
                           {"duration_seconds", r.seconds},
                           {"status", r.status},
                           {"created_at", isoTime(now - i * 3 * kHour)}});
        }
    }
    return out;
}

Json usageHistory(std::time_t now) {
    // Each kind of use with the line its charge is made of.
    const struct {
        // Each row uses either seconds or a count, and leaves the other at 0.
        const char* type;
        const char* description;
        const char* category;
        int seconds;
        int count;
    } kinds[] = {{"ai_talk", "Chat with the assistant", "ai_speaking", 0, 6},
                 {"outbound_calls", "Call to +1 415 555 0177", "call", 240, 0},
                 {"job_calls", "Call task: confirm appointments", "ai_speaking", 180, 0},
                 {"sms_outbound", "Text to +1 415 555 0177", "sms_outbound", 0, 1},
                 {"voice_notes", "Team meeting", "voice_notes", 900, 0},
                 {"inbound_ai_answered", "Receptionist answered +1 415 555 0142", "ai_speaking", 150, 0},
                 {"voice_mail", "Voicemail from +1 415 555 0188", "voicemail", 40, 0},
                 {"inbound_calls", "Call from +1 415 555 0177", "call", 300, 0},
                 {"sms_inbound", "Text from +1 415 555 0177", "sms_inbound", 0, 1}};
    Json out = Json::array();
    for (int i = 0; i < 40; ++i) {
        const auto& k = kinds[i % std::size(kinds)];
        // Credits run from 1 to 7 and begin again, regardless of the kind of use; they aren't
        // worked out from the rates in sampleAccount(). With nine kinds against seven amounts, no
        // pairing repeats within the 40 rows.
        const int credits = 1 + i % 7;
        // The breakdown has a single item that carries the same credits as the row, so the items
        // add up to the charge. Rows are seven hours apart, starting at `now`.
        out.push_back({{"id", "h" + std::to_string(i)},
                       {"event_type", "usage"},
                       {"conversation_type", k.type},
                       {"plan_id", "plus"},
                       {"Description", k.description},
                       {"credits_charged", credits},
                       {"CreatedAt", isoTime(now - i * 7 * kHour)},
                       {"breakdown",
                        {{"items", Json::array({{{"category", k.category},
                                                 {"amount_seconds", k.seconds},
                                                 {"amount_count", k.count},
                                                 {"credits_charged", credits},
                                                 {"monthly_credits", credits}}})}}}});
    }
    return out;
}

Json devices(std::time_t now) {
    // Just the first device has is_current; the others omit it instead of saying false.
    // sampleEvent() refers to phone-ada as the device that answers or declines a call and to
    // old-laptop as the one removed and signed out, so these ids need to stay.
    return Json::array({{{"device_id", "this-desktop"},
                         {"platform", "linux"},
                         {"device_name", "This computer"},
                         {"active", true},
                         {"is_current", true},
                         {"device_muted", false},
                         {"last_login", isoTime(now - 5 * kMinute)}},
                        {{"device_id", "phone-ada"},
                         {"platform", "ios"},
                         {"device_name", "Ada's phone"},
                         {"active", true},
                         {"device_muted", false},
                         {"last_login", isoTime(now - 2 * kDay)}},
                        {{"device_id", "old-laptop"},
                         {"platform", "windows"},
                         {"device_name", "Old laptop"},
                         {"active", false},
                         {"device_muted", true},
                         {"last_login", isoTime(now - 60 * kDay)}}});
}

Json securityEvents(std::time_t now) {
    Json out = Json::array();
    const struct {
        const char* type;
        const char* status;
        std::time_t age;
    } rows[] = {{"new_device_signin", "sent", 5 * kMinute},
                {"password_changed", "sent", 3 * kDay},
                {"api_key_created", "sent", 9 * kDay},
                {"email_address_changed_old", "skipped_no_address", 30 * kDay},
                {"new_device_signin", "failed", 200 * kDay}};
    for (const auto& r : rows) {
        // new_device_signin occurs twice, so the age in seconds is part of the id:
        // n-new_device_signin-300 and n-new_device_signin-17280000. As the age doesn't depend on
        // `now`, the ids are the same on each run.
        out.push_back({{"notification_id", std::string("n-") + r.type + "-" + std::to_string(r.age)},
                       {"category", "security"},
                       {"event_type", r.type},
                       {"status", r.status},
                       {"created_at", isoTime(now - r.age)}});
    }
    return out;
}

Json registeredNumbers() {
    // The clinic's line is rented from the service; the other two are the
    // owner's own phones.
    const auto own = [](const char* phone, const char* label, const char* outbound) {
        // The number is given under both `number` and `phone_e164`. `status` is verified in every
        // case, and only the outbound status differs, so the third number can be verified and
        // still be pending for outgoing calls.
        return Json{{"number", phone},          {"phone_e164", phone},  {"label", label},
                    {"country_code", "US"},     {"status", "verified"}, {"outbound_status", outbound},
                    {"is_purchased_did", false}};
    };
    // Starts out as an owner's phone and then has is_purchased_did turned to true, so these lines
    // must follow the call to own().
    Json clinic = own(kOwnNumber, "Clinic", "verified");
    clinic["is_primary"] = true;
    clinic["is_purchased_did"] = true;
    clinic["purchase_id"] = kClinicPurchaseId;
    Json mobile = own(kSecondNumber, "Mobile", "verified");
    // The counts are written by hand: did_count stands for the one purchased number, and
    // phone_limit equals the three numbers listed. Adding or removing a number means changing them
    // too.
    return {{"user_id", "u1"},
            {"name", "Ada Lovelace"},
            {"registered_numbers", Json::array({clinic, mobile, own("+14155550122", "New line", "pending")})},
            {"phone_limit", 3},
            {"outbound_limit", 3},
            {"did_limit", 3},
            {"did_count", 1},
            {"did_cooling_slots", 0},
            {"failed_rental_attempts_this_month", 0}};
}

Json subscriptions(std::time_t now) {
    // The wallet's available credits follow from the other figures: 3000 monthly less 1240 used
    // leaves 1760, and the 350 topped up make 2110. The pending change takes effect on the
    // bundle's renewal, so both are 12 days ahead. The phone rental has no credit fields.
    return {
        {"model", "bundle"},
        {"name", "Ada Lovelace"},
        {"topup_credits_balance", 350},
        // Plan changes go through the service's own change endpoints.
        {"plan_change_api", 2},
        {"subscriptions",
         Json::array({{{"group", "bundle"},
                       {"plan_id", "plus"},
                       {"plan_name", "Plus"},
                       {"status", "active"},
                       {"billing_period", "monthly"},
                       {"monthly_credits_limit", 3000},
                       {"monthly_credits_used", 1240},
                       {"platform", "stripe"},
                       {"renewal_date", isoDate(now + 12 * kDay)},
                       {"pending_change",
                        {{"kind", "plan"},
                         {"source", "user"},
                         {"state", "scheduled"},
                         {"target", {{"provider", "stripe"}, {"plan_id", "starter"}, {"cadence", "monthly"}}},
                         {"effective_at", isoTime(now + 12 * kDay)},
                         {"undo", {{"method", "api"}}}}}},
                      {{"group", "phone_rental"},
                       {"plan_id", "phone_rental"},
                       {"plan_name", "Phone rental"},
                       {"status", "active"},
                       {"billing_period", "monthly"},
                       {"platform", "stripe"},
                       {"renewal_date", isoDate(now + 20 * kDay)}}})},
        {"billing_wallet", {{"available_credits", 2110}, {"reserved_credits", 40}, {"revision", 7}}}};
}

} // namespace

// Returns a whole WAV file in memory: a 44-byte header and 32000 bytes for each second, so one
// second gives 32044 bytes. Zero gives a valid header with no samples. `seconds` must not be
// negative, since the size passed to reserve would become huge, and the int products hold up to
// 67108 seconds.
std::string sampleRecordingWav(int seconds) {
    // Syllable-like bursts of two tones, 16 kHz mono, so a player shows a
    // moving position and a waveform with gaps.
    constexpr int rate = 16000;
    std::string data;
    data.reserve(static_cast<size_t>(rate * seconds * 2));
    for (int i = 0; i < rate * seconds; ++i) {
        const double t = double(i) / rate;
        // Each half second has a burst of 0.32 s that swells and fades along half a sine, with its
        // peak at 0.16 s, followed by 0.18 s of silence. Starting and ending at zero avoids clicks
        // at the edges.
        const double envelope = std::fmod(t, 0.5) < 0.32 ? std::sin(M_PI * std::fmod(t, 0.5) / 0.32) : 0.0;
        // The pitch changes every second, between bursts: one begins at each full second with the
        // envelope at zero, so the jump isn't heard.
        const double pitch = std::fmod(t, 2.0) < 1.0 ? 220.0 : 180.0;
        // The two tones add up to at most 1.4, so a sample never goes beyond 8400 either way and
        // fits int16_t without clipping.
        const auto sample = int16_t(
            std::lround(6000.0 * envelope *
                        (std::sin(2 * M_PI * pitch * t) + 0.4 * std::sin(2 * M_PI * pitch * 2.01 * t))));
        // Low byte first, as WAV needs, whatever the byte order of the machine.
        data.push_back(char(sample & 0xff));
        data.push_back(char((sample >> 8) & 0xff));
    }
    // The braces matter in both helpers: they make a string of exactly these characters, zeros
    // included. With parentheses, the two-byte one would pick the constructor that takes a count
    // and a character.
    const auto u32 = [](uint32_t v) {
        return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    };
    const auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
    // The first size is that of the file less its first eight bytes: 36 bytes of remaining header
    // plus the samples. The byte rate and the block size of 2 follow from one channel of 16-bit
    // samples, so a change to stereo or to another depth has to be made in these fields as well as
    // in the loop.
    return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
           u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
}

// Parses the script again on each call and returns the body of that route, or null if the script
// no longer has it. sampleAccount() fills tool_catalog from here too, so both show the same
// catalogue.
Json StandInAccount::sampleToolCatalog() {
    return scripted(samples::kToolServerRoutes, "GET", "/api/v1/me/mcp-catalog");
}

// Gives the payload for one type of stream event. Types whose payload has a time in it are built
// anew on each call, and the rest come from a table. An unknown type gives an empty object, which
// is also what heartbeat gives, so the result doesn't tell the two apart.
Json StandInAccount::sampleEvent(const std::string& type) {
    const std::time_t now = std::time(nullptr);
    const Json action = {
        {"type", "action"},          {"id", "act-pushed"}, {"title", "Call the pharmacy back"},
        {"category", "Work"},        {"status", "open"},   {"call_sid", "CA-conv-incoming"},
        {"created_at", isoTime(now)}};
    // Starts as a copy of the action, so category, status, call_sid and created_at carry over, and
    // only the fields that differ for an event are replaced or added.
    Json event = action;
    event["type"] = "event";
    event["id"] = "evt-pushed";
    event["title"] = "Follow-up visit";
    event["event_time"] = static_cast<long long>(now + 2 * kDay);
    event["duration_minutes"] = 30;
    const Json conversation = {{"ConversationId", "conv-pushed"},
                               {"Title", "Call from Charles"},
                               {"CreatedAt", isoTime(now)},
                               {"conversation_type", "inbound_calls"},
                               {"TranscriptSummary", "Charles asked to move his visit."},
                               {"CallSid", "CA-pushed"}};
    // Built once, on the first call, and kept. Nothing in it may depend on `now`, or the time
    // would stay that of the first call; such payloads belong beside the three above. Many ids
    // name things in sampleAccount(), such as act-0, evt-lunch, conv-missed and old-laptop, so a
    // deletion has something to act on.
    static const std::map<std::string, Json> payloads = {
        {"recording_started", {{"rtc_call_id", "call-1"}}},
        {"recording_stopped", {{"rtc_call_id", "call-1"}}},
        {"recording_unavailable", {{"call_id", "call-1"}, {"reason", "consent_missing"}}},
        {"transcript_chunk",
         {{"call_id", "call-1"},
          {"conversation_id", "conv-ai"},
          {"text", "Hello there"},
          {"is_final", true},
          {"turn_order", 1},
          {"speaker", "assistant"}}},
        {"transcript_tool_started",
         {{"call_id", "call-1"}, {"conversation_id", "conv-ai"}, {"tool", "find_slot"}}},
        {"transcript_tool_activity",
         {{"call_id", "call-1"}, {"conversation_id", "conv-ai"}, {"tool", "find_slot"}, {"status", "done"}}},
        {"action_deleted", {{"item_id", "act-0"}}},
        {"event_deleted", {{"item_id", "evt-lunch"}}},
        {"events_deleted_batch", {{"deleted_event_ids", Json::array({"evt-audit"})}}},
        {"items_sync", {{"actions", Json::array()}, {"events", Json::array()}, {"action_count", 1}}},
        {"job_status",
         {{"job_id", "job-running"}, {"status", "in_progress"}, {"objective", "Confirm the visits"}}},
        {"preferred_number_changed", {{"phone_number", kSecondNumber}}},
        {"device_removed", {{"device_id", "old-laptop"}}},
        {"sms_received",
         {{"from", "+14155550123"},
          {"to", kOwnNumber},
          {"text", "Running 5 minutes late"},
          {"direction", "inbound"},
          {"message_id", "m-pushed"}}},
        {"sms_sent",
         {{"from", kOwnNumber},
          {"to", "+14155550123"},
          {"text", "No problem"},
          {"direction", "outbound"},
          {"message_id", "m-pushed-out"}}},
        {"call_answered",
         {{"bridge_id", "bridge-1"}, {"answered_device_id", "phone-ada"}, {"call_id", "call-9"}}},
        {"call_declined",
         {{"bridge_id", "bridge-1"}, {"declined_device_id", "phone-ada"}, {"call_id", "call-9"}}},
        {"token_revoked", {{"device_id", "old-laptop"}, {"reason", "signed_out_elsewhere"}}},
        {"call_ended",
         {{"call_id", "call-9"},
          {"call_session_id", "cs-pushed"},
          {"from_phone", "+14155550177"},
          {"to_phone", kOwnNumber},
          {"direction", "inbound"},
          {"conversation_type", "inbound_call"},
          {"duration_seconds", 42},
          {"status", "completed"}}},
        {"voicemail_received",
         {{"conversation_id", "conv-voicemail"},
          {"caller_number", "+4915112345678"},
          {"caller_name", "Omar"}}},
        // Without a far end's SDP the engine lets the offer go; a ringing call
        // needs one (the control's data then carries it).
        {"webrtc_offer",
         {{"call_id", "call-in-1"},
          {"sdp", ""},
          {"caller_number", "+14155550177"},
          {"caller_name", "Charles Wheatstone"},
          {"ice_servers", Json::array()},
          {"bridge_id", "bridge-1"}}},
        {"webrtc_offer_available", {{"call_id", "call-9"}}},
        {"webrtc_ice",
         {{"call_id", "call-9"}, {"candidate", ""}, {"sdp_mline_index", 0}, {"sdp_mid", nullptr}}},
        {"call_ringing", {{"call_id", "call-9"}}},
        {"call_connected", {{"call_id", "call-9"}}},
        {"contact_created", {{"contact_id", "c1"}, {"version", 2}}},
        {"contact_updated", {{"contact_id", "c1"}, {"version", 2}}},
        {"contact_deleted", {{"contact_id", "c1"}, {"version", 2}}},
        {"conversation_deleted", {{"item_id", "conv-missed"}}},
        {"subscription_updated", {{"group", "bundle"}}},
        {"call_phase_changed", {{"call_id", "call-9"}, {"phase", "ai_speaking"}}},
        {"ai_added_to_call", {{"call_id", "call-9"}, {"ai_call_id", "ai-call-9"}}},
        {"ai_dropped_from_call", {{"call_id", "call-9"}}},
        {"job_budget", {{"job_id", "job-running"}, {"target_id", "t3"}, {"state", "active"}}},
        {"budget_warning", {{"call_id", "call-9"}, {"seconds_left", 60}}},
        {"budget_stopped", {{"call_id", "call-9"}, {"stop_reason", "budget_exhausted"}}},
        {"heartbeat", Json::object()},
    };
    // Created and updated share one payload and so one id, which lets an update follow a creation
    // and concern the same item. These types aren't in the table, so they must be answered before
    // the lookup.
    if (type == "action_created" || type == "action_updated") {
        return action;
    }
    if (type == "event_created" || type == "event_updated") {
        return event;
    }
    if (type == "conversation_created" || type == "conversation_updated") {
        return conversation;
    }
    const auto it = payloads.find(type);
    // Returns a copy, so a caller may change the payload without touching the shared table.
    return it == payloads.end() ? Json::object() : it->second;
}

// Each name here has a payload in sampleEvent(), and a new one needs a payload there, or it would
// be sent as an empty object. The reverse doesn't hold: sampleEvent() also knows call_connected,
// job_budget, budget_warning, budget_stopped and heartbeat, which aren't listed.
std::vector<std::string> StandInAccount::eventTypes() {
    return {"recording_started",
            "recording_stopped",
            "recording_unavailable",
            "transcript_chunk",
            "transcript_tool_started",
            "transcript_tool_activity",
            "action_created",
            "action_updated",
            "action_deleted",
            "event_created",
            "event_updated",
            "event_deleted",
            "events_deleted_batch",
            "items_sync",
            "job_status",
            "preferred_number_changed",
            "device_removed",
            "sms_received",
            "sms_sent",
            "call_answered",
            "call_declined",
            "token_revoked",
            "call_ended",
            "voicemail_received",
            "webrtc_offer",
            "webrtc_offer_available",
            "webrtc_ice",
            "call_ringing",
            "contact_created",
            "contact_updated",
            "contact_deleted",
            "conversation_created",
            "conversation_updated",
            "conversation_deleted",
            "subscription_updated",
            "call_phase_changed",
            "ai_added_to_call",
            "ai_dropped_from_call"};
}

namespace {

// The text threads, oldest message first, and their list.
Json smsThreads(std::time_t t) {
    using S = testing::SmsStandIn;
    Json mary = Json::array();
    // Even numbers are Ada's questions and odd ones Mary's answers, which makes a thread long
    // enough to scroll.
    for (int i = 0; i < 30; ++i) {
        mary.push_back(
            S::message("m-mary-" + std::to_string(i), "+14155550123", i % 2 ? "inbound" : "outbound",
                       i % 2 ? "Sounds good" : "Are we still on for Tuesday?", isoTime(t - (30 - i) * 1800)));
    }
    // The text and time are repeated in Mary's row of smsConversations() and have to be changed in
    // both places.
    mary.push_back(S::message("m-mary-last", "+14155550123", "inbound", "See you at 5", isoTime(t - 3600)));
    // An object keyed by the other party's number, the same three numbers that smsConversations()
    // lists.
    return {{"+14155550123", mary},
            {"+14155550177",
             Json::array({S::message("m-ch-1", "+14155550177", "outbound", "Your results are ready",
                                     isoTime(t - 86400 - 60)),
                          S::message("m-ch-2", "+14155550177", "inbound", "Thanks!", isoTime(t - 86400))})},
            {"+4915112345678", Json::array({S::message("m-om-1", "+4915112345678", "inbound",
                                                       "Danke, bis morgen", isoTime(t - 3 * 86400))})}};
}

Json smsConversations(std::time_t t) {
    // Written out by hand, not derived from the threads, so each last_message and its time must be
    // kept equal to those in smsThreads(). A row without unread_count has nothing unread to show.
    return Json::array(
        {{{"phone", "+14155550123"},
          {"last_message", "See you at 5"},
          {"last_message_at", isoTime(t - 3600)},
          {"unread_count", 1}},
         {{"phone", "+14155550177"}, {"last_message", "Thanks!"}, {"last_message_at", isoTime(t - 86400)}},
         {{"phone", "+4915112345678"},
          {"last_message", "Danke, bis morgen"},
          {"last_message_at", isoTime(t - 3 * 86400)}}});
}

} // namespace

// Builds the whole state as one object with a key for each kind of data. Dates are counted from
// the one `now` passed in, so related entries keep their distances, and a fixed `now` gives the
// same dates again. `contactCount` is the number of generated contacts, to which contacts() adds
// two.
Json sampleAccount(std::time_t now, const std::string& origin, int contactCount) {
    Json db = Json::object();
    db["profile"] = profile(now, origin);
    db["jobs"] = jobs(now);
    db["job_requests"] = Json::object();
    db["advancing"] = Json::object();
    db["job_templates"] = jobTemplates(now);
    db["receptionists"] = receptionists(now);
    // The empty array covers a body without a templates key. It doesn't cover a missing route:
    // scripted() would then return null, on which value() throws.
    db["receptionist_templates"] =
        scripted(samples::kReceptionistRoutes, "GET", "/api/v1/me/inbound-agent-templates")
            .value("templates", Json::array());
    // The three braces are an array, an object and a key with its value. With one pair fewer, the
    // array would hold separate key and value pairs instead of one object. The call and the agent
    // named here exist in conversations() and receptionists().
    db["recording_optouts"] = Json::array({{{"phone", "+14155550177"},
                                            {"note", "Asked twice"},
                                            {"created_at", isoTime(now - 9 * kDay)},
                                            {"call_id", "CA-conv-incoming"},
                                            {"agent_id", "rcp-front"}}});
    db["tool_catalog"] = StandInAccount::sampleToolCatalog();
    db["tool_servers"] = testing::IntegrationsStandIn::sampleServers();
    db["items"] = items(now);
    // Items refer to a calendar by its name, through `category`, so renaming one here means
    // renaming it in items(). The fourth category there, Uncategorized, has no calendar.
    db["calendars"] = Json::array({{{"name", "Work"}, {"color", "#4285F4"}, {"visible", true}},
                                   {{"name", "Home"}, {"color", "#0F9D58"}, {"visible", true}},
                                   {{"name", "Clinic"}, {"color", "#DB4437"}, {"visible", true}}});
    // Set one hour before the dentist's start in items(), which is a day and two hours ahead. If
    // that event moves, this time has to move with it.
    db["reminders"] = Json::array({{{"reminder_id", "rem-1"},
                                    {"event_id", "evt-dentist"},
                                    {"meeting_name", "Dentist"},
                                    {"reminder_time", isoTime(now + 1 * kDay + 1 * kHour)},
                                    {"phone_number", kSecondNumber},
                                    {"status", "scheduled"}}});
    db["conversations"] = conversations(now, origin);
    db["chats"] = Json::array({{{"chat_id", "chat-1"},
                                {"title", "Invoices"},
                                {"created_at", isoTime(now - 5 * kDay)},
                                {"updated_at", isoTime(now - 5 * kDay)}}});
    // Keyed by chat_id, so the key has to match the chat listed just above.
    db["chat_turns"] = {
        {"chat-1", Json::array({{{"message", "Which invoices are still open?"},
                                 {"reply", "Two: the pharmacy's from March and the landlord's."},
                                 {"created_at", isoTime(now - 5 * kDay)}}})}};
    db["contacts"] = contacts(now, contactCount);
    // sampleEvent()'s contact payloads carry version 2, one more than this, so they read as a
    // change that came after this state.
    db["contacts_version"] = 1;
    db["contacts_updated_at"] = isoTime(now);
    db["contacts_made_at"] = isoTime(now - kDay);
    db["recents"] = recents(now);
    db["usage"] = usageHistory(now);
    db["devices"] = devices(now);
    db["security_events"] = securityEvents(now);
    db["numbers"] = registeredNumbers();
    db["ai_numbers"] = Json::array({{{"number", "+14155550900"}, {"country", "US"}, {"is_default", true}},
                                    {{"number", "+442071838700"}, {"country", "GB"}}});
    db["daily_code"] = {{"has_secret", true}, {"daily_code", "418263"}};
    // The same number that the front-desk receptionist has on its blacklist.
    db["dnc"] = Json::array(
        {{{"phone", "+19005550000"}, {"note", "Robocaller"}, {"created_at", isoTime(now - 9 * kDay)}}});
    db["subscriptions"] = subscriptions(now);
    // This and the two after it hold the route's whole body just as the script gives it, so plans
    // and prices are edited in the script and not here.
    db["bundles"] = scripted(samples::kPlansRoutes, "GET", "/api/v1/me/bundles");
    db["plans"] = scripted(samples::kPlansRoutes, "GET", "/api/v1/me/plans");
    db["credit_packs"] = scripted(samples::kPlansRoutes, "GET", "/api/v1/me/credit-packs");
    // Each service is priced either by the minute or by the event, never both, so a reader must
    // check which of the two keys is there.
    db["credit_rates"] = {
        {"rates",
         Json::array(
             {{{"service_type", "ai_speaking"}, {"credits_per_minute", 12}, {"is_indicative", true}},
              {{"service_type", "recording"}, {"credits_per_minute", 2}},
              {{"service_type", "call_recording"}, {"credits_per_minute", 1}},
              {{"service_type", "voice_mail"}, {"credits_per_event", 3}},
              {{"service_type", "meeting_reminder"}, {"credits_per_event", 5}},
              {{"service_type", "sms"}, {"credits_per_event", 2}, {"description", "Text message"}}})}};
    db["first_offer"] = scripted(samples::kPlansRoutes, "GET", "/api/v1/me/subscriptions/stripe-first-offer");
    db["payment_methods"] = Json::array({{{"id", "pm_1"},
                                          {"brand", "visa"},
                                          {"last4", "4242"},
                                          {"exp_month", 3},
                                          {"exp_year", 2031},
                                          {"is_default", true}}});
    // `created` is in epoch seconds, unlike the ISO text used by its neighbours, and the amount is
    // in cents, as in Stripe's invoices: 1900 is $19.00.
    db["invoices"] = Json::array({{{"number", "INV-0007"},
                                   {"currency", "usd"},
                                   {"status", "paid"},
                                   {"amount_paid", 1900},
                                   {"created", static_cast<long long>(now - 18 * kDay)},
                                   {"hosted_invoice_url", "https://invoice.stripe.com/i/7"}}});
    db["api_keys"] = Json::array({{{"id", "key-1"},
                                   {"prefix", "vq_live_"},
                                   {"name", "Booking site"},
                                   {"scopes", Json::array({"jobs:write", "contacts:read"})},
                                   {"conditional_scope_edit", true},
                                   {"created_at", isoTime(now - 9 * kDay)},
                                   {"last_used_at", isoTime(now - 1 * kDay)}}});
    db["oauth_grants"] = Json::array({{{"client_id", "zapier"},
                                       {"client_name", "Zapier"},
                                       {"scopes", Json::array({"actions:read"})},
                                       {"granted_at", isoTime(now - 20 * kDay)},
                                       {"last_seen_at", isoTime(now - 2 * kDay)},
                                       {"active_count", 1}}});
    db["google_calendars"] = Json::array(
        {{{"id", "primary"}, {"summary", "Ada Lovelace"}, {"primary", true}, {"sync_enabled", true}},
         {{"id", "family"}, {"summary", "Family"}, {"sync_enabled", false}}});
    db["number_countries"] = Json::array({{{"code", "US"}, {"requires_documents", false}},
                                          {{"code", "GB"}, {"requires_documents", false}},
                                          {{"code", "DE"}, {"requires_documents", true}}});
    // What the account's orders, releases, document submissions and plan
    // changes leave behind, by their keys.
    db["number_orders"] = Json::object();
    db["release_keys"] = Json::object();
    db["requirement_groups"] = Json::object();
    db["plan_change"] = {{"options_version", 1}, {"quotes", Json::object()}, {"attempts", Json::object()}};
    // The list and the threads get the same `now`, because the times that appear in both must come
    // out equal.
    db["sms_conversations"] = smsConversations(now);
    db["sms_threads"] = smsThreads(now);
    // The texts the service can preview in a notification, by message id
    // (the stream's sample text among them).
    db["sms_previews"] = {
        {"m-pushed", {{"sender_phone", "+14155550123"}, {"body", "Running 5 minutes late"}}}};
    return db;
}

} // namespace velquin::fake
