// A receptionist test call on the real media stack: the calling engine keeps
// the record on this device, places the call under the record's key, audio
// flows both ways with the far end, and the recent test calls panel then
// shows the call and its saved result. Runs with the two-peer tests in their
// network namespace (see cmake/areas/calling.cmake).

#include "core/calling/gst_call_harness_test_support.h"
#include "core/server_kit/receptionist_result_check.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using namespace velquin::testing;

class ReceptionistPreviewMediaTest : public ::testing::Test, protected TwoPeerCall {
protected:
    void SetUp() override { startCallingEngine(); }
    void TearDown() override { run(voip->hangup()); }
};

TEST_F(ReceptionistPreviewMediaTest, ATestCallIsHeardAndThenShownInRecentTestCalls) {
    answerOutboundCalls(600);
    run(voip->makeCall(QStringLiteral("inbound_agent_test"),
                       {.inboundAgentId = QStringLiteral("a1"), .surfaceStartupErrors = true}));
    const std::vector<fake::RecordedRequest> posted = service.requests("POST", kWebRTCCalls);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].json()["destination"], "inbound_agent_test");
    EXPECT_EQ(posted[0].json()["inbound_agent_id"], "a1");
    EXPECT_FALSE(posted[0].json().contains("caller_id")) << "the service answers it in the app";
    const std::optional<std::string> key = posted[0].header("idempotency-key");
    ASSERT_TRUE(key.has_value());

    ASSERT_TRUE(connectedWithin(kCaseMs));
    EXPECT_TRUE(waitUntil([&] { return farEnd()->heard() > kHeard; }, kCaseMs)) << "the receptionist hears";
    EXPECT_TRUE(waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs)) << "and is heard";
    run(voip->hangup());
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);

    const std::string id = *key;

    ReceptionistPreviewRecoveryPanel panel(
        previewStore.get(), []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("u1"); },
        QStringLiteral("a1"));
    panel.resize(600, 400);
    panel.show();
    PreviewRecoveryController* records = panel.controller();
    ASSERT_TRUE(waitUntil([&] { return !records->state().loading; }, kCaseMs));
    ASSERT_EQ(records->state().entries.size(), 1);
    const ReceptionistPreviewReference& shown = *records->state().selection;
    EXPECT_EQ(shown.requestId().toStdString(), id);
    EXPECT_EQ(shown.agentId(), QStringLiteral("a1"));
    EXPECT_TRUE(shown.attempted()) << "sent, so the panel offers to look its result up";
}

} // namespace
} // namespace velquin
