#pragma once

#include "core/providers/provider_container.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velquin {

// The shared values that belong to one signed-in user, dropped when a new
// session begins. The order is fixed here; each provider registers itself by
// name where it is defined, so a value built later joins in its place.
class UserScopedProviders {
public:
    using Invalidate = std::function<void(ProviderContainer&)>;

    // Every user-scoped value, in the order they are invalidated.
    static const QStringList& order();

    // False (and nothing registered) for a name outside the order.
    static bool add(const QString& name, Invalidate invalidate);
    static void remove(const QString& name);
    static bool isRegistered(const QString& name);
    // The registered invalidation of name, or nothing.
    static std::optional<Invalidate> registered(const QString& name);

    // Invalidates the registered values in order; unregistered names are skipped.
    static void resetAll(ProviderContainer& container);
};

// Registers a provider under its own name for the life of this object
// (a static next to the provider's definition).
class UserScopedRegistration {
public:
    explicit UserScopedRegistration(const ProviderBase& provider);
    template <typename Arg, typename P>
    UserScopedRegistration(const QString& name, const ProviderFamily<Arg, P>& family)
        : name_(name), previous_(UserScopedProviders::registered(name)),
          added_(UserScopedProviders::add(name,
                                          [&family](ProviderContainer& c) { c.invalidateFamily(family); })) {}
    UserScopedRegistration(QString name, UserScopedProviders::Invalidate invalidate);
    ~UserScopedRegistration();
    UserScopedRegistration(const UserScopedRegistration&) = delete;
    UserScopedRegistration& operator=(const UserScopedRegistration&) = delete;

    bool added() const { return added_; }

private:
    QString name_;
    // Put back when this registration ends (a test standing in for a provider).
    std::optional<UserScopedProviders::Invalidate> previous_;
    bool added_;
};

} // namespace velquin
