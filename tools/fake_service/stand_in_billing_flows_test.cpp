// The sample account's numbers, documents and plan changes, walked to their
// ends through the client's own API client, readers and plan-change flow:
// each answer reads without a failure and each write shows in the next read.
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/models/billing_reservation.h"
#include "core/models/number_order.h"
#include "core/models/number_release.h"
#include "core/models/plan_change.h"
#include "core/models/registered_numbers.h"
#include "core/models/regulatory_submission.h"
#include "core/models/service_availability.h"
#include "core/models/subscriptions.h"
#include "core/providers/app_providers.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"
#include "features/billing/plan_change_flow.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/plan_tiles.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/numbers/number_requirements_rules.h"
#include "features/numbers/numbers_block_rules.h"
#include "features/numbers/select_number_rules.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_control_server.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <httplib.h>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::waitUntil;

// The tests look the rented line up by this exact text, both in what the client parsed and in the
// account's raw JSON, so it has to equal the number the sample account holds.
const QString kClinic = QStringLiteral("+14155550100");
const QString kMobile = QStringLiteral("+14155550111");

// Runs the client against an account mounted on the fake service. The helpers read through
// ApiClient, so an assertion sees what the client would parse. Edits made with account->change go
// straight into the account's JSON instead, and show only in the next read.
class StandInBillingFlowsTest : public testing::ServiceTest {
protected:
    // Held by pointer because it is built in SetUp from the clock's time, and because TearDown has
    // to end it at a chosen moment, after the container.
    std::unique_ptr<fake::StandInAccount> account;

    void SetUp() override {
        fake::StandInAccount::Options options;
        options.contacts = 20;
        options.tickMs = 0;
        // The account's clock starts where the client's does.
        options.startsAt = clock.now().toSecsSinceEpoch();
        account = std::make_unique<fake::StandInAccount>(service, options);
        // Switched on only after startsAt was taken, so the account gets the time from before any
        // automatic step. From here on two calls of nowMs() may give different times.
        clock.setAutoAdvance(true, 5000);
        createContainer();
        // The app container is a global pointer to an object this fixture owns, so TearDown has to
        // clear it again.
        setAppContainer(container.get());
        // This singleton outlives a single test, so what an earlier test left in it would
        // otherwise carry over into this one.
        SessionPresence::instance().resetForTests();
        // The session is put in place before the first request of a test. groupUpdatesSince sends
        // the same token text as its bearer, so a change here has to be made there too.
        secure->values.insert(auth_keys::token, QStringLiteral("acc-flows"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("ref-flows"));
        // The same id goes into the order and document requests built below, and the first test
        // expects the numbers answer to name it.
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::tokenVersion, 1);
    }
    // The order matters: the global pointer is cleared first so that it never refers to a
    // destroyed container, then the container goes with the client in it, and last the account
    // that answered that client.
    void TearDown() override {
        setAppContainer(nullptr);
        container.reset();
        account.reset();
    }

    // The reference is to the client the container provides, so use it within the test and do not
    // keep it beyond the container's end in TearDown.
    ApiClient& api() { return *container->read(apiClientProvider); }
    QString apiBase() const { return QString::fromStdString(service.apiBase()); }
    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch(); }

    // The unparsed answer, for readers such as NumberKeepCandidate that take the JSON itself. Each
    // call is a new request, so call it again after a write to see the effect.
    Json numbersAnswer() { return run(api().getRegisteredNumbers()); }
    RegisteredNumbersData numbers() { return RegisteredNumbersData::fromJson(numbersAnswer()); }
    // Returns a copy, which is what makes numberOf(numbers(), kClinic) sound: the list is a
    // temporary and is gone when the statement ends. A phone that is not listed gives nullopt, and
    // a listed number without a phoneE164 never matches.
    static std::optional<ProfileRegisteredNumber> numberOf(const RegisteredNumbersData& data,
                                                           const QString& phone) {
        for (const ProfileRegisteredNumber& n : data.registeredNumbers) {
            if (n.phoneE164 == phone) {
                return n;
            }
        }
        return std::nullopt;
    }
    SubscriptionsData subscriptions() { return SubscriptionsData::fromJson(run(api().getSubscriptions())); }
    // Makes a fresh request on each call and returns a copy of the first subscription in the
    // "bundle" group, or nullopt if there is none. A test that compares before and after must
    // therefore keep the earlier copy, as a later call shows the new state.
    std::optional<ProfileSubscription> bundle() {
        const SubscriptionsData data = subscriptions();
        for (const auto& [group, sub] : data.subscriptions) {
            if (group == QLatin1String("bundle")) {
                return sub;
            }
        }
        return std::nullopt;
    }
    // Each call takes a new id, so two calls for one phone make two different requests. A test
    // that asks again about the same order has to keep the request it first sent.
    NumberOrderRequest orderOf(const QString& phone) {
        return NumberOrderRequest(apiBase(), nowMs(), phone, uuidV7(), QStringLiteral("u1"));
    }
    // Counts the POSTs that reached the service, with the path given without its "/api/v1" prefix.
    // This tells an answer the client got by sending again from one it got without a second write.
    int posts(const std::string& path) { return service.count("POST", "/api/v1" + path); }
};

