#pragma once

// Reads the desktop's colour scheme from the freedesktop appearance portal
// and reports it again whenever the portal says it changed.

#include <QObject>

#include <cstdint>
#include <optional>

class QDBusVariant;

namespace velquin::host {

class ColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemeWatcher(QObject* parent = nullptr);

    // Asks the portal once (bounded); the answer arrives as colorSchemeRead.
    void start();

    // The scheme number inside the portal's answer (a variant, possibly
    // wrapped in further variants), or nothing when it holds no number.
    static std::optional<std::uint32_t> schemeFromReply(const QVariant& value);

signals:
    // nothing: the portal could not be reached or did not answer in time.
    void colorSchemeRead(std::optional<std::uint32_t> scheme);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

} // namespace velquin::host
