/*
 * Checks the glass widgets from small rules up to a whole page. The first tests cover the native
 * glass switches, the capsule, the gradient of the wash and the menus. The page tests then follow
 * a header's height from its size hint to the inset its body sees, and on to the height remembered
 * under the page's string key. That memory outlives the page, so each page test uses its own key.
 * Most widgets are children of a test window and need it shown before their geometry is read.
 */
#include "core/widgets/glass/frosted_backdrop.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/glass/glass_providers.h"
#include "core/widgets/kit_test_support.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// A header of a fixed height.
class FixedHeader : public QWidget {
public:
    explicit FixedHeader(int h) : h_(h) {}
    QSize sizeHint() const override { return {100, h_}; }
    // The page learns of a new hint through updateGeometry; changing h_ alone would leave the old
    // height in place.
    void setHeight(int h) {
        h_ = h;
        updateGeometry();
    }

private:
    int h_;
};

// The top inset the body sees, read back from inside it.
qreal bodyInset(GlassHeaderPage* page) {
    return GlassHeaderPage::topInset(page->body());
}

} // namespace

// Asks in both forms, the providers read from a container and the functions that take a widget,
// since a caller may use either.
TEST(GlassSurfacesTest, NoNativeGlassOnThisPlatform) {
    ProviderContainer container;
    EXPECT_FALSE(container.read(useNativeGlassProvider));
    EXPECT_FALSE(container.read(useNativeGlassSurfaceProvider));
    KitWindow kit;
    EXPECT_FALSE(useNativeGlass(&kit.window));
    EXPECT_FALSE(useNativeGlassSurface(&kit.window));
}

TEST(GlassSurfacesTest, CapsuleRoundsByHalfItsHeightAndPanelPassesPointersThrough) {
    KitWindow kit;
    auto* capsule = new GlassCapsule(new QWidget, &kit.window);
    capsule->setGeometry(0, 0, 200, 44);
    // Qt holds back the resize event of a hidden widget until it is shown, so radii and panel
    // geometry are read after this call.
    kit.show();
    EXPECT_EQ(capsule->panel()->topRadius(), 22);
    EXPECT_EQ(capsule->panel()->bottomRadius(), 22);
    EXPECT_EQ(capsule->panel()->geometry(), capsule->rect()) << "the panel fills the capsule";
    EXPECT_TRUE(capsule->panel()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(capsule->childAt(100, 22), capsule->child()) << "the child lies over the glass";
}

// The middle stop sits 20 pixels before the end, as a share of the height: 1 - 20/100 = 0.8. At
// height 20 it reaches 0, and at 10 it is held at 0 instead of going negative. High contrast
// raises the first two opacities to 1, yet the last stop stays fully transparent.
TEST(GlassSurfacesTest, WashFadesOverItsLastTwentyPixelsAndIsOpaqueUnderHighContrast) {
    const QColor bg(10, 20, 30);
    struct Case {
        qreal height;
        bool highContrast;
        qreal middleStop;
        qreal topOpacity;
        qreal middleOpacity;
    };
    for (const Case& c : {Case{100, false, 0.8, 0.97, 0.90}, Case{20, false, 0, 0.97, 0.90},
                          Case{10, false, 0, 0.97, 0.90}, Case{100, true, 0.8, 1, 1}}) {
        SCOPED_TRACE(c.height);
        const QGradientStops stops = ScrollEdgeWash::stopsFor(c.height, bg, c.highContrast);
        ASSERT_EQ(stops.size(), 3);
        EXPECT_DOUBLE_EQ(stops[0].first, 0);
        EXPECT_NEAR(stops[1].first, c.middleStop, 1e-9);
        EXPECT_DOUBLE_EQ(stops[2].first, 1);
        // The tolerance is slightly more than one 8-bit alpha step (1/255, about 0.0039), so
        // rounding in the colour does not fail the check.
        EXPECT_NEAR(stops[0].second.alphaF(), c.topOpacity, 0.005);
        EXPECT_NEAR(stops[1].second.alphaF(), c.middleOpacity, 0.005);
        EXPECT_EQ(stops[2].second.alpha(), 0);
        // rgb() leaves the alpha out, so this compares the hue of the wash alone.
        EXPECT_EQ(stops[1].second.rgb(), bg.rgb());
    }
}

// Four items in sections 0, 0, 1, 2 change section twice, which gives 4 + 2 = 6 entries. Dividers
// take up indexes, so item 2 becomes entry 3 and item 3 becomes entry 5.
TEST(GlassSurfacesTest, MenuEntriesGetADividerAtEachSectionChange) {
    QList<GlassMenuItem> items;
    for (const int section : {0, 0, 1, 2}) {
        GlassMenuItem item;
        item.id = QString::number(items.size());
        item.title = QStringLiteral("Entry %1").arg(items.size());
        item.section = section;
        items.push_back(item);
    }
    // Setting checked to either value makes a check entry; items 0 and 3 leave it unset and stay
    // plain.
    items[1].checked = true;
    items[2].checked = false;
    const QList<MaterialMenuEntry> entries = materialMenuEntries(items);
    using K = MaterialMenuEntry::Kind;
    QList<K> kinds;
    for (const MaterialMenuEntry& e : entries) {
        kinds.push_back(e.kind);
    }
    EXPECT_EQ(kinds, (QList<K>{K::plain, K::check, K::divider, K::check, K::divider, K::plain}));
    EXPECT_EQ(entries[2].height, 16);
    EXPECT_EQ(entries[0].height, 48);
    EXPECT_TRUE(entries[1].checked);
    EXPECT_FALSE(entries[3].checked) << "a check entry without its mark";
    EXPECT_EQ(entries[5].id, QStringLiteral("3"));
}

TEST(GlassSurfacesTest, AnEntryThatCannotBeChosenIsADisabledActionTheKeyboardPassesOver) {
    KitWindow kit;
    // All three items keep the same default section, so no divider appears and action indexes
    // equal item indexes.
    QList<GlassMenuItem> items(3);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i].id = QString::number(i);
        items[i].title = QStringLiteral("Entry %1").arg(i);
    }
    items[1].enabled = false;
    QMenu* menu = buildMaterialMenu(items, &kit.window);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    kit.show();
    menu->popup(kit.window.mapToGlobal(QPoint(10, 10)));
    // The key press below needs the popup on screen, so the test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(actions[0]);
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_EQ(menu->activeAction(), actions[2]) << "Down skips the entry that cannot be chosen";
    menu->close();
    delete menu;
}

