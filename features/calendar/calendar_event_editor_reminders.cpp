// The event editor's reminders: the list, loading, adding and deleting.

#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_event_editor_parts.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/actions_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/add_reminder_dialog.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendars_state.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

using calendar_event_editor_parts::iconButton;
using calendar_event_editor_parts::kTag;

} // namespace

// Turns a reminder's absolute time into its distance before the event. With a start at 15:00, a
// reminder at 14:15 gives 45 minutes, one at 13:00 gives 120 and reads as 2 hours, and one at
// 13:30 gives 90 and reads as 1 hour 30 minutes.
QString CalendarEventDetailSheetContent::reminderLabel(const Json& reminder) const {
    // An existing event with a start time is measured from that saved start, not from an unsaved
    // edit in the form. The form's date and time serve when there is none.
    const auto start = args_.event && args_.event->eventDateTime()
                           ? *args_.event->eventDateTime()
                           : eventCombinedDateTime(form_.date, form_.time);
    // Stays 0 when the time is missing or can't be parsed, so the row still appears, labelled as 0
    // minutes before.
    qint64 minutes = 0;
    if (const auto text = wire::textAt(reminder, "reminder_time")) {
        if (const auto at = wire::utcDateTime(*text)) {
            // Whole minutes only: 5 minutes 40 seconds is 340000 ms and gives 5. A reminder later
            // than the start would be negative and is raised to 0.
            minutes = std::max<qint64>(0, (start.toMSecsSinceEpoch() - at->toMSecsSinceEpoch()) / 60000);
        } else {
            devError(QStringLiteral("Failed to parse reminder time"), kTag);
        }
    }
    const AppLocalizations t = l10n();
    if (minutes < 60) {
        return t.remindersMinutesBefore(minutes);
    }
    if (minutes % 60 == 0) {
        return t.remindersHoursBefore(minutes / 60);
    }
    return t.remindersHoursMinutesBefore(minutes / 60, minutes % 60);
}

// Draws one of three states: an error with retry, a loading placeholder, or the reminders. The row
// for adding one follows the last two, while the error view stands alone. Without a reminders box
// there is nothing to draw.
void CalendarEventDetailSheetContent::rebuildReminders() {
    if (!remindersBox_) {
        return;
    }
    auto* lay = remindersBox_->layout();
    clearLayoutLater(lay);
    const AppLocalizations t = l10n();
    // Loading takes precedence over an error, so a retry shows the placeholder and not the old
    // failure.
    if (!remindersLoading_ && remindersError_) {
        lay->addWidget(new RecoveryErrorView(
            remindersError_, [this] { reloadReminders(); },
            &AppLocalizations::calendarEventRemindersLoadFailed,
            &AppLocalizations::commonConnectionErrorRetry, {}, remindersBox_));
        return;
    }
    if (remindersLoading_) {
        auto* row = new QWidget();
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                              DesignTokens::kSpace12);
        h->addWidget(new SkeletonCircle(24));
        h->addSpacing(DesignTokens::kSpace16);
        h->addWidget(new SkeletonLine(96, 14));
        h->addStretch(1);
        row->setMinimumHeight(56);
        auto* shimmer = new ShimmerLoading(row, true, remindersBox_);
        shimmer->setAccessibleName(QString());
        lay->addWidget(shimmer);
    } else {
        for (const Json& reminder : reminders_) {
            // The id and label are copied into the click handler, so it doesn't refer to an entry
            // of reminders_, which a reload replaces.
            const QString id = wire::textAt(reminder, "reminder_id").value_or(QString());
            const QString label = reminderLabel(reminder);
            auto* remove = iconButton(icon_glyphs::deleteBin, t.remindersScreenDeleteReminderConfirm(),
                                      &AppColors::error);
            connect(remove, &QToolButton::clicked, this, [this, id, label] { deleteReminder(id, label); });
            lay->addWidget(new AppListTile(
                atSheetRowInset({.icon = icon_glyphs::clock, .title = label, .trailing = remove}),
                remindersBox_));
        }
    }
    lay->addWidget(new AppListTile(atSheetRowInset({.icon = icon_glyphs::plus,
                                                    .iconColor = [](const AppColors& c) { return c.tint; },
                                                    .title = t.settingsAddreminderdialogAddReminder(),
                                                    .onTap = [this] { addReminder(); }}),
                                   remindersBox_));
}

