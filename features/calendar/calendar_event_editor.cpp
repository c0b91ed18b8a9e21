#include "features/calendar/calendar_event_editor.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/widgets/chrome/fab_clearance.h"

#include "core/api/api_client.h"
#include "core/auth/browser_opener.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/glass_picker_sheets.h"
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
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("CalendarEvent");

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

QToolButton* iconButton(char16_t icon, const QString& tooltip,
                        AppColorRole role = &AppColors::textSecondary) {
    auto* b = new QToolButton();
    b->setIcon(appIcon(icon, role));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    return b;
}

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

// One-choice list in the standard sheet; closes with the chosen index.
QCoro::Task<std::optional<int>> choose(QWidget* context, QString title, std::vector<AppListTileParams> rows) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        AppListTileParams params = rows[static_cast<size_t>(i)];
        params.onTap = [content, i] { closeAppModal(content, i); };
        if (params.selected && !params.trailing) {
            params.trailing = new QLabel();
            static_cast<QLabel*>(params.trailing)
                ->setPixmap(appIcon(icon_glyphs::check, &AppColors::tint).pixmap(20));
        }
        column->addWidget(new AppListTile(params, content));
    }
    AppBottomSheetOptions options;
    options.title = title;
    options.edgeToEdge = true; // rows
    co_return co_await showAppBottomSheet<int>(context, content, options);
}

} // namespace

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

QWidget* calendarDot(std::optional<QColor> color, QWidget* parent) {
    return new Dot(color, parent);
}

CalendarEventDetailSheetContent::CalendarEventDetailSheetContent(CalendarEventEditorArgs args,
                                                                 QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("calendar.event_editor"));
    form_ = eventFormFor(args_.event, args_.defaultActor, args_.initialDate, Clock::instance().now());
}

bool CalendarEventDetailSheetContent::canSubmit() const {
    return eventCanSubmit(isNew(), saving_, hasChanges_, title_ ? title_->text() : form_.title);
}

void CalendarEventDetailSheetContent::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // In a pane that carries its own close button, that one is the pane's only one.
    if (paneClose_) {
        paneClose_->setVisible(!MasterDetailLayout::closesDetail(this));
    }
}

