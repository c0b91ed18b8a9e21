/*
 * Checks the rules on plain values, without a screen or a service. One test reads a mixed JSON
 * body, two run tables of texts through the validity test and the error message, and the last
 * covers completeness and the values to send. The table rows carry a name that is printed on
 * failure, so a broken case can be told from its neighbours. Their requirements are held by
 * reference and must be declared before the table.
 */
#include "features/numbers/number_requirements_rules.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(NumberRequirementTest, ReadsTheListStrictlyInTheServiceOrder) {
    // The body mixes what is kept with what is dropped: a bare number, an unnamed entry,
    // fractional and negative lengths, and a number among the acceptable texts.
    const Json body = Json::parse(R"({"requirements":[
        {"id":"r2","name":"Passport","field_type":"document","description":"Photo page"},
        7,
        {"id":"r0","name":""},
        {"id":"r1","name":"Tax id","acceptance_criteria":{"regex":"^[0-9]+$","min_length":3.9,
         "max_length":-2.5,"acceptable_values":["123",4,"456"]}},
        {"id":"r3","name":"Home","field_type":"address_id"}]})");
    const std::vector<NumberRequirement> list = NumberRequirement::listFromJson(body);
    // Five entries go in and three come out, without the 7 and the unnamed r0. r2 stays ahead of
    // r1, which shows that nothing sorts by id.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, QStringLiteral("r2"));
    EXPECT_TRUE(list[0].isDocument());
    EXPECT_EQ(list[0].description, QStringLiteral("Photo page"));
    // r1 has no field_type, and an empty type is neither document nor address, so it counts as
    // text.
    EXPECT_TRUE(list[1].isText());
    EXPECT_EQ(list[1].minLength, 3) << "cut toward zero";
    EXPECT_EQ(list[1].maxLength, -2);
    EXPECT_EQ(list[1].acceptableValues, (QStringList{"123", "456"})) << "only text elements";
    EXPECT_TRUE(list[2].isAddress());

    // A body without the list is an empty answer, not an error.
    EXPECT_TRUE(NumberRequirement::listFromJson(Json::object()).empty());
    // Each body has the wrong type at a different depth: the list, a name, the criteria, a length
    // given as text, and the body itself.
    for (const char* bad :
         {R"({"requirements":{}})", R"({"requirements":[{"name":3}]})",
          R"({"requirements":[{"name":"x","acceptance_criteria":[]}]})",
          R"({"requirements":[{"name":"x","acceptance_criteria":{"min_length":"3"}}]})", R"([])"}) {
        EXPECT_THROW(NumberRequirement::listFromJson(Json::parse(bad)), JsonTypeError) << bad;
    }
}

