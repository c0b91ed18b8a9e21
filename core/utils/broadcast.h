#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velquin {

// A broadcast of values: a listener sees what is added after it listened. A
// listener may cancel itself, or add listeners, while it is called.
template <typename T> class Broadcast {
public:
    using Listener = std::function<void(const T&)>;
    quint64 listen(Listener listener) {
        const quint64 id = nextId_++;
        listeners_.emplace_back(id, std::make_shared<Listener>(std::move(listener)));
        return id;
    }
    void cancel(quint64 id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }
    void add(const T& value) {
        if (closed_) {
            return;
        }
        const auto copy = listeners_;
        for (const auto& entry : copy) {
            // One cancelled by an earlier listener of this value is not called.
            const quint64 id = entry.first;
            if (closed_ || std::none_of(listeners_.begin(), listeners_.end(),
                                        [id](const auto& e) { return e.first == id; })) {
                continue;
            }
            (*entry.second)(value);
        }
    }
    void close() {
        closed_ = true;
        listeners_.clear();
    }
    bool isClosed() const { return closed_; }

private:
    std::vector<std::pair<quint64, std::shared_ptr<Listener>>> listeners_;
    quint64 nextId_ = 1;
    bool closed_ = false;
};

} // namespace velquin
