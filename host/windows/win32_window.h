#pragma once

// A top-level window of the class VELQUIN_HOST_WINDOW: created at a DPI-scaled
// place, its title bar following the user's light or dark app mode, one child
// window filling its client area.

#include <windows.h>

namespace velquin::host::win {

inline constexpr const wchar_t* kWindowClassName = L"VELQUIN_HOST_WINDOW";
inline constexpr int kIconResource = 101;

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window (hidden) and runs OnCreate; false when either fails.
    bool Create(const wchar_t* title, Point origin, Size size);
    void Destroy();
    void Show();
    void SetChildWindow(HWND child);
    RECT ClientArea() const;
    void SetQuitOnClose(bool quitOnClose) { quitOnClose_ = quitOnClose; }
    HWND handle() const { return window_; }

    // Reads "AppsUseLightTheme" and sets the dark title bar to match; a
    // failed read leaves the title bar as it is.
    static void ApplySystemTheme(HWND window);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnCreate() { return true; }
    virtual void OnDestroy() {}

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static Win32Window* FromHandle(HWND window);
    void DestroyBase();

    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
};

} // namespace velquin::host::win
