/*
 * Shows the reminder settings from two watched providers, the profile and the reminder list, and
 * rebuilds the whole page body in render() whenever one of them or a local flag shown there
 * changes. Switching reminder calls and deleting a reminder write through the API client and then
 * invalidate a provider, so the result comes back as a fresh read. The default times work ahead of
 * the server: taps change pending_ at once, and flushIntervals() saves it one request at a time.
 * The coroutines hold a QPointer to the screen, since it can be destroyed while they wait.
 */
#include "features/settings/reminders_screen.h"

#include "core/api/api_client.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velquin {

namespace {

// A reminder without an offset is named by its clock time, converted to local time first.
QString chipLabel(const Reminder& r, const QWidget* context, const AppLocalizations& t) {
    return r.minutesBefore
               ? formatMinutesBefore(*r.minutesBefore, t)
               : t.remindersScreenAtTimeLabel(formatClockTime(context, r.reminderTime.toLocalTime()));
}

} // namespace

RemindersScreen::RemindersScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.reminders"));
}

// Found by object name on each call because render() builds new rows; null while the profile
// content is not shown.
AppListTile* RemindersScreen::enabledRow() const {
    return findChild<AppListTile*>(QStringLiteral("reminders.enabled"));
}

// Also null while reminder calls are off, as content() then stops before the chips, and for
// minutes outside kDefaultReminderMinutes.
AppChip* RemindersScreen::defaultChip(qint64 minutes) const {
    return findChild<AppChip*>(QStringLiteral("reminders.default.%1").arg(minutes));
}

void RemindersScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsRemindersscreenEnableReminders()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (container()) {
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_.set(value);
            render();
        });
        watch(remindersProvider, [this](const AsyncValue<std::vector<Reminder>>& value) {
            reminders_.set(value);
            render();
        });
    }
    render();
}

void RemindersScreen::render() {
    // retranslate() comes here too, and before build() there is no page to fill.
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsRemindersscreenEnableReminders());
    ProviderContainer* c = container();
    AsyncValue<BasicProfile> shown = profile_.value;
    // A state with neither value nor error borrows the kept profile, so a reload does not have to
    // replace the settings with placeholders. An error is passed on as it is.
    if (!shown.value && !shown.hasError()) {
        shown.value = profile_.kept;
    }
    page_->setBody(profileSettingsBody(
        shown, c, [this](const BasicProfile& profile) { return content(profile); },
        []() -> QWidget* {
            return new SettingsPlaceholder(new PlaceholderGroup(
                {new PlaceholderListRow(nullptr, true, new PlaceholderSwitchSlot)}, DesignTokens::kSpace16));
        },
        t.settingsProfileLoadFailed()));
}

QWidget* RemindersScreen::content(const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    AppListTileParams on;
    on.title = t.settingsRemindersscreenEnableReminders();
    on.subtitle = t.settingsRemindersSubtitleEnabled();
    on.switchValue = profile.callReminderEnabled;
    on.enabled = !switching_;
    // Copied for the callback, since the profile reference need not live until the switch is
    // tapped.
    const bool was = profile.callReminderEnabled;
    on.onSwitchChanged = [this, was](bool value) {
        // Shown once the profile has been read again.
        if (AppListTile* row = enabledRow()) {
            row->setSwitchValue(was);
        }
        tasks().start([this, value](TaskScope::Guard) { return toggleReminders(value); });
    };
    auto* onRow = new AppListTile(on);
    onRow->setObjectName(QStringLiteral("reminders.enabled"));
    column->addWidget(AppCard::group({onRow}, DesignTokens::kSpace16));
    // The default times and the upcoming list belong to enabled reminder calls only; the profile's
    // saved times are not touched here.
    if (!profile.callReminderEnabled) {
        return body;
    }
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(new AppSectionHeader(t.settingsRemindersscreenAutoReminderDefaults()));
    // Unsaved taps win over the profile, which still holds the old times until it has been saved
    // and read again.
    const std::vector<qint64> chosen = pending_.value_or(profile.reminderMinutesBefore);
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, DesignTokens::kSpace8, DesignTokens::kSpace8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qint64 m : kDefaultReminderMinutes) {
        AppChipParams p;
        p.label = formatMinutesBefore(m, t);
        // With {10, 30} chosen, two chips are selected. A saved time that is not offered, such as
        // 45, gets no chip but stays in the list that toggleInterval() edits and sends.
        p.selected = std::find(chosen.begin(), chosen.end(), m) != chosen.end();
        p.onTap = [this, m] { toggleInterval(m); };
        auto* chip = new AppChip(p);
        chip->setObjectName(QStringLiteral("reminders.default.%1").arg(m));
        flow->addWidget(chip);
    }
    column->addWidget(new AppCard(chips));
    column->addWidget(new AppSectionFooter(t.settingsRemindersscreenNewCalendarEventsWillAutomat()));
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(new AppSectionHeader(t.settingsRemindersscreenUpcomingReminders()));
    column->addWidget(upcomingSection());
    return body;
}

