// The actions page as the program assembles it: page 1 of the activity
// destination, fed by the stand-in's feed, categories and jobs.
#include "main/app_assembly.h"

#include "core/i18n/locale_provider.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/paginated_list_view.h"
#include "features/auth/auth_action_button.h"
#include "features/conversations/activity_screen.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/actions_screen.h"
#include "features/dashboard/edit_categories_screen.h"
#include "features/dashboard/selected_action_provider.h"
#include "features/settings/account_deletion_screens.h"
#include "l10n/app_localizations.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

class ActionsAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    // The base SetUp runs first, then the responses go in, so they are in place before a test
    // mounts the window and the first requests leave.
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        Json items = Json::array();
        // The index fixes each item's traits, and the tests rely on them: it0 and it4 are open
        // actions in Home, it1 is an open action in Work, it2 is an event, it3 is completed. The
        // event times lie 3600 apart, and three items in a row share a call_sid.
        for (int i = 0; i < 12; ++i) {
            items.push_back({{"type", i % 3 == 2 ? "event" : "action"},
                             {"id", "it" + std::to_string(i)},
                             {"title", "Send the quote to the clinic " + std::to_string(i)},
                             {"category", i % 2 ? "Work" : "Home"},
                             {"status", i % 4 == 3 ? "completed" : "open"},
                             {"call_sid", "CA" + std::to_string(i / 3)},
                             {"event_time", 1768521600 + 3600 * i},
                             {"actor", "+15550100199"},
                             {"created_at", "2026-01-15T10:00:00Z"}});
        }
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", items}}));
        // The same twelve items answer the categorized request, and has_more is false, so this one
        // response is the whole list.
        service.on("GET", "/api/v1/me/actions/categorized",
                   ScriptedResponse::json(200, {{"items", items}, {"has_more", false}}));
        service.on("GET", "/api/v1/me/categories",
                   ScriptedResponse::json(200, Json::array({"Home", "Work"})));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, Json::array({"+15550100199"})));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
        service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(200, {{"jobs", Json::array()}}));
    }
    // Gives the visible screen, since a hidden one may also hang under root. It is null while no
    // such page shows, which is why the waits test actions() before they use its model.
    ActionsScreen* actions() const {
        for (ActionsScreen* s : root->findChildren<ActionsScreen*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
};

TEST_F(ActionsAssemblyTest, TheActivityDestinationOpensOnTheActionsPageWithItsThreeViews) {
    mount({1280, 800});
    router.go(QStringLiteral("/actions"));
    // More than ten rows can only come from the twelve scripted items, so this waits for the feed
    // and not just for the page. On failure the message tells where the router ended up.
    ASSERT_TRUE(waitUntil([&] { return actions() && actions()->model()->itemCount() > 10; }, 20000))
        << router.currentLocation().toStdString();
    EXPECT_NE(actions()->parentWidget(), nullptr);
    // Wide: the first item opens in the pane by itself.
    ASSERT_TRUE(waitUntil([&] { return container->read(selectedActionProvider).has_value(); }));
    shot(QStringLiteral("actions-1280-light"));
    actions()->selectView(ActionsViewMode::categorized);
    // rowOfId is negative for an id that is not listed. The header row exists once the list is
    // grouped by category, so its presence shows that the new view has been built.
    ASSERT_TRUE(waitUntil([&] { return actions()->model()->rowOfId(QStringLiteral("header_Work")) >= 0; }));
    shot(QStringLiteral("actions-categories-1280-light"));
    actions()->selectView(ActionsViewMode::jobs);
    // Checked without a wait: selectView has to change the body before it returns.
    EXPECT_EQ(actions()->body(), ActionsScreen::Body::jobs);
    // Back to the list of items, so that the dark, narrow and translated shots below show rows and
    // not the jobs.
    actions()->selectView(ActionsViewMode::chronological);
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    shot(QStringLiteral("actions-1280-dark"));
    root->resize(390, 800);
    settle();
    shot(QStringLiteral("actions-390-dark"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    // Each round starts at 390 wide and goes back there, so the first shot of the next language is
    // narrow as its name says.
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
        shot(QStringLiteral("actions-390-") + QString::fromLatin1(tag));
        root->resize(1280, 800);
        settle();
        shot(QStringLiteral("actions-1280-") + QString::fromLatin1(tag));
        root->resize(390, 800);
        settle();
    }
    // The screen must have survived the language and width changes, as the next step calls a
    // method on it.
    ASSERT_NE(actions(), nullptr);
    // "Manage categories" leads to the category editor.
    actions()->chooseMore(QStringLiteral("categories"));
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/actions/edit-categories"); }));
    // It lists the service's categories (and no load is left running).
    ASSERT_TRUE(waitUntil([&] {
        // Both conditions are needed: a value can hold earlier data while a new load is still
        // running.
        const AsyncValue<QStringList> value = container->read(categoriesProvider);
        return value.hasData() && !value.isLoading();
    }));
    // Its "New category" floats over the list's bottom end corner.
    const std::pair<const char*, l10n::CatalogueLocale> languages[] = {{"en", l10n::CatalogueLocale::En},
                                                                       {"de", l10n::CatalogueLocale::De},
                                                                       {"ar", l10n::CatalogueLocale::Ar}};
    // Three languages, two themes and two widths give twelve shots, with names such as
    // edit-categories-390-light-en. The language is the outer loop because the heading needs
    // checking once per language.
    for (const auto& [tag, catalogue] : languages) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        // The heading speaks the language chosen while the page is open.
        const QString title = AppLocalizations(catalogue).actionsViewModeCategorized();
        // An EXPECT and not an ASSERT, so one language that fails still lets the others run; the
        // tag in the message tells which it was.
        EXPECT_TRUE(waitUntil([&] {
            // Page and header are looked up again at each poll, so no pointer is kept across a
            // rebuild that the language change may cause.
            auto* page = shown<EditCategoriesScreen>();
            auto* header = page ? page->findChild<AppPageHeader*>() : nullptr;
            if (!header)
                return false;
            // The header can hold several labels; it is enough that a visible one carries the
            // translated title.
            for (const ElidedLabel* label : header->findChildren<ElidedLabel*>())
                if (label->isVisible() && label->text() == title)
                    return true;
            return false;
        })) << tag;
        for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
            themeModeProvider.notifier(*container)->setThemeMode(mode);
            for (const int width : {390, 1280}) {
                root->resize(width, 800);
                settle();
                shot(QStringLiteral("edit-categories-%1-%2-%3")
                         .arg(width)
                         .arg(mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light"))
                         .arg(QString::fromLatin1(tag)));
            }
        }
    }
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("en"), {}, {}});
    auto* fab = root->findChild<QWidget*>(QStringLiteral("categories.add"));
    ASSERT_TRUE(fab && fab->isVisible());
}

