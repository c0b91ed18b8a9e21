/*
 * Adapts the GStreamer far end of the calling tests to the CallFarEnd interface, forwarding
 * offers, answers and candidates, and hands out a factory that builds a new one at each call.
 */
#include "tools/fake_service/stand_in_far_end.h"

#include "core/calling/gst_far_end_test_support.h"

namespace velquin::fake {

namespace {

class GstCallFarEnd : public CallFarEnd {
public:
    GstCallFarEnd() : far_(options()) {}

    std::string answer(const std::string& offer) override { return far_.answer(offer); }
    void addCandidate(unsigned mline, const std::string& line) override { far_.addCandidate(mline, line); }
    std::string offer() override { return far_.offer(); }
    void acceptAnswer(const std::string& answer) override { far_.acceptAnswer(answer); }
    void vanish() override { far_.vanish(); }
    std::vector<Candidate> candidates() override {
        // Blocks for up to five seconds so that gathering can yield candidates before they are
        // copied into the interface's type.
        far_.waitForCandidates(std::chrono::seconds(5));
        std::vector<Candidate> out;
        for (const auto& c : far_.candidates()) {
            out.push_back({c.mline, c.line});
        }
        return out;
    }

private:
    // Static because it runs while far_ is still being constructed.
    static testing::GstFarEnd::Options options() {
        testing::GstFarEnd::Options o;
        // A voice-like low tone rather than the tests' probe.
        o.source = "audiotestsrc is-live=true samplesperbuffer=480 wave=sine freq=330 volume=0.2";
        return o;
    }
    testing::GstFarEnd far_;
};

} // namespace

CallFarEndFactory gstCallFarEnds() {
    return [] { return std::make_unique<GstCallFarEnd>(); };
}

} // namespace velquin::fake
