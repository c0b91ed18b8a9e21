/*
 * Builds one row of the device list and asks the user before a device is removed. The tile is
 * fixed at construction: it reads its parameters once, picks a badge, a spinner or a remove button
 * as the trailing widget, and hands everything to an AppListTile. It has no way to update itself,
 * so a changed device or removal state needs a new tile. A click only calls onRemove; the
 * confirmation dialog is a separate function that the owner of the callback runs.
 */
#include "features/devices/device_list_tile.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/auth_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {

// When the lookup from the widget throws std::logic_error, the texts come from the default
// AppLocale, so a tile can still be built there. Other exceptions pass through.
AppLocalizations catalogueOf(const QWidget* context) {
    try {
        return AppLocalizations::of(context);
    } catch (const std::logic_error&) {
        return lookupAppLocalizations(AppLocale{});
    }
}

} // namespace

QString deviceLastLoginText(const QWidget* context, const QDateTime& moment, const QDateTime& now) {
    // Both moments are turned to local time before their years are compared. At UTC+1, a sign-in
    // at 23:30 UTC on 31 December 2024 falls in local 2025, so during 2025 it is shown without a
    // year.
    const bool withYear = moment.toLocalTime().date().year() != now.toLocalTime().date().year();
    return catalogueOf(context).devicesDevicelisttileLastLogin(formatDateTime(context, moment, withYear));
}

DeviceListTile::DeviceListTile(DeviceListTileParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    // Texts are looked up from the parent, not from this tile, so the parent passed in decides the
    // language of the row.
    const AppLocalizations t = catalogueOf(parent);
    const DeviceInfo& d = params_.device;
    const QString removeName = QStringLiteral("device.remove.") + d.deviceId;
    AppListTileParams p;
    p.icon = d.icon();
    p.title = d.displayName(t);
    if (d.lastLogin) {
        p.subtitle = deviceLastLoginText(parent, *d.lastLogin, Clock::instance().now());
    }
    // Together with the branches below this mirrors DeviceInfo::isRemovable(): a remove button or
    // spinner is reached only by a device that is active and not the current one. The badge also
    // takes precedence over params_.removing.
    if (d.isCurrent || !d.active) {
        // The current device is tested first, so one that is both current and inactive reads "This
        // device", not "Inactive".
        badge_ = d.isCurrent ? t.devicesDevicelisttileThisDevice() : t.devicesInactive();
        AppStatusBadgeParams badge;
        badge.label = badge_;
        if (d.isCurrent) {
            badge.color = [](const AppColors& c) { return c.success; };
        } else {
            badge.neutral = true;
        }
        p.trailing = new AppStatusBadge(badge);
    } else if (params_.removing) {
        // The row's Remove, disabled with a spinner while the removal runs:
        // the keyboard waits on it rather than moving to the next row's
        // Remove, and comes back to this row's once the removal fails.
        auto* busy = new QPushButton;
        busy->setObjectName(removeName);
        busy->setProperty("variant", QStringLiteral("text"));
        busy->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        auto* box = new QVBoxLayout(busy);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new AuthButtonSpinner(DesignTokens::kIconMedium), 0, Qt::AlignCenter);
        busy->setEnabled(false);
        busy->setAccessibleName(t.devicesDevicelisttileRemoveDeviceTooltip());
        p.trailing = busy;
    } else {
        remove_ = new QPushButton;
        // Named for its device: a rebuild gives the keyboard back to this
        // row's Remove, never to another row's.
        remove_->setObjectName(removeName);
        remove_->setProperty("variant", QStringLiteral("text"));
        remove_->setIcon(appIcon(icon_glyphs::deleteBin, &AppColors::textSecondary));
        remove_->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
        remove_->setToolTip(t.devicesDevicelisttileRemoveDeviceTooltip());
        remove_->setAccessibleName(t.devicesDevicelisttileRemoveDeviceTooltip());
        remove_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        connect(remove_, &QPushButton::clicked, this, [this] {
            if (params_.onRemove) {
                // The callback is copied before the call because it may lead to this row being
                // replaced. The local copy keeps the callable and its captures alive until it
                // returns, even if params_ is gone by then.
                const auto remove = params_.onRemove;
                remove();
            }
        });
        p.trailing = remove_;
    }
    // The trailing widget has to be chosen by now, since p is handed over here.
    tile_ = new AppListTile(p, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tile_);
}

// Only asks; nothing is removed here. The caller acts on the answer, and must check that its own
// widget still exists after the wait.
QCoro::Task<bool> showRemoveDeviceDialog(QWidget* context) {
    const AppLocalizations t = catalogueOf(context);
    auto asking = showAppConfirmDialog(context, t.devicesDevicelisttileRemoveDevice(),
                                       t.devicesDevicelisttileThisWillSignOutTheDeviceAndR(),
                                       t.devicesDevicelisttileRemoveDeviceTooltip(), true, t.commonCancel());
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

} // namespace velquin