// Of the three numbers only the clinic line is rented, so heldRentedNumberCount and didCount are
// both 1. The two left over are the own numbers that canAddMore weighs.
TEST_F(StandInBillingFlowsTest, TheSampleNumbersReadAsOwnAndRentedNumbers) {
    const RegisteredNumbersData data = numbers();
    EXPECT_EQ(data.userId, QStringLiteral("u1"));
    ASSERT_EQ(data.registeredNumbers.size(), 3u);
    const auto clinic = numberOf(data, kClinic);
    ASSERT_TRUE(clinic);
    EXPECT_TRUE(clinic->isPurchasedDid);
    EXPECT_TRUE(clinic->isHeldRentedNumber());
    EXPECT_EQ(clinic->countryCode, QStringLiteral("US"));
    EXPECT_TRUE(validNumberPurchaseId(clinic->purchaseId));
    EXPECT_EQ(data.heldRentedNumberCount(), 1);
    EXPECT_EQ(data.didCount, 1);
    EXPECT_TRUE(data.canBuyDID());
    EXPECT_TRUE(data.canAddMore()) << "two own numbers of three";
    // The rented line offers its release: the list carries the schedule a
    // release would have, not yet confirmed.
    ASSERT_TRUE(clinic->releaseSchedule);
    EXPECT_FALSE(clinic->releaseSchedule->generation);
    EXPECT_TRUE(numberRowActions(*clinic).scheduleRelease);

    // Only the rented line may be kept through a plan change; only the own,
    // verified phones may receive the receptionist's summaries.
    const auto candidates = NumberKeepCandidate::fromNumbersJson(numbersAnswer());
    // The size is asserted before indexing, because candidates[0] on an empty vector would be
    // undefined behaviour rather than a failed test.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].phone, kClinic);
    EXPECT_EQ(candidates[0].label, QStringLiteral("Clinic"));
    QStringList owners;
    for (const ProfileRegisteredNumber& n : ownerTextNumbers(data.registeredNumbers)) {
        owners << n.phoneE164.value_or(QString());
    }
    EXPECT_TRUE(owners.contains(kMobile)) << owners.join(',').toStdString();
    EXPECT_FALSE(owners.contains(kClinic));
}

TEST_F(StandInBillingFlowsTest, SearchingNarrowsByAreaCodeAndDigitsAndCountsTheMatches) {
    struct Row {
        const char* name;
        QString country, startsWith, endsWith, contains;
        // The number of all matches, not of the numbers returned: the answer lists ten at most.
        qint64 total;
        // Left empty where the matches may lie in several cities or where there are none; the loop
        // then only asks that a city is given at all.
        QString city;
    };
    const Row rows[] = {
        {"the whole country", "US", "", "", "", 18, ""},
        {"an area code", "US", "212", "", "", 6, "New York"},
        {"the last digits", "US", "415", "1311", "", 1, "San Francisco"},
        {"digits inside", "GB", "", "", "4961", 6, "Manchester"},
        {"an area code with no stock", "US", "999", "", "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The four filters are all QString and go in the order contains, country, endsWith,
        // startsWith, which is not the order of the Row fields. Swapping two of them would still
        // compile and would search for something else.
        const AvailableNumbersResponse found = AvailableNumbersResponse::fromJson(
            run(api().searchAvailableNumbers(row.contains, row.country, row.endsWith, row.startsWith)));
        EXPECT_EQ(found.total, row.total);
        // The whole country has 18 matches and lists 10, the area code 212 has 6 and lists all 6,
        // and the area code without stock lists none. The cast gives std::min and the comparison
        // one signed type.
        EXPECT_EQ(static_cast<qint64>(found.numbers.size()), std::min<qint64>(row.total, 10));
        for (const AvailableNumber& n : found.numbers) {
            EXPECT_EQ(n.country, row.country);
            EXPECT_FALSE(n.city.isEmpty());
            if (!row.city.isEmpty()) {
                EXPECT_EQ(n.city, row.city);
            }
        }
    }
}

TEST_F(StandInBillingFlowsTest, AnOrderIsConfirmedAndTheNumberIsListedAsRented) {
    const AvailableNumbersResponse found = AvailableNumbersResponse::fromJson(
        run(api().searchAvailableNumbers({}, QStringLiteral("US"), {}, QStringLiteral("212"))));
    ASSERT_FALSE(found.numbers.empty());
    // Taken from the search rather than written out, so the order is for a number the account
    // really has in stock.
    const QString phone = found.numbers.front().phoneNumber;
    const NumberOrderRequest request = orderOf(phone);

    // The same request object serves for the order and for the repeat further down; a second
    // orderOf(phone) would carry another id and so be a new order.
    const NumberOrderResult result = run(api().orderPhoneNumber(request));
    EXPECT_TRUE(result.isAcquired());
    EXPECT_TRUE(result.isTerminal());
    EXPECT_TRUE(isLowerUuidV7(result.purchaseId)) << result.purchaseId.toStdString();

    const RegisteredNumbersData after = numbers();
    const auto rented = numberOf(after, phone);
    ASSERT_TRUE(rented);
    EXPECT_TRUE(rented->isHeldRentedNumber());
    EXPECT_EQ(rented->purchaseId, result.purchaseId);
    EXPECT_EQ(rented->countryCode, QStringLiteral("US"));
    // One rented line in the sample plus this one makes 2.
    EXPECT_EQ(after.didCount, 2);

    // Asked again, the service knows the order: the same purchase, no second order.
    const NumberOrderResult again = run(api().orderPhoneNumber(request.starting()));
    EXPECT_EQ(again.purchaseId, result.purchaseId);
    // Only POSTs to the order path are counted, so a read the client makes to learn how the order
    // stands does not show here, while a second POST would raise the count to 2.
    EXPECT_EQ(posts("/me/numbers/order"), 1);
    const AvailableNumbersResponse later = AvailableNumbersResponse::fromJson(
        run(api().searchAvailableNumbers({}, QStringLiteral("US"), {}, QStringLiteral("212"))));
    EXPECT_EQ(later.total, found.total - 1) << "a rented number leaves the stock";

    // Two purchases never share an id.
    const NumberOrderResult second = run(api().orderPhoneNumber(orderOf(later.numbers.front().phoneNumber)));
    EXPECT_NE(second.purchaseId, result.purchaseId);
}

TEST_F(StandInBillingFlowsTest, OrdersBeyondTheSlotsAreRefusedDefinitively) {
    // The clinic line already takes one slot, so a limit of 1 leaves none free: one held of one
    // allowed.
    account->change([](Json& state) { state["numbers"]["did_limit"] = 1; });
    try {
        // run rethrows what the call failed with. Only NumberOrderRejected is caught, so a failure
        // of another type leaves the test body and fails the test, and a call that returns reaches
        // ADD_FAILURE.
        run(api().orderPhoneNumber(orderOf(QStringLiteral("+12125551300"))));
        ADD_FAILURE() << "ordered without a free slot";
    } catch (const NumberOrderRejected& e) {
        EXPECT_EQ(e.code, QStringLiteral("did_limit_reached"));
    }
    // The refusal has to leave no trace: the number may not turn up in the list afterwards.
    EXPECT_FALSE(numberOf(numbers(), QStringLiteral("+12125551300")));
}

TEST_F(StandInBillingFlowsTest, AReleaseIsScheduledAsPreviewedAndTheNumberKept) {
    const auto clinic = numberOf(numbers(), kClinic);
    ASSERT_TRUE(clinic && clinic->purchaseId);
    // A release is addressed by phone and purchase together, which is why purchaseId, an optional,
    // is asserted before it is dereferenced here.
    const NumberReleaseTarget target(kClinic, *clinic->purchaseId);

    // A preview has dates but no generation. The generation appears once the release is confirmed,
    // so its absence is how these tests tell an offered schedule from one that is in force.
    const NumberReleaseSchedule preview = run(api().getNumberReleaseSchedule(target));
    EXPECT_FALSE(preview.generation);
    EXPECT_LT(preview.releaseAt, preview.slotReusableAt);
    // Kept in a variable because the repeated confirmation below must carry the same key; with a
    // new key it would no longer be a repeat.
    const QString key = uuidV4();
    const NumberReleaseSchedule scheduled = run(api().scheduleNumberRelease(target, preview, key));
    ASSERT_TRUE(scheduled.generation);
    EXPECT_TRUE(scheduled.canKeep);
    // The same confirmation again, as after a lost answer, is the same schedule.
    EXPECT_EQ(run(api().scheduleNumberRelease(target, preview, key)).generation, scheduled.generation);
    EXPECT_FALSE(run(api().getNumberRelease(target)).has_value()) << "scheduled, not started";

    const auto listed = numberOf(numbers(), kClinic);
    ASSERT_TRUE(listed && listed->releaseSchedule);
    EXPECT_EQ(listed->releaseSchedule->generation, scheduled.generation);
    EXPECT_TRUE(listed->releaseSchedule->canKeep);
    EXPECT_TRUE(listed->isHeldRentedNumber()) << "usable until the release";

    // Keeping it quotes the schedule's generation; a stale one changes nothing.
    EXPECT_THROW(run(api().restoreRentedNumber(*clinic->purchaseId, QStringLiteral("stale"))),
                 http::HttpFailure);
    EXPECT_EQ(run(api().restoreRentedNumber(*clinic->purchaseId, *scheduled.generation)),
              NumberRestoreStatus::restored);
    const auto kept = numberOf(numbers(), kClinic);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->releaseSchedule) << "offered for release again";
    EXPECT_FALSE(kept->releaseSchedule->generation);
    EXPECT_FALSE(run(api().getNumberReleaseSchedule(target)).generation) << "a fresh preview again";
}

