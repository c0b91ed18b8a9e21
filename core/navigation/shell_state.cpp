/*
 * Holds the shell's shared state: live call transcripts, the sidebar, the theme mode and whether
 * scrolling hides the chrome. Each notifier copies its state, changes the copy and publishes it
 * with setState(), so listeners see whole values and never a half-made change. The sidebar flag
 * and theme mode are also written to the preferences, and their providers queue a load of the
 * stored value right after creation. A choice made before that load runs sets chosen_, which makes
 * the load do nothing.
 */
#include "core/navigation/shell_state.h"

#include "core/providers/app_providers.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace velquin {

// Partial text replaces the pending text as a whole, while a final goes into finals under its turn
// order and clears the pending text. Finals 3, 2 and 2 again leave two turns, 2 with the later
// text and then 3.
void LiveTranscriptNotifier::appendChunk(const QString& callId, bool isFinal,
                                         const std::optional<QString>& speaker, const QString& text,
                                         int turnOrder) {
    LiveTranscriptMap map = state();
    LiveTranscript t = map.value(callId, LiveTranscript{callId, {}, {}, {}});
    // The fallback above passes an empty initialiser for activities, which overrides the member's
    // default and leaves a null pointer. Readers dereference the list, so an empty one is put in.
    if (!t.activities) {
        t.activities = std::make_shared<const std::vector<TranscriptToolActivity>>();
    }
    if (!isFinal) {
        t.pendingText = text;
    } else {
        // An empty final adds no turn, but still ends the partial by clearing the pending text
        // below.
        if (!text.isEmpty()) {
            auto it =
                std::find_if(t.finals.begin(), t.finals.end(), [turnOrder](const LiveTranscriptTurn& turn) {
                    return turn.turnOrder == turnOrder;
                });
            if (it != t.finals.end()) {
                *it = LiveTranscriptTurn{turnOrder, text, speaker};
            } else {
                t.finals.push_back(LiveTranscriptTurn{turnOrder, text, speaker});
                // Finals can arrive out of order, and applyToolActivity() takes the last element
                // as the newest turn, so the order is restored after each insertion.
                std::stable_sort(t.finals.begin(), t.finals.end(),
                                 [](const auto& a, const auto& b) { return a.turnOrder < b.turnOrder; });
            }
        }
        t.pendingText.clear();
    }
    map.insert(callId, std::move(t));
    setState(std::move(map));
}

void LiveTranscriptNotifier::applyToolActivity(const QString& callId, const Json& eventData) {
    LiveTranscriptMap map = state();
    LiveTranscript t = map.value(callId, LiveTranscript{callId, {}, {}, {}});
    if (!t.activities) {
        t.activities = std::make_shared<const std::vector<TranscriptToolActivity>>();
    }
    // A new activity is placed after the latest final turn, or at -1 when there is none yet. With
    // finals 2 and 5 the anchor is 5.
    const int anchor = t.finals.empty() ? -1 : t.finals.back().turnOrder;
    ToolActivityList merged = TranscriptToolActivity::merge(t.activities, eventData, anchor);
    // merge() hands back the same list when the event changes nothing. Returning here avoids a
    // needless publication, and an unknown call gets no entry from such an event.
    if (merged == t.activities) {
        return;
    }
    t.activities = std::move(merged);
    map.insert(callId, std::move(t));
    setState(std::move(map));
}

void LiveTranscriptNotifier::clear(const QString& callId) {
    // Clearing a call that has no transcript publishes nothing.
    if (!state().contains(callId)) {
        return;
    }
    LiveTranscriptMap map = state();
    map.remove(callId);
    setState(std::move(map));
}

SidebarStateNotifier::SidebarStateNotifier(std::shared_ptr<PreferencesStore> preferences)
    : StateNotifier(SidebarState{}), preferences_(std::move(preferences)) {}

void SidebarStateNotifier::loadStored() {
    if (!mounted() || !preferences_ || chosen_) {
        return;
    }
    SidebarState next = state();
    next.isCollapsed = preferences_->getBool(kCollapsedKey).value_or(false);
    setState(next);
}

// chosen_ is set first, so a stored value that loads later cannot undo this toggle. Without a
// store the change lasts only as long as the notifier.
void SidebarStateNotifier::toggleCollapsed() {
    chosen_ = true;
    SidebarState next = state();
    next.isCollapsed = !next.isCollapsed;
    setState(next);
    if (preferences_) {
        preferences_->setValue(kCollapsedKey, next.isCollapsed);
    }
}

