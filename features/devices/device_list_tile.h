#pragma once

#include "features/devices/device_info.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QPushButton;

namespace velquin {

class AppListTile;

struct DeviceListTileParams {
    DeviceInfo device;
    bool removing = false;
    std::function<void()> onRemove;
};

// One device row: its glyph and name, when it last signed in, and either a
// "This device" or "Inactive" badge or, for another active device, the
// remove button (a spinner while its removal runs).
class DeviceListTile : public QWidget {
    Q_OBJECT
public:
    explicit DeviceListTile(DeviceListTileParams params, QWidget* parent = nullptr);

    const DeviceListTileParams& params() const { return params_; }
    AppListTile* tile() const { return tile_; }
    // Null unless the device can be removed.
    QPushButton* removeButton() const { return remove_; }
    // The badge text, empty when the row has the remove button.
    QString badgeText() const { return badge_; }

private:
    DeviceListTileParams params_;
    AppListTile* tile_;
    QPushButton* remove_ = nullptr;
    QString badge_;
};

// "Last signed in <moment>", the year shown only when it is not this year's.
QString deviceLastLoginText(const QWidget* context, const QDateTime& moment, const QDateTime& now);

// True only when the user confirmed the removal.
QCoro::Task<bool> showRemoveDeviceDialog(QWidget* context);

} // namespace velquin
