#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/task_scope.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

namespace velquin {

struct AppColors;
class AppLocalizations;

// The base of every routed screen and kit block. The screen builds itself
// once it has a parent (the theme, catalogue and window metrics above it are
// reachable then); it re-renders through its hooks when the locale changes
// (retranslate) and when the palette or style changes (retheme); watch
// follows a provider; tasks() owns its coroutines and cancels them when the
// screen goes.
class ScreenBase : public QWidget {
    Q_OBJECT
public:
    explicit ScreenBase(QWidget* parent = nullptr);
    ~ScreenBase() override;

    // Builds now when it has a parent and has not built yet. Parenting the
    // screen (or showing it) does the same.
    void ensureBuilt();
    bool isBuilt() const { return built_; }

    TaskScope& tasks() { return tasks_; }

    // The container providers are read from (the application's, unless a
    // test or a sub-tree gives another).
    ProviderContainer* container() const;
    void setContainer(ProviderContainer* container) { container_ = container; }

protected:
    // Creates the screen's widgets; called once.
    virtual void build() {}
    // The catalogue changed: set every text again.
    virtual void retranslate() {}
    // The theme changed: take the colours and text styles again.
    virtual void retheme() {}

    // Calls fn with the provider's value now and with every later value for
    // as long as the screen lives.
    template <typename P, typename F> void watch(const P& provider, F fn) {
        ProviderContainer* c = container();
        if (!c) {
            return;
        }
        subscriptions_.push_back(c->watch(provider, this, std::move(fn)));
    }

    const AppColors& colors() const;
    AppLocalizations l10n() const;

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool built_ = false;
    bool building_ = false;
    // What the hooks last ran for: a palette or locale event that brings
    // no other theme or catalogue (a reparenting, the second of a palette
    // and style change) does not call them again.
    const void* seenTheme_ = nullptr;
    const void* seenColors_ = nullptr;
    QString seenLocale_;
    ProviderContainer* container_ = nullptr;
    std::vector<ProviderSubscription> subscriptions_;
    TaskScope tasks_{QStringLiteral("Screen")};
};

} // namespace velquin