void CalendarEventDetailSheetContent::build() {
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace4);

    if (isEmbedded() && args_.onClose) {
        auto* header = new QWidget(this);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace8, DesignTokens::kSpace8, 0);
        auto* title =
            qobject_cast<QLabel*>(dialogTitle(isNew() ? t.dashboardConversationdetailscreenNewEvent()
                                                      : t.dashboardCalendarEventDetailSheetEditEvent()));
        row->addWidget(title, 1);
        auto* close = iconButton(icon_glyphs::close, t.commonClose());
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
    titleOptions.autofocus = true;
    titleOptions.onChanged = [this](const QString&) { markChanged(); };
    titleOptions.onSubmitted = [this](const QString&) { focusNextChild(); };
    title_ = new AppTextField(titleOptions);
    title_->setObjectName(QStringLiteral("calendar.event.title"));
    column->addWidget(padded(title_));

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

    openLink_ = iconButton(icon_glyphs::openInNew, t.calendarEventOpenMeetingLink(), &AppColors::tint);
    retexts_.push_back([this](const AppLocalizations& t) {
        openLink_->setToolTip(t.calendarEventOpenMeetingLink());
        openLink_->setAccessibleName(t.calendarEventOpenMeetingLink());
    });
    openLink_->setObjectName(QStringLiteral("calendar.event.open_link"));
    connect(openLink_, &QToolButton::clicked, this, [this] {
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
    auto* syncNote = new AppSectionFooter(t.calendarEventSyncOffNotice());
    syncNote_ = syncNote;
    retexts_.push_back([syncNote](const AppLocalizations& t) {
        syncNote->textLabel()->setText(t.calendarEventSyncOffNotice());
    });
    column->addWidget(syncNote_);
    owner_ = new AppListTile({}, this);
    column->addWidget(owner_);

    if (args_.event && args_.event->organizer) {
        auto* organizer = new AppListTile({}, this);
        const auto showOrganizer = [this, organizer](const AppLocalizations& t) {
            const auto& o = *args_.event->organizer;
            const QString name = o.name.value_or(QString());
            const QString email = o.email.value_or(QString());
            QString value = !name.isEmpty() && !email.isEmpty() ? t.phoneRecentsTypeAndDuration(name, email)
                            : !name.isEmpty()                   ? name
                            : !email.isEmpty()                  ? email
                                               : t.dashboardCalendarEventDetailSheetUnknownOrganizer();
            organizer->setParams({.icon = icon_glyphs::account,
                                  .title = t.dashboardCalendareventdetailsheetOrganizerLabel(),
                                  .subtitle = value});
        };
        showOrganizer(t);
        retexts_.push_back(showOrganizer);
        column->addWidget(organizer);
    }

    column->addWidget(groupBreak());
    auto* attendeesHeader = new AppSectionHeader(t.dashboardCalendareventdetailsheetAttendeesLabel());
    column->addWidget(attendeesHeader);
    retexts_.push_back([attendeesHeader](const AppLocalizations& t) {
        attendeesHeader->titleLabel()->setText(t.dashboardCalendareventdetailsheetAttendeesLabel());
    });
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

    if (!isNew()) {
        column->addWidget(groupBreak());
        auto* remindersHeader = new AppSectionHeader(t.settingsRemindersscreenEnableReminders());
        column->addWidget(remindersHeader);
        retexts_.push_back([remindersHeader](const AppLocalizations& t) {
            remindersHeader->titleLabel()->setText(t.settingsRemindersscreenEnableReminders());
        });
        remindersBox_ = new QWidget(this);
        new QVBoxLayout(remindersBox_);
        remindersBox_->layout()->setContentsMargins(0, 0, 0, 0);
        column->addWidget(remindersBox_);
        delete_ = textButton(t.dashboardCalendareventdetailsheetDeleteEvent(), icon_glyphs::deleteBin,
                             &AppColors::error);
        retexts_.push_back([this](const AppLocalizations& t) {
            delete_->setText(t.dashboardCalendareventdetailsheetDeleteEvent());
        });
        delete_->setObjectName(QStringLiteral("calendar.event.delete"));
        connect(delete_, &QPushButton::clicked, this, [this] { deleteEvent(); });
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

    filling_ = true;
    title_->controller()->setText(form_.title);
    location_->controller()->setText(form_.location);
    link_->controller()->setText(form_.conferenceLink);
    notes_->controller()->setText(form_.description);
    filling_ = false;

    if (isNew() && !form_.category) {
        try {
            if (ProviderContainer* c = container(); c && c->exists(categoriesProvider)) {
                const auto cached = c->read(categoriesProvider);
                if (cached.hasData() && cached.value && !cached.value->isEmpty()) {
                    form_.category = cached.value->first();
                }
            }
        } catch (...) {
            devError(QStringLiteral("Failed to read cached categories"), kTag,
                     LogError::of(std::current_exception()));
        }
    }

    if (!isNew() && !args_.event->id.isEmpty()) {
        const QString id = args_.event->id;
        watch(liveCalendarEventProvider(id), [this](const std::optional<ActionResponse>& live) {
            if (live && !hasChanges_ && !eventMatchesLocal(*live, form_)) {
                applyServerCopy(*live);
            }
        });
        reloadReminders();
    }
    setupSwitches();
    // Changing the calendars list recolours the calendar dot.
    watch(calendarsProvider, [this](const CalendarsState&) { refresh(); });
    refresh();
}

void CalendarEventDetailSheetContent::setupSwitches() {
    const AppLocalizations t = l10n();
    allDay_->setParams(
        {.title = t.dayViewTasksHeader(), .switchValue = form_.allDay, .onSwitchChanged = [this](bool on) {
             form_.allDay = on;
             markChanged();
         }});
    sync_->setParams({.title = t.calendarEventSyncToExternal(),
                      .switchValue = form_.syncToExternal,
                      .onSwitchChanged = [this](bool on) {
                          form_.syncToExternal = on;
                          markChanged();
                      }});
    // Long translations wrap beside the switch instead of losing their end.
    allDay_->titleLabel()->setMaxLines(0);
    sync_->titleLabel()->setMaxLines(0);
}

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

void CalendarEventDetailSheetContent::refresh() {
    if (!title_) {
        return;
    }
    const AppLocalizations t = l10n();
    const QString tag = localeTagOf(this);
    const QDateTime combined = eventCombinedDateTime(form_.date, form_.time);

    title_->setError(hasChanges_ && title_->text().trimmed().isEmpty()
                         ? std::optional<QString>(t.calendarEventTitleRequired())
                         : std::nullopt);
    allDay_->setSwitchValue(form_.allDay);
    date_->setParams(
        {.icon = icon_glyphs::calendarBlank,
         .title = t.dashboardCalendareventdetailsheetDateLabel(),
         .subtitle = formatLongDate(form_.date.startOfDay(), tag),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(0); }); }});
    time_->setParams(
        {.icon = icon_glyphs::clock,
         .title = t.dashboardCalendareventdetailsheetTimeLabel(),
         .subtitle = formatClockTime(this, combined),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(1); }); }});
    time_->setVisible(!form_.allDay);
    duration_->setParams(
        {.icon = icon_glyphs::clock,
         .title = t.dashboardCalendareventdetailsheetDurationLabel(),
         .subtitle = formatDuration(form_.durationMinutes),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(2); }); }});
    duration_->setVisible(!form_.allDay);
    repeat_->setParams(
        {.icon = icon_glyphs::history,
         .title = t.dashboardCalendareventdetailsheetRepeatTitle(),
         .subtitle = recurrence_.toDisplayString(t, tag),
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(3); }); }});
    repeat_->setVisible(isNew());
    const bool recurring = !isNew() && args_.event->isRecurring;
    if (recurring) {
        QString summary = args_.event->recurrenceDisplay && !args_.event->recurrenceDisplay->isEmpty()
                              ? *args_.event->recurrenceDisplay
                              : t.dashboardCalendareventdetailsheetRecurringEventFallback();
        if (args_.event->isRecurringException()) {
            summary = t.phoneRecentsTypeAndDuration(summary, t.calendarEventEditedOccurrence());
        }
        repeats_->setParams({.icon = icon_glyphs::history,
                             .title = t.dashboardCalendareventdetailsheetRepeatsLabel(),
                             .subtitle = summary});
    }
    repeats_->setVisible(recurring);
    const bool instance = !isNew() && args_.event->isRecurringInstance() &&
                          !args_.event->recurrenceMasterId.value_or(QString()).isEmpty();
    viewSeries_->parentWidget()->setVisible(instance);
    viewSeries_->setEnabled(!saving_);

    openLink_->setVisible(!link_->text().trimmed().isEmpty());

    const QString categoryLabel = form_.category && !form_.category->isEmpty()
                                      ? categoryDisplayName(form_.category, t)
                                      : t.dashboardCalendarEventDetailSheetCalendarEventsFallback();
    calendar_->setParams(
        {.leading = calendarDot(calendarColorFor(container(), form_.category)),
         .title = t.dashboardCalendareventdetailsheetCategoryLabel(),
         .subtitle = categoryLabel,
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(4); }); }});
    sync_->setSwitchValue(form_.syncToExternal);
    syncNote_->setVisible(!isNew() && args_.event->syncToExternal.value_or(true) && !form_.syncToExternal);
    const QString owner = PhoneNumberService::ltrIsolateIfNumber(
        eventOwnerLabel(form_.actor, t.dashboardCalendareventdetailsheetActorPersonal(), contactLookup())
            .title);
    owner_->setParams(
        {.icon = icon_glyphs::account,
         .title = t.dashboardDashboardscreenByActor(),
         .subtitle = owner,
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return openPicker(5); }); }});

    attendeeEmail_->setError(attendeeError_);
    addAttendee_->setEnabled(!attendeeEmail_->text().trimmed().isEmpty());
    rebuildAttendees();
    rebuildReminders();

    if (delete_) {
        delete_->setEnabled(!saving_);
    }
    submit_->setEnabled(canSubmit());
    submit_->setText(isNew() ? t.calendarEventAddAction() : t.commonSave());
}

