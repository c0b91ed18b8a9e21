/*
 * Checks voiceClipHasSound against WAV files built in memory, so no recorder, device or disk is
 * needed. wavOf writes the bytes, with arguments to bend the format, the chunk order and the
 * claimed length. One table then pairs each file with the expected answer.
 */
#include "core/media/voice_recorder.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

// A WAV file as another program writes it: RIFF, a fmt chunk (PCM unless
// told otherwise), an optional chunk before the data, then the samples.
QByteArray wavOf(const std::vector<qint16>& samples, quint16 format = 1, quint16 bits = 16,
                 bool listChunk = false, qint64 claimedData = -1) {
    auto le16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray& b, quint32 v) {
        le16(b, quint16(v & 0xffff));
        le16(b, quint16(v >> 16));
    };
    QByteArray fmt;
    // Only the format and the bit depth follow the arguments. The rates and the block size stay
    // those of 16 kHz mono 16-bit, as the function under test does not read them.
    le16(fmt, format);
    le16(fmt, 1);
    le32(fmt, 16000);
    le32(fmt, 32000);
    le16(fmt, 2);
    le16(fmt, bits);
    QByteArray data;
    for (qint16 s : samples) {
        le16(data, quint16(s));
    }
    QByteArray body = "WAVE";
    body += "fmt ";
    le32(body, quint32(fmt.size()));
    body += fmt;
    if (listChunk) {
        body += "LIST";
        le32(body, 5);
        body += QByteArray("INFOx", 5) + '\0'; // odd size, padded
    }
    body += "data";
    // A claimed length changes this field alone; the samples written after it stay the same.
    le32(body, quint32(claimedData >= 0 ? claimedData : data.size()));
    body += data;
    QByteArray out = "RIFF";
    le32(out, quint32(body.size()));
    return out + body;
}

TEST(VoiceClipSoundTest, OnlyASampleAtTheSoundPeakCounts) {
    std::vector<qint16> quietNoise(16000);
    for (size_t i = 0; i < quietNoise.size(); ++i) {
        // The seven steps run -12, -8, -4, 0, 4, 8, 12, all far below the peak of 33.
        quietNoise[i] = qint16((i % 7) * 4 - 12); // within ±12: the floor of an idle input
    }
    std::vector<qint16> oneWord(16000, 0);
    // A negative peak, so a check of positive samples alone would miss it.
    oneWord[8000] = -kVoiceClipSoundPeak;
    std::vector<qint16> justBelow(16000, qint16(kVoiceClipSoundPeak - 1));
    // The claimed length works both ways. 1 << 20 bytes over a 4-byte body is cut to the file's
    // end, so the 900 counts; a claim of 4 bytes covers two zeros and leaves the 900 outside.
    // Cutting at 20 bytes keeps the fmt chunk's header but none of its body.
    const struct {
        const char* name;
        QByteArray wav;
        bool sound;
    } rows[] = {
        {"a header and no frames", wavOf({}), false},
        {"zeros throughout", wavOf(std::vector<qint16>(32000, 0)), false},
        {"the noise floor of an idle input", wavOf(quietNoise), false},
        {"just below the peak", wavOf(justBelow), false},
        {"one sample at the peak, negative", wavOf(oneWord), true},
        {"a chunk before the data", wavOf({0, 0, 2000, -2000}, 1, 16, true), true},
        {"a header claiming more than was kept", wavOf({0, 900}, 1, 16, false, 1 << 20), true},
        {"sound past the claimed length is not the clip's", wavOf({0, 0, 900}, 1, 16, false, 4), false},
        {"float samples are not this recorder's", wavOf({0, 900}, 3, 32), false},
        {"not a WAV", QByteArray("ID3\x03 some other audio"), false},
        {"nothing", QByteArray(), false},
        {"cut inside the fmt chunk", wavOf({900}).left(20), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(voiceClipHasSound(row.wav), row.sound);
    }
}

} // namespace
} // namespace velquin
