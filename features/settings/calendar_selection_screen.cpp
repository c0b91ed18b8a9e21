/*
 * Shows the calendars of one Google or Outlook account, each with a switch, and sends a change to
 * the service at once. load() fetches the list and keeps the usable entries as raw JSON in
 * calendars_; render() then rebuilds the page from that list and from loading_, loadedOnce_ and
 * error_. runToggle() writes the new value into calendars_ before its request and puts the earlier
 * one back if the request fails. Both change the state first and call render() afterwards, because
 * the widgets hold no state of their own that outlives a rebuild.
 */
#include "features/settings/calendar_selection_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Gives an empty string for a missing or non-text id. Entries in calendars_ have passed
// calendarChoiceOf(), so their ids are not empty and a search for an empty id finds nothing.
QString idOf(const Json& entry) {
    const Json* id = wire::find(entry, "id");
    return id && id->is_string() ? qstr(id->get<std::string>()) : QString();
}

} // namespace

// Checks the JSON type before each read, so a malformed value falls back to a default instead of
// making get() throw. load() uses the result as a filter and calendarRow() dereferences it
// unchecked, so a new reason to return nullopt must not depend on anything that changes between
// the two, such as "sync_enabled".
std::optional<CalendarChoice> calendarChoiceOf(const Json& entry, CalendarAccount account) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const Json* id = wire::find(entry, "id");
    if (!id || !id->is_string() || id->get<std::string>().empty()) {
        return std::nullopt;
    }
    CalendarChoice c;
    c.id = qstr(id->get<std::string>());
    // An empty name counts as a missing one: a Google entry with id "a1" and summary "" is shown
    // as "a1".
    const Json* name = wire::find(entry, account == CalendarAccount::google ? "summary" : "name");
    c.name = name && name->is_string() && !name->get<std::string>().empty() ? qstr(name->get<std::string>())
                                                                            : c.id;
    const Json* sync = wire::find(entry, "sync_enabled");
    // Only a JSON true switches this on; the text "true" or the number 1 reads as off.
    c.syncEnabled = sync && sync->is_boolean() && sync->get<bool>();
    const Json* managed = wire::find(entry, "is_velquin_calendar");
    c.managed = managed && managed->is_boolean() && managed->get<bool>();
    if (account == CalendarAccount::google) {
        const Json* can = wire::find(entry, "can_sync");
        // Needs an explicit false. An entry without "can_sync" keeps a working switch.
        c.cannotSync = can && can->is_boolean() && !can->get<bool>();
    }
    return c;
}

// A first load (true, false, false, true) gives a hidden, disabled button. Refreshing an empty
// list (true, true, false, true) shows it busy, although the list is empty. An idle page with an
// error (false, true, true, false) hides it, as the error view brings its own retry.
CalendarRefreshControl calendarRefreshControl(bool loading, bool loadedOnce, bool hasError, bool empty) {
    const bool refreshing = loading && loadedOnce;
    return {.visible = refreshing || (!hasError && !empty), .busy = refreshing, .enabled = !loading};
}

CalendarSelectionScreen::CalendarSelectionScreen(CalendarAccount account, QWidget* parent)
    : ScreenBase(parent), account_(account) {
    setObjectName(account == CalendarAccount::google ? QStringLiteral("screen.calendarSelection")
                                                     : QStringLiteral("screen.outlookCalendarSelection"));
}

QString CalendarSelectionScreen::tag() const {
    return account_ == CalendarAccount::google ? QStringLiteral("CalendarSelection")
                                               : QStringLiteral("OutlookCalendarSelection");
}

void CalendarSelectionScreen::build() {
    const AppLocalizations t = l10n();
    SettingsPageParams params{.title = QString()};
    refresh_ = settingsHeaderIconButton(
        icon_glyphs::refresh, t.calendarRefreshTooltip(), QStringLiteral("calendars.refresh"),
        [this] { tasks().start([this](TaskScope::Guard) { return load(); }); });
    params.actions = {refresh_};
    // render() checks only page_ before it uses refresh_, so the button has to exist before the
    // page does.
    page_ = new SettingsPage(params);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    // loading_ starts out true, so this first pass already draws the placeholder rows, before
    // load() has run.
    render();
    tasks().start([this](TaskScope::Guard) { return load(); });
}