TEST_F(StandInBillingFlowsTest, AReleaseThatTookEffectIsRetainedThenRestoredAndRentedAgain) {
    const auto clinic = numberOf(numbers(), kClinic);
    ASSERT_TRUE(clinic && clinic->purchaseId);
    const NumberReleaseTarget target(kClinic, *clinic->purchaseId);
    const NumberReleaseSchedule preview = run(api().getNumberReleaseSchedule(target));
    const NumberReleaseSchedule scheduled = run(api().scheduleNumberRelease(target, preview, uuidV4()));
    ASSERT_TRUE(scheduled.generation);
    // The paid period ends: the release date has come.
    account->change([&](Json& state) {
        // The loop variable is a reference, so the assignment changes the account's own state; a
        // copy would be edited and lost.
        for (Json& n : state["numbers"]["registered_numbers"]) {
            if (n.value("number", "") == kClinic.toStdString()) {
                n["release_schedule"]["release_at"] = "2020-01-01T00:00:00Z";
            }
        }
    });

    const auto retained = numberOf(numbers(), kClinic);
    ASSERT_TRUE(retained && retained->rentalRetention);
    EXPECT_FALSE(retained->isHeldRentedNumber()) << "released";
    EXPECT_FALSE(retained->releaseSchedule);
    EXPECT_EQ(retained->rentalRetention->state, RentalRetentionState::reserved);
    EXPECT_TRUE(retained->rentalRetention->canRestore);
    ASSERT_TRUE(retained->rentalRetention->generation);
    // The number passes through two cycles with separate generations: one for the schedule, one
    // for the retention that follows it. A restore has to quote the one now in force, and so the
    // old one fails just below and the new one succeeds.
    EXPECT_NE(*retained->rentalRetention->generation, *scheduled.generation) << "a cycle of its own";
    EXPECT_THROW(run(api().restoreRentedNumber(*clinic->purchaseId, *scheduled.generation)),
                 http::HttpFailure)
        << "the schedule's generation is spent";

    EXPECT_EQ(run(api().restoreRentedNumber(*clinic->purchaseId, *retained->rentalRetention->generation)),
              NumberRestoreStatus::restored);
    const auto rented = numberOf(numbers(), kClinic);
    ASSERT_TRUE(rented);
    EXPECT_TRUE(rented->isHeldRentedNumber()) << "rented again";
    EXPECT_FALSE(rented->rentalRetention);
    ASSERT_TRUE(rented->releaseSchedule) << "offered for release again";
    EXPECT_FALSE(rented->releaseSchedule->generation);
}

