/*
 * Checks the token functions on literal texts: which tokens are recognised, what replaces them,
 * and how a text is cut into styled runs. The functions keep no state between calls, so every test
 * stands alone. Near misses of the token syntax matter as much as the tokens, since a text that is
 * not a token has to come through unchanged.
 */
#include "core/jobs/template_variables.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

TEST(TemplateVariables, ReferencedKeys) {
    EXPECT_EQ(referencedVariableKeys(QStringLiteral("Hi {{name}}, {{name}} from {{company}}")),
              (QStringList{"name", "name", "company"}));
    // None of the four is a token: spaces inside the braces, single braces, a hyphen in the key,
    // and no key at all.
    EXPECT_TRUE(referencedVariableKeys(QStringLiteral("{{ name }} {name} {{na-me}} {{}}")).isEmpty());
    EXPECT_TRUE(referencedVariableKeys(QString()).isEmpty());
    // With three braces the match starts at the second one, because a key cannot begin with a
    // brace. The outer pair stays plain text, which is why substitution below gives "{v}".
    EXPECT_EQ(referencedVariableKeys(QStringLiteral("{{{key}}}")), QStringList{"key"});
    EXPECT_EQ(referencedVariableKeys(QStringLiteral("{{café}} {{a_1}}")), QStringList{"a_1"}) << "ASCII only";
}

TEST(TemplateVariables, Substitution) {
    using Values = QMap<QString, std::optional<QString>>;
    const QString text = QStringLiteral("Hi {{name}} from {{company}}");
    EXPECT_EQ(substituteVariables(text, Values{{"name", "Ann"}}), QStringLiteral("Hi Ann from {{company}}"));
    EXPECT_EQ(substituteVariables(text, Values{{"name", ""}}), QStringLiteral("Hi  from {{company}}"));
    EXPECT_EQ(substituteVariables(text, Values{}), text);
    // A key present without a value counts as missing, unlike the empty string above, which
    // removes the token and leaves two spaces.
    EXPECT_EQ(substituteVariables(text, Values{{"name", std::nullopt}}), text) << "no value keeps the token";
    // Keys are matched with case.
    EXPECT_EQ(substituteVariables(QStringLiteral("{{Name}}"), Values{{"name", "Ann"}}),
              QStringLiteral("{{Name}}"));
    EXPECT_EQ(substituteVariables(QStringLiteral("{{a}}{{b}}"), Values{{"a", "{{b}}"}, {"b", "B"}}),
              QStringLiteral("{{b}}B"))
        << "inserted values are not scanned again";
    EXPECT_EQ(substituteVariables(QStringLiteral("{{{k}}}"), Values{{"k", "v"}}), QStringLiteral("{v}"));
}

TEST(TemplateVariables, HighlightRuns) {
    enum class S { plain, known, unknown };
    using Run = StyledRun<S>;
    const QSet<QString> known{QStringLiteral("a")};
    const auto runs =
        tokenizeWithHighlights(QStringLiteral("Call {{a}}{{b}} now"), known, S::plain, S::known, S::unknown);
    // Adjacent tokens get no empty plain run between them.
    const std::vector<Run> expected{
        {"Call ", S::plain}, {"{{a}}", S::known}, {"{{b}}", S::unknown}, {" now", S::plain}};
    EXPECT_EQ(runs, expected);
    // With no known keys even a token stays inside the single plain run, not marked unknown.
    EXPECT_EQ(
        tokenizeWithHighlights(QStringLiteral("Call {{a}}"), QSet<QString>{}, S::plain, S::known, S::unknown),
        (std::vector<Run>{{"Call {{a}}", S::plain}}));
    EXPECT_TRUE(tokenizeWithHighlights(QString(), known, S::plain, S::known, S::unknown).empty());
    EXPECT_EQ(tokenizeWithHighlights(QStringLiteral("{{a}}"), known, S::plain, S::known, S::unknown),
              (std::vector<Run>{{"{{a}}", S::known}}));
}

} // namespace
} // namespace velquin::jobs