// The running page moves a ticked action once its hold has passed, and moves
// items to a category through the sheet and by a drag onto a header.
// "Keep my account" pressed twice as a double click: the first click keeps
// the account and leads to the actions page, and the second, landing on a
// row there, opens nothing the user did not open.
TEST_F(ActionsAssemblyTest, KeepMyAccountDoubleClickedOpensNothingOnTheActionsPage) {
    service.on("POST", "/api/v1/auth/account/cancel-deletion", ScriptedResponse::json(200, Json::object()));
    // At 1280 the first item selects itself, as the test above expects. At this narrow width the
    // selection stays empty unless a click opens something, which gives the last check its
    // meaning.
    mount({480, 800});
    router.go(QStringLiteral("/account-deletion"),
              QVariantMap{{QStringLiteral("scheduled_for"), QStringLiteral("2026-03-01T12:00:00Z")}});
    AccountDeletionScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = shown<AccountDeletionScreen>()) != nullptr; }, 20000));
    QWidget* keep = page->keepButton();
    ASSERT_TRUE(waitUntil([&] { return keep->isVisible() && keep->isEnabled(); }));
    // The point is kept in root's coordinates, as both clicks go to the window. The second one
    // must hit the same spot although the button is gone by then.
    const QPoint at = keep->mapTo(root, keep->rect().center());
    // Events sent to the QWindow pass through Qt's own dispatch, which picks the widget under the
    // point and recognises double clicks. Sent straight to the button, they would skip both.
    QWindow* window = root->windowHandle();
    ASSERT_NE(window, nullptr);
    // One press and release, then the second of a double click once the page has changed.
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    // The test's clock: the next press comes within the double click's time.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/actions"); }, 5000));
    ASSERT_TRUE(waitUntil([&] { return actions() && actions()->model()->itemCount() > 10; }, 20000));
    settle();
    // Guards the test's own premise: if the point fell outside the list, the second click could
    // open nothing and the checks below would pass without proving anything. The viewport counts
    // as well as its children, since item views may paint rows directly on it.
    QWidget* under = root->childAt(at);
    QWidget* rows = actions()->list()->listView()->viewport();
    ASSERT_TRUE(under && (under == rows || rows->isAncestorOf(under)))
        << "a row stands where the button stood";
    const QString before = router.currentLocation();
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    // The condition is never true, so this simply gives a wrongly opened item 500 ms to appear.
    // The result is ignored on purpose.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(modal(), nullptr) << "the second click opened an item";
    EXPECT_EQ(router.currentLocation(), before);
    EXPECT_FALSE(container->read(selectedActionProvider).has_value());
}

