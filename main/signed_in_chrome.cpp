/*
 * Fills the signed-in frame's static hooks with concrete widgets and painters, all registered by
 * one install call. When a scaffold asks for its compact bar, the bar and the screens below are
 * given the same tools controller, taps go to the scaffold, and the displayed index comes back by
 * signal. Glass containers paint through a frosted copy that is created on first use and drawn
 * once it is valid.
 */
#include "main/signed_in_chrome.h"

#include "core/navigation/adaptive_scaffold.h"
#include "core/providers/app_providers.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/chrome/bottom_bar.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/chrome/nav_bar_footprint.h"
#include "core/widgets/glass/frosted_backdrop.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "features/build/meeting_recorder_launcher.h"
#include "features/build/workflow_return_banner.h"
#include "features/dashboard/quick_actions_fab.h"
#include "l10n/localization_scope.h"

#include <QMetaObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace velquin {

namespace {

// The labels follow the localizations found for place, so this one function gives the bar both its
// first items and its source for later ones.
QList<GlassTabItem> islandItems(const QWidget* place) {
    QList<GlassTabItem> items;
    for (const AppNavigationItem& item : appNavigationItems(localizationsOrEnglish(place))) {
        items.push_back(GlassTabItem{item.label, item.icon, item.id});
    }
    return items;
}

QWidget* compactBar(AdaptiveScaffold& scaffold) {
    // The screens below publish their island tools to this controller.
    auto* tools = new DuoBarController(&scaffold);
    // Screens under the content and the bar below must share this one controller; it is a child of
    // the scaffold and goes with it.
    BottomBarToolsScope::publish(scaffold.content(), BottomBarToolsScopeValue{tools});
    // The bar's callbacks hold a guarded pointer, which turns null when the scaffold is destroyed,
    // so a late tap or tray step does nothing.
    QPointer<AdaptiveScaffold> frame(&scaffold);
    auto* bar = new BottomBar(
        islandItems(&scaffold), scaffold.displayedIndex(),
        [frame](int index) {
            if (frame) {
                frame->onItemTapped(index);
            }
        },
        tools, &scaffold);
    bar->setItemsSource(islandItems);
    // The return path of a tap: onItemTapped tells the scaffold, and the selection follows the
    // index that the scaffold then displays.
    QObject::connect(&scaffold, &AdaptiveScaffold::displayedIndexChanged, bar, &BottomBar::setSelectedIndex);
    QObject::connect(bar, &BottomBar::trayProgressChanged, &scaffold, [frame](qreal progress) {
        if (frame) {
            frame->setTrayProgress(progress);
        }
    });
    return bar;
}

QWidget* quickActionsButton(AdaptiveScaffold& scaffold, const QString&) {
    auto* fab = new ActionsFab(quickActionsFabInputs(&scaffold, scaffold.container()));
    fab->setObjectName(QStringLiteral("actions-fab"));
    // A recorder start from the button finds the saved computer-audio setting loaded.
    if (ProviderContainer* c = scaffold.container() ? scaffold.container() : appContainer()) {
        // The frame's own container is preferred and the application's is the fallback; with
        // neither, the button is still returned.
        followMeetingRecorderAudio(*c, fab);
    }
    return fab;
}

// One frosted copy per glass container, kept as its child.
void paintBackdrop(QPainter* painter, QWidget* glass, const QPainterPath& shape, qreal sigma) {
    // Direct children only, so that a glass container nested in this one does not lend its copy.
    auto* backdrop = glass->findChild<FrostedBackdrop*>(QString(), Qt::FindDirectChildrenOnly);
    if (!backdrop) {
        // The first copy is made after this paint (a copy renders the scene).
        backdrop = new FrostedBackdrop(glass, sigma);
        // The copy is the context of the queued call and a child of the glass: if the glass goes
        // first, Qt drops the call and neither pointer is used.
        QMetaObject::invokeMethod(
            backdrop,
            [backdrop, glass] {
                backdrop->refreshNow();
                glass->update();
            },
            Qt::QueuedConnection);
    }
    // A copy that is not valid yet leaves the shape unfilled; the update queued above brings a
    // further paint.
    if (backdrop->isValid()) {
        painter->fillPath(shape, backdrop->brush());
    }
}

} // namespace

// The hooks are static, so they hold for every scaffold and glass container in the process, not
// for one frame.
void installSignedInChrome() {
    AdaptiveScaffold::setCompactBarFactory(compactBar);
    AdaptiveScaffold::setFabFactory(quickActionsButton);
    AdaptiveScaffold::setProfileBannerFactory([](AdaptiveScaffold& scaffold) -> QWidget* {
        auto* banner = new WorkflowReturnBanner;
        banner->setContainer(scaffold.container());
        return banner;
    });
    AppGlassContainer::setBackdropPainter(paintBackdrop);
    // The footprint is taken from the tabs' own layout calculation, so the space reserved and the
    // island drawn agree on columns and label height.
    IslandFootprint::setLayoutSource([](const QWidget* context, const QStringList& labels, qreal width) {
        const IslandLayout layout = GlassIslandTabs::layoutFor(context, labels, width);
        return IslandRows{layout.columns, layout.labelHeight};
    });
}

} // namespace velquin
