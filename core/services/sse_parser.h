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

// The stream carried a byte sequence that is not strict UTF-8.
class SSEMalformedUtf8 : public SSEStreamError {
public:
    SSEMalformedUtf8() : SSEStreamError("malformed UTF-8 in event stream") {}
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

// Cuts the event stream's bytes into lines at LF, CR or CRLF, checking strict
// UTF-8 on the way. A line end or a multi-byte sequence may be split across
// chunks. A byte-order mark is dropped only at the start of the stream.
class SSELineSplitter {
public:
    static constexpr qsizetype maxLineBytes = 8 * 1024 * 1024;

    // Return false to stop taking lines from the current chunk.
    using LineSink = std::function<bool(const QString& line)>;

    // Throws SSEMalformedUtf8 at the first bad byte and SSELineTooLong for a
    // line over maxLineBytes; the lines before it have been handed out.
    // Answers false when the sink stopped early.
    bool feed(QByteArrayView chunk, const LineSink& sink);
    // End of the stream: hands out an unterminated last line. Throws when a
    // multi-byte sequence was cut off.
    void finish(const LineSink& sink);
    void reset();

private:
    QString decodeLine(QByteArrayView bytes);

    QByteArray partial_;
    bool atStreamStart_ = true;
    bool skipLineFeed_ = false;
    int needed_ = 0;
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
};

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