ActorLookupFn CalendarEventDetailSheetContent::contactLookup() const {
    ProviderContainer* c = container();
    std::shared_ptr<ContactsCacheService> contacts = c ? contactsCacheProvider.notifier(*c) : nullptr;
    if (!contacts) {
        return {};
    }
    return [contacts](const QString& number) { return contacts->lookupByPhone(number); };
}

void CalendarEventDetailSheetContent::rebuildAttendees() {
    auto* lay = attendeesBox_->layout();
    clearLayoutLater(lay);
    const AppLocalizations t = l10n();
    for (size_t i = 0; i < form_.attendees.size(); ++i) {
        const EventAttendee& a = form_.attendees[i];
        const bool named = a.name && !a.name->isEmpty();
        const QString title = named ? *a.name : a.email.value_or(QString());
        auto* remove = iconButton(icon_glyphs::close, t.commonRemoveLabel(title));
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < form_.attendees.size()) {
                form_.attendees.erase(form_.attendees.begin() + static_cast<std::ptrdiff_t>(i));
                markChanged();
            }
        });
        lay->addWidget(new AppListTile({.icon = icon_glyphs::account,
                                        .title = title,
                                        .subtitle = named ? a.email : std::nullopt,
                                        .trailing = remove},
                                       attendeesBox_));
    }
}

