#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace velquin {

enum class PostAuthDestination { login, deviceManagement, legalConsent, firstRun, home };

// The route a destination stands for ("/login", "/device-management", ...).
QString postAuthDestinationRoute(PostAuthDestination destination);

// The pending destination after sign-in; the router keeps the user there.
class PostAuthGate : public QObject {
    Q_OBJECT
public:
    static PostAuthGate& instance();

    std::optional<PostAuthDestination> pending() const { return pending_; }
    // The home destination is stored as nothing pending; notifies only on change.
    void set(PostAuthDestination destination);
    void clear();

Q_SIGNALS:
    void changed();

private:
    std::optional<PostAuthDestination> pending_;
};

} // namespace velquin
