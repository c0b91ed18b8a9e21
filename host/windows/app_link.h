#pragma once

// The link hand-over between two starts: the second sends its command-line
// link to the first's window as WM_COPYDATA; the first's deep-link plug-in
// claims that message and hands the link to the module.

#include "host/windows/engine_embedding.h"

#include <windows.h>

#include <string>

namespace velquin::host::win {

inline constexpr ULONG_PTR kAppLinkCopyDataTag = 0x564C4E4B; // "VLNK"

// Sends the link of this process's command line (possibly empty) to window.
bool SendAppLink(HWND window);

// The link a WM_COPYDATA message carries, when it is a hand-over.
std::optional<std::string> appLinkFromCopyData(LPARAM lparam);

// Registers the deep-link plug-in: claims hand-overs and forwards them on the
// channel "velquin/app_links" as method "onAppLink".
void registerDeepLinkPlugin(PluginRegistrar* registrar);

} // namespace velquin::host::win
