/*
 * Declares the state that the navigation shell shares, as plain values with a notifier and a
 * provider for each. Widgets and controllers read or watch the providers and make changes through
 * the notifier's methods. The two notifiers backed by preferences begin with defaults and take the
 * stored value in a later event, so a reader must expect one change soon after creation.
 */
#pragma once

#include "core/models/transcript_tool_activity.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// turnOrder identifies the turn within its call: a second final with the same order replaces the
// first.
struct LiveTranscriptTurn {
    int turnOrder = 0;
    QString text;
    std::optional<QString> speaker;
    bool operator==(const LiveTranscriptTurn& other) const = default;
};

struct LiveTranscript {
    QString callId;
    std::vector<LiveTranscriptTurn> finals; // ascending by turn order, one per order
    QString pendingText;
    ToolActivityList activities = std::make_shared<const std::vector<TranscriptToolActivity>>();
    // The finals are compared by value, but activities is a shared pointer and is compared by
    // identity. Two separately built empty lists therefore differ, and code that changes nothing
    // must keep the same pointer.
    bool operator==(const LiveTranscript& other) const {
        return callId == other.callId && finals == other.finals && pendingText == other.pendingText &&
               activities == other.activities;
    }
};

using LiveTranscriptMap = QMap<QString, LiveTranscript>;

class LiveTranscriptNotifier : public StateNotifier<LiveTranscriptMap> {
public:
    LiveTranscriptNotifier() : StateNotifier(LiveTranscriptMap{}) {}
    void appendChunk(const QString& callId, bool isFinal, const std::optional<QString>& speaker,
                     const QString& text, int turnOrder);
    void applyToolActivity(const QString& callId, const Json& eventData);
    void clear(const QString& callId);
};

struct SidebarState {
    bool isCollapsed = false;
    int phoneSubIndex = 0;   // 0..2
    int profileSubIndex = 0; // 0..1
    bool operator==(const SidebarState& other) const = default;
};

class SidebarStateNotifier : public StateNotifier<SidebarState> {
public:
    static inline const QString kCollapsedKey = QStringLiteral("sidebar_collapsed");
    explicit SidebarStateNotifier(std::shared_ptr<PreferencesStore> preferences);
    // Applies the remembered flag (the store's answer), unless the user
    // toggled the rail before it arrived: the newer choice stands.
    void loadStored();
    void toggleCollapsed();
    void setPhoneSubIndex(int index);
    void setProfileSubIndex(int index);
    void resetToDefaults();

private:
    // May be null; the flag then works but is not remembered.
    std::shared_ptr<PreferencesStore> preferences_;
    // Set by the first toggle and never cleared, so loadStored() has no effect from then on.
    bool chosen_ = false;
};

enum class ThemeMode { system, light, dark };
QString themeModeName(ThemeMode mode);

class ThemeModeNotifier : public StateNotifier<ThemeMode> {
public:
    static inline const QString kKey = QStringLiteral("theme_mode");
    explicit ThemeModeNotifier(std::shared_ptr<PreferencesStore> preferences);
    // Skipped once a mode was chosen: a late load never undoes a choice.
    void loadStored();
    void setThemeMode(ThemeMode mode);

private:
    std::shared_ptr<PreferencesStore> preferences_;
    bool chosen_ = false;
};

// The state is true while the chrome is shown, which is also how it starts.
class ScrollVisibilityNotifier : public StateNotifier<bool> {
public:
    ScrollVisibilityNotifier() : StateNotifier(true) {}
    void onScroll(double position);
    void show();
    double lastPosition() const { return last_; }

private:
    // Position of the latest scroll event, against which the next one is measured.
    double last_ = 0;
};

extern const StateNotifierProvider<LiveTranscriptNotifier> liveTranscriptProvider;
extern const StateNotifierProvider<SidebarStateNotifier> sidebarStateProvider;
extern const StateNotifierProvider<ThemeModeNotifier> themeModeProvider;
extern const StateNotifierProvider<ScrollVisibilityNotifier> scrollVisibilityProvider;

} // namespace velquin
