#pragma once

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tools/testing/test_support.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace velquin::testing {

// Points the per-user application-data folder at a fresh temporary folder
// for the life of the object (XDG_DATA_HOME is read on every lookup).
class ScopedAppDataHome {
public:
    ScopedAppDataHome()
        : previous_(qgetenv("XDG_DATA_HOME")), hadPrevious_(qEnvironmentVariableIsSet("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    ~ScopedAppDataHome() {
        if (hadPrevious_) {
            qputenv("XDG_DATA_HOME", previous_);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    QString home() const { return dir_.path(); }
    static QString appDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace velquin::testing
