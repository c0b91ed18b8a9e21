/*
 * Builds the tray menu as plain items and turns them into a live menu on a system tray icon. Each
 * build gives its items new ids, and a click looks its id up in the stored list before the key is
 * emitted. The icon object exists from construction but takes its image and appears only when a
 * tray is available, so the rest works without one.
 */
#include "main/app_tray.h"

#include "l10n/app_localizations.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace velquin {

std::vector<TrayMenuItem> trayMenuItems(const AppLocalizations& catalogue, bool updateCheck) {
    std::vector<TrayMenuItem> items;
    items.push_back({QStringLiteral("open"), catalogue.trayMenuOpen()});
    if (updateCheck) {
        items.push_back({QStringLiteral("check_updates"), catalogue.trayMenuCheckForUpdates()});
    }
    items.push_back({QString(), QString(), true});
    items.push_back({QStringLiteral("quit"), catalogue.trayMenuQuit()});
    return items;
}

AppTray::AppTray(QObject* parent) : QObject(parent), menu_(std::make_unique<QMenu>()) {
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Double and middle clicks emit nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
            emit iconPressed();
        }
    });
}

// Defaulted here because unique_ptr needs the complete QMenu, which the header only
// forward-declares.
AppTray::~AppTray() = default;

bool AppTray::available() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QIcon AppTray::icon() const {
    if (icon_ && !icon_->icon().isNull()) {
        return icon_->icon();
    }
    return QIcon(kTrayIconAsset);
}

QString AppTray::tooltip() const {
    return icon_ ? icon_->toolTip() : QString();
}

void AppTray::setUp(const QString& tooltip, std::vector<TrayMenuItem> items) {
    try {
        menu_->clear();
        for (TrayMenuItem& item : items) {
            // The counter is not reset between builds: four items get 1 to 4, the next four 5 to
            // 8. A late click carrying id 2 then finds no item, keyOf returns an empty key and
            // nothing is emitted.
            item.id = nextId_++;
            if (item.separator) {
                menu_->addSeparator();
                continue;
            }
            QAction* action = menu_->addAction(item.label);
            action->setObjectName(QStringLiteral("tray.") + item.key);
            const int id = item.id;
            connect(action, &QAction::triggered, this, [this, id] {
                const QString key = keyOf(id);
                if (!key.isEmpty()) {
                    emit itemClicked(key);
                }
            });
        }
        items_ = std::move(items);
        if (icon_) {
            icon_->setToolTip(tooltip);
            // Without a tray host the icon stays hidden; the app runs without it.
            // The image is read only for a tray that shows it.
            if (available()) {
                if (icon_->icon().isNull()) {
                    icon_->setIcon(QIcon(kTrayIconAsset));
                }
                icon_->show();
            }
        }
    } catch (...) {
    }
}

void AppTray::remove() {
    if (icon_) {
        icon_->hide();
    }
}

QString AppTray::keyOf(int id) const {
    for (const TrayMenuItem& item : items_) {
        if (item.id == id) {
            return item.key;
        }
    }
    return QString();
}

} // namespace velquin
