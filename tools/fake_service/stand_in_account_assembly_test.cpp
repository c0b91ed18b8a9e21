// The program as it is assembled, signed in to the stand-in account: every
// place of the go-to search loads the account's data without a failure, so
// the account's answers have the shapes the client reads.
#include "core/logging/dev_log.h"
#include "core/navigation/app_destinations.h"
#include "core/router/router_view.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/recovery_views.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/testing/test_support.h"

#include <QAbstractItemView>
#include <QAccessible>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class StandInAccountAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    std::unique_ptr<fake::StandInAccount> account;

    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        fake::StandInAccount::Options options;
        options.contacts = 300;
        // With 0 no ticker moves the call tasks on, so the data stays the same from the first
        // place visited to the last.
        options.tickMs = 0;
        // The fixture signs in with its own password.
        options.password = "pw";
        account = std::make_unique<fake::StandInAccount>(service, options);
    }
    void TearDown() override {
        // The account outlives the base's teardown, so its routes stay in place while the base
        // fixture takes down its own parts.
        SignedInAssemblyTest::TearDown();
        account.reset();
    }
    QWidget* page() const {
        RouterView* view = root->routerView();
        return view ? view->currentPage() : nullptr;
    }
    bool showsLoadError() const {
        for (RecoveryErrorView* e : root->findChildren<RecoveryErrorView*>()) {
            // A view counts as visible only if its ancestors are shown too, so an error on a
            // hidden page is passed over.
            if (e->isVisible())
                return true;
        }
        return false;
    }
    // Texts the page shows beyond its chrome, as assistive technology reads
    // them, and the rows of its lists.
    int shownTexts() const {
        int n = 0;
        for (QWidget* w : page()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            // The interface can be null, and then the widget adds nothing. A name of blanks adds
            // nothing either.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            n += a && !a->text(QAccessible::Name).trimmed().isEmpty();
            // Rows are added to the list's own name: a named list of 5 rows gives 6. Only
            // top-level rows count.
            if (auto* v = qobject_cast<QAbstractItemView*>(w))
                n += v->model() ? v->model()->rowCount() : 0;
        }
        return n;
    }
};

TEST_F(StandInAccountAssemblyTest, EveryPlaceLoadsTheSampleAccount) {
    std::vector<std::string> errors;
    setLocalDevLogWriter([&errors](const LocalLogEntry& e) {
        if (e.line.contains(QLatin1String("JsonTypeError")) ||
            e.line.contains(QLatin1String("FormatException")) ||
            e.line.contains(QLatin1String("Detached task failed")))
            errors.push_back(e.line.left(300).toStdString());
    });
    ASSERT_NO_FATAL_FAILURE(mountWithRootState({1280, 800}));
    const AppLocalizations t = lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}, {}});
    QStringList failed;
    QStringList noticed;
    QStringList empty;
    for (const AppDestination& d : appDestinations(t)) {
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/build"); }));
        if (destinationOpeningFor(d.path) == DestinationOpening::go)
            router.go(d.path);
        else
            router.push(d.path);
        ASSERT_TRUE(waitUntil([&] { return page() && page()->isVisible(); }, 5000)) << d.path.toStdString();
        // The condition is never true, so this spends the full 400 ms on purpose, giving late
        // answers time to raise an error or a notice.
        waitUntil([] { return false; }, 400);
        if (showsLoadError())
            failed << d.path;
        if (!AppNotificationOverlay::toasts().isEmpty() || AppNotificationOverlay::currentBar())
            noticed << d.path;
        // One text or row alone still counts as empty: a page that shows just one named widget
        // gives 1 and is listed.
        if (shownTexts() < 2)
            empty << d.path;
    }
    setLocalDevLogWriter({});
    // Failures are gathered over the whole loop and compared here, so one run names the places
    // that went wrong together.
    EXPECT_EQ(failed, QStringList{}) << "places whose load failed";
    EXPECT_EQ(noticed, QStringList{}) << "places that raised a notice";
    EXPECT_EQ(empty, QStringList{}) << "places that show nothing of the account";
    EXPECT_EQ(errors, std::vector<std::string>{}) << "answers the client could not read";
}

} // namespace
} // namespace velquin