// An index outside 0 to 2 is ignored and the current sub-page stays.
void SidebarStateNotifier::setPhoneSubIndex(int index) {
    if (index < 0 || index > 2) {
        return;
    }
    SidebarState next = state();
    next.phoneSubIndex = index;
    setState(next);
}

void SidebarStateNotifier::setProfileSubIndex(int index) {
    if (index < 0 || index > 1) {
        return;
    }
    SidebarState next = state();
    next.profileSubIndex = index;
    setState(next);
}

// Only the sub-pages go back to 0; the collapsed flag is a remembered preference and is kept.
void SidebarStateNotifier::resetToDefaults() {
    SidebarState next = state();
    next.phoneSubIndex = 0;
    next.profileSubIndex = 0;
    setState(next);
}

// These texts are what setThemeMode() stores and loadStored() compares against, so the two must
// change together.
QString themeModeName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

ThemeModeNotifier::ThemeModeNotifier(std::shared_ptr<PreferencesStore> preferences)
    : StateNotifier(ThemeMode::system), preferences_(std::move(preferences)) {}

void ThemeModeNotifier::loadStored() {
    if (!mounted() || !preferences_ || chosen_) {
        return;
    }
    const auto stored = preferences_->getString(kKey);
    // With nothing stored the current mode stays; a text other than light or dark gives system.
    if (!stored) {
        return;
    }
    setState(*stored == QLatin1String("light")  ? ThemeMode::light
             : *stored == QLatin1String("dark") ? ThemeMode::dark
                                                : ThemeMode::system);
}

void ThemeModeNotifier::setThemeMode(ThemeMode mode) {
    chosen_ = true;
    setState(mode);
    if (preferences_) {
        preferences_->setValue(kKey, themeModeName(mode));
    }
}

// The change is measured from the previous event, not from where the scroll began. From 10 to 21
// is 11, which hides; from 21 to 18 is exactly -3, which does nothing; from 18 to 14 is -4, which
// shows. The uneven limits keep small jitters from flipping the state.
void ScrollVisibilityNotifier::onScroll(double position) {
    if (!mounted()) {
        return;
    }
    const double delta = position - last_;
    if (delta > 10 && state()) {
        setState(false);
    } else if (delta < -3 && !state()) {
        setState(true);
    }
    last_ = position;
}

void ScrollVisibilityNotifier::show() {
    if (!mounted()) {
        return;
    }
    setState(true);
    // The next scroll event is measured from 0.
    last_ = 0;
}

namespace {
// The stored choice is applied once the store answers, after creation, so
// the first frame may still show the defaults.
template <typename N> void loadSoon(const std::shared_ptr<N>& notifier) {
    // The queued call holds only a weak pointer, so it neither keeps a discarded notifier alive
    // nor touches one that is gone.
    std::weak_ptr<N> weak = notifier;
    QMetaObject::invokeMethod(
        notifier->scope(),
        [weak] {
            if (auto n = weak.lock()) {
                n->loadStored();
            }
        },
        Qt::QueuedConnection);
}
} // namespace

const StateNotifierProvider<LiveTranscriptNotifier>
    liveTranscriptProvider(QStringLiteral("liveTranscriptProvider"),
                           [](Ref&) { return std::make_shared<LiveTranscriptNotifier>(); });

const StateNotifierProvider<SidebarStateNotifier>
    sidebarStateProvider(QStringLiteral("sidebarStateProvider"), [](Ref& ref) {
        auto n = std::make_shared<SidebarStateNotifier>(ref.read(preferencesProvider));
        loadSoon(n);
        return n;
    });

const StateNotifierProvider<ThemeModeNotifier>
    themeModeProvider(QStringLiteral("themeModeProvider"), [](Ref& ref) {
        auto n = std::make_shared<ThemeModeNotifier>(ref.read(preferencesProvider));
        loadSoon(n);
        return n;
    });

const StateNotifierProvider<ScrollVisibilityNotifier>
    scrollVisibilityProvider(QStringLiteral("scrollVisibilityProvider"),
                             [](Ref&) { return std::make_shared<ScrollVisibilityNotifier>(); });

} // namespace velquin