QString CalendarEventDetailSheetContent::reminderLabel(const Json& reminder) const {
    const auto start = args_.event && args_.event->eventDateTime()
                           ? *args_.event->eventDateTime()
                           : eventCombinedDateTime(form_.date, form_.time);
    qint64 minutes = 0;
    if (const auto text = wire::textAt(reminder, "reminder_time")) {
        if (const auto at = wire::utcDateTime(*text)) {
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

void CalendarEventDetailSheetContent::rebuildReminders() {
    if (!remindersBox_) {
        return;
    }
    auto* lay = remindersBox_->layout();
    clearLayoutLater(lay);
    const AppLocalizations t = l10n();
    if (!remindersLoading_ && remindersError_) {
        lay->addWidget(new RecoveryErrorView(
            remindersError_, [this] { reloadReminders(); }, t.calendarEventRemindersLoadFailed(),
            t.commonConnectionErrorRetry(), {}, remindersBox_));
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
            const QString id = wire::textAt(reminder, "reminder_id").value_or(QString());
            const QString label = reminderLabel(reminder);
            auto* remove = iconButton(icon_glyphs::deleteBin, t.remindersScreenDeleteReminderConfirm(),
                                      &AppColors::error);
            connect(remove, &QToolButton::clicked, this, [this, id, label] { deleteReminder(id, label); });
            lay->addWidget(new AppListTile({.icon = icon_glyphs::clock, .title = label, .trailing = remove},
                                           remindersBox_));
        }
    }
    lay->addWidget(new AppListTile({.icon = icon_glyphs::plus,
                                    .iconColor = [](const AppColors& c) { return c.tint; },
                                    .title = t.settingsAddreminderdialogAddReminder(),
                                    .onTap = [this] { addReminder(); }},
                                   remindersBox_));
}

void CalendarEventDetailSheetContent::applyServerCopy(const ActionResponse& event) {
    filling_ = true;
    form_ = applyServerEvent(event, form_);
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

void CalendarEventDetailSheetContent::setDate(const QDate& date) {
    form_.date = date;
    if (recurrence_.frequency == RecurrenceFrequency::weekly) {
        recurrence_ = recurrence_.copyWith({.byDay = std::vector<int>{}});
    }
    markChanged();
}

void CalendarEventDetailSheetContent::setTime(const QTime& time) {
    form_.time = QTime(time.hour(), time.minute());
    markChanged();
}

void CalendarEventDetailSheetContent::setDuration(qint64 minutes) {
    form_.durationMinutes = minutes;
    markChanged();
}

void CalendarEventDetailSheetContent::setCategory(const QString& category) {
    form_.category = category;
    markChanged();
}

void CalendarEventDetailSheetContent::setActor(const QString& actor) {
    form_.actor = actor;
    markChanged();
}

void CalendarEventDetailSheetContent::setRecurrence(const RecurrenceConfig& rule) {
    recurrence_ = rule;
    if (rule.frequency == RecurrenceFrequency::weekly && !rule.byDay.empty()) {
        if (const auto d = closestFutureDate(rule.byDay, form_.time, Clock::instance().now())) {
            form_.date = *d;
        }
    }
    markChanged();
}

void CalendarEventDetailSheetContent::addAttendeeFromField() {
    const AppLocalizations t = l10n();
    switch (addAttendee(form_.attendees, attendeeEmail_->text())) {
    case AttendeeAddResult::empty:
        return;
    case AttendeeAddResult::invalid:
        attendeeError_ = t.dashboardCalendareventdetailsheetPleaseEnterAValidEmailAddres();
        refresh();
        return;
    case AttendeeAddResult::duplicate:
        attendeeError_ = t.dashboardCalendareventdetailsheetThisAttendeeHasAlreadyBeenAd();
        refresh();
        return;
    case AttendeeAddResult::added:
        break;
    }
    filling_ = true;
    attendeeEmail_->controller()->clear();
    filling_ = false;
    attendeeError_.reset();
    markChanged();
}

QCoro::Task<void> CalendarEventDetailSheetContent::openPicker(int which) {
    QPointer<CalendarEventDetailSheetContent> self(this);
    const AppLocalizations t = l10n();
    const QDateTime now = Clock::instance().now();
    switch (which) {
    case 0: {
        std::optional<QDateTime> first;
        std::optional<QDateTime> last;
        if (isNew()) {
            const auto bounds = newEventDateBounds(form_.date, now);
            first = bounds.first.startOfDay();
            last = bounds.second.startOfDay();
        }
        const auto picked = co_await showGlassDatePicker(this, form_.date.startOfDay(), first, last);
        if (self && picked) {
            setDate(picked->date());
        }
        break;
    }
    case 1: {
        const auto picked = co_await showGlassTimePicker(this, form_.time);
        if (self && picked) {
            setTime(*picked);
        }
        break;
    }
    case 2: {
        std::vector<AppListTileParams> rows;
        for (int minutes : kEventDurationChoices) {
            rows.push_back({.title = formatDuration(minutes), .selected = form_.durationMinutes == minutes});
        }
        const auto chosen = co_await choose(this, t.dashboardCalendareventdetailsheetDurationLabel(), rows);
        if (self && chosen) {
            setDuration(kEventDurationChoices[*chosen]);
        }
        break;
    }
    case 3: {
        auto* content = new QWidget();
        auto* lay = new QVBoxLayout(content);
        lay->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
        lay->addWidget(
            new RecurrencePicker(recurrence_, form_.date.startOfDay(), [self](const RecurrenceConfig& rule) {
                if (self) {
                    self->setRecurrence(rule);
                }
            }));
        AppBottomSheetOptions options;
        options.title = t.dashboardCalendareventdetailsheetRepeatTitle();
        options.maxHeightFactor = 0.6;
        co_await showAppBottomSheetValue(this, content, options);
        break;
    }
    case 4: {
        std::vector<Calendar> calendars;
        if (ProviderContainer* c = container()) {
            calendars = calendarsProvider.notifier(*c)->state().calendars;
        }
        const std::optional<QString> current = form_.category;
        if (calendars.empty()) {
            // No calendars known: the service's category names, as they load.
            const QString uncategorized = t.actionsUncategorized();
            auto rows = [current, uncategorized](const QStringList& names) {
                return eventCategoryPickerRows(names, current, uncategorized);
            };
            auto dot = [](const EditorPickerRow&, AppListTileParams& params) {
                params.leading = calendarDot(std::nullopt);
            };
            auto* list =
                new EditorPickerList(categoriesProvider, rows, dot, false, t.calendarLoadCalendarsFailed());
            list->setObjectName(QStringLiteral("calendarEvent.calendarPicker"));
            AppBottomSheetOptions options;
            options.title = t.dashboardCalendareventdetailsheetCategoryLabel();
            options.edgeToEdge = true; // rows
            const std::optional<QString> chosen = co_await showAppBottomSheet<QString>(this, list, options);
            if (self && chosen) {
                setCategory(*chosen);
            }
            break;
        }
        const QString key = normalizeCalendarName(current.value_or(QString()));
        std::vector<AppListTileParams> rows;
        for (const Calendar& cal : calendars) {
            const QString trimmed = cal.name.trimmed();
            rows.push_back({.leading = calendarDot(cal.color),
                            .title = trimmed.isEmpty() || trimmed == QLatin1String("Uncategorized")
                                         ? t.actionsUncategorized()
                                         : trimmed,
                            .selected = cal.key() == key});
        }
        const auto chosen = co_await choose(this, t.dashboardCalendareventdetailsheetCategoryLabel(), rows);
        if (self && chosen) {
            setCategory(calendars[static_cast<size_t>(*chosen)].name);
        }
        break;
    }
    case 5: {
        const QString current = form_.actor;
        const QString personal = t.dashboardCalendareventdetailsheetActorPersonal();
        const ActorLookupFn find = contactLookup();
        auto rows = [current, personal, find](const QStringList& owners) {
            return eventOwnerPickerRows(owners, current, personal, find);
        };
        auto icon = [](const EditorPickerRow&, AppListTileParams& params) {
            params.icon = icon_glyphs::account;
        };
        auto* list = new EditorPickerList(actionsEventsActorsProvider, rows, icon, false,
                                          t.actionsContactsLoadFailed());
        list->setObjectName(QStringLiteral("calendarEvent.ownerPicker"));
        AppBottomSheetOptions options;
        options.title = t.dashboardDashboardscreenByActor();
        options.edgeToEdge = true; // rows
        const std::optional<QString> chosen = co_await showAppBottomSheet<QString>(this, list, options);
        if (self && chosen) {
            setActor(*chosen);
        }
        break;
    }
    default:
        break;
    }
}

void CalendarEventDetailSheetContent::saveChanges() {
    tasks().start([this](TaskScope::Guard) { return runSave(); });
}

QCoro::Task<void> CalendarEventDetailSheetContent::runSave() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    if (!attendeeEmail_->text().trimmed().isEmpty()) {
        attendeeError_ = l10n().calendarEventAttendeePending();
        refresh();
        if (auto* scroll =
                qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr)) {
            scroll->ensureWidgetVisible(attendeeEmail_);
        }
        co_return;
    }
    if (!isNew() && !hasChanges_) {
        dismiss(std::nullopt);
        co_return;
    }
    if (!canSubmit()) {
        co_return;
    }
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
        saving_ = false;
        dismiss(QVariant(true));
    } catch (...) {
        const auto error = std::current_exception();
        devError(QStringLiteral("Error saving changes"), kTag, LogError::of(error));
        if (!self) {
            co_return;
        }
        showApiErrorNotification(this, error, {.prefix = l10n().calendarEventSaveFailed()});
    }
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

QCoro::Task<void> CalendarEventDetailSheetContent::runDelete() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    const AppLocalizations t = l10n();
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
        askingDiscard_ = true;
        const bool discard = co_await showAppConfirmDialog(this, t.commonDiscardChangesTitle(),
                                                           t.calendarEventDiscardMessage(), t.commonDiscard(),
                                                           true, t.commonKeepEditing());
        if (!self) {
            co_return;
        }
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
        askingDiscard_ = true;
        auto* self = const_cast<CalendarEventDetailSheetContent*>(this);
        QTimer::singleShot(0, self, [self] { self->requestClose(); });
    }
    return false;
}

