#pragma once

// "/onboarding/notifications": explains notifications, asks for them, then
// completes the first run and opens the Build home. Only its route leads here.

#include "core/desktop/desktop_notifications.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"

#include <functional>
#include <optional>

namespace velquin {

// How the page asks; the desktop notification service unless a test gives its own.
struct NotificationPermissionAccess {
    std::function<QCoro::Task<bool>()> isGranted;
    std::function<QCoro::Task<NotificationPermissionResult>()> request;
    // Opens the application's page of the system settings.
    std::function<void()> openSettings;
};
void setNotificationPermissionAccessForTests(std::optional<NotificationPermissionAccess> access);

class NotificationsPermissionScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit NotificationsPermissionScreen(QWidget* parent = nullptr);

    // None until the first check has ended.
    std::optional<bool> granted() const { return granted_; }
    bool busy() const { return busy_; }
    void requestPermission();
    void continueOn();

    static constexpr qint64 kCheckBoundMs = 2000;

protected:
    void build() override;
    void retranslate() override { render(); }
    void retheme() override { render(); }

private:
    void render();
    void check();

    std::optional<bool> granted_;
    bool busy_ = false;
    QPointer<QWidget> page_;
    RebuildFocus focus_{this};
};

} // namespace velquin
