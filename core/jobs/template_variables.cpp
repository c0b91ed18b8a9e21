/*
 * Finds and replaces {{name}} tokens in text, with one shared pattern for listing and substitution
 * so that both agree on what a token is.
 */
#include "core/jobs/template_variables.h"

namespace velquin::jobs {

const QRegularExpression& variableTokenPattern() {
    static const QRegularExpression pattern(QStringLiteral("\\{\\{([a-zA-Z0-9_]+)\\}\\}"));
    return pattern;
}

// Keys come in order of appearance, and a repeated token is listed again.
QStringList referencedVariableKeys(const QString& text) {
    QStringList keys;
    auto it = variableTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        keys.append(it.next().captured(1));
    }
    return keys;
}

QString substituteVariables(const QString& text, const QMap<QString, std::optional<QString>>& values) {
    if (text.isEmpty() || values.isEmpty()) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    qsizetype position = 0;
    auto it = variableTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(position, match.capturedStart() - position);
        // A missing key and a key without a value both give an empty optional, so the token stays
        // as written; an empty string removes it. Inserted text is not scanned for further tokens.
        const auto value = values.value(match.captured(1));
        out += value ? *value : match.captured(0);
        position = match.capturedEnd();
    }
    out += QStringView(text).mid(position);
    return out;
}

} // namespace velquin::jobs