void CalendarEventDetailSheetContent::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && isEmbedded()) {
        requestClose();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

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

void CalendarEventDetailSheetContent::reloadReminders() {
    remindersLoading_ = true;
    remindersError_ = nullptr;
    rebuildReminders();
    tasks().start([this](TaskScope::Guard) { return loadReminders(); });
}

QCoro::Task<void> CalendarEventDetailSheetContent::loadReminders() {
    QPointer<CalendarEventDetailSheetContent> self(this);
    if (isNew()) {
        remindersLoading_ = false;
        co_return;
    }
    const quint64 generation = ++remindersGeneration_;
    ProviderContainer* c = container();
    try {
        if (!c) {
            throw std::runtime_error("no provider container");
        }
        std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
        const Json list = co_await api->getRemindersByEvent(args_.event->id, tasks().token());
        if (!self || remindersGeneration_ != generation) {
            co_return;
        }
        reminders_.clear();
        for (const Json& r : list) {
            if (r.is_object()) {
                reminders_.push_back(r);
            }
        }
        remindersError_ = nullptr;
    } catch (...) {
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
    auto* dialog = new AddReminderDialog(args_.event->id, args_.event->title,
                                         eventCombinedDateTime(form_.date, form_.time));
    AppBottomSheetOptions options;
    options.title = l10n().settingsAddreminderdialogAddReminder();
    options.edgeToEdge = true; // pads its own lines
    const auto added = co_await showAppBottomSheet<bool>(this, dialog, options);
    if (self && added.value_or(false)) {
        reloadReminders();
    }
}

void CalendarEventDetailSheetContent::deleteReminder(const QString& id, const QString& label) {
    tasks().start([this, id, label](TaskScope::Guard) { return runDeleteReminder(id, label); });
}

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
        std::erase_if(reminders_, [&](const Json& r) { return wire::textAt(r, "reminder_id") == id; });
        rebuildReminders();
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception(),
                                     {.prefix = l10n().calendarEventReminderRemoveFailed()});
        }
    }
}

QCoro::Task<std::optional<QVariant>> showCalendarEventDetailSheet(QWidget* context,
                                                                  CalendarEventEditorArgs args) {
    args.onSaved = nullptr;
    args.onDeleted = nullptr;
    args.onClose = nullptr;
    args.onViewSeries = nullptr;
    const AppLocalizations t = localizationsOrEnglish(context);
    AppBottomSheetOptions options;
    options.title = args.event ? t.dashboardCalendarEventDetailSheetEditEvent()
                               : t.dashboardConversationdetailscreenNewEvent();
    options.maxHeightFactor = 0.9;
    options.edgeToEdge = true; // its rows run to the edges, its fields pad themselves
    auto* content = new CalendarEventDetailSheetContent(std::move(args));
    co_return co_await showAppBottomSheetValue(context, content, options);
}

void registerCalendarEventSheets() {
    setCalendarEventSheetOpener([](QWidget* context, ActionResponse item) {
        CalendarEventEditorArgs args;
        args.event = std::move(item);
        return showCalendarEventDetailSheet(context, std::move(args));
    });
}

} // namespace velquin
