/*
 * Counts chat text in code points, cuts edits that exceed the limit and produces the counter text.
 * installCodePointLimit ties this to a text field: each change is compared with the last accepted
 * value through formatEditUpdate, and a shortened result is written back. Its two signal handlers
 * share that last value, because the decision depends on the text and selection before the edit.
 * Lengths against the limit are in code points, while offsets and cuts are in UTF-16 units; the
 * two must not be mixed.
 */
#include "features/onboarding/chat_input_limit.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <algorithm>
#include <memory>

namespace velquin {

int chatInputLength(const QString& text) {
    int count = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        // The bounds check comes before the look at the next unit, so a high surrogate at the very
        // end counts as one and is not read past.
        if (text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

TextEditValue CodePointLimitFormatter::formatEditUpdate(const TextEditValue& oldValue,
                                                        const TextEditValue& newValue) const {
    if (chatInputLength(newValue.text) <= limit_)
        return newValue;
    // Without this, a letter typed in the middle of a full text would push out its last character.
    // A selection or a text below the limit goes on to the cut.
    if (chatInputLength(oldValue.text) == limit_ && oldValue.selectionBase == oldValue.selectionExtent)
        return oldValue;
    // Whole grapheme clusters only, so an emoji sequence is never split.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, newValue.text);
    int cut = 0;
    int count = 0;
    for (int next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        // The cluster is measured in code points but cut advances in UTF-16 units: a thumbs up
        // with a skin tone adds 2 to count and 4 to cut.
        const int cluster = chatInputLength(newValue.text.mid(cut, next - cut));
        if (count + cluster > limit_)
            break;
        count += cluster;
        cut = next;
    }
    TextEditValue out;
    out.text = newValue.text.left(cut);
    const int start = std::min(newValue.selectionBase, newValue.selectionExtent);
    const int end = std::max(newValue.selectionBase, newValue.selectionExtent);
    out.selectionBase = std::min(start, cut);
    out.selectionExtent = std::min(end, cut);
    // A composing range that starts at or after the cut is gone, so it stays at the empty default.
    if (newValue.composingStart != newValue.composingEnd && newValue.composingStart < cut) {
        out.composingStart = newValue.composingStart;
        out.composingEnd = std::min(newValue.composingEnd, cut);
    }
    return out;
}

void installCodePointLimit(QPlainTextEdit* field, int limit) {
    struct Last {
        TextEditValue value;
        bool applying = false;
    };
    // Shared by both handlers and freed with their connections.
    auto last = std::make_shared<Last>();
    last->value.text = field->toPlainText();
    const QPointer<QPlainTextEdit> guard(field);
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [guard, last, limit] {
        if (!guard || last->applying)
            return;
        QTextCursor cursor = guard->textCursor();
        TextEditValue next{guard->toPlainText(), cursor.anchor(), cursor.position()};
        const TextEditValue kept = CodePointLimitFormatter(limit).formatEditUpdate(last->value, next);
        if (kept.text != next.text) {
            // setPlainText emits textChanged and moves the cursor; the flag keeps both handlers
            // from taking these steps for user edits. The selection is then put back by hand.
            last->applying = true;
            guard->setPlainText(kept.text);
            QTextCursor c = guard->textCursor();
            c.setPosition(std::clamp(kept.selectionBase, 0, int(kept.text.size())));
            c.setPosition(std::clamp(kept.selectionExtent, 0, int(kept.text.size())),
                          QTextCursor::KeepAnchor);
            guard->setTextCursor(c);
            last->applying = false;
        }
        last->value = kept;
    });
    // Caret moves without an edit must be recorded too, since the next edit is judged by the old
    // selection.
    QObject::connect(field, &QPlainTextEdit::cursorPositionChanged, field, [guard, last] {
        if (!guard || last->applying)
            return;
        const QTextCursor c = guard->textCursor();
        last->value.selectionBase = c.anchor();
        last->value.selectionExtent = c.position();
    });
}

std::optional<ChatInputCounter> chatInputCounter(const QString& text, const AppLocalizations& catalogue) {
    const int n = chatInputLength(text);
    const int remaining = kChatInputLimit - n;
    if (remaining > 200)
        return std::nullopt;
    const QString tag = catalogue.localeName();
    return ChatInputCounter{
        formatCountForTag(n, tag) + QLatin1Char('/') + formatCountForTag(kChatInputLimit, tag),
        n >= kChatInputLimit, catalogue.chatInputCharactersRemaining(std::max(remaining, 0))};
}

} // namespace velquin
