/*
 * Turns the raw bytes of an event stream into events in two stages: a splitter cuts chunks into
 * lines, and a parser collects the fields of those lines until a blank line completes the event.
 * The stages meet only through the line callback, which passes the bytes and a flag for a
 * shortened line. Both hold state between calls, so chunks must come in stream order, and a new
 * stream needs a reset of both. Each stage limits what it stores, and text is decoded only for the
 * fields that are kept.
 */
#include "core/services/sse_parser.h"

#include "core/logging/dev_log.h"
#include "core/utils/memory_release.h"

#include <QThreadPool>

#include <algorithm>
#include <cstring>

namespace velquin {

namespace {

const QString& tag() {
    static const QString value = QStringLiteral("SSE");
    return value;
}

// The first byte at or after i that is not ASCII, or n; eight at a time.
qsizetype endOfAscii(const unsigned char* b, qsizetype i, qsizetype n) {
    while (i + 8 <= n) {
        // The copy avoids an unaligned read. The mask tests the top bit of all eight bytes at
        // once, so byte order doesn't matter, and the loop below finds the exact position within
        // the word.
        quint64 word;
        std::memcpy(&word, b + i, sizeof word);
        if (word & 0x8080808080808080ULL) {
            break;
        }
        i += 8;
    }
    while (i < n && b[i] < 0x80) {
        ++i;
    }
    return i;
}

bool isAscii(QByteArrayView bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    return endOfAscii(b, 0, bytes.size()) == bytes.size();
}

// The ASCII white space that QString::trimmed removes.
bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArrayView trimmedAscii(QByteArrayView v) {
    qsizetype begin = 0;
    qsizetype end = v.size();
    while (begin < end && isAsciiSpace(v[begin])) {
        ++begin;
    }
    while (end > begin && isAsciiSpace(v[end - 1])) {
        --end;
    }
    return v.sliced(begin, end - begin);
}

// A value trimmed of white space as QString::trimmed trims the decoded text.
// Trimming bytes gives the same result when the remaining ends are ASCII;
// otherwise an end may be a wider space (U+00A0, U+3000, ...).
bool trimsLikeText(QByteArrayView trimmed) {
    return trimmed.isEmpty() || (static_cast<unsigned char>(trimmed.front()) < 0x80 &&
                                 static_cast<unsigned char>(trimmed.back()) < 0x80);
}

// Takes the cheap path when the trimmed bytes are ASCII, where Latin-1 and UTF-8 agree. Otherwise
// the value is decoded before trimming, so that wider spaces are removed as well.
QString fieldText(QByteArrayView value) {
    const QByteArrayView trimmed = trimmedAscii(value);
    if (isAscii(trimmed)) {
        return QString::fromLatin1(trimmed);
    }
    return decodeUtf8Replacing(value).trimmed();
}

} // namespace

// Copies valid stretches in one piece and interrupts them only for a replacement. For the bytes 61
// E2 82 62, E2 asks for two more bytes, 82 fits and 62 doesn't: "a" and one U+FFFD are written,
// and reading goes on at 62.
void appendUtf8Replacing(QByteArray& out, QByteArrayView bytes) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype copied = 0; // bytes before this index are in out
    qsizetype i = 0;
    while ((i = endOfAscii(b, i, n)) < n) {
        const unsigned char lead = b[i];
        // Stays 0 for a byte that cannot start a sequence, such as a lone continuation byte, C0 or
        // FF, which then becomes one replacement by itself.
        int needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong forms and no UTF-16 surrogates.
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
            needed = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // No overlong forms and nothing above U+10FFFF.
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
            needed = 3;
        }
        qsizetype next = i + 1;
        bool complete = needed > 0;
        for (int k = 0; k < needed; ++k, ++next) {
            if (next >= n || b[next] < lower || b[next] > upper) {
                // The bytes so far are one replacement; the offending byte starts afresh.
                complete = false;
                break;
            }
            // Only the second byte has a narrowed range; the bytes after it may be anything from
            // 80 to BF.
            lower = 0x80;
            upper = 0xBF;
        }
        if (!complete) {
            out.append(bytes.sliced(copied, i - copied));
            out.append(replacement, 3);
            copied = next;
        }
        i = next;
    }
    out.append(bytes.sliced(copied));
}

QString decodeUtf8Replacing(QByteArrayView bytes) {
    QByteArray valid;
    appendUtf8Replacing(valid, bytes);
    return QString::fromUtf8(valid);
}

bool SSELineSplitter::deliver(QByteArrayView line, bool cut, const LineSink& sink) {
    if (atStreamStart_) {
        atStreamStart_ = false;
        if (line.startsWith("\xEF\xBB\xBF")) {
            line = line.sliced(3);
        }
    }
    return sink(line, cut);
}

// Stores the unfinished part of a line. A line of exactly maxLineBytes is still kept whole. Once
// over it, the head is filled up to 64 bytes, for example 10 stored and 54 new, and further bytes
// are ignored until the line ends.
void SSELineSplitter::keep(QByteArrayView bytes) {
    if (cutting_) {
        return;
    }
    if (partial_.size() + bytes.size() <= maxLineBytes) {
        partial_.append(bytes);
        return;
    }
    // Only the head stays, in a buffer of its own size: the rest is skipped.
    QByteArray head = partial_.left(cutHeadBytes);
    head.append(bytes.first(std::min(bytes.size(), cutHeadBytes - head.size())));
    partial_ = head;
    cutting_ = true;
}

