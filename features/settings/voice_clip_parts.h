#pragma once

// The drawing pieces of the voice pages: a player card and the record
// controls. They only take values and callbacks.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

class SettingsPage;

struct VoicePlayerCardParams {
    const QWidget* context = nullptr; // where the texts and type come from
    QString name; // object-name prefix: name + ".play", ".slider", ".position", ".duration", ".delete"
    std::optional<QString> title;
    bool loading = false;
    bool playing = false;
    qint64 durationMs = 0;
    qint64 positionMs = 0;
    // Without one the card shows 0:00 and a disabled slider.
    std::function<void()> onPlay;
    bool playEnabled = true;
    std::function<void(int seconds)> onSeek;
    std::function<void()> onDelete;
    QString deleteTooltip;
    bool deleteEnabled = true;
};

QWidget* voicePlayerCard(const VoicePlayerCardParams& params);
// The shown position of a card made by voicePlayerCard, moved in place.
void showVoicePlayerPosition(QWidget* root, const QString& name, qint64 positionMs);

struct VoiceRecordControlsParams {
    const QWidget* context = nullptr;
    QString name; // the record button's object name
    bool recording = false;
    std::function<void()> onPress;
    bool micOff = false;
    std::optional<QString> prompt; // a sentence to read aloud
};

QWidget* voiceRecordControls(const VoiceRecordControlsParams& params);

struct VoiceClipChoiceParams {
    const QWidget* context = nullptr;
    QString name; // object-name prefix: name + ".discard", name + ".save"
    QString saveLabel;
    bool enabled = true;
    bool saving = false; // the save button's busy mark
    std::function<void()> onDiscard;
    std::function<void()> onSave;
};

// Discard and save side by side, under a recording not yet kept.
QWidget* voiceClipChoice(const VoiceClipChoiceParams& params);

// Escape anywhere on the page leaves it through leave, unless mayLeave says
// no (a save is running).
void leaveOnEscape(QWidget* page, std::function<bool()> mayLeave, std::function<void()> leave);

// A settings page filling screen; Escape goes back unless mayLeave says no.
SettingsPage* mountVoicePage(QWidget* screen, const QString& title, std::function<bool()> mayLeave);

} // namespace velquin
