#pragma once

#include <memory>

namespace velquin::testing {

// Watches the session bus, as a monitor, for the Secret Service sessions that
// any client opens, and the searches for items it makes, while it lives.
class SecretServiceSessionCounter {
public:
    SecretServiceSessionCounter();
    ~SecretServiceSessionCounter();
    SecretServiceSessionCounter(const SecretServiceSessionCounter&) = delete;
    SecretServiceSessionCounter& operator=(const SecretServiceSessionCounter&) = delete;

    // False where the bus refused the monitor.
    bool watching() const;
    // The sessions asked for so far, once every message sent before this call reached the monitor.
    int opened() const;
    // The item searches asked for so far (each read of a key is one), the same way.
    int searched() const;

    struct State;

private:
    // Returns once every message sent before the call reached the monitor.
    void caughtUp() const;

    std::unique_ptr<State> state_;
};

} // namespace velquin::testing
