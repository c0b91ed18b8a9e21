#pragma once

// Values a widget finds up its parent chain (the theme, the window metrics,
// the status band, ...). A scope is a child object of the widget that
// publishes the value; it notifies only when the value changes. A nearer
// scope overrides a farther one for its subtree.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velquin {

class AmbientScopeBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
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
        if (!w) {
            return nullptr;
        }
        for (QObject* child : w->children()) {
            if (auto* scope = dynamic_cast<AmbientScope*>(child)) {
                return scope;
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
    static const T* depend(QWidget* dependant, std::function<void()> onChange) {
        auto* scope = nearest(dependant);
        if (!scope) {
            return nullptr;
        }
        QObject::connect(scope, &AmbientScopeBase::changed, dependant, std::move(onChange));
        return &scope->value_;
    }

private:
    T value_;
};

} // namespace velquin
