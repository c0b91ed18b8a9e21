// Glass surfaces, the compact island with its tool tray, and the quick-action
// button with its sheet, each over busy content so the frost shows.

#include "tools/kit_preview/gallery.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/chrome/bottom_bar.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "l10n/localization_scope.h"

#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace velquin::kit_preview {
namespace {

// A fixed-height stage painted with coloured rows and text, on which the
// block under test floats; place() positions the blocks on every resize.
class Stage : public QWidget {
public:
    // Only the height is fixed; the width comes from the page's column. The place function must
    // not be empty, because each resize calls it without a check.
    Stage(int height, std::function<void(Stage*)> place, QString line = QString())
        : place_(std::move(place)), line_(std::move(line)) {
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Looked up on each paint, so a repaint after a theme change uses the new colours.
        const AppColors& c = AppColors::of(this);
        p.fillRect(rect(), c.background);
        const QColor tones[] = {c.brandCyan, c.brandPink, c.brandViolet, c.tint};
        // Rows are 44 apart and the tones repeat after four. A stage 230 high starts six rows, at
        // 0 to 220; the last shows just 4 pixels of its bar, which fills the backdrop right down
        // to the edge.
        for (int y = 0, i = 0; y < height(); y += 44, ++i) {
            p.fillRect(QRect(16, y + 6, width() / 3, 14), tones[i % 4]);
            p.setPen(c.textPrimary);
            p.drawText(QRect(16, y + 22, width() - 32, 18), Qt::AlignLeading | Qt::AlignVCenter,
                       line_ + QStringLiteral(" · +1 415 555 01%1").arg(i));
        }
    }
    // Qt delivers a resize before a widget is first shown, so a place function can create its
    // blocks here as well as position them.
    void resizeEvent(QResizeEvent*) override { place_(this); }

private:
    std::function<void(Stage*)> place_;
    QString line_;
};

// The order is part of the contract: the bars below select index 1, which is the activity entry,
// and the tools are registered under the same index.
QList<GlassTabItem> destinations(const QWidget* page) {
    const AppLocalizations t = localizationsOrEnglish(page);
    return {{t.navigationBuild(), icon_glyphs::viewGrid, QStringLiteral("nav.build")},
            {t.navigationActivity(), icon_glyphs::layers, QStringLiteral("nav.activity")},
            {t.glassNavigationRailPhone(), icon_glyphs::phone, QStringLiteral("nav.phone")},
            {t.navigationYou(), icon_glyphs::account, QStringLiteral("nav.you")}};
}

DuoBarActionList activityTools(const AppLocalizations& t) {
    DuoBarAction shortcut{icon_glyphs::calendarPlus, t.calendarCreateAction(),
                          QStringLiteral("activity.shortcut")};
    DuoBarAction search{icon_glyphs::magnify, t.activitySearch(), QStringLiteral("activity.search")};
    // Differs from its neighbours in asking for the tray to close when it is used.
    search.closesTray = true;
    DuoBarAction filter{icon_glyphs::filter, t.activityFilter(), QStringLiteral("activity.filter")};
    // A count together with the active flag gives the filter its in-use look, also when the tray
    // is closed.
    filter.badgeCount = 2;
    filter.active = true;
    DuoBarAction more{icon_glyphs::dotsVertical, t.commonMore(), QStringLiteral("activity.more")};
    // The last value of each entry is an optional flag: true for today, false for the week, and
    // none for clearing, which is an action and not a choice.
    more.menu = QList<GlassMenuItem>{
        {QStringLiteral("today"), t.dashboardDayItemsPanelToday(), icon_glyphs::calendarBlank, true, false, 0,
         true},
        {QStringLiteral("week"), t.actionsScreenFilterThisWeek(), icon_glyphs::calendarCheck, true, false, 0,
         false},
        {QStringLiteral("clear"), t.commonClearFilters(), icon_glyphs::close, true, true, 1, std::nullopt}};
    return {shortcut, search, filter, more};
}

void buildChrome(QWidget* page) {
    const AppLocalizations t = localizationsOrEnglish(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Glass surfaces: a header panel with a tab island, a capsule, the fab.
    const QString line = t.jobsCreateJobObjectiveHint();
    // The lambda holds its own copy of the localizations, since it first runs on a resize, after
    // this function may have returned.
    column->addWidget(new Stage(
        230,
        [t](Stage* s) {
            // Creates the blocks on the first resize only. Without this test, each later resize
            // would stack another set on top of the old one.
            if (s->children().isEmpty()) {
                auto* header = new QWidget(s);
                // The object names are how later calls find the blocks again, so each must match
                // its findChild below; the results are used without a null check.
                header->setObjectName(QStringLiteral("galleryHeader"));
                // Made before the tab bar so that it lies beneath it: later siblings are drawn
                // above earlier ones.
                new GlassPanel(header, 0, 24);
                auto* tabs = new GlassTabBar(
                    {{t.developerScopeGroupConversations(), icon_glyphs::forum, {}},
                     {t.glassNavigationRailActions(), icon_glyphs::checkboxMarkedOutline, {}},
                     {t.calendarViewModeMonth(), icon_glyphs::calendarBlank, {}}},
                    1, [](int) {}, QMargins(16, 12, 16, 12), header);
                tabs->setObjectName(QStringLiteral("galleryTabs"));
                auto* text = new ElidedLabel(t.searchBarWidgetSearchConversations(), AppTextStyle{},
                                             &AppColors::textSecondary);
                text->setContentsMargins(16, 0, 16, 0);
                auto* capsule = new GlassCapsule(text, s);
                capsule->setObjectName(QStringLiteral("galleryCapsule"));
                auto* fab = new GlassFab(icon_glyphs::flash, t.uiActionsMenu(), {}, s);
                fab->setObjectName(QStringLiteral("galleryFab"));
            }
            auto* header = s->findChild<QWidget*>(QStringLiteral("galleryHeader"));
            auto* tabs = s->findChild<GlassTabBar*>(QStringLiteral("galleryTabs"));
            // The tab bar's height depends on the width, so it is asked for first and everything
            // lower on the stage is placed from it.
            const int h = tabs->heightForWidth(s->width());
            header->setGeometry(0, 0, s->width(), h);
            tabs->setGeometry(0, 0, s->width(), h);
            // In a left-to-right layout 390 wide, the capsule is 286 wide and ends at 302, 16
            // before the button at 318. From a width of 464 up it stays at 360.
            s->findChild<QWidget*>(QStringLiteral("galleryCapsule"))
                ->setGeometry(16, h + 24, std::min(360, s->width() - 104), 44);
            auto* fab = s->findChild<QWidget*>(QStringLiteral("galleryFab"));
            const bool rtl = s->layoutDirection() == Qt::RightToLeft;
            fab->move(rtl ? 16 : s->width() - 72, h + 18);
        },
        line));

    // The island with its tray open, then closed with the filter chip.
    auto* tools = new DuoBarController(page);
    // Filled before the bars are made, and shared by both. The 1 must equal the index the bars
    // select, or their tools would belong to another destination.
    tools->set(1, tools, activityTools(t));
    for (const bool open : {true, false}) {
        // The bar is not placed by the stage, but a callable is still needed because the stage
        // calls it on each resize.
        auto* stage = new Stage(
            open ? 470 : 130, [](Stage*) {}, line);
        // Drawn at rest: the handle's fade-in would still be running.
        MediaData still = MediaData::of(page);
        still.disableAnimations = true;
        // Published on the stage before the bar is created inside it, so the bar finds animations
        // already disabled when it is built.
        MediaScope::publish(stage, still);
        auto* bar = new BottomBar(
            destinations(page), 1, [](int) {}, tools, stage);
        bar->tray()->setReducedMotion(true);
        if (open) {
            // 1 is the open end of the tray's travel. It is set directly, with reduced motion
            // already on, so the picture does not depend on when it is taken.
            bar->tray()->settle(1);
        }
        column->addWidget(stage);
    }

    // The quick-action button and its open sheet.
    column->addWidget(new Stage(
        360,
        [](Stage* s) {
            if (s->children().isEmpty()) {
                ActionsFabInputs in;
                // Each action is reported as available, so none is left out for that reason. This
                // has to be set before the button is made, as the sheet copies the button's items
                // right after.
                in.isAvailable = [](const QString&) { return true; };
                auto* fab = new ActionsFab(in, s);
                auto* sheet = new QuickActionsSheet(fab->items(), {}, s);
                sheet->setObjectName(QStringLiteral("gallerySheet"));
                sheet->setValue(1);
            }
            auto* fab = s->findChild<ActionsFab*>();
            auto* sheet = s->findChild<QuickActionsSheet*>(QStringLiteral("gallerySheet"));
            const bool rtl = s->layoutDirection() == Qt::RightToLeft;
            // The button must be moved first, since its geometry is the anchor from which the
            // sheet is placed.
            fab->move(rtl ? 16 : s->width() - 72, s->height() - 72);
            const QRectF anchor(fab->geometry());
            // Judged by the stage's own width, not the window's, so the sheet suits the space it
            // is drawn in.
            const bool compact = s->width() < 600;
            const QRectF r =
                quickActionsSheetRect(anchor.translated(rtl ? 0 : -72, 0), sheet->sizeHint().height(),
                                      QSizeF(s->size()), {}, false, compact, rtl);
            // Rounds outward to whole pixels, so a fractional rectangle never cuts into the sheet.
            sheet->setGeometry(r.toAlignedRect());
            sheet->setValue(1);
        },
        line));
    column->addStretch();
}

const SectionRegistration chrome{QStringLiteral("chrome_glass"), buildChrome};

} // namespace
} // namespace velquin::kit_preview
