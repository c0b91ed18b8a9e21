/*
 * Drives runMeetingRecorderLaunch() with scripted steps in place of dialogs, providers and the
 * calling engine. ScriptedLaunch supplies the steps, writes each call into one log and answers
 * from values set beforehand, so a launch is judged by comparing the log with the expected order.
 * The table test covers launches that run straight through; the two others hold the access dialog
 * open with a gate and then launch again or destroy the widget.
 */
#include "features/build/meeting_recorder_launcher.h"

#include "core/api/http_types.h"
#include "core/calling/voip_call_flow.h"
#include "core/models/prepaid_refusal.h"
#include "core/utils/async_wait.h"
#include "tools/testing/test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace velquin {
namespace {

using testing::waitUntil;

// Every step of a launch scripted, logged in order; the access dialog
// answers from a queue and can be held open.
struct ScriptedLaunch {
    std::optional<bool> saved = false; // none: the read fails
    bool readFailedAnswer = false;
    bool ready = true;
    bool consent = true;
    // Answers are used up from the front, but the last one stays: {false, true} gives false, then
    // true from there on, and {false} refuses every time.
    std::deque<bool> startable{true};
    // What each start does, in turn: nothing, or throws.
    std::deque<std::exception_ptr> starts;
    // Taken one per dialog; an empty queue answers with none, which the launcher treats as cancel.
    std::deque<std::optional<bool>> accessAnswers;
    // When set, the access step waits on it after logging, which keeps the dialog open until the
    // test calls finish().
    std::shared_ptr<Completion> accessGate;
    QStringList log;