// The error view and the list are not exclusive: when a read fails but data() still has a list,
// the error stands above the meetings. Placeholders need both to be missing, and the empty state
// needs an empty list without an error.
QWidget* RemindersScreen::upcomingSection() {
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    QWidget* section = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(section->layout());
    if (reminders_.hasError()) {
        column->addWidget(new RecoveryErrorView(
            reminders_.error(),
            [c] {
                if (c) {
                    c->invalidate(remindersProvider);
                }
            },
            &AppLocalizations::remindersUpcomingLoadFailed, std::nullopt,
            QMargins(0, 0, 0, DesignTokens::kSpace16)));
    }
    const std::optional<std::vector<Reminder>>& list = reminders_.data();
    if (!list) {
        if (!reminders_.hasError()) {
            QList<QWidget*> rows;
            for (int i = 0; i < 2; ++i) {
                rows << new PlaceholderListRow(nullptr, true);
            }
            column->addWidget(new SettingsPlaceholder(new PlaceholderGroup(rows, DesignTokens::kSpace16)));
        }
        return section;
    }
    if (list->empty()) {
        if (!reminders_.hasError()) {
            EmptyStateParams empty;
            empty.title = t.settingsRemindersscreenNoUpcomingReminders();
            empty.message = t.settingsRemindersscreenAutoCreatedFromYourCalls();
            column->addWidget(new EmptyState(empty));
        }
        return section;
    }
    QList<QWidget*> rows;
    // The list is already sorted by remindersFromJson(), so the meeting with the earliest reminder
    // comes first.
    for (const ReminderGroup& group : groupReminders(*list)) {
        rows << meetingRow(group);
    }
    column->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
    return section;
}

QWidget* RemindersScreen::meetingRow(const ReminderGroup& group) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("reminders.meeting"));
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                              DesignTokens::kSpace12);
    lines->setSpacing(DesignTokens::kSpace4);
    auto* name = new ElidedLabel(group.meetingName, text.titleSmall, &AppColors::textPrimary);
    name->setMaxLines(2);
    lines->addWidget(name);
    lines->addWidget(new ElidedLabel(group.meetingTime
                                         ? formatDateTime(this, group.meetingTime->toLocalTime())
                                         : t.settingsRemindersscreenTimeUnknownEventNotFound(),
                                     text.bodySmall, &AppColors::textSecondary));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, DesignTokens::kSpace8, DesignTokens::kSpace8);
    for (const Reminder& r : group.reminders) {
        AppChipParams p;
        p.label = chipLabel(r, this, t);
        // While a delete runs, the chips are built without a remove action; deleteReminder()
        // renders again at its end and brings it back.
        if (!deleting_) {
            // The reminder is captured by value because the group it sits in is a temporary of
            // upcomingSection().
            p.onRemove = [this, r] { confirmRemove(r); };
        }
        auto* chip = new AppChip(p);
        chip->setObjectName(QStringLiteral("reminders.chip.") + r.reminderId);
        // The button can be missing, as for the chips built during a delete, so it is checked
        // before it is named.
        if (chip->removeButton()) {
            chip->removeButton()->setAccessibleName(t.commonRemoveLabel(p.label));
            chip->removeButton()->setToolTip(t.commonRemoveLabel(p.label));
        }
        flow->addWidget(chip);
    }
    lines->addWidget(chips);
    return row;
}

// Asks first and deletes only on a yes. The question names the reminder as its chip does, by
// offset or by local clock time.
void RemindersScreen::confirmRemove(const Reminder& reminder) {
    tasks().start([this, reminder](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        const QString message =
            reminder.minutesBefore
                ? t.remindersScreenDeleteReminderMessage(formatMinutesBefore(*reminder.minutesBefore, t),
                                                         reminder.meetingName)
                : t.remindersScreenDeleteReminderAtTimeMessage(
                      formatClockTime(this, reminder.reminderTime.toLocalTime()), reminder.meetingName);
        auto asking = showAppConfirmDialog(this, t.remindersScreenDeleteReminderTitle(), message,
                                           t.remindersScreenDeleteReminderConfirm(), true);
        const bool confirmed = co_await std::move(asking);
        // The dialog may stay open for long, so the guard is tested after the wait and before the
        // screen is used again.
        if (confirmed && guard) {
            co_await deleteReminder(reminder.reminderId);
        }
    });
}

