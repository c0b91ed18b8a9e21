// Kills a journaled number order and a journaled document submission at each
// step (real processes, SIGKILL) and restarts them: the record survives,
// every request of one order or submission carries its one key, nothing is
// bought or filed twice, and the screens show the survivor as pending.
#include "core/api/api_client.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/uuid.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/numbers/number_order_store.h"
#include "features/numbers/number_order_test_support.h"
#include "features/numbers/number_requirements_screen.h"
#include "features/numbers/regulatory_groups_test_support.h"
#include "features/numbers/regulatory_submission_store.h"
#include "features/numbers/select_number_screen.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const QString kUser = QStringLiteral("u1");

class NumbersCrashTest : public testing::ScreenFlowTest {
protected:
    testing::ScopedAppDataHome probeHome;
    testing::NumberOrderStandIn orders{"+14155550100"};
    testing::RegulatoryGroupsStandIn groups;

    void SetUp() override {
        ScreenFlowTest::SetUp();
        serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
        testing::serveEmptyNumberAccount(service);
        service.on(
            "GET", "/api/v1/me/numbers/requirements",
            ScriptedResponse::json(200, {{"requirements", {{{"id", "req_name"}, {"name", "Full name"}}}}}));
        // Order and submission requests have no fixed route. Paths with /requirement-groups go to
        // groups, and all others without a route go to orders.
        service.onUnmatched([this](const RecordedRequest& r) {
            return r.path.find("/requirement-groups") != std::string::npos ? groups.answer(r)
                                                                           : orders.answer(r);
        });
    }

    QString base() const { return ApiClient::apiBaseUrlFrom(QString::fromStdString(service.apiBase())); }

    // An empty abortAt names no step to stop at, so the run goes to its end. The tests set place
    // on the first run only; the restart leaves it out and has just the journal to go on.
    testing::ProbeRun probe(const char* mode, const QString& abortAt = {}, bool place = false) {
        QStringList extra = {QStringLiteral("--mode"), QString::fromLatin1(mode), QStringLiteral("--user"),
                             kUser};
        if (place) {
            extra << QStringLiteral("--place");
        }
        return testing::runProbe(QStringLiteral("journal_probe"), base(), probeHome.home(), abortAt, extra);
    }

    // The probe's journal record, as the probe left it.
    std::optional<QString> probeRecord(const char* storeName, const QString& key) {
        SQLiteRecordStorage storage(probeHome.home() +
                                    QStringLiteral("/VelquinJournalProbe/VelquinJournalProbe/") +
                                    QLatin1String(storeName) + QStringLiteral(".db"));
        // The action hands back the current text and never calls write, so looking at the record
        // does not change what the restarted probe will find.
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        return run(storage.transaction<std::optional<QString>>(key, action));
    }

    // This process's journal takes the probe's record, as after a restart of the client.
    static void adopt(const char* storeName, const QString& key, const std::optional<QString>& text) {
        // Writing here leaves the probe's own database alone. A nullopt can therefore clear this
        // process's copy while the probe still resumes from its record.
        auto storage = createRecordStorage(QString::fromLatin1(storeName));
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        run(storage->transaction<bool>(key, action));
    }

    std::set<std::string> keysOf(const char* pathPart) {
        std::set<std::string> keys;
        for (const RecordedRequest& r : service.requests()) {
            if (r.path.find(pathPart) != std::string::npos) {
                keys.insert(r.header("idempotency-key").value_or("<none>"));
            }
        }
        return keys;
    }

    template <typename S> S* openScreen(S* screen) {
        window.resize(390, 900);
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        return screen;
    }
};

class NumberOrderCrashTest : public NumbersCrashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NumberOrderCrashTest, AKilledOrderResumesInThePanelAndBuysOnce) {
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/journal_probe"));
    const std::string step = GetParam();
    const QString key = numberOrderRecordKey(base(), kUser);

    const testing::ProbeRun killed = probe("number-order", QString::fromStdString(step), true);
    EXPECT_TRUE(killed.crashed) << killed.output.toStdString();
    const std::optional<QString> survived = probeRecord("velquin_number_orders_v1", key);
    if (step == "after-resolve") {
        EXPECT_FALSE(survived.has_value()) << "acknowledged: nothing left";
    } else {
        ASSERT_TRUE(survived.has_value()) << "the record survives the kill";
        const NumberOrderRequest stored = decodeNumberOrderRecord(*survived, base(), kUser);
        // The attempt is written down before the request leaves: a kill at after-start already
        // finds 1 attempt, though no POST has arrived yet.
        EXPECT_EQ(stored.attempts(), step == "after-prepare" ? 0 : 1);
    }
    EXPECT_EQ(orders.posts(), step == "after-prepare" || step == "after-start" ? 0 : 1);

