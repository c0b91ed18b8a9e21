// The event editor and the calendars panel as the program assembles them:
// reached from the calendar page, the quick-action button and the actions
// page, compact and wide.
#include "main/app_assembly.h"

#include "core/i18n/locale_provider.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/chrome/actions_fab.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_screen.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendar_view.h"
#include "features/calendar/calendars_panel.h"
#include "features/calendar/day_items_panel.h"
#include "features/conversations/activity_header.h"
#include "features/dashboard/actions_rows.h"
#include "features/dashboard/actions_screen.h"
#include "features/dashboard/editor_picker_list.h"
#include "features/dashboard/selected_action_provider.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The fixture scripts its answers in SetUp but leaves mounting to each test. The test therefore
// picks the window size, and can script a route again before the page first reads it. Everything
// works on the base fixture's root, router, container and service.
class CalendarAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        Json items = Json::array();
        for (int i = 0; i < 3; ++i) {
            // Only the middle item is an event: i = 1 gives "it1" with type "event" and time
            // 1768521600 + 3600 = 1768525200, while "it0" and "it2" are actions. The actions page
            // test looks for "it1" by that id, so changing the loop or the ids changes what it
            // opens.
            items.push_back({{"type", i == 1 ? "event" : "action"},
                             {"id", "it" + std::to_string(i)},
                             {"title", "Call the clinic " + std::to_string(i)},
                             {"category", "Work"},
                             {"status", "open"},
                             {"event_time", 1768521600 + 3600 * i},
                             {"actor", "Personal"},
                             {"created_at", "2026-01-15T10:00:00Z"}});
        }
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", items}}));
        // The same three items answer the plain and the categorized list, so a page finds "it1"
        // whichever of the two it reads. has_more is false, so the list is complete as given.
        service.on("GET", "/api/v1/me/actions/categorized",
                   ScriptedResponse::json(200, {{"items", items}, {"has_more", false}}));
        service.on("GET", "/api/v1/me/categories", ScriptedResponse::json(200, Json::array({"Work"})));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, Json::array({"Personal"})));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
        service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(200, {{"jobs", Json::array()}}));
        service.on("GET", "/api/v1/me/events/search",
                   ScriptedResponse::json(200, {{"items", Json::array()}}));
        service.on("GET", "/api/v1/me/actions/search",
                   ScriptedResponse::json(200, {{"items", Json::array()}}));
        service.on("GET", "/api/v1/me/reminders",
                   ScriptedResponse::json(200, {{"reminders", Json::array()}}));
        // One calendar is enough for the tests that only open the panel. The checkbox test scripts
        // this route again with a second calendar.
        service.on("GET", "/api/v1/me/calendars",
                   ScriptedResponse::json(200, Json::array({{{"name", "Work"}, {"color", "#4285F4"}}})));
    }
    // Takes the first visible widget of the type anywhere under the root, or null. Hidden ones are
    // passed over, so a page or sheet that still exists but is no longer shown does not count. The
    // lookup is done afresh at each call, which is why the waits call it inside their conditions.
    template <typename T> T* shown() const {
        for (T* w : root->findChildren<T*>()) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // A sheet's editor opened, then closed with Escape.
    void expectEditorAndClose(bool isNew) {
        // Escape may destroy the editor or only hide it. The guarded pointer turns null in the
        // first case, and the last wait accepts either.
        QPointer<CalendarEventDetailSheetContent> editor;
        ASSERT_TRUE(waitUntil([&] {
            editor = shown<CalendarEventDetailSheetContent>();
            return editor != nullptr;
        }));
        EXPECT_EQ(editor->isNew(), isNew);
        // Not embedded means the editor stands in a sheet; the pane beside a wide page holds an
        // embedded one.
        EXPECT_FALSE(editor->isEmbedded());
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !editor || !editor->isVisible(); }));
    }
    // Goes to the calendar and waits until the day list's create button can be pressed, checking
    // each link of the chain because the page shows before its parts need exist. It uses EXPECT
    // since an ASSERT cannot return from a function with a result, so callers check the returned
    // page for null themselves.
    CalendarScreen* openCalendar() {
        router.go(QStringLiteral("/calendar"));
        CalendarScreen* page = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                page = shown<CalendarScreen>();
                return page && page->view() && page->view()->dayItems() &&
                       page->view()->dayItems()->createButton() &&
                       page->view()->dayItems()->createButton()->isVisible();
            },
            20000))
            << router.currentLocation().toStdString();
        return page;
    }
};

