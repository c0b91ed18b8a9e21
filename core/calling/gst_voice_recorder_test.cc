// The voice clip recorder on a real pipeline (a 440 Hz tone in place of the
// microphone) and the clip played back through mpv with no audio output.
#include "core/calling/gst_voice_recorder.h"
#include "core/calling/mpv_recording_player.h"
#include "tools/testing/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

quint32 le32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at) {
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

struct Wav {
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    quint32 riffSize = 0;
    int dataAt = -1;
    quint32 dataSize = 0;
};

Wav readWav(const QByteArray& bytes) {
    Wav w;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        return w;
    }
    w.riffSize = le32(bytes, 4);
    int at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = le32(bytes, at + 4);
        if (id == "fmt ") {
            w.channels = le16(bytes, at + 10);
            w.rate = le32(bytes, at + 12);
            w.bits = le16(bytes, at + 22);
        } else if (id == "data") {
            w.dataAt = at + 8;
            w.dataSize = size;
            break;
        }
        at += 8 + int(size) + int(size & 1);
    }
    return w;
}

// Awaits the task while turning the event loop; the longest turn, that is
// the longest the UI would have stood still.
template <typename T> qint64 worstTurnWhile(QCoro::Task<T>& task, std::optional<T>* out) {
    bool done = false;
    auto body = [&]() -> QCoro::Task<void> {
        *out = co_await std::move(task);
        done = true;
    };
    auto waiting = body();
    QElapsedTimer total;
    total.start();
    qint64 worst = 0;
    while (!done && total.elapsed() < 5000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worst = std::max(worst, turn.elapsed());
    }
    return done ? worst : -1;
}

QCoro::Task<bool> started(GstVoiceRecorder& recorder, QString path) {
    co_await recorder.start(path);
    co_return true;
}

TEST(GstVoiceRecorderTest, TwoSecondsOfToneGiveAMono16kWavThatPlaysBackWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    GstVoiceRecorder recorder(QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5"));

    auto starting = started(recorder, path);
    std::optional<bool> began;
    const qint64 startTurn = worstTurnWhile(starting, &began);
    ASSERT_EQ(began, std::optional(true));
    EXPECT_TRUE(recorder.recording());
    QTest::qWait(2000); // the clip's own length
    auto stopping = recorder.stop();
    std::optional<std::optional<QString>> saved;
    const qint64 stopTurn = worstTurnWhile(stopping, &saved);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(*saved, std::optional(path));
    EXPECT_FALSE(recorder.recording());
    std::printf("[ figures ] longest UI turn: %lld ms while starting, %lld ms while stopping\n",
                static_cast<long long>(startTurn), static_cast<long long>(stopTurn));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Wav wav = readWav(bytes);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, 16000u);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_GT(wav.dataAt, 0);
    EXPECT_EQ(wav.riffSize, quint32(bytes.size() - 8)) << "the header's length matches the file";
    EXPECT_LE(qint64(wav.dataAt) + wav.dataSize, bytes.size()) << "the data chunk lies inside the file";
    EXPECT_NEAR(double(wav.dataSize), 64000.0, 12000.0) << "about 32,000 bytes a second";

    // The tone: about 880 zero crossings a second.
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData() + wav.dataAt);
    const int count = int(wav.dataSize / 2);
    int crossings = 0;
    for (int i = 1; i < count; ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    }
    const double seconds = count / 16000.0;
    EXPECT_NEAR(crossings / seconds, 880.0, 40.0);

    MpvRecordingPlayer player(QStringLiteral("null"));
    std::optional<qint64> duration;
    RecordingPlayerState last;
    player.onDuration = [&](std::optional<qint64> ms) { duration = ms; };
    player.onState = [&](RecordingPlayerState s) { last = s; };
    run(player.loadLocalFile(path));
    ASSERT_TRUE(waitUntil([&] { return duration.has_value(); }, 3000));
    EXPECT_NEAR(double(*duration), seconds * 1000.0, 100.0);
    player.play();
    EXPECT_TRUE(waitUntil([&] { return last.processing == PlayerProcessing::completed; }, 8000))
        << "plays to its end";
}

