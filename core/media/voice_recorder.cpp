#include "core/media/voice_recorder.h"

#include "core/calling/media_module.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velquin {

namespace {

VoiceRecorderFactory& factory() {
    static VoiceRecorderFactory f;
    return f;
}

} // namespace

void setVoiceRecorderFactory(VoiceRecorderFactory f) {
    factory() = std::move(f);
}

std::unique_ptr<VoiceRecorder> makeVoiceRecorder() {
    if (factory()) {
        return factory()();
    }
    return makeModuleVoiceRecorder();
}

std::optional<QString> privateVoiceClipPath(const QString& fileName) {
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.startsWith(QLatin1Char('.'))) {
        return std::nullopt;
    }
    // Not the shared temporary folder: another account could read a voice
    // sample there, or plant a link under the fixed name.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) {
        return std::nullopt;
    }
    const QString folder = base + QStringLiteral("/voice_clips");
    if (!QDir().mkpath(folder)) {
        return std::nullopt;
    }
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir()) {
        return std::nullopt;
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    if (!QFile::setPermissions(folder, ownerOnly)) {
        return std::nullopt;
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    if (QFileInfo(path).isSymLink()) {
        QFile::remove(path);
    }
    return path;
}

} // namespace velquin
