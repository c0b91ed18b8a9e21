/*
 * Checks the shell's notifiers, mostly by building one directly and calling its methods, and
 * through a container where the timing of the stored value matters. The direct tests call
 * loadStored() themselves, because only the providers queue it. The container tests use
 * processEvents() as the moment when the queued load arrives, so what stands before that call
 * shows the defaults and what follows shows the outcome.
 */
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

TEST(LiveTranscriptTest, FinalsStayOrderedAndReplaceByTurn) {
    LiveTranscriptNotifier n;
    n.appendChunk(QStringLiteral("c1"), false, std::nullopt, QStringLiteral("hel"), 1);
    EXPECT_EQ(n.state().value(QStringLiteral("c1")).pendingText, QStringLiteral("hel"));
    // Turn 3 arrives before turn 2, and turn 2 arrives twice, so this covers both the sorting and
    // the replacement: two finals remain, 2 and then 3.
    n.appendChunk(QStringLiteral("c1"), true, QStringLiteral("agent"), QStringLiteral("three"), 3);
    n.appendChunk(QStringLiteral("c1"), true, QStringLiteral("caller"), QStringLiteral("two"), 2);
    n.appendChunk(QStringLiteral("c1"), true, QStringLiteral("caller"), QStringLiteral("two again"), 2);
    const LiveTranscript t = n.state().value(QStringLiteral("c1"));
    ASSERT_EQ(t.finals.size(), 2u);
    EXPECT_EQ(t.finals[0].turnOrder, 2);
    EXPECT_EQ(t.finals[0].text, QStringLiteral("two again"));
    EXPECT_EQ(t.finals[1].turnOrder, 3);
    EXPECT_TRUE(t.pendingText.isEmpty());
    n.appendChunk(QStringLiteral("c1"), false, std::nullopt, QStringLiteral("par"), 4);
    // An empty final for turn 4 ends the partial "par" without becoming a turn, so the count stays
    // at 2.
    n.appendChunk(QStringLiteral("c1"), true, std::nullopt, QString(), 4);
    EXPECT_TRUE(n.state().value(QStringLiteral("c1")).pendingText.isEmpty());
    EXPECT_EQ(n.state().value(QStringLiteral("c1")).finals.size(), 2u);
}

TEST(LiveTranscriptTest, ToolActivityAnchorsAndClear) {
    LiveTranscriptNotifier n;
    int publications = 0;
    // Counting publications shows whether an event that changes nothing stays silent, which the
    // state alone would not reveal.
    n.addListener([&](const LiveTranscriptMap&) { ++publications; });
    n.applyToolActivity(QStringLiteral("c1"), Json{{"id", "t1"}, {"kind", "web_search"}});
    ASSERT_EQ(publications, 1);
    // The reference points into the list held by the notifier's state, so it is read before a
    // later event replaces that list.
    const auto& first = *n.state().value(QStringLiteral("c1")).activities;
    ASSERT_EQ(first.size(), 1u);
    // No final turn exists yet, so the activity is anchored at -1, before the first turn.
    EXPECT_EQ(first[0].afterTurnOrder, -1);
    EXPECT_TRUE(first[0].running());
    n.applyToolActivity(QStringLiteral("c1"), Json{{"id", "t1"}});  // a repeated start changes nothing
    n.applyToolActivity(QStringLiteral("c1"), Json{{"kind", "x"}}); // no id: no activity
    EXPECT_EQ(publications, 1);
    // This turn would move the anchor to 5 for a new activity; the finish event below must still
    // keep the -1 of its start.
    n.appendChunk(QStringLiteral("c1"), true, std::nullopt, QStringLiteral("a"), 5);
    n.applyToolActivity(QStringLiteral("c1"),
                        Json{{"id", "t1"}, {"phase", "finished"}, {"outcome", "empty"}});
    const auto& done = *n.state().value(QStringLiteral("c1")).activities;
    EXPECT_EQ(done[0].outcome, TranscriptToolActivity::Outcome::empty);
    EXPECT_EQ(done[0].afterTurnOrder, -1); // kept at the start's place
    publications = 0;
    // Clearing an unknown call must not publish, while clearing a known one publishes once and
    // removes its entry.
    n.clear(QStringLiteral("other"));
    EXPECT_EQ(publications, 0);
    n.clear(QStringLiteral("c1"));
    EXPECT_EQ(publications, 1);
    EXPECT_TRUE(n.state().isEmpty());
}

