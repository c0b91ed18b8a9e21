#pragma once

// What the Windows host asks of the UI engine's embedding: a view controller
// that owns the engine and its view window, the engine's plug-in registrars,
// its messenger for method channels, a next-frame callback and a font reload.
// The embedding itself lives in the application module's library.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velquin::host::win {

// The description of the module the engine runs, from the folder "data".
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring modulePath;
    std::vector<std::string> entrypointArguments; // UTF-8
};

EngineProject makeEngineProject(const std::wstring& dataFolder, std::vector<std::string> arguments);

class MethodResult {
public:
    virtual ~MethodResult() = default;
    virtual void success(const std::string& text) = 0;
    virtual void notImplemented() = 0;
};

class Messenger {
public:
    using MethodHandler = std::function<void(const std::string& method, MethodResult& result)>;
    virtual ~Messenger() = default;
    // The handler stays installed for the life of the engine.
    virtual void setMethodHandler(const std::string& channel, MethodHandler handler) = 0;
    // Calls a method of the module with one text argument; the answer is not awaited.
    virtual void send(const std::string& channel, const std::string& method, const std::string& argument) = 0;
};

using WindowProcDelegate = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual Messenger* messenger() = 0;
    // Lets a plug-in claim top-level window messages (the close request, a link hand-over).
    virtual void addWindowProcDelegate(WindowProcDelegate delegate) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual PluginRegistrar* registrarForPlugin(const char* name) = 0;
    virtual Messenger* messenger() = 0;
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void reloadSystemFonts() = 0;
};

class ViewController {
public:
    virtual ~ViewController() = default; // shuts the engine down
    virtual Engine* engine() = 0;        // null when the engine failed to start
    virtual HWND viewWindow() = 0;       // null when there is no view
    // Offers a top-level window message; a result means it was claimed.
    virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM) = 0;
    virtual void forceRedraw() = 0;
};

// Loads the module's embedding from the project and creates a view
// controller of the given size, or null when the module cannot be loaded.
ViewController* createViewController(int width, int height, const EngineProject& project);

// The DPI of a monitor (96 when the system cannot tell).
unsigned monitorDpi(HMONITOR monitor);

} // namespace velquin::host::win
