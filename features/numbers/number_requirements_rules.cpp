/*
 * Turns the service's JSON into plain requirement values and judges answers against them, with no
 * widget or request involved. listFromJson passes each object of a body through fromJson, which
 * leaves the defaults standing for whatever is absent. requirementTextValid is the one test of a
 * typed answer; requirementTextError and requirementCollected both call it, so a message and a
 * card's tick follow the same rule. requirementValues then pairs the requirements with what was
 * collected. No state is kept between calls.
 */
#include "features/numbers/number_requirements_rules.h"

#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace velquin {

namespace {

QString textOr(const Json& object, const char* key) {
    return wire::optTextAt(object, key).value_or(QString());
}

// A number cut toward zero; a non-number is refused.
int lengthAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return 0;
    }
    if (!it->is_number()) {
        throw JsonTypeError(std::string("expected a number at ") + key);
    }
    // trunc leaves infinities and NaN as they are, so the check below catches them after the cut
    // and turns them into 0. 3.9 becomes 3 and -2.5 becomes -2.
    const double value = std::trunc(it->get<double>());
    if (!std::isfinite(value)) {
        return 0;
    }
    // Clamped while still a double, because converting a double outside int's range is undefined
    // behaviour. 1e12 ends as 2147483647.
    return int(
        std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

NumberRequirement NumberRequirement::fromJson(const Json& object) {
    wire::requireObject(object, "requirement");
    NumberRequirement r;
    r.id = textOr(object, "id");
    r.name = textOr(object, "name");
    r.description = textOr(object, "description");
    r.example = textOr(object, "example");
    r.fieldType = textOr(object, "field_type");
    const auto criteria = object.find("acceptance_criteria");
    // Missing or null criteria leave no pattern, bounds of 0 and an empty list, so any text that
    // is not blank passes.
    if (criteria != object.end() && !criteria->is_null()) {
        wire::requireObject(*criteria, "acceptance_criteria");
        r.regex = textOr(*criteria, "regex");
        r.minLength = lengthAt(*criteria, "min_length");
        r.maxLength = lengthAt(*criteria, "max_length");
        if (const std::optional<Json> values = wire::optListAt(*criteria, "acceptable_values")) {
            for (const Json& v : *values) {
                // Other elements are skipped, not refused; a list without a single text ends empty
                // and then restricts nothing.
                if (v.is_string()) {
                    r.acceptableValues << QString::fromStdString(v.get<std::string>());
                }
            }
        }
    }
    return r;
}

std::vector<NumberRequirement> NumberRequirement::listFromJson(const Json& body) {
    wire::requireObject(body, "requirements");
    std::vector<NumberRequirement> out;
    const std::optional<Json> list = wire::optListAt(body, "requirements");
    if (!list) {
        return out;
    }
    for (const Json& entry : *list) {
        if (!entry.is_object()) {
            continue;
        }
        NumberRequirement r = fromJson(entry);
        // The name is tested after the whole entry is read, so an unnamed entry with a member of
        // the wrong type still throws for the entire list.
        if (!r.name.isEmpty()) {
            out.push_back(std::move(r));
        }
    }
    return out;
}

bool requirementTextValid(const NumberRequirement& r, const QString& text) {
    const QString value = text.trimmed();
    // A bound of zero or less is not applied, so a max_length of -2 limits nothing.
    if (value.isEmpty() || (r.minLength > 0 && value.size() < r.minLength) ||
        (r.maxLength > 0 && value.size() > r.maxLength)) {
        return false;
    }
    if (!r.acceptableValues.isEmpty() && !r.acceptableValues.contains(value)) {
        return false;
    }
    if (!r.regex.isEmpty()) {
        const QRegularExpression pattern(r.regex);
        if (pattern.isValid()) {
            // match() searches inside the value: [0-9]{3} accepts ab123cd, and only a pattern with
            // ^ and $ binds the whole text.
            const QRegularExpressionMatch match = pattern.match(value);
            if (match.isValid() && !match.hasMatch()) {
                return false;
            }
        }
    }
    return true;
}

std::optional<QString> requirementTextError(const NumberRequirement& r, const QString& text,
                                            const AppLocalizations& l10n) {
    const QString value = text.trimmed();
    if (value.isEmpty() || requirementTextValid(r, text)) {
        return std::nullopt;
    }
    // Length is reported before format: for a maximum of 6 and a digit pattern, 1234567 breaks
    // both and the message names the 6.
    if (r.maxLength > 0 && value.size() > r.maxLength) {
        return l10n.numberRequirementsTooLong(r.maxLength);
    }
    if (r.minLength > 0 && value.size() < r.minLength) {
        return l10n.numberRequirementsTooShort(r.minLength);
    }
    return r.example.isEmpty() ? l10n.numberRequirementsInvalidValue()
                               : l10n.numberRequirementsInvalidValueWithExample(r.example);
}

bool requirementCollected(const NumberRequirement& r, const std::map<QString, QString>& collected,
                          const QString& typedText) {
    if (r.isText()) {
        return requirementTextValid(r, typedText);
    }
    // An entry with an empty value counts as not collected, the same as no entry.
    const auto it = collected.find(r.id);
    return it != collected.end() && !it->second.isEmpty();
}

Json requirementValues(const std::vector<NumberRequirement>& requirements,
                       const std::map<QString, QString>& collected) {
    Json values = Json::array();
    for (const NumberRequirement& r : requirements) {
        const auto it = collected.find(r.id);
        // A requirement without a collected value still gets its row, with an empty field_value.
        values.push_back({{"requirement_id", sstr(r.id)},
                          {"field_value", sstr(it == collected.end() ? QString() : it->second)}});
    }
    return values;
}

} // namespace velquin
