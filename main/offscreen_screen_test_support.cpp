// The assembled window's tests run on a screen that holds the largest
// window they open (1920 by 1080). The offscreen platform's own screen is
// 800 by 800, and Qt keeps a menu inside its screen, so a menu opened past
// the window's edge was moved back inside the window there and the screen
// check could not see it.
#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const bool screenAsked = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return false;
    static std::string path = "/tmp/velquin-test-screen-" + std::to_string(::getpid()) + ".json";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    std::fputs(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 2560, "height": 1440,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})",
               file);
    std::fclose(file);
    std::atexit([] { std::remove(path.c_str()); });
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QByteArray::fromStdString(path));
    return true;
}();

} // namespace
