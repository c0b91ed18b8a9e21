// The event editor against the stand-in service, driven as a user drives it.
#include "features/calendar/calendar_event_editor.h"

#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/destructive_text_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/role_label.h"
#include "features/calendar/add_reminder_dialog.h"
#include "features/calendar/calendar_state.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/dashboard/editor_picker_list.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tools/testing/json_member.h"
#include "tools/testing/painted_ink.h"
#include "tools/testing/time_zone_override.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Adds up the red, green and blue differences, so the result runs from 0 for equal colours to 765
// for black against white; alpha is left out. The painting test reads more than 120 as ink on its
// ground and less than 40 as the same red.
int colorDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

const char* kEvents = "/api/v1/me/events";
const char* kReminders = "/api/v1/me/reminders";

// A test scripts the service's answers, opens the editor, works it through the helpers below and
// then checks the requests the service recorded and the callbacks noted in saved, deleted and
// closed. An answer has to be scripted before the step that sends its request; opening an existing
// event already asks for its reminders.
class CalendarEventEditorTest : public testing::ScreenFlowTest {
protected:
    // The local times expected below rest on this zone. Berlin is one hour ahead of UTC in
    // January, so the sample event at 09:00 UTC stands at 10:00 in the form.
    testing::ScopedTimeZone zone{"Europe/Berlin"};
    // Turns null when the editor is destroyed, so the delete in TearDown does nothing after a test
    // that deleted its editor itself or opened none.
    QPointer<CalendarEventDetailSheetContent> editor;
    std::optional<QVariant> closedWith;
    bool closed = false;
    int saved = 0;
    int deleted = 0;

