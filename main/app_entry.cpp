#include "main/app_entry.h"

#include "core/logging/dev_log.h"
#include "main/client_version_start.h"
#include "main/host_bridge.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

extern "C" QWidget* velquinAppEntry(int argc, const char* const* argv, const VelquinHostServices* host) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    velquin::HostBridge::instance().attach(host);
    velquin::computeClientVersionAtStart();
    velquin::devLog(QStringLiteral("App starting"), QStringLiteral("Main"));
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->addWidget(new QLabel(QStringLiteral("Velquin")));
    return root;
}
