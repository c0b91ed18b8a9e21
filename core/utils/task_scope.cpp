/*
 * Lets an owner end the tasks it started. The scope and its guards share one State, so a guard can
 * still be asked after the scope is destroyed. Disposal clears the active flag and cancels the
 * token; from then on guards read false and failed() drops errors instead of logging them.
 */
#include "core/utils/task_scope.h"

#include "core/logging/dev_log.h"

namespace velquin {

namespace {
const QString kTag = QStringLiteral("TaskScope");
}

struct TaskScope::State {
    QString name;
    CancelTokenPtr token = CancelToken::create();
    bool active = true;
    // Disposal does not reset this, so cancelled tasks stay counted until ended() is called for
    // them.
    int running = 0;
};

TaskScope::Guard::operator bool() const {
    return state_ && state_->active;
}

CancelTokenPtr TaskScope::Guard::token() const {
    return state_ ? state_->token : nullptr;
}

TaskScope::TaskScope(QString name) : state_(std::make_shared<State>()) {
    state_->name = std::move(name);
}

TaskScope::~TaskScope() {
    dispose();
}

// Only the first call acts: the destructor's call after an explicit dispose returns early, and the
// first reason stands.
void TaskScope::dispose(const QString& reason) {
    if (!state_->active) {
        return;
    }
    // The guard is false before the abort can resume anything.
    state_->active = false;
    state_->token->cancel(reason);
}

bool TaskScope::isActive() const {
    return state_->active;
}

TaskScope::Guard TaskScope::guard() const {
    return Guard(state_);
}

CancelTokenPtr TaskScope::token() const {
    return state_->token;
}

int TaskScope::running() const {
    return state_->running;
}

void TaskScope::begun(const Guard& guard) {
    ++guard.state_->running;
}

void TaskScope::ended(const Guard& guard) {
    --guard.state_->running;
}

void TaskScope::failed(const Guard& guard, std::exception_ptr error) {
    if (!guard) {
        return; // ended by the scope's own cancellation
    }
    devWarn(QStringLiteral("Scoped task failed"), kTag, LogError::of(error),
            {{QStringLiteral("scope"), guard.state_->name}});
}

namespace task_scope_detail {

void logDetachedFailure(const QString& what, std::exception_ptr error) {
    devWarn(QStringLiteral("Detached task failed"), kTag, LogError::of(error),
            {{QStringLiteral("task"), what}});
}

} // namespace task_scope_detail

} // namespace velquin
