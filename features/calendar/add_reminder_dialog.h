#pragma once

// Adds one reminder call to one event: a few times before the meeting or a
// custom moment, sent at once; closes its sheet with true once created.

#include "core/widgets/screen_base.h"

#include <QDateTime>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class RoleLabel;

inline constexpr int kReminderQuickChoices[] = {5, 10, 15, 30, 60, 120};

// The moment to remind: the custom time when chosen, else the meeting minus
// the quick choice; none without a choice.
std::optional<QDateTime> reminderTimeFor(const QDateTime& meeting, std::optional<int> quickMinutes,
                                         const std::optional<QDateTime>& custom, bool customChosen);

class AddReminderDialog : public ScreenBase {
    Q_OBJECT
public:
    AddReminderDialog(QString eventId, QString meetingName, QDateTime meetingStart,
                      QWidget* parent = nullptr);

    void chooseQuick(int minutes);
    void chooseCustom(const QDateTime& when);
    void create();
    QList<AppListTile*> quickRows() const { return quickRows_; }
    QPushButton* addButton() const { return add_; }

protected:
    void build() override;

private:
    void refresh();
    QCoro::Task<void> pickCustom();
    QCoro::Task<void> runCreate();

    QString eventId_;
    QString meetingName_;
    QDateTime meetingStart_;
    std::optional<int> quick_;
    std::optional<QDateTime> custom_;
    bool customChosen_ = false;
    bool creating_ = false;
    QList<AppListTile*> quickRows_;
    AppListTile* customRow_ = nullptr;
    RoleLabel* reminderAt_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace velquin
