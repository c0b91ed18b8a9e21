// A stand-in application module for the host's process tests. It records
// what the host hands it in the file named by VELQUIN_FAKE_MODULE_LOG, gives
// no view when VELQUIN_FAKE_MODULE_NO_VIEW is set, and ends the process when
// a later start hands over the link "velquin://quit".
#include "main/app_entry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTimer>

namespace {

void record(const QByteArray& line) {
    QFile log(qEnvironmentVariable("VELQUIN_FAKE_MODULE_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append)) {
        return;
    }
    log.write(line + '\n');
}

int onWindowEvent(void*, QWidget*, QEvent* event) {
    if (event->type() == QEvent::Show) {
        record("shown");
    }
    return 0;
}

void onLink(void*, const char* link) {
    record(QByteArray("link:") + link);
    if (QByteArray(link) == "velquin://quit") {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }
}

} // namespace

extern "C" Q_DECL_EXPORT QWidget* velquinAppEntry(int argc, const char* const* argv,
                                                  const VelquinHostServices* host) {
    QByteArrayList args;
    for (int i = 0; i < argc; ++i) {
        args << argv[i];
    }
    record("args:" + args.join('|'));
    if (qEnvironmentVariableIsSet("VELQUIN_FAKE_MODULE_NO_VIEW")) {
        return nullptr;
    }
    host->setWindowEventHook(host->context, &onWindowEvent, nullptr);
    host->setLinkHandler(host->context, &onLink, nullptr);
    return new QLabel(QStringLiteral("fake module"));
}
