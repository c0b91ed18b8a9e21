/*
 * Checks how a call's audio processing is chosen per platform, turned into capture constraints,
 * read back from the running call and reported. The table tests run their rows under a trace, so a
 * failure names the row. The policy, constraint and readback tests are plain calls with fixed
 * input. The report test replaces the global clock and the sink of the shared reporter, and has to
 * take that sink out again itself.
 */
#include "core/calling/call_audio_processing.h"

#include "core/utils/clock.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

// Gives the first value under the key. A missing key gives an invalid QVariant, whose toString()
// is empty and whose toBool() is false, so the expectations below fail on an absent field.
QVariant field(const LogPayload& payload, const char* key) {
    for (const auto& [k, v] : payload) {
        if (k == QLatin1String(key)) {
            return v;
        }
    }
    return {};
}

TEST(CallAudioProcessingTest, PolicyByPlatform) {
    // The entry names no manufacturer, so the model pattern decides alone. " pixel 7 Pro " falls
    // under "Pixel 7*" once trimmed and compared without case; "Pixel 6" does not.
    const std::vector<AudioEffectDenylistEntry> denylist{{std::nullopt, "Pixel 7*"}};
    struct Row {
        const char* name;
        CallAudioPlatform platform;
        std::optional<CallAudioDevice> device;
        CallAudioProcessor processor;
        // Listed apart because they can differ: a denylisted Android device forces aec and ns to
        // software but leaves agc automatic.
        CallAudioMode aec, ns, agc;
        const char* reason;
    } rows[] = {
        {"windows", CallAudioPlatform::windows, std::nullopt, CallAudioProcessor::software,
         CallAudioMode::software, CallAudioMode::software, CallAudioMode::software,
         "windows_webrtc_software"},
        {"ios", CallAudioPlatform::ios, std::nullopt, CallAudioProcessor::platformPreferred,
         CallAudioMode::automatic, CallAudioMode::automatic, CallAudioMode::platform, "ios_vpio"},
        {"android denylisted", CallAudioPlatform::android, CallAudioDevice{"Google", " pixel 7 Pro "},
         CallAudioProcessor::software, CallAudioMode::software, CallAudioMode::software,
         CallAudioMode::automatic, "android_denylisted_builtin_effects"},
        {"android other", CallAudioPlatform::android, CallAudioDevice{"Google", "Pixel 6"},
         CallAudioProcessor::platformPreferred, CallAudioMode::automatic, CallAudioMode::automatic,
         CallAudioMode::automatic, "android_builtin_preferred"},
        {"web", CallAudioPlatform::web, std::nullopt, CallAudioProcessor::browser, CallAudioMode::automatic,
         CallAudioMode::automatic, CallAudioMode::automatic, "web_browser"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto p = selectCallAudioProcessing(row.platform, denylist, row.device);
        EXPECT_EQ(p.processor, row.processor);
        EXPECT_EQ(p.aecMode, row.aec);
        EXPECT_EQ(p.nsMode, row.ns);
        EXPECT_EQ(p.agcMode, row.agc);
        EXPECT_EQ(p.apReason, QString::fromLatin1(row.reason));
        EXPECT_TRUE(p.hpfRequested);
        // iOS and web have no initial defaults; the Windows row and both Android rows must have
        // them, denylisted or not.
        EXPECT_EQ(p.initializeDefaults().has_value(),
                  row.platform != CallAudioPlatform::ios && row.platform != CallAudioPlatform::web);
    }
    const auto windows = CallAudioProcessing::policy();
    EXPECT_EQ(field(windows.toLogFields(), "ap_reason").toString(),
              QStringLiteral("windows_webrtc_software"));
    EXPECT_EQ(field(windows.toLogFields(), "hpf_requested").toBool(), true);
}

TEST(CallAudioProcessingTest, DenylistMatching) {
    // An entry without a manufacturer is decided by the model. A named manufacturer has to match
    // as well, so "Other" fails although its model is equal.
    struct Row {
        AudioEffectDenylistEntry entry;
        CallAudioDevice device;
        bool matches;
    } rows[] = {
        {{std::nullopt, "SM-G9*"}, {"anyone", " sm-g998b "}, true},
        {{std::nullopt, "SM-G9*"}, {"anyone", "SM-A50"}, false},
        {{QStringLiteral("Samsung"), "SM-A50"}, {" SAMSUNG ", "sm-a50"}, true},
        {{QStringLiteral("Samsung"), "SM-A50"}, {"Other", "SM-A50"}, false},
        {{QStringLiteral(" Samsung"), "SM-A50"}, {"Samsung", "SM-A50"}, false}, // the entry is not trimmed
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry.model.toStdString() + " / " + row.device.model.toStdString());
        EXPECT_EQ(row.entry.matches(row.device), row.matches);
    }
}

