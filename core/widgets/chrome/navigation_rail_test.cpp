/*
 * Checks the rail from outside: which entries a given state shows or marks, and which callback a
 * tap reaches. The first two tests call free functions; the others share a fixture that puts one
 * rail into a shown window and logs callbacks as short strings in one list. Such a test sets a
 * state, lets Qt process its pending events, then reads the rail's widgets or compares the log in
 * order. The log grows until it is cleared, so a comparison covers every tap since the test began
 * or since the last clear.
 */
#include "core/widgets/chrome/navigation_rail.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"

#include <QAccessible>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

TEST(NavigationRailTest, NarrowOrWideFollowsTheClassAndTheRememberedFlag) {
    // The last two rows set collapsed against what class and flag alone would give: wide with a
    // false flag would be wide, medium would be narrow. They fail if the explicit value stops
    // winning.
    struct Case {
        std::optional<bool> collapsed;
        WindowSizeClass sizeClass;
        bool flag;
        bool narrow;
    } cases[] = {
        {std::nullopt, WindowSizeClass::wide, false, false},
        {std::nullopt, WindowSizeClass::wide, true, true},
        {std::nullopt, WindowSizeClass::expanded, false, false},
        {std::nullopt, WindowSizeClass::medium, false, true}, // medium is narrow whatever the flag says
        {std::nullopt, WindowSizeClass::compact, false, true},
        {true, WindowSizeClass::wide, false, true},
        {false, WindowSizeClass::medium, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navigationRailIsNarrow(c.collapsed, c.sizeClass, c.flag), c.narrow)
            << static_cast<int>(c.sizeClass) << c.flag;
    }
}

TEST(NavigationRailTest, UnknownLabelKeysShowAsTheKeyText) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    EXPECT_EQ(navigationRailLabel(en, QStringLiteral("glassNavigationRailContacts")),
              QStringLiteral("Contacts"));
    EXPECT_EQ(navigationRailLabel(en, QStringLiteral("glassNavigationRailCalendar")),
              QStringLiteral("Calendar"));
    // An unknown key must come back unchanged, not as an empty string, so that an entry with a
    // wrong key still has text to show.
    EXPECT_EQ(navigationRailLabel(en, QStringLiteral("somethingElse")), QStringLiteral("somethingElse"));
}

// Holds one rail per test. The rail is a child of the window inside w, which deletes it, so the
// raw pointer needs no cleanup here.
class RailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NavigationRailActions actions;
        // The letter names the callback and the number its argument: d for destinations, p for
        // Phone's sub-entries, y for You's. A mixed list therefore shows both a wrong position and
        // a wrong callback.
        actions.onDestinationSelected = [this](int i) { taps.push_back(QStringLiteral("d%1").arg(i)); };
        actions.onPhoneSub = [this](int i) { taps.push_back(QStringLiteral("p%1").arg(i)); };
        actions.onProfileSub = [this](int i) { taps.push_back(QStringLiteral("y%1").arg(i)); };
        actions.onOpenSettings = [this] { taps.push_back(QStringLiteral("settings")); };
        actions.onEditProfile = [this] { taps.push_back(QStringLiteral("edit")); };
        actions.onSignOut = [this] { taps.push_back(QStringLiteral("signOut")); };
        rail = new GlassNavigationRail(actions, &w.window);
        rail->setGeometry(0, 0, 272, 700);
        // The window has to be shown, because isVisible() is true only when every ancestor is
        // visible too; the visibility checks below depend on it.
        w.show();
    }
    // Events are processed after the change so that posted layout and visibility work is done
    // before a test looks at the rail.
    void setState(NavigationRailState s) {
        rail->setState(s);
        QApplication::processEvents();
    }
    KitWindow w{Brightness::light, Qt::LeftToRight, 1280};
    GlassNavigationRail* rail = nullptr;
    std::vector<QString> taps;
};

