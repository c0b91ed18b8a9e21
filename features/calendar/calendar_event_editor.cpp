/*
 * Builds and updates the calendar event form, which runs either embedded in a pane or inside a
 * modal bottom sheet. build() creates the widgets once, fills them from form_, and then hands over
 * to refresh(), which derives row texts, visibility and enabled states from form_, args_.event and
 * the flags. User edits write into form_ and come back through markChanged() to refresh(), so the
 * widgets follow the state. A live copy from the server is taken over while there are no local
 * edits. A language change replays the callbacks in retexts_ and then refreshes as well.
 */
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_event_editor_parts.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/auth/browser_opener.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/countries.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/fab_clearance.h"
#include "core/widgets/destructive_text_button.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/role_label.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/add_reminder_dialog.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendars_state.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/editor_picker_list.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/dashboard/recurrence_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

using calendar_event_editor_parts::iconButton;
using calendar_event_editor_parts::kTag;

// Paints one filled circle centred in a fixed square: 9 pixels of margin, 10 of circle and 9 of
// margin make the 28 of the widget. With no colour given it uses the theme's tertiary text colour,
// looked up at paint time so that a repaint picks up a changed theme. Mouse events pass through to
// whatever lies beneath, so a tap on the dot still reaches its row.
class Dot : public QWidget {
public:
    Dot(std::optional<QColor> color, QWidget* parent) : QWidget(parent), color_(color) {
        setFixedSize(28, 28);
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_.value_or(AppColors::of(this).textTertiary));
        p.drawEllipse(QRectF(9, 9, 10, 10));
    }

private:
    std::optional<QColor> color_;
};

// Returns a wrapper without a parent; the layout it is added to takes it over. The padding sits on
// the wrapper because the column itself has no side margins.
QWidget* groupBreak() {
    auto* wrap = new QWidget();
    auto* lay = new QVBoxLayout(wrap);
    lay->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace12, DesignTokens::kSpace24,
                            DesignTokens::kSpace12);
    auto* line = new QFrame(wrap);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    lay->addWidget(line);
    return wrap;
}

// Gives a widget the side padding that the edge-to-edge column leaves out. Adding w to the inner
// layout makes the wrapper its parent, so hiding w alone leaves the wrapper in the column;
// refresh() relies on this when it hides viewSeries_ through its parentWidget().
QWidget* padded(QWidget* w) {
    auto* wrap = new QWidget();
    auto* lay = new QHBoxLayout(wrap);
    lay->setContentsMargins(DesignTokens::kSpace24, 0, DesignTokens::kSpace24, 0);
    lay->addWidget(w);
    return wrap;
}

QPushButton* textButton(const QString& label, char16_t icon, AppColorRole role = &AppColors::tint) {
    auto* b = new QPushButton(appIcon(icon, role), label);
    b->setProperty("variant", QStringLiteral("text"));
    b->setMinimumHeight(DesignTokens::kMinTapTarget);
    return b;
}

// Looks up the colour of the calendar whose key equals the normalized name; the first match wins.
// A null container, a calendars provider that does not exist yet and an unmatched name all give
// nullopt, which the dot paints in its neutral colour. Checking exists() first keeps a mere colour
// lookup from creating the provider.
std::optional<QColor> calendarColorFor(ProviderContainer* container, const std::optional<QString>& name) {
    if (!container || !container->exists(calendarsProvider)) {
        return std::nullopt;
    }
    const QString key = normalizeCalendarName(name.value_or(QString()));
    for (const Calendar& c : calendarsProvider.notifier(*container)->state().calendars) {
        if (c.key() == key) {
            return c.color;
        }
    }
    return std::nullopt;
}

} // namespace