    // The editor goes first, while the window it is a child of and the members its callbacks write
    // to still exist.
    void TearDown() override {
        delete editor;
        ScreenFlowTest::TearDown();
    }
    // Embedded, so the test sees what would close a sheet.
    CalendarEventDetailSheetContent* open(std::optional<ActionResponse> event) {
        // Without an event the form starts a new one; with an event it edits that record. The
        // callbacks just note that they ran, so a close request does not destroy the editor and a
        // test can still inspect it afterwards.
        CalendarEventEditorArgs args;
        args.event = std::move(event);
        args.onSaved = [this] { ++saved; };
        args.onDeleted = [this] { ++deleted; };
        args.onClose = [this] { closed = true; };
        args.onViewSeries = [](const ActionResponse&) {};
        editor = new CalendarEventDetailSheetContent(args);
        editor->setParent(&window);
        editor->resize(600, 1400);
        editor->show();
        settle();
        return editor;
    }
    // Runs the event loop for 20 rounds of about 2 ms. It fits where there is no condition to wait
    // for, such as before a check that no request was sent; an expected result is awaited with
    // waitUntil instead.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QTest::qWait(2);
        }
    }
    // Replaces the field's text by real key presses, which make a QLineEdit emit textEdited as for
    // a user; setText would not. Selecting first means one Backspace empties the field whatever it
    // held.
    void type(AppTextField* field, const QString& text) {
        QLineEdit* line = field->lineEdit();
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
        QApplication::processEvents();
    }
    // Picks the option of the open scope dialog whose label starts with label.
    bool chooseScope(const QString& label) {
        // Stays null until the scope dialog is up and holds a matching option. The dialog may
        // appear some event rounds after the click that asks for it, hence the polling.
        QWidget* option = nullptr;
        waitUntil([&] {
            QWidget* modal = view->currentModal();
            if (!modal) {
                return false;
            }
            for (QWidget* w : modal->findChildren<QWidget*>(QStringLiteral("recurrenceScopeOption"))) {
                if (w->accessibleName().startsWith(label)) {
                    option = w;
                }
            }
            return option != nullptr;
        });
        // A timeout ends here as false rather than in a click on null, so the caller's ASSERT_TRUE
        // stops the test.
        if (!option) {
            return false;
        }
        QTest::mouseClick(option, Qt::LeftButton);
        settle();
        return true;
    }
    // The sample record: 09:00 to 09:30 UTC on 20 January 2026, which is 10:00 to 10:30 in Berlin.
    // Tests change single fields of the copy they get.
    static ActionResponse event(const char* id, bool recurring = false) {
        ActionResponse e;
        e.type = QStringLiteral("event");
        e.id = QString::fromLatin1(id);
        e.title = QStringLiteral("Standup");
        e.category = QStringLiteral("Work");
        e.eventTime = QDateTime(QDate(2026, 1, 20), QTime(9, 0), Qt::UTC).toSecsSinceEpoch();
        e.durationMinutes = 30;
        e.description = QStringLiteral("Daily");
        e.isRecurring = recurring;
        // A recurring sample is one occurrence, with its own id, that points to the master "m1".
        // Requests are still addressed by the occurrence's id.
        if (recurring) {
            e.recurrenceType = QStringLiteral("materialized");
            e.recurrenceMasterId = QStringLiteral("m1");
        }
        return e;
    }
    AppLocalizations t() const { return localizationsOrEnglish(&window); }
    EditorPickerList* openPicker(AppListTile* row, const char* name) {
        // Opens the picker as a user would and finds its list by object name inside the current
        // modal. The result is null if the list does not appear in time, so callers assert on it
        // before use.
        QTest::mouseClick(row, Qt::LeftButton);
        EditorPickerList* list = nullptr;
        waitUntil([&] {
            QWidget* modal = view->currentModal();
            list = modal ? modal->findChild<EditorPickerList*>(QString::fromLatin1(name)) : nullptr;
            return list != nullptr;
        });
        return list;
    }
    static QStringList labelsIn(QWidget* w) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>())
            out << l->text();
        return out;
    }
    // Returns the rows in the order of the child widgets, and the tests index into it as the order
    // of the list. Call it once the body shows rows; tiles from an earlier state would not be the
    // loaded ones.
    static std::vector<AppListTile*> rowsOf(EditorPickerList* list) {
        std::vector<AppListTile*> rows;
        for (AppListTile* tile :
             list->bodyWidget()->findChildren<AppListTile*>(QStringLiteral("editorPicker.row")))
            rows.push_back(tile);
        return rows;
    }
    // Loading, then the failure with its own title, then Retry lists the rows.
    void loadFailAndRetry(EditorPickerList* list, const char* path, const QString& failure,
                          const Json& names) {
        // The scripted answer is held back, so the loading state lasts long enough to be seen. The
        // ASSERT macros below return from this helper alone and the test goes on, which is why
        // callers assert the number of rows afterwards.
        EXPECT_EQ(list->body(), EditorPickerList::Body::loading);
        // The held load has reached the service before the release, or the
        // release frees nothing and the load gets the rows below.
        ASSERT_TRUE(waitUntil([&] { return service.count("GET", path) >= 1; }));
        // The first request already holds its failure, so this new answer is the one Retry
        // receives. Scripting it after the click on Retry would race with the second request.
        service.on("GET", path, ScriptedResponse::json(200, names));
        service.releaseStalled();
        ASSERT_TRUE(waitUntil([&] { return list->body() == EditorPickerList::Body::failed; }));
        auto* failed = list->findChild<RecoveryErrorView*>();
        ASSERT_NE(failed, nullptr);
        EXPECT_TRUE(labelsIn(failed).contains(failure)) << labelsIn(failed).join('|').toStdString();
        // Clicked once it is laid out, as a user sees it.
        QPushButton* retry = failed->retryButton();
        // A button that has no size yet would not take a click at its centre, so both visibility
        // and size are awaited.
        ASSERT_TRUE(waitUntil([&] { return retry->isVisible() && !retry->size().isEmpty(); }));
        QTest::mouseClick(retry, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return list->body() == EditorPickerList::Body::rows; }));
    }
    // A 500 answer that the service holds until releaseStalled() is called. Without the stall the
    // picker could pass from loading to failed before a test had looked.
    static ScriptedResponse stalledFailure() {
        ScriptedResponse r = ScriptedResponse::json(500, {{"error", "down"}});
        r.stall = true;
        return r;
    }
};

