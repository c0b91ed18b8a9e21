// The recovery panel of "Get a number" over a real journal: what it shows
// and offers for each state of the order in hand, and what acknowledging,
// a first-attempt refusal and a broken record leave behind.
#include "core/storage/journal_keys.h"
#include "core/storage/record_storage_test_support.h"
#include "core/widgets/elided_label.h"
#include "features/numbers/select_number_screen.h"
#include "l10n/localization_scope.h"
#include "tools/testing/test_support.h"

#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

// plant and raw build the record key from this base and kUser. The store gets the same base and
// the submission reports the same user, so both sides meet in one record.
const QString kBase = QStringLiteral("https://api.example.com/api/v1");
const QString kUser = QStringLiteral("u1");
// The panel shows this as +1 (555) 010-0123 between the marks U+2066 and U+2069, which keep it
// left to right.
const QString kPhone = QStringLiteral("+15550100123");
const QString kId = QStringLiteral("018f3c2a-7b4d-7a1e-9f00-123456789abc");

struct Answer {
    QString status;
    QString code;
};

// Member order matters. home is built before storage opens its records and is destroyed after it,
// while panel comes last and so goes first, before the vectors and counters its callbacks write
// to.
class NumberOrderPanelTest : public ::testing::Test {
protected:
    testing::ScopedAppDataHome home;
    // Shared by the store and the tests, so plant and raw reach the very record the store works on
    // without going through it.
    std::shared_ptr<TransactionalRecordStorage> storage{
        createRecordStorage(QStringLiteral("velquin_number_orders_v1")).release()};
    std::shared_ptr<NumberOrderStore> store = std::make_shared<NumberOrderStore>(storage, kBase);
    std::shared_ptr<NumberOrderSubmission> submission =
        std::make_shared<NumberOrderSubmission>(store, [] { return std::optional<QString>(kUser); });
    // What the service says about the order: nothing (unknown) or a result.
    std::optional<Answer> answer;
    int sends = 0;
    // Holds each onIdleChanged report in order. The last entry tells whether ordering is possible
    // now, and the size lets open and press wait for new reports.
    std::vector<bool> idle;
    std::vector<NumberOrderResult> finished;
    std::unique_ptr<NumberOrderRecoveryPanel> panel;

