#include "host/windows/host_window.h"

#include "host/native_plugins.h"
#include "host/windows/app_link.h"
#include "host/windows/recorder_access.h"

#include <string>

namespace velquin::host::win {

namespace {

using RegisterPluginFn = void (*)(PluginRegistrar* registrar);

// A plug-in other than the built-in deep links comes from its own library
// next to the program, which exports its registration function.
void registerFromLibrary(std::string_view name, PluginRegistrar* registrar) {
    std::wstring file(name.begin(), name.end());
    file += L"_plugin.dll";
    HMODULE library = LoadLibraryW(file.c_str());
    if (!library) {
        OutputDebugStringW((L"Velquin: no plug-in library " + file + L"\n").c_str());
        return;
    }
    if (auto registerPlugin = reinterpret_cast<RegisterPluginFn>(
            reinterpret_cast<void*>(GetProcAddress(library, "VelquinPluginRegisterWithRegistrar")))) {
        registerPlugin(registrar);
    }
}

} // namespace

HostWindow::HostWindow(EngineProject project) : project_(std::move(project)) {}

HostWindow::~HostWindow() {
    viewController_.reset();
}

void RegisterNativePlugins(Engine* engine) {
    registerNativePlugins([engine](const NativePlugin& plugin, PluginSource) {
        const std::string name(plugin.name);
        PluginRegistrar* registrar = engine->registrarForPlugin(name.c_str());
        if (!registrar) {
            return;
        }
        if (plugin.name == "deep_links") {
            registerDeepLinkPlugin(registrar);
        } else if (plugin.name == "crash_reporting") {
            // Only the registrar is obtained; the reporter needs no native part.
        } else {
            registerFromLibrary(plugin.name, registrar);
        }
    });
}

bool HostWindow::OnCreate() {
    if (!Win32Window::OnCreate()) {
        return false;
    }
    const RECT frame = ClientArea();
    viewController_.reset();
    viewController_.reset(createViewController(frame.right - frame.left, frame.bottom - frame.top, project_));
    if (!viewController_ || !viewController_->engine() || !viewController_->viewWindow()) {
        return false;
    }
    RegisterNativePlugins(viewController_->engine());
    RegisterRecorderAccessChannel(viewController_->engine()->messenger());
    SetChildWindow(viewController_->viewWindow());
    viewController_->engine()->setNextFrameCallback([this] { Show(); });
    // A frame is pending even when the first one was done before the callback was set.
    viewController_->forceRedraw();
    return true;
}

void HostWindow::OnDestroy() {
    if (viewController_) {
        viewController_.reset();
    }
    Win32Window::OnDestroy();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (viewController_) {
        if (std::optional<LRESULT> result =
                viewController_->handleTopLevelWindowProc(window, message, wparam, lparam)) {
            return *result;
        }
    }
    if (message == WM_FONTCHANGE && viewController_) {
        viewController_->engine()->reloadSystemFonts();
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

} // namespace velquin::host::win
