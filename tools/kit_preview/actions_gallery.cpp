// The actions rows: every tile state, the actor chip and a collapsible section;
// the item editor as the detail pane shows it, editing and creating; the
// repeat picker and the dialogs that ask which occurrences a change means.

#include "tools/kit_preview/gallery.h"
#include "tools/kit_preview/modal_stage.h"

#include "core/constants/icon_glyphs.h"
#include "core/utils/clock.h"
#include "core/widgets/app_confirm_dialog.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/actor_chip.h"
#include "features/dashboard/collapsible_section.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/dashboard/recurrence_picker.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// The title doubles as the id, so two items with the same title would share an id. No due date or
// event time is set here; callers fill those in before handing the item to a tile.
ActionResponse item(const QString& type, const QString& title) {
    ActionResponse a;
    a.type = type;
    a.id = title;
    a.title = title;
    a.category = QStringLiteral("Work");
    a.status = QStringLiteral("open");
    a.actor = QStringLiteral("Personal");
    return a;
}

// The page must arrive without a layout, because Qt refuses a second one on the same widget.
// Widgets added to the column become children of the page and are deleted with it.
void buildActions(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    // Read once while building: the sample texts are picked here and do not follow a later change
    // of direction, so the page needs its direction beforehand.
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;
    const QDateTime now = Clock::instance().now();
    // Counts calendar days from the local date, not blocks of 24 hours, so a daylight saving
    // change cannot move the result off 23:59. dueIn(0) is late tonight and still ahead for nearly
    // the whole day; dueIn(-3) is the end of the day three days ago.
    auto dueIn = [&](int days) {
        return dueDateSecondsOf(QDateTime(now.toLocalTime().date().addDays(days), QTime(23, 59)));
    };

    ActionResponse open = item(QStringLiteral("action"), rtl ? QStringLiteral("الاتصال بطبيب الأسنان")
                                                             : QStringLiteral("Call the dentist back"));
    open.dueDate = dueIn(0);
    ActionResponse late = item(QStringLiteral("action"),
                               rtl ? QStringLiteral("إرسال الفاتورة") : QStringLiteral("Send the invoice"));
    late.dueDate = dueIn(-3);
    late.actor = QStringLiteral("+15551234567");
    ActionResponse done =
        item(QStringLiteral("action"), rtl ? QStringLiteral("حجز طاولة") : QStringLiteral("Book a table"));
    done.status = QStringLiteral("completed");
    // Due yesterday but completed, so this row pairs a past due date with a finished status,
    // unlike the open late item above.
    done.dueDate = dueIn(-1);
    ActionResponse event =
        item(QStringLiteral("event"), rtl ? QStringLiteral("اجتماع الفريق") : QStringLiteral("Team sync"));
    // 26 hours ahead is always past midnight: at 10:00 it gives noon tomorrow, and from 22:00 on
    // it gives the day after tomorrow.
    event.eventTime = now.addSecs(3600 * 26).toSecsSinceEpoch();
    event.isRecurring = true;
    ActionResponse job = item(QStringLiteral("job"),
                              rtl ? QStringLiteral("تأكيد المواعيد") : QStringLiteral("Confirm bookings"));
    job.status = QStringLiteral("in_progress");

    column->addWidget(new ActionItemTile({.item = open}));
    column->addWidget(new ActionItemTile({.item = late, .isActive = true}));
    column->addWidget(new ActionItemTile({.item = done}));
    column->addWidget(new ActionItemTile({.item = event}));
    column->addWidget(new ActionItemTile({.item = job, .showCategory = false}));
    // selectedCount is simply passed in: it says 3 although this is the only tile here marked as
    // selected.
    column->addWidget(
        new ActionItemTile({.item = open, .selectionMode = true, .isSelected = true, .selectedCount = 3}));
    column->addWidget(new ActionItemTile({.item = late, .selectionMode = true}));

    auto* chips = new QHBoxLayout;
    chips->addWidget(new ActorChip(QStringLiteral("+15551234567")));
    chips->addWidget(new ActorChip(rtl ? QStringLiteral("سارة") : QStringLiteral("Grace Hopper")));
    chips->addStretch();
    // The chips have no parent until this call, which joins their row to the column and hands them
    // to the page.
    column->addLayout(chips);

    // The count is given separately from the rows: 12 here with no rows added, while the expanded
    // section below passes 1 and adds one row.
    auto* closed = new CollapsibleSection(
        {.title = rtl ? QStringLiteral("الأحداث السابقة") : QStringLiteral("Past events"),
         .glyph = icon_glyphs::history,
         .count = 12});
    column->addWidget(closed);
    auto* opened =
        new CollapsibleSection({.title = rtl ? QStringLiteral("المكتملة") : QStringLiteral("Completed"),
                                .glyph = icon_glyphs::checkCircle,
                                .count = 1,
                                .isExpanded = true});
    opened->addRow(new ActionItemTile({.item = done}));
    column->addWidget(opened);
    column->addStretch();
}

