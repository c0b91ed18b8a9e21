#pragma once

// The per-user registry rows of the Windows desktop integration: the link
// scheme and start at login. Toolkit-free, so the Windows host writes them
// and the tests read them.

#include <optional>
#include <string>
#include <vector>

namespace velquin::host {

struct RegistryRow {
    std::wstring key;  // below HKEY_CURRENT_USER
    std::wstring name; // empty for the default value
    std::wstring data; // a string value

    bool operator==(const RegistryRow&) const = default;
};

// The program in double quotes; none for a path that cannot be quoted (a
// double quote or a control character in it, or an empty path).
std::optional<std::wstring> quotedProgram(const std::wstring& program);

// The four rows of the scheme, in writing order; none for a scheme that is
// not a plain URL scheme or a program that cannot be quoted.
std::optional<std::vector<RegistryRow>>
schemeRegistryRows(const std::wstring& displayName, const std::wstring& scheme, const std::wstring& program);

inline const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline const std::wstring kRunValueName = L"Velquin";

// The start-at-login value: the quoted program, so that a path with spaces
// never starts another program.
std::optional<RegistryRow> launchAtLoginRow(const std::wstring& program);

} // namespace velquin::host
