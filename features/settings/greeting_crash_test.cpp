// A paid greeting killed at each step (a real process, SIGKILL) and run
// again: the restart finds the open record, refuses a new generate, sends
// the journaled key in every request, and the service charges once; once the
// record is acknowledged the next generate is a new request.
#include "tools/fake_service/fake_service.h"
#include "tools/testing/settings_stand_in.h"
#include "tools/testing/test_support.h"
#include "tools/testing/voice_stand_in.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velquin {
namespace {

struct KillCase {
    const char* step;
    bool postedBeforeKill;
    // What the restart's check reads; nullptr: the record was gone.
    const char* stateAfterRestart;
};

class GreetingCrashTest : public ::testing::TestWithParam<KillCase> {
protected:
    fake::FakeService service;
    testing::SettingsStandIn settings;
    testing::VoiceStandIn voice{settings};
    QTemporaryDir home;

    void SetUp() override {
        settings.install(service);
        voice.install(service);
    }
    testing::ProbeRun probe(const QString& abortAt = {}) {
        return testing::runProbe(QStringLiteral("journal_probe"), QString::fromStdString(service.apiBase()),
                                 home.path(), abortAt,
                                 {QStringLiteral("--mode"), QStringLiteral("greeting"),
                                  QStringLiteral("--user"), QStringLiteral("u1")});
    }
    QStringList applied() const {
        QFile file(home.path() + QStringLiteral("/applied.txt"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    std::vector<std::string> stateReads() const {
        std::vector<std::string> ids;
        const std::string prefix = "/api/v1/me/voicemail/requests/";
        for (const auto& r : service.requests()) {
            if (r.method == "GET" && r.path.starts_with(prefix)) {
                ids.push_back(r.path.substr(prefix.size()));
                EXPECT_EQ(r.header("idempotency-key"), std::optional(ids.back())) << "the key of the read";
            }
        }
        return ids;
    }
};

TEST_P(GreetingCrashTest, TheRestartChargesOnceUnderTheJournaledKey) {
    const KillCase c = GetParam();
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/journal_probe"));

    const auto killed = probe(QString::fromLatin1(c.step));
    ASSERT_TRUE(killed.crashed) << killed.output.toStdString();
    ASSERT_EQ(voice.generateKeys().size(), c.postedBeforeKill ? 1u : 0u);
    EXPECT_EQ(voice.charges(), c.postedBeforeKill ? 1 : 0);

    const auto restarted = probe();
    ASSERT_FALSE(restarted.crashed);
    const QStringList lines = restarted.output.split(u'\n');
    const std::vector<std::string> keys = voice.generateKeys();
    ASSERT_FALSE(keys.empty());
    const QString key = QString::fromStdString(keys.back());
    if (c.stateAfterRestart) {
        // The open record: a new generate is refused before anything is sent,
        // its state is read, and the retry resends it.
        ASSERT_EQ(lines.size(), 3) << restarted.output.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("open ") + key);
        EXPECT_EQ(lines[1], QStringLiteral("state ") + QLatin1String(c.stateAfterRestart));
        EXPECT_EQ(lines[2], QStringLiteral("greeting generated ") + key);
        for (const std::string& k : keys) {
            EXPECT_EQ(k, keys.front()) << "one key in every generate";
        }
        EXPECT_EQ(stateReads(), std::vector<std::string>{keys.front()});
        EXPECT_EQ(voice.charges(), 1);
    } else {
        // Acknowledged before the kill: the restart is a new request.
        ASSERT_EQ(lines.size(), 1) << restarted.output.toStdString();
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_NE(keys[0], keys[1]);
        EXPECT_EQ(lines[0], QStringLiteral("greeting generated ") + key);
        EXPECT_TRUE(stateReads().empty());
        EXPECT_EQ(voice.charges(), 2);
    }
    const QStringList appliedUrls = applied();
    ASSERT_FALSE(appliedUrls.isEmpty());
    for (const QString& url : appliedUrls) {
        EXPECT_EQ(url.toStdString(), service.origin() + testing::VoiceStandIn::kGreetingPath);
    }

    // Acknowledged: the next generate takes a new id at once.
    const int chargesBefore = voice.charges();
    const auto next = probe();
    EXPECT_TRUE(next.output.startsWith(QStringLiteral("greeting generated "))) << next.output.toStdString();
    EXPECT_NE(voice.generateKeys().back(), keys.back());
    EXPECT_EQ(voice.charges(), chargesBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, GreetingCrashTest,
                         ::testing::Values(KillCase{"after-prepare", false, "not_found"},
                                           KillCase{"after-start", false, "not_found"},
                                           KillCase{"after-post", true, "completed"},
                                           KillCase{"after-generated", true, "completed"},
                                           KillCase{"after-resolve", true, nullptr}),
                         [](const auto& info) {
                             std::string name = info.param.step;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace velquin
