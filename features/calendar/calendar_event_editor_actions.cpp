// The event editor's actions: save, delete, series and closing.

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
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendars_state.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QScrollArea>
#include <QTimer>

namespace velquin {

namespace {

using calendar_event_editor_parts::kTag;

} // namespace

// Takes a newer copy of the event into the form. applyServerEvent merges it with the current
// form_, the four text fields are brought in line with the result, and refresh() runs last, once
// form_ and the fields agree.
void CalendarEventDetailSheetContent::applyServerCopy(const ActionResponse& event) {
    // filling_ stays up while code, not the user, writes into the fields, and comes down again
    // before refresh().
    filling_ = true;
    form_ = applyServerEvent(event, form_);
    // Writes only where the text differs, so a field that already shows the server's value is left
    // alone.
    auto take = [](AppTextField* field, const QString& value) {
        if (field->text() != value) {
            field->controller()->setText(value);
        }
    };
    take(title_, form_.title);
    take(location_, form_.location);
    take(link_, form_.conferenceLink);
    take(notes_, form_.description);
    filling_ = false;
    refresh();
}

// The task starts from a plain lambda that just returns runSave()'s task. The coroutine keeps this
// as its own object pointer, so nothing depends on the lambda after it returns.
void CalendarEventDetailSheetContent::saveChanges() {
    tasks().start([this](TaskScope::Guard) { return runSave(); });
}

// Saves in stages that can each end the call: an unadded attendee address, an unchanged event, a
// form that can't be submitted, and a cancelled scope choice. The widget can be destroyed during
// any co_await, so self is tested after each one before a member is touched.
QCoro::Task<void> CalendarEventDetailSheetContent::runSave() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    // An address typed but not yet added is not in form_.attendees, and saving now would drop it
    // without a word. The save stops with an error at the field instead.
    if (!attendeeEmail_->text().trimmed().isEmpty()) {
        attendeeError_ = l10n().calendarEventAttendeePending();
        refresh();
        // A widget inside a QScrollArea has the viewport as its parent and the scroll area as its
        // grandparent, hence the two steps up. With any other parent the cast gives null and
        // nothing scrolls.
        if (auto* scroll =
                qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
            scroll->ensureWidgetVisible(attendeeEmail_);
        }
        co_return;
    }
    // An existing event without edits needs no request: a sheet simply closes, while in a pane
    // dismiss() does nothing with an empty result.
    if (!isNew() && !hasChanges_) {
        dismiss(std::nullopt);
        co_return;
    }
    if (!canSubmit()) {
        co_return;
    }
    // The title is read from the field at this point, so the request carries exactly what is on
    // screen.
    form_.title = title_->text();
    saving_ = true;
    refresh();
    try {
        std::shared_ptr<ActionsService> service = container()->read(actionsServiceProvider);
        if (isNew()) {
            const std::optional<QString> zone = co_await getLocalIANATimezone();
            if (!self) {
                co_return;
            }
            co_await service->createEvent(newEventFrom(form_, recurrence_, args_.callSid, zone),
                                          tasks().token());
        } else {
            std::optional<QString> scope;
            if (args_.event->isRecurring) {
                // Saving is switched off while the user picks the scope, so that cancelling the
                // dialog leaves a usable form. It goes back on only once a scope is chosen.
                saving_ = false;
                refresh();
                const auto chosen = co_await RecurrenceEditDialog::showEdit(this);
                if (!self) {
                    co_return;
                }
                if (!chosen) {
                    co_return;
                }
                scope = recurrenceScopeWire(*chosen);
                saving_ = true;
                refresh();
            }
            co_await service->updateEvent(args_.event->id, eventChangesFrom(form_, *args_.event, scope),
                                          tasks().token());
        }
        if (!self) {
            co_return;
        }
        // Cleared before dismiss() because in a pane the form stays and onSaved runs inside that
        // call.
        saving_ = false;
        dismiss(QVariant(true));
    } catch (...) {
        const auto error = std::current_exception();
        // Logged before the self test, so a failure is recorded even when the form is already
        // gone.
        devError(QStringLiteral("Error saving changes"), kTag, LogError::of(error));
        if (!self) {
            co_return;
        }
        showApiErrorNotification(this, error, {.prefix = l10n().calendarEventSaveFailed()});
    }
    // Reached after a failure and after a success alike. dismiss() may have led to the widget's
    // destruction, so self is tested once more.
    if (self) {
        saving_ = false;
        refresh();
    }
}

void CalendarEventDetailSheetContent::deleteEvent() {
    if (!isNew()) {
        tasks().start([this](TaskScope::Guard) { return runDelete(); });
    }
}

