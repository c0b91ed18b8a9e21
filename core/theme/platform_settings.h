#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace velquin {

// What the desktop says about appearance and accessibility. Qt 6.4 reports
// none of it, so it is read from the freedesktop appearance portal (and the
// desktop's interface settings behind it) and re-read on change.
struct PlatformAppearance {
    bool dark = false;
    bool disableAnimations = false;
    bool highContrast = false;
    double textScale = 1.0;
    bool alwaysUse24HourFormat = false;
    bool operator==(const PlatformAppearance& other) const = default;
};

class PlatformSettings : public QObject {
    Q_OBJECT
public:
    static PlatformSettings& instance();

    const PlatformAppearance& appearance() const { return appearance_; }
    // Starts reading the desktop's settings over the session bus (no-op
    // without a bus); answers arrive later through changed().
    void startWatchingDesktop();
    // Replaces what the desktop said (tests, and hosts that know better).
    void setAppearance(const PlatformAppearance& appearance);

    // Folds one portal setting into the appearance; unknown ones are ignored.
    static PlatformAppearance applyPortalSetting(PlatformAppearance current, const QString& nameSpace,
                                                 const QString& key, const QVariant& value);

Q_SIGNALS:
    void changed(const velquin::PlatformAppearance& appearance);

private Q_SLOTS:
    void onPortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readPortal(const QString& nameSpace, const QString& key);
    PlatformAppearance appearance_;
    bool watching_ = false;
};

} // namespace velquin