// Empties a layout but keeps the layout itself for refilling. takeAt() hands each item to the
// caller, so the item is deleted at once, while its widget waits for the event loop. Hiding the
// widget first matters because a widget pending deletion would otherwise stay on screen beside the
// new rows.
void clearLayoutLater(QLayout* layout) {
    // Later: the row whose button asked for this is still in its handler.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

// With a null parent the caller, or the widget the dot is handed to, has to take ownership.
QWidget* calendarDot(std::optional<QColor> color, QWidget* parent) {
    return new Dot(color, parent);
}

CalendarEventDetailSheetContent::CalendarEventDetailSheetContent(CalendarEventEditorArgs args,
                                                                 QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("calendar.event_editor"));
    // Reads args_ and not args, which was moved from in the initializer list. Widgets do not exist
    // yet: form_ holds the starting values until build() copies them into the fields.
    form_ = eventFormFor(args_.event, args_.defaultActor, args_.initialDate, Clock::instance().now());
}

// Falls back to form_.title before build() has created the title field, so the answer is valid at
// any time after construction. Once the field exists its current text decides.
bool CalendarEventDetailSheetContent::canSubmit() const {
    return eventCanSubmit(isNew(), saving_, hasChanges_, title_ ? title_->text() : form_.title);
}

// Decides at each show whether the form's own close button is needed, since the answer depends on
// the layout the form sits in at that moment. paneClose_ stays null in a sheet or when no onClose
// was given.
void CalendarEventDetailSheetContent::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // In a pane that carries its own close button, that one is the pane's only one.
    if (paneClose_) {
        paneClose_->setVisible(!MasterDetailLayout::closesDetail(this));
    }
}

