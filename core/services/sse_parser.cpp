#include "core/services/sse_parser.h"

namespace velquin {

QString decodeUtf8Replacing(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            out.append(QChar(lead));
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        char32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            // No overlong forms and no UTF-16 surrogates.
            lower = lead == 0xE0 ? 0xA0 : 0x80;
            upper = lead == 0xED ? 0x9F : 0xBF;
            needed = 2;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            // No overlong forms and nothing above U+10FFFF.
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF;
            needed = 3;
            value = lead & 0x07;
        } else {
            out.append(QChar::ReplacementCharacter);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int k = 0; k < needed; ++k, ++i) {
            if (i >= n || b[i] < lower || b[i] > upper) {
                // The bytes so far are one replacement; the offending byte starts afresh.
                complete = false;
                break;
            }
            value = (value << 6) | (b[i] & 0x3F);
            lower = 0x80;
            upper = 0xBF;
        }
        if (!complete) {
            out.append(QChar::ReplacementCharacter);
            continue;
        }
        if (value > 0xFFFF) {
            out.append(QChar::highSurrogate(value));
            out.append(QChar::lowSurrogate(value));
        } else {
            out.append(QChar(char16_t(value)));
        }
    }
    return out;
}

QString SSELineSplitter::decodeLine(QByteArrayView bytes) {
    if (atStreamStart_) {
        atStreamStart_ = false;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes = bytes.sliced(3);
        }
    }
    return decodeUtf8Replacing(bytes);
}

bool SSELineSplitter::feed(QByteArrayView chunk, const LineSink& sink) {
    const char* bytes = chunk.data();
    const qsizetype size = chunk.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        // CR and LF never occur inside a multi-byte sequence: cutting bytes
        // here decodes the same as decoding the whole stream first.
        const char b = bytes[i];
        if (b != '\n' && b != '\r') {
            skipLineFeed_ = false;
            continue;
        }
        const bool swallow = skipLineFeed_ && b == '\n';
        skipLineFeed_ = b == '\r';
        if (swallow) {
            lineStart = i + 1;
            continue;
        }
        if (partial_.size() + (i - lineStart) > maxLineBytes) {
            throw SSELineTooLong();
        }
        QString line;
        if (partial_.isEmpty()) {
            line = decodeLine(QByteArrayView(bytes + lineStart, i - lineStart));
        } else {
            partial_.append(bytes + lineStart, i - lineStart);
            line = decodeLine(partial_);
            partial_.clear();
        }
        lineStart = i + 1;
        if (!sink(line)) {
            return false;
        }
    }
    if (partial_.size() + (size - lineStart) > maxLineBytes) {
        throw SSELineTooLong();
    }
    partial_.append(bytes + lineStart, size - lineStart);
    return true;
}

void SSELineSplitter::finish(const LineSink& sink) {
    if (!partial_.isEmpty()) {
        const QString line = decodeLine(partial_);
        partial_.clear();
        sink(line);
    }
}

void SSELineSplitter::reset() {
    partial_.clear();
    atStreamStart_ = true;
    skipLineFeed_ = false;
}

void SSEEventParser::processLine(QStringView line) {
    if (line.isEmpty()) {
        if (id_) {
            onId_(*id_);
        }
        if (type_ && !data_.isEmpty()) {
            SSEEvent event{std::move(*type_), std::move(id_), std::move(data_)};
            reset();
            onEvent_(std::move(event));
            return;
        }
        reset();
        return;
    }
    if (line.startsWith(u"event:")) {
        type_ = line.mid(6).trimmed().toString();
    } else if (line.startsWith(u"id:")) {
        id_ = line.mid(3).trimmed().toString();
    } else if (line.startsWith(u"data:")) {
        const QStringView value = line.mid(5).trimmed();
        if (data_.size() + value.size() > maxDataChars) {
            reset();
            throw SSEEventTooLarge();
        }
        data_.append(value);
    }
}

void SSEEventParser::reset() {
    type_.reset();
    id_.reset();
    data_.clear();
}

} // namespace velquin
