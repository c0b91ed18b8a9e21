/*
 * Hands out voice recorders, judges whether a WAV clip holds sound, and prepares the private path
 * a clip is written to. The recorder comes from a replaceable factory, kept in one static that the
 * setter writes and makeVoiceRecorder reads on every call. The sound check works on bytes already
 * in memory and the path helper on the file system; both tell failure by their return value, false
 * or none.
 */
#include "core/media/voice_recorder.h"

#include "core/calling/media_module.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace velquin {

namespace {

// A static inside a function is built on first use, so a call made while other globals are being
// set up still finds it ready.
VoiceRecorderFactory& factory() {
    static VoiceRecorderFactory f;
    return f;
}

} // namespace

void setVoiceRecorderFactory(VoiceRecorderFactory f) {
    // Setting an empty factory brings back the media module's recorder.
    factory() = std::move(f);
}

std::unique_ptr<VoiceRecorder> makeVoiceRecorder() {
    if (factory()) {
        return factory()();
    }
    return makeModuleVoiceRecorder();
}

bool voiceClipHasSound(const QByteArray& wav) {
    // Reads without a range check, so callers first make sure that the bytes are there.
    const auto le16 = [&wav](qsizetype at) { return quint16(quint8(wav[at]) | quint8(wav[at + 1]) << 8); };
    const auto le32 = [&](qsizetype at) { return quint32(le16(at)) | quint32(le16(at + 2)) << 16; };
    // The size in the RIFF header is not read; the length of the bytes at hand sets the limits.
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") {
        return false;
    }
    bool pcm16 = false;
    qsizetype at = 12;
    while (at + 8 <= wav.size()) {
        const QByteArray id = wav.mid(at, 4);
        const qsizetype size = le32(at + 4);
        const qsizetype body = at + 8;
        // The bit depth sits at offset 14 of the body, so 16 bytes must be present before it is
        // read.
        if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
            pcm16 = le16(body) == 1 && le16(body + 14) == 16;
        } else if (id == "data") {
            // Without a 16-bit PCM fmt chunk ahead of it, the data cannot be read as samples.
            if (!pcm16) {
                return false;
            }
            // A header written before the end may claim more than was kept.
            const qsizetype end = std::min(wav.size(), body + size);
            // Stopping at i + 1 leaves out a lone last byte, which is half a sample.
            for (qsizetype i = body; i + 1 < end; i += 2) {
                const int sample = qint16(le16(i));
                if (sample >= kVoiceClipSoundPeak || sample <= -kVoiceClipSoundPeak) {
                    return true;
                }
            }
            // The first data chunk decides; later chunks are not looked at.
            return false;
        }
        // Chunks start at even offsets. One at 36 with size 5 has its body at 44 and one pad byte,
        // so the next starts at 50.
        at = body + size + (size & 1);
    }
    return false;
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
    // mkpath also succeeds for a folder that was there before, and isDir follows links, so a link
    // to a folder has to be refused on its own.
    if (info.isSymLink() || !info.isDir()) {
        return std::nullopt;
    }
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // A folder from an earlier run may have wider permissions, so they are set every time and not
    // just on creation.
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