TEST_F(CalendarEventEditorTest, ATitleOnlyEventIsCreatedTomorrowAtNine) {
    service.on("POST", kEvents, ScriptedResponse::json(201, {{"event_id", "new"}}));
    open(std::nullopt);
    EXPECT_FALSE(editor->submitButton()->isEnabled());
    // Three spaces are text to the field but no title: the submit button has to stay disabled. The
    // next entry ends in a space, and the request further down carries "Dentist" without it.
    type(editor->titleField(), QStringLiteral("   "));
    EXPECT_FALSE(editor->submitButton()->isEnabled());
    type(editor->titleField(), QStringLiteral("Dentist "));
    ASSERT_TRUE(editor->submitButton()->isEnabled());
    click(editor->submitButton());
    waitUntil([&] { return saved == 1; });
    const auto sent = service.requests("POST", kEvents);
    ASSERT_EQ(sent.size(), 1u);
    // A copy that can be changed, since the zone entry is taken out before the comparison.
    Json body = sent[0].json();
    // The zone name is the device's; the rest is fixed.
    if (body.contains("timezone")) {
        EXPECT_TRUE(body["timezone"].is_string());
        body.erase("timezone");
    }
    // Compares the whole object, so an extra key fails as well as a wrong value. The event time is
    // 08:00 UTC, one hour behind the nine o'clock expected in Berlin, and 60 minutes is the length
    // given when the user chose none.
    EXPECT_EQ(body, Json({{"title", "Dentist"},
                          {"category", "Uncategorized"},
                          {"event_time", 1768550400}, // 16 January 2026, 09:00 in Berlin
                          {"duration_minutes", 60},
                          {"actor", "Personal"},
                          {"sync_to_external", true}}));
    // A new event has no reminders to load, and creating it must not start such a request either.
    EXPECT_TRUE(editor->reminders().empty());
    EXPECT_EQ(service.count("GET", kReminders), 0);
}

// A change of language while the editor is open reaches every text it set
// once, and leaves what the user typed.
TEST_F(CalendarEventEditorTest, AChangeOfLanguageRetranslatesTheOpenEditor) {
    ActionResponse e = event("e1");
    // An organizer with no details makes the editor show its "unknown organizer" text, which is
    // one of the labels checked below.
    e.organizer = EventOrganizer{};
    open(e);
    // A half-typed address that was not added to the list: it lives in the field alone and would
    // be lost if the change of language rebuilt the field.
    type(editor->attendeeField(), QStringLiteral("ann@"));
    const AppLocalizations de = lookupAppLocalizations(AppLocale{QStringLiteral("de")});
    installLocalizationScope(&window, de);
    settle();
    // Reads the name that assistive technology gets for a field. A field that is not found gives
    // an empty string, so the comparison fails instead of the test crashing.
    const auto nameOf = [&](const char* field) {
        auto* f = editor->findChild<AppTextField*>(QString::fromLatin1(field));
        return f ? f->editor()->accessibleName() : QString();
    };
    EXPECT_EQ(nameOf("calendar.event.title"), de.dashboardActionitemdetailsheetContentSection());
    EXPECT_EQ(nameOf("calendar.event.location"), de.dashboardCalendareventdetailsheetLocationLabel());
    EXPECT_EQ(nameOf("calendar.event.link"), de.dashboardCalendareventdetailsheetAddConferenceLink());
    EXPECT_EQ(nameOf("calendar.event.notes"), de.inboundAgentServiceNotes());
    EXPECT_EQ(nameOf("calendar.event.attendee_email"),
              de.dashboardCalendareventdetailsheetAddAttendeeEmail());
    EXPECT_EQ(editor->deleteButton()->text(), de.dashboardCalendareventdetailsheetDeleteEvent());
    EXPECT_EQ(editor->viewSeriesButton()->text(), de.calendarEventViewSeries());
    // Texts are spread over plain and eliding labels, so both kinds are collected before looking
    // for the translations.
    QStringList labels = labelsIn(editor);
    for (ElidedLabel* l : editor->findChildren<ElidedLabel*>())
        labels << l->text();
    for (const QString& text :
         {de.dashboardCalendareventdetailsheetAttendeesLabel(), de.settingsRemindersscreenEnableReminders(),
          de.dashboardCalendareventdetailsheetOrganizerLabel(),
          de.dashboardCalendarEventDetailSheetUnknownOrganizer(),
          de.dashboardCalendarEventDetailSheetEditEvent()}) {
        EXPECT_TRUE(labels.contains(text)) << text.toStdString();
    }
    EXPECT_EQ(editor->attendeeField()->text(), QStringLiteral("ann@"));
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Standup"));
}

