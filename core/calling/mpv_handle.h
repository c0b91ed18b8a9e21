#pragma once

// One libmpv instance for the players of the media module: options set
// before it starts, its events drained on the thread that made it, and an
// end that can run off that thread (mpv_terminate_destroy may wait on the
// network).

#include <QByteArray>

#include <mpv/client.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace velquin {

class MpvHandle {
public:
    using Options = std::vector<std::pair<QByteArray, QByteArray>>;

    // Null handle() when mpv does not start. onEvent sees every event.
    MpvHandle(const Options& options, std::function<void(const mpv_event&)> onEvent);
    ~MpvHandle();
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;

    // A player of sound alone: no video, no configuration, scripts or
    // downloads of its own; audioOutput is mpv's "ao" (empty is mpv's choice).
    static Options audioOnly(const QByteArray& audioOutput);

    mpv_handle* handle() const;
    // The end runs on a thread of its own instead of the caller's.
    void setDestroyOffThread(bool offThread) { offThread_ = offThread; }

    struct Shared;

private:
    std::shared_ptr<Shared> d;
    void* target_ = nullptr;
    bool offThread_ = false;
};

} // namespace velquin
