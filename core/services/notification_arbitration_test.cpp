/*
 * Runs the real provider-built delivery against a scripted HTTP service, then checks offer parsing
 * on its own. The fixture supplies a signed-in user and a fixed device id, and each test changes
 * one part: the answer, the session, the refresh result or the origin. Request counts matter as
 * much as results, as they tell a refusal made before asking from one made after the answer. The
 * last test needs no service, because IncomingRingTarget::from and metadata work on JSON alone.
 */
#include "core/services/notification_arbitration.h"

#include "core/auth/auth_tokens.h"
#include "core/logging/telemetry_auth.h"
#include "core/models/auth_token_response.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"
#include "core/storage/preferences.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::FakeService;
using fake::ScriptedResponse;
using velquin::testing::run;

const std::string kPath = "/api/v1/me/notification-delivery";

class NotificationDeliveryTest : public velquin::testing::ServiceTest {
protected:
    int refreshes = 0;

    void SetUp() override {
        // The telemetry session is static state shared by the whole process, so it is cleared
        // before and after each test; a user left over from one test would make the next refuse.
        TelemetryAuthBoundary::clear();
        createContainer();
        storeSession();
        // Stored before the first question, so the device id manager reads "dev-1" and does not
        // make a random id that the tests could not predict.
        secure->values.insert(DeviceIdManager::storageKey, QStringLiteral("dev-1"));
    }
    void TearDown() override { TelemetryAuthBoundary::clear(); }

    std::shared_ptr<NotificationDelivery> delivery() { return container->read(notificationDeliveryProvider); }

    // Installs a refresh callback on the container's shared delivery, so later delivery() calls in
    // the test see it. An empty newToken leaves the stored token as it is.
    void refreshAnswers(bool value, QString newToken = {}) {
        delivery()->onAuthRefresh = [this, value, newToken]() -> QCoro::Task<bool> {
            ++refreshes;
            if (!newToken.isEmpty()) {
                secure->values.insert(auth_keys::token, newToken);
            }
            co_return value;
        };
    }
};

TEST_F(NotificationDeliveryTest, AsksTheServiceForThisDevice) {
    service.on("GET", kPath, ScriptedResponse::json(200, {{"allowed", true}, {"sms_preview", "hi"}}));
    EXPECT_TRUE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
    const auto sms = run(delivery()->authorizedSmsForStream(QStringLiteral("u1"), QStringLiteral("m-7")));
    ASSERT_TRUE(sms.has_value());
    EXPECT_EQ(jsonMember(*sms, "sms_preview"), "hi");

    const auto sent = service.requests("GET", kPath);
    // One request per question: a grant is not cached between the two calls.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].queryValue("kind"), "job_status");
    EXPECT_EQ(sent[0].queryValue("channel"), "push");
    EXPECT_EQ(sent[0].queryValue("user_id"), "u1");
    EXPECT_EQ(sent[0].queryValue("device_id"), "dev-1");
    EXPECT_FALSE(sent[0].queryValue("message_id").has_value());
    EXPECT_EQ(sent[0].header("authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[1].queryValue("kind"), "sms_received");
    EXPECT_EQ(sent[1].queryValue("message_id"), "m-7");

    // Only the token goes. The stored user id still matches, so the question is asked, without the
    // header.
    secure->values.remove(auth_keys::token);
    EXPECT_TRUE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
    // The recorded requests were not cleared, so the third one of the test has index 2.
    EXPECT_FALSE(service.requests("GET", kPath)[2].header("authorization").has_value())
        << "no Authorization header without a stored token";
}

TEST_F(NotificationDeliveryTest, EveryDoubtRefuses) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
    };
    // The last two answers carry a true "allowed" with a failing status, which shows that the body
    // of a failed response never grants.
    const std::vector<Case> cases = {
        {"allowed false", ScriptedResponse::json(200, {{"allowed", false}})},
        {"allowed as text", ScriptedResponse::json(200, {{"allowed", "true"}})},
        {"no allowed member", ScriptedResponse::text(200, "")},
        {"not an object", ScriptedResponse::json(200, Json::array({true}))},
        {"server error", ScriptedResponse::json(500, {{"allowed", true}})},
        {"forbidden", ScriptedResponse::json(403, {{"allowed", true}})},
    };
    for (const Case& c : cases) {
        service.on("GET", kPath, c.answer);
        EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1")))) << c.name;
    }
}