// The editor runs its rows to the edges: every heading, switch title and
// note stands at the sheet's inset like the fields, in both directions (its
// own title row in a pane too, the close keeping its room at the end), and
// its delete is painted in the destructive colour, icon and text alike.
TEST_F(CalendarEventEditorTest, HeadingsAndRowsKeepTheInsetAndDeleteIsPaintedRed) {
    service.on("GET", kReminders, ScriptedResponse::json(200, {{"reminders", Json::array()}}));
    // Each direction gets a newly opened editor in the same window. The checks mirror each other:
    // the start edge is the left one for left-to-right and the right one for right-to-left.
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        window.setLayoutDirection(dir);
        window.resize(600, 1400);
        window.show();
        open(event("e1"));
        // Taken after open() has let the layout settle. The code below uses window coordinates as
        // pixel coordinates, which holds at a device pixel ratio of 1.
        const QImage image = window.grab().toImage();
        const QRect box(editor->mapTo(&window, QPoint(0, 0)), editor->size());
        const AppLocalizations en = t();
        // The ink of a text's label, as columns of the window.
        const auto inkSpan = [&](QWidget* label) {
            const QRect r(label->mapTo(&window, QPoint(0, 0)), label->size());
            const testing::PaintedInk ink = testing::paintedInk(image, r);
            int first = -1;
            int last = -1;
            for (int x = r.left(); x <= r.right(); ++x) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    if (colorDistance(image.pixelColor(x, y), ink.ground) > 120) {
                        first = first < 0 ? x : first;
                        last = x;
                        // One inked pixel is enough for a column; this leaves the inner loop alone
                        // and the scan goes on with the next column.
                        break;
                    }
                }
            }
            return std::pair{first, last};
        };
        const QStringList texts = {en.dashboardCalendareventdetailsheetAttendeesLabel(),
                                   en.settingsRemindersscreenEnableReminders(), en.dayViewTasksHeader(),
                                   en.calendarEventSyncToExternal()};
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            ElidedLabel* label = nullptr;
            for (ElidedLabel* l : editor->findChildren<ElidedLabel*>())
                if (l->text() == text && l->isVisible())
                    label = l;
            ASSERT_NE(label, nullptr);
            const auto [first, last] = inkSpan(label);
            ASSERT_GE(first, 0) << "painted";
            // QRect::right() is the last column inside the rectangle, so both branches count the
            // free columns in the same way: ink starting at column 24 of the editor gives 24. The
            // check is a lower bound because a glyph may start a little inside its label.
            if (dir == Qt::LeftToRight) {
                EXPECT_GE(first - box.left(), 24) << "starts at the inset";
            } else {
                EXPECT_GE(box.right() - last, 24) << "starts at the inset";
            }
        }
        // The editor's own title row: its title at the same inset, its
        // close clear of the end.
        auto* heading = editor->findChild<QLabel*>(QStringLiteral("appDialogTitle"));
        ASSERT_NE(heading, nullptr);
        const auto [headFirst, headLast] = inkSpan(heading);
        ASSERT_GE(headFirst, 0) << "the title is painted";
        EXPECT_GE(dir == Qt::LeftToRight ? headFirst - box.left() : box.right() - headLast, 24)
            << "the title starts at the inset";
        auto* close = editor->findChild<QWidget*>(QStringLiteral("calendar.event.close"));
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->isVisible());
        const QRect closeAt(close->mapTo(&window, QPoint(0, 0)), close->size());
        // Measures the gap between the close button and the end edge, on the side opposite to the
        // title.
        EXPECT_GE(dir == Qt::LeftToRight ? box.right() - closeAt.right() : closeAt.left() - box.left(),
                  ModalTokens::kTitleRowEnd)
            << "the close keeps its room at the end";
        // The title field, for comparison: at the same inset.
        const QRect title(editor->titleField()->mapTo(&window, QPoint(0, 0)), editor->titleField()->size());
        // An exact match, unlike the checks on ink: these are widget edges, which have no blank
        // space of a glyph in front of them.
        EXPECT_EQ(dir == Qt::LeftToRight ? title.left() - box.left() : box.right() - title.right(), 24);

        DestructiveTextButton* del = editor->deleteButton();
        ASSERT_NE(del, nullptr);
        const QRect delAt(del->mapTo(&window, QPoint(0, 0)), del->size());
        const QColor red = AppColors::of(editor).errorForeground;
        // Counts nearly red pixels apart for text and icon, so a red label cannot hide an icon
        // left in another colour. Blended pixels at the edges of strokes may fall outside the
        // distance of 40; the low minimums of 20 and 10 leave room for that.
        int redText = 0;
        int redIcon = 0;
        const QRect textAt(del->label()->mapTo(&window, QPoint(0, 0)), del->label()->size());
        const QRect iconAt(del->icon()->mapTo(&window, QPoint(0, 0)), del->icon()->size());
        for (int x = delAt.left(); x <= delAt.right(); ++x) {
            for (int y = delAt.top(); y <= delAt.bottom(); ++y) {
                if (colorDistance(image.pixelColor(x, y), red) < 40) {
                    redText += textAt.contains(x, y) ? 1 : 0;
                    redIcon += iconAt.contains(x, y) ? 1 : 0;
                }
            }
        }
        EXPECT_GT(redText, 20) << "its text is red";
        EXPECT_GT(redIcon, 10) << "and its icon";
        // Removes this pass's editor before the next open(), which overwrites the pointer without
        // deleting. Otherwise the old editor would stay a child of the window and could be painted
        // into the next image.
        delete editor;
        settle();
    }
}

