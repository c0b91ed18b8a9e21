#pragma once

#include "core/i18n/locale_provider.h"
#include "core/media/recording_player.h"
#include "core/models/basic_profile.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/settings/ai_model_options.h"

#include <memory>
#include <optional>

class QPushButton;

namespace velquin {

class AppDropdownField;
class AppListTile;
class SettingsPage;

// "/settings/ai-voice": the model and voice of the user's own live AI calls,
// with the voices' samples. The selection starts from the profile and moves
// only once the service has accepted a save.
class AIVoiceSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    static inline const QString kServiceId = QStringLiteral("ai_live");
    static inline const QString kVoicePreference = QStringLiteral("ai_voice");

    // sampleBase: where voice samples are served (the build's host unless a test gives one).
    explicit AIVoiceSettingsScreen(QString sampleBase = {}, QWidget* parent = nullptr);
    ~AIVoiceSettingsScreen() override;

    const QString& selectedVoice() const { return selectedVoice_; }
    const QString& selectedModel() const { return selectedModel_; }
    const std::optional<QString>& playingVoice() const { return playingVoice_; }
    bool saving() const { return saving_; }
    int failedSaves() const { return failedSaves_; }

    // Null until the page has data.
    AppListTile* voiceRow(const QString& voiceId) const;
    QPushButton* sampleButton(const QString& voiceId) const;
    AppDropdownField* modelField() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* loadingPage();
    QWidget* page();
    QWidget* voiceRowFor(const AIVoiceOption& voice, const QString& defaultVoice,
                         const std::optional<QString>& recommended, const QString& languageName);
    void scheduleScrollToSelection();
    void saveVoice(const AIVoiceOption& voice);
    void saveModel(const AIModelOption& option);
    QCoro::Task<void> saveSelection(QString message, QString model, QString voice);
    QCoro::Task<void> toggleSample(AIVoiceOption voice);
    void onPlayerState(RecordingPlayerState state);

    QString sampleBase_;
    SettingsPage* page_ = nullptr;
    AsyncValue<BasicProfile> profile_;
    AsyncValue<AIModelsResponse> catalogue_;
    QString languageTag_;
    std::unique_ptr<RecordingPlayer> player_;
    std::optional<QString> playingVoice_;
    bool saving_ = false;
    std::optional<QString> savingVoice_;
    QString selectedVoice_ = QStringLiteral("Puck");
    QString selectedModel_;
    bool takenFromProfile_ = false;
    int failedSaves_ = 0;
    bool scrollScheduled_ = false;
};

void registerAIVoiceSettingsScreen();

} // namespace velquin
