#pragma once

#include "core/models/basic_profile.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"

#include <functional>

namespace velquin {

class AppListTile;
class SettingsPage;

// The meeting recorder's card with this device's computer-audio choice. The
// recorder installs it; until then the recording page leaves its section out.
using MeetingAudioSettingBuilder = std::function<QWidget*()>;
void registerMeetingAudioSettingBuilder(MeetingAudioSettingBuilder builder);

// "/settings/recording": automatic recording of incoming and outgoing
// calls. Switching on needs the meeting recorder set up and the recording
// consent; the switches show only what the re-read profile says.
class RecordingSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    static inline const QString kInboundKey = QStringLiteral("auto_recording_inbound_enabled");
    static inline const QString kOutboundKey = QStringLiteral("auto_recording_outbound_enabled");

    explicit RecordingSettingsScreen(QWidget* parent = nullptr);

    AppListTile* row(const QString& key) const;
    bool saving() const { return saving_; }
    // As flipping the key's switch does.
    QCoro::Task<void> handleToggle(QString key, bool value);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* sections(const BasicProfile& profile);
    QCoro::Task<void> updateSetting(QString key, bool value);

    SettingsPage* page_ = nullptr;
    AsyncValue<BasicProfile> profile_;
    bool saving_ = false;
};

} // namespace velquin
