// The recording player on libmpv (null audio output) against the stand-in's
// file route, which honours Range requests as a real file server does.
#include "core/calling/media_module.h"
#include "core/media/recording_player.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <cstring>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

// Mono 16-bit PCM at 8 kHz: a quiet tone of the given length.
std::string wavOf(int seconds) {
    // The header takes 44 bytes and the samples two bytes each: 8 seconds make 64000 samples, so
    // 128000 data bytes and a file of 128044. The tests below count on these sizes.
    const int rate = 8000;
    const uint32_t samples = uint32_t(rate * seconds);
    std::string out;
    // The number's bytes are copied as they lie in memory, which gives the little-endian fields of
    // a WAV file on a little-endian host.
    const auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and length: 36 more header bytes plus the
    // samples.
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        u16(uint16_t(int16_t(1000 * std::sin(i * 0.05))));
    return out;
}

// Each test gets its own service and a player with null output. The callbacks copy what the player
// reports into the members, and the tests wait on those members.
class RecordingPlayerTest : public ::testing::Test {
protected:
    // Declared before the player, so the player is destroyed while the service still exists.
    fake::FakeService service;
    std::unique_ptr<RecordingPlayer> player;
    RecordingPlayerState state;
    std::vector<qint64> positions;
    std::optional<qint64> duration;

    void SetUp() override {
        service.on("GET", "/files/r.wav", ScriptedResponse::file(wavOf(8), "audio/wav"));
        player = makeModuleRecordingPlayer(QStringLiteral("null"));
        // A fatal failure here keeps the test body from running, so the tests use the player
        // without a null check.
        ASSERT_TRUE(player);
        // The callbacks are set before any load, so the first reports of a source are recorded
        // too.
        player->onState = [this](RecordingPlayerState s) { state = s; };
        player->onPosition = [this](qint64 ms) { positions.push_back(ms); };
        player->onDuration = [this](std::optional<qint64> ms) { duration = ms; };
    }
    QString url(const char* path = "/files/r.wav") const {
        return QString::fromStdString(service.origin()) + QLatin1String(path);
    }
};

TEST_F(RecordingPlayerTest, PlaysPausesAndResumesInPlace) {
    run(player->load(url()));
    // The length comes through a callback, so it is waited for and not read straight after the
    // load.
    EXPECT_TRUE(waitUntil([&] { return duration.has_value(); }));
    EXPECT_NEAR(double(duration.value_or(0)), 8000.0, 100.0);
    player->play();
    EXPECT_TRUE(waitUntil([&] { return state.playing && !positions.empty() && positions.back() > 300; }));
    player->pause();
    EXPECT_TRUE(waitUntil([&] { return !state.playing; }));
    // The last reported position is the mark for the resume: paused at 350 ms, the next wait ends
    // above 550 ms.
    const qint64 at = positions.back();
    player->play();
    EXPECT_TRUE(waitUntil([&] { return positions.back() > at + 200; }));
    // It went on from where it stood, not from the start.
    EXPECT_GE(positions.back(), at);
}

TEST_F(RecordingPlayerTest, TheServiceAnswersRangesWithPartialContent) {
    run(player->load(url()));
    player->seek(6000);
    // The player is still paused here, so a position near 6000 ms comes from the seek and not from
    // playback. 100 ms of slack allow for an inexact landing.
    EXPECT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() >= 5900; }));
    bool ranged = false;
    // One request with a Range header is enough; the player may also ask for the file without one.
    for (const auto& r : service.requests("GET", "/files/r.wav"))
        ranged = ranged || r.header("Range").has_value();
    EXPECT_TRUE(ranged);
    // What a file server answers to a range, as the player relies on.
    httplib::Client client("127.0.0.1", service.port());
    // Both ends of a byte range are included, so 100-199 is 100 bytes. The total in Content-Range
    // is the 44-byte header plus 8 * 8000 * 2, or 128044.
    const httplib::Result part = client.Get("/files/r.wav", {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body.size(), 100u);
    EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/" + std::to_string(44 + 8 * 8000 * 2));
    EXPECT_EQ(part->get_header_value("Accept-Ranges"), "bytes");
}

TEST_F(RecordingPlayerTest, ALoadWithAStartBeginsThere) {
    run(player->load(url(), 5000));
    player->play();
    // Zero is skipped as a report from before the start position took hold. A source begun at the
    // front would then show a small position, well under 4900.
    EXPECT_TRUE(waitUntil([&] { return !positions.empty() && positions.back() > 0; }));
    EXPECT_GE(positions.back(), 4900);
}

TEST_F(RecordingPlayerTest, TheEndIsCompleted) {
    // Starting at 7500 of 8000 ms leaves half a second to play before the end.
    run(player->load(url(), 7500));
    player->play();
    EXPECT_TRUE(waitUntil([&] { return state.processing == PlayerProcessing::completed; }, 8000));
}

TEST_F(RecordingPlayerTest, AMissingFileFailsAndARetryLoads) {
    // No route exists for this path yet. The same player must then load it once the route is
    // added, so a failed load may not leave it unusable.
    EXPECT_ANY_THROW(run(player->load(url("/files/later.wav"))));
    service.on("GET", "/files/later.wav", ScriptedResponse::file(wavOf(2), "audio/wav"));
    EXPECT_NO_THROW(run(player->load(url("/files/later.wav"))));
}

TEST_F(RecordingPlayerTest, OnlyTheWebReachesThePlayer) {
    // Each row breaks one rule: a local file, another scheme, plain http to a host that is not
    // loopback, and https with a user and password in the address.
    for (const char* address : {"file:///etc/hosts", "ftp://127.0.0.1/r.wav", "http://example.com/r.wav",
                                "https://user:pw@example.com/r.wav"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(isPlayableRecordingUrl(QString::fromLatin1(address)));
        // load() has to refuse by itself, since a caller may not have asked isPlayableRecordingUrl
        // first.
        EXPECT_ANY_THROW(run(player->load(QString::fromLatin1(address))));
    }
    EXPECT_TRUE(isPlayableRecordingUrl(QStringLiteral("https://media.example.com/r.wav")));
    EXPECT_TRUE(isPlayableRecordingUrl(url()));
    // Checking an address must not fetch it: url() was judged playable above, yet the service saw
    // no request.
    EXPECT_TRUE(service.requests().empty());
}

} // namespace
} // namespace velquin