// Asks first, then deletes. A recurring event gets the scope dialog, whose answer doubles as the
// confirmation; a single event gets a plain confirmation and is sent without a scope.
QCoro::Task<void> CalendarEventDetailSheetContent::runDelete() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    const AppLocalizations t = l10n();
    // A copy in the coroutine frame, so the id and title stay valid across the dialogs and the
    // request whatever happens to args_.
    const ActionResponse event = *args_.event;
    std::optional<QString> scope;
    if (event.isRecurring) {
        const auto chosen = co_await RecurrenceEditDialog::showDeleteContextual(
            this, RecurrenceDeleteContext{false, event.title, event.eventDateTime()});
        if (!self || !chosen) {
            co_return;
        }
        scope = recurrenceScopeWire(*chosen);
    } else {
        const bool confirmed = co_await showAppConfirmDialog(
            this, t.dashboardRecurrenceEditDialogDeleteEvent(),
            t.dashboardCalendareventdetailsheetDeleteEventConfirmBody(event.title),
            t.dashboardCalendareventdetailsheetDeleteEvent(), true);
        if (!self || !confirmed) {
            co_return;
        }
    }
    saving_ = true;
    refresh();
    try {
        std::shared_ptr<ActionsService> service = container()->read(actionsServiceProvider);
        const QStringList ids = co_await service->deleteEvent(event.id, scope, tasks().token());
        if (!self) {
            co_return;
        }
        // The service may report several ids, for example for a series. An empty answer falls back
        // to the one event the form was opened with.
        removeDeleted(ids.isEmpty() ? QStringList{event.id} : ids);
        if (isEmbedded()) {
            if (args_.onDeleted) {
                args_.onDeleted();
            }
        } else {
            dismiss(QVariant(true));
        }
    } catch (...) {
        if (!self) {
            co_return;
        }
        showApiErrorNotification(this, std::current_exception(),
                                 {.prefix = l10n().calendarEventDeleteFailed()});
        saving_ = false;
        refresh();
    }
}

// Drops the ids from the three local lists that can show the event, so it disappears from them
// without a reload.
void CalendarEventDetailSheetContent::removeDeleted(const QStringList& ids) {
    ProviderContainer* c = container();
    if (ids.isEmpty() || !c) {
        return;
    }
    actionsFeedProvider.notifier(*c)->removeItems(ids);
    categorizedActionsProvider.notifier(*c)->removeItems(ids);
    calendarProvider.notifier(*c)->removeItems(ids);
}

void CalendarEventDetailSheetContent::viewSeries() {
    tasks().start([this](TaskScope::Guard) { return runViewSeries(); });
}

// Loads the series master of an occurrence. With onViewSeries set, the master goes to that
// callback; otherwise it becomes the result the sheet closes with.
QCoro::Task<void> CalendarEventDetailSheetContent::runViewSeries() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    const QString masterId = args_.event ? args_.event->recurrenceMasterId.value_or(QString()) : QString();
    if (masterId.isEmpty() || saving_) {
        co_return;
    }
    saving_ = true;
    refresh();
    try {
        std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
        const Json body = co_await api->getEvent(masterId, tasks().token());
        if (!self) {
            co_return;
        }
        const ActionResponse master = ActionResponse::fromJson(body);
        if (!args_.onViewSeries) {
            dismiss(QVariant::fromValue(master));
            co_return;
        }
        // The callback may replace or destroy this form, so the state is reset before it runs and
        // no member is used after it.
        saving_ = false;
        refresh();
        args_.onViewSeries(master);
    } catch (...) {
        if (!self) {
            co_return;
        }
        showApiErrorNotification(this, std::current_exception(),
                                 {.prefix = l10n().dashboardCalendareventdetailsheetCouldNotLoadSeries()});
        saving_ = false;
        refresh();
    }
}

void CalendarEventDetailSheetContent::requestClose() {
    tasks().start([this](TaskScope::Guard) { return runClose(); });
}

QCoro::Task<void> CalendarEventDetailSheetContent::runClose() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    if (hasChanges_) {
        const AppLocalizations t = l10n();
        // Also set here because a close can start from a button without passing through
        // mayDismiss(). While it is true, a refused dismissal queues no second question.
        askingDiscard_ = true;
        const bool discard = co_await showAppConfirmDialog(this, t.commonDiscardChangesTitle(),
                                                           t.calendarEventDiscardMessage(), t.commonDiscard(),
                                                           true, t.commonKeepEditing());
        if (!self) {
            co_return;
        }
        // Cleared on either answer, so after "keep editing" the next attempt to dismiss asks
        // again.
        askingDiscard_ = false;
        if (!discard) {
            co_return;
        }
    }
    if (isEmbedded()) {
        if (args_.onClose) {
            args_.onClose();
        }
    } else {
        closeAppModal(this);
    }
}

bool CalendarEventDetailSheetContent::mayDismiss() const {
    if (!hasChanges_) {
        return true;
    }
    // A refused dismissal (Escape, the barrier, a drag) asks whether to discard.
    if (!askingDiscard_) {
        // Set before the timer fires, so pressing Escape twice in a row still leads to one
        // question. The zero timer lets the refused dismissal finish before the dialog opens, and
        // the timer dies with the widget because self is its context.
        askingDiscard_ = true;
        auto* self = const_cast<CalendarEventDetailSheetContent*>(this);
        QTimer::singleShot(0, self, [self] { self->requestClose(); });
    }
    return false;
}

// Ends the editor in both modes. A pane reacts only to a bool true, which calls onSaved; an empty
// result or a series master does nothing there. A sheet closes with the result, or with an invalid
// QVariant when there is none.
void CalendarEventDetailSheetContent::dismiss(std::optional<QVariant> result) {
    if (isEmbedded()) {
        if (result && result->metaType() == QMetaType::fromType<bool>() && result->toBool() &&
            args_.onSaved) {
            args_.onSaved();
        }
        return;
    }
    closeAppModal(this, result.value_or(QVariant()));
}

} // namespace velquin
