/*
 * Checks how raw stream bytes become lines, how broken UTF-8 is repaired, and how lines become
 * events. Most tests are tables of cases: linesOf() runs byte chunks through a fresh splitter and
 * parse() runs whole lines through a fresh parser, so one case cannot leave state for the next.
 * The oversize fixture instead keeps one parser for a whole test and captures the log, because it
 * checks that a dropped event leaves the parser ready for the one after it.
 */
#include "core/services/sse_parser.h"

#include "core/logging/dev_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

namespace velquin {
namespace {

// A line as the sink saw it. In the expected tables {"a"} leaves cut at false, so a line wrongly
// reported as cut fails the comparison even when its bytes match.
struct Line {
    QByteArray bytes;
    bool cut = false;
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. The 80-byte limit
// keeps the message readable for lines as long as the splitter's bound.
void PrintTo(const Line& line, std::ostream* os) {
    *os << (line.cut ? "cut:" : "") << '"' << line.bytes.left(80).toStdString() << '"';
}

// Feeds the chunks in order and collects every line, the end included.
std::vector<Line> linesOf(const std::vector<QByteArray>& chunks) {
    SSELineSplitter splitter;
    std::vector<Line> lines;
    auto sink = [&](QByteArrayView line, bool cut) {
        // The view does not own its bytes, so the line is copied to outlive the call.
        lines.push_back({line.toByteArray(), cut});
        return true;
    };
    for (const QByteArray& chunk : chunks) {
        splitter.feed(chunk, sink);
    }
    // Without this call a last line that has no line end would be missing: "a\nb" would give "a"
    // and not "b".
    splitter.finish(sink);
    return lines;
}

TEST(SSELineSplitterTest, LineEndsAndSequencesSplitAcrossChunks) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<Line> lines;
    };
    const QByteArray euro = "\xE2\x82\xAC";      // U+20AC
    const QByteArray emoji = "\xF0\x9F\x98\x80"; // U+1F600
    // A CR at the end of a chunk already ends its line, so an LF opening the next chunk belongs to
    // it: "a\r", "\nb\r", "\n" gives two lines. Taking that LF as a line end would add a blank
    // line, which the event parser reads as the end of an event. In "a\r", "\r\n" the second CR
    // does end a blank line, and its LF adds nothing.
    const std::vector<Case> cases = {
        {"LF", {"a\nb\n"}, {{"a"}, {"b"}}},
        {"CR", {"a\rb\r"}, {{"a"}, {"b"}}},
        {"CRLF", {"a\r\nb\r\n"}, {{"a"}, {"b"}}},
        {"CRLF split between chunks", {"a\r", "\nb\r", "\n"}, {{"a"}, {"b"}}},
        {"CR then a blank LF line", {"a\r", "\r\n"}, {{"a"}, {""}}},
        {"blank lines kept", {"a\n\n\nb\n"}, {{"a"}, {""}, {""}, {"b"}}},
        {"line spread over chunks", {"ev", "ent:", " x\n"}, {{"event: x"}}},
        {"unterminated last line", {"a\nb"}, {{"a"}, {"b"}}},
        {"three-byte sequence split",
         {"x" + euro.left(1), euro.mid(1, 1), euro.mid(2) + "\n"},
         {{"x" + euro}}},
        {"four-byte sequence split", {emoji.left(2), emoji.mid(2) + "\n"}, {{emoji}}},
        {"byte-order mark at the stream's start dropped",
         {"\xEF\xBB\xBF"
          "id: 1\n"},
         {{"id: 1"}}},
        {"byte-order mark split at the start",
         {"\xEF", "\xBB\xBF"
                  "id: 1\n"},
         {{"id: 1"}}},
        {"byte-order mark on a later line kept",
         {"a\n\xEF\xBB\xBF"
          "id: 1\n"},
         {{"a"},
          {"\xEF\xBB\xBF"
           "id: 1"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.chunks), c.lines) << c.name;
    }
}

TEST(Utf8ReplacingTest, InvalidSequencesBecomeOneReplacementEachAndValidTextStays) {
    // U+FFFD, the replacement character, as UTF-8.
    const QByteArray r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray repaired;
    };
    // The number of replacements follows how far a sequence was still valid. F0 9F 98 is a good
    // start that lacks its last byte, so it becomes one replacement, and the "z" after it
    // survives. E0 80 AF is wrong from its second byte, since E0 needs A0 to BF there, so each of
    // the three bytes is replaced alone.
    const std::vector<Case> cases = {
        {"ASCII longer than a word", "0123456789abcdef-xyz", "0123456789abcdef-xyz"},
        {"valid two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"lone continuation byte", "a\x80z", "a" + r + "z"},
        {"overlong two-byte form", "\xC0\xAF", r + r},
        {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"UTF-16 surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid lead bytes", "\xFF\xFE", r + r},
        {"sequence cut by an ASCII byte", "\xF0\x9F\x98z", r + "z"},
        {"sequence cut by a new lead byte", "\xE2\xE2\x82\xAC", r + "\xE2\x82\xAC"},
        {"sequence cut off at the end", "ok\xE2\x82", "ok" + r},
        {"bad byte after eight ASCII bytes", "01234567\xFF", "01234567" + r},
    };
    for (const Case& c : cases) {
        // The text already in the buffer shows that the repair appends and leaves earlier content
        // in place.
        QByteArray out = "prefix:";
        appendUtf8Replacing(out, c.bytes);
        EXPECT_EQ(out, "prefix:" + c.repaired) << c.name;
        EXPECT_EQ(decodeUtf8Replacing(c.bytes), QString::fromUtf8(c.repaired)) << c.name;
    }
}

TEST(SSELineSplitterTest, ASinkCanStopTakingLines) {
    SSELineSplitter stopping;
    std::vector<QByteArray> lines;
    // The sink refuses after "a", so "b" and "c" are not handed out although they are in the same
    // chunk, and feed() reports the stop. SSEService relies on this when an event ends its own
    // connection.
    EXPECT_FALSE(stopping.feed("a\nb\nc\n", [&](QByteArrayView l, bool) {
        lines.push_back(l.toByteArray());
        return false;
    }));
    EXPECT_EQ(lines, (std::vector<QByteArray>{"a"}));
}

TEST(SSELineSplitterTest, ALineOverTheBoundIsCutAndTheLinesAfterItArrive) {
    const qsizetype bound = SSELineSplitter::maxLineBytes;
    // "data: " takes 6 bytes, so the line is exactly as long as the bound and one more byte makes
    // it too long.
    const QByteArray atBound = "data: " + QByteArray(bound - 6, 'x');
    const QByteArray head = atBound.left(SSELineSplitter::cutHeadBytes);
    const Line cut{head, true};
    // The line end does not count towards the bound. Splitting at byte 100 also shows that the
    // length is summed over chunks.
    EXPECT_EQ(linesOf({atBound.left(100), atBound.mid(100) + "\n"}), (std::vector<Line>{{atBound}}))
        << "a line of exactly the bound is whole";

    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<Line> lines;
    };
    // A cut line is handed out once, with its first cutHeadBytes bytes and the flag set. The line
    // end that closes it works as usual, so a CRLF split between chunks still adds no blank line
    // after it.
    const std::vector<Case> cases = {
        {"in one chunk", {atBound + "x\nid: 2\n"}, {cut, {"id: 2"}}},
        {"over several chunks, CRLF split", {"a\n" + atBound, "xx", "yy\r", "\nb\n"}, {{"a"}, cut, {"b"}}},
        {"the head spread over chunks",
         {"da", "ta: " + atBound, "\rb"},
         {{("data: " + atBound).left(head.size()), true}, {"b"}}},
        {"cut at the stream's end", {atBound, "x"}, {cut}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.chunks), c.lines) << c.name;
    }

