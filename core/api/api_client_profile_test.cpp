/*
 * Runs the profile, device and account-security calls of ApiClient against a scripted service and
 * checks what they send and what they make of the answer. The table handed to checkRows covers the
 * plain request and answer of an endpoint in one row; the other tests take answers that are empty,
 * malformed or refused. Those script an answer with service.on, drive the coroutine with run, then
 * look at the result, the stored preferences or the recorded requests. A later service.on for the
 * same method and path replaces the answer while recorded requests add up, so the order of steps
 * matters.
 */
#include "core/api/api_client_endpoint_test_support.h"
#include "core/utils/format_exception.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

using ProfileEndpointsTest = EndpointTest;

// Row paths leave out the /api/v1 prefix that service.on needs in the tests below. Calls that
// return nothing are marked Shape::nothing, and the Shape::custom rows here bring their own answer
// and the value expected from it. A new endpoint needs a row with its exact body, since extra or
// missing keys are a mismatch.
TEST_F(ProfileEndpointsTest, EveryRowSendsItsRequestAndReadsItsAnswer) {
    // Shared by the read and the write row, as both take their result from the same key.
    const Json meetingAudio{{"include_computer_audio", true}};
    checkRows({
        {.name = "getProfile", .call = ENDPOINT_CALL(getProfile()), .method = "GET", .path = "/me/profile"},
        {.name = "updateProfile",
         .call = ENDPOINT_VOID_CALL(updateProfile(Json::parse(R"({"full_name":"Ada"})"))),
         .method = "POST",
         .path = "/me/profile",
         .body = Json{{"full_name", "Ada"}},
         .shape = Shape::nothing},
        {.name = "deleteAvatar",
         .call = ENDPOINT_VOID_CALL(deleteAvatar()),
         .method = "DELETE",
         .path = "/me/profile/avatar",
         .shape = Shape::nothing},
        {.name = "registerDevice",
         .call = ENDPOINT_CALL(registerDevice("de-DE", "dev-1", "en-US", "production")),
         .method = "PUT",
         .path = "/me/device",
         .body = Json{{"device_id", "dev-1"},
                      {"platform", "windows"},
                      {"push_env", "production"},
                      {"app_locale", "de-DE"},
                      {"app_locale_rule", "ui"},
                      {"os_locale", "en-US"}}},
        {.name = "updateDeviceTokens",
         .call = ENDPOINT_CALL(updateDeviceTokens("de-DE", "dev-1", "en-US")),
         .method = "PUT",
         .path = "/me/device/tokens",
         .body = Json{{"device_id", "dev-1"},
                      {"app_locale", "de-DE"},
                      {"app_locale_rule", "ui"},
                      {"os_locale", "en-US"}}},
        {.name = "listDevices", .call = ENDPOINT_CALL(listDevices()), .method = "GET", .path = "/me/devices"},
        {.name = "checkDeviceSpace",
         .call = ENDPOINT_CALL(checkDeviceSpace()),
         .method = "POST",
         .path = "/me/devices/check-space"},
        {.name = "removeDevice",
         .call = ENDPOINT_CALL(removeDevice("dev-2")),
         .method = "DELETE",
         .path = "/me/devices/dev-2"},
        {.name = "updateDeviceNotifications",
         .call = ENDPOINT_VOID_CALL(updateDeviceNotifications("dev-2", true)),
         .method = "PATCH",
         .path = "/me/devices/dev-2/notifications",
         .body = Json{{"muted", true}},
         .shape = Shape::nothing},
        {.name = "getDeviceMeetingComputerAudio",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             const auto value = co_await api.getDeviceMeetingComputerAudio("u1");
             // The text "none" keeps an absent value apart from false, which a plain conversion to
             // a boolean would lose.
             co_return value ? Json(*value) : Json("none");
         },
         .method = "GET",
         .path = "/me/device/meeting-audio",
         .headers = {{"x-expected-user-id", "u1"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, meetingAudio),
         .expected = true},
        {.name = "updateDeviceMeetingComputerAudio",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // With onlyIfUnset false the row expects the plain key; the if_unset key is checked
             // in MeetingAudioReadsTheValueInForce.
             co_return co_await api.updateDeviceMeetingComputerAudio("u1", false, true);
         },
         .method = "PATCH",
         .path = "/me/device/meeting-audio",
         .body = Json{{"include_computer_audio", true}},
         .headers = {{"x-expected-user-id", "u1"}},
         .shape = Shape::custom,
         .answer = ScriptedResponse::json(200, meetingAudio),
         .expected = true},
        {.name = "getDailyCodeStatus",
         .call = ENDPOINT_CALL(getDailyCodeStatus()),
         .method = "GET",
         .path = "/me/daily-code"},
        {.name = "setupDailyCode",
         .call = ENDPOINT_CALL(setupDailyCode("c2VjcmV0")),
         .method = "POST",
         .path = "/me/daily-code",
         .body = Json{{"secret", "c2VjcmV0"}}},
        {.name = "setCustomPassword",
         .call = ENDPOINT_CALL(setCustomPassword(30, "pw-1")),
         .method = "POST",
         .path = "/me/custom-password",
         .body = Json{{"password", "pw-1"}, {"expiration_days", 30}}},
        {.name = "deleteCustomPassword",
         .call = ENDPOINT_CALL(deleteCustomPassword()),
         .method = "DELETE",
         .path = "/me/custom-password"},
        {.name = "getDeletionStatus",
         .call = ENDPOINT_CALL(getDeletionStatus()),
         .method = "GET",
         .path = "/auth/account/deletion-status"},
        {.name = "cancelDeletion",
         .call = ENDPOINT_VOID_CALL(cancelDeletion()),
         .method = "POST",
         .path = "/auth/account/cancel-deletion",
         .shape = Shape::nothing},
        {.name = "getWorkflowReadiness",
         .call = [](ApiClient& api) -> QCoro::Task<Json> {
             // The row compares the body alone; the answer time that comes with it is not looked
             // at here.
             WorkflowReadinessAnswer answer = co_await api.getWorkflowReadiness();
             co_return answer.body;
         },
         .method = "GET",
         .path = "/me/workflows/readiness"},
        {.name = "listRecentNotifications",
         .call = ENDPOINT_CALL(listRecentNotifications()),
         .method = "GET",
         .path = "/me/notifications/recent",
         .query = {{"limit", "50"}, {"category", "security"}}},
    });
}