TEST(NumberRequirementTest, TextValidity) {
    // Lengths 2 to 4, both ends included. The row with " ab " passes at exactly 2 because the
    // spaces are trimmed before counting.
    NumberRequirement bounded;
    bounded.minLength = 2;
    bounded.maxLength = 4;
    NumberRequirement listed;
    listed.acceptableValues = {QStringLiteral("Yes"), QStringLiteral("No")};
    NumberRequirement digits;
    // The same three digits with and without anchors: the first pattern finds 123 inside ab123cd,
    // the second refuses a123.
    digits.regex = QStringLiteral("[0-9]{3}");
    NumberRequirement anchored;
    anchored.regex = QStringLiteral("^[0-9]{3}$");
    NumberRequirement broken;
    // The bracket is left open, so the pattern does not compile. It must then neither refuse a
    // text nor let an empty one through.
    broken.regex = QStringLiteral("([0-9");
    // Only defaults, so the blank check is the one rule that can refuse a text.
    const NumberRequirement free;
    const struct {
        const char* name;
        const NumberRequirement& requirement;
        const char* text;
        bool valid;
    } rows[] = {
        {"spaces only", free, "   ", false},
        {"any text", free, "x", true},
        {"exactly min", bounded, " ab ", true},
        {"under min", bounded, "a", false},
        {"exactly max", bounded, "abcd", true},
        {"over max", bounded, "abcde", false},
        {"listed value", listed, "Yes", true},
        {"listed value other case", listed, "yes", false},
        {"unanchored pattern found inside", digits, "ab123cd", true},
        {"unanchored pattern missing", digits, "ab12", false},
        {"anchored pattern", anchored, "a123", false},
        {"broken pattern ignored", broken, "anything", true},
        {"broken pattern still needs text", broken, "", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(requirementTextValid(row.requirement, QString::fromUtf8(row.text)), row.valid) << row.name;
    }
    // Bounds of 0 mean no bounds: 500 characters pass, where a maximum taken literally would
    // refuse them.
    NumberRequirement noBounds;
    noBounds.minLength = 0;
    noBounds.maxLength = 0;
    EXPECT_TRUE(requirementTextValid(noBounds, QString(500, QLatin1Char('x'))));
}

// The message says what is wrong: a length bound by its number, any other
// fault by the example's format.
TEST(NumberRequirementTest, TheErrorSaysWhatIsWrong) {
    // The expected messages below are spelled out in English, so the catalogue is fixed instead of
    // following the system.
    const AppLocalizations en(l10n::CatalogueLocale::En);
    NumberRequirement name;
    name.minLength = 2;
    name.maxLength = 80;
    name.example = QStringLiteral("Ada Lovelace");
    NumberRequirement tax;
    // 1234567 breaks both the pattern and the maximum of 6 and must be told the length; 12345 fits
    // the length, lacks the hyphen and gets the example.
    tax.example = QStringLiteral("123-45");
    tax.regex = QStringLiteral("^[0-9]{3}-[0-9]{2}$");
    tax.maxLength = 6;
    NumberRequirement plain;
    plain.acceptableValues = {QStringLiteral("Yes")};
    // A maximum of 1 brings out the singular wording, "1 character".
    NumberRequirement one;
    one.maxLength = 1;
    const struct {
        const char* name;
        const NumberRequirement& requirement;
        QString text;
        std::optional<QString> error;
    } rows[] = {
        {"blank", name, QStringLiteral("  "), std::nullopt},
        {"valid", name, QStringLiteral("Grace Hopper"), std::nullopt},
        {"too long", name, QString(100, QLatin1Char('a')), QStringLiteral("Use at most 80 characters.")},
        {"too short", name, QStringLiteral(" A "), QStringLiteral("Use at least 2 characters.")},
        {"too long for one", one, QStringLiteral("ab"), QStringLiteral("Use at most 1 character.")},
        {"long and off the pattern", tax, QStringLiteral("1234567"),
         QStringLiteral("Use at most 6 characters.")},
        {"off the pattern", tax, QStringLiteral("12345"), QStringLiteral("Use the same format as 123-45.")},
        {"not listed, no example", plain, QStringLiteral("No"),
         QStringLiteral("This isn’t in the format the carrier needs.")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(requirementTextError(row.requirement, row.text, en), row.error) << row.name;
    }
}

TEST(NumberRequirementTest, CollectedCardsAndValuesInOrder) {
    NumberRequirement doc;
    doc.id = QStringLiteral("d");
    doc.fieldType = QStringLiteral("document");
    NumberRequirement text;
    text.id = QStringLiteral("t");
    // The id is present with an empty value, which must count as missing just as an absent id
    // does.
    std::map<QString, QString> collected{{QStringLiteral("d"), QString()}};
    EXPECT_FALSE(requirementCollected(doc, collected, QString()));
    collected[QStringLiteral("d")] = QStringLiteral("doc_1");
    EXPECT_TRUE(requirementCollected(doc, collected, QString()));
    // A text is judged by what is typed, so blanks fail it whatever the map holds.
    EXPECT_FALSE(requirementCollected(text, collected, QStringLiteral("  ")));
    collected[QStringLiteral("t")] = QStringLiteral("Ada");
    // The map keeps d before t, yet t comes first in the result, because the order is that of the
    // requirements passed in.
    EXPECT_EQ(
        requirementValues({text, doc}, collected),
        Json::parse(
            R"([{"requirement_id":"t","field_value":"Ada"},{"requirement_id":"d","field_value":"doc_1"}])"));
}

} // namespace
} // namespace velquin