    SSELineSplitter splitter;
    int lines = 0;
    auto sink = [&](QByteArrayView, bool) {
        ++lines;
        return true;
    };
    // Five times the bound arrives without a line end. The sink must stay silent until the end
    // comes, and then get one line and not one for each chunk.
    splitter.feed(atBound, sink);
    for (int i = 0; i < 4; ++i) {
        splitter.feed(QByteArray(bound, 'y'), sink);
    }
    EXPECT_EQ(lines, 0) << "nothing handed out before the line ends";
    splitter.feed("\n", sink);
    EXPECT_EQ(lines, 1);
}

struct Parsed {
    std::vector<SSEEvent> events;
    std::vector<QString> ids;
};

// The parser reports at a blank line, so a list that should yield its last event has to end with
// "".
Parsed parse(const std::vector<QByteArray>& lines) {
    Parsed out;
    SSEEventParser parser([&](const QString& id) { out.ids.push_back(id); },
                          [&](SSEEvent e) { out.events.push_back(std::move(e)); });
    for (const QByteArray& line : lines) {
        parser.processLine(line);
    }
    return out;
}

TEST(SSEEventParserTest, FieldsMakeEvents) {
    // The two data lines trim to {"a": and 1} and join to {"a":1}. The second event has no space
    // after its colons, which must make no difference.
    const Parsed p = parse({"event: job_status", "id: 41", "data: {\"a\":", "data:  1}  ", "",
                            "event:heartbeat", "data:{}", ""});
    ASSERT_EQ(p.events.size(), 2u);
    EXPECT_EQ(p.events[0].type, "job_status");
    EXPECT_EQ(p.events[0].id, QStringLiteral("41"));
    EXPECT_EQ(p.events[0].data, "{\"a\":1}") << "data lines are trimmed and joined without separators";
    EXPECT_EQ(p.events[1].type, "heartbeat");
    EXPECT_FALSE(p.events[1].id.has_value()) << "the id does not carry over to the next event";
    EXPECT_EQ(p.ids, (std::vector<QString>{"41"}));
}