// The id is taken by value so that the coroutine owns it across its waits.
QCoro::Task<void> RemindersScreen::deleteReminder(QString id) {
    QPointer<RemindersScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    deleting_ = true;
    render();
    try {
        auto deleting = c->read(apiClientProvider)->deleteReminder(id);
        co_await std::move(deleting);
        // The reminder is not taken out of the local list; its chip goes once the list has been
        // read again. This does not depend on the screen still being there.
        c->invalidate(remindersProvider);
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
    // Success and failure both end here, so the remove actions return in either case.
    if (self) {
        deleting_ = false;
        render();
    }
}

QCoro::Task<void> RemindersScreen::toggleReminders(bool value) {
    QPointer<RemindersScreen> self(this);
    ProviderContainer* c = container();
    // One switch request at a time: a second call during the first does nothing, and the row is
    // disabled meanwhile.
    if (!c || switching_) {
        co_return;
    }
    switching_ = true;
    render();
    try {
        // Only this key is sent, so the default times are not part of the change.
        auto saving = c->read(apiClientProvider)->updateProfile(Json{{"call_reminder_enabled", value}});
        co_await std::move(saving);
        c->invalidate(profileProvider);
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
    if (self) {
        switching_ = false;
        render();
    }
}

// Each tap builds on the one before, saved or not. From a profile with {30}, a tap on 10 gives
// {10, 30}, and one on 60 straight after gives {10, 30, 60}, though the profile still says {30}.
void RemindersScreen::toggleInterval(qint64 minutes) {
    std::vector<qint64> base;
    if (pending_) {
        base = *pending_;
    } else if (profile_.data()) {
        base = profile_.data()->reminderMinutesBefore;
    }
    // Set before the task starts, because flushIntervals() sends whatever pending_ holds when a
    // request begins.
    pending_ = toggledReminderMinutes(std::move(base), minutes);
    render();
    tasks().start([this](TaskScope::Guard) { return flushIntervals(); });
}

// Saves pending_ until no tap has come in during a request, then reads the profile back. If 60 and
// 30 are tapped while {10, 30} is being saved, pending_ becomes {10, 60} and flushAgain_ is set,
// so the next round sends {10, 60} and no round follows for the step between.
QCoro::Task<void> RemindersScreen::flushIntervals() {
    // One save at a time: taps during it cost one more save, of the latest list.
    if (flushing_) {
        flushAgain_ = true;
        co_return;
    }
    QPointer<RemindersScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    flushing_ = true;
    const int generation = ++saveGeneration_;
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    do {
        // Cleared before the list is copied, so that a tap during the wait can set it again;
        // clearing it after the wait would lose that tap.
        flushAgain_ = false;
        // Starts as an array, so turning off the last time sends an empty list and not null.
        Json times = Json::array();
        for (qint64 m : pending_.value_or(std::vector<qint64>{})) {
            times.push_back(m);
        }
        try {
            auto saving = api->updateProfile(Json{{"reminder_minutes_before", times}});
            co_await std::move(saving);
        } catch (...) {
            if (!self) {
                co_return;
            }
            // A failed save ends the run and drops all pending times, those tapped during the
            // request included; the chips go back to the profile's.
            flushing_ = false;
            flushAgain_ = false;
            pending_.reset();
            c->invalidate(profileProvider);
            showApiErrorNotification(this, std::current_exception());
            render();
            co_return;
        }
        if (!self) {
            co_return;
        }
    } while (flushAgain_);
    // Lowered before the profile is read, so a tap during that read starts a save of its own.
    flushing_ = false;
    c->invalidate(profileProvider);
    try {
        // pending_ stays in place during this read; dropping it earlier would let the chips fall
        // back to the old times for a moment.
        auto reading = profileProvider.future(*c);
        co_await std::move(reading);
    } catch (...) {
    }
    // A tap during the read starts a newer run: this one has generation 1, the counter says 2, and
    // pending_ is left for the newer run to clear.
    if (self && !flushing_ && generation == saveGeneration_) {
        pending_.reset();
        render();
    }
}

} // namespace velquin