TEST_F(CalendarAssemblyTest, TheCalendarPageOpensTheEditorAndTheCalendarsPanel) {
    mount({390, 800});
    CalendarScreen* page = openCalendar();
    ASSERT_NE(page, nullptr);
    shot(QStringLiteral("calendar-390-light"));
    QTest::mouseClick(page->view()->dayItems()->createButton(), Qt::LeftButton);
    // The owner picker over the service's owners, in each language.
    for (const char* tag : {"en", "de", "ar"}) {
        // The language changes while the editor is open, and the editor is looked up again
        // afterwards instead of being kept from the round before.
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
        CalendarEventDetailSheetContent* editor = shown<CalendarEventDetailSheetContent>();
        ASSERT_NE(editor, nullptr);
        shot(QStringLiteral("calendar-editor-390-") + QString::fromLatin1(tag));
        QTest::mouseClick(editor->ownerTile(), Qt::LeftButton);
        QPointer<EditorPickerList> owners;
        // Seeing the picker is not enough: its body must have reached the rows, or the picture
        // would show another state of the list.
        ASSERT_TRUE(waitUntil([&] {
            owners = shown<EditorPickerList>();
            return owners && owners->body() == EditorPickerList::Body::rows;
        }));
        // Risen: the whole list on screen.
        waitUntil(
            [&] { return owners && owners->mapTo(root, QPoint(0, owners->height())).y() <= root->height(); });
        // The wait before this picture is not asserted, it only gives the sheet time to rise. In
        // the 800 high window a list 300 high with its top at 600 ends at 900 and is waited for;
        // with its top at 500 it ends at 800 and is whole.
        shot(QStringLiteral("calendar-owners-390-") + QString::fromLatin1(tag));
        // Escape goes to the picker alone. The editor below has to stay open, as the next
        // language's round uses it again.
        QTest::keyClick(owners, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !owners || !owners->isVisible(); }));
    }
    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("en"), {}, {}});
    settle();
    // This is still the editor opened by the create button before the language rounds, so it must
    // be a new event's.
    expectEditorAndClose(true);

    page->showCalendars();
    QPointer<CalendarsPanel> panel;
    ASSERT_TRUE(waitUntil([&] {
        panel = shown<CalendarsPanel>();
        return panel != nullptr;
    }));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !panel || !panel->isVisible(); }));
}

TEST_F(CalendarAssemblyTest, TheQuickActionButtonsNewEventOpensTheEditor) {
    mount({1280, 800});
    ASSERT_NE(openCalendar(), nullptr);
    // The button is asked of the scaffold at each use, so one that was replaced meanwhile is not
    // held on to. The cast gives null when the scaffold carries another kind of button or none.
    const auto fab = [&]() -> ActionsFab* { return qobject_cast<ActionsFab*>(scaffold()->fab()); };
    ASSERT_TRUE(waitUntil([&] { return fab() && fab()->isVisible(); }));
    bool found = false;
    for (const QuickAction& a : fab()->items()) {
        // The action is found by its English label and run through its own callback, without
        // opening the button's menu. A missing label fails at the assertion on found, not later as
        // an editor that never came.
        if (a.label == QStringLiteral("New event")) {
            found = true;
            a.onTap();
        }
    }
    ASSERT_TRUE(found);
    expectEditorAndClose(true);
}

