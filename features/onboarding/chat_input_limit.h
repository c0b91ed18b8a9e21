#pragma once

// The limit of a text written to the AI: 4000 Unicode code points. The
// count, the edit rule that keeps a field within it, and the counter shown
// near it.

#include <QString>

#include <optional>

class QPlainTextEdit;

namespace velquin {

class AppLocalizations;

constexpr int kChatInputLimit = 4000;

// Code points: a surrogate pair counts once, so does an unpaired surrogate.
int chatInputLength(const QString& text);

// A field's text with its selection and composing (pre-edit) range, as
// offsets in UTF-16 units.
struct TextEditValue {
    QString text;
    int selectionBase = 0;
    int selectionExtent = 0;
    // Empty when start == end.
    int composingStart = 0;
    int composingEnd = 0;
    bool operator==(const TextEditValue&) const = default;
};

class CodePointLimitFormatter {
public:
    explicit CodePointLimitFormatter(int limit = kChatInputLimit) : limit_(limit) {}
    // The value to keep after an edit from oldValue to newValue: within the
    // limit it passes; at the limit with a caret the edit is refused;
    // otherwise the text is cut after the last whole user-perceived
    // character that fits.
    TextEditValue formatEditUpdate(const TextEditValue& oldValue, const TextEditValue& newValue) const;
    int limit() const { return limit_; }

private:
    int limit_;
};

// Keeps a plain-text field within the limit while typing or pasting.
void installCodePointLimit(QPlainTextEdit* field, int limit = kChatInputLimit);

// The counter under a chat field: nothing while more than 200 remain.
struct ChatInputCounter {
    QString text;
    // The error colour at the limit, muted below it.
    bool atLimit = false;
    QString accessibleText;
    bool operator==(const ChatInputCounter&) const = default;
};
std::optional<ChatInputCounter> chatInputCounter(const QString& text, const AppLocalizations& catalogue);

} // namespace velquin
