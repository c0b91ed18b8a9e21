#pragma once

// The meeting recorder's access block: whether the microphone (and the
// computer's sound) can be used, the one action that fixes the microphone,
// the computer-audio switch, and the start. Used in the meeting audio card
// and in the access dialog that a start opens when it cannot go on.

#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/build/recorder_platform_access.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppLocalizations;
class AppListTile;

// What the block shows, derived from the two platform answers and the chosen setting.
struct RecorderControlsValues {
    std::optional<RecorderMicrophone> microphone;
    std::optional<RecorderComputerAudio> audio;
    bool microphoneReady = false;
    bool computerAudioAvailable = false;
    bool switchValue = false;
    // What a start passes on: none while the choice is still unsettled.
    std::optional<bool> startSetting;
    // Computer audio wanted but not to be had: the start says so.
    bool microphoneOnly = false;
    // Everything the start needs was read and is there: only then may the
    // card say that it is set up.
    bool setUp = false;
    bool operator==(const RecorderControlsValues&) const = default;
};

RecorderControlsValues recorderControlsValues(const AsyncValue<RecorderMicrophone>& microphone,
                                              const AsyncValue<RecorderComputerAudio>& audio,
                                              const AsyncValue<bool>& computerAudio, bool showComputerAudio);

// The microphone row's action label; none when there is nothing to do
// (or while the answer is loading, when the row shows progress instead).
std::optional<QString> recorderMicrophoneActionLabel(const AppLocalizations& t,
                                                     const AsyncValue<RecorderMicrophone>& microphone);

// Opens the system's microphone privacy page; true when the platform took it.
using RecorderSettingsOpener = std::function<bool(const QUrl&)>;
// Replaces the opener (tests; an empty one restores the platform's).
void setRecorderSettingsOpener(RecorderSettingsOpener opener);

struct RecorderControlsParams {
    AsyncValue<bool> computerAudio = AsyncValue<bool>::data(false);
    std::function<void(std::optional<bool>)> onStart;
    std::function<void(bool)> onComputerAudioChanged;
    std::function<void()> onRetryComputerAudio;
    std::optional<QString> note;
    bool showComputerAudio = true;
    bool captureFailed = false;
    bool hideStart = false;
};

class RecorderControls : public ScreenBase {
    Q_OBJECT
public:
    explicit RecorderControls(RecorderControlsParams params, QWidget* parent = nullptr);

    void setParams(RecorderControlsParams params);
    const RecorderControlsParams& params() const { return params_; }
    RecorderControlsValues values() const;
    bool busy() const { return busy_; }

    // The microphone row's action, as its button runs it.
    void runMicrophoneAction();
    // A change of the computer-audio switch to on.
    void changeComputerAudio(bool on);

protected:
    void build() override;
    void retranslate() override { render(); }
    void retheme() override { render(); }

private:
    void render();
    QWidget* microphoneRow(const RecorderControlsValues& v);
    QWidget* computerAudioPart(const RecorderControlsValues& v);
    QWidget* startPart(const RecorderControlsValues& v);
    QCoro::Task<void> perform(std::optional<RecorderMicrophone> microphone);
    QCoro::Task<void> switchTo(bool on);
    void rereadBoth();

    RecorderControlsParams params_;
    AsyncValue<RecorderMicrophone> microphone_;
    AsyncValue<RecorderComputerAudio> audio_;
    bool busy_ = false;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> body_;
    RebuildFocus focus_{this};
};

// The access dialog (400 wide): fresh answers, the block without the
// computer-audio controls, and Cancel. The setting to start with, or none.
QCoro::Task<std::optional<bool>> showRecorderAccess(QWidget* context, ProviderContainer* container,
                                                    bool computerAudio, bool captureFailed);

} // namespace velquin
