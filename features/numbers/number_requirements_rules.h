#pragma once

// What the documents form decides from plain values: the country's
// requirements as the service lists them, whether a typed answer is in the
// carrier's format, and which cards are complete.

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

struct NumberRequirement {
    QString id;
    QString name;
    QString description;
    QString example;
    QString fieldType;
    QString regex;
    int minLength = 0;
    int maxLength = 0;
    QStringList acceptableValues;

    bool isDocument() const { return fieldType == QLatin1String("document"); }
    bool isAddress() const {
        return fieldType == QLatin1String("address") || fieldType == QLatin1String("address_id");
    }
    bool isText() const { return !isDocument() && !isAddress(); }

    // Throws JsonTypeError for a present member of the wrong type.
    static NumberRequirement fromJson(const Json& object);
    // The body's "requirements" in the service's order: non-objects skipped,
    // unnamed ones dropped. Throws JsonTypeError as above.
    static std::vector<NumberRequirement> listFromJson(const Json& body);
};

// The trimmed text against the requirement's lengths (UTF-16 units),
// acceptable values and pattern; a pattern that does not compile is ignored.
bool requirementTextValid(const NumberRequirement& requirement, const QString& text);

// What is wrong with a typed text that is not blank: too long or too short
// says by how much it may be, any other fault asks for the example's format.
// None for a blank or valid text.
std::optional<QString> requirementTextError(const NumberRequirement& requirement, const QString& text,
                                            const AppLocalizations& l10n);

// A document or address needs its collected id; a text its valid typed text.
bool requirementCollected(const NumberRequirement& requirement, const std::map<QString, QString>& collected,
                          const QString& typedText);

// The values to send, in the requirements' order.
Json requirementValues(const std::vector<NumberRequirement>& requirements,
                       const std::map<QString, QString>& collected);

} // namespace velquin