TEST(CallAudioProcessingTest, ConstraintsCarryTheModes) {
    // The extras hold one new key and one the policy also sets, to show both adding and replacing.
    // Only the top-level echoCancellation is replaced; the mode under "mandatory" stays
    // "software".
    const Json c = buildCallAudioConstraints(
        CallAudioProcessing::policy(), Json{{"sampleRate", {{"ideal", 48000}}}, {"echoCancellation", false}});
    EXPECT_EQ(jsonMember(c, "echoCancellation"), false) << "an extra replaces the default";
    EXPECT_EQ(jsonMember(c, "noiseSuppression"), true);
    EXPECT_EQ(jsonMember(jsonMember(c, "sampleRate"), "ideal"), 48000);
    EXPECT_EQ(jsonMember(jsonMember(c, "mandatory"), "echoCancellationMode"), "software");
    // The value is the text "true", not a boolean, so a change of its type fails here.
    EXPECT_EQ(jsonMember(jsonMember(c, "mandatory"), "googHighpassFilter"), "true");
    const Json web = buildCallAudioConstraints(selectCallAudioProcessing(CallAudioPlatform::web));
    EXPECT_FALSE(web.contains("mandatory"));
}

TEST(CallAudioProcessingTest, ReadbackProblems) {
    struct Row {
        const char* name;
        // The state may be partial: "all software" gives no autoGainControl and still ends in
        // "none".
        Json state;
        const char* problems;
        // An invalid QVariant means no verdict: without initialisation or readback the check
        // neither passes nor fails.
        QVariant ok;
        // Unknown modes make ap_ok false but do not ask for the fallback; the row with one effect
        // off and another stacked does.
        bool fallback;
    } rows[] = {
        {"not initialised", Json{{"initialized", false}}, "not_initialized", QVariant(), false},
        {"no readback", Json{{"readbackSupported", false}}, "no_readback", QVariant(), false},
        {"off and stacked",
         Json{{"echoCancellation", {{"effective", "disabled"}}},
              {"noiseSuppression", {{"effective", "softwareAndPlatform"}}},
              {"autoGainControl", {{"effective", "software"}}}},
         "aec_off,ns_stacked", false, true},
        {"all software",
         Json{{"echoCancellation", {{"effective", "software"}}},
              {"noiseSuppression", {{"effective", "platform"}}}},
         "none", true, false},
        {"unknown modes", Json::object(), "aec_unknown,ns_unknown", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = AudioProcessingReadback::fromState(row.state, CallAudioPlatform::windows);
        EXPECT_EQ(r.fields.value("ap_problems").toString(), QString::fromLatin1(row.problems));
        EXPECT_EQ(r.fields.value("ap_ok"), row.ok);
        EXPECT_EQ(r.needsSoftwareFallback(), row.fallback);
    }
    // Without readback the effective mode is unknown, but the request is not: an effect that was
    // asked to be off is logged as such.
    const auto unsupported = AudioProcessingReadback::fromState(
        Json{{"readbackSupported", false}, {"echoCancellation", {{"requested", {{"enabled", false}}}}}},
        CallAudioPlatform::windows);
    EXPECT_EQ(unsupported.fields.value("aec").toString(), QStringLiteral("disabled_requested"));
    EXPECT_EQ(unsupported.fields.value("ap_readback"), QVariant(false));
}

TEST(CallAudioProcessingTest, OneReportPerCallTwoSecondsAfterItConnects) {
    ManualClock clock;
    // Declared after clock, so it is destroyed first and the override ends before its clock is
    // gone.
    ScopedClockOverride useClock{clock};
    // Lets the reporter's wait pass on the manual clock, so run() needs no two real seconds.
    clock.setAutoAdvance(true);
    auto& reporter = CallAudioProcessingReporter::instance();
    std::vector<LogPayload> reports;
    // The reporter is a shared instance and this lambda refers to a local vector. The sink is
    // removed before the ASSERT below, which may return early and would otherwise leave a dangling
    // reference behind.
    reporter.setSinkForTests([&](bool, const LogPayload& fields) { reports.push_back(fields); });
    const auto source = [] { return std::optional(CallAudioReportTarget{QStringLiteral("rep-1"), true}); };
    const auto read = []() -> QCoro::Task<Json> {
        co_return Json{{"echoCancellation", {{"effective", "software"}}},
                       {"noiseSuppression", {{"effective", "software"}}}};
    };
    testing::run(reporter.reportCallStart(source, read));
    testing::run(reporter.reportCallStart(source, read)); // reconnected: still one report
    // There is no target to report on, so nothing may reach the sink; the count of one covers this
    // run too.
    testing::run(reporter.reportCallStart([] { return std::optional<CallAudioReportTarget>(); }, read));
    reporter.setSinkForTests({});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(field(reports[0], "call_kind").toString(), QStringLiteral("pstn"));
    EXPECT_EQ(field(reports[0], "ap_problems").toString(), QStringLiteral("none"));
    EXPECT_EQ(clock.scheduledDelays().front(), 2000);
}

} // namespace
} // namespace velquin