// Creates the widgets in reading order, then fills the fields, then starts the watches, and
// refreshes last. Rows that may not apply are mostly created anyway and hidden by refresh(), so
// their place in the column stays fixed. Texts that refresh() does not set need an entry in
// retexts_ or a line in retranslate(), or they keep the old language after a switch.
void CalendarEventDetailSheetContent::build() {
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace4);

    if (isEmbedded() && args_.onClose) {
        auto* header = new QWidget(this);
        auto* row = new QHBoxLayout(header);
        // The pane's inner space at the title's side, the dialog sheets' room
        // before the close, in either direction.
        setReadingMargins(row,
                          {ModalTokens::kTitleRowStart, DesignTokens::kSpace8, ModalTokens::kTitleRowEnd, 0});
        auto* title =
            qobject_cast<QLabel*>(dialogTitle(isNew() ? t.dashboardConversationdetailscreenNewEvent()
                                                      : t.dashboardCalendarEventDetailSheetEditEvent()));
        row->addWidget(title, 1);
        auto* close = iconButton(icon_glyphs::close, t.commonClose());
        close->setObjectName(QStringLiteral("calendar.event.close"));
        // The callback's own t hides the one from build(), which belongs to the language at build
        // time. It holds raw pointers, so a widget registered in retexts_ has to live as long as
        // the form does.
        retexts_.push_back([this, title, close](const AppLocalizations& t) {
            title->setText(isNew() ? t.dashboardConversationdetailscreenNewEvent()
                                   : t.dashboardCalendarEventDetailSheetEditEvent());
            close->setToolTip(t.commonClose());
            close->setAccessibleName(t.commonClose());
        });
        connect(close, &QToolButton::clicked, this, [this] { requestClose(); });
        row->addWidget(close);
        paneClose_ = close;
        column->addWidget(header);
    }

    AppTextFieldOptions titleOptions;
    titleOptions.label = t.dashboardActionitemdetailsheetContentSection();
    titleOptions.capitalization = AppCapitalization::sentences;
    // A new event opens on its title; an event shown in the pane beside a
    // list leaves the keyboard with the list.
    titleOptions.autofocus = !isEmbedded() || isNew();
    // Typing reports through markChanged(), which reads the fields itself, so the text passed in
    // is ignored. Enter moves the focus to the next field instead of saving a half-filled form.
    titleOptions.onChanged = [this](const QString&) { markChanged(); };
    titleOptions.onSubmitted = [this](const QString&) { focusNextChild(); };
    title_ = new AppTextField(titleOptions);
    title_->setObjectName(QStringLiteral("calendar.event.title"));
    column->addWidget(padded(title_));

    // The rows start without content. setupSwitches() gives allDay_ its title and handler, and
    // refresh() fills the others, so both have to run before the form is shown.
    allDay_ = new AppListTile({}, this);
    column->addWidget(allDay_);
    date_ = new AppListTile({}, this);
    column->addWidget(date_);
    time_ = new AppListTile({}, this);
    column->addWidget(time_);
    duration_ = new AppListTile({}, this);
    column->addWidget(duration_);
    repeat_ = new AppListTile({}, this);
    column->addWidget(repeat_);
    repeats_ = new AppListTile({}, this);
    column->addWidget(repeats_);
    viewSeries_ = textButton(t.calendarEventViewSeries(), icon_glyphs::calendarBlank);
    retexts_.push_back(
        [this](const AppLocalizations& t) { viewSeries_->setText(t.calendarEventViewSeries()); });
    viewSeries_->setObjectName(QStringLiteral("calendar.event.view_series"));
    connect(viewSeries_, &QPushButton::clicked, this, [this] { viewSeries(); });
    column->addWidget(padded(viewSeries_), 0, Qt::AlignLeading);

    column->addWidget(groupBreak());
    AppTextFieldOptions locationOptions;
    locationOptions.label = t.dashboardCalendareventdetailsheetLocationLabel();
    locationOptions.capitalization = AppCapitalization::sentences;
    locationOptions.onChanged = [this](const QString&) { markChanged(); };
    locationOptions.onSubmitted = [this](const QString&) { focusNextChild(); };
    location_ = new AppTextField(locationOptions);
    location_->setObjectName(QStringLiteral("calendar.event.location"));
    column->addWidget(padded(location_));

    // The button is created before the link field because it becomes that field's suffix. Its
    // handler reads link_ through this at click time, when the field already exists.
    openLink_ = iconButton(icon_glyphs::openInNew, t.calendarEventOpenMeetingLink(), &AppColors::tint);
    retexts_.push_back([this](const AppLocalizations& t) {
        openLink_->setToolTip(t.calendarEventOpenMeetingLink());
        openLink_->setAccessibleName(t.calendarEventOpenMeetingLink());
    });
    openLink_->setObjectName(QStringLiteral("calendar.event.open_link"));
    connect(openLink_, &QToolButton::clicked, this, [this] {
        // Text that yields no URL stops the condition before the browser opener is called. That
        // case and an opener that reports failure end in the same notice.
        const auto url = meetingLinkUrl(link_->text());
        if (!url || !systemBrowserOpener()(*url)) {
            AppNotificationOverlay::show(this, l10n().calendarEventOpenLinkFailed(), {.isError = true});
        }
    });
    AppTextFieldOptions linkOptions;
    linkOptions.label = t.dashboardCalendareventdetailsheetAddConferenceLink();
    linkOptions.keyboardType = AppKeyboardType::url;
    linkOptions.autocorrect = false;
    linkOptions.suffix = openLink_;
    linkOptions.onChanged = [this](const QString&) { markChanged(); };
    linkOptions.onSubmitted = [this](const QString&) { focusNextChild(); };
    link_ = new AppTextField(linkOptions);
    link_->setObjectName(QStringLiteral("calendar.event.link"));
    column->addWidget(padded(link_));

    AppTextFieldOptions notesOptions;
    notesOptions.label = t.inboundAgentServiceNotes();
    notesOptions.keyboardType = AppKeyboardType::multiline;
    notesOptions.capitalization = AppCapitalization::sentences;
    notesOptions.minLines = 2;
    notesOptions.maxLines = 4;
    notesOptions.onChanged = [this](const QString&) { markChanged(); };
    notes_ = new AppTextField(notesOptions);
    notes_->setObjectName(QStringLiteral("calendar.event.notes"));
    column->addWidget(padded(notes_));

    column->addWidget(groupBreak());
    calendar_ = new AppListTile({}, this);
    column->addWidget(calendar_);
    sync_ = new AppListTile({}, this);
    column->addWidget(sync_);
    // The typed local pointer is kept for the callback, which needs textLabel(); syncNote_ is what
    // refresh() uses to show or hide the note.
    auto* syncNote =
        new AppSectionFooter(t.calendarEventSyncOffNotice(), sheetSectionPadding(DesignTokens::kSpace4, 0));
    syncNote_ = syncNote;
    retexts_.push_back([syncNote](const AppLocalizations& t) {
        syncNote->textLabel()->setText(t.calendarEventSyncOffNotice());
    });
    column->addWidget(syncNote_);
    owner_ = new AppListTile({}, this);
    column->addWidget(owner_);

    // The row is decided once, at build time, and exists just for events that carry an organizer.
    // showOrganizer dereferences args_.event->organizer on each run, so the event has to keep its
    // organizer while the callback stays in retexts_.
    if (args_.event && args_.event->organizer) {
        auto* organizer = new AppListTile({}, this);
        const auto showOrganizer = [this, organizer](const AppLocalizations& t) {
            const auto& o = *args_.event->organizer;
            const QString name = o.name.value_or(QString());
            const QString email = o.email.value_or(QString());
            // Name and email together are joined by a two-part translation; with one of them
            // missing the other stands alone. A missing value and an empty one count the same, so
            // an organizer with neither gets the "unknown" text.
            QString value = !name.isEmpty() && !email.isEmpty() ? t.phoneRecentsTypeAndDuration(name, email)
                            : !name.isEmpty()                   ? name
                            : !email.isEmpty()                  ? email
                                               : t.dashboardCalendarEventDetailSheetUnknownOrganizer();
            organizer->setParams(
                atSheetRowInset({.icon = icon_glyphs::account,
                                 .title = t.dashboardCalendareventdetailsheetOrganizerLabel(),
                                 .subtitle = value}));
        };
        showOrganizer(t);
        retexts_.push_back(showOrganizer);
        column->addWidget(organizer);
    }

    column->addWidget(groupBreak());
    auto* attendeesHeader = new AppSectionHeader(t.dashboardCalendareventdetailsheetAttendeesLabel(), nullptr,
                                                 sheetSectionPadding(0, DesignTokens::kSpace8));
    column->addWidget(attendeesHeader);
    retexts_.push_back([attendeesHeader](const AppLocalizations& t) {
        attendeesHeader->titleLabel()->setText(t.dashboardCalendareventdetailsheetAttendeesLabel());
    });
    // An empty container that keeps the list's place between the header and the email field, so
    // that rows can be replaced without touching the rest of the column.
    attendeesBox_ = new QWidget(this);
    new QVBoxLayout(attendeesBox_);
    attendeesBox_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(attendeesBox_);

    addAttendee_ = iconButton(icon_glyphs::plus, t.calendarEventAddAttendee(), &AppColors::tint);
    retexts_.push_back([this](const AppLocalizations& t) {
        addAttendee_->setToolTip(t.calendarEventAddAttendee());
        addAttendee_->setAccessibleName(t.calendarEventAddAttendee());
    });
    addAttendee_->setObjectName(QStringLiteral("calendar.event.add_attendee"));
    connect(addAttendee_, &QToolButton::clicked, this, [this] { addAttendeeFromField(); });
    AppTextFieldOptions emailOptions;
    emailOptions.label = t.dashboardCalendareventdetailsheetAddAttendeeEmail();
    emailOptions.keyboardType = AppKeyboardType::email;
    emailOptions.autofillHints = {QStringLiteral("email")};
    emailOptions.autocorrect = false;
    emailOptions.suffix = addAttendee_;
    // Calls refresh() and not markChanged(): an address that is typed but not yet added is not
    // part of the event and must not count as an edit. Any typing also withdraws the previous
    // error, which referred to the old text.
    emailOptions.onChanged = [this](const QString&) {
        if (filling_) {
            return;
        }
        attendeeError_.reset();
        refresh();
    };
    emailOptions.onSubmitted = [this](const QString&) { addAttendeeFromField(); };
    attendeeEmail_ = new AppTextField(emailOptions);
    attendeeEmail_->setObjectName(QStringLiteral("calendar.event.attendee_email"));
    column->addWidget(padded(attendeeEmail_));

    // Reminders and deletion need an event that already exists. For a new one delete_ stays null,
    // which is why refresh() tests it before use.
    if (!isNew()) {
        column->addWidget(groupBreak());
        auto* remindersHeader = new AppSectionHeader(t.settingsRemindersscreenEnableReminders(), nullptr,
                                                     sheetSectionPadding(0, DesignTokens::kSpace8));
        column->addWidget(remindersHeader);
        retexts_.push_back([remindersHeader](const AppLocalizations& t) {
            remindersHeader->titleLabel()->setText(t.settingsRemindersscreenEnableReminders());
        });
        remindersBox_ = new QWidget(this);
        new QVBoxLayout(remindersBox_);
        remindersBox_->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(remindersBox_);
        // The kit's destructive text, icon and label alike, as every editor's delete.
        delete_ = new DestructiveTextButton(t.dashboardCalendareventdetailsheetDeleteEvent(),
                                            icon_glyphs::deleteBin);
        retexts_.push_back([this](const AppLocalizations& t) {
            delete_->setText(t.dashboardCalendareventdetailsheetDeleteEvent());
        });
        delete_->setObjectName(QStringLiteral("calendar.event.delete"));
        delete_->setOnTap([this] { deleteEvent(); });
        column->addWidget(padded(delete_), 0, Qt::AlignLeading);
    }

    auto* actions = new QWidget(this);
    // The form's last row: a floating button stays clear of it.
    keepClearOfFloatingButton(actions);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace12, DesignTokens::kSpace24, 0);
    actionRow->setSpacing(DesignTokens::kSpace12);
    submit_ = new QPushButton(isNew() ? t.calendarEventAddAction() : t.commonSave());
    submit_->setObjectName(QStringLiteral("calendar.event.submit"));
    submit_->setMinimumHeight(DesignTokens::kMinTapTarget);
    submit_->setDefault(true);
    connect(submit_, &QPushButton::clicked, this, [this] { saveChanges(); });
    // A sheet gets Cancel and Save sharing the width equally through their stretch of 1. In a pane
    // the stretch comes first and pushes a single button to the trailing side; closing there goes
    // through the header button or Escape.
    if (!isEmbedded()) {
        cancel_ = new QPushButton(t.commonCancel());
        retexts_.push_back([this](const AppLocalizations& t) { cancel_->setText(t.commonCancel()); });
        cancel_->setObjectName(QStringLiteral("calendar.event.cancel"));
        cancel_->setProperty("variant", QStringLiteral("outlined"));
        cancel_->setMinimumHeight(DesignTokens::kMinTapTarget);
        connect(cancel_, &QPushButton::clicked, this, [this] { requestClose(); });
        actionRow->addWidget(cancel_, 1);
        actionRow->addWidget(submit_, 1);
    } else {
        actionRow->addStretch(1);
        actionRow->addWidget(submit_);
    }
    column->addWidget(actions);

    // markChanged() copies all four fields into form_ at once. If setting the title got through to
    // it, the location, link and notes still waiting to be filled would be overwritten with empty
    // text, and the untouched form would count as edited. filling_ blocks that until the last
    // field is set.
    filling_ = true;
    title_->controller()->setText(form_.title);
    location_->controller()->setText(form_.location);
    link_->controller()->setText(form_.conferenceLink);
    notes_->controller()->setText(form_.description);
    filling_ = false;

    // Preselects the first cached category for a new event that has none. An absent provider,
    // missing data and an empty list leave the category unset, and refresh() then shows the
    // fallback label. hasChanges_ is not set, so this default does not count as an edit.
    if (isNew() && !form_.category) {
        try {
            if (ProviderContainer* c = container(); c && c->exists(categoriesProvider)) {
                const auto cached = c->read(categoriesProvider);
                if (cached.hasData() && cached.value && !cached.value->isEmpty()) {
                    form_.category = cached.value->first();
                }
            }
        } catch (...) {
            // A failed read costs just the preselection: it is logged and the form goes on
            // opening.
            devError(QStringLiteral("Failed to read cached categories"), kTag,
                     LogError::of(std::current_exception()));
        }
    }

    // Watching and loading reminders both need an id, so an existing event whose id is empty is
    // shown without them.
    if (!isNew() && !args_.event->id.isEmpty()) {
        const QString id = args_.event->id;
        watch(liveCalendarEventProvider(id), [this](const std::optional<ActionResponse>& live) {
            // Local edits win: once hasChanges_ is set, an incoming copy is ignored, as it would
            // replace what the user has typed. A copy that already matches form_ is skipped too,
            // which avoids refilling the fields for nothing.
            if (live && !hasChanges_ && !eventMatchesLocal(*live, form_)) {
                applyServerCopy(*live);
            }
        });
        reloadReminders();
    }
    // Has to come before refresh(), which merely pushes new values into the two switches and
    // relies on their titles and handlers being in place.
    setupSwitches();
    // Changing the calendars list recolours the calendar dot.
    watch(calendarsProvider, [this](const CalendarsState&) { refresh(); });
    refresh();
}

