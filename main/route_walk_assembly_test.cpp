// Every place the go-to search names, reached in the program as it is
// assembled: each opens a built screen, and Back from a pushed one returns.
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/app_destinations.h"
#include "core/router/router_view.h"
#include "l10n/app_localizations.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class RouteWalkAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    QWidget* page() const {
        RouterView* view = root->routerView();
        return view ? view->currentPage() : nullptr;
    }
    // A route without a screen shows a bare widget.
    static bool isBuiltScreen(const QWidget* w) {
        return w && QLatin1String(w->metaObject()->className()) != QLatin1String("QWidget");
    }
};

TEST_F(RouteWalkAssemblyTest, EveryDestinationOfTheGoToSearchOpensItsScreen) {
    mount({1280, 800});
    const AppLocalizations en(l10n::CatalogueLocale::En);
    QStringList missing;
    for (const AppDestination& d : appDestinations(en)) {
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }));
        const bool replaces = destinationOpeningFor(d.path) == DestinationOpening::go;
        if (replaces)
            router.go(d.path);
        else
            router.push(d.path);
        const bool shown = waitUntil([&] { return isBuiltScreen(page()) && page()->isVisible(); }, 5000);
        if (!shown || !isBuiltScreen(page())) {
            missing << d.path;
            continue;
        }
        if (!replaces) {
            router.pop();
            EXPECT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }))
                << "Back from " << d.path.toStdString();
        }
    }
    EXPECT_EQ(missing, QStringList{}) << "places without a screen";
}

} // namespace
} // namespace velquin
