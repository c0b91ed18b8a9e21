#pragma once

// The tray icon and its menu: "open", "check_updates", a separator and
// "quit", labelled in the current language. Where no tray host exists the
// icon is never shown and nothing fails.

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace velquin {

class AppLocalizations;

struct TrayMenuItem {
    QString key; // empty for the separator
    QString label;
    bool separator = false;
    int id = 0; // fresh for every build of the menu
};

// The menu in order; check_updates only where the build can check for updates.
std::vector<TrayMenuItem> trayMenuItems(const AppLocalizations& catalogue, bool updateCheck);

// The packaged tray image, every size the desktops ask for in one file.
inline const QString kTrayIconAsset = QStringLiteral(":/assets/icons/tray_icon.ico");

class AppTray : public QObject {
    Q_OBJECT
public:
    explicit AppTray(QObject* parent = nullptr);
    ~AppTray() override;

    // Tooltip and menu; any failure is ignored.
    void setUp(const QString& tooltip, std::vector<TrayMenuItem> items);
    void remove();

    const std::vector<TrayMenuItem>& items() const { return items_; }
    QString tooltip() const;
    QIcon icon() const;
    QMenu* menu() const { return menu_.get(); }
    bool available() const;

    // What a click on the menu entry with this id means.
    QString keyOf(int id) const;

signals:
    void itemClicked(const QString& key);
    void iconPressed();

private:
    std::unique_ptr<QMenu> menu_;
    QPointer<QSystemTrayIcon> icon_;
    std::vector<TrayMenuItem> items_;
    int nextId_ = 1;
};

} // namespace velquin