// The first step stores "Ada" and the later ones prove that nothing overwrites it, so they rely on
// running after it.
TEST_F(ProfileEndpointsTest, TheProfileNameIsRememberedOnlyWhenItIsANonEmptyText) {
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"id", "u1"}, {"name", "Ada"}}));
    EXPECT_EQ(run(api().getProfile())["name"], "Ada");
    EXPECT_EQ(prefs->value(QStringLiteral("user_display_name")).toString(), QStringLiteral("Ada"));

    // An empty name and an absent one are both valid answers: the profile comes back unchanged and
    // the stored name stays.
    for (const Json& answer : {Json{{"name", ""}}, Json{{"id", "u1"}}}) {
        service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, answer));
        EXPECT_EQ(run(api().getProfile()), answer);
        EXPECT_EQ(prefs->value(QStringLiteral("user_display_name")).toString(), QStringLiteral("Ada"));
    }
    // A number is not treated as a missing name. The call throws, and it does so before the
    // preference is written.
    service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"name", 7}}));
    EXPECT_THROW(run(api().getProfile()), JsonTypeError);
    EXPECT_EQ(prefs->value(QStringLiteral("user_display_name")).toString(), QStringLiteral("Ada"));
}

TEST_F(ProfileEndpointsTest, ADeviceRemovalAnsweredWithoutABodyIsDone) {
    service.on("DELETE", "/api/v1/me/devices/dev-2", ScriptedResponse::text(204, ""));
    EXPECT_EQ(run(api().removeDevice(QStringLiteral("dev-2"))), Json::object());
    // A JSON text is a body, so the shortcut for empty answers doesn't apply and the object check
    // refuses it.
    service.on("DELETE", "/api/v1/me/devices/dev-2", ScriptedResponse::json(200, "removed"));
    EXPECT_THROW(run(api().removeDevice(QStringLiteral("dev-2"))), JsonTypeError);
}

