/*
 * Starts the meeting recorder or an AI call through hooks that other features install in one
 * shared set. A missing recorder or call hook throws, while a missing microphone check counts as
 * allowed.
 */
#include "core/navigation/quick_action.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace velquin {

namespace {
QuickActionHooks& hooks() {
    static QuickActionHooks h;
    return h;
}
} // namespace

void setQuickActionHooks(QuickActionHooks h) {
    hooks() = std::move(h);
}

void editQuickActionHooks(const std::function<void(QuickActionHooks&)>& edit) {
    edit(hooks());
}

QCoro::Task<void> startStandaloneQuickAction(QWidget* context, bool meetingRecorder) {
    // The hooks are copied so that the functions being awaited stay alive and unchanged if the
    // shared set is edited while this coroutine is suspended.
    const QuickActionHooks h = hooks();
    if (meetingRecorder) {
        if (!h.startMeetingRecorder) {
            throw std::runtime_error("the meeting recorder is not available");
        }
        co_await h.startMeetingRecorder(context);
        co_return;
    }
    QPointer<QWidget> guard(context);
    bool allowed = true;
    if (h.microphoneCheck) {
        allowed = co_await h.microphoneCheck(context);
    }
    // The screen may have closed during the check: then no call.
    if (!allowed || !guard) {
        co_return;
    }
    if (!h.callInternalAi) {
        throw std::runtime_error("calls to the AI are not available");
    }
    co_await h.callInternalAi();
}

} // namespace velquin