    // The client restarted with this journal: the panel holds the order and "Get" waits.
    adopt("velquin_number_orders_v1", key, survived);
    auto* screen = openScreen(new SelectNumberScreen);
    auto* panel = screen->findChild<NumberOrderRecoveryPanel*>();
    ASSERT_NE(panel, nullptr);
    if (survived) {
        EXPECT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    } else {
        // The result of this wait is not checked here, because the comparison of canOrder after
        // the branch fails if it timed out.
        waitUntil([&] { return screen->canOrder(); });
        EXPECT_FALSE(panel->isVisible());
    }
    // A record in the journal and the ability to order exclude each other; otherwise a second
    // number could be bought while the first order is still open.
    EXPECT_EQ(screen->canOrder(), !survived.has_value());
    // The screen is gone before its record is cleared and the probe starts, so from here on only
    // the probe carries the order on.
    delete screen;
    adopt("velquin_number_orders_v1", key, std::nullopt);

    const testing::ProbeRun restarted = probe("number-order");
    EXPECT_FALSE(restarted.crashed);
    EXPECT_EQ(restarted.exitCode, 0) << restarted.output.toStdString();
    if (step == "after-resolve") {
        EXPECT_EQ(restarted.output.toStdString(), "none");
    } else {
        // Stops here if nothing was bought, because the next line dereferences the first key.
        ASSERT_EQ(orders.orderedKeys().size(), 1u);
        EXPECT_EQ(restarted.output.toStdString(),
                  "result acquired " + orders.purchaseOf(*orders.orderedKeys().begin()));
    }
    EXPECT_FALSE(probeRecord("velquin_number_orders_v1", key).has_value());
    // The count spans both runs. Killed at after-prepare, the first run leaves 0 POSTs and the
    // restart makes the 1; killed at after-post, it is 1 already and the restart must add none.
    EXPECT_EQ(orders.posts(), 1) << "one POST";
    const std::set<std::string> keys = keysOf("/me/numbers/order");
    ASSERT_EQ(keys.size(), 1u) << "every request of the order carries the one key";
    EXPECT_TRUE(isLowerUuidV7(QString::fromStdString(*keys.begin())));
    EXPECT_EQ(orders.orderedKeys().size(), 1u) << "one purchase";
}

INSTANTIATE_TEST_SUITE_P(Steps, NumberOrderCrashTest,
                         ::testing::Values("after-prepare", "after-start", "after-post", "after-accept",
                                           "after-resolve"));

class RegulatoryCrashTest : public NumbersCrashTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RegulatoryCrashTest, AKilledSubmissionIsNeverFiledAgain) {
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/journal_probe"));
    const std::string step = GetParam();
    // The country is part of the record key, so the same DE has to go into the key, the decoder
    // and the screen.
    const QString key = regulatoryRecordKey(base(), kUser, QStringLiteral("DE"));

    const testing::ProbeRun killed = probe("regulatory", QString::fromStdString(step), true);
    EXPECT_TRUE(killed.crashed) << killed.output.toStdString();
    const std::optional<QString> survived = probeRecord(RegulatorySubmissionStore::kStorageName, key);
    // Only a kill at the first two steps comes before the POST. This decides below whether the
    // submission ends as completed or as cancelled.
    const bool posted = step != "after-prepare" && step != "after-start";
    EXPECT_EQ(groups.posts(), posted ? 1 : 0);
    if (step == "after-resolve") {
        EXPECT_FALSE(survived.has_value());
    } else {
        ASSERT_TRUE(survived.has_value()) << "the record survives the kill";
        EXPECT_EQ(decodeRegulatoryRecord(*survived, base(), kUser, QStringLiteral("DE")).attempts(),
                  step == "after-prepare" ? 0 : 1);
    }

    // The client restarted with this journal: the form stays read-only under the panel.
    adopt(RegulatorySubmissionStore::kStorageName, key, survived);
    auto* screen = openScreen(new NumberRequirementsScreen(QStringLiteral("DE")));
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("requirements.form")); }));
    if (survived) {
        EXPECT_TRUE(waitUntil([&] { return screen->panel()->shown(); }));
        EXPECT_FALSE(screen->canEdit());
    } else {
        EXPECT_TRUE(waitUntil([&] { return screen->canEdit(); }));
        EXPECT_FALSE(screen->panel()->shown());
    }
    delete screen;
    adopt(RegulatorySubmissionStore::kStorageName, key, std::nullopt);

    const testing::ProbeRun restarted = probe("regulatory");
    EXPECT_EQ(restarted.exitCode, 0) << restarted.output.toStdString();
    // The journal holds no form values, so a submission killed before its POST cannot be sent
    // later. The restart cancels it, and groups records a cancel even for a key it has never seen,
    // hence "cancelled cancelled". Once posted, the group exists as created, and a resume turns it
    // into "completed pending-approval".
    const std::string expected = step == "after-resolve" ? "none"
                                 : posted                ? "result completed pending-approval"
                                                         : "result cancelled cancelled";
    EXPECT_EQ(restarted.output.toStdString(), expected);
    EXPECT_EQ(groups.posts(), posted ? 1 : 0) << "the values are gone: no second submission POST";
    EXPECT_FALSE(probeRecord(RegulatorySubmissionStore::kStorageName, key).has_value()) << "acknowledged";
    EXPECT_EQ(keysOf("/requirement-groups").size(), 1u) << "one key for every request";
}

INSTANTIATE_TEST_SUITE_P(Steps, RegulatoryCrashTest,
                         ::testing::Values("after-prepare", "after-start", "after-post", "after-accept",
                                           "after-resolve"));

} // namespace
} // namespace velquin
