/*
 * Lets the user pick one moment before a meeting and creates a reminder for it through the API.
 * Each choice lands in the shared state quick_, custom_ and customChosen_, and refresh then
 * redraws the rows, the time line and the add button from it. The sending coroutine works the
 * moment out with the same function as refresh, so the time shown is the time sent. Coroutines
 * that wait hold a QPointer to the dialog, because it may be destroyed before they resume.
 */
#include "features/calendar/add_reminder_dialog.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/role_label.h"
#include "core/widgets/section_labels.h"
#include "l10n/app_localizations.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

std::optional<QDateTime> reminderTimeFor(const QDateTime& meeting, std::optional<int> quickMinutes,
                                         const std::optional<QDateTime>& custom, bool customChosen) {
    // The flag alone is not enough: with no custom time set, the quick choice below still decides.
    if (customChosen && custom) {
        return custom;
    }
    if (quickMinutes) {
        // A quick choice of 30 takes 1800 seconds off a 15:00 meeting and gives 14:30. The long
        // long factor keeps the product in 64 bits.
        return meeting.addSecs(-60LL * *quickMinutes);
    }
    return std::nullopt;
}

AddReminderDialog::AddReminderDialog(QString eventId, QString meetingName, QDateTime meetingStart,
                                     QWidget* parent)
    : ScreenBase(parent), eventId_(std::move(eventId)), meetingName_(std::move(meetingName)),
      meetingStart_(std::move(meetingStart)) {
    setObjectName(QStringLiteral("calendar.add_reminder"));
}

void AddReminderDialog::build() {
    const AppLocalizations t = l10n();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace4);
    auto* name = new RoleLabel(meetingName_, &AppTextTheme::bodyMedium, &AppColors::textSecondary, this);
    name->setWordWrap(true);
    name->setContentsMargins(DesignTokens::kSpace24, 0, DesignTokens::kSpace24, 0);
    column->addWidget(name);
    column->addWidget(new AppSectionHeader(t.settingsAddreminderdialogQuickOptions()));
    for (int minutes : kReminderQuickChoices) {
        auto* row = new AppListTile({}, this);
        // The row carries its own minutes, so refresh can derive its title, tick and enabled state
        // without a second list.
        row->setProperty("minutes", minutes);
        quickRows_ << row;
        column->addWidget(row);
    }
    customRow_ = new AppListTile({}, this);
    column->addWidget(customRow_);
    reminderAt_ = new RoleLabel(QString(), &AppTextTheme::bodyMedium, &AppColors::textSecondary, this);
    reminderAt_->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace8, DesignTokens::kSpace24, 0);
    column->addWidget(reminderAt_);
    add_ = new QPushButton(t.settingsAddreminderdialogAddReminder(), this);
    add_->setObjectName(QStringLiteral("calendar.add_reminder.add"));
    add_->setMinimumHeight(DesignTokens::kMinTapTarget);
    add_->setDefault(true);
    connect(add_, &QPushButton::clicked, this, [this] { create(); });
    auto* addRow = new QWidget(this);
    auto* addLay = new QVBoxLayout(addRow);
    addLay->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace12, DesignTokens::kSpace24, 0);
    addLay->addWidget(add_);
    column->addWidget(addRow);
    // Stays last, as refresh fills the widgets made above. It also shows a choice made before they
    // existed.
    refresh();
}

