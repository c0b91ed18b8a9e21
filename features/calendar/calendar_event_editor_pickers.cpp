// The event editor's pickers and the setters they report to.

#include "features/calendar/calendar_event_editor.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/countries.h"
#include "core/i18n/formats.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/role_label.h"
#include "core/widgets/section_labels.h"
#include "features/calendar/add_reminder_dialog.h"
#include "features/calendar/calendars_state.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/editor_picker_list.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/dashboard/recurrence_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velquin {

namespace {

// One-choice list in the standard sheet; closes with the chosen index.
QCoro::Task<std::optional<int>> choose(QWidget* context, QString title, std::vector<AppListTileParams> rows) {
    // The result is the position in rows, so a caller must build rows in the same order as the
    // list it will index with the answer. Dismissing the sheet without a tap gives no value.
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        AppListTileParams params = rows[static_cast<size_t>(i)];
        params.onTap = [content, i] { closeAppModal(content, i); };
        // The check mark fills the trailing slot only if the caller left it free.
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

// A weekly rule loses its chosen weekdays, since they may no longer include the new date. For
// example, a rule for Tuesday and Thursday has an empty byDay after the date moves to a Friday.
// Other frequencies keep their rule.
void CalendarEventDetailSheetContent::setDate(const QDate& date) {
    form_.date = date;
    if (recurrence_.frequency == RecurrenceFrequency::weekly) {
        recurrence_ = recurrence_.copyWith({.byDay = std::vector<int>{}});
    }
    markChanged();
}

void CalendarEventDetailSheetContent::setTime(const QTime& time) {
    // Keeps hours and minutes only, so 14:30:45 is stored as 14:30:00.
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

// For a weekly rule with named days, the date moves to the closest day that fits, judged by the
// form's time and the current moment. If no such date comes back, the date stays as it was.
void CalendarEventDetailSheetContent::setRecurrence(const RecurrenceConfig& rule) {
    recurrence_ = rule;
    if (rule.frequency == RecurrenceFrequency::weekly && !rule.byDay.empty()) {
        if (const auto d = closestFutureDate(rule.byDay, form_.time, Clock::instance().now())) {
            // Assigned directly, not through setDate(), which would empty the byDay that was just
            // chosen.
            form_.date = *d;
        }
    }
    markChanged();
}

// Opens one picker by number: 0 date, 1 time, 2 duration, 3 repeat, 4 calendar, 5 owner; any other
// number does nothing. A choice goes through the matching setter, so it is marked as a change. A
// dismissed picker leaves the form alone, and self is tested after the wait because the form can
// close meanwhile.
QCoro::Task<void> CalendarEventDetailSheetContent::openPicker(int which) {
    QPointer<CalendarEventDetailSheetContent> self(this);
    const AppLocalizations t = l10n();
    const QDateTime now = Clock::instance().now();
    switch (which) {
    case 0: {
        std::optional<QDateTime> first;
        std::optional<QDateTime> last;
        // Only a new event is limited to a date range. An existing one passes no bounds, so its
        // own date is never outside them.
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
        // Rows follow the order of kEventDurationChoices, which lets the chosen index read the
        // minutes back below. A duration that is not among the choices simply leaves no row
        // selected.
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
        // A local copy, so the index chosen later still points at the calendar that was shown,
        // even if the shared state changes while the sheet is open.
        std::vector<Calendar> calendars;
        if (ProviderContainer* c = container()) {
            calendars = calendarsProvider.notifier(*c)->state().calendars;
        }
        const std::optional<QString> current = form_.category;
        if (calendars.empty()) {
            // No calendars known: the service's category names, as they load.
            const QString uncategorized = t.actionsUncategorized();
            // Captured by value, so the row builder doesn't depend on this function's locals when
            // the list calls it.
            auto rows = [current, uncategorized](const QStringList& names) {
                return eventCategoryPickerRows(names, current, uncategorized);
            };
            auto dot = [](const EditorPickerRow&, AppListTileParams& params) {
                // Only names are known on this path, so the dot gets no colour.
                params.leading = calendarDot(std::nullopt);
            };
            auto* list = new EditorPickerList(categoriesProvider, rows, dot, false,
                                              &AppLocalizations::calendarLoadCalendarsFailed);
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
        // Calendars are matched by normalized key rather than by raw name. An event without a
        // category is looked up as the empty name.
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
            // Stores the calendar's own name, not the row title. A calendar named "Uncategorized"
            // is shown translated but saved under its untranslated name.
            setCategory(calendars[static_cast<size_t>(*chosen)].name);
        }
        break;
    }
    case 5: {
        const QString current = form_.actor;
        const QString personal = t.dashboardCalendareventdetailsheetActorPersonal();
        // The lookup may be an empty function here; it is handed on as it is to the row builder.
        const ActorLookupFn find = contactLookup();
        auto rows = [current, personal, find](const QStringList& owners) {
            return eventOwnerPickerRows(owners, current, personal, find);
        };
        auto icon = [](const EditorPickerRow&, AppListTileParams& params) {
            params.icon = icon_glyphs::account;
        };
        auto* list = new EditorPickerList(actionsEventsActorsProvider, rows, icon, false,
                                          &AppLocalizations::actionsContactsLoadFailed);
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

} // namespace velquin
