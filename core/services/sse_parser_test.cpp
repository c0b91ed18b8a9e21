#include "core/services/sse_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

// Feeds the chunks in order and collects every line, the end included.
std::vector<QString> linesOf(const std::vector<QByteArray>& chunks) {
    SSELineSplitter splitter;
    std::vector<QString> lines;
    auto sink = [&](const QString& line) {
        lines.push_back(line);
        return true;
    };
    for (const QByteArray& chunk : chunks) {
        splitter.feed(chunk, sink);
    }
    splitter.finish(sink);
    return lines;
}

TEST(SSELineSplitterTest, LineEndsAndSequencesSplitAcrossChunks) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<QString> lines;
    };
    const QByteArray euro = "\xE2\x82\xAC";      // U+20AC
    const QByteArray emoji = "\xF0\x9F\x98\x80"; // U+1F600
    const std::vector<Case> cases = {
        {"LF", {"a\nb\n"}, {"a", "b"}},
        {"CR", {"a\rb\r"}, {"a", "b"}},
        {"CRLF", {"a\r\nb\r\n"}, {"a", "b"}},
        {"CRLF split between chunks", {"a\r", "\nb\r", "\n"}, {"a", "b"}},
        {"CR then a blank LF line", {"a\r", "\r\n"}, {"a", ""}},
        {"blank lines kept", {"a\n\n\nb\n"}, {"a", "", "", "b"}},
        {"line spread over chunks", {"ev", "ent:", " x\n"}, {"event: x"}},
        {"unterminated last line", {"a\nb"}, {"a", "b"}},
        {"three-byte sequence split",
         {"x" + euro.left(1), euro.mid(1, 1), euro.mid(2) + "\n"},
         {QStringLiteral("x\u20AC")}},
        {"four-byte sequence split", {emoji.left(2), emoji.mid(2) + "\n"}, {QString::fromUtf8(emoji)}},
        {"byte-order mark at the stream's start dropped",
         {"\xEF\xBB\xBF"
          "id: 1\n"},
         {"id: 1"}},
        {"byte-order mark split at the start",
         {"\xEF", "\xBB\xBF"
                  "id: 1\n"},
         {"id: 1"}},
        {"byte-order mark on a later line kept",
         {"a\n\xEF\xBB\xBF"
          "id: 1\n"},
         {"a", QStringLiteral("\uFEFFid: 1")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.chunks), c.lines) << c.name;
    }
}

TEST(SSELineSplitterTest, InvalidSequencesBecomeReplacementCharacters) {
    const QString r = QString(QChar::ReplacementCharacter);
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        std::vector<QString> lines;
    };
    const std::vector<Case> cases = {
        {"lone continuation byte", {"a\x80z\n"}, {"a" + r + "z"}},
        {"overlong two-byte form", {"\xC0\xAF\n"}, {r + r}},
        {"overlong three-byte form", {"\xE0\x80\xAF\n"}, {r + r + r}},
        {"UTF-16 surrogate", {"\xED\xA0\x80\n"}, {r + r + r}},
        {"above U+10FFFF", {"\xF4\x90\x80\x80\n"}, {r + r + r + r}},
        {"invalid lead byte", {"\xFF\xFE\n"}, {r + r}},
        {"sequence cut by a line end", {"\xE2\x82\nb\n"}, {r, "b"}},
        {"sequence cut by an ASCII byte", {"\xF0\x9F\x98z\n"}, {r + "z"}},
        {"sequence cut by a new lead byte", {"\xE2\xE2\x82\xAC\n"}, {r + QStringLiteral("\u20AC")}},
        {"sequence cut off at the end", {"ok\n\xE2\x82"}, {"ok", r}},
        {"bad continuation in the next chunk", {"\xE2", "A\n"}, {r + "A"}},
        {"good text around a bad byte",
         {"event: x\ndata: {\"t\":\"\xFF\"}\n"},
         {"event: x", "data: {\"t\":\"" + r + "\"}"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesOf(c.chunks), c.lines) << c.name;
    }
}

