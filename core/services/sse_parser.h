#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <stdexcept>

namespace velquin {

// The stream carried a byte sequence that is not strict UTF-8.
class SSEMalformedUtf8 : public std::runtime_error {
public:
    SSEMalformedUtf8() : std::runtime_error("malformed UTF-8 in event stream") {}
};

// Cuts the event stream's bytes into lines at LF, CR or CRLF, checking strict
// UTF-8 on the way. A line end or a multi-byte sequence may be split across
// chunks.
class SSELineSplitter {
public:
    // Return false to stop taking lines from the current chunk.
    using LineSink = std::function<bool(const QString& line)>;

    // Throws SSEMalformedUtf8 at the first bad byte; the lines before it have
    // been handed out. Answers false when the sink stopped early.
    bool feed(QByteArrayView chunk, const LineSink& sink);
    // End of the stream: hands out an unterminated last line. Throws when a
    // multi-byte sequence was cut off.
    void finish(const LineSink& sink);
    void reset();

private:
    QByteArray partial_;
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
class SSEEventParser {
public:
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