QCoro::Task<void> CalendarSelectionScreen::load() {
    QPointer<CalendarSelectionScreen> self(this);
    // A read the screen's end cancels fails after the screen has gone.
    const QString logTag = tag();
    ProviderContainer* c = container();
    // Once loaded, loads do not overlap.
    if (!c || (loadedOnce_ && loading_)) {
        co_return;
    }
    loading_ = true;
    // Until a load has succeeded, a retry clears the error and the placeholder comes back. Later
    // on, the error stays on the page until a load succeeds.
    if (!loadedOnce_) {
        error_ = nullptr;
    }
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto reading =
            account_ == CalendarAccount::google ? api->listGoogleCalendars() : api->listOutlookCalendars();
        const Json answer = co_await std::move(reading);
        // The wait can outlast the widget, so the members below may be touched only after this
        // check.
        if (!self) {
            co_return;
        }
        // The client hands over the list under "calendars" ([] when absent or null).
        Json list = Json::array();
        if (answer.is_array()) {
            for (const Json& entry : answer) {
                if (calendarChoiceOf(entry, account_)) {
                    // Keeps the entry itself and not the parsed choice, so that runToggle() can
                    // edit "sync_enabled" in place and calendarRow() can parse it again.
                    list.push_back(entry);
                }
            }
        }
        // Replaced in one step after the whole answer was read; a failed load leaves the earlier
        // rows as they were.
        calendars_ = std::move(list);
        loadedOnce_ = true;
        error_ = nullptr;
    } catch (...) {
        devError(QStringLiteral("Failed to load calendars"), logTag, LogError::of(std::current_exception()));
        if (!self) {
            co_return;
        }
        error_ = std::current_exception();
    }
    // Success and failure both arrive here. The early returns inside the try and the catch skip it
    // because the screen is gone by then.
    loading_ = false;
    render();
}

// Builds a new body on each call and picks the first case that fits: placeholders, error without
// rows, empty state, rows. The error has to be tested before the empty state, or a failed load
// would read as an account without calendars.
void CalendarSelectionScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    const bool google = account_ == CalendarAccount::google;
    page_->setTitle(google ? t.settingsCalendarselectionscreenSelectCalendars()
                           : t.settingsOutlookcalendarselectionscreenSelectOutlookCalendars());
    const RecoveryText failureTitle =
        google ? &AppLocalizations::settingsCalendarselectionscreenFailedToLoadCalendars
               : &AppLocalizations::settingsOutlookcalendarselectionscreenFailedToLoadCalendars;
    const CalendarRefreshControl control =
        calendarRefreshControl(loading_, loadedOnce_, error_ != nullptr, calendars_.empty());
    refresh_->setVisible(control.visible);
    refresh_->setEnabled(control.enabled);
    setSettingsHeaderIconBusy(refresh_, control.busy);
    auto retry = [this] { tasks().start([this](TaskScope::Guard) { return load(); }); };

    if (!loadedOnce_ && loading_ && !error_) {
        QList<QWidget*> rows;
        for (int i = 0; i < 3; ++i) {
            rows << new PlaceholderListRow(nullptr, true, new PlaceholderSwitchSlot);
        }
        page_->setBody(new SettingsPlaceholder(new PlaceholderGroup(rows, DesignTokens::kSpace16)));
        return;
    }
    if (error_ && calendars_.empty()) {
        page_->setBody(new RecoveryErrorView(error_, retry, failureTitle));
        return;
    }
    if (calendars_.empty()) {
        EmptyStateParams empty;
        empty.title = google ? t.settingsCalendarselectionscreenNoCalendarsFound()
                             : t.settingsOutlookcalendarselectionscreenNoCalendarsFound();
        empty.message = google ? t.calendarSelectionEmptyGoogle() : t.calendarSelectionEmptyOutlook();
        empty.actionLabel = t.calendarRefreshTooltip();
        empty.actionIcon = icon_glyphs::refresh;
        empty.outlinedAction = true;
        empty.onAction = retry;
        page_->setBody(new EmptyState(empty));
        return;
    }
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // After a failed refresh the old rows stay, with the error and its retry above them.
    if (error_) {
        column->addWidget(new RecoveryErrorView(error_, retry, failureTitle, std::nullopt,
                                                QMargins(0, 0, 0, DesignTokens::kSpace16)));
    }
    QList<QWidget*> rows;
    for (const Json& entry : calendars_) {
        rows << calendarRow(entry);
    }
    column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    column->addWidget(new AppSectionFooter(
        google ? t.settingsCalendarselectionscreenSelectWhichCalendarsToSyncWi()
               : t.settingsOutlookcalendarselectionscreenSelectWhichCalendarsToSyncWi()));
    page_->setBody(body);
}

