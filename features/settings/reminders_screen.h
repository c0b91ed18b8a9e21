#pragma once

#include "core/models/basic_profile.h"
#include "core/widgets/screen_base.h"
#include "features/settings/reminders.h"
#include "features/settings/settings_page.h"

#include <optional>
#include <vector>

namespace velquin {

class AppChip;
class AppListTile;

// "/settings/reminders": reminder calls on or off, the default times new
// events get, and the upcoming reminders with a way to remove each.
class RemindersScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit RemindersScreen(QWidget* parent = nullptr);

    AppListTile* enabledRow() const;
    AppChip* defaultChip(qint64 minutes) const;
    const std::optional<std::vector<qint64>>& pendingTimes() const { return pending_; }
    bool flushing() const { return flushing_; }
    // As tapping a default time's chip does.
    void toggleInterval(qint64 minutes);
    void confirmRemove(const Reminder& reminder);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* content(const BasicProfile& profile);
    QWidget* upcomingSection();
    QWidget* meetingRow(const ReminderGroup& group);
    QCoro::Task<void> toggleReminders(bool value);
    QCoro::Task<void> flushIntervals();
    QCoro::Task<void> deleteReminder(QString id);

    SettingsPage* page_ = nullptr;
    KeptAsync<BasicProfile> profile_;
    KeptAsync<std::vector<Reminder>> reminders_;
    bool deleting_ = false;
    bool switching_ = false;
    std::optional<std::vector<qint64>> pending_;
    bool flushing_ = false;
    bool flushAgain_ = false;
    // Counts saves, so a profile read that ends after a newer save keeps the pending times.
    int saveGeneration_ = 0;
};

} // namespace velquin
