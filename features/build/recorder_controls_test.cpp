/*
 * Checks the recorder's access block from the inside out. Table tests feed loading, read and
 * failed answers into the pure functions and compare the derived values and action labels. The
 * widget tests then script the platform's answers through a shared channel double, press buttons
 * found by object name, and wait on the event loop until the rebuilt block shows the result. The
 * last tests run the access dialog as a task and check the setting it hands back. Widget and tests
 * share one container, so invalidating a provider here makes the block read again.
 */
#include "features/build/recorder_controls.h"

#include "core/widgets/app_list_tile.h"
#include "features/build/recorder_test_support.h"
#include "features/build/workflow_test_support.h"
#include "l10n/app_localizations.h"

#include <QPushButton>

namespace velquin {
namespace {

using M = RecorderMicrophone;
using A = RecorderComputerAudio;

// Shorthands that keep the tables readable. The type has to be spelled out for loading and failed,
// since no argument gives it away.
template <typename T> AsyncValue<T> loading() {
    return AsyncValue<T>::loading();
}
template <typename T> AsyncValue<T> data(T v) {
    return AsyncValue<T>::data(v);
}
// A failure carrying a real exception; the tests look at the state and not at the message.
template <typename T> AsyncValue<T> failed() {
    return AsyncValue<T>::failure(std::make_exception_ptr(std::runtime_error("x")));
}

// One input triple per row, with the derived fields it must give. Comparing neighbouring rows
// shows the rule: an allowed microphone, failed audio and a wanted choice start with false in both
// cases, but microphoneOnly turns true just when showComputerAudio is false, as in the dialog.
TEST(RecorderControlsValuesTest, WhatTheBlockShowsFollowsBothAnswersAndTheChoice) {
    struct Row {
        const char* name;
        AsyncValue<M> mic;
        AsyncValue<A> audio;
        AsyncValue<bool> choice;
        bool showComputerAudio;
        bool ready, available, switchValue;
        // Three outcomes, not two: true, false, or none while the choice itself is loading or
        // failed. None must not be folded into false.
        std::optional<bool> start;
        bool microphoneOnly;
    };
    // Loading and failure are told apart for audio: while it loads, a wanted choice still passes
    // true to the start, but once it has failed the start gets false. The row with loading(true)
    // has a choice that carries its earlier value: the switch keeps showing true although the
    // start setting is none.
    const std::vector<Row> rows = {
        {"all there", data(M::allowed), data(A::available), data(true), true, true, true, true, true, false},
        {"a picker counts as available", data(M::allowed), data(A::picker), data(true), true, true, true,
         true, true, false},
        {"mic loading", loading<M>(), data(A::available), data(false), true, false, true, false, false,
         false},
        {"mic denied", data(M::denied), data(A::available), data(false), true, false, true, false, false,
         false},
        {"no computer audio: the start drops it", data(M::allowed), data(A::unavailable), data(true), true,
         true, false, false, false, false},
        {"its read failed: the same", data(M::allowed), failed<A>(), data(true), true, true, false, false,
         false, false},
        {"the dialog says microphone only", data(M::allowed), failed<A>(), data(true), false, true, false,
         false, false, true},
        {"audio still loading passes the choice", data(M::allowed), loading<A>(), data(true), false, true,
         false, false, true, false},
        {"a choice being saved is not settled", data(M::allowed), data(A::available),
         AsyncValue<bool>::loading(true), true, true, true, true, std::nullopt, false},
        {"a failed choice", data(M::allowed), data(A::available), failed<bool>(), true, true, true, false,
         std::nullopt, false},
        {"not wanted, not available", data(M::allowed), data(A::unavailable), data(false), false, true, false,
         false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecorderControlsValues v =
            recorderControlsValues(row.mic, row.audio, row.choice, row.showComputerAudio);
        EXPECT_EQ(v.microphoneReady, row.ready);
        EXPECT_EQ(v.computerAudioAvailable, row.available);
        EXPECT_EQ(v.switchValue, row.switchValue);
        EXPECT_EQ(v.startSetting, row.start);
        EXPECT_EQ(v.microphoneOnly, row.microphoneOnly);
    }
}

// Set up only when the microphone may be used and every answer was read.
TEST(RecorderControlsValuesTest, TheBlockIsSetUpOnlyWhenEverythingItNeedsWasRead) {
    struct Row {
        const char* name;
        AsyncValue<M> mic;
        AsyncValue<A> audio;
        AsyncValue<bool> choice;
        bool setUp;
    };
    // An "unavailable" computer audio is a proper answer, so the block still counts as set up. A
    // failed or loading read is no answer, and setUp stays false even though the microphone is
    // allowed and computer audio is not wanted.
    const std::vector<Row> rows = {
        {"all there", data(M::allowed), data(A::available), data(true), true},
        {"no computer audio to have", data(M::allowed), data(A::unavailable), data(false), true},
        {"the microphone's read failed", failed<M>(), data(A::available), data(false), false},
        {"both reads failed", failed<M>(), failed<A>(), data(false), false},
        {"the computer audio's read failed", data(M::allowed), failed<A>(), data(false), false},
        {"the choice's read failed", data(M::allowed), data(A::available), failed<bool>(), false},
        {"no microphone", data(M::unavailable), data(A::available), data(false), false},
        {"still reading", data(M::allowed), loading<A>(), data(false), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(recorderControlsValues(row.mic, row.audio, row.choice, true).setUp, row.setUp);
    }
}

// None comes back for two different states, allowed and loading, so a missing label alone does not
// mean that the microphone is ready. Restricted, unavailable and failed share the retry label,
// because asking again is what the row offers there.
TEST(RecorderControlsValuesTest, TheMicrophoneRowOffersTheActionThatFitsItsState) {
    const AppLocalizations t(l10n::CatalogueLocale::En);
    const std::vector<std::pair<AsyncValue<M>, std::optional<QString>>> rows = {
        {data(M::allowed), std::nullopt},
        {data(M::undetermined), t.recorderGrantAccess()},
        {data(M::denied), t.commonOpenSettings()},
        {data(M::restricted), t.commonRetry()},
        {data(M::unavailable), t.commonRetry()},
        {failed<M>(), t.commonRetry()},
        {loading<M>(), std::nullopt},
    };
    // These rows have no names, so the index goes into the message to tell which state failed.
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(recorderMicrophoneActionLabel(t, rows[i].first), rows[i].second) << "row " << i;
    }
}

// Puts the real widget on a test page over scripted platform answers. The default script has
// everything allowed and available; a test changes what it needs before or after calling show().
class RecorderControlsTest : public testing::WorkflowScreenTest {
protected:
    void SetUp() override {
        WorkflowScreenTest::SetUp();
        channels.set("microphoneAuthorization", QStringLiteral("allowed"));
        channels.set("testMicrophone", QStringLiteral("allowed"));
        channels.set("computerAudioAvailability", QStringLiteral("available"));
    }
    // The opener is global and may hold a lambda that refers to a finished test's locals, so it is
    // restored here. The widget is deleted before the base class tears down its own part; deleting
    // a null pointer is harmless when a test never called show().
    void TearDown() override {
        setRecorderSettingsOpener({});
        delete controls;
        WorkflowScreenTest::TearDown();
    }
    // The container is set before the widget is shown and built, as the content depends on its
    // providers. The page is the parent, and the pointer is kept for part() and for the teardown.
    RecorderControls* show(RecorderControlsParams params) {
        controls = new RecorderControls(std::move(params), page());
        controls->setContainer(container.get());
        controls->resize(400, 400);
        controls->show();
        controls->ensureBuilt();
        return controls;
    }
    // Looks the child up afresh on every call. A render may replace the widgets, so a pointer kept
    // across a change of answers can be stale. Null means that no child has both this name and the
    // type W, which the tests use to check absence too.
    template <typename W = QPushButton> W* part(const char* name) const {
        return controls ? controls->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    // A failed read counts as settled, since just the loading state is asked about. It speaks of
    // the providers, not of what is drawn, so tests that need a certain widget wait for that as
    // well.
    bool settled() const {
        return testing::waitUntil([&] {
            return controls && !container->read(recorderMicrophoneProvider).isLoading() &&
                   !container->read(recorderComputerAudioProvider).isLoading();
        });
    }

    testing::ScriptedRecorderChannels channels;
    QPointer<RecorderControls> controls;
    const AppLocalizations en{l10n::CatalogueLocale::En};
};

// Takes one widget through three states. After the first, the script is changed and then the
// provider invalidated, because the block shows the answer it already has until a new read is
// made.
TEST_F(RecorderControlsTest, TheMicrophoneRowFixesWhatIsMissingAndReadsBothAgain) {
    // Undetermined: granting runs the real test, whose result the row then shows.
    channels.set("microphoneAuthorization", QStringLiteral("undetermined"));
    RecorderControlsParams params;
    params.onStart = [](std::optional<bool>) {};
    show(params);
    ASSERT_TRUE(settled());
    ASSERT_NE(part("recorder.microphone.action"), nullptr);
    EXPECT_EQ(part("recorder.microphone.action")->text(), en.recorderGrantAccess());
    EXPECT_FALSE(part("recorder.start")->isEnabled());
    // Counted after settling, so that the first read is not taken for the one that follows the
    // click.
    const int audioReads = channels.count("computerAudioAvailability");
    part("recorder.microphone.action")->click();
    // The authorization script still says "undetermined", so the ready mark has to come from the
    // "allowed" of the microphone test.
    ASSERT_TRUE(testing::waitUntil([&] { return part<QWidget>("recorder.microphone.ready") != nullptr; }));
    EXPECT_EQ(channels.count("testMicrophone"), 1);
    EXPECT_GT(channels.count("computerAudioAvailability"), audioReads) << "both answers are read again";
    EXPECT_TRUE(part("recorder.start")->isEnabled());
    EXPECT_EQ(part<QWidget>("recorder.microphone.ready")->accessibleName(), en.workflowReady());

    // Denied: the privacy page, which nothing here opens, so the check failed.
    channels.set("microphoneAuthorization", QStringLiteral("denied"));
    std::vector<QUrl> opened;
    setRecorderSettingsOpener([&](const QUrl& url) {
        opened.push_back(url);
        return false;
    });
    container->invalidate(recorderMicrophoneProvider);
    ASSERT_TRUE(testing::waitUntil([&] {
        return part("recorder.microphone.action") &&
               part("recorder.microphone.action")->text() == en.commonOpenSettings();
    }));
    const int reads = channels.count("microphoneAuthorization");
    part("recorder.microphone.action")->click();
    ASSERT_TRUE(testing::waitUntil([&] { return notices().contains(en.workflowCheckFailed()); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("ms-settings:privacy-microphone"));
    // The counts run through the whole test: the 1 is still the test from the granting step.
    EXPECT_EQ(channels.count("testMicrophone"), 1) << "no test for a denied microphone";
    // The answer is read again even though the page did not open.
    EXPECT_TRUE(testing::waitUntil([&] { return channels.count("microphoneAuthorization") > reads; }));

    // Restricted: the subtitle, and a retry that only reads again.
    channels.set("microphoneAuthorization", QStringLiteral("restricted"));
    container->invalidate(recorderMicrophoneProvider);
    ASSERT_TRUE(testing::waitUntil([&] {
        auto* row = part<AppListTile>("recorder.microphone");
        return row && row->params().subtitle == en.recorderMicRestricted();
    }));
    // Lets the read caused by the invalidation finish first, so that the higher count below
    // belongs to the retry.
    ASSERT_TRUE(settled());
    const int before = channels.count("microphoneAuthorization");
    part("recorder.microphone.action")->click();
    EXPECT_TRUE(testing::waitUntil([&] { return channels.count("microphoneAuthorization") > before; }));
    EXPECT_EQ(channels.count("testMicrophone"), 1);
}

TEST_F(RecorderControlsTest, WhileTheMicrophoneAnswerIsOutTheRowShowsProgressAndTheStartWaits) {
    // Holds the answer back until release(), which keeps the row in its loading state for as long
    // as the checks need.
    channels.hold("microphoneAuthorization");
    std::vector<std::optional<bool>> started;
    RecorderControlsParams params;
    params.onStart = [&](std::optional<bool> setting) { started.push_back(setting); };
    show(params);
    ASSERT_TRUE(testing::waitUntil([&] { return part<QWidget>("recorder.microphone.checking") != nullptr; }));
    EXPECT_EQ(part<QWidget>("recorder.microphone.checking")->accessibleName(), en.workflowChecking());
    EXPECT_FALSE(part("recorder.start")->isEnabled());
    channels.release();
    ASSERT_TRUE(testing::waitUntil([&] { return part("recorder.start")->isEnabled(); }));
    part("recorder.start")->click();
    // No choice was given, so the default of a settled false applies: the start passes false, not
    // none, and one press makes one call.
    EXPECT_EQ(started, (std::vector<std::optional<bool>>{false}));
}

// The params never change here, as the handler just records. What is tested is whether a change
// gets as far as the handler, not whether the switch then moves.
TEST_F(RecorderControlsTest, TheSwitchPassesAChangeOnlyOnAFreshAvailableAnswer) {
    std::vector<bool> changes;
    RecorderControlsParams params;
    params.onComputerAudioChanged = [&](bool on) { changes.push_back(on); };
    show(params);
    ASSERT_TRUE(settled());
    auto* row = part<AppListTile>("recorder.computerAudio");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->switchReacts());

    const int reads = channels.count("computerAudioAvailability");
    // Calls the method directly, so the change is tried even in states where the switch itself
    // would not react.
    controls->changeComputerAudio(true);
    ASSERT_TRUE(testing::waitUntil([&] { return changes.size() == 1; }));
    EXPECT_GT(channels.count("computerAudioAvailability"), reads) << "asked again before the handler";

    // A picker is no promise of capture; nor is a failed answer.
    for (const QVariant& answer : {QVariant(QStringLiteral("picker")), QVariant()}) {
        // For display a picker counts as available, but turning the switch on needs a plain
        // "available". The invalid variant plays the failed answer.
        channels.set("computerAudioAvailability", answer);
        const int asked = channels.count("computerAudioAvailability");
        controls->changeComputerAudio(true);
        ASSERT_TRUE(testing::waitUntil([&] { return channels.count("computerAudioAvailability") > asked; }));
        ASSERT_TRUE(settled());
        // Proving that nothing happens needs a chance for it to happen: the new read is seen, the
        // providers settle, and pending events run before the count is checked. It must still be
        // 1, from the first change.
        QApplication::processEvents();
        EXPECT_EQ(changes.size(), 1u) << answer.toString().toStdString();
    }
    // Now nothing can be captured: the row stays off and disabled and offers a retry.
    ASSERT_TRUE(testing::waitUntil([&] { return part("recorder.computerAudio.retry") != nullptr; }));
    // Fetched again, since the reads in between may have rebuilt the row.
    row = part<AppListTile>("recorder.computerAudio");
    EXPECT_FALSE(row->switchReacts());
    EXPECT_EQ(row->params().switchValue, false);
    // A retry that finds "unavailable" is a real answer and shows as a subtitle, unlike the failed
    // read before it.
    channels.set("computerAudioAvailability", QStringLiteral("unavailable"));
    part("recorder.computerAudio.retry")->click();
    ASSERT_TRUE(testing::waitUntil([&] {
        auto* r = part<AppListTile>("recorder.computerAudio");
        return r && r->params().subtitle == en.phoneActivecallviewNoDevicesFound();
    }));
}

// With its reads failed the start cannot be pressed, and the card does not
// say that everything is set up beside the retries; read again and found,
// it does.
TEST_F(RecorderControlsTest, TheCardSaysSetUpOnlyWhenItIs) {
    // With no scripted answer the read fails, which the hasError() check below confirms for the
    // microphone.
    channels.answers.erase(QStringLiteral("microphoneAuthorization"));
    channels.answers.erase(QStringLiteral("computerAudioAvailability"));
    RecorderControlsParams params;
    params.onStart = [](std::optional<bool>) {};
    // The note is handed in from the start; whether it appears depends on the block being set up.
    params.note = en.workflowReadyBody();
    show(params);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(container->read(recorderMicrophoneProvider).hasError());
    ASSERT_NE(part("recorder.start"), nullptr);
    EXPECT_FALSE(part("recorder.start")->isEnabled());
    EXPECT_EQ(part<QWidget>("recorder.note"), nullptr) << "set up, says the card beside its retries";

    channels.set("microphoneAuthorization", QStringLiteral("allowed"));
    channels.set("computerAudioAvailability", QStringLiteral("available"));
    // Both are invalidated, because one read still failed would keep the note away.
    container->invalidate(recorderMicrophoneProvider);
    container->invalidate(recorderComputerAudioProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return part<QWidget>("recorder.note") != nullptr; }));
    EXPECT_TRUE(part("recorder.start")->isEnabled());
}

TEST_F(RecorderControlsTest, AFailedChoiceOffersItsOwnRetry) {
    int retries = 0;
    RecorderControlsParams params;
    params.computerAudio = failed<bool>();
    params.onRetryComputerAudio = [&] { ++retries; };
    show(params);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(testing::waitUntil([&] { return part("recorder.computerAudio.retryRead") != nullptr; }));
    // Computer audio itself is available here, so the unread choice alone locks the switch.
    EXPECT_FALSE(part<AppListTile>("recorder.computerAudio")->switchReacts())
        << "no change on an unread choice";
    part("recorder.computerAudio.retryRead")->click();
    // The choice comes in through the params, so the block cannot read it again itself and passes
    // the retry to its owner.
    EXPECT_EQ(retries, 1);
}

// Cancel answers none, while a start without computer audio answers false; a caller has to keep
// the two apart. In the second row computer audio is wanted but cannot be had, so the button says
// microphone only and the answer is false despite the wish.
TEST_F(RecorderControlsTest, TheAccessDialogAnswersTheSettingToStartWith) {
    channels.set("computerAudioAvailability", QVariant()); // nothing can be captured here
    struct Row {
        const char* name;
        bool wanted;
        bool captureFailed;
        const char* press;
        QString startLabel;
        std::optional<bool> answer;
    };
    const std::vector<Row> rows = {
        {"plain start", false, false, "recorder.start", en.actionsEmptyGuideRecord(), false},
        {"wanted but not to be had", true, false, "recorder.start", en.recorderMicrophoneOnly(), false},
        {"cancel", false, false, "recorder.access.cancel", en.actionsEmptyGuideRecord(), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The container is shared by all rows and still has the previous row's answer. A higher
        // count shows that the dialog asked again instead of reusing it.
        const int reads = channels.count("microphoneAuthorization");
        auto dialog = startTask(showRecorderAccess(page(), container.get(), row.wanted, row.captureFailed));
        ASSERT_TRUE(testing::waitUntil([&] {
            auto* start =
                modal() ? modal()->findChild<QPushButton*>(QStringLiteral("recorder.start")) : nullptr;
            // The label is part of the wait, because it can change once the computer audio's
            // answer is in.
            return start && start->isEnabled() && start->text() == row.startLabel;
        }));
        EXPECT_GT(channels.count("microphoneAuthorization"), reads) << "fresh answers";
        auto* body = modal()->findChild<QWidget*>(QStringLiteral("recorder.access"));
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->width(), 400);
        EXPECT_EQ(modal()->findChild<QWidget*>(QStringLiteral("recorder.computerAudio")), nullptr);
        modal()->findChild<QPushButton*>(QString::fromLatin1(row.press))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return dialog.done(); }));
        EXPECT_EQ(dialog.value(), row.answer);
        // Waits for the old dialog to go, or the next round's modal() could find it and press its
        // buttons.
        ASSERT_TRUE(testing::waitUntil([&] { return modal() == nullptr; }));
    }
}

