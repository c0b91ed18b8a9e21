/*
 * Runs one mpv instance and brings its events to the application's thread. An mpv thread signals a
 * wake-up, the callback queues a drain on the event loop, and the drain hands each waiting event
 * to onEvent. The state a drain needs sits in Shared, which queued drains hold only weakly, so one
 * that arrives after the handle has gone does nothing.
 */
#include "core/calling/mpv_handle.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include <clocale>
#include <thread>

namespace velquin {

struct MpvHandle::Shared {
    mpv_handle* mpv = nullptr;
    std::function<void(const mpv_event&)> onEvent;

    void drain() {
        while (mpv) {
            // A zero timeout returns at once. One wake-up may stand for several events, so the
            // loop runs until the queue reports none.
            mpv_event* event = mpv_wait_event(mpv, 0);
            if (event->event_id == MPV_EVENT_NONE)
                return;
            if (onEvent)
                onEvent(*event);
        }
    }
};

namespace {

struct WakeupTarget {
    std::weak_ptr<MpvHandle::Shared> shared;
};

void endMpv(mpv_handle* mpv, WakeupTarget* target) {
    // Destroy first, delete second: the target must outlast the mpv instance that was given its
    // address.
    mpv_terminate_destroy(mpv);
    delete target;
}

} // namespace

MpvHandle::MpvHandle(const Options& options, std::function<void(const mpv_event&)> onEvent)
    : d(std::make_shared<Shared>()) {
    d->onEvent = std::move(onEvent);
    // mpv refuses to start under a locale that writes numbers with a comma.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = mpv_create();
    if (!mpv)
        return;
    // Options go in before mpv_initialize, since some of them have no effect afterwards.
    for (const auto& [name, value] : options)
        mpv_set_option_string(mpv, name.constData(), value.constData());
    if (mpv_initialize(mpv) < 0) {
        mpv_terminate_destroy(mpv);
        return;
    }
    d->mpv = mpv;
    // The wake-up target outlives mpv; it is freed with the handle's end.
    auto* target = new WakeupTarget{d};
    mpv_set_wakeup_callback(
        mpv,
        [](void* data) {
            // Any mpv thread: hand the drain to the owner's event loop.
            std::weak_ptr<Shared> weak = static_cast<WakeupTarget*>(data)->shared;
            // The callback must not call back into mpv, so it only queues work.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (auto shared = weak.lock())
                        shared->drain();
                },
                Qt::QueuedConnection);
        },
        target);
    target_ = target;
}

MpvHandle::~MpvHandle() {
    // Cleared first, so a drain that still holds Shared finds no instance to read.
    mpv_handle* mpv = std::exchange(d->mpv, nullptr);
    d->onEvent = nullptr;
    if (!mpv)
        return;
    mpv_set_wakeup_callback(mpv, nullptr, nullptr);
    auto* target = static_cast<WakeupTarget*>(target_);
    // The thread gets copies of both pointers and never touches this object, which may be gone
    // before it finishes.
    if (offThread_)
        std::thread(endMpv, mpv, target).detach();
    else
        endMpv(mpv, target);
}

MpvHandle::Options MpvHandle::audioOnly(const QByteArray& audioOutput) {
    Options options = {
        {"config", "no"},
        {"terminal", "no"},
        {"video", "no"},
        {"audio-display", "no"},
        {"input-default-bindings", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"idle", "yes"},
    };
    if (!audioOutput.isEmpty())
        options.emplace_back("ao", audioOutput);
    return options;
}

mpv_handle* MpvHandle::handle() const {
    return d->mpv;
}

} // namespace velquin
