#pragma once

#include "core/widgets/screen_base.h"
#include "features/settings/security_activity.h"

#include <optional>
#include <vector>

namespace velquin {

class ElidedLabel;
class SettingsPage;

// One event: its icon, title, when it happened and, when its alert could
// not be sent, the warning line. Plain values in, nothing fetched.
class ActivityRow : public QWidget {
    Q_OBJECT
public:
    ActivityRow(const ActivityItem& item, const QDateTime& now, QWidget* parent = nullptr);
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* dateLabel() const { return date_; }
    // Null unless the alert was not sent.
    ElidedLabel* warningLabel() const { return warning_; }

private:
    ElidedLabel* title_;
    ElidedLabel* date_;
    ElidedLabel* warning_ = nullptr;
};

// "/settings/security/activity": the account's recent security events.
class SecurityActivityScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit SecurityActivityScreen(QWidget* parent = nullptr);

    QWidget* body() const;
    QList<ActivityRow*> rows() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void retry();
    QCoro::Task<void> refresh();

    SettingsPage* page_ = nullptr;
    AsyncValue<std::vector<ActivityItem>> value_;
    // The last answer, kept under the error view of a failed reload.
    std::optional<std::vector<ActivityItem>> shown_;
};

} // namespace velquin
