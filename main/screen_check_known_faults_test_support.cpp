#include "main/screen_check_known_faults.h"

#include <QRegularExpression>

namespace velquin::testing {

const std::vector<KnownScreenFault>& knownScreenFaults() {
    // Faults the check sees that are not mended yet, each naming its element.
    static const std::vector<KnownScreenFault> rows = {};
    return rows;
}

bool knownScreenFault(const QString& route, const Finding& finding) {
    return knownScreenFault(knownScreenFaults(), route, finding);
}

QString elementKey(const QString& element) {
    // "<class> #<name> '<text>' in <kind> #<name>" (a painted row's with
    // " row '<text>' text '<run>'"): the quoted texts go.
    static const QRegularExpression text(QStringLiteral(" '.*?'(?= in | row| text|$)"));
    return QString(element).remove(text);
}

bool knownScreenFault(const std::vector<KnownScreenFault>& rows, const QString& route,
                      const Finding& finding) {
    for (const KnownScreenFault& row : rows) {
        // A row names the element it excuses: an empty one excuses nothing.
        const QString element = QString::fromUtf8(row.element);
        if (element.isEmpty())
            continue;
        if ((QLatin1String(row.route) == QLatin1String("*") || route == QLatin1String(row.route)) &&
            finding.rule == QLatin1String(row.rule) && elementKey(finding.element) == element)
            return true;
    }
    return false;
}

} // namespace velquin::testing
