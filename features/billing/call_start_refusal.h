#pragma once

// A call the service refused to start for credits, concurrency or billing:
// the engine's reporter publishes the refusal, and the root's host shows the
// "Call not started" dialog once the app is in front, with the refusal's
// sentence and the one action that helps.

#include "core/models/prepaid_refusal.h"
#include "core/providers/provider_container.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace velquin {

// The pending call-start refusal, if any.
extern const StateProvider<std::optional<PrepaidRefusal>> callStartRefusalProvider;

class CallStartRefusalReporter {
public:
    using UserIdReader = std::function<QCoro::Task<std::optional<QString>>()>;
    CallStartRefusalReporter(std::function<void(const PrepaidRefusal&)> onRefusal, UserIdReader userId = {});
    // True (and the refusal handed on) for a billing refusal, else false.
    bool reportError(std::exception_ptr error) const;

private:
    std::function<void(const PrepaidRefusal&)> onRefusal_;
    UserIdReader userId_;
};

// The engine's reporter for a container: logs the refusal's code and
// publishes it in callStartRefusalProvider.
CallStartRefusalReporter callStartRefusalReporterFor(ProviderContainer& container);

// "Call not started", the refusal's sentence, Close and the refusal's action.
QWidget* buildPrepaidRefusalDialog(QWidget* context, const PrepaidRefusal& refusal);
// Completes when the dialog closes; the action runs after it closed.
QCoro::Task<void> showPrepaidRefusalDialog(QWidget* context, PrepaidRefusal refusal,
                                           std::function<void()> action);

// No visible content: shows a pending refusal when the app is in front and
// a navigator context exists, one dialog at a time; a refusal older than
// ten minutes is dropped unseen.
class CallStartRefusalHost : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxAgeMs = 600000;
    using ContextSupplier = std::function<QWidget*()>;
    using Navigate = std::function<void(const QString& location)>;

    CallStartRefusalHost(ProviderContainer& container, ContextSupplier rootContext, Navigate push,
                         QObject* parent = nullptr);
    bool isShowing() const { return showing_; }
    // The application's lifecycle state as the host knows it.
    void setApplicationState(Qt::ApplicationState state);
    void maybeShow();

private:
    QCoro::Task<void> show(PrepaidRefusal refusal, QWidget* context);

    ProviderContainer& container_;
    ContextSupplier rootContext_;
    Navigate push_;
    std::optional<Qt::ApplicationState> lifecycle_;
    bool showing_ = false;
    ProviderSubscription watch_;
};

} // namespace velquin
