#pragma once

#include "core/apm/route_trace_observer.h"
#include "core/router/route_extra_codec.h"
#include "core/router/route_resolution.h"
#include "core/router/route_table.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// A navigation as observers see it.
struct RouteChange {
    enum class Kind { go, push, pop, remove, refresh };
    Kind kind = Kind::go;
    QString previousLocation;
    QString location;
    QString pattern;
};

class RouteObserver {
public:
    virtual ~RouteObserver() = default;
    virtual void didChangeRoute(const RouteChange& change) = 0;
};

// The one URL router: an ordered route table, the global and per-route
// redirects (at most 5 in a row), a page stack with go, push and pop with a
// result, and a refresh whenever the signed-in flag or the post-sign-in gate
// changes.
class AppRouter : public QObject {
    Q_OBJECT
public:
    static constexpr int kRedirectLimit = kRouteRedirectLimit;
    // The application's router. Tests that need a router of their own (one
    // that can go before its view) build one with the constructor.
    static AppRouter& instance();
    AppRouter();
    ~AppRouter() override;

    // The path of the current location (no query).
    QString currentPath() const;
    QString currentLocation() const;
    // The matched route's full path pattern ("/job/:id").
    QString currentRoutePattern() const;
    QVariant currentExtra() const;
    const std::vector<RouteEntry>& stack() const { return stack_; }
    const RouteEntry* top() const { return stack_.empty() ? nullptr : &stack_.back(); }

    void go(const QString& location, const QVariant& extra = QVariant());
    // Puts the location in the place of the top entry; the entries below stay.
    void replace(const QString& location, const QVariant& extra = QVariant());
    // Keeps the stack; the returned id names the pushed entry.
    quint64 push(const QString& location, const QVariant& extra = QVariant());
    enum class PopOutcome { popped, refused, nothingToPop };
    // Pops the top entry with a result unless it refuses (a pop guard).
    PopOutcome tryPop(const QVariant& result = QVariant());
    // True when the top entry was popped.
    bool pop(const QVariant& result = QVariant()) { return tryPop(result) == PopOutcome::popped; }
    bool canPop() const { return stack_.size() > 1; }
    // Removes an entry that is not on top; its result completes with none.
    bool removeRoute(quint64 id);
    // A screen with unsaved changes refuses pops while the guard says false.
    void setPopGuard(quint64 id, std::function<bool()> allowPop);

    // Re-runs the redirects for the current location.
    void refresh();
    // Sets the current location without matching (start-up and tests).
    void setCurrent(const QString& path, const QString& pattern, const QVariant& extra = QVariant());
    // Back to an empty stack and fresh tables (tests).
    void resetForTests();

    // Width of the window the routes are shown in (the "/sms/:phone" rule).
    // With an owner the source is dropped when the owner goes, so a view
    // that dies before the router leaves no dangling reader behind.
    void setWindowWidthSource(std::function<double()> source, QObject* owner = nullptr);
    // Drops the source when that owner set it.
    void clearWindowWidthSource(QObject* owner);

    // Resolves a location through every redirect without navigating.
    RouteEntry resolve(const QString& location, const QVariant& extra) const;

    // The router as the navigation tracing sees it.
    RouteSource routeSource();

    void addObserver(RouteObserver* observer);
    void removeObserver(RouteObserver* observer);

    // Completes with the value the pushed entry is popped with, or none when
    // it leaves the stack any other way.
    QCoro::Task<std::optional<QVariant>> pushForResult(const QString& location,
                                                       const QVariant& extra = QVariant());

    RouteExtraCodec& codec() { return codec_; }

Q_SIGNALS:
    // Once per navigation, in order, after every navigation that observers
    // or stack listeners started in response has settled.
    void locationChanged(const QString& location);
    // The stack changed (a page was added or removed).
    void stackChanged();

private:
    struct ResultSlot;
    void complete(quint64 id, std::optional<QVariant> value);
    void notify(RouteChange::Kind kind, const QString& previous);
    RouteEntry recordEntry(RouteEntry entry);

    std::vector<RouteEntry> stack_;
    std::vector<RouteObserver*> observers_;
    std::map<quint64, std::function<bool()>> popGuards_;
    std::map<quint64, std::shared_ptr<ResultSlot>> results_;
    std::map<quint64, QVariant> encodedExtras_;
    std::function<double()> windowWidth_;
    QPointer<QObject> windowWidthOwner_;
    bool windowWidthOwned_ = false;
    RouteExtraCodec codec_;
    quint64 nextId_ = 1;
    // Navigations made while observers or listeners are being told wait
    // here, so everyone hears of them in order once the outer one is done.
    std::deque<RouteChange> pendingChanges_;
    bool notifying_ = false;
};

// Typed form: the value when it is a T, else none.
template <typename T> QCoro::Task<std::optional<T>> pushRouteForResult(AppRouter& router, QString location) {
    const std::optional<QVariant> value = co_await router.pushForResult(location);
    if (value && value->metaType() == QMetaType::fromType<T>()) {
        co_return value->template value<T>();
    }
    co_return std::nullopt;
}

} // namespace velquin