// The pushed "subscription_updated" events of a group since the event `after`,
// as a client that resumes the stream from there gets them.
int groupUpdatesSince(const fake::FakeService& service, const std::string& after, const std::string& group) {
    httplib::Client stream("127.0.0.1", service.port());
    // Zero seconds plus 300000 microseconds, so 0.3 seconds. The stream stays open while the
    // service has nothing to send, and this pause without data is what ends the read. A count of 0
    // means that nothing more came within it.
    stream.set_read_timeout(0, 300000);
    std::string received;
    // The result is dropped on purpose, since running into the read timeout is the normal end
    // here. The receiver returns true to go on reading; false would break off after the first
    // piece.
    stream.Get("/api/v1/me/events/stream?last_event_id=" + after, {{"Authorization", "Bearer acc-flows"}},
               [&received](const char* data, size_t n) {
                   received.append(data, n);
                   return true;
               });
    int count = 0;
    // The search position is set inside the condition, and ++at steps past the start of the match
    // so the same event is not found again.
    for (size_t at = 0; (at = received.find("event: subscription_updated\n", at)) != std::string::npos;
         ++at) {
        // A frame ends at its blank line. If the last frame was cut off before that, find gives
        // npos, the length becomes huge, and substr simply takes the rest of the text.
        const std::string frame = received.substr(at, received.find("\n\n", at) - at);
        // The comparison yields 0 or 1 and is added as such. It matches the text of the JSON, so
        // it relies on the service writing "group" and its value without a space after the colon.
        count += frame.find("\"group\":\"" + group + "\"") != std::string::npos;
    }
    return count;
}

// The account's clock moved on by its control, as a person walks a release
// by hand: past the scheduled date the number is released and retained, an
// open client is told, and the retention's generation restores it. A body
// of any other shape is refused and moves nothing.
TEST_F(StandInBillingFlowsTest, TheClockMovedPastAScheduledReleaseRetainsTheNumberUntilItsRestore) {
    // The control listens on a port of its own, apart from the service the client talks to. It
    // works on the fixture's account, and as a local it is gone before TearDown destroys that
    // account.
    fake::ControlServer control(*account, service);
    httplib::Client controls("127.0.0.1", control.port());
    const auto clinic = numberOf(numbers(), kClinic);
    ASSERT_TRUE(clinic && clinic->purchaseId);
    const NumberReleaseTarget target(kClinic, *clinic->purchaseId);
    const NumberReleaseSchedule scheduled =
        run(api().scheduleNumberRelease(target, run(api().getNumberReleaseSchedule(target)), uuidV4()));
    ASSERT_TRUE(scheduled.generation);
    // Pushes an event of its own and keeps its id as the point to resume from. It is taken after
    // the release was scheduled, so events caused by the scheduling are not counted later.
    const std::string mark = account->control().push("mark", Json::object());

    // Each would pass the release date if it were taken.
    const struct {
        const char* name;
        std::string body;
    } refused[] = {
        {"no body", ""},
        {"not an object", "[3456000]"},
        {"no seconds", "{}"},
        {"zero", R"({"advance_seconds": 0})"},
        {"backwards", R"({"advance_seconds": -3456000})"},
        {"a fraction", R"({"advance_seconds": 3456000.5})"},
        {"a text", R"({"advance_seconds": "3456000"})"},
        {"beyond a year", R"({"advance_seconds": 31622401})"},
        {"another member", R"({"advance_seconds": 3456000, "rewind": false})"},
    };
    // Every row goes to the same account, so a single one taken by mistake would show in the reads
    // after the loop. The row "beyond a year" asks for 31622401 seconds, one more than 366 days of
    // 86400 seconds.
    for (const auto& row : refused) {
        SCOPED_TRACE(row.name);
        const httplib::Result answer = controls.Post("/control/clock", row.body, "application/json");
        // An httplib result is empty when no answer came at all, so it is checked before its
        // status is read.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
    }
    const auto stillScheduled = numberOf(numbers(), kClinic);
    ASSERT_TRUE(stillScheduled && stillScheduled->releaseSchedule);
    EXPECT_EQ(stillScheduled->releaseSchedule->generation, scheduled.generation) << "the clock did not move";
    EXPECT_TRUE(stillScheduled->isHeldRentedNumber());
    EXPECT_EQ(groupUpdatesSince(service, mark, "phone_rental"), 0);

    // Forty days on: past the paid period's end, before the slot is reusable.
    const httplib::Result moved =
        controls.Post("/control/clock", R"({"advance_seconds": 3456000})", "application/json");
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->status, 200) << moved->body;
    const QDateTime now =
        QDateTime::fromString(QString::fromStdString(Json::parse(moved->body).value("now", "")), Qt::ISODate);
    // Confirms that the move really crossed the scheduled date; the release checked below would
    // prove little without it.
    EXPECT_GT(now, scheduled.releaseAt) << moved->body;
    EXPECT_EQ(groupUpdatesSince(service, mark, "phone_rental"), 1) << "an open client is told";

    const auto retained = numberOf(numbers(), kClinic);
    ASSERT_TRUE(retained && retained->rentalRetention);
    EXPECT_FALSE(retained->isHeldRentedNumber()) << "released";
    EXPECT_FALSE(retained->releaseSchedule);
    EXPECT_EQ(retained->rentalRetention->state, RentalRetentionState::reserved);
    EXPECT_TRUE(retained->rentalRetention->canRestore);
    ASSERT_TRUE(retained->rentalRetention->generation);
    EXPECT_EQ(run(api().restoreRentedNumber(*clinic->purchaseId, *retained->rentalRetention->generation)),
              NumberRestoreStatus::restored);
    const auto rented = numberOf(numbers(), kClinic);
    ASSERT_TRUE(rented);
    EXPECT_TRUE(rented->isHeldRentedNumber()) << "rented again";
    EXPECT_FALSE(rented->rentalRetention);
}

