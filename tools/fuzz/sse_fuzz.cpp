// The event stream as the client reads it: arbitrary bytes cut into arbitrary
// chunks, split into lines, parsed into events, and each event's data read as
// the dispatcher reads it.
#include "core/services/sse_parser.h"
#include "core/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

namespace {

void readEventData(const SSEEvent& event) {
    const Json object = wire::parse(event.data.toStdString());
    if (object.is_discarded() || !object.is_object()) {
        return;
    }
    const Json* inner = wire::find(object, "data");
    const Json& payload = inner ? *inner : object;
    const Json copy = payload; // the dispatcher copies the payload it acts on
    (void)wire::textAt(copy, "call_id");
    (void)wire::integerAt(copy, "remaining", wire::kMinInteger, wire::kMaxInteger);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte seeds the chunk lengths; the rest is the stream.
    if (size == 0) {
        return 0;
    }
    unsigned seed = data[0];
    ++data;
    --size;

    SSELineSplitter splitter;
    SSEEventParser parser([](const QString&) {}, [](SSEEvent event) { readEventData(event); });
    const auto sink = [&parser](QByteArrayView line, bool cut) {
        parser.processLine(line, cut);
        return true;
    };
    size_t pos = 0;
    while (pos < size) {
        seed = seed * 1103515245u + 12345u;
        const size_t length = std::min<size_t>(size - pos, 1 + (seed >> 16) % 64);
        splitter.feed(QByteArrayView(reinterpret_cast<const char*>(data + pos), qsizetype(length)), sink);
        pos += length;
    }
    splitter.finish(sink);
    return 0;
}
