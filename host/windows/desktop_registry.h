#pragma once

// The Windows desktop integration, per user: the link scheme and start at
// login. Each answers false on any failure.

#include <string>

namespace velquin::host::win {

// The full path of the running executable; empty on failure.
std::wstring runningExecutablePath();

bool registerWindowsDeepLinkScheme(const std::wstring& displayName, const std::wstring& scheme);
bool enableWindowsLaunchAtLogin();
// False when the value does not exist.
bool disableWindowsLaunchAtLogin();

} // namespace velquin::host::win
