#pragma once

// Double-brace variable tokens in mission texts ("{{name}}"): one pattern and
// three pure functions over it.

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin::jobs {

// "{{", one or more ASCII letters, digits or underscores (the key), "}}".
const QRegularExpression& variableTokenPattern();

// Keys of all tokens, in order of appearance, repeats included.
QStringList referencedVariableKeys(const QString& text);

// Each token whose key has a value is replaced by it (an empty value removes
// it); other tokens stay as written. Inserted values are not scanned again.
QString substituteVariables(const QString& text, const QMap<QString, std::optional<QString>>& values);

template <typename Style> struct StyledRun {
    QString text;
    Style style;
    bool operator==(const StyledRun&) const = default;
};

// The text as runs: plain text, tokens with a known key, tokens with another
// key. No runs for an empty text; one plain run when no key is known.
template <typename Style>
std::vector<StyledRun<Style>> tokenizeWithHighlights(const QString& text, const QSet<QString>& knownKeys,
                                                     const Style& plain, const Style& known,
                                                     const Style& unknown) {
    std::vector<StyledRun<Style>> runs;
    if (text.isEmpty()) {
        return runs;
    }
    if (knownKeys.isEmpty()) {
        runs.push_back({text, plain});
        return runs;
    }
    qsizetype position = 0;
    auto it = variableTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (match.capturedStart() > position) {
            runs.push_back({text.mid(position, match.capturedStart() - position), plain});
        }
        runs.push_back({match.captured(0), knownKeys.contains(match.captured(1)) ? known : unknown});
        position = match.capturedEnd();
    }
    if (position < text.size()) {
        runs.push_back({text.mid(position), plain});
    }
    return runs;
}

} // namespace velquin::jobs
