#pragma once

// The main window on Windows: starts the engine with the project, registers
// the native plug-ins and the channel "velquin/recorder_access", embeds the
// engine's view and shows itself when the first frame is drawn. Every
// message is offered to the engine first.

#include "host/windows/engine_embedding.h"
#include "host/windows/win32_window.h"

#include <memory>

namespace velquin::host::win {

class HostWindow : public Win32Window {
public:
    explicit HostWindow(EngineProject project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnCreate() override;
    void OnDestroy() override;

private:
    EngineProject project_;
    std::unique_ptr<ViewController> viewController_;
};

// Registers every native plug-in with the engine, in the fixed order.
void RegisterNativePlugins(Engine* engine);

} // namespace velquin::host::win