TEST(SSELineSplitterTest, ASinkCanStopTakingLines) {
    SSELineSplitter stopping;
    std::vector<QString> lines;
    EXPECT_FALSE(stopping.feed("a\nb\nc\n", [&](const QString& l) {
        lines.push_back(l);
        return false;
    }));
    EXPECT_EQ(lines, (std::vector<QString>{"a"}));
}

TEST(SSELineSplitterTest, ALineOverTheBoundIsAStreamError) {
    const QByteArray atBound(SSELineSplitter::maxLineBytes, 'x');
    EXPECT_EQ(linesOf({atBound.left(100), atBound.mid(100) + "\n"}).front().size(),
              SSELineSplitter::maxLineBytes);

    SSELineSplitter splitter;
    auto sink = [](const QString&) { return true; };
    splitter.feed(atBound, sink);
    EXPECT_THROW(splitter.feed("x", sink), SSELineTooLong) << "refused before the line end arrives";
    EXPECT_THROW(linesOf({atBound + "x\n"}), SSELineTooLong);
}

struct Parsed {
    std::vector<SSEEvent> events;
    std::vector<QString> ids;
};

Parsed parse(const std::vector<QString>& lines) {
    Parsed out;
    SSEEventParser parser([&](const QString& id) { out.ids.push_back(id); },
                          [&](SSEEvent e) { out.events.push_back(std::move(e)); });
    for (const QString& line : lines) {
        parser.processLine(line);
    }
    return out;
}

TEST(SSEEventParserTest, FieldsMakeEvents) {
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

TEST(SSEEventParserTest, EventsWithoutTypeOrDataAreDropped) {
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
    SSEEventParser parser([&](const QString& id) { ids.push_back(id); },
                          [&](SSEEvent e) {
                              EXPECT_EQ(ids.size(), 1u) << "the id is taken before the event is handed on";
                              types.push_back(e.type);
                          });
    for (const char* line : {"event: job_status", "id: 8", "data: {}"}) {
        parser.processLine(QString::fromLatin1(line));
    }
    EXPECT_TRUE(ids.empty()) << "a stream cut here must not resume after event 8";
    parser.processLine(u"");
    EXPECT_EQ(ids, (std::vector<QString>{"8"}));
    EXPECT_EQ(types, (std::vector<QString>{"job_status"}));

    parser.processLine(u"id: 9");
    parser.reset();
    parser.processLine(u"");
    EXPECT_EQ(ids, (std::vector<QString>{"8"})) << "an event lost with its connection leaves the id";
}

TEST(SSEEventParserTest, DataPastTheBoundIsAStreamErrorAndTheEventIsDropped) {
    Parsed out;
    SSEEventParser parser([&](const QString& id) { out.ids.push_back(id); },
                          [&](SSEEvent e) { out.events.push_back(std::move(e)); });
    const QString piece(1024 * 1024, QLatin1Char('a'));
    parser.processLine(u"event: budget_warning");
    parser.processLine(u"id: 5");
    for (qsizetype i = 0; i < SSEEventParser::maxDataChars / piece.size(); ++i) {
        parser.processLine(QStringLiteral("data: ") + piece);
    }
    EXPECT_THROW(parser.processLine(u"data: b"), SSEEventTooLarge) << "one character past the bound";
    parser.processLine(u"");
    EXPECT_TRUE(out.events.empty());
    EXPECT_TRUE(out.ids.empty()) << "the cut event's id is not taken";

    for (const char* line : {"event: x", "data: {}", ""}) {
        parser.processLine(QString::fromLatin1(line));
    }
    ASSERT_EQ(out.events.size(), 1u) << "the parser starts clean after the error";
    EXPECT_EQ(out.events[0].data, "{}");
}

} // namespace
} // namespace velquin
