// The account's answers held to what they must say, past their readers:
// every record of a list, the answers of writes, totals that agree with
// their parts, dates the service fixes and every id the client may ask by.
#include "tools/fake_service/stand_in_contract_fixture.h"

#include "core/api/http_types.h"
#include "core/api/job_budget_api.h"
#include "core/jobs/job_response.h"
#include "core/models/number_order.h"
#include "core/models/number_release.h"
#include "core/models/registered_numbers.h"
#include "core/models/regulatory_submission.h"
#include "core/utils/uuid.h"
#include "features/conversations/conversations_state.h"
#include "features/jobs/job_target_budget_state.h"
#include "features/numbers/select_number_rules.h"
#include "l10n/app_localizations.h"

#include <set>

namespace velquin {
namespace {

using fake::StandInAccount;
using testing::run;
using testing::StandInContractTest;

// Seconds in a day, since QDateTime::secsTo counts in seconds and the tests add this to its
// results or compare with them: seven days are 604800.
constexpr qint64 kDay = 86400;
// The release test finds its number by an exact match with this E.164 form, so the account's
// starting list must hold it with a purchase id.
const QString kClinic = QStringLiteral("+14155550100");

// Every record of the numbers answer, as its reader holds it: each number
// with its E.164 form, each rented one with its purchase and country, and
// the slot counts agreeing with the list.
void expectEveryNumberWhole(const RegisteredNumbersData& data) {
    // Counted from the records themselves, so that did_count is held to the list and not to
    // another total of the service.
    qint64 held = 0;
    for (const ProfileRegisteredNumber& n : data.registeredNumbers) {
        SCOPED_TRACE(n.number.toStdString());
        // The optional is tested before it is dereferenced, so a record without the field fails
        // here and the loop goes on to the next one.
        EXPECT_TRUE(n.phoneE164 && n.phoneE164->startsWith(QLatin1Char('+'))) << "phone_e164";
        // Purchase id and country are asked of purchased numbers alone; a number that was not
        // purchased passes without them.
        if (n.isPurchasedDid) {
            EXPECT_TRUE(n.purchaseId && !n.purchaseId->isEmpty()) << "purchase_id";
            EXPECT_FALSE(n.countryCode.isEmpty()) << "country_code";
        }
        // Counts by isHeldRentedNumber() and not by isPurchasedDid, so a purchased number that is
        // no longer held can stay listed without raising the count.
        held += n.isHeldRentedNumber() ? 1 : 0;
    }
    EXPECT_EQ(data.didCount, held) << "did_count is the rented numbers held";
    // An upper bound: with a limit of 5, 2 numbers held and 1 slot cooling, at most 2 may be left.
    // A reader that forgot the cooling slot would say 3 and fail.
    EXPECT_LE(data.remainingDIDSlots(), data.didLimit - data.didCount - data.didCoolingSlots);
}

// Each call draws a new uuidV7, so two orders for the same phone are still two separate requests.
// The Berlin test relies on this when it orders one number again after a refusal.
NumberOrderRequest orderOf(const fake::FakeService& service, const QString& phone) {
    return NumberOrderRequest(QString::fromStdString(service.apiBase()), QDateTime::currentMSecsSinceEpoch(),
                              phone, uuidV7(), QStringLiteral("u1"));
}

// Asks the service anew on each call, so a result is a snapshot; tests call it before and after a
// change to compare the two.
RegisteredNumbersData numbersOf(ApiClient& api) {
    return RegisteredNumbersData::fromJson(run(api.getRegisteredNumbers()));
}

// The same checks run before and after the order, which holds a record made by ordering to the
// rules of those the account starts with.
TEST_F(StandInContractTest, EveryNumberOfTheListIsWholeAlsoOneJustOrdered) {
    expectEveryNumberWhole(numbersOf(*api()));
    const AvailableNumbersResponse found = AvailableNumbersResponse::fromJson(
        run(api()->searchAvailableNumbers({}, QStringLiteral("US"), {}, QStringLiteral("212"))));
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(found.numbers.empty());
    const QString phone = found.numbers.front().phoneNumber;

    const NumberOrderResult order = run(api()->orderPhoneNumber(orderOf(service, phone)));
    EXPECT_TRUE(order.isAcquired());
    EXPECT_TRUE(isLowerUuidV7(order.purchaseId)) << order.purchaseId.toStdString();

    const RegisteredNumbersData after = numbersOf(*api());
    expectEveryNumberWhole(after);
    // Without this flag an order missing from the list would pass, as the checks inside the loop
    // would simply not run.
    bool listed = false;
    for (const ProfileRegisteredNumber& n : after.registeredNumbers) {
        // An empty optional is unequal to any string, so records without a purchase id are passed
        // over.
        if (n.purchaseId == order.purchaseId) {
            listed = true;
            EXPECT_EQ(n.phoneE164, phone) << "the number ordered, by its E.164 form";
            EXPECT_TRUE(n.isHeldRentedNumber());
        }
    }
    EXPECT_TRUE(listed) << "the order's purchase is listed";
}

// A task's totals as its recipients stand.
void expectAggregateOfItsRecipients(const jobs::JobResponse& job) {
    SCOPED_TRACE(job.jobId.toStdString());
    // A task without totals has nothing to compare and passes. A test that needs the totals must
    // assert them itself, as the one that makes a task does.
    if (!job.aggregateResults) {
        return;
    }
    const jobs::JobAggregateResults& a = *job.aggregateResults;
    qint64 completed = 0, failed = 0, calling = 0, waiting = 0, cost = 0;
    std::set<QString> collected;
    for (const jobs::JobTarget& t : job.targets) {
        completed += t.isCompleted();
        failed += t.isFailed();
        calling += t.isInProgress();
        // Neither ended nor being called. Of four recipients, one completed, one failed, one in a
        // call and one untouched, only the last is waiting, and the four counts add up to 4.
        waiting += !t.isTerminal() && !t.isInProgress();
        for (const jobs::JobAttempt& at : t.attempts.value_or(std::vector<jobs::JobAttempt>{})) {
            // A cost still pending counts as 0 even if a figure is present, and every attempt
            // adds, not just the last: 12 settled, 5 pending and 3 settled give 15.
            cost += at.costPending ? 0 : at.costCents.value_or(0);
        }
        // Only completed recipients give keys, and the set merges them: one with "a" and another
        // with "a" and "b" give "a" and "b".
        if (t.isCompleted() && t.result && t.result->collectedData && t.result->collectedData->is_object()) {
            for (auto it = t.result->collectedData->begin(); it != t.result->collectedData->end(); ++it) {
                collected.insert(QString::fromStdString(it.key()));
            }
        }
    }
    EXPECT_EQ(a.totalTargets, static_cast<qint64>(job.targets.size()));
    EXPECT_EQ(a.completed, completed);
    EXPECT_EQ(a.failed, failed);
    EXPECT_EQ(a.pending, waiting) << "recipients being called are not pending";
    // The recipients being called come from the count above, so a service that also put them under
    // pending would go over the total.
    EXPECT_LE(a.completed + a.failed + a.pending + calling, a.totalTargets) << "no recipient counted twice";
    EXPECT_LE(a.successful, a.completed);
    // A missing total is read as 0, which agrees only while no attempt has a settled cost.
    EXPECT_EQ(a.totalCostCents.value_or(0), cost);
    std::set<QString> aggregated;
    // The decltype names the map type inside the optional, so that value_or can supply an empty
    // map when there is no aggregated data.
    for (const auto& [key, field] : a.aggregatedData.value_or(decltype(a.aggregatedData)::value_type{})) {
        aggregated.insert(key);
    }
    // Equality of sets works both ways: a collected key left out of the totals fails, and so does
    // an aggregated key that no completed recipient collected.
    EXPECT_EQ(aggregated, collected) << "the collected data of its own recipients";
}

// The budget of each recipient called, read and verified as the recipient
// row reads it, and as it stands: final with what the call cost once ended.
void expectBudgetsOfItsCalls(ApiClient& api, const jobs::JobResponse& job) {
    JobBudgetApi budgets(api.httpClient());
    for (const jobs::JobTarget& t : job.targets) {
        const std::vector<jobs::JobAttempt> attempts = t.attempts.value_or(std::vector<jobs::JobAttempt>{});
        // A recipient not yet called has no budget to ask for. One in progress is read even when
        // no attempt is listed yet.
        if (!t.isInProgress() && attempts.empty()) {
            continue;
        }
        SCOPED_TRACE((job.jobId + QLatin1Char('/') + t.targetId).toStdString());
        // A refused or unreadable budget throws; catching it inside the loop reports it under this
        // recipient's trace and lets the others be checked.
        try {
            const JobBudgetTarget target(job.jobId, t.targetId);
            const JobBudgetStatus first = run(budgets.status(target));
            // Compared with the machine's clock, two minutes either way, to leave room for the
            // time between the answer and this line.
            EXPECT_LT(std::abs(first.observedAt.secsTo(QDateTime::currentDateTimeUtc())), 120)
                << "observed now";
            EXPECT_TRUE(
                BillingReservationTarget::validReservationId(first.accounting.target.reservationId()));
            // A second look is the same budget, as the row merges it.
            const JobBudgetStatus merged = first.accept(run(budgets.status(target)));
            EXPECT_EQ(merged.budget.reservationId, first.budget.reservationId);
            // The three branches cover each way a called recipient can stand: in progress, the
            // charge is still open; completed, it is final; otherwise, as after a failed call, the
            // work must be stopping.
            if (t.isInProgress()) {
                EXPECT_EQ(first.workState, QStringLiteral("active"));
                EXPECT_FALSE(first.accounting.customerChargeFinal);
            } else if (t.isCompleted()) {
                // All attempts add up, a missing cost as 0, and one cent is compared with one
                // credit: attempts of 4 and 3 cents must read as 7 credits charged.
                qint64 cost = 0;
                for (const jobs::JobAttempt& at : attempts) {
                    cost += at.costCents.value_or(0);
                }
                EXPECT_EQ(first.workState, QStringLiteral("completed"));
                EXPECT_TRUE(first.accounting.customerChargeFinal);
                EXPECT_EQ(first.accounting.creditsCharged, cost) << "charged what the call cost";
                // What the recipient's row then reads.
                const AppLocalizationsEn t;
                // Built from the merged status, not the first, so the row is checked on what it
                // holds after a second look.
                const jobs::JobBudgetView row = jobs::jobBudgetView(t, {.allowed = true, .status = merged});
                EXPECT_EQ(row.stateLine, t.prepaidJobBudgetEnded());
                // The whole list is compared, so an extra line or another order fails too. The
                // expected text comes from the same localizations object, so a change of wording
                // does not break the test.
                EXPECT_EQ(row.chargeLines, (QStringList{t.prepaidReservationFinal(cost),
                                                        t.prepaidReservationReleaseNotice()}));
                EXPECT_TRUE(row.unavailableLine.isEmpty());
            } else {
                EXPECT_TRUE(first.stopping());
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the budget was refused: " << e.what();
        }
    }
}

TEST_F(StandInContractTest, EveryTaskAddsUpToItsRecipientsAndItsCallsBudgetsRead) {
    const Json list = run(api()->listJobSummaries());
    // A missing "jobs" reads as an empty array and stops here; otherwise the loop would pass
    // without checking a task.
    ASSERT_FALSE(list.value("jobs", Json::array()).empty());
    for (const Json& row : list.value("jobs", Json::array())) {
        // The summary row gives only the id; the totals are checked on the full task, which
        // carries the recipients they are counted from.
        const jobs::JobResponse job =
            jobs::JobResponse::fromJson(run(api()->getJob(QString::fromStdString(row.value("job_id", "")))));
        expectAggregateOfItsRecipients(job);
        expectBudgetsOfItsCalls(*api(), job);
    }
}

// A task made by the client runs on the account: its results are made from
// its own questions and data fields, its totals from its recipients, its
// calls' budgets and conversations read as the client reads them.
TEST_F(StandInContractTest, ATaskMadeRunsToResultsOfItsOwnQuestions) {
    // The assertions below are tied to this body: two recipients, one question, two data fields
    // and "confirmed" as the only successful outcome. Change one and its check must change too.
    const Json created = run(api()->createJob(Json{
        {"request_id", uuidV7().toStdString()},
        {"job_type", "parallel_batch"},
        {"targets", Json::array({{{"phone", "+14155550131"}, {"name", "Grace Hopper"}},
                                 {{"phone", "+14155550132"}, {"name", "Alan Turing"}}})},
        {"mission",
         {{"objective", "Confirm next week's dental check-up"},
          {"tone", "friendly"},
          {"questions", Json::array({{{"question", "Does Tuesday at nine still suit you?"}}})},
          {"data_to_collect", Json::array({{{"key", "confirmed"}, {"type", "boolean"}},
                                           {{"key", "preferred_day"}, {"type", "text"}}})}}},
        {"success_criteria",
         {{"possible_outcomes", Json::array({{{"outcome", "confirmed"}, {"is_success", true}},
                                             {{"outcome", "declined"}, {"is_success", false}}})}}},
    }));
    const QString jobId = QString::fromStdString(created.value("job_id", ""));
    ASSERT_FALSE(jobId.isEmpty()) << created.dump();
    // Checked before the first tick as well, so the totals must already hold for a task that has
    // just been made.
    expectAggregateOfItsRecipients(jobs::JobResponse::fromJson(run(api()->getJob(jobId))));

    jobs::JobResponse job;
    // Twelve ticks are the most the task may take. One that never completes leaves the loop and
    // fails at the assertion after it instead of hanging.
    for (int step = 0; step < 12; ++step) {
        account.tick();
        job = jobs::JobResponse::fromJson(run(api()->getJob(jobId)));
        // Runs after every tick, so the states in between, with recipients in a call or half of
        // them done, are checked as well as the end.
        expectAggregateOfItsRecipients(job);
        expectBudgetsOfItsCalls(*api(), job);
        if (job.isCompleted()) {
            break;
        }
    }
    ASSERT_TRUE(job.isCompleted());
    ASSERT_TRUE(job.aggregateResults);
    EXPECT_EQ(job.aggregateResults->successful, 2) << "its own success outcome";
    for (const jobs::JobTarget& t : job.targets) {
        SCOPED_TRACE(t.targetId.toStdString());
        // All three optionals are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(t.result && t.result->collectedData && t.result->questionResponses);
        std::set<std::string> keys;
        for (auto it = t.result->collectedData->begin(); it != t.result->collectedData->end(); ++it) {
            keys.insert(it.key());
        }
        EXPECT_EQ(keys, (std::set<std::string>{"confirmed", "preferred_day"}));
        // The size is asserted before element 0 is read.
        ASSERT_EQ(t.result->questionResponses->size(), 1u);
        EXPECT_EQ((*t.result->questionResponses)[0].question,
                  QStringLiteral("Does Tuesday at nine still suit you?"));
        EXPECT_EQ(t.result->outcome, QStringLiteral("confirmed"));
        ASSERT_TRUE(t.attempts && !t.attempts->empty());
        // The conversation comes from the last attempt, and must come back under the very id it
        // was asked by.
        const QString conversation = t.attempts->back().conversationId.value_or(QString());
        EXPECT_EQ(Conversation::fromJson(run(api()->getConversation(conversation))).id, conversation);
    }
}

// An Outcomes row knows only the call its items came from, and opens the
// conversation by that id.
TEST_F(StandInContractTest, ACallsConversationOpensByTheCallsIdAsByItsOwn) {
    const PagedActionsResponse feed =
        run(actions()->getActionsAndEvents(std::nullopt, std::nullopt, std::nullopt));
    // Several items can come from one call; the set opens each call once.
    std::set<QString> calls;
    for (const ActionResponse& item : feed.items) {
        if (!item.callSid.isEmpty()) {
            calls.insert(item.callSid);
        }
    }
    // With no item tied to a call, the loop below would check nothing and still pass.
    ASSERT_FALSE(calls.empty());
    for (const QString& call : calls) {
        SCOPED_TRACE(call.toStdString());
        try {
            const Conversation byCall = Conversation::fromJson(run(api()->getConversation(call)));
            ASSERT_TRUE(byCall.id);
            EXPECT_EQ(QString::fromStdString(byCall.map().value("CallSid", "")), call);
            // Asks again by the conversation's own id, so both ids must lead to the same
            // conversation.
            EXPECT_EQ(Conversation::fromJson(run(api()->getConversation(*byCall.id))).id, byCall.id);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not found by the call's id: " << e.what();
        }
    }
}

TEST_F(StandInContractTest, ADeletionIsScheduledSevenDaysOn) {
    run(auth().deleteAccount());
    signIn();
    const QVariantMap status = run(auth().getDeletionStatus());
    const QDateTime requested =
        QDateTime::fromString(status.value(QStringLiteral("requested_at")).toString(), Qt::ISODate);
    const QDateTime scheduled =
        QDateTime::fromString(status.value(QStringLiteral("scheduled_for")).toString(), Qt::ISODate);
    // A missing or malformed date parses as invalid, and secsTo would then give 0, which hides the
    // real cause.
    ASSERT_TRUE(requested.isValid() && scheduled.isValid());
    // Both dates come from the same answer, so the gap is exact and needs no tolerance.
    EXPECT_EQ(requested.secsTo(scheduled), 7 * kDay) << "as the delete dialog tells";
}

// A released number keeps its slot until the date its preview gave: no other
// number is rented in it before then, and its restore finds it free.
TEST_F(StandInContractTest, AReleasedNumbersSlotIsFreeOnlyFromTheDateThePreviewGave) {
    const RegisteredNumbersData before = numbersOf(*api());
    std::optional<QString> purchase;
    for (const ProfileRegisteredNumber& n : before.registeredNumbers) {
        if (n.phoneE164 == kClinic) {
            purchase = n.purchaseId;
        }
    }
    ASSERT_TRUE(purchase);
    const NumberReleaseTarget target(kClinic, *purchase);
    const NumberReleaseSchedule preview = run(api()->getNumberReleaseSchedule(target));
    // The test lives in the gap between these two dates; if they were equal, the slot would never
    // be seen cooling.
    ASSERT_LT(preview.releaseAt, preview.slotReusableAt);
    run(api()->scheduleNumberRelease(target, preview, uuidV4()));
    // Goes one day past the release. The checks below need slotReusableAt to be later than that.
    account.advanceClock(QDateTime::currentDateTimeUtc().secsTo(preview.releaseAt) + kDay);

    const RegisteredNumbersData lapsed = numbersOf(*api());
    expectEveryNumberWhole(lapsed);
    // One number fewer is held and one slot more is cooling, so what is left stays the same: with
    // a limit of 5, 2 held leave 3, and then 1 held and 1 cooling still leave 3.
    EXPECT_EQ(lapsed.remainingDIDSlots(), before.remainingDIDSlots()) << "the released slot is not free yet";
    EXPECT_EQ(lapsed.didCoolingSlots, 1);
    EXPECT_EQ(lapsed.didNextSlotAvailableAt, preview.slotReusableAt);

    // Every free slot rented, then one more is refused.
    const AvailableNumbersResponse found = AvailableNumbersResponse::fromJson(
        run(api()->searchAvailableNumbers({}, QStringLiteral("US"), {}, QStringLiteral("212"))));
    // Strictly more than the free slots, as one further number is needed for the order that must
    // be refused.
    ASSERT_GT(found.numbers.size(), static_cast<size_t>(lapsed.remainingDIDSlots()));
    // The bound comes from the earlier snapshot, so it does not shrink as the orders fill the
    // slots.
    for (qint64 i = 0; i < lapsed.remainingDIDSlots(); ++i) {
        EXPECT_TRUE(
            run(api()->orderPhoneNumber(orderOf(service, found.numbers[i].phoneNumber))).isAcquired());
    }
    // A try block and not EXPECT_THROW, because the rejection's code is read as well.
    try {
        run(api()->orderPhoneNumber(orderOf(service, found.numbers[lapsed.remainingDIDSlots()].phoneNumber)));
        ADD_FAILURE() << "rented in the released number's slot";
    } catch (const NumberOrderRejected& e) {
        EXPECT_EQ(e.code, QStringLiteral("did_limit_reached"));
    }

    std::optional<QString> generation;
    for (const ProfileRegisteredNumber& n : numbersOf(*api()).registeredNumbers) {
        if (n.phoneE164 == kClinic && n.rentalRetention) {
            generation = n.rentalRetention->generation;
        }
    }
    ASSERT_TRUE(generation);
    // Restored while every other slot is taken, so it can succeed only in the slot that was kept.
    EXPECT_EQ(run(api()->restoreRentedNumber(*purchase, *generation)), NumberRestoreStatus::restored)
        << "its own slot waited for it";
}

// Documents sent are reviewed by the account's clock, and a number is then
// ordered in their country; told to, the account declines them instead.
TEST_F(StandInContractTest, DocumentsAreReviewedAndThenANumberIsOrderedWhereTheyAreNeeded) {
    const QString de = QStringLiteral("DE");
    const Json values = Json::array({{{"requirement_id", "req-address"}, {"field_value", "addr-1"}},
                                     {{"requirement_id", "req-id"}, {"field_value", "doc-1"}},
                                     {{"requirement_id", "req-name"}, {"field_value", "Ada Lovelace"}}});
    // The digest is made from the same values that are sent, so the two agree. Each call is a new
    // request, once before the reset and once after it.
    const auto send = [&] {
        const RegulatoryRequest request(QString::fromStdString(service.apiBase()), de,
                                        QDateTime::currentMSecsSinceEpoch(),
                                        regulatoryInputDigest(de, values), uuidV7(), QStringLiteral("u1"));
        return run(api()->createRequirementGroup(request, values));
    };
    // Reads the country list anew each time. A country not listed gives an empty string, which
    // equals none of the statuses expected below.
    const auto statusOf = [&] {
        for (const RentalCountry& c : RentalCountry::listFromJson(run(api()->getNumberCountries()))) {
            if (c.code == de) {
                return c.documentsStatus;
            }
        }
        return QString();
    };
    const QString berlin = QStringLiteral("+49309011300");

    EXPECT_EQ(send().status, QStringLiteral("pending-approval"));
    account.advanceClock(kDay);
    EXPECT_EQ(statusOf(), QStringLiteral("pending-approval")) << "still in review";
    // True only for a 403 with this code in its body. An order that goes through or is refused for
    // another reason gives false, and the body is checked for null before it is read.
    const auto refusedForDocuments = [&] {
        try {
            run(api()->orderPhoneNumber(orderOf(service, berlin)));
        } catch (const http::HttpFailure& e) {
            const Json* body = e.jsonObjectBody();
            return e.statusCode() == 403 && body &&
                   body->value("code", "") == "regulatory_documents_required";
        }
        return false;
    };
    EXPECT_TRUE(refusedForDocuments());
    // Together with the day before, 172860 seconds after sending: one minute past two days. The
    // review must end after the first check and by this one.
    account.advanceClock(kDay + 60);
    EXPECT_EQ(statusOf(), QStringLiteral("approved"));
    EXPECT_TRUE(run(api()->orderPhoneNumber(orderOf(service, berlin))).isAcquired());

    // Starts over so that the approval and the Berlin rental do not carry into the declined case,
    // whose outcome is set before the documents are sent.
    account.reset();
    signIn();
    account.reviewDocumentsAs("declined");
    EXPECT_EQ(send().status, QStringLiteral("pending-approval"));
    account.advanceClock(2 * kDay + 60);
    EXPECT_EQ(statusOf(), QStringLiteral("declined"));
    EXPECT_TRUE(refusedForDocuments());
    // An outcome the account does not know must throw rather than be taken as one of the others.
    EXPECT_THROW(account.reviewDocumentsAs("maybe"), std::invalid_argument);
}

} // namespace
} // namespace velquin