// Installs titles and handlers for the two switch rows, apart from refresh(), which runs on each
// edit and updates just their values. The handlers write form_ first and call markChanged()
// second, because the refresh inside it reads form_ back into the switch.
void CalendarEventDetailSheetContent::setupSwitches() {
    const AppLocalizations t = l10n();
    allDay_->setParams(atSheetRowInset(
        {.title = t.dayViewTasksHeader(), .switchValue = form_.allDay, .onSwitchChanged = [this](bool on) {
             form_.allDay = on;
             markChanged();
         }}));
    sync_->setParams(atSheetRowInset({.title = t.calendarEventSyncToExternal(),
                                      .switchValue = form_.syncToExternal,
                                      .onSwitchChanged = [this](bool on) {
                                          form_.syncToExternal = on;
                                          markChanged();
                                      }}));
    // Long translations wrap beside the switch instead of losing their end.
    allDay_->titleLabel()->setMaxLines(0);
    sync_->titleLabel()->setMaxLines(0);
}

// Field labels are set directly, and other fixed texts through retexts_. The switch titles come
// from setupSwitches(), and refresh() then renews texts that mix language and data, such as dates
// and durations. form_ is left alone, so unsaved input survives a language change.
void CalendarEventDetailSheetContent::retranslate() {
    if (title_) {
        const AppLocalizations t = l10n();
        title_->setLabel(t.dashboardActionitemdetailsheetContentSection());
        location_->setLabel(t.dashboardCalendareventdetailsheetLocationLabel());
        link_->setLabel(t.dashboardCalendareventdetailsheetAddConferenceLink());
        notes_->setLabel(t.inboundAgentServiceNotes());
        attendeeEmail_->setLabel(t.dashboardCalendareventdetailsheetAddAttendeeEmail());
        for (const auto& retext : retexts_) {
            retext(t);
        }
    }
    setupSwitches();
    refresh();
}