TEST(SSEEventParserTest, ValuesAreTrimmedAsTextAndDecodedWithReplacement) {
    const QByteArray r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        QByteArray line;
        QByteArray data;
    };
    // Trimming works on characters, not bytes: C2 A0 and E3 80 80 are whole spaces and go, while
    // the letter C3 A9 stays. A bad byte counts as text, so in "{} \xFF" the space before it is no
    // longer at the end and is kept.
    const std::vector<Case> cases = {
        {"tabs and spaces", "data:\t {\"a\":1} \t", "{\"a\":1}"},
        {"no-break space and ideographic space at the ends", "data: \xC2\xA0{\"t\":\"\xC3\xA9\"}\xE3\x80\x80",
         "{\"t\":\"\xC3\xA9\"}"},
        {"a letter at the end stays", "data: {}\xC3\xA9", "{}\xC3\xA9"},
        {"a bad byte inside", "data: {\"t\":\"\xFF\"}", "{\"t\":\"" + r + "\"}"},
        {"a bad byte at the end is no space", "data: {} \xFF", "{} " + r},
        {"a cut sequence at the start", "data: \xE2\x82{}", r + "{}"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse({"event: x", c.line, ""});
        ASSERT_EQ(p.events.size(), 1u) << c.name;
        EXPECT_EQ(p.events[0].data, c.data) << c.name;
    }
    // The id literal is split because a hex escape takes in the hex digits that follow it, so
    // "\x80" followed directly by "7" would be read as one escape.
    const Parsed p = parse({"event: \xC2\xA0job\xFF ",
                            "id: \xE3\x80\x80"
                            "7\xC3\xA9",
                            "data: {}", ""});
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].type, QStringLiteral("job\uFFFD"));
    EXPECT_EQ(p.events[0].id, QStringLiteral("7\u00E9"));
}

TEST(SSEEventParserTest, EventsWithoutTypeOrDataAreDropped) {
    // The first event has no type and the second has only blank data, so both go. In the third,
    // "Event: c" and " data: zz" match no field, because case and a leading space count.
    const Parsed p = parse({"data: {}", "", "event: x", "data:", "data:   ", "", "event: a", "event: b",
                            "data: {}", ": comment", "retry: 10", "Event: c", " data: zz", ""});
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].type, "b") << "a second event line replaces the type";
    EXPECT_EQ(p.events[0].data, "{}") << "other fields and wrong-case prefixes are ignored";
}

TEST(SSEEventParserTest, AnIdCountsEvenWhenItsEventIsDropped) {
    const Parsed p = parse({"id: 7", "", "event: x", "data: {}", ""});
    EXPECT_EQ(p.ids, (std::vector<QString>{"7"}));
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_FALSE(p.events[0].id.has_value()) << "a blank line clears the current id";
}

