#pragma once

// The one event editor: a new event or an existing one, as a sheet or
// embedded in a detail pane. Rules live in event_editor_rules; this class
// binds them to the form, saves, deletes, and follows newer server copies
// while the user has changed nothing.

#include "core/models/action_response.h"
#include "core/widgets/modal_host.h"
#include "core/widgets/screen_base.h"
#include "features/calendar/event_editor_rules.h"
#include "features/dashboard/recurrence_config.h"

#include <QDate>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QLayout;
class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class DestructiveTextButton;
class AppTextField;

struct CalendarEventEditorArgs {
    std::optional<ActionResponse> event;
    std::optional<QString> callSid;
    std::optional<QString> defaultActor;
    std::optional<QDate> initialDate;
    // Embedded mode (given onSaved): the pane's actions.
    std::function<void()> onSaved;
    std::function<void()> onDeleted;
    std::function<void()> onClose;
    std::function<void(const ActionResponse& master)> onViewSeries;
};

class CalendarEventDetailSheetContent : public ScreenBase, public ModalDismissGuard {
    Q_OBJECT
public:
    explicit CalendarEventDetailSheetContent(CalendarEventEditorArgs args, QWidget* parent = nullptr);

    bool isNew() const { return !args_.event.has_value(); }
    bool isEmbedded() const { return static_cast<bool>(args_.onSaved); }
    bool hasChanges() const { return hasChanges_; }
    bool isSaving() const { return saving_; }
    const EventFormValues& form() const { return form_; }
    const RecurrenceConfig& recurrence() const { return recurrence_; }
    const std::vector<Json>& reminders() const { return reminders_; }
    bool remindersLoading() const { return remindersLoading_; }
    bool canSubmit() const;

    AppTextField* titleField() const { return title_; }
    AppTextField* attendeeField() const { return attendeeEmail_; }
    QPushButton* submitButton() const { return submit_; }
    DestructiveTextButton* deleteButton() const { return delete_; }
    QPushButton* viewSeriesButton() const { return viewSeries_; }
    AppListTile* syncTile() const { return sync_; }
    AppListTile* allDayTile() const { return allDay_; }
    AppListTile* ownerTile() const { return owner_; }
    AppListTile* calendarTile() const { return calendar_; }

    // The form's actions as the controls run them.
    void saveChanges();
    void deleteEvent();
    void requestClose();
    void viewSeries();
    void addAttendeeFromField();
    void setDate(const QDate& date);
    void setTime(const QTime& time);
    void setDuration(qint64 minutes);
    void setCategory(const QString& category);
    void setActor(const QString& actor);
    void setRecurrence(const RecurrenceConfig& rule);
    void addReminder();
    void deleteReminder(const QString& id, const QString& label);
    void reloadReminders();

    bool mayDismiss() const override;

protected:
    void build() override;
    void retranslate() override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void markChanged();
    void setupSwitches();
    void refresh();
    void rebuildAttendees();
    void rebuildReminders();
    void applyServerCopy(const ActionResponse& event);
    void dismiss(std::optional<QVariant> result);
    void removeDeleted(const QStringList& ids);
    QString formatDuration(qint64 minutes) const;
    ActorLookupFn contactLookup() const;
    QString reminderLabel(const Json& reminder) const;
    QCoro::Task<void> runSave();
    QCoro::Task<void> runDelete();
    QCoro::Task<void> runViewSeries();
    QCoro::Task<void> runClose();
    QCoro::Task<void> loadReminders();
    QCoro::Task<void> runAddReminder();
    QCoro::Task<void> runDeleteReminder(QString id, QString label);
    QCoro::Task<void> openPicker(int which);

    CalendarEventEditorArgs args_;
    EventFormValues form_;
    RecurrenceConfig recurrence_;
    bool hasChanges_ = false;
    bool saving_ = false;
    bool filling_ = false;
    mutable bool askingDiscard_ = false;
    std::optional<QString> attendeeError_;

    std::vector<Json> reminders_;
    bool remindersLoading_ = false;
    quint64 remindersGeneration_ = 0;
    std::exception_ptr remindersError_;

    // Puts the texts set once at build in the current language.
    std::vector<std::function<void(const AppLocalizations&)>> retexts_;

    // The close of the pane form's header.
    QPointer<QWidget> paneClose_;
    AppTextField* title_ = nullptr;
    AppListTile* allDay_ = nullptr;
    AppListTile* date_ = nullptr;
    AppListTile* time_ = nullptr;
    AppListTile* duration_ = nullptr;
    AppListTile* repeat_ = nullptr;
    AppListTile* repeats_ = nullptr;
    QPushButton* viewSeries_ = nullptr;
    AppTextField* location_ = nullptr;
    AppTextField* link_ = nullptr;
    QAbstractButton* openLink_ = nullptr;
    AppTextField* notes_ = nullptr;
    AppListTile* calendar_ = nullptr;
    AppListTile* sync_ = nullptr;
    QWidget* syncNote_ = nullptr;
    AppListTile* owner_ = nullptr;
    QWidget* attendeesBox_ = nullptr;
    AppTextField* attendeeEmail_ = nullptr;
    QAbstractButton* addAttendee_ = nullptr;
    QWidget* remindersBox_ = nullptr;
    DestructiveTextButton* delete_ = nullptr;
    QPushButton* submit_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Opens the editor in the standard sheet; completes with true after a save or
// a delete, with the series master after "View series", or none.
QCoro::Task<std::optional<QVariant>> showCalendarEventDetailSheet(QWidget* context,
                                                                  CalendarEventEditorArgs args = {});

// Makes this editor the sheet the tool items and other openers of an event use.
void registerCalendarEventSheets();

// Empties a layout of rows that may still be inside one of their own handlers.
void clearLayoutLater(QLayout* layout);

// The small round dot of a calendar's colour, hidden from screen readers.
QWidget* calendarDot(std::optional<QColor> color, QWidget* parent = nullptr);

} // namespace velquin