TEST_F(RailFixture, TogglingAnimatesTheWidthAndLabelsShowOnlyPast130) {
    NavigationRailState s;
    // The rail starts out 260 wide, so a narrow first state is the case that shows whether the
    // first call skips the animation: the width must already be 72 on the next line.
    s.narrow = true;
    setState(s); // the first state shows at once
    EXPECT_EQ(rail->railWidth(), 72);
    EXPECT_FALSE(rail->showsLabels());
    EXPECT_EQ(rail->entry(QStringLiteral("nav.build"))->toolTip(), QStringLiteral("Build"))
        << "without labels the label is the tooltip";

    s.narrow = false;
    setState(s);
    QVariantAnimation* a = rail->widthAnimation();
    ASSERT_EQ(a->state(), QAbstractAnimation::Running);
    EXPECT_EQ(a->duration(), 200);
    // The clock is moved by hand, and no events run between these steps, so the checks don't
    // depend on how fast the machine is.
    a->setCurrentTime(50); // 72 + 188 / 4 = 119
    EXPECT_LE(rail->railWidth(), 130);
    EXPECT_FALSE(rail->showsLabels()) << "labels wait until the width passes 130";
    // Halfway through, an even run stands at 72 + 188 / 2 = 166, well past the threshold. The
    // check asks only for more than 130, not for that exact value.
    a->setCurrentTime(100);
    EXPECT_GT(rail->railWidth(), 130);
    EXPECT_TRUE(rail->showsLabels());
    // Once the label is drawn, the tooltip has to go, or the same word would show twice.
    EXPECT_TRUE(rail->entry(QStringLiteral("nav.build"))->toolTip().isEmpty());
    a->setCurrentTime(200);
    EXPECT_EQ(rail->railWidth(), 260);
    // The widget is wider than the rail it draws by the outer inset of 12, so 272 is the widget's
    // full width at the wide end.
    EXPECT_EQ(rail->width(), 260 + 12);
}

TEST_F(RailFixture, SelectionMarksTheDestinationItsCaretAndTheSubEntry) {
    NavigationRailState s;
    // Index 2 is Phone. Both sub-indices are 1 on purpose: Contacts and Plan stand at the same
    // position in their lists, so only the selected destination can tell which of them is
    // highlighted.
    s.selectedIndex = 2;
    s.phoneSubIndex = 1;
    s.profileSubIndex = 1;
    setState(s);
    EXPECT_TRUE(rail->entry(QStringLiteral("nav.phone"))->isSelected());
    EXPECT_TRUE(rail->entry(QStringLiteral("nav.phone"))->showsCaret());
    EXPECT_FALSE(rail->entry(QStringLiteral("nav.build"))->isSelected());
    EXPECT_TRUE(rail->entry(QStringLiteral("nav.phone.contacts"))->isSelected());
    EXPECT_FALSE(rail->entry(QStringLiteral("nav.phone.recents"))->isSelected());
    EXPECT_FALSE(rail->entry(QStringLiteral("nav.profile.plan"))->isSelected())
        << "You's sub-entries are listed but not highlighted while Phone is shown";
    EXPECT_TRUE(rail->entry(QStringLiteral("nav.profile.plan"))->isVisible());

    // Each entry calls back with its position.
    for (const char* id : {"nav.activity", "nav.phone.messages", "nav.profile.plan"}) {
        // Plan isn't highlighted here, yet its tap must still report position 1: selection affects
        // the look of an entry, not whether it calls back.
        rail->entry(QString::fromLatin1(id))->tap();
    }
    EXPECT_EQ(taps, (std::vector<QString>{QStringLiteral("d1"), QStringLiteral("p2"), QStringLiteral("y1")}));
}

