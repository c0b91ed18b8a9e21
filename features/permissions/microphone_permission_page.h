#pragma once

// The one pre-call microphone check: every start of a phone or AI call asks
// it with the kind of call and goes on only when it answers true.

#include <QString>

#include <qcoro/qcorotask.h>

namespace velquin {

enum class MicrophonePermissionContext {
    // A call the user places: contacts, a text-message thread, the keypad,
    // and the test calls of a job draft or a receptionist.
    phoneCall,
    // A call to the assistant: the quick action, the actions page's guide,
    // the build workspace, an AI contact that speaks with the AI.
    aiCall,
    // An AI contact of any other type (a recording).
    voiceMemo,
};

// "MicrophonePermissionContext." followed by the value's name.
QString toString(MicrophonePermissionContext context);

// True when the call may start. This desktop grants programs the microphone
// without asking, so the answer is true at once (the caller goes on in the
// same turn) and nothing is shown, asked or stored.
QCoro::Task<bool> ensureMicrophonePermission(MicrophonePermissionContext context);

// Makes the check the quick action's microphone check (a call to the AI).
void installMicrophonePermissionCheck();

} // namespace velquin