// The state is set and drawn before the task starts, so the placeholder appears at once and an
// earlier error is gone.
void CalendarEventDetailSheetContent::reloadReminders() {
    remindersLoading_ = true;
    remindersError_ = nullptr;
    rebuildReminders();
    tasks().start([this](TaskScope::Guard) { return loadReminders(); });
}

QCoro::Task<void> CalendarEventDetailSheetContent::loadReminders() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    // An event that isn't saved yet has no id to ask for.
    if (isNew()) {
        remindersLoading_ = false;
        co_return;
    }
    // Marks this load as the latest. If a reload starts while load 1 is waiting, the counter
    // becomes 2, and load 1 then drops its result, good or bad, leaving the state to load 2.
    const quint64 generation = ++remindersGeneration_;
    ProviderContainer* c = container();
    try {
        if (!c) {
            // Thrown inside the try so that a missing container ends in the same error view as a
            // failed request.
            throw std::runtime_error("no provider container");
        }
        std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
        const Json list = co_await api->getRemindersByEvent(args_.event->id, tasks().token());
        if (!self || remindersGeneration_ != generation) {
            co_return;
        }
        // Emptied only once the answer is here, so a failed load doesn't discard the reminders
        // held so far. Entries that aren't JSON objects are skipped.
        reminders_.clear();
        for (const Json& r : list) {
            if (r.is_object()) {
                reminders_.push_back(r);
            }
        }
        remindersError_ = nullptr;
    } catch (...) {
        // An outdated failure must not replace the state of a newer load, so the generation is
        // tested here as well.
        if (!self || remindersGeneration_ != generation) {
            co_return;
        }
        remindersError_ = std::current_exception();
    }
    remindersLoading_ = false;
    rebuildReminders();
}

void CalendarEventDetailSheetContent::addReminder() {
    tasks().start([this](TaskScope::Guard) { return runAddReminder(); });
}

QCoro::Task<void> CalendarEventDetailSheetContent::runAddReminder() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    if (isNew()) {
        co_return;
    }
    // The dialog works on the saved event's id and title, with the start time taken from the form
    // as it stands now.
    auto* dialog = new AddReminderDialog(args_.event->id, args_.event->title,
                                         eventCombinedDateTime(form_.date, form_.time));
    AppBottomSheetOptions options;
    options.title = l10n().settingsAddreminderdialogAddReminder();
    options.edgeToEdge = true; // pads its own lines
    const auto added = co_await showAppBottomSheet<bool>(this, dialog, options);
    // Reloads instead of adding a row locally, so the list shows what the server holds. A sheet
    // dismissed without a result counts as nothing added.
    if (self && added.value_or(false)) {
        reloadReminders();
    }
}

void CalendarEventDetailSheetContent::deleteReminder(const QString& id, const QString& label) {
    tasks().start([this, id, label](TaskScope::Guard) { return runDeleteReminder(id, label); });
}

// id and label are taken by value because they are used after the confirmation and the request;
// references could outlive the strings they point to.
QCoro::Task<void> CalendarEventDetailSheetContent::runDeleteReminder(QString id, QString label) {
    QPointer<CalendarEventDetailSheetContent> self(this);
    const AppLocalizations t = l10n();
    const bool confirmed = co_await showAppConfirmDialog(this, t.remindersScreenDeleteReminderTitle(),
                                                         t.calendarEventDeleteReminderMessage(label),
                                                         t.remindersScreenDeleteReminderConfirm(), true);
    if (!self || !confirmed) {
        co_return;
    }
    try {
        std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
        co_await api->deleteReminder(id, tasks().token());
        if (!self) {
            co_return;
        }
        // The entry is removed locally after the server has accepted the deletion, with no reload.
        // If the request fails, the list stays as it was and a notification appears.
        std::erase_if(reminders_, [&](const Json& r) { return wire::textAt(r, "reminder_id") == id; });
        rebuildReminders();
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception(),
                                     {.prefix = l10n().calendarEventReminderRemoveFailed()});
        }
    }
}

} // namespace velquin