    // The steps capture this object, so the script has to outlive the launch that uses them.
    MeetingRecorderLaunchParts parts() {
        MeetingRecorderLaunchParts p;
        p.savedSetting = [this]() -> QCoro::Task<bool> {
            log << QStringLiteral("saved");
            if (!saved) {
                throw std::runtime_error("Audio preference unconfirmed");
            }
            co_return *saved;
        };
        p.readFailed = [this]() -> QCoro::Task<bool> {
            log << QStringLiteral("readFailed");
            co_return readFailedAnswer;
        };
        p.workflowReady = [this]() -> QCoro::Task<bool> {
            log << QStringLiteral("ready");
            co_return ready;
        };
        p.responsibilityAccepted = [this]() -> QCoro::Task<bool> {
            log << QStringLiteral("consent");
            co_return consent;
        };
        p.canStart = [this](bool audio) -> QCoro::Task<bool> {
            log << QStringLiteral("canStart(%1)").arg(audio);
            const bool answer = startable.empty() ? true : startable.front();
            if (startable.size() > 1) {
                startable.pop_front();
            }
            co_return answer;
        };
        p.start = [this](bool audio) -> QCoro::Task<void> {
            log << QStringLiteral("start(%1)").arg(audio);
            if (!starts.empty()) {
                // Popped before it is thrown, so a failure happens once and the next start finds
                // the following entry or succeeds. A null entry also means success.
                std::exception_ptr next = starts.front();
                starts.pop_front();
                if (next) {
                    std::rethrow_exception(next);
                }
            }
            co_return;
        };
        p.access = [this](bool audio, bool captureFailed) -> QCoro::Task<std::optional<bool>> {
            log << QStringLiteral("access(%1,%2)").arg(audio).arg(captureFailed);
            if (accessGate) {
                co_await waitFor(accessGate);
            }
            std::optional<bool> answer;
            if (!accessAnswers.empty()) {
                answer = accessAnswers.front();
                accessAnswers.pop_front();
            }
            co_return answer;
        };
        p.startFailed = [this] { log << QStringLiteral("startFailed"); };
        return p;
    }
};

// Runs one launch to its end with a fresh flag and a living widget, and returns the log. The flag
// check covers each table row, so a path that left active set would show up there.
QStringList launch(ScriptedLaunch& script, std::optional<bool> computerAudio = std::nullopt) {
    QWidget context;
    auto state = std::make_shared<RecorderLaunch>();
    testing::run(runMeetingRecorderLaunch(&context, state, script.parts(), computerAudio));
    EXPECT_FALSE(state->active) << "cleared however the launch ends";
    return script.log;
}

// What the service answers a paid start it refuses for want of credits.
std::exception_ptr paidRefusal() {
    http::Response response;
    // The launcher is expected to recognise this failure through callStartErrorNeedsOwnMessage()
    // and stay quiet, so the last table row ends without startFailed.
    response.statusCode = 402;
    response.body = Json{{"code", "insufficient_credits"}};
    return std::make_exception_ptr(
        http::HttpFailure(http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("HTTP")));
}

TEST(MeetingRecorderLauncherTest, EachWayALaunchEnds) {
    struct Row {
        const char* name;
        std::function<void(ScriptedLaunch&)> script;
        std::optional<bool> computerAudio;
        QStringList expected;
    };
    // Splits on single spaces, which is why log entries such as access(0,0) contain none.
    const auto s = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    const std::vector<Row> rows = {
        {"the saved setting starts", [](ScriptedLaunch& l) { l.saved = true; }, std::nullopt,
         s("saved ready consent canStart(1) start(1)")},
        {"a given setting is not read", [](ScriptedLaunch&) {}, true,
         s("ready consent canStart(1) start(1)")},
        {"unreadable: cancel ends", [](ScriptedLaunch& l) { l.saved.reset(); }, std::nullopt,
         s("saved readFailed")},
        {"unreadable: microphone only goes on without computer audio",
         [](ScriptedLaunch& l) {
             l.saved.reset();
             l.readFailedAnswer = true;
         },
         std::nullopt, s("saved readFailed ready consent canStart(0) start(0)")},
        {"not ready", [](ScriptedLaunch& l) { l.ready = false; }, false, s("ready")},
        {"consent refused", [](ScriptedLaunch& l) { l.consent = false; }, false, s("ready consent")},
        {"denied, then fixed in the dialog: asked again before the start",
         [](ScriptedLaunch& l) {
             // The given setting is false. The first check fails, the dialog answers true, and
             // that answer replaces the setting: the second check and the start both run with 1.
             l.startable = {false, true};
             l.accessAnswers = {true};
         },
         false, s("ready consent canStart(0) access(0,0) canStart(1) start(1)")},
        {"the dialog cancelled", [](ScriptedLaunch& l) { l.startable = {false}; }, true,
         s("ready consent canStart(1) access(1,0)")},
        {"a capture failure passes the dialog once, retried with the same setting",
         [](ScriptedLaunch& l) {
             // The one queued failure hits the first start(1). The check is repeated and passes,
             // yet the dialog still opens with captureFailed as 1; its answer true leads to a
             // second start(1), which finds the queue empty and succeeds.
             l.starts = {std::make_exception_ptr(MeetingComputerAudioStartFailure())};
             l.accessAnswers = {true};
         },
         true, s("ready consent canStart(1) start(1) canStart(1) access(1,1) canStart(1) start(1)")},
        {"a capture failure, then the microphone alone",
         [](ScriptedLaunch& l) {
             // The same failure, but the answer false turns computer audio off for the following
             // check and start.
             l.starts = {std::make_exception_ptr(MeetingComputerAudioStartFailure())};
             l.accessAnswers = {false};
         },
         true, s("ready consent canStart(1) start(1) canStart(1) access(1,1) canStart(0) start(0)")},
        {"an engine that cannot start now ends silently", [](ScriptedLaunch&) {}, false,
         s("ready consent canStart(0) start(0)")},
        {"any other failure says so",
         [](ScriptedLaunch& l) { l.starts = {std::make_exception_ptr(std::runtime_error("engine"))}; }, false,
         s("ready consent canStart(0) start(0) startFailed")},
        {"a refused paid start leaves it to the engine's notice",
         [](ScriptedLaunch& l) { l.starts = {paidRefusal()}; }, false,
         s("ready consent canStart(0) start(0)")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedLaunch script;
        row.script(script);
        EXPECT_EQ(launch(script, row.computerAudio), row.expected);
    }
}

TEST(MeetingRecorderLauncherTest, ASecondTapWhileTheDialogIsOpenDoesNothing) {
    ScriptedLaunch script;
    script.startable = {false, true};
    script.accessAnswers = {false};
    script.accessGate = std::make_shared<Completion>();
    auto state = std::make_shared<RecorderLaunch>();
    QWidget context;
    bool firstDone = false;
    // A lambda coroutine without captures: the closure is a temporary gone after this statement,
    // while parameters are kept in the coroutine frame and stay valid across suspensions.
    auto first = [](QWidget* c, std::shared_ptr<RecorderLaunch> s, MeetingRecorderLaunchParts p,
                    bool* done) -> QCoro::Task<void> {
        co_await runMeetingRecorderLaunch(c, s, std::move(p), false);
        *done = true;
    }(&context, state, script.parts(), &firstDone);
    ASSERT_TRUE(waitUntil([&] { return script.log.contains(QStringLiteral("access(0,0)")); }));
    EXPECT_TRUE(state->active);

    // Same flag, same log: had the second launch passed the flag, ready would appear twice.
    testing::run(runMeetingRecorderLaunch(&context, state, script.parts(), true));
    EXPECT_EQ(script.log.count(QStringLiteral("ready")), 1) << "the second tap started nothing";

    // The queued answer false now arrives, the next check gives true, and the launch ends with
    // start(0).
    script.accessGate->finish();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_FALSE(state->active);
    EXPECT_EQ(script.log.last(), QStringLiteral("start(0)"));
    testing::run(std::move(first));
}

TEST(MeetingRecorderLauncherTest, AContextThatGoesEndsTheLaunchAtItsNextStep) {
    ScriptedLaunch script;
    script.startable = {false};
    // An answer that would normally go on to another check. The log ending at access(0,0)
    // therefore comes from the lost widget and not from a cancelled dialog.
    script.accessAnswers = {true};
    script.accessGate = std::make_shared<Completion>();
    auto state = std::make_shared<RecorderLaunch>();
    auto* context = new QWidget;
    bool done = false;
    auto running = [](QWidget* c, std::shared_ptr<RecorderLaunch> s, MeetingRecorderLaunchParts p,
                      bool* finished) -> QCoro::Task<void> {
        co_await runMeetingRecorderLaunch(c, s, std::move(p), false);
        *finished = true;
    }(context, state, script.parts(), &done);
    ASSERT_TRUE(waitUntil([&] { return script.log.contains(QStringLiteral("access(0,0)")); }));
    delete context;
    script.accessGate->finish();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(script.log.last(), QStringLiteral("access(0,0)")) << "no further step, no notice";
    EXPECT_FALSE(state->active);
    testing::run(std::move(running));
}

} // namespace
} // namespace velquin