TEST_F(ActionsAssemblyTest, ATickedActionMovesAfterItsHoldAndItemsMoveByTheSheetAndByADrag) {
    service.on("PUT", "/api/v1/me/actions/it0", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/me/actions/bulk-category", ScriptedResponse::json(200, Json::object()));
    mount({1280, 800});
    router.go(QStringLiteral("/actions"));
    ASSERT_TRUE(waitUntil([&] { return actions() && actions()->model()->itemCount() > 10; }, 20000));
    // The pointer is kept for the whole test, which works because the test stays on this page and
    // never navigates away.
    ActionsScreen* s = actions();
    // A row id names its section as well as its item: open/it0 in the plain list, open_Home/it4
    // when grouped by category. An item that changes section therefore stops being found under its
    // old id.
    const auto listed = [&](const char* rowId) {
        return s->model()->rowOfId(QString::fromLatin1(rowId)) >= 0;
    };
    // Returns a copy, so the caller's item does not change with the feed. The id has to be in the
    // feed, as the index found is used unchecked.
    const auto feedItem = [&](const char* id) {
        const ActionList& items = actionsFeedProvider.notifier(*container)->state().items;
        return items[items.indexOf(QString::fromLatin1(id))];
    };

    s->handleItemStatusToggle(feedItem("it0"));
    EXPECT_TRUE(listed("open/it0"));
    // The request goes out while the test's clock stands still, so saving does not wait for the
    // hold; only the move of the row does.
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", "/api/v1/me/actions/it0") == 1; }));
    EXPECT_TRUE(listed("open/it0")) << "held in place while its hold runs";
    // The hold runs on the test's clock. Advancing it by 5000 is enough to end the hold without
    // waiting in real time.
    clock.advance(5000);
    ASSERT_TRUE(waitUntil([&] { return !listed("open/it0"); }));

    // The sheet: the selection moves to the chosen category.
    s->enterSelectMode();
    // Select mode groups the rows by category, so it4 is now looked for under open_Home. The
    // categories must have loaded too, because the picker opened below offers them.
    ASSERT_TRUE(waitUntil([&] {
        const AsyncValue<QStringList> value = container->read(categoriesProvider);
        return value.hasData() && !value.isLoading() && listed("open_Home/it4");
    }));
    s->toggleSelected(QStringLiteral("it1"));
    s->showMoveToCategoryPicker();
    QWidget* work = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        work = root->findChild<QWidget*>(QStringLiteral("actions.move.Work"));
        return work && work->isVisible();
    }));
    QTest::mouseClick(work, Qt::LeftButton, {}, work->rect().center());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/actions/bulk-category") == 1; }));
    // it1 is an action (1 % 3 is 1, not 2), so its id travels in action_ids and event_ids stays an
    // empty array.
    EXPECT_EQ(
        service.requests("POST", "/api/v1/me/actions/bulk-category")[0].json(),
        (Json{{"action_ids", Json::array({"it1"})}, {"event_ids", Json::array()}, {"category", "Work"}}));
    // The drag below aims at row positions, so it starts only when the selection is cleared and
    // it4 is listed in Home again.
    ASSERT_TRUE(waitUntil([&] { return s->selectedIds().isEmpty() && listed("open_Home/it4"); }));

    // The drag: held, carried over the "Work" header and let go there.
    QListView* view = s->list()->listView();
    const QRect row =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("open_Home/it4"))));
    // visualRect gives viewport coordinates, so the press goes to the viewport and not to the
    // view.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, row.center());
    // The press turns into a drag after kDragHoldMs on the test's clock, with the pointer kept
    // still until then.
    clock.advance(ActionsScreen::kDragHoldMs);
    ASSERT_TRUE(waitUntil([&] { return s->isDragging(); }));
    ASSERT_TRUE(waitUntil([&] { return listed("header_Work"); }));
    // Measured after the drag has begun, so the point matches the rows as they lie at that moment.
    const QPoint over =
        view->visualRect(s->model()->index(s->model()->rowOfId(QStringLiteral("header_Work")))).center();
    // A move is caused by no button, hence NoButton, while the button state still reports the left
    // one as held. sendEvent delivers at once, so the shot shows the row over the header.
    QMouseEvent move(QEvent::MouseMove, over, view->viewport()->mapToGlobal(over), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    shot(QStringLiteral("actions-drag-1280-light"));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, over);
    // The count includes the sheet's request, so the drag's own is the second, at index 1.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/actions/bulk-category") == 2; }));
    EXPECT_EQ(
        service.requests("POST", "/api/v1/me/actions/bulk-category")[1].json(),
        (Json{{"action_ids", Json::array({"it4"})}, {"event_ids", Json::array()}, {"category", "Work"}}));
    shot(QStringLiteral("actions-select-1280-light"));
}