TEST_F(CalendarEventEditorTest, APendingAttendeeStopsTheSave) {
    open(std::nullopt);
    type(editor->titleField(), QStringLiteral("Lunch"));
    // The address is typed but not added. Saving now would drop it without a word, so the submit
    // must send nothing until the user has dealt with it.
    type(editor->attendeeField(), QStringLiteral("ann@example.com"));
    click(editor->submitButton());
    settle();
    EXPECT_EQ(service.count("POST", kEvents), 0);
    // Adding moves the address into the form and empties the field, so nothing is pending any
    // more.
    editor->addAttendeeFromField();
    EXPECT_EQ(editor->form().attendees.size(), 1u);
    EXPECT_TRUE(editor->attendeeField()->text().isEmpty());
}

TEST_F(CalendarEventEditorTest, ASeriesEditAsksTheScopeAndClearsAnEmptiedDescription) {
    service.on("GET", kReminders, ScriptedResponse::json(200, {{"reminders", Json::array()}}));
    service.on("PUT", "/api/v1/me/events/e1", ScriptedResponse::json(200, Json::object()));
    open(event("e1", true));
    EXPECT_FALSE(editor->submitButton()->isEnabled()) << "nothing changed";
    AppTextField* notes = editor->findChild<AppTextField*>(QStringLiteral("calendar.event.notes"));
    ASSERT_NE(notes, nullptr);
    // Two edits follow: the description goes from "Daily" to empty and the length from 30 to 45
    // minutes. Each has its own check in the request.
    notes->controller()->clear();
    editor->setDuration(45);
    ASSERT_TRUE(editor->submitButton()->isEnabled());

    // Dismissing the scope dialog sends nothing.
    click(editor->submitButton());
    ASSERT_TRUE(answerDialog(false));
    settle();
    EXPECT_EQ(service.count("PUT", "/api/v1/me/events/e1"), 0);
    ASSERT_TRUE(editor->submitButton()->isEnabled());
    click(editor->submitButton());
    // The second submit has to ask again, since a dismissed dialog must leave neither a chosen
    // scope nor a disabled button behind.
    ASSERT_TRUE(chooseScope(t().recurrenceEditThisAndFuture()));
    waitUntil([&] { return saved == 1; });
    const auto sent = service.requests("PUT", "/api/v1/me/events/e1");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    EXPECT_EQ(jsonMember(body, "update_scope"), "this_and_future");
    // An emptied description travels as an empty string. If the key were left out, the request
    // would not tell a cleared text from an untouched one.
    EXPECT_EQ(jsonMember(body, "description"), "");
    EXPECT_EQ(jsonMember(body, "duration_minutes"), 45);
    // Neither the start nor the repeat rule was edited, so the request must not carry a zone or a
    // frequency for the whole series to take over.
    EXPECT_FALSE(body.contains("timezone"));
    EXPECT_FALSE(body.contains("recurrence_frequency"));
}

