#pragma once

// Values a widget finds up its parent chain (the theme, the window metrics,
// the status band, ...). A scope is a child object of the widget that
// publishes the value; it notifies only when the value changes. A nearer
// scope overrides a farther one for its subtree.
//
// Scopes are registered by their host widget, so a lookup costs one hash
// probe per ancestor, however many children those ancestors have.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <typeindex>

namespace velquin {

class AmbientScopeBase : public QObject {
    Q_OBJECT
public:
    explicit AmbientScopeBase(QWidget* host);
    ~AmbientScopeBase() override;

    QWidget* host() const { return host_; }

    // Every scope published on the host (usually one or two).
    static const QList<AmbientScopeBase*>* scopesOn(const QWidget* host);

Q_SIGNALS:
    void changed();

protected:
    // Connects onChange to this scope for the dependant once per call site:
    // a later call from the same site replaces the earlier connection (so a
    // widget that moved under another scope follows the new one) instead of
    // adding a second.
    void connectDependant(QWidget* dependant, std::type_index site, std::function<void()> onChange);

private:
    QWidget* host_;
};

template <typename T> class AmbientScope final : public AmbientScopeBase {
public:
    AmbientScope(QWidget* host, T value) : AmbientScopeBase(host), value_(std::move(value)) {}

    const T& value() const { return value_; }
    void set(T next) {
        if (next == value_) {
            return;
        }
        value_ = std::move(next);
        Q_EMIT changed();
    }

    // The scope published on the host itself, or a new one with the value.
    static AmbientScope* publish(QWidget* host, T value) {
        if (auto* own = onWidget(host)) {
            own->set(std::move(value));
            return own;
        }
        return new AmbientScope(host, std::move(value));
    }

    static AmbientScope* onWidget(const QWidget* w) {
        const QList<AmbientScopeBase*>* scopes = scopesOn(w);
        if (!scopes) {
            return nullptr;
        }
        for (AmbientScopeBase* scope : *scopes) {
            if (auto* typed = dynamic_cast<AmbientScope*>(scope)) {
                return typed;
            }
        }
        return nullptr;
    }

    // The nearest scope at or above the widget, or null.
    static AmbientScope* nearest(const QWidget* w) {
        for (const QWidget* at = w; at; at = at->parentWidget()) {
            if (auto* scope = onWidget(at)) {
                return scope;
            }
        }
        return nullptr;
    }

    // The nearest scope's value; calls onChange with the dependant as context
    // whenever that scope's value changes. Without a scope, nothing is called.
    // Calling it again from the same place does not connect a second time.
    template <typename F> static const T* depend(QWidget* dependant, F onChange) {
        // The call site is the callback's own type; a callback already wrapped
        // in a std::function names the site by what it wraps.
        std::function<void()> fn(std::move(onChange));
        const std::type_index site(fn ? fn.target_type() : typeid(void));
        return dependAt(dependant, site, std::move(fn));
    }
    // The same with the call site named by the caller (for helpers that wrap
    // their caller's callback in one of their own).
    static const T* dependAt(QWidget* dependant, std::type_index site, std::function<void()> onChange) {
        auto* scope = nearest(dependant);
        if (!scope) {
            return nullptr;
        }
        scope->connectDependant(dependant, site, std::move(onChange));
        return &scope->value_;
    }

private:
    T value_;
};

} // namespace velquin
