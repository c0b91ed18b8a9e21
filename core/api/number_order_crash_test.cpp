// Kills a journaled number order at each step and restarts it: the journal
// record survives, the restart re-sends the same key, and the order is never
// placed twice or under another key.
#include "core/api/verified_client_test_support.h"
#include "core/utils/uuid.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace velquin;
using nlohmann::json;

namespace {

// The order service: unknown until ordered, then the one acquired order.
class OrderService {
public:
    // No route is scripted by name, so each request falls to answer. The handler holds this, so
    // the object must stay where it was built for as long as the service runs.
    OrderService() {
        service.onUnmatched([this](const fake::RecordedRequest& r) { return answer(r); });
    }

    fake::ScriptedResponse answer(const fake::RecordedRequest& r) {
        std::lock_guard lock(mutex);
        const std::string key = r.header("idempotency-key").value_or("");
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"X-Number-Order-Protocol", "prepaid-v1"}, {"Idempotency-Key", key}};
        const bool isStatus = r.method == "GET" && r.path.rfind("/api/v1/me/numbers/orders/", 0) == 0;
        if (r.method == "POST" && r.path == "/api/v1/me/numbers/order") {
            // A set makes a repeated POST harmless here: the key is already present and the answer
            // is the same. A second placement therefore shows up in the test's count of POSTs, not
            // in this class.
            orderedKeys.insert(key);
        } else if (!isStatus) {
            return fake::ScriptedResponse::json(404, {{"code", "unexpected"}});
        } else if (orderedKeys.count(key) == 0) {
            // A status read before the key's POST. The protocol and key headers go on this refusal
            // too, while the 404 for an unexpected path is sent without them.
            auto nf = fake::ScriptedResponse::json(404, {{"code", "number_order_not_found"}});
            nf.headers = headers;
            return nf;
        }
        // Reached both by the POST and by a status read of an ordered key, with one purchase id
        // for the object's lifetime, so a resumed order can be matched to the one first placed.
        auto ok = fake::ScriptedResponse::json(200, {{"request_id", key},
                                                     {"phone_number", "+14155550100"},
                                                     {"purchase_id", purchaseId},
                                                     {"status", "acquired"},
                                                     {"start_before", "2026-01-15T12:30:00Z"},
                                                     {"replayed", false}});
        ok.headers = headers;
        return ok;
    }

    std::mutex mutex;
    std::set<std::string> orderedKeys;
    const std::string purchaseId = uuidV7().toStdString();
    // Last, so it stops answering before the state its handler reads goes away.
    fake::FakeService service;
};

using velquin::testing::ProbeRun;

ProbeRun runProbe(const QString& api, const QString& dataHome, const QString& abortAt = {}) {
    return velquin::testing::runProbe(QStringLiteral("journal_probe"), api, dataHome, abortAt);
}

class NumberOrderCrashTest : public ::testing::TestWithParam<const char*> {};

// The three runs share one service and one data directory, which is how a later process finds the
// journal left by an earlier one. Requests are not cleared in between, so the counts taken are
// running totals.
TEST_P(NumberOrderCrashTest, KilledOrderResumesWithTheSameKeyAndIsPlacedOnce) {
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/journal_probe"));
    OrderService orders;
    QTemporaryDir home;
    const QString api = QString::fromStdString(orders.service.apiBase());

    const ProbeRun killed = runProbe(api, home.path(), GetParam());
    EXPECT_TRUE(killed.crashed) << killed.output.toStdString();
    const size_t sentBeforeRestart = orders.service.requests().size();

    const ProbeRun restarted = runProbe(api, home.path());
    EXPECT_FALSE(restarted.crashed);
    EXPECT_EQ(restarted.exitCode, 0) << restarted.output.toStdString();
    EXPECT_EQ(restarted.output.toStdString(), "result acquired " + orders.purchaseId);

    // Once settled, a further start sends nothing at all.
    const size_t sentAfterRestart = orders.service.requests().size();
    EXPECT_EQ(runProbe(api, home.path()).exitCode, 0);
    EXPECT_EQ(orders.service.requests().size(), sentAfterRestart);

    std::set<std::string> keys;
    int posts = 0;
    for (const auto& r : orders.service.requests()) {
        // A request without the header adds a placeholder entry beside the real key, so it fails
        // the size check instead of going unnoticed.
        keys.insert(r.header("idempotency-key").value_or("<none>"));
        posts += r.method == "POST" ? 1 : 0;
    }
    EXPECT_EQ(keys.size(), 1u) << "every request of the order carries the one journaled key";
    EXPECT_TRUE(isLowerUuidV7(QString::fromStdString(*keys.begin())));
    EXPECT_EQ(posts, 1) << "the order is placed exactly once";
    // Its record has a shape of its own: it never lands in the program's order journal.
    const QString probeData = home.path() + "/VelquinJournalProbe/VelquinJournalProbe/";
    EXPECT_TRUE(QFileInfo::exists(probeData + "journal_probe_orders_v1.db"));
    EXPECT_FALSE(QFileInfo::exists(probeData + "velquin_number_orders_v1.db"));

    const std::string step = GetParam();
    if (step == "before-send") {
        EXPECT_EQ(sentBeforeRestart, 0u) << "killed before sending: nothing reached the service";
    } else if (step == "after-send") {
        // Request 0 is the status GET, answered 404, and request 1 is the POST. Index 2 is then
        // the first request of the restart, a GET that finds the key already ordered, so no second
        // POST is needed.
        EXPECT_EQ(sentBeforeRestart, 2u) << "status read and the order itself";
        EXPECT_EQ(orders.service.requests().at(2).method, "GET") << "the restart asks before it would send";
    } else {
        // For after-answer the two totals are equal, so the restart printed the acquired result
        // from the journal alone.
        EXPECT_EQ(sentAfterRestart, sentBeforeRestart) << "a stored answer is not asked again";
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, NumberOrderCrashTest,
                         ::testing::Values("before-send", "after-send", "after-answer"),
                         [](const auto& info) {
                             // GoogleTest does not accept a dash in a parameter name, so
                             // before-send becomes before_send. The parameter value itself keeps
                             // its dash, which the step comparisons rely on.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