TEST_F(ProfileEndpointsTest, FirstRunPreferencesAreNormalisedAndCheckedBeforeSending) {
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
    // liveCallNotes has to turn into calling in the list and in the primary alike. The input names
    // sms first, yet calling is expected first, so the order is that of normalize and not the
    // caller's.
    run(api().updateFirstRunPreferences({VelquinCapability::sms, VelquinCapability::liveCallNotes},
                                        VelquinCapability::liveCallNotes));
    const auto sent = service.requests("POST", "/api/v1/me/profile");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json(), (Json{{"preferred_capabilities", {"calling", "sms"}},
                                    {"primary_capability", "calling"},
                                    {"first_run_outcomes_version", 1}}));

    // The set holds sms alone, so aiAssistant as primary must be refused. The try block is used
    // instead of EXPECT_THROW because the exception's name and message are checked too.
    try {
        run(api().updateFirstRunPreferences({VelquinCapability::sms}, VelquinCapability::aiAssistant));
        ADD_FAILURE() << "a primary capability outside the set was accepted";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.name(), QStringLiteral("primaryCapability"));
        EXPECT_EQ(e.message(), QStringLiteral("must be included in preferredCapabilities"));
    }
    // Still the one request from the first half, which shows that the refused call sent nothing.
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 1);
}

TEST_F(ProfileEndpointsTest, MeetingAudioReadsTheValueInForce) {
    service.on("GET", "/api/v1/me/device/meeting-audio", ScriptedResponse::json(200, Json::object()));
    EXPECT_EQ(run(api().getDeviceMeetingComputerAudio("u1")), std::nullopt)
        << "absent is no value, not false";
    // A 200 with no body at all counts as no value, the same as an object without the key.
    service.on("GET", "/api/v1/me/device/meeting-audio", ScriptedResponse::text(200, ""));
    EXPECT_EQ(run(api().getDeviceMeetingComputerAudio("u1")), std::nullopt);
    // A value of the wrong type is an error, not an absent value.
    service.on("GET", "/api/v1/me/device/meeting-audio",
               ScriptedResponse::json(200, {{"include_computer_audio", "yes"}}));
    EXPECT_THROW(run(api().getDeviceMeetingComputerAudio("u1")), JsonTypeError);

    // The call asks for true and the service answers false, so the result can't be an echo of the
    // argument.
    service.on("PATCH", "/api/v1/me/device/meeting-audio",
               ScriptedResponse::json(200, {{"include_computer_audio", false}}));
    EXPECT_FALSE(run(api().updateDeviceMeetingComputerAudio("u1", true, true)));
    // Comparing the whole body also proves that the plain key is not sent next to the if_unset
    // one.
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/device/meeting-audio")[0].json(),
              (Json{{"include_computer_audio_if_unset", true}}));

    // The same empty object that means "no value" on the read is a failure on the write, because
    // the change is not confirmed.
    service.on("PATCH", "/api/v1/me/device/meeting-audio", ScriptedResponse::json(200, Json::object()));
    try {
        run(api().updateDeviceMeetingComputerAudio("u1", false, true));
        ADD_FAILURE() << "an unconfirmed value was accepted";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Device meeting audio preference not confirmed"));
    }
}

TEST_F(ProfileEndpointsTest, TheAvatarIsUploadedAsOneFilePartAndAMissingFileSendsNothing) {
    service.on("POST", "/api/v1/me/profile/avatar",
               ScriptedResponse::json(200, {{"avatar_url", "https://x/a.png"}}));
    // The text is no valid PNG, so the image/png expected below can't have been found by looking
    // at the content.
    const QString path = writeTempFile(QStringLiteral("me.png"), QByteArray("PNG-bytes"));
    EXPECT_EQ(run(api().uploadAvatar(path))["avatar_url"], "https://x/a.png");
    const auto sent = service.requests("POST", "/api/v1/me/profile/avatar");
    ASSERT_EQ(sent.size(), 1u);
    const std::string type = sent[0].header("content-type").value_or("");
    // rfind with position 0 tests for a prefix. Equality wouldn't do, since a multipart content
    // type also carries its boundary after the media type.
    EXPECT_EQ(type.rfind("multipart/form-data", 0), 0u) << type;
    EXPECT_EQ(onlyPart(sent[0]), (Json{{"name", "file"},
                                       {"filename", "me.png"},
                                       {"content_type", "image/png"},
                                       {"content", "PNG-bytes"}}));

    // The path lies in the temporary directory, but no file was written there.
    EXPECT_THROW(run(api().uploadAvatar(tempDir.filePath(QStringLiteral("missing.png")))), UploadFileError);
    // The count stays at the one upload above, so the failure came before anything was sent.
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile/avatar"), 1);
}

} // namespace
} // namespace velquin