// The script says that computer audio is available, so it is the captureFailed flag that brings up
// the retry and the microphone-only button. Retry answers true, keeping the wish for computer
// audio; the other button answers false. Neither may give none, which would read as a cancel.
TEST_F(RecorderControlsTest, AfterACaptureFailureTheDialogOffersRetryOrTheMicrophoneAlone) {
    for (const auto& [press, answer] : std::vector<std::pair<const char*, bool>>{
             {"recorder.start", true}, {"recorder.microphoneOnly", false}}) {
        auto dialog = startTask(showRecorderAccess(page(), container.get(), true, true));
        ASSERT_TRUE(testing::waitUntil([&] {
            auto* start =
                modal() ? modal()->findChild<QPushButton*>(QStringLiteral("recorder.start")) : nullptr;
            return start && start->isEnabled();
        }));
        EXPECT_EQ(modal()->findChild<QPushButton*>(QStringLiteral("recorder.start"))->text(),
                  en.commonRetry());
        EXPECT_NE(modal()->findChild<QWidget*>(QStringLiteral("recorder.captureFailed")), nullptr);
        modal()->findChild<QPushButton*>(QString::fromLatin1(press))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return dialog.done(); }));
        EXPECT_EQ(dialog.value(), answer) << press;
        ASSERT_TRUE(testing::waitUntil([&] { return modal() == nullptr; }));
    }
}

} // namespace
} // namespace velquin