void buildActionEditor(QWidget* page) {
    auto* row = new QVBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;
    const QDateTime now = Clock::instance().now();
    ActionResponse edited = item(QStringLiteral("action"),
                                 rtl ? QStringLiteral("إرسال الفاتورة") : QStringLiteral("Send the invoice"));
    edited.actor = QStringLiteral("+15551234567");
    edited.dueDate = dueDateSecondsOf(QDateTime(now.toLocalTime().date().addDays(-2), QTime(23, 59)));
    // An empty optional gives the sheet no item to start from, which is the creating case. The
    // callbacks do nothing, as there is no list or surrounding pane here to update.
    const auto pane = [](std::optional<ActionResponse> action) {
        ActionItemDetailParams params;
        params.action = std::move(action);
        params.onSaved = [] {};
        params.onDeleted = [] {};
        params.onClose = [] {};
        return new ActionItemDetailSheetContent(std::move(params));
    };
    row->addWidget(pane(edited));
    row->addWidget(pane(std::nullopt));
}

// Wraps a dialog body in its frame and puts it on a stage inside the page, so several dialogs can
// stand in one column.
QWidget* dialogStage(QWidget* body, QWidget* page) {
    auto* frame = new AppDialogFrame(body);
    // The placing callback may outlive the frame; the guarded pointer then turns null and the
    // callback returns an empty rectangle.
    QPointer<AppDialogFrame> f(frame);
    return new ModalStage(
        frame, [f](const QRect& area) { return f ? f->placeIn(area) : QRect(); }, 360, true, page);
}

void buildRecurrence(QWidget* page) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(16);
    const bool rtl = page->layoutDirection() == Qt::RightToLeft;
    const AppLocalizations t = AppLocalizations::of(page);
    // Tomorrow at the current time, shared by both pickers and the sample occurrence so that their
    // dates agree.
    const QDateTime reference = Clock::instance().now().addDays(1);

    RecurrenceConfig weekly;
    weekly.frequency = RecurrenceFrequency::weekly;
    weekly.interval = 2;
    weekly.byDay = {1, 3};
    // This rule ends after a number of occurrences, the monthly one at a date, so both kinds of
    // end are covered.
    weekly.count = 10;
    RecurrenceConfig monthly;
    monthly.frequency = RecurrenceFrequency::monthly;
    // Taken from the reference so the rule fits its own start: a reference on the 14th repeats on
    // day 14.
    monthly.byMonthDay = reference.date().day();
    monthly.until = reference.addDays(90);
    // The braced list holds copies that die with the loop while the pickers live on, so a picker
    // must keep its own copy of the config.
    for (const RecurrenceConfig& config : {weekly, monthly}) {
        auto* picker = new RecurrencePicker(config, reference, [](const RecurrenceConfig&) {});
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(16, 0, 16, 0);
        inset->addWidget(picker);
        column->addLayout(inset);
    }

    RecurrenceDeleteContext occurrence;
    occurrence.title = rtl ? QStringLiteral("اجتماع الفريق") : QStringLiteral("Team sync");
    occurrence.occurrenceStart = reference;
    column->addWidget(dialogStage(buildRecurrenceScopeDialog(page, recurrenceEditBody(t)), page));
    column->addWidget(
        dialogStage(buildRecurrenceScopeDialog(page, recurrenceDeleteContextualBody(
                                                         t, occurrence, occurrence.formattedDateTime(page))),
                    page));
    column->addWidget(dialogStage(buildRecurrenceScopeDialog(page, recurrenceDeleteBody(t)), page));
    column->addWidget(dialogStage(buildRecurrenceCountDialog(page, 10), page));
}

} // namespace

// These constants are built during static initialization, possibly before the application object
// exists, so they carry only a name and a function. The builders create widgets and must run
// later, once the application is up.
const SectionRegistration recurrenceSection{QStringLiteral("recurrence"), buildRecurrence};
const SectionRegistration actions{QStringLiteral("actions"), buildActions};
const SectionRegistration actionEditor{QStringLiteral("action_editor"), buildActionEditor};

} // namespace velquin::kit_preview
