/*
 * Answers every microphone check with a coroutine that is done at once with true, gives each kind
 * of call a text name, and hooks the same check into the quick action.
 */
#include "features/permissions/microphone_permission_page.h"

#include "core/navigation/quick_action.h"

namespace velquin {

QString toString(MicrophonePermissionContext context) {
    switch (context) {
    case MicrophonePermissionContext::phoneCall:
        return QStringLiteral("MicrophonePermissionContext.phoneCall");
    case MicrophonePermissionContext::aiCall:
        return QStringLiteral("MicrophonePermissionContext.aiCall");
    case MicrophonePermissionContext::voiceMemo:
        return QStringLiteral("MicrophonePermissionContext.voiceMemo");
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when a
    // new kind lacks a case.
    return QStringLiteral("MicrophonePermissionContext.unknown");
}

QCoro::Task<bool> ensureMicrophonePermission(MicrophonePermissionContext) {
    co_return true;
}

void installMicrophonePermissionCheck() {
    editQuickActionHooks([](QuickActionHooks& hooks) {
        hooks.microphoneCheck = [](QWidget*) {
            return ensureMicrophonePermission(MicrophonePermissionContext::aiCall);
        };
    });
}

} // namespace velquin
