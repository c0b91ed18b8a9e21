#pragma once

#include "core/widgets/screen_base.h"
#include "features/auth/sign_in_checks.h"
#include "features/devices/device_management_state.h"

#include <QPointer>

#include <memory>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velquin {

class DeviceListTile;
class ElidedLabel;
class PullToRefresh;

// "/device-management": where a session over the plan's device limit lands.
// Removing another device can make room; then the session is refreshed to
// full scope and the post-sign-in routing starts again at "/splash". The
// only other way out is to sign out.
class DeviceManagementScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit DeviceManagementScreen(OAuthLinkHandle link = nullptr, QWidget* parent = nullptr);
    ~DeviceManagementScreen() override;

    const DeviceManagementState& state() const;
    QList<DeviceListTile*> tiles() const;
    ElidedLabel* bodyLabel() const { return body_; }
    QWidget* listArea() const { return list_; }
    QPushButton* signOutButton() const { return signOut_; }

    // Reloads the list (pull to refresh, the error view's retry).
    void reload();

protected:
    void build() override;
    void retranslate() override { render(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void removeDevice(const QString& deviceId);
    void logout();

    OAuthLinkHandle link_;
    std::shared_ptr<DeviceManagementNotifier> notifier_;
    std::shared_ptr<AuthService> auth_;
    ElidedLabel* heading_ = nullptr;
    ElidedLabel* body_ = nullptr;
    QWidget* pending_ = nullptr;
    QVBoxLayout* listHost_ = nullptr;
    QPointer<QWidget> list_;
    QScrollArea* scroll_ = nullptr;
    PullToRefresh* pull_ = nullptr;
    QPushButton* signOut_ = nullptr;
};

} // namespace velquin