TEST(SidebarStateTest, SubIndexesAndTheStoredFlag) {
    auto prefs = std::make_shared<InMemoryPreferences>();
    prefs->setValue(SidebarStateNotifier::kCollapsedKey, true);
    SidebarStateNotifier n(prefs);
    // The values 3, -1 and 2 lie just outside 0 to 2 and 0 to 1, so the state must still equal the
    // defaults.
    n.setPhoneSubIndex(3);
    n.setPhoneSubIndex(-1);
    n.setProfileSubIndex(2);
    EXPECT_EQ(n.state(), SidebarState{});
    n.setPhoneSubIndex(2);
    n.setProfileSubIndex(1);
    // Loading changes only the flag, from false to the stored true. The toggle then turns it to
    // false and writes that back.
    n.loadStored();
    EXPECT_TRUE(n.state().isCollapsed);
    n.toggleCollapsed();
    EXPECT_EQ(prefs->getBool(SidebarStateNotifier::kCollapsedKey), false);
    n.resetToDefaults();
    // The flag is false here because of the toggle, not the reset, which touches only the two
    // sub-indexes.
    EXPECT_EQ(n.state(), (SidebarState{false, 0, 0}));
}

// A choice made before the stored one arrives is the newer one: the late
// load must not undo it (for the rail and for the theme mode alike).
TEST(ShellStateLateLoadTest, AChoiceBeforeTheStoredValueArrivesStands) {
    auto prefs = std::make_shared<InMemoryPreferences>();
    prefs->setValue(SidebarStateNotifier::kCollapsedKey, false);
    prefs->setValue(ThemeModeNotifier::kKey, QStringLiteral("light"));
    ProviderContainer container({preferencesProvider.overrideWithValue(prefs)});
    // The first read creates the notifier and queues its load; the stored value has not been
    // applied yet.
    EXPECT_FALSE(container.read(sidebarStateProvider).isCollapsed);
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);
    // The rail is collapsed and dark is chosen before the stored false and light land.
    sidebarStateProvider.notifier(container)->toggleCollapsed();
    themeModeProvider.notifier(container)->setThemeMode(ThemeMode::dark);
    // The queued loads run here, find a choice already made and return without touching the state.
    QCoreApplication::processEvents();
    EXPECT_TRUE(container.read(sidebarStateProvider).isCollapsed);
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::dark);
    EXPECT_EQ(prefs->getString(ThemeModeNotifier::kKey), QStringLiteral("dark"));
}

TEST(ThemeModeTest, StoredTextsAndChanges) {
    // The last row is a text that no mode writes; it falls back to system.
    const std::pair<const char*, ThemeMode> rows[] = {{"light", ThemeMode::light},
                                                      {"dark", ThemeMode::dark},
                                                      {"system", ThemeMode::system},
                                                      {"blue", ThemeMode::system}};
    for (const auto& [text, mode] : rows) {
        auto prefs = std::make_shared<InMemoryPreferences>();
        prefs->setValue(ThemeModeNotifier::kKey, QString::fromLatin1(text));
        ThemeModeNotifier n(prefs);
        n.loadStored();
        EXPECT_EQ(n.state(), mode) << text;
    }
    auto prefs = std::make_shared<InMemoryPreferences>();
    ThemeModeNotifier n(prefs);
    // Choosing a mode writes its text at once, with no load beforehand.
    n.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(prefs->getString(ThemeModeNotifier::kKey), QStringLiteral("dark"));
}

TEST(ThemeModeTest, ProviderAppliesTheStoredChoiceSoonAfterCreation) {
    auto prefs = std::make_shared<InMemoryPreferences>();
    prefs->setValue(ThemeModeNotifier::kKey, QStringLiteral("light"));
    ProviderContainer container({preferencesProvider.overrideWithValue(prefs)});
    // The default is visible first because the load waits for the event loop; after
    // processEvents() the stored light has replaced it.
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::system);
    QCoreApplication::processEvents();
    EXPECT_EQ(container.read(themeModeProvider), ThemeMode::light);
}

// Each step sits on or just past a limit, measured from the previous position: +10 keeps the
// chrome, +11 hides it, -3 leaves it hidden and -4 brings it back.
TEST(ScrollVisibilityTest, HidesAfterMoreThanTenDownAndShowsAfterMoreThanThreeUp) {
    ScrollVisibilityNotifier n;
    n.onScroll(10);
    EXPECT_TRUE(n.state());
    n.onScroll(21);
    EXPECT_FALSE(n.state());
    n.onScroll(18);
    EXPECT_FALSE(n.state());
    n.onScroll(14);
    EXPECT_TRUE(n.state());
    // A jump of 86 hides the chrome again, so show() has something to undo; it also puts the last
    // position back to 0.
    n.onScroll(100);
    n.show();
    EXPECT_TRUE(n.state());
    EXPECT_EQ(n.lastPosition(), 0);
    // After disposal the notifier is no longer mounted, so the scroll to 500 is ignored and the
    // last position stays 0.
    n.dispose();
    n.onScroll(500);
    EXPECT_EQ(n.lastPosition(), 0);
}

} // namespace