TEST_F(NotificationDeliveryTest, RefusesBeforeAskingWhenTheSessionDoesNotMatch) {
    // The service would grant each question, so a refusal below can come only from the checks made
    // before the request; the count of 0 confirms it.
    service.on("GET", kPath, ScriptedResponse::json(200, {{"allowed", true}}));
    EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u2"))))
        << "another user";
    EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QString()))) << "no user";
    EXPECT_FALSE(run(delivery()->read(std::nullopt, QStringLiteral("u1")))) << "no kind";
    // Everything but the device fits: the offer names "dev-2" while this install is "dev-1".
    EXPECT_FALSE(run(delivery()->read(QStringLiteral("call_incoming"), QStringLiteral("u1"),
                                      QStringLiteral("dev-2"), std::nullopt, true)))
        << "an offer for another device";
    // The stored user is still "u1", the one asked about, so only the telemetry comparison can
    // refuse here.
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("u2"));
    EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))))
        << "telemetry signed in as someone else";
    EXPECT_EQ(service.count("GET", kPath), 0);

    // With telemetry back on "u1" the same question passes, so the mismatch was what refused it.
    TelemetryAuthBoundary::setAuthenticatedUser(QStringLiteral("u1"));
    EXPECT_TRUE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
}

TEST_F(NotificationDeliveryTest, AnUnauthorizedAnswerGetsOneRefreshAndOneRepeat) {
    // The first request meets the 401, the refresh stores "tok-2", and the repeat gets the grant.
    service.onSequence(
        "GET", kPath,
        {ScriptedResponse::json(401, Json::object()), ScriptedResponse::json(200, {{"allowed", true}})});
    refreshAnswers(true, QStringLiteral("tok-2"));
    EXPECT_TRUE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
    EXPECT_EQ(refreshes, 1);
    auto sent = service.requests("GET", kPath);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].header("authorization"), "Bearer tok-2");

    service.clearRequests();
    // Now each request meets a 401: ask, refresh, ask again, refuse. That is two requests and one
    // more refresh, taking the counter from 1 to 2.
    service.on("GET", kPath, ScriptedResponse::json(401, Json::object()));
    EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
    EXPECT_EQ(service.count("GET", kPath), 2) << "a second 401 refuses without another refresh";
    EXPECT_EQ(refreshes, 2);

    service.clearRequests();
    // A refresh that reports failure ends the question, so the repeat is not sent and one request
    // remains.
    refreshAnswers(false);
    EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
    EXPECT_EQ(service.count("GET", kPath), 1);
}

