/*
 * Checks the picker's logic without any widgets: cleaning and counting a choice, reading the
 * catalogue from JSON, finding tools named in descriptions, and editing the working state. The
 * pieces meet in cleanToolChoice: ToolPickerState may hold things that are not fit to save, such
 * as an empty tool list or untrimmed notes, and cleaning removes them. Lengths are counted in code
 * points throughout, so the samples contain a character that takes two UTF-16 units.
 */
#include "features/connected_tools/connected_tools.h"
#include "features/connected_tools/tool_picker_state.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Takes the notes before the prefix, the reverse of the struct's own order, because more cases
// need notes than a prefix.
MCPServerSelection sel(const QString& id, QStringList tools, QMap<QString, QString> notes = {},
                       const QString& prefix = {}) {
    return {id, std::move(tools), prefix, std::move(notes)};
}

TEST(CleanToolChoiceTest, Cases) {
    struct Row {
        const char* what;
        std::vector<MCPServerSelection> in;
        std::vector<MCPServerSelection> out;
    };
    // Blank entries, repeats and names beside "*" go first, and notes are then held against what
    // is left. With "*" a note for any tool may stay; in the last case "y" is not enabled and
    // loses its note, while " x" is a different name from "x" and keeps its own.
    const std::vector<Row> rows = {
        {"star wins and keeps every note",
         {sel("a", {"*", "lookup"}, {{"other", " use it "}})},
         {sel("a", {"*"}, {{"other", "use it"}})}},
        {"trimmed ids meet once, the first wins", {sel(" a ", {"x"}), sel("a", {"y"})}, {sel("a", {"x"})}},
        {"an empty list drops and still counts as met", {sel("a", {}), sel("a", {"y"}), sel("", {"z"})}, {}},
        {"blank and foreign notes drop, names are not trimmed, repeats go",
         {sel("a", {"x", "", " x", "x"}, {{"x", "  "}, {"y", "note"}, {" x", "keep"}}, " p ")},
         {sel("a", {"x", " x"}, {{" x", "keep"}}, "p")}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(cleanToolChoice(row.in), row.out) << row.what;
    }
}

TEST(CleanToolChoiceTest, CountsAndInstructionLength) {
    const std::vector<MCPServerSelection> choice = {sel("a", {"*"}), sel("b", {"x", "gone"}), sel("b", {"y"}),
                                                    sel("c", {})};
    // The second "b" and the empty "c" do not count. That leaves two servers, one of them with all
    // tools, and two named tools, x and gone; no catalogue is consulted, so gone counts too.
    EXPECT_EQ(toolChoiceCounts(choice), (ToolChoiceCounts{2, 1, 2}));
    const QString rocket = QString::fromUtf8("\U0001F680");
    EXPECT_EQ(toolInstructionChars({sel("a", {"x"}, {{"x", "  ab" + rocket + "  "}})}), 3);
}

TEST(ConnectedToolsCatalogTest, ReadsAccountsAndLimits) {
    // Entries that are no objects, or lack an id or a name, are skipped: one of three accounts and
    // two of four tools remain. Absent limits fall back to the defaults.
    const ConnectedToolsCatalog c = ConnectedToolsCatalog::fromJson(Json::parse(R"({
        "accounts": [5, {"name": "no id"}, {"server_id": "s1", "status": "paused",
                     "tools": [{"name": "a"}, 3, {"name": ""}, {"name": "b", "description": "d"}],
                     "catalog_id": "c", "last_discovered_at": 17}]})"));
    ASSERT_EQ(c.accounts.size(), 1u);
    EXPECT_EQ(c.accounts[0].tools.size(), 2u);
    EXPECT_EQ(c.accounts[0].status, "paused");
    EXPECT_EQ(c.limits, ConnectedToolsLimits{});
    EXPECT_EQ(c.limits.instructionsTotalChars, 4000);
    // A fraction is cut off rather than rounded, and null counts as absent, so accounts keeps its
    // default of 32.
    const Json limits = Json::parse(R"({"instruction_chars": 12.9, "accounts": null})");
    const ConnectedToolsLimits l = ConnectedToolsLimits::fromJson(&limits);
    EXPECT_EQ(l.instructionChars, 12);
    EXPECT_EQ(l.accounts, 32);
    // A value of the wrong type is an error, unlike a missing one: the id 1 throws, where the
    // account without an id above was skipped.
    EXPECT_THROW(ConnectedToolsCatalog::fromJson(Json::parse(R"({"accounts": [{"server_id": 1}]})")),
                 JsonTypeError);
    EXPECT_THROW(ConnectedToolsCatalog::fromJson(Json::parse(R"({"limits": {"accounts": "3"}})")),
                 JsonTypeError);
}

TEST(ConnectedToolsCatalogTest, ToolsNamedByWholeAsciiWords) {
    ConnectedToolsAccount a;
    a.tools = {{"main", "Runs lookup-order first, then lookup_order_all, get and getter (lookup)."},
               {"lookup", ""},
               {"order", ""},
               {"get", ""},
               {"getter", ""},
               {"lookup_order", ""},
               {"Lookup", ""}};
    const QMap<QString, QStringList> named = a.toolsNamedByEach();
    // A hyphen ends a word and an underscore does not, so "lookup-order" names lookup and order
    // while "lookup_order_all" does not name lookup_order. Case matters, which leaves out Lookup.
    // The standalone "get" is not listed either; the shortest name listed in these tests is main.
    EXPECT_EQ(named.value("main"), QStringList({"lookup", "order", "getter"}));
    EXPECT_EQ(named.value("lookup"), QStringList());
    EXPECT_FALSE(named.contains("missing"));
    EXPECT_TRUE(namesToolAsWord(QString::fromUtf8("é_x lookup"), "lookup"));
    EXPECT_TRUE(namesToolAsWord(QString::fromUtf8("élookup"), "lookup")) << "only ASCII letters bind";
}

// Names with other characters, repeated names and names inside longer
// words; a repeated tool is read by its first description.
TEST(ConnectedToolsCatalogTest, ToolsNamedByEachReadsEveryDescription) {
    ConnectedToolsAccount a;
    a.tools = {{"main", "Runs lookup-order first, then lookup_order_all, get and getter (lookup)."},
               {"lookup", "lookup lookup-order order.find main"},
               {"order", QString::fromUtf8("élookup_order, then order.find; finder")},
               {"order.find", "main_x main"},
               {"lookup-order", "getter"},
               {"lookup", "a second tool of that name"},
               {"get", "lookup"},
               {"getter", ""},
               {"lookup_order", "order.finder and xorder.find"}};
    const QMap<QString, QStringList> each = a.toolsNamedByEach();
    // Results follow the order of the tool list, so a repeated lookup appears twice. A tool never
    // lists its own name, and a failed match does not end the search: "main_x main" still names
    // main.
    const QMap<QString, QStringList> expected = {
        {"main", {"lookup", "order", "lookup-order", "lookup", "getter"}},
        {"lookup", {"main", "order", "order.find", "lookup-order"}},
        {"order", {"order.find", "lookup_order"}},
        {"order.find", {"main"}},
        {"lookup-order", {"getter"}},
        {"get", {"lookup", "lookup"}},
        {"getter", {}},
        {"lookup_order", {"order"}}};
    EXPECT_EQ(each, expected);
}

TEST(ToolPickerStateTest, ModesAndEdits) {
    ConnectedToolsAccount account;
    account.serverId = "s";
    account.tools = {{"a", ""}, {"b", ""}};
    ToolPickerState s = ToolPickerState::start({sel("s", {"*"}, {{"a", "note"}}, "p")});
    EXPECT_EQ(s.mode("s"), ToolPickerMode::all);
    EXPECT_EQ(s.mode("other"), ToolPickerMode::off);

    s = s.setMode(account, ToolPickerMode::choose);
    EXPECT_EQ(s.selection("s")->enabledToolNames, QStringList({"a", "b"}));
    // Each edit returns a new state, which allows chaining. The selection stays with an empty
    // list, and that is how choose differs from off, where there is no selection at all.
    s = s.toggleTool("s", "a", false).toggleTool("s", "b", false);
    EXPECT_EQ(s.mode("s"), ToolPickerMode::choose) << "choose survives with nothing ticked";
    EXPECT_TRUE(cleanToolChoice(s.choice).empty());

    s = s.setMode(account, ToolPickerMode::all);
    EXPECT_EQ(s.selection("s")->toolInstructions.value("a"), "note");
    EXPECT_EQ(s.selection("s")->aliasPrefix, "p");
    s = s.setMode(account, ToolPickerMode::off);
    EXPECT_EQ(s.selection("s"), nullptr);

    ToolPickerState kept = ToolPickerState::start({sel("s", {"a", "gone"}, {{"gone", "x"}})});
    EXPECT_EQ(offeredChosenCount(*kept.selection("s"), account), 1);
    // Removing a tool takes its note along. A note keeps its outer blanks while being edited, but
    // a blank one is not stored.
    kept = kept.removeTool("s", "gone").setInstruction("s", "a", "  typed ").setInstruction("s", "b", "   ");
    EXPECT_EQ(kept.selection("s")->enabledToolNames, QStringList({"a"}));
    EXPECT_EQ(kept.selection("s")->toolInstructions, (QMap<QString, QString>{{"a", "  typed "}}));
    // The limit of 3 keeps the rocket whole; cutting after 3 UTF-16 units would split it.
    EXPECT_EQ(limitCodePoints(QString::fromUtf8("ab\U0001F680c"), 3), QString::fromUtf8("ab\U0001F680"));
}

} // namespace
} // namespace velquin