TEST_F(StandInBillingFlowsTest, ARetainedNumberIsRestoredAsItsRetentionAllows) {
    struct Row {
        const char* name;
        const char* state;
        // With the clinic line released, 3 leaves room to rent it again and 0 leaves none. That
        // alone separates the first two rows, whose state is the same.
        int didLimit;
        std::optional<NumberRestoreStatus> answer; // none: refused as changed
        // Whether the line reads as rented after the restore was asked for. The retention is
        // expected to be gone exactly when this is true.
        bool held;
    };
    const Row rows[] = {
        {"reserved with a free slot", "reserved", 3, NumberRestoreStatus::restored, true},
        {"reserved without a slot", "reserved", 0, NumberRestoreStatus::slotRequired, false},
        {"waiting for a paid rental", "awaiting_activation", 3, NumberRestoreStatus::awaitingActivation,
         false},
        {"given back to the carrier", "releasing", 3, NumberRestoreStatus::releasing, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // With the arrow this calls the account's own reset, so that each row starts from the
        // sample state again. Written with a dot it would destroy the account, as TearDown does.
        account->reset();
        account->change([&](Json& state) {
            state["numbers"]["did_limit"] = row.didLimit;
            for (Json& n : state["numbers"]["registered_numbers"]) {
                if (n.value("number", "") == kClinic.toStdString()) {
                    // The retention is written by hand instead of being reached through a
                    // schedule, because states such as "releasing" are needed directly.
                    // can_restore is true in every row, so the answers differ by state and free
                    // slots alone.
                    n["status"] = "released";
                    n["rental_retention"] = {{"state", row.state},
                                             {"generation", "ret-1"},
                                             {"can_restore", true},
                                             {"restore_by", "2026-02-14T00:00:00Z"}};
                }
            }
        });
        const auto clinic = numberOf(numbers(), kClinic);
        ASSERT_TRUE(clinic && clinic->purchaseId && clinic->rentalRetention);
        // Runs before the right generation is tried, so the call after it also shows that the
        // refused one left the retention as it was.
        EXPECT_THROW(run(api().restoreRentedNumber(*clinic->purchaseId, QStringLiteral("ret-0"))),
                     http::HttpFailure)
            << "another generation";
        EXPECT_EQ(run(api().restoreRentedNumber(*clinic->purchaseId, QStringLiteral("ret-1"))), row.answer);
        const auto after = numberOf(numbers(), kClinic);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->isHeldRentedNumber(), row.held);
        EXPECT_EQ(after->rentalRetention.has_value(), !row.held);
    }
}

TEST_F(StandInBillingFlowsTest, AReleaseUnderWayReadsAsItsPhase) {
    const std::string releaseId = uuidV7().toStdString();
    account->change([&](Json& state) {
        for (Json& n : state["numbers"]["registered_numbers"]) {
            if (n.value("number", "") == kClinic.toStdString()) {
                // Puts the release under way directly into the state; the id is kept outside the
                // lambda so that the release read back can be compared with it.
                n["release_id"] = releaseId;
                n["release_status"] = "dispatched";
            }
        }
    });
    const auto clinic = numberOf(numbers(), kClinic);
    ASSERT_TRUE(clinic && clinic->purchaseId);
    EXPECT_TRUE(clinic->isReleasing());
    const auto release = run(api().getNumberRelease(NumberReleaseTarget(kClinic, *clinic->purchaseId)));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->releaseId.toStdString(), releaseId);
    EXPECT_EQ(release->phase, NumberReleasePhase::dispatched);
    // A number already on its way out can no longer be chosen to be kept, so the sample's only
    // candidate drops out.
    EXPECT_TRUE(NumberKeepCandidate::fromNumbersJson(numbersAnswer()).empty());
    // Here a made-up generation is not an error: a release that has begun is answered with its
    // status, unlike a mere schedule, where a wrong generation throws.
    EXPECT_EQ(run(api().restoreRentedNumber(*clinic->purchaseId, QStringLiteral("any"))),
              NumberRestoreStatus::releasing);
}

TEST_F(StandInBillingFlowsTest, DocumentsAreSubmittedOnceAndTheCountryShowsThemInReview) {
    const QString de = QStringLiteral("DE");
    const std::vector<NumberRequirement> requirements =
        NumberRequirement::listFromJson(run(api().getNumberRequirements(de)));
    // The requirements are used by position below: first the address, then the document, then a
    // text of at least two characters.
    ASSERT_EQ(requirements.size(), 3u);
    EXPECT_TRUE(requirements[0].isAddress());
    EXPECT_TRUE(requirements[1].isDocument());
    EXPECT_EQ(requirements[2].minLength, 2);

    // The address has to be created first, because its id is the value handed in for the address
    // requirement. An answer without an id becomes an empty string, which the assertion below
    // stops.
    const QString addressId =
        wire::textAt(run(api().createRegulatoryAddress(Json{{"first_name", "Ada"}, {"country_code", "DE"}})),
                     "address_id")
            .value_or(QString());
    ASSERT_FALSE(addressId.isEmpty());
    const Json values =
        Json::array({{{"requirement_id", "req-address"}, {"field_value", addressId.toStdString()}},
                     {{"requirement_id", "req-id"}, {"field_value", "doc-upload"}},
                     {{"requirement_id", "req-name"}, {"field_value", "Ada Lovelace"}}});
    // The request carries a digest of the country and values, so values must be complete before
    // this line. The same object is used for the status reads and the repeat, which ties them all
    // to one submission.
    const RegulatoryRequest request(apiBase(), de, nowMs(), regulatoryInputDigest(de, values), uuidV7(),
                                    QStringLiteral("u1"));
    EXPECT_FALSE(run(api().getRegulatorySubmission(request)).has_value()) << "not sent yet";

    const RegulatoryResult sent = run(api().createRequirementGroup(request, values));
    // Two separate things: the operation is the sending, which is over, and the status is the
    // review, which is not. So isTerminal is true while the documents still wait for approval.
    EXPECT_EQ(sent.operation, QStringLiteral("completed"));
    EXPECT_EQ(sent.status, QStringLiteral("pending-approval"));
    EXPECT_TRUE(sent.isTerminal());
    // Sent again, the service answers from what it holds.
    EXPECT_EQ(run(api().createRequirementGroup(request, values)).status, sent.status);
    // createRequirementGroup was called twice, yet only one POST may have reached the service.
    EXPECT_EQ(posts("/me/numbers/requirement-groups"), 1);
    const auto status = run(api().getRegulatorySubmission(request));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->operation, sent.operation);

    EXPECT_EQ(run(api().getRequirementGroupStatus(de)).value("status", ""), "pending-approval");
    // Without this flag the test would pass if the country were missing from the list, since the
    // checks inside the loop would then never run.
    bool listed = false;
    for (const RentalCountry& c : RentalCountry::listFromJson(run(api().getNumberCountries()))) {
        if (c.code == de) {
            listed = true;
            EXPECT_EQ(c.documentsStatus, QStringLiteral("pending-approval"));
            EXPECT_FALSE(c.documentsApproved());
        }
    }
    EXPECT_TRUE(listed);
    const AvailableNumbersResponse found =
        AvailableNumbersResponse::fromJson(run(api().searchAvailableNumbers({}, de, {}, {})));
    EXPECT_TRUE(found.requiresDocuments);
    EXPECT_EQ(found.documentsStatus, QStringLiteral("pending-approval"));
}

