/*
 * Keeps one invalidation callback per provider name in a process-wide map and runs the callbacks
 * in a fixed order. A UserScopedRegistration puts its callback in through add when it is built,
 * and on destruction takes it out again or puts back the one it displaced. resetAll walks the name
 * list and calls whatever is registered at that moment on the given container.
 */
#include "core/auth/user_scoped_providers.h"

#include "core/logging/dev_log.h"

#include <map>

namespace velquin {

namespace {

// Built on first use, so a static registration in another source file can call add before main,
// whatever the initialization order. It is complete before that registration's constructor ends,
// so it is also destroyed later and the destructor can still use it.
std::map<QString, UserScopedProviders::Invalidate>& registry() {
    static std::map<QString, UserScopedProviders::Invalidate> entries;
    return entries;
}

} // namespace

const QStringList& UserScopedProviders::order() {
    static const QStringList names = {
        QStringLiteral("profileProvider"),
        QStringLiteral("aiNumbersProvider"),
        QStringLiteral("aiNumbersCacheProvider"),
        QStringLiteral("aiModelOptionsProvider"),
        QStringLiteral("securityCodeStatusProvider"),
        QStringLiteral("subscriptionsProvider"),
        QStringLiteral("walletServiceAvailabilityProvider"),
        QStringLiteral("callStartRefusalProvider"),
        QStringLiteral("refusedCallerIdChoiceProvider"),
        QStringLiteral("registeredNumbersProvider"),
        QStringLiteral("historyProvider"),
        QStringLiteral("conversationsProvider"),
        QStringLiteral("conversationDetailProvider"),
        QStringLiteral("actionsFeedProvider"),
        QStringLiteral("categorizedActionsProvider"),
        QStringLiteral("actionsFilterProvider"),
        QStringLiteral("categoriesProvider"),
        QStringLiteral("actorsProvider"),
        QStringLiteral("actionsEventsActorsProvider"),
        QStringLiteral("jobsListProvider"),
        QStringLiteral("jobStatusChangedIdProvider"),
        QStringLiteral("conversationActionsChangedProvider"),
        QStringLiteral("actionsSearchProvider"),
        QStringLiteral("conversationsSearchProvider"),
        QStringLiteral("calendarProvider"),
        QStringLiteral("calendarsProvider"),
        QStringLiteral("selectedActionProvider"),
        QStringLiteral("selectedConversationProvider"),
        QStringLiteral("messagesProvider"),
        QStringLiteral("recentsProvider"),
        QStringLiteral("contactsProvider"),
        QStringLiteral("contactsCacheProvider"),
        QStringLiteral("inboundAgentsProvider"),
        QStringLiteral("inboundAgentProvider"),
        QStringLiteral("inboundAgentByDIDProvider"),
        QStringLiteral("inboundAgentTemplatesProvider"),
        QStringLiteral("recordingOptOutsProvider"),
        QStringLiteral("mcpServersProvider"),
        QStringLiteral("mcpCatalogProvider"),
        QStringLiteral("webrtcCallServiceProvider"),
        QStringLiteral("voipServiceProvider"),
    };
    return names;
}

bool UserScopedProviders::add(const QString& name, Invalidate invalidate) {
    // Without this check a misspelled name would sit in the map unused, since resetAll looks up
    // listed names only.
    if (!order().contains(name)) {
        devWarn(QStringLiteral("Not a user-scoped provider"), QStringLiteral("AuthService"), std::nullopt,
                {{"name", name}});
        return false;
    }
    registry()[name] = std::move(invalidate);
    return true;
}

void UserScopedProviders::remove(const QString& name) {
    registry().erase(name);
}

bool UserScopedProviders::isRegistered(const QString& name) {
    return registry().count(name) > 0;
}

std::optional<UserScopedProviders::Invalidate> UserScopedProviders::registered(const QString& name) {
    auto it = registry().find(name);
    if (it == registry().end()) {
        return std::nullopt;
    }
    return it->second;
}

void UserScopedProviders::resetAll(ProviderContainer& container) {
    // The list is walked rather than the map, which sorts by name: profileProvider runs before
    // actionsFeedProvider here, the reverse of map order.
    for (const QString& name : order()) {
        auto it = registry().find(name);
        if (it != registry().end()) {
            it->second(container);
        }
    }
}

// The callback holds the provider by reference, so the provider has to outlive this registration.
// Member order matters too: previous_ must read the entry before added_ overwrites it.
UserScopedRegistration::UserScopedRegistration(const ProviderBase& provider)
    : name_(provider.name()), previous_(UserScopedProviders::registered(name_)),
      added_(UserScopedProviders::add(name_, [&provider](ProviderContainer& c) { c.invalidate(provider); })) {
}

UserScopedRegistration::UserScopedRegistration(QString name, UserScopedProviders::Invalidate invalidate)
    : name_(std::move(name)), previous_(UserScopedProviders::registered(name_)),
      added_(UserScopedProviders::add(name_, std::move(invalidate))) {}

// Overlapping registrations of one name have to end in reverse order of creation. With A then B,
// ending B puts A's callback back, and ending A then removes the name. A refused registration
// changes nothing.
UserScopedRegistration::~UserScopedRegistration() {
    if (!added_) {
        return;
    }
    if (previous_) {
        UserScopedProviders::add(name_, *previous_);
    } else {
        UserScopedProviders::remove(name_);
    }
}

} // namespace velquin
