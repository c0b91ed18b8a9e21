#pragma once

#include <functional>

namespace velquin {

// Opens this process's Secret Service session on a thread of its own, which
// then stays to deliver the service's signals. libsecret's password calls,
// and so qtkeychain's, share one connection, made with its session by the
// first of them: the thread makes that first call, a lookup that matches
// nothing. settled runs on the thread once the session is open or could not
// be opened. Free of Qt: the host calls it before its application exists.
void openSecretServiceSessionOnItsOwnThread(std::function<void()> settled);

// Whether qtkeychain keeps secrets in the Secret Service here: on a KDE
// desktop it keeps to KDE's wallet.
bool keychainIsSecretService();

} // namespace velquin
