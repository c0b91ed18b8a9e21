/*
 * Checks how WorkflowReadiness reads a service answer and reduces it to a stage, with no
 * container, clock or network. Tests start from readyAnswer(), in which every workflow is ready,
 * and break one or two parts of it, so the result can be traced to the edit. Where two parts are
 * broken at once, the expected result shows which check comes first. The stage tests go through
 * fromJson as well, so a change in the reader can fail them too.
 */
#include "features/build/workflow_readiness.h"

#include "core/utils/format_exception.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Cap = VelquinCapability;
using Stage = WorkflowStage;

// A null reason leaves the key out altogether. A test that wants an explicit null in the answer
// has to set it afterwards, as OptionalPartsReadLeniently does.
Json number(const char* phone, bool purchased, bool callerReady, bool didReady, Json reason = nullptr) {
    Json n{{"phone", phone},
           {"label", ""},
           {"purchased", purchased},
           {"caller_ready", callerReady},
           {"did_ready", didReady}};
    if (!reason.is_null()) {
        n["reason"] = reason;
    }
    return n;
}

// An answer in which every workflow is ready: eligible, available, credits,
// one active number that is also a caller id.
Json readyAnswer() {
    // number_provision is listed because the stage of a workflow without a number also depends on
    // it, and ai_text because it can be selected in place of the assistant's own service.
    Json eligibility = Json::object();
    Json availability = Json::object();
    for (const char* service : {"receptionist", "ai_live", "recording", "job_call", "pstn_outbound", "sms",
                                "ai_text", "number_provision"}) {
        eligibility[service] = {{"eligible", true}, {"reason", ""}};
        availability[service] = true;
    }
    // The fixed date does no harm: fromJson takes no clock, and the age of an answer is judged in
    // loadReadiness.
    return Json{{"checked_at", "2026-01-15T12:00:00Z"},
                {"user_id", "user-1"},
                {"available_credits", 10},
                {"reserved_credits", 0},
                {"did_capacity", 1},
                {"numbers", Json::array({number("+15550100", true, true, true)})},
                {"service_eligibility", eligibility},
                {"service_availability", availability},
                {"number_countries", Json::array({"US"})}};
}