// Common end of the edits made in the text fields and switches. It copies the text fields as a
// whole, so a switch handler needs to store just its own value beforehand. hasChanges_ is set
// without comparing: typing a letter and deleting it again still counts as a change.
void CalendarEventDetailSheetContent::markChanged() {
    if (filling_) {
        return;
    }
    form_.title = title_->text();
    form_.location = location_->text();
    form_.conferenceLink = link_->text();
    form_.description = notes_->text();
    hasChanges_ = true;
    refresh();
}

// Picks the shortest wording that loses nothing: 45 gives minutes, 120 gives 2 hours, and 90 gives
// 1 hour and 30 minutes. Zero falls under the first case and reads as 0 minutes.
QString CalendarEventDetailSheetContent::formatDuration(qint64 minutes) const {
    const AppLocalizations t = l10n();
    if (minutes < 60) {
        return t.commonDurationMinutes(minutes);
    }
    if (minutes % 60 == 0) {
        return t.commonDurationHours(minutes / 60);
    }
    return t.commonDurationHoursMinutes(QString::number(minutes / 60), QString::number(minutes % 60));
}

// Brings the widgets in line with the current state and can be called as often as needed. It
// changes neither form_ nor hasChanges_, so callers store their change first and refresh
// afterwards.
void CalendarEventDetailSheetContent::refresh() {
    // A null title_ means build() has not run, so none of the other widgets can be touched either.
    if (!title_) {
        return;
    }
    const AppLocalizations t = l10n();
    const QString tag = localeTagOf(this);
    const QDateTime combined = eventCombinedDateTime(form_.date, form_.time);

    // The error waits for the first change, so a new event does not open with a complaint about
    // its empty title. A title made of spaces counts as empty after trimming.
    title_->setError(hasChanges_ && title_->text().trimmed().isEmpty()
                         ? std::optional<QString>(t.calendarEventTitleRequired())
                         : std::nullopt);
    allDay_->setSwitchValue(form_.allDay);
    // The tap handlers pass openPicker() a number that selects the picker: 0 date, 1 time, 2
    // duration, 3 repeat, 4 calendar, 5 owner. The numbers here have to match the cases it
    // handles. Running it through tasks() ties the coroutine to the form's task scope.
    date_->setParams(atSheetRowInset(
        {.icon = icon_glyphs::calendarBlank,
         .title = t.dashboardCalendareventdetailsheetDateLabel(),
         .subtitle = formatLongDate(form_.date.startOfDay(), tag),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(0); }); }}));
    time_->setParams(atSheetRowInset(
        {.icon = icon_glyphs::clock,
         .title = t.dashboardCalendareventdetailsheetTimeLabel(),
         .subtitle = formatClockTime(this, combined),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(1); }); }}));
    // An all-day event has no use for a time or duration, so both rows are hidden; their values
    // stay in form_ and reappear when the switch is turned off.
    time_->setVisible(!form_.allDay);
    duration_->setParams(atSheetRowInset(
        {.icon = icon_glyphs::clock,
         .title = t.dashboardCalendareventdetailsheetDurationLabel(),
         .subtitle = formatDuration(form_.durationMinutes),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(2); }); }}));
    duration_->setVisible(!form_.allDay);
    repeat_->setParams(atSheetRowInset(
        {.icon = icon_glyphs::history,
         .title = t.dashboardCalendareventdetailsheetRepeatTitle(),
         .subtitle = recurrence_.toDisplayString(t, tag),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(3); }); }}));
    // Two rows share the subject of repetition: repeat_ can be tapped and appears for new events,
    // while repeats_ has no tap handler and just describes the rule of an existing recurring one.
    // They are not visible together.
    repeat_->setVisible(isNew());
    const bool recurring = !isNew() && args_.event->isRecurring;
    if (recurring) {
        // An event without a display text, or with an empty one, gets a general wording. An
        // occurrence edited on its own has a remark to that effect appended to either text.
        QString summary = args_.event->recurrenceDisplay && !args_.event->recurrenceDisplay->isEmpty()
                              ? *args_.event->recurrenceDisplay
                              : t.dashboardCalendareventdetailsheetRecurringEventFallback();
        if (args_.event->isRecurringException()) {
            summary = t.phoneRecentsTypeAndDuration(summary, t.calendarEventEditedOccurrence());
        }
        repeats_->setParams(atSheetRowInset({.icon = icon_glyphs::history,
                                             .title = t.dashboardCalendareventdetailsheetRepeatsLabel(),
                                             .subtitle = summary}));
    }
    repeats_->setVisible(recurring);
    // Opening the series takes a master to go to, so an instance whose master id is missing or
    // empty does not offer it.
    const bool instance = !isNew() && args_.event->isRecurringInstance() &&
                          !args_.event->recurrenceMasterId.value_or(QString()).isEmpty();
    // Hides the wrapper made by padded() together with the button, so that no empty row remains in
    // the column.
    viewSeries_->parentWidget()->setVisible(instance);
    viewSeries_->setEnabled(!saving_);

    openLink_->setVisible(!link_->text().trimmed().isEmpty());

    const QString categoryLabel = form_.category && !form_.category->isEmpty()
                                      ? categoryDisplayName(form_.category, t)
                                      : t.dashboardCalendarEventDetailSheetCalendarEventsFallback();
    // A dot's colour is fixed at construction, so each refresh passes the row a new one. This is
    // also how a change in the calendars list reaches the screen.
    calendar_->setParams(atSheetRowInset(
        {.leading = calendarDot(calendarColorFor(container(), form_.category)),
         .title = t.dashboardCalendareventdetailsheetCategoryLabel(),
         .subtitle = categoryLabel,
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(4); }); }}));
    sync_->setSwitchValue(form_.syncToExternal);
    // The note appears when this edit is what turns syncing off. A stored event without the flag
    // counts as synced, so switching it off shows the note; an event stored with syncing off shows
    // none, and neither does a new one.
    syncNote_->setVisible(!isNew() && args_.event->syncToExternal.value_or(true) && !form_.syncToExternal);
    // The owner may be a phone number, and the isolation keeps its digits in left-to-right order
    // inside right-to-left text.
    const QString owner = PhoneNumberService::ltrIsolateIfNumber(
        eventOwnerLabel(form_.actor, t.dashboardCalendareventdetailsheetActorPersonal(), contactLookup())
            .title);
    owner_->setParams(atSheetRowInset(
        {.icon = icon_glyphs::account,
         .title = t.dashboardDashboardscreenByActor(),
         .subtitle = owner,
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(5); }); }}));

    attendeeEmail_->setError(attendeeError_);
    addAttendee_->setEnabled(!attendeeEmail_->text().trimmed().isEmpty());
    // The attendee and reminder rows are rebuilt on each refresh, which can happen from within a
    // row's own button handler; old rows therefore have to be removed with a delay.
    rebuildAttendees();
    rebuildReminders();

    if (delete_) {
        delete_->setEnabled(!saving_);
    }
    submit_->setEnabled(canSubmit());
    submit_->setText(isNew() ? t.calendarEventAddAction() : t.commonSave());
}

