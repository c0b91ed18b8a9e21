// The account's language tag as one of the app's locales. Apart from the
// profile reader, so the reader alone needs no catalogue data.
#include "core/models/basic_profile.h"

#include "l10n/locale_resolution.h"

#include <QRegularExpression>

namespace velquin {

std::optional<AppLocale> supportedLocaleForTag(const std::optional<QString>& tag) {
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    const QStringList parts = tag.value_or(QString()).trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    AppLocale wanted{parts.front().toLower(), {}, {}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.size() == 4 && wanted.script.isEmpty() && wanted.region.isEmpty()) {
            wanted.script = part.left(1).toUpper() + part.mid(1).toLower();
        } else if ((part.size() == 2 || part.size() == 3) && wanted.region.isEmpty()) {
            wanted.region = part.toUpper();
        }
    }
    const AppLocale candidate = nearestSupportedLocale(wanted);
    // The nearest locale falls back to English; an unsupported language is none instead.
    if (l10n::normalizeLocale(candidate).language != wanted.language) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<AppLocale> BasicProfile::accountLocale() const {
    return supportedLocaleForTag(locale);
}

} // namespace velquin