TEST_F(CalendarEventEditorTest, DeletingAllOfASeriesRemovesEveryReturnedId) {
    service.on("GET", kReminders, ScriptedResponse::json(200, {{"reminders", Json::array()}}));
    service.on(
        "GET", "/api/v1/me/events/search",
        ScriptedResponse::json(
            200, {{"items", Json::array({{{"event_id", "e1"}, {"start_time", "2026-01-20T09:00:00Z"}},
                                         {{"event_id", "e2"}, {"start_time", "2026-01-27T09:00:00Z"}},
                                         {{"event_id", "x"}, {"start_time", "2026-01-21T09:00:00Z"}}})}}));
    service.on("GET", "/api/v1/me/actions/search", ScriptedResponse::json(200, {{"items", Json::array()}}));
    auto calendar = calendarProvider.notifier(*container);
    // Fills the month before the editor opens. Without loaded items the empty days checked at the
    // end would prove nothing.
    testing::run(calendar->refresh());
    // The request names e1 alone, yet the answer lists e2 too. The calendar has to go by this list
    // to take both off its days.
    service.on("DELETE", "/api/v1/me/events/e1",
               ScriptedResponse::json(200, {{"deleted_event_ids", Json::array({"e1", "e2"})}}));
    open(event("e1", true));
    editor->deleteEvent();
    ASSERT_TRUE(chooseScope(t().recurrenceEditAllEventsInSeries()));
    waitUntil([&] { return deleted == 1; });
    const auto sent = service.requests("DELETE", "/api/v1/me/events/e1");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("delete_scope"), "all");
    // Looked up after the deletion, so it shows the resulting state. The starts at 09:00 UTC are
    // 10:00 in Berlin and keep their dates, 20, 21 and 27 January.
    const CalendarMonthData* month = calendar->state().monthDataFor(QDate(2026, 1, 1));
    ASSERT_NE(month, nullptr);
    EXPECT_TRUE(month->itemsForDay(20).empty());
    EXPECT_TRUE(month->itemsForDay(27).empty());
    // The event "x" was not in the returned list and stays, which shows that the month was not
    // simply cleared.
    EXPECT_EQ(month->itemsForDay(21).size(), 1u);
}

TEST_F(CalendarEventEditorTest, ServerCopiesReachOnlyAnUnchangedForm) {
    service.on("GET", kReminders, ScriptedResponse::json(200, {{"reminders", Json::array()}}));
    service.on(
        "GET", "/api/v1/me/events/search",
        ScriptedResponse::json(200, {{"items", Json::array({{{"event_id", "e1"},
                                                             {"title", "Standup"},
                                                             {"start_time", "2026-01-20T09:00:00Z"}}})}}));
    service.on("GET", "/api/v1/me/actions/search", ScriptedResponse::json(200, {{"items", Json::array()}}));
    auto calendar = calendarProvider.notifier(*container);
    testing::run(calendar->refresh());
    open(event("e1"));
    ActionResponse newer = event("e1");
    newer.title = QStringLiteral("Standup moved");
    // One hour later: 10:00 UTC, so the form has to show 11:00 in Berlin.
    newer.eventTime = *newer.eventTime + 3600;
    calendar->applyServerItem(newer);
    settle();
    EXPECT_EQ(editor->titleField()->text(), "Standup moved");
    EXPECT_EQ(editor->form().time, QTime(11, 0));
    // The server's copy also becomes what the form is compared with; otherwise the update would
    // look like an edit by the user.
    EXPECT_FALSE(editor->hasChanges());

    // From here the form holds a user's edit, and the next server copy must not overwrite it.
    type(editor->titleField(), QStringLiteral("Mine"));
    newer.title = QStringLiteral("Theirs");
    calendar->applyServerItem(newer);
    settle();
    EXPECT_EQ(editor->titleField()->text(), "Mine");
}