TEST_F(RailFixture, TheUserRowShowsOnlyWithAProfileAndSignOutIsAlwaysThere) {
    NavigationRailState s;
    setState(s);
    EXPECT_FALSE(rail->userRow()->isVisible()) << "loading or failed: no user to show";
    ASSERT_TRUE(rail->entry(QStringLiteral("rail.signOut"))->isVisible()) << "but the way out stays";
    QTest::mouseClick(rail->entry(QStringLiteral("rail.signOut")), Qt::LeftButton);
    EXPECT_EQ(taps, (std::vector<QString>{QStringLiteral("signOut")}));
    taps.clear();
    // A user with empty fields differs from no user: the row appears, the name falls back to
    // "User" and the e-mail line is hidden instead of leaving a blank line.
    s.user = NavigationRailUser{};
    setState(s);
    ASSERT_TRUE(rail->userRow()->isVisible());
    // Both labels are looked up once and read again after the next state, so the rail has to
    // update them in place; rebuilding the row would leave these pointers dangling.
    auto* name = rail->findChild<ElidedLabel*>(QStringLiteral("rail.userName"));
    auto* email = rail->findChild<ElidedLabel*>(QStringLiteral("rail.userEmail"));
    EXPECT_EQ(name->text(), QStringLiteral("User"));
    EXPECT_FALSE(email->isVisible());
    s.user->name = QStringLiteral("Ada Lovelace");
    s.user->email = QStringLiteral("ada@example.com");
    setState(s);
    EXPECT_EQ(name->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(email->isVisible());

    QTest::mouseClick(rail->entry(QStringLiteral("rail.signOut")), Qt::LeftButton);
    QTest::mouseClick(rail->entry(QStringLiteral("rail.settings")), Qt::LeftButton);
    QTest::mouseClick(rail->entry(QStringLiteral("rail.editProfile")), Qt::LeftButton);
    EXPECT_EQ(taps, (std::vector<QString>{QStringLiteral("signOut"), QStringLiteral("settings"),
                                          QStringLiteral("edit")}));
    EXPECT_EQ(rail->entry(QStringLiteral("rail.signOut"))->accessibleName(), QStringLiteral("Sign out"));
    EXPECT_EQ(rail->entry(QStringLiteral("rail.editProfile"))->toolTip(), QStringLiteral("Edit profile"));

    // Without an editor to open, no edit entry is offered.
    s.canEditProfile = false;
    // Only the edit entry depends on this flag; settings beside it must stay.
    setState(s);
    EXPECT_FALSE(rail->entry(QStringLiteral("rail.editProfile"))->isVisible());
    EXPECT_TRUE(rail->entry(QStringLiteral("rail.settings"))->isVisible());
}

// The avatar and the gear both opened the settings: beside the gear (a wide
// rail) the avatar is the user's picture, neither pressed nor a Tab stop nor
// a second "Settings"; alone (a narrow rail) it is the settings button.
TEST_F(RailFixture, OneSettingsControlBesideTheUsersPicture) {
    NavigationRailState s;
    s.user = NavigationRailUser{};
    s.user->name = QStringLiteral("Ada Lovelace");
    setState(s);
    ASSERT_TRUE(rail->showsLabels());
    auto* avatar = rail->findChild<QWidget*>(QStringLiteral("rail.avatar"));
    ASSERT_NE(avatar, nullptr);
    QWidget* gear = rail->entry(QStringLiteral("rail.settings"));
    ASSERT_TRUE(gear->isVisible());
    // The node is queried anew for each check, since the avatar's role and name change with the
    // rail's width.
    const auto nodeOf = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };
    EXPECT_EQ(nodeOf(gear)->text(QAccessible::Name), QStringLiteral("Settings"));
    EXPECT_EQ(avatar->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(nodeOf(avatar)->role(), QAccessible::Graphic);
    EXPECT_NE(nodeOf(avatar)->text(QAccessible::Name), QStringLiteral("Settings"));
    QTest::mouseClick(avatar, Qt::LeftButton);
    EXPECT_TRUE(taps.empty()) << "a picture, not a second way to the same place";

    s.narrow = true;
    setState(s);
    // This change isn't the first state, so it animates, here in real time. The wait ends as soon
    // as the labels go, which may be before the width reaches 72; two seconds leave ample room for
    // a 200 ms run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !rail->showsLabels(); }, 2000));
    QApplication::processEvents();
    EXPECT_FALSE(gear->isVisible());
    EXPECT_EQ(avatar->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(nodeOf(avatar)->role(), QAccessible::Button);
    EXPECT_EQ(nodeOf(avatar)->text(QAccessible::Name), QStringLiteral("Settings"));
    QTest::mouseClick(avatar, Qt::LeftButton);
    EXPECT_EQ(taps, (std::vector<QString>{QStringLiteral("settings")}));
}

} // namespace
