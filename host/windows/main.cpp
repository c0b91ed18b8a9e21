// The Windows Velquin program: one instance per user (a second start hands
// its link to the first window and ends), the main window with the engine,
// and the message loop until the module ends the process.
#include "host/window_placement.h"
#include "host/windows/app_link.h"
#include "host/windows/command_line.h"
#include "host/windows/host_window.h"

#include <windows.h>

#include <objbase.h>

using namespace velquin::host;
using namespace velquin::host::win;

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // Hidden windows count: a first instance hidden in the tray is found too.
    if (HWND running = FindWindowW(kWindowClassName, L"Velquin")) {
        SendAppLink(running);
        ShowWindow(running, SW_RESTORE);
        SetWindowPos(running, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
        SetForegroundWindow(running);
        return 0;
    }

    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        OpenDebugConsole();
    }
    // Ignored on failure: the microphone checks then answer "unavailable".
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = makeEngineProject(L"data", ReadCommandLineArguments());
    HostWindow window(project);
    if (!window.Create(L"Velquin", {kWindowX, kWindowY}, {kWindowWidth, kWindowHeight})) {
        window.Destroy();
        return 1;
    }
    // Destroying the window does not end the loop; the module ends the process.
    window.SetQuitOnClose(false);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return 0; // the window's destruction releases the engine and the class
}
