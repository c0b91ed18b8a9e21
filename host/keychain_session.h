#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace velquin::host {

// The keychain's (Secret Service's) session of this process, opened from the
// first line of main on a thread of its own: its key exchange runs while Qt
// and the application module load, and the module's first keychain request
// finds it open. None on a desktop whose keychain is not the Secret Service.
class KeychainSession {
public:
    KeychainSession();
    KeychainSession(const KeychainSession&) = delete;
    KeychainSession& operator=(const KeychainSession&) = delete;

    // Whether a session is being opened.
    bool opening() const { return state_ != nullptr; }
    // done runs once, on the application's thread, when the session is open
    // or could not be opened: at once when that is so already and the call
    // is made on that thread. Called once the application exists.
    void whenSettled(std::function<void()> done);

private:
    struct State {
        std::mutex mutex;
        bool settled = false;
        std::vector<std::function<void()>> waiting;
    };
    static void post(std::function<void()> done);

    std::shared_ptr<State> state_;
};

} // namespace velquin::host