TEST_F(CalendarAssemblyTest, TheActionsPageOpensAnEventInThePaneWhenWideAndInTheSheetWhenCompact) {
    mount({1280, 800});
    router.go(QStringLiteral("/actions"));
    ActionsScreen* actions = nullptr;
    // The event's row, whatever section it is listed in.
    const auto eventRow = [&] {
        // Rows without an item are skipped, so the index returned is the event's own row in the
        // whole model. The result is -1 while the page is not shown or the event is not listed,
        // which keeps the wait below going.
        for (int row = 0; actions && row < actions->model()->rowCount(); ++row) {
            const ActionsRow* r = actions->model()->itemAt(row);
            if (r && r->item && r->item->id == QLatin1String("it1"))
                return row;
        }
        return -1;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            actions = shown<ActionsScreen>();
            return eventRow() >= 0;
        },
        20000));
    // The row is looked up again at each activation, since its number may differ after the window
    // was resized.
    const auto activate = [&] { actions->activateRow(actions->model()->index(eventRow(), 0), false); };
    activate();
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<ActionResponse> selected = container->read(selectedActionProvider);
        return selected && selected->id == QLatin1String("it1");
    }));
    CalendarEventDetailSheetContent* pane = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        pane = shown<CalendarEventDetailSheetContent>();
        return pane != nullptr;
    }));
    EXPECT_TRUE(pane->isEmbedded());
    EXPECT_FALSE(pane->isNew());

    // The selection is cleared before the window narrows, so the second activation starts with
    // nothing selected and the editor found afterwards comes from that activation.
    selectedActionProvider.set(*container, std::nullopt);
    root->resize(390, 800);
    settle();
    activate();
    // At 390 wide the same row must open an existing event in a sheet: neither new nor embedded.
    expectEditorAndClose(false);
}

// The keyboard goes back where the user left it when the calendars sheet
// closes, and stays on a calendar's checkbox whose change is refused.
class CalendarsSheetKeyboardTest : public CalendarAssemblyTest {
protected:
    QWidget* focused() const { return QApplication::focusWidget(); }
    static QString describe(const QWidget* w) {
        return w ? QStringLiteral("%1 #%2 '%3'")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                            w->accessibleName())
                 : QStringLiteral("nothing");
    }
    // Picks the visible one among widgets sharing this object name, or null when none is shown.
    QWidget* shortcut(CalendarScreen* page) const {
        for (QWidget* w : page->findChildren<QWidget*>(QStringLiteral("activity.shortcut")))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // The opener is given the keyboard before the click, because a click moves focus only to a
    // widget whose focus policy allows it.
    CalendarsPanel* openPanelFrom(QWidget* opener) {
        opener->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(opener, Qt::LeftButton);
        CalendarsPanel* panel = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            panel = shown<CalendarsPanel>();
            return panel != nullptr;
        }));
        settle();
        return panel;
    }
};

TEST_F(CalendarsSheetKeyboardTest, ARefusedChangeLeavesTheKeyboardOnTheCalendarsCheckbox) {
    // Scripted before mount, so the panel's first read already lists Clinic, the calendar whose
    // change the next route refuses with a 500.
    service.on("GET", "/api/v1/me/calendars",
               ScriptedResponse::json(200, Json::array({{{"name", "Work"}, {"color", "#4285F4"}},
                                                        {{"name", "Clinic"}, {"color", "#0B8043"}}})));
    service.on("PATCH", "/api/v1/me/calendars/Clinic",
               ScriptedResponse::json(500, {{"error", "Internal server error"}, {"code", "internal_error"}}));
    mount({1024, 768});
    CalendarScreen* page = openCalendar();
    ASSERT_NE(page, nullptr);
    QPointer<CalendarsPanel> panel = openPanelFrom(shortcut(page));
    ASSERT_NE(panel, nullptr);
    // Finds the checkbox by its accessible name at each call, because a redrawn row has a new
    // widget. With the panel gone it searches an empty list and gives null.
    const auto clinic = [&]() -> QCheckBox* {
        for (QCheckBox* box : panel ? panel->findChildren<QCheckBox*>() : QList<QCheckBox*>())
            if (box->isVisible() && box->accessibleName() == QStringLiteral("Clinic"))
                return box;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return clinic() != nullptr; }));
    // After the key press this pointer serves only for comparing addresses. The wait needs a
    // checkbox other than this one and checked again, so it cannot end on the old row before the
    // refusal has been drawn.
    QCheckBox* box = clinic();
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Space);
    // Refused: the row is drawn back as it was, the keyboard still on it.
    ASSERT_TRUE(waitUntil([&] { return clinic() && clinic() != box && clinic()->isChecked(); }));
    settle();
    ASSERT_TRUE(panel && panel->isVisible());
    // Compared with the checkbox as it is now: the keyboard must have passed from the old widget
    // to the one that took its place.
    EXPECT_EQ(focused(), clinic()) << describe(focused()).toStdString();
}

} // namespace
} // namespace velquin
