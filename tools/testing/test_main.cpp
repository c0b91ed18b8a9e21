// GoogleTest entry of every test binary: a QApplication on the offscreen
// platform so widget, network and coroutine tests share one event loop.
#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "core/logging/telemetry_auth.h"
#include "core/router/route_table.h"
#include "core/widgets/scrolled_accessibility.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// A sign-in leaves the process-wide telemetry identity set; every test starts
// without one, whatever ran before it in the same shard. The route table is
// process-wide too: the screens a test binds to its routes (a real settings
// home in place of an empty page) are unbound once it ends.
class ProcessStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        velquin::TelemetryAuthBoundary::clear();
        routes_ = velquin::routeBindingsForTests();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        velquin::restoreRouteBindingsForTests(std::move(routes_));
        routes_ = {};
    }
    velquin::RouteBindings routes_;
};

} // namespace

int main(int argc, char** argv) {
    // Each process gets a home of its own, so the shards of one binary that
    // ctest runs side by side never share preferences, caches or data files.
    QTemporaryDir home;
    if (home.isValid()) {
        for (const auto& [name, sub] :
             {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "/.config"},
              std::pair{"XDG_DATA_HOME", "/.local/share"}, std::pair{"XDG_CACHE_HOME", "/.cache"}}) {
            const QString path = home.path() + QLatin1String(sub);
            QDir().mkpath(path);
            qputenv(name, path.toLocal8Bit());
        }
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        QLoggingCategory::setFilterRules(QStringLiteral("velquin.devlog.debug=false"));
    }
    QApplication app(argc, argv);
    velquin::installKitAccessibility();
    QCoreApplication::setOrganizationName(QStringLiteral("VelquinTests"));
    QCoreApplication::setApplicationName(QStringLiteral("VelquinTests"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
    return RUN_ALL_TESTS();
}
