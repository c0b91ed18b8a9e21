#include "host/windows/app_link.h"

#include "host/command_line.h"
#include "host/windows/command_line.h"

namespace velquin::host::win {

namespace {

constexpr DWORD kMaxLinkBytes = 64 * 1024;
constexpr const char* kAppLinkChannel = "velquin/app_links";

} // namespace

bool SendAppLink(HWND window) {
    const std::string link = commandLineLink(ReadCommandLineArguments());
    COPYDATASTRUCT data{};
    data.dwData = kAppLinkCopyDataTag;
    data.cbData = static_cast<DWORD>(link.size());
    data.lpData = const_cast<char*>(link.data());
    DWORD_PTR answer = 0;
    // Bounded: a hung first instance must not hang the second start.
    return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                               3000, &answer) != 0 &&
           answer == TRUE;
}

std::optional<std::string> appLinkFromCopyData(LPARAM lparam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (!data || data->dwData != kAppLinkCopyDataTag || data->cbData > kMaxLinkBytes ||
        (data->cbData > 0 && !data->lpData)) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(data->lpData), data->cbData);
}

void registerDeepLinkPlugin(PluginRegistrar* registrar) {
    Messenger* messenger = registrar->messenger();
    registrar->addWindowProcDelegate(
        [messenger](HWND, UINT message, WPARAM, LPARAM lparam) -> std::optional<LRESULT> {
            if (message != WM_COPYDATA) {
                return std::nullopt;
            }
            const std::optional<std::string> link = appLinkFromCopyData(lparam);
            if (!link) {
                return std::nullopt;
            }
            messenger->send(kAppLinkChannel, "onAppLink", *link);
            return TRUE;
        });
}

} // namespace velquin::host::win