TEST_F(CalendarEventEditorTest, OwnerPickerNamesContactsAndRecoversFromAFailedLoad) {
    auto contacts = contactsCacheProvider.notifier(*container);
    // The cache is loaded before the contact is added, so that the load cannot run after it and
    // the contact is there when the form looks up the owner's name.
    testing::run(contacts->cacheLoaded());
    ServerContact grace;
    grace.contactId = QStringLiteral("c1");
    grace.displayName = QStringLiteral("Grace Hopper");
    grace.phoneNumbers.push_back({QStringLiteral("+1 555 010 0199"), QStringLiteral("mobile")});
    contacts->addServerContact(grace, 1);
    service.on("GET", "/api/v1/me/actors", stalledFailure());
    ActionResponse owned = event("e1");
    // The same number as the contact's, written with other punctuation. The name is found only if
    // the two are compared without their formatting.
    owned.actor = QStringLiteral("+1 (555) 010-0199");
    open(owned);
    // The form's row names the contact, not the number.
    EXPECT_EQ(editor->ownerTile()->params().subtitle, QStringLiteral("Grace Hopper"));

    EditorPickerList* list = openPicker(editor->ownerTile(), "calendarEvent.ownerPicker");
    ASSERT_NE(list, nullptr);
    loadFailAndRetry(list, "/api/v1/me/actors", QStringLiteral("Couldn’t load contacts"),
                     Json::array({"PERSONAL", "+1 (555) 010-0199", "Front desk 123456"}));
    const std::vector<AppListTile*> rows = rowsOf(list);
    // The list holds a personal owner: no extra "Personal" row. The service's
    // owners come sorted: the number, the desk, the personal one.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->params().title, QStringLiteral("Grace Hopper"));
    // A contact's row keeps the number as its second line, formatted for display and isolated as
    // left-to-right, so that its digits keep their order within right-to-left text.
    EXPECT_EQ(rows[0]->params().subtitle,
              PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(owned.actor.value())));
    EXPECT_TRUE(rows[0]->params().selected);
    // Six digits are no number: shown as typed.
    EXPECT_EQ(rows[1]->params().title, QStringLiteral("Front desk 123456"));
    EXPECT_EQ(rows[2]->params().title, QStringLiteral("Personal"));
    EXPECT_FALSE(rows[2]->params().selected);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->form().actor == QStringLiteral("Front desk 123456"); }));
    EXPECT_TRUE(editor->hasChanges());
}

TEST_F(CalendarEventEditorTest, CalendarPickerWithoutCalendarsListsCategoriesAfterAFailedLoad) {
    service.on("GET", "/api/v1/me/categories", stalledFailure());
    open(event("e1"));
    EditorPickerList* list = openPicker(editor->calendarTile(), "calendarEvent.calendarPicker");
    ASSERT_NE(list, nullptr);
    loadFailAndRetry(list, "/api/v1/me/categories", QStringLiteral("Couldn’t load calendars"),
                     Json::array({"work", "Home", ""}));
    const std::vector<AppListTile*> rows = rowsOf(list);
    // Three names came from the service and three rows are expected; the last one reads
    // "Uncategorized", although the service sent no such name.
    ASSERT_EQ(rows.size(), 3u);
    // "work" is the same calendar as the event's "Work".
    EXPECT_EQ(rows[0]->params().title, QStringLiteral("work"));
    // The two differ in the case of the first letter alone, and normalizeCalendarName turns both
    // into "Work".
    EXPECT_TRUE(rows[0]->params().selected);
    EXPECT_EQ(rows[2]->params().title, QStringLiteral("Uncategorized"));
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editor->form().category == QStringLiteral("Home"); }));
    EXPECT_TRUE(editor->hasChanges());
}