TEST(SSEEventParserTest, AnIdCountsOnlyOnceItsEventCompletes) {
    std::vector<QString> ids;
    std::vector<QString> types;
    // The order of the two callbacks matters to SSEService: it stores the id first, so code run by
    // the event already sees the new resume position.
    SSEEventParser parser([&](const QString& id) { ids.push_back(id); },
                          [&](SSEEvent e) {
                              EXPECT_EQ(ids.size(), 1u) << "the id is taken before the event is handed on";
                              types.push_back(e.type);
                          });
    for (const char* line : {"event: job_status", "id: 8", "data: {}"}) {
        parser.processLine(line);
    }
    EXPECT_TRUE(ids.empty()) << "a stream cut here must not resume after event 8";
    parser.processLine("");
    EXPECT_EQ(ids, (std::vector<QString>{"8"}));
    EXPECT_EQ(types, (std::vector<QString>{"job_status"}));

    parser.processLine("id: 9");
    // SSEService::cleanup() resets its parser in the same way. The pending id 9 must go with it,
    // or the blank line below would report an id whose event never arrived whole.
    parser.reset();
    parser.processLine("");
    EXPECT_EQ(ids, (std::vector<QString>{"8"})) << "an event lost with its connection leaves the id";
}

class SSEOversizeTest : public ::testing::Test {
protected:
    Parsed out;
    std::vector<LocalLogEntry> logs;
    SSEEventParser parser{[this](const QString& id) { out.ids.push_back(id); },
                          [this](SSEEvent e) { out.events.push_back(std::move(e)); }};

    void SetUp() override {
        // The writer captures this fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logs.push_back(e); });
    }
    void TearDown() override { setLocalDevLogWriter({}); }

    void lines(std::initializer_list<const char*> all) {
        for (const char* line : all) {
            parser.processLine(line);
        }
    }
    int dropped() const {
        return int(std::count_if(logs.begin(), logs.end(), [](const LocalLogEntry& e) {
            return e.line.startsWith(QStringLiteral("SSE event too large, dropped"));
        }));
    }
};

TEST_F(SSEOversizeTest, DataPastTheBoundDropsItsEventButKeepsItsIdAndTheStream) {
    const QByteArray piece = "data: " + QByteArray(1024 * 1024, 'a');
    lines({"event: budget_warning", "id: 5"});
    // Each piece adds 1 MiB of data once its 6-byte prefix is gone. With a bound of whole MiB the
    // loop ends exactly on it, where nothing is dropped yet.
    for (qsizetype i = 0; i < SSEEventParser::maxDataBytes / (piece.size() - 6); ++i) {
        parser.processLine(piece);
    }
    EXPECT_EQ(dropped(), 0);
    // "b" crosses the bound. The data line after it must not start the event again, while the
    // later id still replaces 5 and is the one reported and logged.
    lines({"data: b", "data: {}", "id: 6", ""});
    EXPECT_TRUE(out.events.empty()) << "one byte past the bound";
    EXPECT_EQ(out.ids, (std::vector<QString>{"6"})) << "the dropped event's id is taken";
    ASSERT_EQ(dropped(), 1);
    EXPECT_TRUE(logs.back().line.contains(QStringLiteral("type=budget_warning")))
        << logs.back().line.toStdString();
    EXPECT_TRUE(logs.back().line.contains(QStringLiteral("id=6")));

    lines({"event: x", "data: {}", ""});
    ASSERT_EQ(out.events.size(), 1u) << "the next event is whole";
    EXPECT_EQ(out.events[0].data, "{}");
}

TEST_F(SSEOversizeTest, ACutFieldLineDropsItsEventACutCommentDoesNot) {
    struct Case {
        const char* name;
        QByteArray cutLine;
        bool kept;
    };
    // A cut event, id or data line has lost part of a value the event needs, so the event goes.
    // Comments and unknown fields add nothing to an event, so losing their tail does no harm.
    const std::vector<Case> cases = {
        {"data", "data: {\"a\":\"xxxx", false},
        {"event", "event: xxxx", false},
        {"id", "id: xxxx", false},
        {"comment", ": xxxx", true},
        {"other field", "retry: xxxx", true},
    };
    for (const Case& c : cases) {
        // The parser lives on from case to case, so just the collected results are cleared. A drop
        // that outlasted its blank line would show up in the next event.
        out = {};
        logs.clear();
        lines({"event: job_status", "id: 3", "data: {}"});
        parser.processLine(c.cutLine, true);
        lines({"data: ", ""});
        EXPECT_EQ(out.events.size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(dropped(), c.kept ? 0 : 1) << c.name;
        // The cut id line must not replace id 3, since a shortened id would name a wrong place to
        // resume from.
        EXPECT_EQ(out.ids, (std::vector<QString>{"3"})) << c.name;
        lines({"event: x", "data: {}", ""});
        EXPECT_EQ(out.events.size(), c.kept ? 2u : 1u) << c.name << ": the next event is whole";
    }
}

} // namespace
} // namespace velquin
