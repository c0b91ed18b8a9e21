// The Velquin program: keeps one instance per user, opens the main window,
// loads the application module into it and serves the module's native
// services until the module ends the process.
#include "host/color_scheme_watcher.h"
#include "host/command_line.h"
#include "host/gst_microphone_backend.h"
#include "host/host_services.h"
#include "host/host_window.h"
#include "host/keychain_session.h"
#include "host/module_loader.h"
#include "host/recorder_access_channel.h"
#include "host/single_instance.h"
#include "host/title_bar_theme.h"

#include <QApplication>
#include <QLibrary>

#include <fontconfig/fontconfig.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace velquin::host;

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // The window's work is done on one thread; an arena for each of the
    // other threads (media, fonts, the pool) would keep freed memory of its
    // own. Set before the first thread starts.
    mallopt(M_ARENA_MAX, 2);
#endif
    // fontconfig reads its configuration and font caches once per process
    // (thread-safe); begun here it runs while the application and the module
    // load, and Qt's font database, which starts with the module's first
    // screen, finds it done.
    std::jthread fontconfig([] { FcInit(); });
    // The keychain's key exchange, while the application and the module load.
    KeychainSession keychain;
    QApplication app(argc, argv);
    // Closing the main window does not end the process; the module does.
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<QByteArray> arguments;
    std::vector<std::string> texts;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        arguments.push_back(all[i].toUtf8());
        texts.push_back(arguments.back().toStdString());
    }

    SingleInstance instance(SingleInstance::defaultFolder());
    switch (instance.claim(QString::fromStdString(commandLineLink(texts)))) {
    case SingleInstance::Role::HandedOver:
        return 0;
    case SingleInstance::Role::Unreachable:
        std::fprintf(stderr, "Velquin: the running instance does not answer\n");
        return 1;
    case SingleInstance::Role::LinkTooLong:
        std::fprintf(stderr, "Velquin: the link was refused: it is longer than %d KiB\n",
                     SingleInstance::kMaxLinkBytes / 1024);
        return 1;
    case SingleInstance::Role::Unguarded:
        std::fprintf(stderr, "Velquin: running without the single-instance guard\n");
        break;
    case SingleInstance::Role::First:
        break;
    }

    QLibrary module;
    QString loadError;
    const VelquinAppEntryFn entry = loadAppModule(module, QCoreApplication::applicationDirPath(), &loadError);
    if (!entry) {
        std::fprintf(stderr, "Velquin: cannot load the application module: %s\n", qPrintable(loadError));
        return 1;
    }

    HostWindow window;
    window.place();
    RecorderAccessChannel recorderAccess([] { return std::make_unique<GstMicrophoneBackend>(); });
    HostServices services(window, recorderAccess, &keychain);

    QObject::connect(&instance, &SingleInstance::linkReceived, &window, [&](const QString& link) {
        window.bringToFront();
        services.deliverLink(link);
    });

    ColorSchemeWatcher colorScheme;
    QObject::connect(&colorScheme, &ColorSchemeWatcher::colorSchemeRead, &window,
                     [&window](std::optional<std::uint32_t> scheme) {
                         window.applyTitleBarTheme(themeFromColorScheme(scheme));
                     });

    fontconfig.join();
    std::vector<const char*> argp;
    for (const QByteArray& a : arguments) {
        argp.push_back(a.constData());
    }
    QWidget* root = entry(static_cast<int>(argp.size()), argp.data(), services.services());
    if (!root) {
        std::fprintf(stderr, "Velquin: the application module gave no view\n");
        return 1;
    }
    // Read once there is a view to theme: an ending start asks the session bus nothing.
    colorScheme.start();
    window.setRootView(root);
    return app.exec();
}