// The control tells how the reviews to come end; the account's clock moved
// past the review time by the control then ends them so. A body of any
// other shape is refused and changes nothing.
TEST_F(StandInBillingFlowsTest, TheControlTellsHowDocumentReviewsEnd) {
    fake::ControlServer control(*account, service);
    httplib::Client controls("127.0.0.1", control.port());
    // The last two bodies have the right member but a wrong value: a boolean instead of a text,
    // and a word that names no outcome.
    for (const char* body : {"", "[]", "{}", R"({"review": true})", R"({"review": "maybe"})"}) {
        SCOPED_TRACE(body);
        const httplib::Result answer = controls.Post("/control/documents", body, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
    }
    const httplib::Result told =
        controls.Post("/control/documents", R"({"review": "declined"})", "application/json");
    ASSERT_TRUE(told);
    EXPECT_EQ(told->status, 200);

    const QString de = QStringLiteral("DE");
    const Json values = Json::array({{{"requirement_id", "req-address"}, {"field_value", "addr-1"}},
                                     {{"requirement_id", "req-id"}, {"field_value", "doc-1"}},
                                     {{"requirement_id", "req-name"}, {"field_value", "Ada Lovelace"}}});
    const RegulatoryRequest request(apiBase(), de, nowMs(), regulatoryInputDigest(de, values), uuidV7(),
                                    QStringLiteral("u1"));
    // The outcome was set before this submission, yet the answer is still pending: the control
    // settles how the review ends, not when.
    EXPECT_EQ(run(api().createRequirementGroup(request, values)).status, QStringLiteral("pending-approval"));
    // 172860 seconds are two days (2 × 86400 = 172800) and one minute.
    const httplib::Result moved =
        controls.Post("/control/clock", R"({"advance_seconds": 172860})", "application/json");
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->status, 200) << moved->body;
    EXPECT_EQ(run(api().getRequirementGroupStatus(de)).value("status", ""), "declined");
    const AvailableNumbersResponse found =
        AvailableNumbersResponse::fromJson(run(api().searchAvailableNumbers({}, de, {}, {})));
    EXPECT_EQ(found.documentsStatus, QStringLiteral("declined"));
}

// Adds to the billing fixture what the plan-change sheet would supply: argsFor builds its
// arguments from the account's present state, and change drives a PlanChangeFlow with them from
// preview to result.
class StandInPlanChangeFlowTest : public StandInBillingFlowsTest {
protected:
    // Filled by the flow's finished signal while change waits, and emptied at the start of each
    // change so that an earlier result is not taken for the new one.
    std::vector<PlanChangeFlowResult> results;

    // Reads options and subscription anew, so call it after any earlier change has gone through;
    // the decision in an older PlanChangeSheetArgs describes the state of that time. The current
    // plan is written in as monthly Plus, so it fits only while the account is on that plan.
    PlanChangeSheetArgs argsFor(const QString& planId, const QString& planName) {
        const ChangeOptions options = run(api().getChangeOptions(QStringLiteral("bundle")));
        const auto current = bundle();
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this method
        // has to return one. A missing subscription is therefore passed on as a null pointer
        // below.
        EXPECT_TRUE(current);
        const PlanTileCurrent tile = PlanTileCurrent::of(&options, current ? &*current : nullptr);
        PlanChangeSheetArgs args;
        args.group = QStringLiteral("bundle");
        args.decision =
            PlanTiles::fromOptions(options, BillingCadence::monthly, tile, planId, PlanChangePlatform::web);
        args.planName = planName;
        args.currentPlanName = QStringLiteral("Plus");
        args.currentPlanId = QStringLiteral("plus");
        args.currentCadence = BillingCadence::monthly;
        // The flow counts the slots gained from this figure: a plan that rents three numbers gives
        // 3 - 1 = 2 extra.
        args.currentNumberSlots = 1;
        return args;
    }
    // The plan-change sheet's flow, from its preview to its end.
    std::optional<PlanChangeFinished> change(PlanChangeSheetArgs args) {
        api().httpClient().setDefaultTimeouts(std::nullopt, std::nullopt);
        PlanChangeFlow flow(*container, std::move(args), AppLocalizationsEn(), QStringLiteral("en"));
        results.clear();
        // Connected before start so that no result can be missed. The flow is a local, so the
        // connection ends with it and the captured this is not used after the method returns.
        QObject::connect(&flow, &PlanChangeFlow::finished,
                         [this](const PlanChangeFlowResult& r) { results.push_back(r); });
        flow.start();
        // Both conditions are needed before confirming: a preview must be there and no load may
        // still be running. If that does not come about in time, the test is failed here and the
        // caller gets nullopt.
        if (!waitUntil([&] { return flow.state().preview && !flow.state().loading; })) {
            ADD_FAILURE() << "no preview";
            return std::nullopt;
        }
        EXPECT_TRUE(flow.canConfirm());
        flow.confirm();
        if (!waitUntil([&] { return !results.empty(); })) {
            ADD_FAILURE() << "the confirmation did not end";
            return std::nullopt;
        }
        // A flow may end in another kind of result; that comes back as nullopt, so callers assert
        // on the return value before reading it.
        const auto* done = std::get_if<PlanChangeFinished>(&results.front());
        return done ? std::optional<PlanChangeFinished>(*done) : std::nullopt;
    }
};