bool SSELineSplitter::feed(QByteArrayView chunk, const LineSink& sink) {
    const char* bytes = chunk.data();
    const qsizetype size = chunk.size();
    qsizetype pos = 0;
    // An empty chunk leaves the flag set, since the LF may still come. Without it, "a" CR in one
    // chunk and LF in the next would yield an extra blank line, which the parser takes as the end
    // of an event.
    if (skipLineFeed_ && size > 0) {
        // The LF of a CRLF whose CR ended the previous chunk.
        skipLineFeed_ = false;
        if (bytes[0] == '\n') {
            pos = 1;
        }
    }
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && bytes[end] != '\n' && bytes[end] != '\r') {
            ++end;
        }
        if (end == size) {
            keep(chunk.sliced(pos));
            return true;
        }
        const QByteArrayView segment(bytes + pos, end - pos);
        bool more = true;
        // A line that lies wholly inside the chunk is passed on as a view, without a copy. An
        // empty one comes this way too and is the blank line that ends an event.
        if (partial_.isEmpty() && !cutting_) {
            more = segment.size() <= maxLineBytes ? deliver(segment, false, sink)
                                                  : deliver(segment.first(cutHeadBytes), true, sink);
        } else {
            keep(segment);
            // Both fields are emptied before the sink runs, so the next line starts fresh whatever
            // the sink does. The local array owns the bytes that the sink's view points to.
            const bool cut = std::exchange(cutting_, false);
            const QByteArray line = std::exchange(partial_, QByteArray());
            more = deliver(line, cut, sink);
        }
        pos = end + 1;
        if (bytes[end] == '\r') {
            if (pos == size) {
                skipLineFeed_ = true;
            } else if (bytes[pos] == '\n') {
                ++pos;
            }
        }
        // Checked after the line end is consumed. The rest of this chunk is not read, and nothing
        // of it is stored.
        if (!more) {
            return false;
        }
    }
    return true;
}

void SSELineSplitter::finish(const LineSink& sink) {
    if (!partial_.isEmpty()) {
        const bool cut = std::exchange(cutting_, false);
        const QByteArray line = std::exchange(partial_, QByteArray());
        deliver(line, cut, sink);
    }
}

void SSELineSplitter::reset() {
    partial_.clear();
    cutting_ = false;
    atStreamStart_ = true;
    skipLineFeed_ = false;
}

// Compares the raw bytes, so a repeated type skips decoding. The reference is valid until the next
// call with another value, so the caller takes a copy.
const QString& SSEEventParser::typeOf(QByteArrayView value) {
    if (value != lastTypeBytes_ || lastTypeBytes_.isNull()) {
        lastTypeBytes_ = value.toByteArray();
        lastType_ = fieldText(value);
    }
    return lastType_;
}

void SSEEventParser::processLine(QByteArrayView line, bool cut) {
    if (line.isEmpty()) {
        complete();
        return;
    }
    if (line.startsWith("event:")) {
        if (cut) {
            drop(Oversize::line);
        } else {
            type_ = typeOf(line.sliced(6));
        }
    } else if (line.startsWith("id:")) {
        // A cut id is not known: the event keeps the id it had.
        if (cut) {
            drop(Oversize::line);
        } else {
            id_ = fieldText(line.sliced(3));
        }
    } else if (line.startsWith("data:")) {
        if (cut) {
            drop(Oversize::line);
            return;
        }
        // After a drop the remaining data lines are skipped, but type and id are still read,
        // because the log line and the id callback need them.
        if (oversize_ != Oversize::none) {
            return;
        }
        const QByteArrayView value = line.sliced(5);
        const QByteArrayView trimmed = trimmedAscii(value);
        // Checked before the copy: an event over the bound never holds its data twice.
        if (data_.size() + trimmed.size() > maxDataBytes) {
            drop(Oversize::data);
            return;
        }
        if (trimsLikeText(trimmed)) {
            appendUtf8Replacing(data_, trimmed);
        } else {
            data_.append(decodeUtf8Replacing(value).trimmed().toUtf8());
        }
        // Checked again because decoding can lengthen the data: one invalid byte becomes the three
        // bytes of U+FFFD.
        if (data_.size() > maxDataBytes) {
            drop(Oversize::data);
        }
    }
}

// The first reason stays, as it is the one logged. The collected data is given up at once rather
// than at the blank line.
void SSEEventParser::drop(Oversize reason) {
    if (oversize_ == Oversize::none) {
        oversize_ = reason;
    }
    data_ = QByteArray();
}

void SSEEventParser::complete() {
    if (id_) {
        onId_(*id_);
    }
    if (oversize_ != Oversize::none) {
        devError(
            QStringLiteral("SSE event too large, dropped"), tag(), std::nullopt,
            {{QStringLiteral("type"), type_ ? QVariant(*type_) : QVariant()},
             {QStringLiteral("id"), id_ ? QVariant(*id_) : QVariant()},
             {QStringLiteral("limit"), QString::fromLatin1(oversize_ == Oversize::line ? "line" : "data")}});
        // Its megabytes are freed by now; the allocator would keep them.
        QThreadPool::globalInstance()->start(releaseFreedMemory);
    } else if (type_ && !data_.isEmpty()) {
        SSEEvent event{std::move(*type_), std::move(id_), std::move(data_)};
        // The event is moved out and the parser emptied before the callback, so the parser is
        // ready for the next event even if the callback throws or calls back into it.
        reset();
        onEvent_(std::move(event));
        return;
    }
    reset();
}

void SSEEventParser::reset() {
    type_.reset();
    id_.reset();
    data_.clear();
    oversize_ = Oversize::none;
}

} // namespace velquin
