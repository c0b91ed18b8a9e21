#include "host/windows/win32_window.h"

#include "host/title_bar_theme.h"
#include "host/window_placement.h"
#include "host/windows/engine_embedding.h"

#include <dwmapi.h>

#include <cstdint>
#include <optional>

namespace velquin::host::win {

namespace {

constexpr DWORD kDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

int g_windowCount = 0;
bool g_classRegistered = false;

void registerWindowClass(WNDPROC proc) {
    if (g_classRegistered) {
        return;
    }
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass); // a failure shows as a failed CreateWindow
    g_classRegistered = true;
}

void unregisterWindowClass() {
    UnregisterClassW(kWindowClassName, nullptr);
    g_classRegistered = false;
}

void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) {
        return;
    }
    using EnableFn = BOOL(WINAPI*)(HWND);
    if (auto enable = reinterpret_cast<EnableFn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")))) {
        enable(window);
    }
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window() {
    ++g_windowCount;
}

Win32Window::~Win32Window() {
    --g_windowCount;
    DestroyBase();
}

bool Win32Window::Create(const wchar_t* title, Point origin, Size size) {
    Destroy();
    registerWindowClass(&Win32Window::WndProc);

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    DeviceRect rect = scaleForDpi(origin.x, origin.y, size.width, size.height, monitorDpi(monitor));
    // Inside the monitor's work area: a 1280-wide screen shows the whole window.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info)) {
        rect =
            fitInto(rect, DeviceRect{info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
                                     info.rcWork.bottom - info.rcWork.top});
    }
    HWND window = CreateWindowExW(0, kWindowClassName, title, WS_OVERLAPPEDWINDOW, rect.x, rect.y, rect.width,
                                  rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) {
        return false;
    }
    ApplySystemTheme(window);
    return OnCreate();
}

void Win32Window::ApplySystemTheme(HWND window) {
    DWORD value = 0;
    DWORD bytes = sizeof(value);
    std::optional<std::uint32_t> read;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr,
                     &value, &bytes) == ERROR_SUCCESS) {
        read = value;
    }
    const TitleBarTheme theme = themeFromAppsUseLightTheme(read);
    if (theme == TitleBarTheme::Unchanged) {
        return;
    }
    const BOOL dark = theme == TitleBarTheme::Dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kDarkModeAttribute, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->window_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (Win32Window* self = FromHandle(window)) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Window* Win32Window::FromHandle(HWND window) {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        window_ = nullptr;
        Destroy();
        if (quitOnClose_) {
            PostQuitMessage(0);
        }
        return 0;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (child_) {
            const RECT area = ClientArea();
            MoveWindow(child_, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (child_) {
            SetFocus(child_);
        }
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_ ? window_ : window, message, wparam, lparam);
}

void Win32Window::Destroy() {
    OnDestroy();
    DestroyBase();
}

void Win32Window::DestroyBase() {
    if (window_) {
        HWND window = window_;
        window_ = nullptr;
        DestroyWindow(window);
    }
    if (g_windowCount == 0) {
        unregisterWindowClass();
    }
}

void Win32Window::Show() {
    ShowWindow(window_, SW_SHOWNORMAL);
}

void Win32Window::SetChildWindow(HWND child) {
    child_ = child;
    SetParent(child, window_);
    const RECT area = ClientArea();
    MoveWindow(child, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(child);
}

RECT Win32Window::ClientArea() const {
    RECT area{};
    GetClientRect(window_, &area);
    return area;
}

} // namespace velquin::host::win