// Time passing by the account's clock: the sample's scheduled downgrade takes
// effect at the period's end and the paid period renews, with its credits
// unused, and an open client is told.
TEST_F(StandInPlanChangeFlowTest, TheClockMovedPastAScheduledChangeAppliesItAndRenewsThePeriod) {
    const auto before = bundle();
    ASSERT_TRUE(before && before->pendingChange);
    EXPECT_EQ(before->planId, QStringLiteral("plus"));
    const std::string mark = account->control().push("mark", Json::object());
    // 13 × 86400 = 1123200 seconds, which crosses the end of the bundle's period but not that of
    // the phone rental, as the two event counts below show.
    account->advanceClock(13 * 86400);

    const auto after = bundle();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->planId, QStringLiteral("starter")) << "the scheduled change took effect";
    EXPECT_FALSE(after->pendingChange);
    EXPECT_GT(after->renewalDate, before->renewalDate) << "the next period";
    EXPECT_EQ(after->monthlyCreditsUsed, 0);
    EXPECT_EQ(groupUpdatesSince(service, mark, "bundle"), 1);
    EXPECT_EQ(groupUpdatesSince(service, mark, "phone_rental"), 0) << "its period runs on";
}

TEST_F(StandInPlanChangeFlowTest, TheOptionsLoadInTheChangeWords) {
    EXPECT_GE(subscriptions().planChangeApi, 2);
    const ChangeOptions options = run(api().getChangeOptions(QStringLiteral("bundle")));
    ASSERT_TRUE(options.current);
    EXPECT_EQ(options.current->planId, QStringLiteral("plus"));
    QStringList offered;
    for (const ChangeOption& o : options.options) {
        // Writes each option as plan/cadence=action, for example "starter/monthly=schedule". A
        // missing part becomes empty or "none", so it shows as a difference in the comparison
        // below instead of being dereferenced.
        offered << o.target.planId.value_or(QString()) + "/" +
                       (o.target.cadence ? wireName(*o.target.cadence) : QStringLiteral("none")) + "=" +
                       (o.action ? wireName(*o.action) : QStringLiteral("none"));
        // Fails also when an option has no action, since an optional with a value never equals an
        // empty one. So every option must state its action itself.
        EXPECT_EQ(std::optional(o.effectiveAction()), o.action);
    }
    // A month of the plan decides: Pro billed yearly is still dearer, Plus billed yearly cheaper.
    EXPECT_EQ(offered,
              (QStringList{"starter/monthly=schedule", "pro/monthly=upgrade_now", "starter/yearly=schedule",
                           "plus/yearly=schedule", "pro/yearly=upgrade_now"}));
}

TEST_F(StandInPlanChangeFlowTest, ADowngradeIsScheduledThenItsUndoCancelsIt) {
    // "Cancel scheduled change" on the plan tab.
    PlanChangeRunner runner(*container, AppLocalizationsEn(), QStringLiteral("en"));
    // Gives the message of the finished undo, or nullopt if it ended in another way or without a
    // message. Comparing the result with a message thus covers all three at once.
    const auto undo = [&] {
        const PlanChangeFlowResult undone =
            run(runner.undo(QStringLiteral("bundle"), QStringLiteral("Starter"), false));
        const auto* finished = std::get_if<PlanChangeFinished>(&undone);
        return finished ? finished->message : std::nullopt;
    };
    // Text and tone are compared together, and the text is the English catalogue's, so a change of
    // wording there has to be followed here.
    const OutcomeMessage cancelled{
        QStringLiteral("Scheduled change cancelled. Your current plan will continue."), OutcomeTone::success};

    // The sample's own scheduled change goes first; its tile offers no change.
    const auto sample = bundle();
    ASSERT_TRUE(sample && sample->pendingChange);
    // While the downgrade to Starter is pending, its tile starts nothing. After the undo the same
    // call gives a decision that does, which is why the arguments are built again below rather
    // than reused.
    EXPECT_FALSE(argsFor(QStringLiteral("starter"), QStringLiteral("Starter")).decision.startsChange());
    EXPECT_EQ(undo(), cancelled);
    ASSERT_TRUE(bundle());
    EXPECT_FALSE(bundle()->pendingChange);

    const PlanChangeSheetArgs args = argsFor(QStringLiteral("starter"), QStringLiteral("Starter"));
    EXPECT_TRUE(args.decision.startsChange()) << planTileDecisionText(args.decision).toStdString();
    const auto done = change(args);
    ASSERT_TRUE(done);
    // Accepted but not yet in effect: changed is true and appliedNow false. The subscription read
    // next agrees, with Plus still the plan and Starter the pending target.
    EXPECT_TRUE(done->changed);
    EXPECT_FALSE(done->appliedNow);
    ASSERT_TRUE(done->message);
    EXPECT_EQ(done->message->tone, OutcomeTone::success) << done->message->text.toStdString();

    const auto scheduled = bundle();
    ASSERT_TRUE(scheduled && scheduled->pendingChange && scheduled->pendingChange->target);
    EXPECT_EQ(scheduled->pendingChange->target->planId, QStringLiteral("starter"));
    EXPECT_TRUE(scheduled->pendingChange->undo);
    EXPECT_EQ(scheduled->planId, QStringLiteral("plus")) << "until the period ends";

    EXPECT_EQ(undo(), cancelled);
    const auto after = bundle();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->pendingChange);
    EXPECT_EQ(after->planId, QStringLiteral("plus"));

    // Nothing is left to undo.
    const auto again = undo();
    // Undoing with nothing pending still has to tell the user something, only not in the tone of
    // success.
    ASSERT_TRUE(again);
    EXPECT_NE(again->tone, OutcomeTone::success);
}