void AddReminderDialog::refresh() {
    // Until build has made the button there is nothing to draw, so an early choice is only stored.
    if (!add_) {
        return;
    }
    const AppLocalizations t = l10n();
    const QDateTime now = Clock::instance().now();
    // Makes a new label on each call, used only for a row that is selected.
    auto check = [] {
        auto* mark = new QLabel();
        mark->setPixmap(appIcon(icon_glyphs::check, &AppColors::tint).pixmap(20));
        return mark;
    };
    for (AppListTile* row : quickRows_) {
        const int m = row->property("minutes").toInt();
        const bool selected = quick_ == m && !customChosen_;
        // From 60 minutes up the title counts hours by whole division, so 120 reads as 2 hours; a
        // choice of 90 would read as 1. A row is enabled only while its moment lies ahead: at
        // 14:40 with a 15:00 meeting, 15 minutes (14:45) is open and 30 minutes (14:30) is not.
        row->setParams({.title = m >= 60 ? t.remindersHoursBefore(m / 60) : t.remindersMinutesBefore(m),
                        .trailing = selected ? check() : nullptr,
                        .onTap = [this, m] { chooseQuick(m); },
                        .selected = selected,
                        .enabled = meetingStart_.addSecs(-60LL * m) > now});
    }
    customRow_->setParams(
        {.title = t.settingsAddreminderdialogCustomTime(),
         .subtitle = custom_ ? std::optional<QString>(formatDateTime(this, *custom_)) : std::nullopt,
         .trailing = customChosen_ ? check() : nullptr,
         .onTap = [this] { tasks().start([this](TaskScope::Guard) { return pickCustom(); }); },
         .selected = customChosen_});
    const auto when = reminderTimeFor(meetingStart_, quick_, custom_, customChosen_);
    reminderAt_->setText(when ? t.addReminderDialogReminderAt(formatDateTime(this, *when)) : QString());
    reminderAt_->setVisible(when.has_value());
    // Off without a moment to send, and off during a request so that the button cannot send a
    // second one.
    add_->setEnabled(!creating_ && when.has_value());
}

// Clears the custom time as chooseCustom clears the quick one, so at most one of the two is ever
// set.
void AddReminderDialog::chooseQuick(int minutes) {
    quick_ = minutes;
    custom_.reset();
    customChosen_ = false;
    refresh();
}

void AddReminderDialog::chooseCustom(const QDateTime& when) {
    custom_ = when;
    customChosen_ = true;
    quick_.reset();
    refresh();
}

QCoro::Task<void> AddReminderDialog::pickCustom() {
    QPointer<AddReminderDialog> self(this);
    const QDateTime now = Clock::instance().now();
    // Nothing lies between now and a start that has passed.
    if (meetingStart_ <= now) {
        co_return;
    }
    // Starts at the earlier custom time or an hour before the meeting, held between now and the
    // start. For a 15:00 meeting at 14:30, the default 14:00 becomes 14:30. std::clamp needs its
    // lower bound not above the upper one, which the early return ensures.
    const QDateTime initial = std::clamp(custom_.value_or(meetingStart_.addSecs(-3600)), now, meetingStart_);
    const auto picked = co_await showGlassDateTimePicker(this, initial, meetingStart_, now,
                                                         l10n().addReminderDialogReminderTimeTitle());
    // A picker closed without a time leaves the earlier choice as it was.
    if (self && picked) {
        chooseCustom(*picked);
    }
}

void AddReminderDialog::create() {
    tasks().start([this](TaskScope::Guard) { return runCreate(); });
}

QCoro::Task<void> AddReminderDialog::runCreate() {
    QPointer<AddReminderDialog> self(this);
    const AppLocalizations t = l10n();
    // Fixed before the request starts, so a row tapped while it runs does not change what is sent.
    const auto when = reminderTimeFor(meetingStart_, quick_, custom_, customChosen_);
    if (!when) {
        AppNotificationOverlay::show(this, t.settingsAddreminderdialogPleaseSelectWhenToRemindYou());
        co_return;
    }
    // Checked again here because rows are enabled only when refresh runs, and the moment may have
    // passed since.
    if (*when < Clock::instance().now()) {
        AppNotificationOverlay::show(this, t.settingsAddreminderdialogReminderTimeMustBeInTheFutur(),
                                     {.isError = true});
        co_return;
    }
    // Set before refresh, which reads it to turn the button off.
    creating_ = true;
    refresh();
    try {
        // The coroutine holds its own reference to the client for as long as the call is awaited.
        std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
        co_await api->createReminder(eventId_, meetingName_, *when, tasks().token());
        if (self) {
            creating_ = false;
            closeAppModal(this, true);
            // Leaves at once, so the refresh below runs only after a failure.
            co_return;
        }
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
    // The choice is kept after an error, so the button comes back on and the user can try again.
    if (self) {
        creating_ = false;
        refresh();
    }
}

} // namespace velquin
