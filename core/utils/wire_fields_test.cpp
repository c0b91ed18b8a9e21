/*
 * Exercises one field table in its three uses: reading a record, writing it and copying it with
 * changes. The small kinds defined here decide how a value is read and written, while the table
 * decides key order, aliases and what is left out. Expected JSON is compared as dumped text, so
 * the order of keys is part of what is checked.
 */
#include "core/utils/wire_fields.h"

#include <gtest/gtest.h>

#include <optional>

namespace velquin::wire {
namespace {

// Changes has no id, so a copy always keeps the id of its source.
struct Note {
    QString id, title, body;
    std::optional<QString> tag;
    struct Changes {
        std::optional<QString> title, body;
        std::optional<QString> tag;
    };
};

// A text under the first key, else the second; another kind throws naming the first.
struct Text {
    // With neither key present the member becomes an empty text. A value of the wrong type under
    // the first key throws; the second key is not tried as a fallback.
    static void read(const Json& json, const Keys& k, QString& v) {
        const Json* value = find(json, k.first);
        if (!value && k.second) {
            value = find(json, k.second);
        }
        if (value && !value->is_string()) {
            throw JsonTypeError(k.first);
        }
        v = value ? qstr(value->get<std::string>()) : QString();
    }
    static void write(OrderedJson& out, const char* key, const QString& v) { out[key] = sstr(v); }
};

struct OptText {
    static void read(const Json& json, const Keys& k, std::optional<QString>& v) {
        v = textAt(json, k.first);
    }
    static void write(OrderedJson& out, const char* key, const std::optional<QString>& v) {
        // An unset value leaves the key out rather than writing null.
        if (v) {
            out[key] = sstr(*v);
        }
    }
};

// Uses two members on purpose: a kind's own write sees only its one member, so "Tb" can come only
// from a writer given the whole record.
void writeTitleUpper(OrderedJson& out, const char* key, const Note& n) {
    out[key] = sstr(n.title.toUpper() + n.body);
}

// The rows differ so that each option shows: id prefers its alias and is never written, title
// prefers its key, body is written ahead of the others, and tag is plain.
constexpr std::array kNote{
    field<&Note::id, Text>("id").readFirst("Id").readOnly(),
    field<&Note::title, Text, &Note::Changes::title>("title").orElse("Title"),
    field<&Note::body, Text, &Note::Changes::body>("body").writtenFirst(),
    field<&Note::tag, OptText, &Note::Changes::tag>("tag"),
};

TEST(WireFieldsTest, ReadsEachKeyInTableOrderWithItsAlias) {
    const Note n =
        readFields(kNote, Json::parse(R"({"Id":"A","id":"b","Title":"t2","body":"x","tag":"red"})"));
    EXPECT_EQ(n.id, "A");
    EXPECT_EQ(n.title, "t2");
    EXPECT_EQ(n.body, "x");
    EXPECT_EQ(n.tag, "red");
    EXPECT_EQ(readFields(kNote, Json::parse(R"({"id":"b","title":"t1","Title":"t2"})")).title, "t1");

    // Several bad fields: the first in the table is the one named.
    const struct {
        const char* text;
        const char* named;
    } bad[] = {
        {R"({"Id":1,"title":2})", "Id"},
        {R"({"id":1,"Id":"ok","title":2})", "title"},
        {R"({"Title":1,"body":2})", "title"},
        {R"({"body":2})", "body"},
    };
    // In the second case "Id" is found first, so the bad "id" is never looked at and title is the
    // one that fails. In the third the bad value sits under "Title", yet the error names the
    // field's first key, "title".
    for (const auto& c : bad) {
        try {
            (void)readFields(kNote, Json::parse(c.text));
            ADD_FAILURE() << c.text;
        } catch (const JsonTypeError& e) {
            EXPECT_STREQ(e.what(), c.named) << c.text;
        }
    }
}

TEST(WireFieldsTest, WritesLeadingFieldsFirstAndSkipsReadOnlyOnes) {
    Note n{"a", "t", "b", std::nullopt};
    EXPECT_EQ(writeFields(kNote, n).dump(), R"({"body":"b","title":"t"})");
    n.tag = "red";
    EXPECT_EQ(writeFields(kNote, n).dump(), R"({"body":"b","title":"t","tag":"red"})");

    OrderedJson out{{"kind", "note"}};
    // Appends to an object that already has a key; that key stays in front even of the leading
    // field.
    writeFields(kNote, n, out);
    EXPECT_EQ(out.dump(), R"({"kind":"note","body":"b","title":"t","tag":"red"})");

    // writtenBy returns a changed copy of the row, so kNote keeps its own writer.
    constexpr std::array custom{kNote[1].writtenBy(&writeTitleUpper)};
    EXPECT_EQ(writeFields(custom, n).dump(), R"({"title":"Tb"})");
}

TEST(WireFieldsTest, CopyReplacesOnlyWhatTheChangeSets) {
    const Note n{"a", "t", "b", QString("red")};
    const Note same = copyFields(kNote, n, {});
    EXPECT_EQ(same.title, "t");
    EXPECT_EQ(same.body, "b");
    EXPECT_EQ(same.tag, "red");

    // An optional that holds an empty text still counts as set, so body is emptied, while title,
    // left unset, keeps "t".
    const Note changed = copyFields(kNote, n, {.body = QString(), .tag = QString("blue")});
    EXPECT_EQ(changed.id, "a");
    EXPECT_EQ(changed.title, "t");
    EXPECT_EQ(changed.body, "");
    EXPECT_EQ(changed.tag, "blue");
}

} // namespace
} // namespace velquin::wire