// A second of a 440 Hz tone, 16-bit mono at 16 kHz.
QByteArray toneWav() {
    const int rate = 16000;
    QByteArray samples;
    for (int i = 0; i < rate; ++i) {
        const auto v = qint16(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        samples.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    const auto u32 = [](quint32 v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i) {
            b.append(char((v >> (8 * i)) & 0xFF));
        }
        return b;
    };
    const auto u16 = [](quint16 v) {
        QByteArray b;
        b.append(char(v & 0xFF)).append(char(v >> 8));
        return b;
    };
    return QByteArray("RIFF") + u32(36 + quint32(samples.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
           u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32(quint32(samples.size())) + samples;
}

// Without an audio output that opens, mpv loads the recording, then drops it
// when play starts: the player says so and stands idle, so the next press
// loads it again, instead of resting at its start as if it had not begun.
TEST(MpvRecordingPlayerTest, ARecordingWithoutAnAudioOutputReportsItsFailureOnPlay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("tone.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toneWav());
    file.close();

    // An output mpv does not have fails to open as a missing sound server does.
    MpvRecordingPlayer player(QStringLiteral("velquin-no-output"));
    std::optional<qint64> duration;
    std::optional<QString> failure;
    RecordingPlayerState last;
    player.onDuration = [&](std::optional<qint64> ms) { duration = ms; };
    player.onState = [&](RecordingPlayerState s) { last = s; };
    player.onPlaybackFailure = [&](const QString& reason) { failure = reason; };
    run(player.loadLocalFile(path));
    // Bounds, not goals: a loaded machine takes seconds to start mpv.
    ASSERT_TRUE(waitUntil([&] { return duration.has_value(); }, 15000)) << "the length loads";
    EXPECT_FALSE(failure) << "nothing failed before play";
    player.play();
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }, 15000));
    EXPECT_FALSE(failure->isEmpty()) << "with mpv's reason";
    EXPECT_TRUE(waitUntil([&] { return last.processing == PlayerProcessing::idle && !last.playing; }, 2000));
    EXPECT_EQ(player.state().processing, PlayerProcessing::idle);
}

// An input that opens and then gives silence, or nothing at all, leaves no
// clip: the stop says so and the file is gone, whatever the input did.
TEST(GstVoiceRecorderTest, AnInputWithoutSoundLeavesNoClip) {
    const struct {
        const char* name;
        const char* source;
    } inputs[] = {
        {"silence throughout", "audiotestsrc is-live=true wave=silence"},
        {"no frames at all", "audiotestsrc is-live=true num-buffers=0"},
        {"an input that never delivers",
         "appsrc is-live=true format=time "
         "caps=audio/x-raw,format=S16LE,rate=16000,channels=1,layout=interleaved"},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.wav"));
        GstVoiceRecorder recorder{QString::fromLatin1(input.source)};
        run(recorder.start(path));
        ASSERT_TRUE(recorder.recording());
        QTest::qWait(600);
        EXPECT_THROW(run(recorder.stop()), VoiceClipSilent);
        EXPECT_FALSE(recorder.recording());
        EXPECT_FALSE(QFile::exists(path)) << "nothing is left to upload";
    }
}

TEST(GstVoiceRecorderTest, AnInputThatCannotOpenFailsTheStart) {
    QTemporaryDir dir;
    GstVoiceRecorder recorder(QStringLiteral("nosuchsourceelement"));
    EXPECT_THROW(run(recorder.start(dir.filePath(QStringLiteral("clip.wav")))), VoiceRecorderUnavailable);
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(run(recorder.stop()), std::nullopt);
}

} // namespace
} // namespace velquin