    NumberOrderResult result(const NumberOrderRequest& r, const Answer& a) const {
        return NumberOrderResult{
            r,      QStringLiteral("018f3c2a-7b4d-7a1e-9f00-00000000aaaa"),          a.status,
            a.code, QDateTime::fromMSecsSinceEpoch(1767000600000, QTimeZone::utc()), std::nullopt};
    }
    // Writes the text as it stands, with no check by the store, which is how a test can leave a
    // broken record behind.
    void plant(const std::optional<QString>& text) {
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        run(storage->transaction<bool>(numberOrderRecordKey(kBase, kUser), action));
    }
    // Reads inside a transaction but never calls the writer, so looking at the record does not
    // alter it.
    std::optional<QString> raw() {
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        return run(storage->transaction<std::optional<QString>>(numberOrderRecordKey(kBase, kUser), action));
    }
    void plantOrder(int attempts) {
        plant(
            encodeNumberOrderRecord(NumberOrderRequest(kBase, 1767000000000, kPhone, kId, kUser, attempts)));
    }
    // idle must be empty on entry, or the wait at the end succeeds at once on an old report. The
    // panel takes the submission as it is now, so replace that before calling. Both callbacks look
    // at answer when they run, so a test can change it later.
    void open() {
        panel = std::make_unique<NumberOrderRecoveryPanel>(NumberOrderRecoveryPanel::Params{
            .submission = submission,
            .orderSender = [this](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
                ++sends;
                co_return result(r, answer.value_or(Answer{QStringLiteral("pending"), QString()}));
            },
            .statusReader = [this](NumberOrderRequest r) -> QCoro::Task<std::optional<NumberOrderResult>> {
                // An empty optional stands for a service that does not know the order, which
                // differs from a result with the status "pending".
                if (!answer) {
                    co_return std::nullopt;
                }
                co_return result(r, *answer);
            },
            .onIdleChanged = [this](bool now) { idle.push_back(now); },
            .onFinished = [this](const NumberOrderResult& r) { finished.push_back(r); }});
        panel->resize(390, 400);
        panel->show();
        panel->load();
        ASSERT_TRUE(waitUntil([&] { return !idle.empty(); })) << "the first load reports";
    }
    // Buttons and lines of the current build (a replaced card is hidden first;
    // the new one shows on the next turn of the event loop).
    QStringList buttons() const {
        // isVisibleTo asks whether the button would show if the panel did, so hidden cards are
        // left out even when the panel itself is not on screen.
        QCoreApplication::processEvents();
        QStringList names;
        for (QPushButton* b : panel->findChildren<QPushButton*>()) {
            if (b->isVisibleTo(panel.get())) {
                // Keeps the part after the last dot: "numbers.order_panel.check" becomes "check".
                names << b->objectName().section(QLatin1Char('.'), -1);
            }
        }
        // Sorted, so expected lists must be alphabetical, as in {"acknowledge", "check"}, whatever
        // the order on screen.
        names.sort();
        return names;
    }
    QPushButton* button(const char* name) const {
        QCoreApplication::processEvents();
        for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("numbers.order_panel.") +
                                                                QLatin1String(name))) {
            if (b->isVisibleTo(panel.get())) {
                return b;
            }
        }
        return nullptr;
    }
    // Gives an empty string both for a label that is absent or hidden and for one without text, so
    // comparing with QString() means that no such line can be read.
    QString line(const char* name) const {
        QCoreApplication::processEvents();
        for (ElidedLabel* l : panel->findChildren<ElidedLabel*>(QStringLiteral("numbers.order_panel.") +
                                                                QLatin1String(name))) {
            if (l->isVisibleTo(panel.get())) {
                return l->text();
            }
        }
        return {};
    }
    // Presses a button and waits for the panel's reports (an action reports
    // before and after, a reload of the journal after only).
    void press(const char* name, size_t reportsAfter = 2) {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        // Counted before the click, because a report may arrive during it. With one report so far
        // and the default of two, the wait ends at three. A failed ASSERT leaves only this helper,
        // and the test body carries on.
        const size_t reports = idle.size();
        b->click();
        ASSERT_TRUE(waitUntil([&] { return idle.size() >= reports + reportsAfter; })) << name;
    }
};

