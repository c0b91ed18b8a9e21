#pragma once

// The quick-action menu's recorder and live-AI entries started outside any
// screen: the meeting recorder, or a call to the AI after the microphone check.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace velquin {

struct QuickActionHooks {
    // Starts the meeting recorder from the context.
    std::function<QCoro::Task<void>(QWidget* context)> startMeetingRecorder;
    // The pre-call microphone check for a call to the AI; true when allowed.
    // The desktop allows without asking when none is installed.
    std::function<QCoro::Task<bool>(QWidget* context)> microphoneCheck;
    // Places a call to the AI with an empty caller id.
    std::function<QCoro::Task<void>()> callInternalAi;
};

// Installed by the features that own the recorder and the calling engine.
void setQuickActionHooks(QuickActionHooks hooks);
// Changes some hooks and keeps the others (each owner installs its own).
void editQuickActionHooks(const std::function<void(QuickActionHooks&)>& edit);

// Failures reach the caller (which clears its busy mark and shows them); an
// action whose owner is not installed fails instead of doing nothing.
QCoro::Task<void> startStandaloneQuickAction(QWidget* context, bool meetingRecorder);

} // namespace velquin