// In a pane Escape takes the same route as the close button, through requestClose(). Returning
// without the base class keeps the key from being handled a second time. In a sheet the key goes
// on to the base class.
void CalendarEventDetailSheetContent::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isEmbedded()) {
        requestClose();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

// Shows the form modally and finishes with the value the sheet was closed with. The four callbacks
// are cleared because here the outcome travels through that result. args is taken by value, so it
// lives in the coroutine's frame and does not depend on the caller.
QCoro::Task<std::optional<QVariant>> showCalendarEventDetailSheet(QWidget* context,
                                                                  CalendarEventEditorArgs args) {
    args.onSaved = nullptr;
    args.onDeleted = nullptr;
    args.onClose = nullptr;
    args.onViewSeries = nullptr;
    const AppLocalizations t = localizationsOrEnglish(context);
    AppBottomSheetOptions options;
    // Has to be read before args is moved into the content widget below, after which args.event
    // can no longer be relied on.
    options.title = args.event ? t.dashboardCalendarEventDetailSheetEditEvent()
                               : t.dashboardConversationdetailscreenNewEvent();
    options.maxHeightFactor = 0.9;
    options.edgeToEdge = true; // its rows run to the edges, its fields pad themselves
    auto* content = new CalendarEventDetailSheetContent(std::move(args));
    co_return co_await showAppBottomSheetValue(context, content, options);
}

// Lets other code open the sheet through the registered opener without calling this form directly.
// The opener sets args.event, so it leads to editing an existing event, not to creating one. Until
// this has run, the opener is not installed.
void registerCalendarEventSheets() {
    setCalendarEventSheetOpener([](QWidget* context, ActionResponse item) {
        CalendarEventEditorArgs args;
        args.event = std::move(item);
        return showCalendarEventDetailSheet(context, std::move(args));
    });
}

} // namespace velquin
