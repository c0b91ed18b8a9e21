#pragma once

#include <QUrl>

#include <functional>

namespace velquin {

// Opens a location in the system browser; true when the platform took it.
using BrowserOpener = std::function<bool(const QUrl&)>;

// The platform's opener (QDesktopServices).
BrowserOpener systemBrowserOpener();

// Only https locations go to the browser; plain http only to this machine's
// loopback address, where the sign-in listener lives.
bool isAllowedBrowserUrl(const QUrl& url);

// Opens url through opener when it is allowed; false otherwise.
bool openInBrowser(const QUrl& url, const BrowserOpener& opener);

} // namespace velquin
