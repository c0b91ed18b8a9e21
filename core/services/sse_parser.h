#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velquin {

// The stream's bytes cannot be cut into lines.
class SSEStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A line longer than the splitter holds.
class SSELineTooLong : public SSEStreamError {
public:
    SSELineTooLong() : SSEStreamError("event stream line too long") {}
};

// An event's data lines add up past what the parser holds.
class SSEEventTooLarge : public SSEStreamError {
public:
    SSEEventTooLarge() : SSEStreamError("event stream event too large") {}
};

// Cuts the event stream's bytes into lines at LF, CR or CRLF and decodes them
// as UTF-8, every invalid sequence becoming one U+FFFD as the event-stream
// standard decodes them, so one bad byte costs a character, not the stream.
// A line end or a multi-byte sequence may be split across chunks. A
// byte-order mark is dropped only at the start of the stream.
class SSELineSplitter {
public:
    static constexpr qsizetype maxLineBytes = 8 * 1024 * 1024;

    // Return false to stop taking lines from the current chunk.
    using LineSink = std::function<bool(const QString& line)>;

    // Throws SSELineTooLong for a line over maxLineBytes; the lines before it
    // have been handed out. Answers false when the sink stopped early.
    bool feed(QByteArrayView chunk, const LineSink& sink);
    // End of the stream: hands out an unterminated last line.
    void finish(const LineSink& sink);
    void reset();

private:
    QString decodeLine(QByteArrayView bytes);

    QByteArray partial_;
    bool atStreamStart_ = true;
    bool skipLineFeed_ = false;
};

// UTF-8 to text with the standard's replacement: each maximal invalid
// subpart (a stray byte, a cut or overlong sequence, a surrogate, a value
// past U+10FFFF) becomes one U+FFFD.
QString decodeUtf8Replacing(QByteArrayView bytes);

struct SSEEvent {
    QString type;
    std::optional<QString> id;
    QString data;
};

// The stream's field parsing: "event:", "id:" and "data:" lines (each value
// trimmed, data lines joined without separators) until a blank line. Events
// without a type or without data are dropped; every other line is ignored.
// An event's id is handed on when the event completes, dispatched or dropped,
// so a stream cut before the blank line never resumes after it.
// Throws SSEEventTooLarge when an event's data grows past maxDataChars.
class SSEEventParser {
public:
    static constexpr qsizetype maxDataChars = 8 * 1024 * 1024;

    using IdSink = std::function<void(const QString& id)>;
    using EventSink = std::function<void(SSEEvent event)>;

    SSEEventParser(IdSink onId, EventSink onEvent) : onId_(std::move(onId)), onEvent_(std::move(onEvent)) {}

    void processLine(QStringView line);
    void reset();

private:
    IdSink onId_;
    EventSink onEvent_;
    std::optional<QString> type_;
    std::optional<QString> id_;
    QString data_;
};

} // namespace velquin