// A redirect to another host: its grant is no grant, and its 401 no reason to
// refresh the session.
TEST_F(NotificationDeliveryTest, AnotherOriginsAnswerRefuses) {
    // A second fake service has an origin of its own, so the redirect leads away from the
    // configured one.
    FakeService elsewhere;
    ScriptedResponse away = ScriptedResponse::text(302, "");
    away.headers = {{"Location", elsewhere.origin() + kPath}};
    service.on("GET", kPath, away);
    refreshAnswers(true);
    // 200 tests that a foreign grant is refused, 401 that a foreign rejection does not start a
    // refresh.
    for (const int status : {200, 401}) {
        elsewhere.on("GET", kPath,
                     ScriptedResponse::json(status, {{"allowed", true}, {"sms_preview", "hi"}}));
        EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1")))) << status;
        EXPECT_FALSE(run(delivery()->authorizedSmsForStream(QStringLiteral("u1"), QStringLiteral("m-7"))))
            << status;
    }
    // Two statuses with two questions each make 4 requests. The redirect was therefore followed,
    // and it was the answer that was refused.
    EXPECT_EQ(elsewhere.count("GET", kPath), 4);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(NotificationDeliveryTest, SigningOutWhileAskingRefusesAGrant) {
    ScriptedResponse slow = ScriptedResponse::json(200, {{"allowed", true}});
    slow.delayMs = 150;
    service.on("GET", kPath, slow);
    // The user id disappears at 30 ms, while the answer is held back for 150 ms. The checks before
    // the request have passed by then, so only the session check after the answer can catch it.
    QTimer::singleShot(30, [this]() { secure->values.remove(auth_keys::userId); });
    EXPECT_FALSE(run(delivery()->allows(QStringLiteral("job_status"), QStringLiteral("u1"))));
    EXPECT_EQ(service.count("GET", kPath), 1);
}

TEST_F(NotificationDeliveryTest, RingApprovalUsesTheRingChannelAndTheServiceReceipt) {
    // The payload has neither user nor kind, so the stream owner "u1" and the default
    // "call_incoming" fill them in.
    const auto target = IncomingRingTarget::from({{"device_id", "dev-1"}, {"presentation_receipt", "r0"}},
                                                 QStringLiteral("u1"));
    ASSERT_TRUE(target.has_value());
    // One answer for each of the three approvals below: a new receipt replaces "r0", a missing one
    // keeps "r0", and the number 5 throws.
    service.onSequence("GET", kPath,
                       {ScriptedResponse::json(200, {{"allowed", true}, {"presentation_receipt", "r1"}}),
                        ScriptedResponse::json(200, {{"allowed", true}}),
                        ScriptedResponse::json(200, {{"allowed", true}, {"presentation_receipt", 5}})});
    const auto approved = run(target->approved(delivery()));
    ASSERT_TRUE(approved.has_value());
    EXPECT_EQ(approved->presentationReceipt, QStringLiteral("r1"));
    EXPECT_EQ(service.requests("GET", kPath)[0].queryValue("channel"), "in_app_call");
    EXPECT_EQ(service.requests("GET", kPath)[0].queryValue("kind"), "call_incoming");
    EXPECT_EQ(run(target->approved(delivery()))->presentationReceipt, QStringLiteral("r0"))
        << "without a receipt in the answer the offer's own is kept";
    // The grant itself is valid; the exception comes from reading the receipt after the delivery
    // has returned its answer.
    EXPECT_THROW(run(target->approved(delivery())), JsonTypeError);
}

TEST(IncomingRingTargetTest, FromAnOfferPayload) {
    const auto owner = std::optional<QString>(QStringLiteral("u1"));
    struct Case {
        const char* name;
        Json payload;
        std::optional<QString> owner;
        std::optional<IncomingRingTarget> expected;
    };
    // The owner acts both as a default and as a limit: user "u2" is refused beside owner "u1" but
    // accepted when no owner is passed. Null members count as missing, while an empty user or
    // device gives no target.
    const std::vector<Case> cases = {
        {"owner fills a missing user",
         {{"device_id", "d"}},
         owner,
         IncomingRingTarget{"u1", "d", "call_incoming", {}}},
        {"matching user",
         {{"device_id", "d"}, {"user_id", "u1"}},
         owner,
         IncomingRingTarget{"u1", "d", "call_incoming", {}}},
        {"user differs from owner", {{"device_id", "d"}, {"user_id", "u2"}}, owner, std::nullopt},
        {"no owner passed",
         {{"device_id", "d"}, {"user_id", "u2"}},
         std::nullopt,
         IncomingRingTarget{"u2", "d", "call_incoming", {}}},
        {"null user is absent",
         {{"device_id", "d"}, {"user_id", nullptr}},
         owner,
         IncomingRingTarget{"u1", "d", "call_incoming", {}}},
        {"null kind is absent",
         {{"device_id", "d"}, {"notification_kind", nullptr}},
         owner,
         IncomingRingTarget{"u1", "d", "call_incoming", {}}},
        {"no user at all", {{"device_id", "d"}}, std::nullopt, std::nullopt},
        {"empty user", {{"device_id", "d"}, {"user_id", ""}}, std::nullopt, std::nullopt},
        {"no device", Json::object(), owner, std::nullopt},
        {"empty device", {{"device_id", ""}}, owner, std::nullopt},
        {"reminder",
         {{"device_id", "d"}, {"notification_kind", "call_reminder"}},
         owner,
         IncomingRingTarget{"u1", "d", "call_reminder", {}}},
        {"other kind", {{"device_id", "d"}, {"notification_kind", "sms_received"}}, owner, std::nullopt},
        {"receipt",
         {{"device_id", "d"}, {"presentation_receipt", "r"}},
         owner,
         IncomingRingTarget{"u1", "d", "call_incoming", QStringLiteral("r")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncomingRingTarget::from(c.payload, c.owner), c.expected) << c.name;
    }
    // Device and owner are valid, so parsing gets as far as the receipt, whose number is an error
    // and not merely an unusable offer.
    EXPECT_THROW(IncomingRingTarget::from({{"device_id", "d"}, {"presentation_receipt", 1}}, owner),
                 JsonTypeError);

    // Without a receipt the member is left out altogether and not written as null; comparing the
    // whole object proves this.
    EXPECT_EQ((IncomingRingTarget{"u1", "d", "call_incoming", {}}.metadata()),
              (Json{{"user_id", "u1"}, {"device_id", "d"}, {"notification_kind", "call_incoming"}}));
    EXPECT_EQ((IncomingRingTarget{"u1", "d", "call_reminder", QStringLiteral("r")}
                   .metadata()["presentation_receipt"]),
              "r");
}

} // namespace
} // namespace velquin
