#pragma once

// The far end of a real call, as the service runs it: a WebRTC stack of its
// own (webrtcbin, full ICE) that numbers Opus its own way, plays what it
// hears through a synchronised sink, and reports the onsets of tone bursts
// at either end of a call, so that tests and benchmarks can time them.
// Nothing here needs the Qt event loop: every call blocks the calling
// thread for a bounded time and GStreamer's own threads do the work.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct _GstBuffer GstBuffer;

namespace velquin::testing {

using SteadyTime = std::chrono::steady_clock::time_point;

// Watches the audio (S16, any channel count) one element passes or plays:
// the peak of the latest buffer, and the time of every burst onset (a loud
// buffer after at least 60 ms of quiet), to the sample. A gap between
// buffers counts as quiet: a sink that plays nothing is silent, so the
// first sound of a call is an onset too.
class AudioTap {
public:
    // at: when the buffer passed; captured: true when the buffer's audio was
    // recorded before it passed (a live source hands a buffer on once full),
    // false when it plays from then on (a synchronised sink).
    void feed(GstBuffer* buffer, int rate, int channels, SteadyTime at, bool captured);
    double peak() const;
    // How many buffers have passed.
    int buffers() const;
    std::vector<SteadyTime> onsets() const;
    // Where the played stream broke off, for a source that sounds all the
    // time: a buffer that begins later than the one before it ended (a
    // hole in the stream's time), or a quiet buffer after sound; with the
    // stream time missing or quiet until it sounds again.
    struct Dropout {
        SteadyTime at;
        double missingMs = 0;
    };
    std::vector<Dropout> dropouts() const;

private:
    mutable std::mutex mutex_;
    double peak_ = 0;
    int buffers_ = 0;
    std::optional<SteadyTime> quietSince_;
    std::optional<SteadyTime> lastEnd_;
    bool afterGap_ = false;
    bool loud_ = false;
    std::vector<SteadyTime> onsets_;
    std::optional<uint64_t> streamEndNs_;
    bool sounded_ = false;
    bool inDropout_ = false;
    std::vector<Dropout> dropouts_;
};

// The tap of the element of this name anywhere in the process: a fakesink
// or an identity with "signal-handoffs=true" (what it plays or passes).
// Element names given in a bin description of the engine's options reach
// a tap this way; the tap lives for the whole process.
std::shared_ptr<AudioTap> audioTap(const std::string& elementName);

// The latency, in milliseconds, of every RTP jitter buffer in the pipeline
// that holds the tapped element of this name (as of its latest buffer):
// the receive buffer a call really runs with. Empty before any buffer.
std::vector<unsigned> jitterBufferLatenciesMs(const std::string& elementName);

// One-way delays of the onsets heard: each from the latest onset sent
// before it (within a second), in milliseconds. Bursts must come further
// apart than the delay.
std::vector<double> onsetDelaysMs(const std::vector<SteadyTime>& sent, const std::vector<SteadyTime>& heard);

class GstFarEnd {
public:
    struct Options {
        // The payload number of Opus in its own offers.
        int opusPayload = 96;
        // What it says: a bin description of raw audio.
        std::string source = "audiotestsrc is-live=true samplesperbuffer=480 wave=sine freq=880 volume=0.5";
        // The direction of its answers: "sendrecv", or "sendonly" for one
        // that only talks (the client's sender is then never negotiated).
        std::string answerDirection = "sendrecv";
        // Its receive jitter buffer.
        unsigned latencyMs = 60;
        // Calling the client, how long after taking the answer its DTLS server
        // is up; a ClientHello before then is lost (it answers ICE at once).
        std::chrono::milliseconds dtlsServerDelay{300};
        // The DTLS role its own offers ask for: "actpass" (the choice), or
        // "passive" for one that is always the server.
        std::string offerSetup = "actpass";
        // Loss on its way to the client: every dropEvery-th RTP packet it
        // sends (0: none), and each packet with the chance lossRate (a fixed
        // sequence of draws, so runs compare).
        unsigned dropEvery = 0;
        double lossRate = 0;
    };
    struct Candidate {
        unsigned mline = 0;
        std::string line;
    };

    explicit GstFarEnd(Options options);
    GstFarEnd();
    ~GstFarEnd();
    GstFarEnd(const GstFarEnd&) = delete;
    GstFarEnd& operator=(const GstFarEnd&) = delete;

    // The service's side of a call the client places: the client's offer
    // in, the far end's answer out. Throws std::runtime_error on failure.
    std::string answer(const std::string& offer);
    // A call to the client: the far end's own offer, then the client's answer.
    std::string offer();
    void acceptAnswer(const std::string& answer);
    void addCandidate(unsigned mline, const std::string& line);

    // Its candidates so far; waitForCandidates waits for its gathering to end.
    std::vector<Candidate> candidates() const;
    bool waitForCandidates(std::chrono::milliseconds timeout) const;
    bool connected() const;
    // From now on it sends nothing at all (no media, no RTCP), as a far end
    // whose process hangs or whose network went; its ICE agent still answers.
    void stopSending();
    // It goes away at once without a word, as a process that ended: its
    // whole stack stops (also while the service still holds it).
    void vanish();
    // The RTP packets its loss options dropped.
    int dropped() const;
    // The peak (0 to 1) of the latest audio its sink played.
    double heard() const;
    // The SSRC of the RTP stream it receives, 0 before any.
    uint32_t receivedSsrc() const;
    // Taps of what it sends (as its source hands it on) and what it plays.
    std::shared_ptr<AudioTap> sentTap() const;
    std::shared_ptr<AudioTap> heardTap() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace velquin::testing