TEST_F(StandInPlanChangeFlowTest, AnUpgradeAppliesAtOnceAndAQuoteIsUsedOnce) {
    const auto done = change(argsFor(QStringLiteral("pro"), QStringLiteral("Pro")));
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->appliedNow);
    EXPECT_EQ(done->message, (OutcomeMessage{QStringLiteral("Plan changed"), OutcomeTone::success}));
    EXPECT_EQ(done->extraNumberSlots, 2) << "Pro rents three numbers, the sheet was told of one";
    const auto after = bundle();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->planId, QStringLiteral("pro"));
    EXPECT_EQ(after->monthlyCreditsLimit, 3000);
    // The sample starts with a downgrade pending, so this also shows that an immediate upgrade
    // clears it.
    EXPECT_FALSE(after->pendingChange);

    // The quote the flow confirmed is spent: confirming it again is refused.
    const std::vector<fake::RecordedRequest> confirmations =
        service.requests("POST", "/api/v1/me/subscription/bundle/change");
    ASSERT_EQ(confirmations.size(), 1u);
    // The quote's id is read from the body the service recorded, which is exactly what the flow
    // sent. The size check above makes sure there is one such request to read.
    const QString quoteId =
        QString::fromStdString(Json::parse(confirmations[0].body).value("quote_id", std::string()));
    try {
        run(api().confirmSubscriptionChange(QStringLiteral("bundle"),
                                            ChangeConfirmRequest{quoteId, std::nullopt}));
        ADD_FAILURE() << "a spent quote was taken";
    } catch (const PlanChangeApiException& e) {
        EXPECT_EQ(e.code(), PlanChangeErrorCode::previewChanged);
    }
}

TEST_F(StandInPlanChangeFlowTest, KeepingNumbersAnswersHowManyAreKept) {
    const auto candidates = NumberKeepCandidate::fromNumbersJson(numbersAnswer());
    ASSERT_EQ(candidates.size(), 1u);
    const NumberKeepResult kept =
        run(api().keepNumbers(QStringList{candidates[0].id}, QStringLiteral("phone_rental")));
    EXPECT_EQ(kept.keep, 1);
    // An id the account does not know is an error for the whole call, not an answer of zero kept.
    EXPECT_THROW(
        run(api().keepNumbers(QStringList{QStringLiteral("pur_gone")}, QStringLiteral("phone_rental"))),
        PlanChangeApiException);
}

TEST_F(StandInBillingFlowsTest, UsageHistoryNamesEachKindOfUse) {
    const AppLocalizationsEn catalogue;
    const Json page = run(api().getHistory(std::nullopt, std::nullopt));
    ASSERT_TRUE(page.contains("items"));
    QStringList titles;
    for (const Json& item : jsonMember(page, "items")) {
        const UsageHistoryItem read = UsageHistoryItem::fromJson(item);
        titles << read.getConversationTypeName(catalogue);
        ASSERT_TRUE(read.breakdown);
        EXPECT_FALSE(read.breakdown->items.empty());
    }
    // Leaves the distinct titles, so the size below counts kinds of use and not items: nine
    // entries of one kind would count as 1. An empty history, for which the loop checks nothing,
    // fails there as well.
    titles.removeDuplicates();
    EXPECT_FALSE(titles.contains(QStringLiteral("Call"))) << titles.join(", ").toStdString();
    EXPECT_GE(titles.size(), 9);
}

TEST_F(StandInBillingFlowsTest, WhatIsChargedMovesTheWalletAndJoinsTheHistory) {
    const BillingWallet before = BillingWallet::fromJson(run(api().getPrepaidWallet()));
    const auto plansBefore = SubscriptionsData::fromJson(run(api().getSubscriptions()));
    run(api().sendSMS(QStringLiteral("Running late"), kClinic, uuidV7(), kMobile));

    const BillingWallet after = BillingWallet::fromJson(run(api().getPrepaidWallet()));
    // One text costs 2 credits here, and the later steps build on that price.
    EXPECT_EQ(after.availableCredits, before.availableCredits - 2);
    // The revision has to rise with the charge, not just the balance change, so that a later
    // wallet can be told from an earlier one.
    EXPECT_GT(after.revision, before.revision);
    const auto plans = SubscriptionsData::fromJson(run(api().getSubscriptions()));
    ASSERT_TRUE(plans.billingWallet && plansBefore.billingWallet);
    EXPECT_EQ(plans.billingWallet->availableCredits, after.availableCredits)
        << "one wallet behind both reads";

    // Spent to the last credit, the paid services stop; renting numbers does not.
    account->change([](Json& state) { state["subscriptions"]["billing_wallet"]["available_credits"] = 2; });
    run(api().sendSMS(QStringLiteral("On my way"), kClinic, uuidV7(), kMobile));
    const ServiceAvailability spent = ServiceAvailability::fromWalletJson(run(api().getPrepaidWallet()));
    EXPECT_FALSE(spent.isAvailable(QStringLiteral("sms")));
    EXPECT_FALSE(spent.isAvailable(QStringLiteral("ai_live")));
    EXPECT_TRUE(spent.isAvailable(QStringLiteral("number_provision")));

    const Json history = run(api().getHistory(std::nullopt, std::nullopt));
    // The newest entry comes first, so index 0 is the text sent last. at throws on an empty list,
    // which fails the test instead of reading past the end.
    const UsageHistoryItem newest = UsageHistoryItem::fromJson(jsonMember(history, "items").at(0));
    EXPECT_EQ(newest.conversationType, QStringLiteral("sms_outbound"));
    EXPECT_EQ(newest.creditsCharged, 2);
}

} // namespace
} // namespace velquin
