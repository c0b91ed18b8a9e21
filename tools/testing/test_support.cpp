#include "tools/testing/test_support.h"

#include <QEventLoop>
#include <QThread>

namespace velquin::testing {

bool waitUntil(const std::function<bool()>& pred, int realMs) {
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > realMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(500);
    }
    return true;
}

} // namespace velquin::testing
