#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace velquin {

// Cuts the event stream's bytes into lines at LF, CR or CRLF. A line end may
// be split across chunks. A byte-order mark is dropped only at the start of
// the stream. The lines stay bytes: CR and LF never occur inside a multi-byte
// sequence, so cutting first decodes the same as decoding the whole stream
// first, and the parser decodes only what it keeps.
//
// A line longer than maxLineBytes is cut: its first cutHeadBytes (enough to
// tell its field) are handed out marked as cut, and the rest up to the line
// end is skipped, so an oversized line costs its event, never the stream.
class SSELineSplitter {
public:
    static constexpr qsizetype maxLineBytes = 8 * 1024 * 1024;
    static constexpr qsizetype cutHeadBytes = 64;

    // One line without its line end; the view lives until the sink returns.
    // Return false to stop taking lines from the current chunk.
    using LineSink = std::function<bool(QByteArrayView line, bool cut)>;

    // Answers false when the sink stopped early.
    bool feed(QByteArrayView chunk, const LineSink& sink);
    // End of the stream: hands out an unterminated last line.
    void finish(const LineSink& sink);
    void reset();

private:
    bool deliver(QByteArrayView line, bool cut, const LineSink& sink);
    void keep(QByteArrayView bytes);

    QByteArray partial_;
    // Skipping the rest of an oversized line; partial_ holds its head.
    bool cutting_ = false;
    bool atStreamStart_ = true;
    bool skipLineFeed_ = false;
};

// UTF-8 with the standard's replacement: each maximal invalid subpart (a
// stray byte, a cut or overlong sequence, a surrogate, a value past
// U+10FFFF) becomes one U+FFFD, so one bad byte costs a character, not the
// stream. Valid text is appended unchanged.
void appendUtf8Replacing(QByteArray& out, QByteArrayView bytes);
// The same decoded to text.
QString decodeUtf8Replacing(QByteArrayView bytes);

struct SSEEvent {
    QString type;
    std::optional<QString> id;
    QByteArray data; // valid UTF-8
};

// The stream's field parsing: "event:", "id:" and "data:" lines (each value
// trimmed, data lines joined without separators) until a blank line. Events
// without a type or without data are dropped; every other line is ignored.
// An event's id is handed on when the event completes, dispatched or dropped,
// so a stream cut before the blank line never resumes after it.
// An event with a cut field line, or whose data grows past maxDataBytes, is
// dropped with a log line when it completes; its further data is skipped.
class SSEEventParser {
public:
    static constexpr qsizetype maxDataBytes = 8 * 1024 * 1024;

    using IdSink = std::function<void(const QString& id)>;
    using EventSink = std::function<void(SSEEvent event)>;

    SSEEventParser(IdSink onId, EventSink onEvent) : onId_(std::move(onId)), onEvent_(std::move(onEvent)) {}

    // One line as the splitter hands it out.
    void processLine(QByteArrayView line, bool cut = false);
    void reset();

private:
    enum class Oversize { none, line, data };

    void complete();
    void drop(Oversize reason);
    const QString& typeOf(QByteArrayView value);

    IdSink onId_;
    EventSink onEvent_;
    std::optional<QString> type_;
    std::optional<QString> id_;
    QByteArray data_;
    Oversize oversize_ = Oversize::none;
    // The last type read: a stream repeats a few types, which then cost no allocation.
    QByteArray lastTypeBytes_;
    QString lastType_;
};

} // namespace velquin