QWidget* CalendarSelectionScreen::calendarRow(const Json& entry) {
    const AppLocalizations t = l10n();
    const CalendarChoice choice = *calendarChoiceOf(entry, account_);
    AppListTileParams p;
    p.title = choice.name;
    p.switchValue = choice.syncEnabled;
    // Tested before cannotSync, so an entry with both flags shows the managed text. Neither of
    // these two cases gets a switch handler.
    if (choice.managed) {
        p.subtitle = t.settingsCalendarselectionscreenManagedByVelquin();
        p.enabled = false;
    } else if (choice.cannotSync) {
        p.subtitle = t.settingsCalendarselectionscreenSyncNotSupported();
        p.enabled = false;
    } else {
        // Switches rest while a load runs, as its answer replaces the whole of calendars_.
        p.enabled = !loading_;
        // The handler outlives both choice and this call, so it needs a copy of the id.
        const QString id = choice.id;
        p.onSwitchChanged = [this, id](bool value) { toggle(id, value); };
    }
    auto* row = new AppListTile(p);
    row->setObjectName(QStringLiteral("calendar.") + choice.id);
    return row;
}

void CalendarSelectionScreen::toggle(const QString& id, bool value) {
    tasks().start([this, id, value](TaskScope::Guard) { return runToggle(id, value); });
}

// Takes the id by value so that the coroutine holds its own copy through the wait. An id that is
// not in the list ends the call before anything is sent.
QCoro::Task<void> CalendarSelectionScreen::runToggle(QString id, bool value) {
    QPointer<CalendarSelectionScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    const auto found = std::find_if(calendars_.begin(), calendars_.end(),
                                    [&](const Json& entry) { return idOf(entry) == id; });
    if (found == calendars_.end()) {
        co_return;
    }
    const Json* before = wire::find(*found, "sync_enabled");
    // Copied before the next line overwrites the value that before points to. A missing field is
    // remembered as null, which calendarChoiceOf() reads as off.
    const Json previous = before ? *before : Json();
    (*found)["sync_enabled"] = value;
    // Shows the new position before the service has answered.
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto sending = account_ == CalendarAccount::google ? api->updateCalendarSync(id, value)
                                                           : api->updateOutlookCalendarSync(id, value);
        // Success needs no further step, because calendars_ and the row already carry the new
        // value.
        co_await std::move(sending);
    } catch (...) {
        devError(QStringLiteral("Failed to toggle calendar sync"), tag(),
                 LogError::of(std::current_exception()));
        if (!self) {
            co_return;
        }
        // A refresh may have replaced the list meanwhile: put the value back
        // on the same calendar, found by its id, and only while it is there.
        const auto again = std::find_if(calendars_.begin(), calendars_.end(),
                                        [&](const Json& entry) { return idOf(entry) == id; });
        if (again != calendars_.end()) {
            (*again)["sync_enabled"] = previous;
        }
        const AppLocalizations t = l10n();
        showApiErrorNotification(this, std::current_exception(),
                                 {.prefix = account_ == CalendarAccount::google
                                                ? t.calendarSelectionScreenSyncUpdateError()
                                                : t.outlookCalendarSelectionScreenSyncUpdateError()});
        // The switch goes back only with this rebuild, which reads the restored value.
        render();
    }
}

} // namespace velquin
