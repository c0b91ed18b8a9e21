/*
 * Keeps two process-wide tables through which widgets find values published by their ancestors and
 * hear of changes. Scopes enter the first when constructed and leave it when destroyed, so lookups
 * meet live scopes only. The second holds the connections of each dependant by call site, so a
 * repeated request swaps its connection.
 */
#include "core/theme/ambient.h"

#include <QHash>

#include <vector>

namespace velquin {

namespace {
// Host widget -> the scopes published on it. UI thread only.
QHash<const QWidget*, QList<AmbientScopeBase*>>& scopesByHost() {
    static QHash<const QWidget*, QList<AmbientScopeBase*>> hosts;
    return hosts;
}

struct Dependency {
    std::type_index site;
    QMetaObject::Connection connection;
};
// Dependant -> its connections, one per call site.
QHash<const QWidget*, std::vector<Dependency>>& dependencies() {
    static QHash<const QWidget*, std::vector<Dependency>> deps;
    return deps;
}
} // namespace

AmbientScopeBase::AmbientScopeBase(QWidget* host) : QObject(host), host_(host) {
    scopesByHost()[host].append(this);
}

AmbientScopeBase::~AmbientScopeBase() {
    auto it = scopesByHost().find(host_);
    if (it != scopesByHost().end()) {
        it->removeAll(this);
        // An empty list is never kept, so scopesOn answers null for a host whose last scope is
        // gone.
        if (it->isEmpty()) {
            scopesByHost().erase(it);
        }
    }
}

const QList<AmbientScopeBase*>* AmbientScopeBase::scopesOn(const QWidget* host) {
    if (!host) {
        return nullptr;
    }
    const auto& hosts = scopesByHost();
    const auto it = hosts.constFind(host);
    // Points into the table: adding or removing a scope can invalidate it, so use it at once.
    return it == hosts.constEnd() ? nullptr : &*it;
}

void AmbientScopeBase::connectDependant(QWidget* dependant, std::type_index site,
                                        std::function<void()> onChange) {
    auto& deps = dependencies();
    auto it = deps.find(dependant);
    if (it == deps.end()) {
        it = deps.insert(dependant, {});
        // No context object: the entry goes exactly when the dependant does.
        QObject::connect(dependant, &QObject::destroyed, [dependant] { dependencies().remove(dependant); });
    }
    for (Dependency& d : *it) {
        if (d.site == site) {
            // The old connection may start at another scope, so it is cut by its handle, not by
            // its sender.
            QObject::disconnect(d.connection);
            d.connection = QObject::connect(this, &AmbientScopeBase::changed, dependant, std::move(onChange));
            return;
        }
    }
    it->push_back({site, QObject::connect(this, &AmbientScopeBase::changed, dependant, std::move(onChange))});
}

} // namespace velquin