TEST_F(NumberOrderPanelTest, EachStateShowsItsLineAndOnlyItsSafeActions) {
    const AppLocalizations t = localizationsOrEnglish(nullptr);
    struct Row {
        const char* name;
        int attempts;
        bool check;                   // "Check status" pressed once
        std::optional<Answer> answer; // what the service says then; none: it does not know the order
        QString status;
        QStringList buttons;
    };
    const auto answered = [](const char* status, const char* code = "") {
        return std::optional<Answer>(Answer{QString::fromLatin1(status), QString::fromLatin1(code)});
    };
    // Retry is offered only while the service has given no result and fewer than 32 attempts are
    // recorded. Acknowledge needs a final status, so "acquired" with number_projection_pending
    // does not offer it yet. "failed" and "cancelled" share a line unless the code is
    // did_slot_cooldown.
    const Row rows[] = {
        {"sent, no answer yet", 1, false, std::nullopt, t.numberOrderPending(), {"check", "retry"}},
        {"after 32 attempts", 32, false, std::nullopt, t.numberOrderPending(), {"check"}},
        {"unknown to the service", 1, true, std::nullopt, t.numberOrderNotFound(), {"check", "retry"}},
        {"pending", 1, true, answered("pending", "order_preparing"), t.numberOrderPending(), {"check"}},
        {"number still being added",
         1,
         true,
         answered("acquired", "number_projection_pending"),
         t.numberOrderProjection(),
         {"check"}},
        {"acquired", 1, true, answered("acquired"), t.numberOrderAcquired(), {"acknowledge", "check"}},
        {"failed", 1, true, answered("failed"), t.numberOrderFailed(), {"acknowledge", "check"}},
        {"cancelled", 1, true, answered("cancelled"), t.numberOrderFailed(), {"acknowledge", "check"}},
        {"cancelled for a slot cooldown",
         1,
         true,
         answered("cancelled", "did_slot_cooldown"),
         t.numberRentalSlotRule(),
         {"acknowledge", "check"}},
        {"released", 1, true, answered("released"), t.numberOrderReleased(), {"acknowledge", "check"}},
        {"acquired after 32 attempts",
         32,
         true,
         answered("acquired"),
         t.numberOrderAcquired(),
         {"acknowledge", "check"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        idle.clear();
        // A new submission for each row, so nothing the previous one held in memory reaches the
        // next panel.
        submission =
            std::make_shared<NumberOrderSubmission>(store, [] { return std::optional<QString>(kUser); });
        plantOrder(row.attempts);
        // Cleared before the panel loads and set only for the press, so the service's result can
        // come in through "check" alone.
        answer.reset();
        open();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(idle.back()) << "an order in hand keeps ordering off";
        if (row.check) {
            answer = row.answer;
            press("check");
        }
        EXPECT_EQ(line("status"), row.status);
        EXPECT_EQ(buttons(), row.buttons);
        EXPECT_EQ(line("failure"), QString());
        EXPECT_FALSE(idle.back());
    }
    EXPECT_EQ(sends, 0) << "checking never sends the order";
    // The order's number in the one form the search results gave it.
    EXPECT_EQ(line("number"), QStringLiteral("\u2066+1 (555) 010-0123\u2069"));
}

TEST_F(NumberOrderPanelTest, AnEmptyJournalShowsNothingAndAcknowledgingEmptiesIt) {
    open();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(idle, std::vector<bool>{true});

    // A failed order: acknowledging clears the journal and hands the result on.
    panel.reset();
    // The first half left one report here. Without clearing it, open would return before the new
    // panel had loaded the planted order.
    idle.clear();
    plantOrder(1);
    open();
    answer = Answer{QStringLiteral("failed"), QString()};
    press("check");
    // Two presses are needed: the planted record alone offers no acknowledge button, which appears
    // once the check has brought the "failed" result.
    press("acknowledge");
    EXPECT_FALSE(raw().has_value());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].status, QStringLiteral("failed"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(idle.back());
}

TEST_F(NumberOrderPanelTest, ARefusedFirstAttemptLeavesTheRefusalUntilTheJournalIsReadAgain) {
    open();
    // The screen places the order; the service refuses its very first attempt.
    auto refuse = [](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception travels inside the task and appears when that is awaited.
        throw NumberOrderRejected(r, QStringLiteral("did_limit_reached"), std::nullopt, std::nullopt);
        co_return NumberOrderResult{r, QString(), QString(), QString(), QDateTime(), std::nullopt};
    };
    EXPECT_THROW(run(submission->submit(refuse, kPhone)), NumberOrderRejected);
    // The order was submitted past the panel, on the submission they share. The record is already
    // gone, so the refusal shown next comes from that object and not from the journal.
    panel->refresh();
    EXPECT_FALSE(raw().has_value()) << "the journal is cleared at once";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(line("failure"), localizationsOrEnglish(nullptr).numberOrderRejected());
    EXPECT_EQ(buttons(), QStringList{QStringLiteral("reload")});
    // A reload reports only once, so the default of two would wait for a report that does not
    // come.
    press("reload", 1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(idle.back()) << "ordering is possible again";
}

TEST_F(NumberOrderPanelTest, AStorageFailureWithTheOrderInHandBlocksTheResend) {
    plantOrder(1);
    open();
    // The record goes bad under the loaded order: the resend's start cannot read it.
    plant(QStringLiteral("{\"version\":1.0}"));
    // The panel still holds the good order it loaded, so the button is there to press. The start
    // of the resend fails on the record before the sender is called, hence no sends.
    press("retry");
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(line("failure"), localizationsOrEnglish(nullptr).prepaidRequestStorageUnavailable());
    ASSERT_NE(button("retry"), nullptr);
    // Retry stays visible but disabled, while checking remains possible because it does not send
    // the order.
    EXPECT_FALSE(button("retry")->isEnabled());
    EXPECT_TRUE(button("check")->isEnabled());
    EXPECT_EQ(raw(), QStringLiteral("{\"version\":1.0}")) << "never repaired or dropped";
    EXPECT_FALSE(idle.back());
}

} // namespace
} // namespace velquin