// Starts at height 0 to tell "measured as zero" apart from "not measured": the body must appear in
// the first case and stay hidden in the second.
TEST(GlassHeaderPageTest, BodyStartsBelowTheMeasuredHeaderAndShowsOnceMeasured) {
    KitWindow kit;
    auto* header = new FixedHeader(0);
    auto* page = new GlassHeaderPage(header, new QWidget, QStringLiteral("test.zero"), true, &kit.window);
    page->setGeometry(0, 0, 390, 600);
    EXPECT_FALSE(page->isBodyShown()) << "nothing measured yet";
    kit.show();
    QApplication::processEvents();
    EXPECT_TRUE(page->isBodyShown()) << "a header of height 0 is still a measured height";
    EXPECT_EQ(bodyInset(page), 0);

    header->setHeight(72);
    // updateGeometry posts its request instead of delivering it, so the event loop has to run
    // before the new height can be read.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(page->headerHeight(), 72);
    EXPECT_EQ(bodyInset(page), 72) << "the body sees the header's height on top";
    EXPECT_EQ(header->geometry(), QRect(0, 0, 390, 72));
    ASSERT_NE(page->wash(), nullptr);
    EXPECT_EQ(page->wash()->height(), 92) << "the wash reaches 20 below the header";
    EXPECT_EQ(GlassHeaderPage::rememberedHeight(QStringLiteral("test.zero")), 72);
}

TEST(GlassHeaderPageTest, APageShownAgainIsPlacedInItsFirstFrame) {
    KitWindow kit;
    {
        auto* first = new GlassHeaderPage(new FixedHeader(56), new QWidget, QStringLiteral("test.again"),
                                          false, &kit.window);
        first->setGeometry(0, 0, 390, 600);
        kit.show();
        QApplication::processEvents();
        ASSERT_EQ(first->headerHeight(), 56);
        delete first;
    }
    auto* again = new GlassHeaderPage(new FixedHeader(56), new QWidget, QStringLiteral("test.again"), false,
                                      &kit.window);
    // No geometry is set and no event is processed for the second page, so its 56 can only come
    // from the height stored under the shared key.
    EXPECT_TRUE(again->isBodyShown()) << "visible before any frame";
    EXPECT_EQ(bodyInset(again), 56);
    EXPECT_EQ(again->wash(), nullptr);
}
