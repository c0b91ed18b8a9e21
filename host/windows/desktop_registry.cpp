#include "host/windows/desktop_registry.h"

#include "host/desktop_registry_rows.h"

#include <windows.h>

#include <vector>

namespace velquin::host::win {

namespace {

bool writeRow(const RegistryRow& row) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, row.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD bytes = static_cast<DWORD>((row.data.size() + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key, row.name.empty() ? nullptr : row.name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(row.data.c_str()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

std::wstring runningExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            return std::wstring(buffer.data(), n);
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool registerWindowsDeepLinkScheme(const std::wstring& displayName, const std::wstring& scheme) {
    const auto rows = schemeRegistryRows(displayName, scheme, runningExecutablePath());
    if (!rows) {
        return false;
    }
    for (const RegistryRow& row : *rows) {
        if (!writeRow(row)) {
            return false;
        }
    }
    return true;
}

bool enableWindowsLaunchAtLogin() {
    const auto row = launchAtLoginRow(runningExecutablePath());
    return row && writeRow(*row);
}

bool disableWindowsLaunchAtLogin() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS status = RegDeleteValueW(key, kRunValueName.c_str());
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace velquin::host::win
