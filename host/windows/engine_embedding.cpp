#include "host/windows/engine_embedding.h"

namespace velquin::host::win {

namespace {

using CreateViewControllerFn = ViewController* (*)(int width, int height, const EngineProject* project);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

std::wstring inData(const std::wstring& folder, const wchar_t* name) {
    return folder + L"\\" + name;
}

} // namespace

EngineProject makeEngineProject(const std::wstring& dataFolder, std::vector<std::string> arguments) {
    EngineProject project;
    project.assetsPath = inData(dataFolder, L"assets");
    project.icuDataPath = inData(dataFolder, L"icudtl.dat");
    project.modulePath = inData(dataFolder, L"app.so");
    project.entrypointArguments = std::move(arguments);
    return project;
}

ViewController* createViewController(int width, int height, const EngineProject& project) {
    // The module stays loaded for the life of the process.
    HMODULE module = LoadLibraryW(project.modulePath.c_str());
    if (!module) {
        return nullptr;
    }
    auto create = reinterpret_cast<CreateViewControllerFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "velquinCreateViewController")));
    return create ? create(width, height, &project) : nullptr;
}

unsigned monitorDpi(HMONITOR monitor) {
    unsigned dpi = 96;
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto get = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0;
        UINT y = 0;
        if (get && SUCCEEDED(get(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y)) && x != 0) {
            dpi = x;
        }
        FreeLibrary(shcore);
    }
    return dpi;
}

} // namespace velquin::host::win
