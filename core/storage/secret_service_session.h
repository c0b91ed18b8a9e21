#pragma once

#include <memory>

namespace velquin {

class Completion;

// The desktop's Secret Service opens each process's session with a key
// exchange: some 10-20 ms of round trips and arithmetic on the thread that
// asks first. Started at launch, it runs on a thread of its own, which then
// delivers the service's signals for the life of the process; secure storage
// waits for it (briefly) before its first request, so that request finds the
// session open. Not started where the keychain is not the Secret Service
// (KDE's wallet).
void openSecretServiceSessionEarly();

// The session is opened elsewhere in the process (the host opens it from its
// first line): secure storage waits for the returned completion, which the
// caller finishes once the session has settled.
std::shared_ptr<Completion> secretServiceSessionOpenedElsewhere();

// Done once the session is open or could not be opened; none while never started.
std::shared_ptr<Completion> secretServiceSessionOpening();

// Drops the process's Secret Service connection and the launch session, as
// before the first request; for tests.
void resetSecretServiceSessionForTesting();

} // namespace velquin