// Gives "(read)" when the answer was accepted, so a row that should have failed shows up as a
// plain text mismatch. Other exception types are not caught and fail the test.
QString failureOf(const Json& answer) {
    try {
        (void)WorkflowReadiness::fromJson(answer, false);
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("(read)");
}

TEST(WorkflowReadinessReaderTest, FailuresInTheirOrder) {
    const QString readiness = QStringLiteral("Unconfirmed workflow readiness");
    const QString eligibility = QStringLiteral("Unconfirmed workflow eligibility");
    const QString numberFailure = QStringLiteral("Unconfirmed workflow number");
    // The edit changes a fresh ready answer in place, and message is the failure expected of it.
    // Credits must be JSON integers that are not negative: -1, the text "3" and even 3.0 are
    // refused.
    struct Row {
        const char* what;
        std::function<void(Json&)> edit;
        QString message;
    } rows[] = {
        {"not an object", [](Json& a) { a = Json::array(); }, readiness},
        {"checked_at missing", [](Json& a) { a.erase("checked_at"); }, readiness},
        {"checked_at null", [](Json& a) { a["checked_at"] = nullptr; }, readiness},
        {"checked_at no date", [](Json& a) { a["checked_at"] = "soon"; }, readiness},
        // The date is checked before anything else.
        {"checked_at before numbers",
         [](Json& a) {
             // Both parts are bad, a date that is no text and a number that is no object; the
             // readiness message shows that the date was looked at first.
             a["checked_at"] = 5;
             a["numbers"] = Json::array({1});
         },
         readiness},
        {"user_id empty", [](Json& a) { a["user_id"] = ""; }, readiness},
        {"user_id number", [](Json& a) { a["user_id"] = 7; }, readiness},
        {"credits negative", [](Json& a) { a["available_credits"] = -1; }, readiness},
        {"credits real", [](Json& a) { a["available_credits"] = 3.0; }, readiness},
        {"credits text", [](Json& a) { a["available_credits"] = "3"; }, readiness},
        {"reserved negative", [](Json& a) { a["reserved_credits"] = -5; }, readiness},
        {"capacity missing", [](Json& a) { a.erase("did_capacity"); }, readiness},
        {"numbers object", [](Json& a) { a["numbers"] = Json::object(); }, readiness},
        {"eligibility list", [](Json& a) { a["service_eligibility"] = Json::array(); }, readiness},
        // Eligibility entries are read before numbers.
        {"eligible text before bad number",
         [](Json& a) {
             // The text "true" is not taken for a boolean. The bad number beside it would give the
             // number message if numbers were read first.
             a["service_eligibility"]["sms"]["eligible"] = "true";
             a["numbers"] = Json::array({1});
         },
         eligibility},
        {"eligibility entry not an object", [](Json& a) { a["service_eligibility"]["sms"] = true; },
         eligibility},
        {"eligibility reason number", [](Json& a) { a["service_eligibility"]["sms"]["reason"] = 3; },
         eligibility},
        {"number without label", [](Json& a) { a["numbers"][0].erase("label"); }, numberFailure},
        {"number purchased text", [](Json& a) { a["numbers"][0]["purchased"] = "yes"; }, numberFailure},
        {"number not an object", [](Json& a) { a["numbers"].push_back("+1555"); }, numberFailure},
        {"number reason number", [](Json& a) { a["numbers"][0]["reason"] = 1; }, numberFailure},
    };
    for (const Row& row : rows) {
        // Built anew for each row, so one row's damage does not reach the next.
        Json answer = readyAnswer();
        row.edit(answer);
        EXPECT_EQ(failureOf(answer), row.message) << row.what;
    }
}

// Covers what may be missing or odd without failing the read: reasons, countries, availability and
// unknown keys. The required fields are covered by the failure table.
TEST(WorkflowReadinessReaderTest, OptionalPartsReadLeniently) {
    Json answer = readyAnswer();
    answer["service_eligibility"]["sms"] = {{"eligible", true}};
    answer["numbers"].push_back(number("+15550101", true, false, false, nullptr));
    // number() left the key out, so this makes the reason an explicit null; it reads as an empty
    // string, like a missing one.
    answer["numbers"][1]["reason"] = nullptr;
    // Entries that are not text are dropped one by one: of the four, "US" and "CA" remain, in that
    // order.
    answer["number_countries"] = Json::array({"US", 5, "CA", nullptr});
    // Availability may be an object with an "available" flag as well as a plain boolean. The text
    // "yes" is neither, so ai_live counts as not reported, which differs from reported as
    // unavailable.
    answer["service_availability"] = {{"sms", {{"available", false}}}, {"ai_live", "yes"}};
    answer["extra"] = "ignored";
    const WorkflowReadiness r = WorkflowReadiness::fromJson(answer, std::nullopt);
    EXPECT_EQ(r.userId, QStringLiteral("user-1"));
    EXPECT_EQ(r.serviceEligibility.at(QStringLiteral("sms")), (WorkflowEligibility{true, QString()}));
    ASSERT_EQ(r.numbers.size(), 2u);
    EXPECT_EQ(r.numbers[1].reason, QString());
    EXPECT_EQ(r.numberCountries, (QStringList{"US", "CA"}));
    EXPECT_FALSE(r.serviceAvailability.isAvailable(QStringLiteral("sms")));
    EXPECT_FALSE(r.serviceAvailability.isReported(QStringLiteral("ai_live")));
    EXPECT_EQ(r.hasPendingOrder, std::nullopt);

    // With the whole part gone, availability is unknown and the country list empty; neither is an
    // error.
    answer.erase("service_availability");
    answer.erase("number_countries");
    const WorkflowReadiness bare = WorkflowReadiness::fromJson(answer, true);
    EXPECT_TRUE(bare.serviceAvailability.isUnknown());
    EXPECT_TRUE(bare.numberCountries.isEmpty());
    EXPECT_EQ(bare.hasPendingOrder, true);
}

TEST(WorkflowReadinessReaderTest, DerivedNumbersKeepAnswerOrder) {
    Json answer = readyAnswer();
    // The flags are purchased, caller_ready and did_ready. did_ready picks +1a and +1c,
    // caller_ready picks +1b and +1c, so +1c is in both lists and +1d in neither.
    answer["numbers"] =
        Json::array({number("+1a", true, false, true), number("+1b", true, true, false),
                     number("+1c", true, true, true), number("+1d", true, false, false, "number_pending")});
    // Not const, because the fields are changed below: pendingNumber() answers from their present
    // values, not from something worked out while reading.
    WorkflowReadiness r = WorkflowReadiness::fromJson(answer, false);
    ASSERT_EQ(r.dids().size(), 2u);
    EXPECT_EQ(r.dids()[0].phone, QStringLiteral("+1a"));
    EXPECT_EQ(r.dids()[1].phone, QStringLiteral("+1c"));
    ASSERT_EQ(r.callers().size(), 2u);
    EXPECT_EQ(r.callers()[0].phone, QStringLiteral("+1b"));
    EXPECT_TRUE(r.pendingNumber()) << "a bought number whose order is not complete";
    // The reason is still number_pending, so purchased alone makes the difference.
    r.numbers[3].purchased = false;
    EXPECT_FALSE(r.pendingNumber()) << "only a bought number is pending";
    // A journalled order is enough by itself, although no number in the answer counts as pending
    // now.
    r.hasPendingOrder = true;
    EXPECT_TRUE(r.pendingNumber()) << "the local journal's order";
}

// Builds a snapshot from the ready answer through edits, the way the
// service's answers differ from one another.
WorkflowReadiness snapshot(const std::function<void(Json&)>& edit, std::optional<bool> pendingOrder = false) {
    // The edit comes before the read, so it has to leave an answer fromJson accepts; otherwise the
    // FormatException ends the test.
    Json answer = readyAnswer();
    edit(answer);
    return WorkflowReadiness::fromJson(answer, pendingOrder);
}

// Several conditions can hold at once, and the earlier rule decides. Keep the rows that combine
// two of them when adding a stage, since they are what fixes the order.
TEST(WorkflowReadinessStageTest, FirstRuleThatHolds) {
    const auto noNumbers = [](Json& a) { a["numbers"] = Json::array(); };
    // An empty pendingOrder stands for a journal that could not be read. It holds back the
    // receptionist without a number, but not outreach, which reports the missing caller id, nor
    // the assistant, which needs no number, nor a bought number the answer itself marks as
    // pending.
    struct Row {
        const char* what;
        std::function<void(Json&)> edit;
        std::optional<bool> pendingOrder;
        Cap capability;
        bool configured;
        Stage stage;
    } rows[] = {
        {"all set, configured", [](Json&) {}, false, Cap::aiReceptionist, true, Stage::ready},
        {"all set, no receptionist yet", [](Json&) {}, false, Cap::aiReceptionist, false, Stage::configure},
        {"availability silent on the service, although eligible",
         [](Json& a) { a["service_availability"].erase("ai_live"); }, false, Cap::aiAssistant, false,
         Stage::checking},
        {"no eligibility entry", [](Json& a) { a["service_eligibility"].erase("recording"); }, false,
         Cap::meetingRecorder, false, Stage::checking},
        {"reported unavailable", [](Json& a) { a["service_availability"]["sms"] = false; }, false, Cap::sms,
         false, Stage::unavailable},
        {"no number, journal unreadable", noNumbers, std::nullopt, Cap::aiReceptionist, false,
         Stage::checking},
        {"no number, provisioning not reported",
         [](Json& a) {
             // The sms service itself is available here. Without a number, though, the stage
             // depends on provisioning, and as nothing is reported about that, it stays at
             // checking.
             a["numbers"] = Json::array();
             a["service_availability"].erase("number_provision");
         },
         false, Cap::sms, false, Stage::checking},
        {"no number, provisioning unavailable",
         [](Json& a) {
             // The same case with provisioning reported as off: the workflow is unavailable,
             // though its own service is not.
             a["numbers"] = Json::array();
             a["service_availability"]["number_provision"] = false;
         },
         false, Cap::sms, false, Stage::unavailable},
        {"active number but no slot", [](Json& a) { a["did_capacity"] = 0; }, false, Cap::aiReceptionist,
         true, Stage::coverage},
        {"no slot, no number",
         [](Json& a) {
             // Both the slot and the number are missing, and the slot is reported first. The row
             // above shows that an active number does not make up for a capacity of 0.
             a["did_capacity"] = 0;
             a["numbers"] = Json::array();
         },
         false, Cap::sms, false, Stage::coverage},
        {"journalled order", noNumbers, true, Cap::aiReceptionist, true, Stage::numberPending},
        {"order of a bought number pending",
         [](Json& a) { a["numbers"] = Json::array({number("+1", true, false, false, "number_pending")}); },
         std::nullopt, Cap::sms, false, Stage::numberPending},
        {"bought number releasing",
         [](Json& a) { a["numbers"] = Json::array({number("+1", true, false, false, "number_releasing")}); },
         false, Cap::aiReceptionist, true, Stage::numberReview},
        {"bought number unconfirmed",
         [](Json& a) { a["numbers"] = Json::array({number("+1", true, true, false, "number_unconfirmed")}); },
         false, Cap::sms, false, Stage::numberReview},
        {"no number, journal readable", noNumbers, false, Cap::aiReceptionist, true, Stage::number},
        {"other reasons decide nothing",
         [](Json& a) { a["numbers"] = Json::array({number("+1", true, false, false, "carrier_review")}); },
         false, Cap::sms, false, Stage::number},
        {"no caller id for calls", [](Json& a) { a["numbers"][0]["caller_ready"] = false; }, false,
         Cap::calling, false, Stage::callerId},
        {"live notes judged as calling", [](Json& a) { a["numbers"][0]["caller_ready"] = false; }, false,
         Cap::liveCallNotes, false, Stage::callerId},
        {"outreach needs a caller id", noNumbers, std::nullopt, Cap::recruitingOutreach, false,
         Stage::callerId},
        {"the assistant needs no number", noNumbers, std::nullopt, Cap::aiAssistant, false, Stage::ready},
        {"no credits, some reserved",
         [](Json& a) {
             // Reserved credits do not count as available: with 0 available and 5 reserved the
             // stage is still credits.
             a["available_credits"] = 0;
             a["reserved_credits"] = 5;
         },
         false, Cap::meetingRecorder, false, Stage::credits},
        {"credits before configuration", [](Json& a) { a["available_credits"] = 0; }, false,
         Cap::aiReceptionist, false, Stage::credits},
        {"not eligible", [](Json& a) { a["service_eligibility"]["job_call"]["eligible"] = false; }, false,
         Cap::recruitingOutreach, false, Stage::checking},
    };
    for (const Row& row : rows) {
        // Every row passes through the reader with its own journal answer, so the stage is judged
        // on a snapshot the provider could deliver.
        const WorkflowReadiness r = snapshot(row.edit, row.pendingOrder);
        EXPECT_EQ(r.stage(row.capability, row.configured), row.stage) << row.what;
    }
}

TEST(WorkflowReadinessStageTest, ServicesOfEachCapabilityAndAnotherServiceOfOne) {
    // calling and liveCallNotes share pstn_outbound, so switching that service off stops both.
    struct Row {
        Cap capability;
        const char* service;
    } rows[] = {{Cap::aiReceptionist, "receptionist"},
                {Cap::aiAssistant, "ai_live"},
                {Cap::meetingRecorder, "recording"},
                {Cap::recruitingOutreach, "job_call"},
                {Cap::calling, "pstn_outbound"},
                {Cap::liveCallNotes, "pstn_outbound"},
                {Cap::sms, "sms"}};
    for (const Row& row : rows) {
        // QLatin1String lets the plain literal be compared with the QString without building
        // another one.
        EXPECT_EQ(workflowService(row.capability), QLatin1String(row.service));
        // Only that service's entry decides.
        const WorkflowReadiness r =
            snapshot([&](Json& a) { a["service_availability"][row.service] = false; });
        // configured is true so that a missing receptionist configuration cannot be the cause; the
        // service switched off is the one thing wrong.
        EXPECT_EQ(r.stage(row.capability, true), Stage::unavailable) << row.service;
    }
    // ai_text is off while ai_live, the assistant's own service, stays on.
    const WorkflowReadiness chatOff = snapshot([](Json& a) { a["service_availability"]["ai_text"] = false; });
    EXPECT_EQ(chatOff.stage(Cap::aiAssistant), Stage::ready);
    // The selected service replaces ai_live in the check, so the same snapshot gives ready without
    // it and unavailable with it.
    EXPECT_EQ(chatOff.stage(Cap::aiAssistant, false, QStringLiteral("ai_text")), Stage::unavailable);
}

} // namespace
} // namespace velquin
