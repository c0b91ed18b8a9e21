/*
 * Answers microphone questions by racing a worker thread against a timer. Both bring their result
 * to one shared PendingQuestion on the UI thread, where the first to arrive sends the reply and
 * the other is dropped.
 */
#include "host/recorder_access_channel.h"

#include <QCoreApplication>
#include <QTimer>

#include <thread>

namespace velquin::host {

namespace {

struct PendingQuestion {
    bool answered = false; // touched on the UI thread only
    RecorderAccessChannel::Reply reply;

    void answer(MicrophoneAnswer value) {
        if (answered) {
            return;
        }
        answered = true;
        reply(RecorderAccessChannel::Status::Success, QString::fromLatin1(microphoneAnswerText(value)));
    }
};

} // namespace

RecorderAccessChannel::RecorderAccessChannel(BackendFactory factory, int boundMs, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), boundMs_(boundMs) {}

void RecorderAccessChannel::call(const QString& method, const QVariant& arguments, Reply reply) {
    Q_UNUSED(arguments);
    bool test = false;
    if (method == QLatin1String("testMicrophone")) {
        test = true;
    } else if (method != QLatin1String("microphoneAuthorization")) {
        // An unknown method is answered at once, before any timer or thread exists.
        reply(Status::NotImplemented, QVariant());
        return;
    }
    auto pending = std::make_shared<PendingQuestion>();
    pending->reply = std::move(reply);
    // Bound to this object: if it is destroyed first, the timer never fires and only the worker
    // can still answer.
    QTimer::singleShot(boundMs_, this, [pending] { pending->answer(MicrophoneAnswer::Unavailable); });

    // The answer is posted to the UI thread; the caller's reply is answered
    // even when this object is gone by then.
    std::thread([pending, factory = factory_, test] {
        // The factory runs on the worker thread through a copy, so this object may already be
        // gone.
        std::unique_ptr<MicrophoneBackend> backend = factory();
        const MicrophoneAnswer answer =
            backend ? checkMicrophoneAccess(*backend, test) : MicrophoneAnswer::Unavailable;
        // Destroyed here so that the backend's whole life stays on the worker thread.
        backend.reset();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [pending, answer] { pending->answer(answer); }, Qt::QueuedConnection);
        }
    }).detach();
}

} // namespace velquin::host
