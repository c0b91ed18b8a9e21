/*
 * Builds the registry rows as plain data and leaves the writing to the caller. Both row builders
 * pass the program through quotedProgram first and give nothing when it refuses, so a caller gets
 * a complete result or none.
 */
#include "host/desktop_registry_rows.h"

namespace velquin::host {

namespace {

// The scheme becomes part of a key path, so a backslash, which would open a further key level,
// must not pass. Capitals are refused too.
bool plainScheme(const std::wstring& scheme) {
    if (scheme.empty() || scheme.size() > 32 || !(scheme[0] >= L'a' && scheme[0] <= L'z')) {
        return false;
    }
    for (const wchar_t c : scheme) {
        const bool ok =
            (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::wstring> quotedProgram(const std::wstring& program) {
    if (program.empty()) {
        return std::nullopt;
    }
    for (const wchar_t c : program) {
        // A quote inside the path would end the quoted part early and turn the rest into
        // arguments.
        if (c == L'"' || c < 0x20 || c == 0x7f) {
            return std::nullopt;
        }
    }
    return L"\"" + program + L"\"";
}

std::optional<std::vector<RegistryRow>>
schemeRegistryRows(const std::wstring& displayName, const std::wstring& scheme, const std::wstring& program) {
    const std::optional<std::wstring> quoted = quotedProgram(program);
    if (!quoted || !plainScheme(scheme)) {
        return std::nullopt;
    }
    const std::wstring key = L"Software\\Classes\\" + scheme;
    // For C:\v.exe the command row holds "C:\v.exe" "%1", where Windows puts the link in place of
    // %1. The icon row keeps the path unquoted, followed by the icon index.
    return std::vector<RegistryRow>{
        {key, L"", L"URL:" + displayName},
        {key, L"URL Protocol", L""},
        {key + L"\\DefaultIcon", L"", program + L",0"},
        {key + L"\\shell\\open\\command", L"", *quoted + L" \"%1\""},
    };
}

std::optional<RegistryRow> launchAtLoginRow(const std::wstring& program) {
    const std::optional<std::wstring> quoted = quotedProgram(program);
    if (!quoted) {
        return std::nullopt;
    }
    return RegistryRow{kRunKey, kRunValueName, *quoted};
}

} // namespace velquin::host