TEST_F(ActionsAssemblyTest, TheQuickActionButtonStandsOnBuildAndActivityAndItsEntriesOpenTheirPages) {
    mount({1280, 800});
    // Read anew at each call, since the button changes with the destination. The cast gives null
    // when there is no button or it is of another type.
    const auto fab = [&]() -> ActionsFab* { return qobject_cast<ActionsFab*>(scaffold()->fab()); };
    ASSERT_TRUE(waitUntil([&] { return fab() && fab()->isVisible(); }));
    QStringList labels;
    for (const QuickAction& a : fab()->items())
        labels << a.label;
    EXPECT_EQ(labels, (QStringList{"New action item", "New event", "New call task", "Chat with AI",
                                   "Talk to AI", "Start recording"}));

    // The real button opens the sheet; the chosen entry runs after it closed.
    QTest::mouseClick(fab(), Qt::LeftButton);
    QuickActionsSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // dynamic_cast goes by the C++ type alone, so the sheet is found among root's widgets
        // without an object name.
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (auto* s = dynamic_cast<QuickActionsSheet*>(w); s && s->isVisible())
                sheet = s;
        }
        return sheet != nullptr;
    }));
    // The sheet's result is the position of the chosen entry. "New call task" is third in the list
    // checked above, so this pops 2.
    sheet->pop(static_cast<int>(labels.indexOf(QStringLiteral("New call task"))));
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/job/create"); }))
        << router.currentLocation().toStdString();

    router.go(QStringLiteral("/phone"));
    ASSERT_TRUE(waitUntil([&] { return scaffold() && scaffold()->displayedIndex() == 2; }));
    EXPECT_EQ(scaffold()->fab(), nullptr) << "Phone shows no quick-action button";

    router.go(QStringLiteral("/actions"));
    ASSERT_TRUE(waitUntil([&] { return fab() && fab()->isVisible(); }));
    // Runs the entry's callback directly, without the sheet, to check the page it opens.
    for (const QuickAction& a : fab()->items()) {
        if (a.label == QStringLiteral("New action item"))
            a.onTap();
    }
    // A QPointer turns null when the editor is deleted, so the last wait accepts both ways of
    // closing: hidden or destroyed.
    QPointer<ActionItemDetailSheetContent> editor;
    ASSERT_TRUE(waitUntil([&] {
        editor = root->findChild<ActionItemDetailSheetContent*>();
        return editor && editor->isVisible();
    }));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));
}

} // namespace
} // namespace velquin
