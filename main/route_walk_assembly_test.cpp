// Every place the go-to search names, reached in the program as it is
// assembled, left to right and right to left: each opens a built screen that
// loads without a failure or a notice, and Back from a pushed one returns.
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/app_destinations.h"
#include "core/router/router_view.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/recovery_views.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_root.h"
#include "main/screen_check_test_support.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// Both tests keep one order: serveAccount() first, then mounting the root, then navigation. The
// helpers read the root and the account directly, so they hold only after those two steps.
class RouteWalkAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    // Null until there is a router view with a page. The page changes with navigation, so the
    // tests ask again at each check instead of keeping the pointer.
    QWidget* page() const {
        RouterView* view = root->routerView();
        return view ? view->currentPage() : nullptr;
    }
    // The sample account, so that every page can load.
    void serveAccount() {
        account = std::make_unique<fake::StandInAccount>(service, testing::checkAccountOptions());
    }
    // The base takes down what it built while the account still exists; the account goes last.
    void TearDown() override {
        testing::SignedInAssemblyTest::TearDown();
        account.reset();
    }
    QString unanswered() const {
        QStringList out;
        for (const std::string& r : account->unanswered())
            out << QString::fromStdString(r);
        return out.join(QStringLiteral(", "));
    }
    // The page's load failed: it shows the recovery view.
    bool showsLoadError() const {
        // The search covers everything under the root, not just the current page. isVisible() is
        // false when an ancestor is hidden, so an error view inside a hidden page does not count.
        for (RecoveryErrorView* e : root->findChildren<RecoveryErrorView*>()) {
            if (e->isVisible())
                return true;
        }
        return false;
    }
    std::unique_ptr<fake::StandInAccount> account;

    // A route without a screen shows a bare widget.
    static bool isBuiltScreen(const QWidget* w) {
        // The class name must be exactly QWidget to count as bare. A subclass without Q_OBJECT
        // reports its nearest base that has it, so a screen derived straight from QWidget needs
        // the macro to be recognised here.
        return w && QLatin1String(w->metaObject()->className()) != QLatin1String("QWidget");
    }
};

TEST_F(RouteWalkAssemblyTest, EveryDestinationOfTheGoToSearchOpensItsScreen) {
    serveAccount();
    mount({1280, 800});
    // Both languages run on the same mounted root, so the second pass also covers changing the
    // language while the program is running.
    for (const char* tag : {"en", "ar"}) {
        SCOPED_TRACE(tag);
        const AppLocale locale{QString::fromLatin1(tag), {}, {}};
        container->read(localeNotifierProvider)->setUserLocale(locale);
        const AppLocalizations t = lookupAppLocalizations(locale);
        const Qt::LayoutDirection direction =
            QLatin1String(tag) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
        ASSERT_TRUE(waitUntil([&] { return root->layoutDirection() == direction; }));
        QStringList missing;
        QStringList failed;
        QStringList noticed;
        for (const AppDestination& d : appDestinations(t)) {
            // Each destination starts from /build, so a page left by the one before cannot satisfy
            // the checks, and a pushed page has a known place to return to.
            router.go(QStringLiteral("/build"));
            ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }));
            // A destination opened with go replaces the location and has nothing to return to, so
            // only pushed ones are popped below.
            const bool replaces = destinationOpeningFor(d.path) == DestinationOpening::go;
            if (replaces)
                router.go(d.path);
            else
                router.push(d.path);
            const bool shown = waitUntil([&] { return isBuiltScreen(page()) && page()->isVisible(); }, 5000);
            // The page is asked for again after the wait, and the checks further down rely on it
            // being there. A path listed as missing skips them, so it never appears in the other
            // two lists.
            if (!shown || !isBuiltScreen(page())) {
                missing << d.path;
                continue;
            }
            // Whatever the page reads has had time to come.
            waitUntil([] { return false; }, 300);
            if (showsLoadError())
                failed << d.path;
            // The overlay is asked as a whole, not for this page, so a notice still up from an
            // earlier destination is counted here too.
            if (!AppNotificationOverlay::toasts().isEmpty() || AppNotificationOverlay::currentBar())
                noticed << d.path;
            EXPECT_EQ(page()->layoutDirection(), direction) << d.path.toStdString();
            if (!replaces) {
                router.pop();
                EXPECT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }))
                    << "Back from " << d.path.toStdString();
            }
        }
        // The paths are gathered and compared after the loop, so one run names every place that
        // fails in this language instead of stopping at the first.
        EXPECT_EQ(missing, QStringList{}) << "places without a screen";
        EXPECT_EQ(failed, QStringList{})
            << "places whose load failed; unanswered: " << unanswered().toStdString();
        EXPECT_EQ(noticed, QStringList{}) << "places that raised a notice";
    }
}

// Links from outside (the browser, a notification, the desktop's handler)
// through the root's link handling to the pages they name.
TEST_F(RouteWalkAssemblyTest, LinksFromOutsideOpenTheirPages) {
    serveAccount();
    ASSERT_NO_FATAL_FAILURE(mountWithRootState({1280, 800}));
    const struct {
        const char* link;
        const char* location;
    } rows[] = {
        {"velquin://app/job/job-multi", "/job/job-multi"},
        {"velquin://app/dashboard", "/dashboard"},
        {"velquin://app/actions", "/actions"},
        {"velquin://app/phone", "/phone"},
        {"velquin://app/profile?tab=1", "/profile?tab=1"},
        {"velquin://app/settings/billing", "/settings/billing"},
        {"velquin://app/settings/security", "/settings/security"},
        {"velquin://app/settings/devices", "/settings/devices"},
        {"velquin://app/settings/passkeys", "/settings/passkeys"},
        {"velquin://app/settings/mfa", "/settings/mfa"},
        {"velquin://app/settings/developer", "/settings/developer"},
        {"velquin://app/settings/integrations", "/settings/integrations"},
        {"velquin://app/settings/restore", "/settings/restore"},
        {"velquin://app/mcp-marketplace", "/build"},
        {"velquin://app/settings/language", "/build"},
        {"velquin://app/nowhere", "/build"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.link);
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }));
        rootState->handleAppLink(QString::fromLatin1(row.link));
        // The location alone is not enough: the page must also be built and visible. A row that
        // fails does not stop the rows after it.
        EXPECT_TRUE(waitUntil([&] {
            return router.currentLocation() == QLatin1String(row.location) && isBuiltScreen(page()) &&
                   page()->isVisible();
        })) << router.currentLocation().toStdString();
        // The condition is never true, so this spends the whole wait and gives a failing load time
        // to show its error view before the check for none.
        waitUntil([] { return false; }, 300);
        EXPECT_FALSE(showsLoadError()) << "unanswered: " << unanswered().toStdString();
    }
}

} // namespace
} // namespace velquin
