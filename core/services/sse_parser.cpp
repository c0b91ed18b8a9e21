#include "core/services/sse_parser.h"

#include <QStringDecoder>

namespace velquin {

QString SSELineSplitter::decodeLine(QByteArrayView bytes) {
    if (atStreamStart_) {
        atStreamStart_ = false;
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            bytes = bytes.sliced(3);
        }
    }
    // QString::fromUtf8 would drop a byte-order mark at the start of every line.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool SSELineSplitter::feed(QByteArrayView chunk, const LineSink& sink) {
    const char* bytes = chunk.data();
    const qsizetype size = chunk.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (needed_ > 0) {
            if (b < lower_ || b > upper_) {
                throw SSEMalformedUtf8();
            }
            lower_ = 0x80;
            upper_ = 0xBF;
            --needed_;
            continue;
        }
        if (b == '\n' || b == '\r') {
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
            continue;
        }
        skipLineFeed_ = false;
        if (b <= 0x7F) {
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            needed_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong forms and no UTF-16 surrogates.
            if (b == 0xE0) {
                lower_ = 0xA0;
            } else if (b == 0xED) {
                upper_ = 0x9F;
            }
            needed_ = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // No overlong forms and nothing above U+10FFFF.
            if (b == 0xF0) {
                lower_ = 0x90;
            } else if (b == 0xF4) {
                upper_ = 0x8F;
            }
            needed_ = 3;
        } else {
            throw SSEMalformedUtf8();
        }
    }
    if (partial_.size() + (size - lineStart) > maxLineBytes) {
        throw SSELineTooLong();
    }
    partial_.append(bytes + lineStart, size - lineStart);
    return true;
}

void SSELineSplitter::finish(const LineSink& sink) {
    if (needed_ > 0) {
        throw SSEMalformedUtf8();
    }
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
    needed_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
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
