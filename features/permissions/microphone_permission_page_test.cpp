#include "features/permissions/microphone_permission_page.h"

#include "core/navigation/quick_action.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace velquin;

namespace {

QCoro::Task<void> ask(MicrophonePermissionContext context, std::optional<bool>* answer) {
    *answer = co_await ensureMicrophonePermission(context);
}

TEST(MicrophonePermissionTest, EveryContextIsAllowedAtOnceWithoutAsking) {
    const std::pair<MicrophonePermissionContext, const char*> contexts[] = {
        {MicrophonePermissionContext::phoneCall, "MicrophonePermissionContext.phoneCall"},
        {MicrophonePermissionContext::aiCall, "MicrophonePermissionContext.aiCall"},
        {MicrophonePermissionContext::voiceMemo, "MicrophonePermissionContext.voiceMemo"},
    };
    for (const auto& [context, name] : contexts) {
        std::optional<bool> answer;
        auto running = ask(context, &answer);
        // No event loop has run: the caller goes on in the same turn.
        EXPECT_EQ(answer, std::optional<bool>(true)) << name;
        EXPECT_EQ(toString(context), QString::fromLatin1(name));
    }
}

// The quick action's call to the AI starts in the same turn once the check
// is installed, and installing it keeps the hooks other owners installed.
TEST(MicrophonePermissionTest, InstalledAsTheQuickActionsCheck) {
    int calls = 0;
    QuickActionHooks hooks;
    hooks.callInternalAi = [&calls]() -> QCoro::Task<void> {
        ++calls;
        co_return;
    };
    hooks.microphoneCheck = [](QWidget*) -> QCoro::Task<bool> { co_return false; };
    setQuickActionHooks(hooks);
    QWidget context;
    {
        auto refused = startStandaloneQuickAction(&context, false);
        EXPECT_EQ(calls, 0) << "the check before it refused";
    }
    installMicrophonePermissionCheck();
    {
        auto started = startStandaloneQuickAction(&context, false);
        EXPECT_EQ(calls, 1);
    }
    setQuickActionHooks({});
}

} // namespace
