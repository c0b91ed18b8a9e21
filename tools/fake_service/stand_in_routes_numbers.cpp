// Phone numbers: the owner's own and the rented ones, the search of the
// service's stock and its orders, releases and restores, and the documents a
// country asks for before its numbers are rented.
#include "tools/fake_service/stand_in_account_impl.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <random>

namespace velquin::fake {

// Builds a version 7 UUID: 48 bits of milliseconds since the epoch, the version digit 7, 12 random
// bits, the variant bits and 14 more random bits, then 48 random bits. Because the time leads, ids
// from a later second sort after earlier ones, while two ids from the same second can sort either
// way.
std::string uuidV7(std::time_t at) {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    // The generator is shared by every caller and changes its state on each draw. C++ makes the
    // initialisation of the two statics thread-safe but not the draws, so the lock must be held
    // before the first of them.
    std::lock_guard lock(mutex);
    // The clock value has whole seconds only, so the millisecond part is drawn at random from 0 to
    // 999.
    const unsigned long long ms = static_cast<unsigned long long>(at) * 1000 + random() % 1000;
    const unsigned long long a = random();
    const unsigned long long b = random();
    char text[40];
    // The text is 36 characters plus the terminator, so it fits the 40 bytes. The time is split
    // into its upper 32 and lower 16 bits, and 0x8000 with a 14-bit value keeps the fourth group
    // between 8000 and bfff, as the UUID variant demands.
    std::snprintf(text, sizeof text, "%08llx-%04llx-7%03llx-%04llx-%012llx", (ms >> 16) & 0xffffffffULL,
                  ms & 0xffffULL, a & 0xfffULL, 0x8000ULL | ((a >> 12) & 0x3fffULL), b & 0xffffffffffffULL);
    return text;
}

namespace {

// In seconds, the unit of the time_t arithmetic below. It also serves to cut a time down to
// midnight UTC.
constexpr std::time_t kDay = 86400;
// A released number's slot rents another number only after this long.
constexpr std::time_t kSlotCooldown = 30 * kDay;

// Copies the request's protocol header and idempotency key onto the answer, so a client can match
// the two. A header the request did not send is left out of the answer, not sent empty.
ScriptedResponse echoed(ScriptedResponse answer, const RecordedRequest& r, const char* protocolHeader) {
    if (auto protocol = r.header(protocolHeader)) {
        answer.headers.push_back({protocolHeader, *protocol});
    }
    if (auto key = r.header("idempotency-key")) {
        answer.headers.push_back({"Idempotency-Key", *key});
    }
    return answer;
}

// Order answers, refusals included, go through here so that they carry the order protocol header
// back.
ScriptedResponse ordered(ScriptedResponse answer, const RecordedRequest& r) {
    return echoed(std::move(answer), r, "X-Number-Order-Protocol");
}

// The same for document submissions, which echo a different protocol header.
ScriptedResponse regulatory(ScriptedResponse answer, const RecordedRequest& r) {
    return echoed(std::move(answer), r, "X-Regulatory-Submission-Protocol");
}

// Returns a reference into the account's state, so changes made through it are kept. The handlers
// rely on this to add, alter and remove numbers in place.
Json& numberList(Json& db) {
    return db["numbers"]["registered_numbers"];
}

// A rented number the account still holds: not released, not on its way out.
bool heldRented(const Json& n) {
    // A number with only a scheduled release is still held, since release_schedule is not looked
    // at here. A missing status reads as verified, so an entry without one counts as held unless
    // another sign says it is leaving.
    return n.value("is_purchased_did", false) && n.value("status", "verified") != "released" &&
           n.value("status", "verified") != "releasing" && !n.contains("release_status") &&
           n.value("rental_retention", Json::object()).value("state", "") != "releasing";
}

int heldRentedCount(const Json& db) {
    int held = 0;
    for (const Json& n : jsonMember(db, "numbers").value("registered_numbers", Json::array())) {
        held += heldRented(n);
    }
    return held;
}

// Declared early because the slot functions below read restore_by with it, ahead of its
// definition.
std::time_t fromIsoTime(const std::string& time);

// A rented number that went keeps its slot until the slot is reusable: while
// its retention lets it be restored, or while its release is under way. No
// other number is rented in that slot before then.
bool coolingSlot(const Json& n, std::time_t now) {
    // A held number is ruled out first, so no entry is counted both as held and as cooling.
    // rentalSlotsLeft subtracts both counts and depends on that.
    if (!n.value("is_purchased_did", false) || heldRented(n)) {
        return false;
    }
    const Json retention = n.value("rental_retention", Json::object());
    if (retention.is_object() && !retention.empty()) {
        // A missing or unreadable restore_by gives 0, which keeps the slot blocked with no known
        // end. Otherwise the slot frees at the very second restore_by names, as the comparison is
        // strict.
        const std::time_t until = fromIsoTime(retention.value("restore_by", ""));
        return until == 0 || until > now;
    }
    // Without retention details only a release under way blocks the slot. An entry that is merely
    // marked released, with no retention, leaves its slot free.
    return n.contains("release_status") || n.value("status", "") == "releasing";
}

// When the first cooling slot rents a number again; 0 for none known.
std::time_t nextSlotAt(const Json& db, std::time_t now) {
    // Finds the earliest restore_by among the cooling slots. Since 0 means none found yet, the
    // first known time has to be taken without comparing it.
    std::time_t next = 0;
    for (const Json& n : jsonMember(db, "numbers").value("registered_numbers", Json::array())) {
        if (!coolingSlot(n, now)) {
            continue;
        }
        const std::time_t until =
            fromIsoTime(n.value("rental_retention", Json::object()).value("restore_by", ""));
        // Slots cooling with no known end are passed over here, though coolingSlots still counts
        // them.
        if (until != 0 && (next == 0 || until < next)) {
            next = until;
        }
    }
    return next;
}

int coolingSlots(const Json& db, std::time_t now) {
    int cooling = 0;
    for (const Json& n : jsonMember(db, "numbers").value("registered_numbers", Json::array())) {
        cooling += coolingSlot(n, now);
    }
    return cooling;
}

// Slots a new number can be rented in: not held, not cooling, not used up
// by this month's failed orders (below 0 when the plan has fewer slots).
int rentalSlotsLeft(const Json& db, std::time_t now) {
    // With a limit of 3, one number held, one cooling and one failed order this month, the result
    // is 3 - 1 - 1 - 1 = 0. With a limit of 2 it is -1, and the restore handler needs to see that
    // shortfall.
    const Json& numbers = jsonMember(db, "numbers");
    return numbers.value("did_limit", 0) - heldRentedCount(db) - coolingSlots(db, now) -
           numbers.value("failed_rental_attempts_this_month", 0);
}

// For display and for new orders, where a shortfall means the same as no free slot.
int freeRentalSlots(const Json& db, std::time_t now) {
    return std::max(0, rentalSlotsLeft(db, now));
}

// The rented number behind a release path, when the purchase is that number's.
Json* rentedNumber(Json& db, const std::string& phone, const std::string& purchaseId) {
    // The caller must pass both the phone and the purchase id, so an id kept from an earlier
    // rental of the same phone finds nothing. The pointer leads into the account's state and is
    // null when the pair does not match.
    Json* n = findBy(numberList(db), "phone_e164", phone);
    if (!n || !n->value("is_purchased_did", false) || n->value("purchase_id", "") != purchaseId) {
        return nullptr;
    }
    return n;
}

// Gives midnight UTC of the date, or 0 when three numbers cannot be read. Text after the day is
// ignored.
std::time_t fromIsoDate(const std::string& date) {
    std::tm tm{};
    if (std::sscanf(date.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) {
        return 0;
    }
    // std::tm counts years from 1900 and months from 0, so 2025-03-10 becomes year 125 and month
    // 2. timegm then reads the fields as UTC, where mktime would apply the machine's time zone.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return timegm(&tm);
}

// When a release of a rented number would happen: the end of the number
// plan's paid period, so the preview and its confirmation read the same.
Json releasePreview(Json& db, const Json& n, std::time_t now) {
    // Nothing is stored here. The confirming handler calls this again and compares the results, so
    // the outcome must depend only on state and time that stay put between the two calls.
    const Json* rental = findBy(db["subscriptions"]["subscriptions"], "group", "phone_rental");
    std::time_t at = rental ? fromIsoDate(rental->value("renewal_date", "")) : 0;
    // With no renewal date, or one already past, the release falls on the next midnight UTC. For
    // now = 1000000 the remainder is 49600, so the result is 1000000 - 49600 + 86400 = 1036800. It
    // is later than now even when now is exactly midnight, and it stays the same for the rest of
    // the day.
    if (at <= now) {
        at = now - now % kDay + kDay;
    }
    // These are the values of an offer that nobody has confirmed: available, and nothing to keep
    // yet. Confirming turns them into scheduled and can_keep true. The version comes from a
    // counter that rises when a schedule is withdrawn, which makes previews from before that
    // moment stale.
    return {{"purchase_id", jsonMember(n, "purchase_id")},
            {"phone_e164", jsonMember(n, "phone_e164")},
            {"status", "available"},
            {"can_keep", false},
            {"preview_version", "rp-" + std::to_string(db.value("release_preview_version", 1))},
            {"release_at", isoTime(at)},
            {"slot_reusable_at", isoTime(at + kSlotCooldown)}};
}

// Reads a date and time down to the second as UTC and ignores whatever follows. A bare date fills
// fewer than six fields and gives 0, which the callers treat as no time known.
std::time_t fromIsoTime(const std::string& time) {
    std::tm tm{};
    if (std::sscanf(time.c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6) {
        return 0;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return timegm(&tm);
}

// Scheduled releases whose time has come: the rental ends and the number is
// held for the user, who can still restore it until the slot is reusable.
bool lapseReleases(Json& db, std::time_t now) {
    // Runs when a handler needs current state, so a release can be carried out well after its due
    // time. The result says whether anything in the account changed.
    bool lapsed = false;
    for (Json& n : numberList(db)) {
        // This is a copy, so its fields can still be read after the schedule is erased from the
        // number below.
        const Json schedule = n.value("release_schedule", Json::object());
        const std::time_t at = fromIsoTime(schedule.value("release_at", ""));
        // Both a missing schedule and an unreadable release_at end here, so a number is not
        // released on incomplete data.
        if (schedule.value("status", "") != "scheduled" || at == 0 || at > now) {
            continue;
        }
        n.erase("release_schedule");
        n["status"] = "released";
        // The retention gets a generation of its own, so a restore that still names the schedule's
        // generation no longer matches. Coverage ends at the scheduled time rather than at the
        // time of this pass, and restore_by takes over the slot_reusable_at the user was shown.
        n["rental_retention"] = {
            {"state", "reserved"},
            {"generation", uuidV7(now)},
            {"can_restore", true},
            {"coverage_ends_at", isoTime(at)},
            {"restore_by", schedule.value("slot_reusable_at", isoTime(at + kSlotCooldown))}};
        // The key only served to recognise a repeated confirmation of the schedule that has just
        // gone.
        db["release_keys"].erase(n.value("purchase_id", ""));
        lapsed = true;
    }
    return lapsed;
}

// Any prefix other than the two tested reads as US. The order handler then looks the phone up in
// that country's stock, so a number from elsewhere is still turned down there.
std::string countryOfPhone(const std::string& phone) {
    if (phone.rfind("+44", 0) == 0) {
        return "GB";
    }
    if (phone.rfind("+49", 0) == 0) {
        return "DE";
    }
    return "US";
}

std::string callingCode(const std::string& country) {
    return country == "GB" ? "44" : country == "DE" ? "49" : "1";
}

// The service's stock of numbers in a country, city by city.
Json stock(const std::string& country) {
    // The stock is built afresh from a fixed table on each call and does not know what has been
    // rented. Callers have to leave out the numbers already on the account. A country outside the
    // table gives an empty list.
    struct City {
        const char* country;
        const char* prefix;
        const char* city;
        const char* region;
        bool sms;
    };
    static const City cities[] = {
        {"US", "+1415555", "San Francisco", "CA", true},     {"US", "+1212555", "New York", "NY", true},
        {"US", "+1312555", "Chicago", "IL", false},          {"GB", "+44207183", "London", "England", true},
        {"GB", "+44161496", "Manchester", "England", false}, {"DE", "+4930901", "Berlin", "Berlin", true}};
    Json out = Json::array();
    for (const City& c : cities) {
        if (country != c.country) {
            continue;
        }
        // Each city has six numbers ending in 1300, 1311, 1322, 1333, 1344 and 1355, for instance
        // +14155551300. That makes 18 for the US, 12 for GB and 6 for DE.
        for (int i = 0; i < 6; ++i) {
            out.push_back({{"phone_number", c.prefix + std::to_string(1300 + i * 11)},
                           {"phone_number_type", "local"},
                           {"country", c.country},
                           {"city", c.city},
                           {"region", c.region},
                           {"features", {{"voice", true}, {"sms", c.sms}}},
                           {"monthly_price", 5}});
        }
    }
    return out;
}

// A number must pass each filter the query gives; an absent or empty one is no restriction. The
// phone must start with a plus sign followed by the calling code of the country passed in, since
// both are cut off by length alone.
bool digitsMatch(const std::string& phone, const std::string& country, const RecordedRequest& r) {
    const std::string digits = phone.substr(1);
    const std::string national = digits.substr(callingCode(country).size());
    // The start may be typed with or without the calling code: both 415 and 1415 match
    // +14155551300.
    if (auto area = r.queryValue("starts_with"); area && !area->empty()) {
        if (national.rfind(*area, 0) != 0 && digits.rfind(*area, 0) != 0) {
            return false;
        }
    }
    if (auto end = r.queryValue("ends_with"); end && !end->empty()) {
        // The length is tested first because the subtraction is unsigned and would wrap round for
        // an ending longer than the number.
        if (digits.size() < end->size() ||
            digits.compare(digits.size() - end->size(), end->size(), *end) != 0) {
            return false;
        }
    }
    if (auto part = r.queryValue("contains"); part && !part->empty()) {
        if (digits.find(*part) == std::string::npos) {
            return false;
        }
    }
    return true;
}

// An empty array means there is nothing to submit, and the submission handler refuses such a
// country. The ids are what a submission's values must name.
Json requirementsOf(const std::string& country) {
    if (country != "DE") {
        return Json::array();
    }
    return Json::array({{{"id", "req-address"},
                         {"name", "Address in Germany"},
                         {"description", "Where you live or run your business."},
                         {"field_type", "address"}},
                        {{"id", "req-id"},
                         {"name", "Passport or ID card"},
                         {"description", "A clear photo or scan of both sides."},
                         {"field_type", "document"}},
                        {{"id", "req-name"},
                         {"name", "Full legal name"},
                         {"description", "As it appears on your ID."},
                         {"example", "Ada Lovelace"},
                         {"field_type", "text"},
                         {"acceptance_criteria", {{"min_length", 2}, {"max_length", 80}}}}});
}

// A listed country that lacks the flag counts as needing documents, while a country that is not
// listed does not.
bool countryNeedsDocuments(const Json& db, const std::string& country) {
    for (const Json& c : jsonMember(db, "number_countries")) {
        if (c.value("code", "") == country) {
            return c.value("requires_documents", true);
        }
    }
    return false;
}

// An empty string means nothing has been submitted for the country. Submissions are stored by
// country, so there is at most one for each.
std::string documentsStatus(const Json& db, const std::string& country) {
    const Json& groups = jsonMember(db, "requirement_groups");
    return groups.contains(country) ? jsonMember(groups, country).value("status", "") : "";
}

// Terminal concerns the sending, not the carrier's verdict: a completed submission is terminal
// even while its status is pending-approval. One completed with status unknown is not, so it is
// still answered with 202.
bool terminalSubmission(const Json& group) {
    const std::string operation = group.value("operation", "");
    return operation == "cancelled" || (operation == "completed" && group.value("status", "") != "unknown");
}

// A submission as the service reports it: 202 while it is on its way.
ScriptedResponse submissionAnswer(const Json& group, const RecordedRequest& r, int terminalStatus = 200) {
    // Works on a copy, because the submitted values are dropped from the answer but must stay in
    // the stored group. A caller that has just created the submission passes 201 as the terminal
    // status.
    Json body = group;
    body.erase("values");
    return regulatory(ScriptedResponse::json(terminalSubmission(group) ? terminalStatus : 202, body), r);
}

// Used alike for a country without a submission and for a request id that does not match, so the
// two cannot be told apart from the answer.
ScriptedResponse unknownSubmission(const RecordedRequest& r) {
    return regulatory(refusal(404, "regulatory_submission_not_found", "No such submission"), r);
}

// The carrier's review of documents sent takes this long.
constexpr std::time_t kDocumentReview = 2 * kDay;

// Documents whose review time has passed come back reviewed, approved unless
// the account was told to decline them.
bool reviewDocuments(Json& db, std::time_t now) {
    bool reviewed = false;
    Json& groups = db["requirement_groups"];
    // The type test lets an account with no submissions pass, where the member may be null and not
    // an object.
    for (auto it = groups.begin(); groups.is_object() && it != groups.end(); ++it) {
        Json& group = it.value();
        // The review is counted from updated_at, so whatever sets a group to pending-approval must
        // set that time as well. Two days after it, to the second, the review is due.
        if (group.value("status", "") != "pending-approval" ||
            fromIsoTime(group.value("updated_at", "")) + kDocumentReview > now) {
            continue;
        }
        group["status"] = db.value("document_review", "approved");
        // From here on the time tells when the verdict came. The new status keeps later passes
        // from reviewing the group again.
        group["updated_at"] = isoTime(now);
        reviewed = true;
    }
    return reviewed;
}

} // namespace

// Runs the same pass as the handlers, on the account's own clock. The returned flag tells the
// caller whether the state changed.
bool StandInAccount::Impl::lapseDueReleases(Json& db) {
    return lapseReleases(db, clockNow());
}

bool StandInAccount::Impl::reviewDueDocuments(Json& db) {
    return reviewDocuments(db, clockNow());
}

// Registers the handlers for everything under /me/numbers. Each gets the request and the account's
// state, which it may change in place. In the paths, segment 3 is what follows numbers, and
// segment 4 is one level deeper.
void StandInAccount::Impl::installNumbers() {
    route("GET", "/me/numbers", [this](const RecordedRequest&, Json& db) {
        // Must come before the counting, so that a number whose release is due appears as released
        // and cooling, not as held.
        lapseReleases(db, clockNow());
        // A copy, so the counts and previews added below reach the client without entering the
        // account's state.
        Json answer = db["numbers"];
        answer["did_count"] = heldRentedCount(db);
        answer["did_cooling_slots"] = coolingSlots(db, clockNow());
        answer["did_orderable_slots"] = freeRentalSlots(db, clockNow());
        if (const std::time_t next = nextSlotAt(db, clockNow())) {
            answer["did_next_slot_available_at"] = isoTime(next);
        } else {
            // The stored numbers may carry a time of their own, which must not be sent once no
            // cooling slot has a known end.
            answer.erase("did_next_slot_available_at");
        }
        // A rented number that can go carries the schedule its release
        // would have, so the list offers to schedule it.
        for (Json& n : answer["registered_numbers"]) {
            // Only the copy gets the preview. Written to the account, it would make the confirming
            // handler believe a release was already scheduled.
            if (heldRented(n) && !n.contains("release_schedule") && !n.contains("rental_retention")) {
                n["release_schedule"] = releasePreview(db, n, clockNow());
            }
        }
        return ok(answer);
    });
    // Keeps no record of a code sent; the add handler compares what it gets with a fixed one.
    route("POST", "/me/numbers/verify", [](const RecordedRequest&, Json&) {
        return ok({{"message", "Code sent"}});
    });
    route("POST", "/me/numbers/add", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        if (body.value("code", "") != "123456") {
            return refusal(400, "invalid_code", "That code is not right");
        }
        // Only the owner's own numbers count towards phone_limit. Rented ones are limited by
        // did_limit and the slot functions instead.
        int own = 0;
        for (const Json& n : numberList(db)) {
            own += !n.value("is_purchased_did", false);
        }
        if (own >= db["numbers"].value("phone_limit", 1)) {
            return refusal(403, "phone_limit_reached", "Your plan has no room for another number");
        }
        const std::string phone = body.value("phone", "");
        // A new own number can be listed at once, but its outbound status stays pending until
        // verify-outbound-complete is called for it.
        Json number = {{"number", phone},
                       {"phone_e164", phone},
                       {"label", body.value("label", "")},
                       {"country_code", body.value("country", "US")},
                       {"status", "verified"},
                       {"outbound_status", "pending"},
                       {"is_purchased_did", false}};
        numberList(db).push_back(number);
        return ok(number);
    });
    route("DELETE", "/me/numbers/:id", [](const RecordedRequest& r, Json& db) {
        const Json* n = findBy(numberList(db), "number", segment(r, 3));
        // A rented number has to go through the release handlers, which keep its slot blocked and
        // allow a restore. Erasing the entry would lose both.
        if (n && n->value("is_purchased_did", false)) {
            return refusal(409, "NUMBER_NOT_RELEASABLE", "A rented number is released, not removed");
        }
        eraseBy(numberList(db), "number", segment(r, 3));
        return ok();
    });
    route("PUT", "/me/numbers/:id/primary", [](const RecordedRequest& r, Json& db) {
        // Writes the flag on every number, which clears the previous primary in the same pass.
        for (Json& n : numberList(db)) {
            n["is_primary"] = n.value("number", "") == segment(r, 3);
        }
        return ok();
    });
    route("POST", "/me/numbers/verify-outbound", [](const RecordedRequest&, Json&) {
        return ok({{"status", "calling"}, {"validation_code", "482913"}});
    });
    route("POST", "/me/numbers/verify-outbound-complete", [this](const RecordedRequest& r, Json& db) {
        // A phone that is not on the account changes no entry, yet the event is still pushed and
        // the answer is still verified.
        if (Json* n = findBy(numberList(db), "number", r.json().value("phone", ""))) {
            (*n)["outbound_status"] = "verified";
        }
        push("preferred_number_changed", {{"phone_number", r.json().value("phone", "")}});
        return ok({{"status", "verified"}});
    });

    // The stock and its orders.
    route("GET", "/me/numbers/countries", [this](const RecordedRequest&, Json& db) {
        // Brings due reviews up to date first, so the documents_status added below is the current
        // one.
        reviewDocuments(db, clockNow());
        Json countries = db["number_countries"];
        for (Json& c : countries) {
            c["phone_number_type"] = "local";
            if (c.value("requires_documents", false)) {
                c["documents_status"] = documentsStatus(db, c.value("code", ""));
            }
        }
        return ok({{"countries", countries}});
    });
    route("GET", "/me/numbers/available", [this](const RecordedRequest& r, Json& db) {
        reviewDocuments(db, clockNow());
        const std::string country = r.queryValue("country").value_or("US");
        Json numbers = Json::array();
        int total = 0;
        for (const Json& n : stock(country)) {
            const std::string phone = jsonMember(n, "phone_number");
            // The account's list is searched whatever the state of the entry, so a released number
            // that is still listed there is not offered again.
            if (findBy(numberList(db), "phone_e164", phone) || !digitsMatch(phone, country, r)) {
                continue;
            }
            // The total goes on counting after the list is full. With no filter and no US number
            // on the account, the answer has 10 numbers and a total of 18.
            if (++total <= 10) {
                numbers.push_back(n);
            }
        }
        Json answer = {{"numbers", numbers}, {"total", total}};
        if (countryNeedsDocuments(db, country)) {
            answer["requires_documents"] = true;
            answer["documents_status"] = documentsStatus(db, country);
        }
        return ok(answer);
    });
    route("GET", "/me/numbers/orders/:id", [](const RecordedRequest& r, Json& db) {
        const std::string requestId = segment(r, 4);
        const Json& orders = db["number_orders"];
        // The phone must match the stored order as well as the key, and a mismatch gets the same
        // 404 as an unknown key.
        if (!orders.contains(requestId) || jsonMember(orders, requestId).value("phone_number", "") !=
                                               r.queryValue("phone_number").value_or("")) {
            return ordered(refusal(404, "number_order_not_found", "No such order"), r);
        }
        return ordered(ok(jsonMember(orders, requestId)), r);
    });
    route("POST", "/me/numbers/order", [this](const RecordedRequest& r, Json& db) {
        // The idempotency key doubles as the order's id: the order is stored under it, and the
        // orders path looks it up by it.
        const std::string requestId = r.header("idempotency-key").value_or("");
        const std::string phone = r.json().value("phone_number", "");
        if (requestId.empty()) {
            return ordered(refusal(400, "invalid_number_order", "An order needs its key"), r);
        }
        // This has to precede the stock check. After a successful order the number is on the
        // account, so a repeat would otherwise be refused as no longer available. Only the copy
        // sent back is marked as replayed.
        if (db["number_orders"].contains(requestId)) {
            Json replay = db["number_orders"][requestId];
            replay["replayed"] = true;
            return ordered(ok(replay), r);
        }
        const std::string country = countryOfPhone(phone);
        bool inStock = false;
        for (const Json& n : stock(country)) {
            inStock = inStock || jsonMember(n, "phone_number") == phone;
        }
        if (!inStock || findBy(numberList(db), "phone_e164", phone)) {
            return ordered(refusal(400, "invalid_number_order", "That number is no longer available"), r);
        }
        reviewDocuments(db, clockNow());
        // The status must be exactly approved: no submission, a pending one and a declined one are
        // all refused.
        if (countryNeedsDocuments(db, country) && documentsStatus(db, country) != "approved") {
            return ordered(refusal(403, "regulatory_documents_required", "Documents are needed first"), r);
        }
        if (freeRentalSlots(db, clockNow()) <= 0) {
            return ordered(refusal(403, "did_limit_reached", "No free number slot"), r);
        }
        // The purchase id made here is shared with the number's entry below, and the release and
        // restore handlers find the rental by it. start_before lies 1800 seconds, half an hour,
        // ahead.
        const Json order = {{"request_id", requestId},
                            {"phone_number", phone},
                            {"purchase_id", uuidV7(clockNow())},
                            {"status", "acquired"},
                            {"start_before", isoTime(clockNow() + 1800)},
                            {"replayed", false}};
        db["number_orders"][requestId] = order;
        // The entry starts out verified both ways, without the steps an own number goes through.
        // It counts as held from now on and so takes up a slot at once.
        numberList(db).push_back({{"number", phone},
                                  {"phone_e164", phone},
                                  {"label", ""},
                                  {"country_code", country},
                                  {"status", "verified"},
                                  {"outbound_status", "verified"},
                                  {"is_purchased_did", true},
                                  {"purchase_id", jsonMember(order, "purchase_id")}});
        push("subscription_updated", {{"group", "phone_rental"}});
        return ordered(ok(order), r);
    });

    // Releases: a preview, its confirmation, the release under way, and the
    // restore that keeps a scheduled or retained number.
    route("GET", "/me/numbers/:id/release-schedule", [this](const RecordedRequest& r, Json& db) {
        Json* n = rentedNumber(db, segment(r, 3), r.queryValue("purchase_id").value_or(""));
        if (!n) {
            return refusal(404, "number_not_found", "No such rented number");
        }
        // A number with a scheduled release passes this test and gets its stored schedule back.
        // Only one that is released or on its way out is refused.
        if (!heldRented(*n)) {
            return refusal(409, "release_schedule_changed", "This number is already being released");
        }
        return ok(n->contains("release_schedule") ? (*n)["release_schedule"]
                                                  : releasePreview(db, *n, clockNow()));
    });
    route("POST", "/me/numbers/:id/release-schedule", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        Json* n = rentedNumber(db, segment(r, 3), body.value("purchase_id", ""));
        if (!n) {
            return refusal(404, "number_not_found", "No such rented number");
        }
        const std::string key = r.header("idempotency-key").value_or("");
        Json& keys = db["release_keys"];
        const std::string purchaseId = (*n)["purchase_id"];
        // Looked at before the preview is compared, because a repeated confirmation should succeed
        // even when a preview made now would differ from the one it confirmed.
        if (n->contains("release_schedule")) {
            // The same confirmation again gets the same schedule.
            if (!key.empty() && keys.value(purchaseId, "") == key) {
                return ok((*n)["release_schedule"]);
            }
            return refusal(409, "release_schedule_changed", "A release is already scheduled");
        }
        const Json preview = releasePreview(db, *n, clockNow());
        // The client has to send back the release time and version it was shown. If the renewal
        // date has moved, or a schedule was withdrawn and rp-1 became rp-2, it must fetch a new
        // preview before anything is scheduled.
        if (!heldRented(*n) || body.value("release_at", "") != jsonMember(preview, "release_at") ||
            body.value("preview_version", "") != jsonMember(preview, "preview_version")) {
            return refusal(409, "release_schedule_changed", "The release schedule has changed");
        }
        Json schedule = preview;
        // lapseReleases acts only on this status. The generation set next is the token a restore
        // must name to withdraw this very schedule.
        schedule["status"] = "scheduled";
        schedule["generation"] = uuidV7(clockNow());
        schedule["can_keep"] = true;
        (*n)["release_schedule"] = schedule;
        // An empty key is stored too, but the test above never accepts it as a repeat.
        keys[purchaseId] = key;
        push("subscription_updated", {{"group", "phone_rental"}});
        return ok(schedule);
    });
    route("GET", "/me/numbers/:id/releases", [](const RecordedRequest& r, Json& db) {
        Json* n = rentedNumber(db, segment(r, 3), r.queryValue("purchase_id").value_or(""));
        // A schedule alone is not enough here: the release must have begun and carry a release_id.
        // Until a release_status is set, the answer says draining.
        if (!n || !n->contains("release_id")) {
            return refusal(404, "NUMBER_RELEASE_NOT_FOUND", "No release has started");
        }
        return ok({{"purchase_id", (*n)["purchase_id"]},
                   {"release_id", (*n)["release_id"]},
                   {"status", n->value("release_status", "draining")}});
    });
    route("POST", "/me/numbers/:id/restore", [this](const RecordedRequest& r, Json& db) {
        // Here the path holds the purchase id, not the phone as in the release paths.
        const std::string purchaseId = segment(r, 3);
        const std::string generation = r.json().value("generation", "");
        // A schedule that has just come due is turned into a retention first. The generation of
        // that schedule then matches nothing, and the client is told that the rental has changed.
        lapseReleases(db, clockNow());
        Json* n = findBy(numberList(db), "purchase_id", purchaseId);
        if (!n) {
            return refusal(404, "number_not_found", "No such rented number");
        }
        // These outcomes are answered as successes with a status to read, so a client must not
        // take a 200 to mean that the number is back.
        const auto answer = [&](const char* status) {
            return ok({{"purchase_id", purchaseId}, {"status", status}});
        };
        if (n->contains("release_status") || n->value("status", "") == "releasing") {
            return answer("releasing");
        }
        const Json schedule = n->value("release_schedule", Json::object());
        // The test for an empty generation matters: a number without a schedule also yields an
        // empty string, and the two would compare equal.
        if (!generation.empty() && schedule.value("generation", "") == generation) {
            n->erase("release_schedule");
            db["release_keys"].erase(purchaseId);
            // Makes previews handed out before the withdrawal stale. No slot is checked on this
            // path, because a number that was only scheduled never stopped being held.
            db["release_preview_version"] = db.value("release_preview_version", 1) + 1;
            push("subscription_updated", {{"group", "phone_rental"}});
            return answer("restored");
        }
        const Json retention = n->value("rental_retention", Json::object());
        // The generation must be that of the present retention, so a request kept from an earlier
        // release of the number cannot restore it.
        if (generation.empty() || retention.value("generation", "") != generation ||
            !retention.value("can_restore", false)) {
            return refusal(409, "rental_status_changed", "This number's rental has changed");
        }
        const std::string state = retention.value("state", "");
        if (state == "releasing") {
            return answer("releasing");
        }
        if (state == "awaiting_activation") {
            return answer("awaiting_activation");
        }
        // Its own slot waits for it while it cools; after that it needs a free one.
        if (rentalSlotsLeft(db, clockNow()) + (coolingSlot(*n, clockNow()) ? 1 : 0) <= 0) {
            // The count used here may be negative on purpose. With a limit of 2, another number
            // held and this one cooling, it is 0 + 1 = 1 and the restore goes on. With one failed
            // order as well it is -1 + 1 = 0 and it stops here; a count cut off at 0 would have
            // let it through.
            return answer("slot_required");
        }
        // Removing the retention and setting the status belong together: heldRented rejects the
        // released status, and the number list offers no release preview while a retention is
        // present.
        n->erase("rental_retention");
        (*n)["status"] = "verified";
        push("subscription_updated", {{"group", "phone_rental"}});
        return answer("restored");
    });

    // Documents a country asks for before a number is rented there.
    route("GET", "/me/numbers/requirements", [](const RecordedRequest& r, Json&) {
        return ok({{"requirements", requirementsOf(r.queryValue("country").value_or(""))}});
    });
    route("GET", "/me/numbers/requirement-groups", [this](const RecordedRequest& r, Json& db) {
        reviewDocuments(db, clockNow());
        const std::string country = r.queryValue("country").value_or("");
        const Json& groups = db["requirement_groups"];
        const auto requestId = r.queryValue("request_id");
        // The request id is optional. Without it the country's current submission is returned;
        // with it the submission must be that very one.
        if (!groups.contains(country) ||
            (requestId && jsonMember(groups, country).value("request_id", "") != *requestId)) {
            return unknownSubmission(r);
        }
        return submissionAnswer(jsonMember(groups, country), r);
    });
    route("POST", "/me/numbers/requirement-groups", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string country = body.value("country", "");
        const std::string requestId = r.header("idempotency-key").value_or("");
        Json& groups = db["requirement_groups"];
        // A repeat with the same key gets the stored submission as it stands now, with 200 or 202
        // in place of the 201 that the first request got.
        if (groups.contains(country) && groups[country].value("request_id", "") == requestId) {
            return submissionAnswer(groups[country], r);
        }
        const Json requirements = requirementsOf(country);
        const Json values = body.value("values", Json::array());
        // Each requirement needs an entry with its id and a value that is not empty; the order of
        // the entries does not matter. A missing idempotency key is refused by the same test.
        for (const Json& req : requirements) {
            bool given = false;
            for (const Json& v : values) {
                given = given || (v.is_object() && v.value("requirement_id", "") == jsonMember(req, "id") &&
                                  !v.value("field_value", "").empty());
            }
            if (!given || requestId.empty()) {
                return regulatory(
                    refusal(400, "invalid_requirement_values", "Every requirement needs a value"), r);
            }
        }
        // With no requirements the loop above does not run at all, so this case is reached even
        // without a key.
        if (requirements.empty()) {
            return regulatory(refusal(400, "no_requirements", "This country needs no documents"), r);
        }
        // Handed on to the carrier at once; its review takes a few days.
        groups[country] = {{"request_id", requestId},        {"country", country},
                           {"phone_number_type", "local"},   {"operation", "completed"},
                           {"status", "pending-approval"},   {"updated_at", now()},
                           {"group_id", uuidV7(clockNow())}, {"values", values}};
        // The assignment replaces whatever the country had, so a declined submission can be
        // followed by another under a new key. The review then starts over from pending-approval.
        return submissionAnswer(groups[country], r, 201);
    });
    route("POST", "/me/numbers/requirement-groups/:id/resume", [this](const RecordedRequest& r, Json& db) {
        const std::string country = r.queryValue("country").value_or("");
        Json& groups = db["requirement_groups"];
        if (!groups.contains(country) || groups[country].value("request_id", "") != segment(r, 4)) {
            return unknownSubmission(r);
        }
        Json& group = groups[country];
        // Only a submission that was created but not sent can be resumed. A repeated resume finds
        // it completed and gets 409.
        if (group.value("operation", "") != "created" || group.value("status", "") != "unapproved") {
            return regulatory(refusal(409, "regulatory_submission_not_resumable", "Nothing waits to be sent"),
                              r);
        }
        group["operation"] = "completed";
        group["status"] = "pending-approval";
        // The review time is counted from this moment, not from when the submission was created.
        group["updated_at"] = now();
        return submissionAnswer(group, r);
    });
    route("POST", "/me/numbers/requirement-groups/:id/cancel", [](const RecordedRequest& r, Json& db) {
        const std::string country = r.queryValue("country").value_or("");
        Json& groups = db["requirement_groups"];
        // The contains test comes first because indexing a missing country would add an empty
        // entry to the account.
        const bool known =
            groups.contains(country) && groups[country].value("request_id", "") == segment(r, 4);
        // Only a prepared submission can still be withdrawn. An unknown one passes on and is
        // answered as cancelled too, so repeating a cancel gives the same result.
        if (known && groups[country].value("operation", "") != "prepared") {
            return regulatory(refusal(409, "regulatory_submission_started", "The carrier has it already"), r);
        }
        // Cancelled before any work began: nothing of it stays.
        const Json cancelled = {{"request_id", segment(r, 4)},
                                {"country", country},
                                {"phone_number_type", "local"},
                                {"operation", "cancelled"},
                                {"status", "cancelled"}};
        // With the entry gone, documentsStatus gives an empty string for the country again and a
        // new submission can be made.
        if (known) {
            groups.erase(country);
        }
        return submissionAnswer(cancelled, r);
    });
    // Only an id is handed out. The address is not kept, and the id is not checked when a
    // submission names it as a value.
    route("POST", "/me/numbers/addresses", [this](const RecordedRequest&, Json&) {
        return ScriptedResponse::json(201, {{"address_id", uuidV7(clockNow())}});
    });
    route("POST", "/me/numbers/documents", [this](const RecordedRequest&, Json&) {
        return ScriptedResponse::json(201, {{"document_id", uuidV7(clockNow())}});
    });
}

} // namespace velquin::fake
