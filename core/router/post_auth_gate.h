#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace velquin {

enum class PostAuthDestination { home, deviceManagement, legalConsent, onboarding };

QString postAuthDestinationRoute(PostAuthDestination destination);

// The pending destination after sign-in; the router keeps the user there.
class PostAuthGate : public QObject {
    Q_OBJECT
public:
    static PostAuthGate& instance();

    std::optional<PostAuthDestination> pending() const { return pending_; }
    // The home destination is stored as nothing pending.
    void set(PostAuthDestination destination);
    void clear();

Q_SIGNALS:
    void changed();

private:
    std::optional<PostAuthDestination> pending_;
};

} // namespace velquin