TEST_F(CalendarEventEditorTest, RemindersLabelRemoveAndAdd) {
    const QDateTime start = QDateTime(QDate(2026, 1, 20), QTime(9, 0), Qt::UTC);
    // Builds a reminder from its distance to the start at 09:00 UTC: 90 gives 07:30, 60 gives
    // 08:00, and -5 gives 09:05, which is after the start.
    auto reminder = [&](const char* id, qint64 minutesBefore) {
        return Json{
            {"reminder_id", id},
            {"reminder_time", start.addSecs(-60 * minutesBefore).toString(Qt::ISODateWithMs).toStdString()}};
    };
    service.on("GET", kReminders,
               ScriptedResponse::json(200, {{"reminders", Json::array({reminder("r1", 90), reminder("r2", 60),
                                                                       reminder("r3", -5)})}}));
    service.on("DELETE", "/api/v1/me/reminders/r2", ScriptedResponse::json(200, Json::object()));
    open(event("e1"));
    waitUntil([&] { return !editor->remindersLoading(); });
    EXPECT_EQ(service.requests("GET", kReminders).at(0).queryValue("event_id"), "e1");
    QStringList labels;
    // Collects the titles of the editor's tiles in general, not just the reminders, so the checks
    // ask whether a label is contained rather than compare the list.
    for (AppListTile* row : editor->findChildren<AppListTile*>()) {
        labels << row->params().title;
    }
    EXPECT_TRUE(labels.contains(t().remindersHoursMinutesBefore(1, 30)));
    EXPECT_TRUE(labels.contains(t().remindersHoursBefore(1)));
    // This is r3, five minutes after the start: its label stops at zero instead of showing a
    // negative number.
    EXPECT_TRUE(labels.contains(t().remindersMinutesBefore(0)));

    editor->deleteReminder(QStringLiteral("r2"), t().remindersHoursBefore(1));
    ASSERT_TRUE(answerDialog(true));
    waitUntil([&] { return editor->reminders().size() == 2; });
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/reminders/r2"), 1);
    EXPECT_EQ(service.count("GET", kReminders), 1) << "no reload after a removal";
    // Removing a reminder takes effect at once through its own request, so it leaves nothing to
    // save in the form.
    EXPECT_FALSE(editor->hasChanges());
}

TEST_F(CalendarEventEditorTest, EscapeWithChangesAsksBeforeClosing) {
    open(std::nullopt);
    type(editor->titleField(), QStringLiteral("Draft"));
    // Escape and requestClose() must both ask while there are changes. Refusing the first time
    // keeps the editor open with its draft, so the second attempt has something to ask about.
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(answerDialog(false));
    settle();
    EXPECT_FALSE(closed);
    editor->requestClose();
    ASSERT_TRUE(answerDialog(true));
    waitUntil([&] { return closed; });
    EXPECT_TRUE(closed);
}

TEST_F(CalendarEventEditorTest, AddReminderOffersOnlyFutureTimesAndSendsTheChosenOne) {
    service.on("POST", kReminders, ScriptedResponse::json(201, {{"reminder_id", "r9"}}));
    // Twelve minutes ahead of the test's clock: reminders 5 and 10 minutes before still lie 7 and
    // 2 minutes in the future, while one 15 minutes before would already be past.
    const QDateTime meeting = clock.now().addSecs(12 * 60);
    auto* dialog = new AddReminderDialog(QStringLiteral("e1"), QStringLiteral("Standup"), meeting);
    dialog->setParent(&window);
    dialog->show();
    settle();
    QList<int> enabled;
    for (AppListTile* row : dialog->quickRows()) {
        if (row->params().enabled) {
            enabled << row->property("minutes").toInt();
        }
    }
    EXPECT_EQ(enabled, QList<int>({5, 10}));
    EXPECT_FALSE(dialog->addButton()->isEnabled());
    dialog->chooseQuick(10);
    ASSERT_TRUE(dialog->addButton()->isEnabled());
    dialog->create();
    waitUntil([&] { return service.count("POST", kReminders) == 1; });
    const Json body = service.requests("POST", kReminders).at(0).json();
    EXPECT_EQ(jsonMember(body, "event_id"), "e1");
    EXPECT_EQ(jsonMember(body, "meeting_name"), "Standup");
    // The chosen 10 minutes are 600 seconds before the meeting, sent in UTC with milliseconds.
    EXPECT_EQ(jsonMember(body, "reminder_time"),
              meeting.addSecs(-600).toUTC().toString(Qt::ISODateWithMs).toStdString());
    // With the custom choice switched on, the custom time wins over the 5 minutes that are also
    // passed in. With no choice of either kind there is no time at all.
    EXPECT_EQ(reminderTimeFor(meeting, 5, meeting.addSecs(-60), true), meeting.addSecs(-60));
    EXPECT_FALSE(reminderTimeFor(meeting, std::nullopt, std::nullopt, false).has_value());
    delete dialog;
}

} // namespace
} // namespace velquin
