/*
 * Draws the signed-in devices from the state held by a DevicesNotifier and starts loads and
 * removals on it. The screen keeps no list of its own: render builds a new body from state() each
 * time. A removal is confirmed in a dialog, carried out by the notifier, and then reported here as
 * a success or an error.
 */
#include "features/settings/devices_screen.h"

#include "core/api/api_client.h"
#include "core/errors/error_utils.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/shimmer.h"
#include "features/devices/device_list_tile.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kDividerIndent = 60;

} // namespace

DevicesScreen::DevicesScreen(QWidget* parent) : NotifierPage(parent) {
    setObjectName(QStringLiteral("screen.devices"));
}

// Empty until a body with device rows is shown; the pointers belong to that body and last no
// longer than it does.
QList<DeviceListTile*> DevicesScreen::tiles() const {
    return body() ? body()->findChildren<DeviceListTile*>() : QList<DeviceListTile*>();
}

QCoro::Task<void> DevicesScreen::loadDevices() {
    // The local copy keeps the notifier alive until the awaited load is done.
    if (std::shared_ptr<DevicesNotifier> n = notifier_) {
        co_await n->load();
    }
}

void DevicesScreen::build() {
    // Must come before the refresh callback below, which copies notifier_ when it is created.
    // Without a container there is no notifier, and the page is built but never loads.
    if (ProviderContainer* c = container()) {
        adopt(std::make_shared<DevicesNotifier>(c->read(apiClientProvider)));
    }
    SettingsPageParams params{.title = l10n().devicesScreenTitle()};
    params.refresh = [n = notifier_]() -> QCoro::Task<void> {
        if (n) {
            co_await n->load();
        }
    };
    page_ = new SettingsPage(params);
    installPage(page_);
    // Both page_ and the notifier are in place by now; reload comes last so that the page is
    // already drawn when the request starts.
    render();
    reload();
}

void DevicesScreen::reload() {
    if (notifier_) {
        tasks().start([n = notifier_](TaskScope::Guard) { return n->load(); });
    }
}

void DevicesScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = settingsTextTheme(this);
    const DeviceManagementState& s = state();
    page_->setTitle(t.devicesScreenTitle());
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // The placeholder is for a load with nothing to show yet. Once a list exists, it stays visible
    // during later loads.
    if (s.loading && !s.devices) {
        QWidget* ghost = settingsColumn();
        auto* lines = static_cast<QVBoxLayout*>(ghost->layout());
        lines->addWidget(padded(new PlaceholderLine(text.bodyMedium, 0.3),
                                QMargins(DesignTokens::kSpace4, 0, 0, DesignTokens::kSpace8)));
        lines->addWidget(settingsRowsPlaceholder(3, kDividerIndent));
        column->addWidget(new SettingsPlaceholder(ghost));
    } else {
        // Error and list are tested separately, so a failed reload shows the error above the rows
        // already known, while a failed first load shows the error alone.
        if (s.error) {
            column->addWidget(new RecoveryErrorView(
                s.error, [this] { reload(); }, &AppLocalizations::devicesLoadFailed,
                &AppLocalizations::commonConnectionErrorRetry,
                QMargins(DesignTokens::kSpace4, 0, DesignTokens::kSpace4, DesignTokens::kSpace16)));
        }
        if (s.devices) {
            auto* count = new ElidedLabel(
                t.devicesScreenActiveCount(QString::number(s.activeCount), QString::number(s.deviceLimit)),
                text.bodyMedium, &AppColors::textSecondary);
            count->setObjectName(QStringLiteral("devices.count"));
            count->setMaxLines(0);
            column->addWidget(padded(count, QMargins(DesignTokens::kSpace4, 0, 0, DesignTokens::kSpace8)));
            if (s.devices->empty()) {
                EmptyStateParams empty;
                empty.title = t.settingsDevicesscreenNoDevicesFound();
                empty.padding = QMargins(DesignTokens::kSpace4, DesignTokens::kSpace4, DesignTokens::kSpace4,
                                         DesignTokens::kSpace4);
                column->addWidget(new EmptyState(empty));
            } else {
                QList<QWidget*> rows;
                for (const DeviceInfo& device : *s.devices) {
                    DeviceListTileParams p;
                    p.device = device;
                    // While no removal runs, removingId is unset and equals no id, so no row is
                    // marked.
                    p.removing = s.removingId == device.deviceId;
                    // Copied because the callback outlives this loop and the state it reads from.
                    const QString id = device.deviceId;
                    p.onRemove = [this, id] { removeDevice(id); };
                    // Built under the page, so it reads the page's language and date format.
                    rows << new DeviceListTile(p, this);
                }
                column->addWidget(AppCard::group(rows, kDividerIndent));
            }
        }
    }
    page_->setBody(body);
}

void DevicesScreen::removeDevice(const QString& deviceId) {
    // One removal at a time: while one is running, a tap on another row does not even open the
    // dialog.
    if (!notifier_ || state().removingId) {
        return;
    }
    tasks().start([this, n = notifier_, deviceId](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = showRemoveDeviceDialog(this);
        const bool confirmed = co_await std::move(asking);
        // The guard is tested after each wait, because the screen may have gone while the dialog
        // or the request was open. Leaving here means no request was sent.
        if (!confirmed || !guard) {
            co_return;
        }
        auto removing = n->remove(deviceId);
        // By the time this returns after a success, the notifier has also reloaded the list, so
        // the message appears over the updated rows.
        const DeviceRemovalResult result = co_await std::move(removing);
        if (!guard) {
            co_return;
        }
        // A result with neither ok nor error, which remove gives when it refuses to start, passes
        // without a message.
        if (result.ok) {
            AppNotificationOverlay::show(this, l10n().settingsDevicesscreenDeviceRemovedSuccessfully(),
                                         {.isSuccess = true});
        } else if (result.error) {
            showApiErrorNotification(this, result.error);
        }
    });
}

} // namespace velquin
