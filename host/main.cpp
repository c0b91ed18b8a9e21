// The Velquin program: loads the application module and shows its root view.
#include "main/app_entry.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMainWindow>
#include <QWidget>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libapp")));
    if (!module.load()) {
        module.setFileName(QStringLiteral("app"));
        if (!module.load()) {
            std::fprintf(stderr, "Velquin: cannot load the application module: %s\n",
                         qPrintable(module.errorString()));
            return 1;
        }
    }
    auto entry = reinterpret_cast<VelquinAppEntryFn>(module.resolve(VELQUIN_APP_ENTRY_SYMBOL));
    if (!entry) {
        return 1;
    }
    std::vector<QByteArray> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(QString::fromLocal8Bit(argv[i]).toUtf8());
    }
    std::vector<const char*> argp;
    for (const auto& a : args) {
        argp.push_back(a.constData());
    }
    VelquinHostServices services{1};
    QWidget* root = entry(static_cast<int>(argp.size()), argp.data(), &services);
    if (!root) {
        return 1;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velquin"));
    window.setCentralWidget(root);
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return app.exec();
}
