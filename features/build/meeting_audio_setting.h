#pragma once

// The meeting audio card: the recorder's access block bound to the signed-in
// user's include-computer-audio choice, which it saves itself. Shown in the
// meeting recorder's workspace (with a start) and on the recording settings.

#include "core/widgets/screen_base.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velquin {

class RecorderControls;

struct MeetingAudioSettingParams {
    bool showStart = false;
    // Receives the chosen computer-audio setting (none while it is unsettled).
    std::function<void(std::optional<bool>)> onStart;
    std::optional<QString> note;
};

class MeetingAudioSetting : public ScreenBase {
    Q_OBJECT
public:
    explicit MeetingAudioSetting(MeetingAudioSettingParams params = {}, QWidget* parent = nullptr);

    void setParams(MeetingAudioSettingParams params);
    RecorderControls* controls() const { return controls_; }
    // The account the card was built for (empty without a profile).
    const QString& userId() const { return userId_; }

    // Saves a switch change for the account the card shows, unless the
    // signed-in account changed since.
    void saveChoice(bool value);

protected:
    void build() override;

private:
    void followUser(const std::optional<QString>& userId, bool profileLoading);
    void update();
    QCoro::Task<void> save(QString builtFor, bool value);

    MeetingAudioSettingParams params_;
    QString userId_;
    bool profileLoading_ = true;
    AsyncValue<bool> choice_;
    ProviderSubscription preference_;
    RecorderControls* controls_ = nullptr;
};

} // namespace velquin
