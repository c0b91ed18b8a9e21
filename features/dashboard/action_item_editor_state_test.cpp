/*
 * Checks the editor's rules without any widget: states are built with start and the with
 * functions, then compared as values, as request bodies or as picker rows. Cases that involve a
 * due date pin the time zone first, since the local reading of a date depends on it. The contacts
 * cache is replaced by a lambda with one known number, so the rows depend on nothing outside the
 * case.
 */
#include "features/dashboard/action_item_editor_state.h"

#include "core/services/phone_number_service.h"
#include "l10n/app_localizations.h"
#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::ScopedTimeZone;

// A complete to-do for the editing cases. Its category and actor differ from the defaults of a new
// item, so a fallback used by mistake would show. Without an argument it has no due date.
ActionResponse item(std::optional<qint64> dueDate = std::nullopt) {
    ActionResponse a;
    a.type = QStringLiteral("action");
    a.id = QStringLiteral("a1");
    a.title = QStringLiteral("Call back");
    a.category = QStringLiteral("Sales");
    a.actor = QStringLiteral("+14155550100");
    a.dueDate = dueDate;
    return a;
}

// Runs both steps of an edit, from state to changes and from changes to the body text, so a case
// covers which fields are left out as well as their values.
std::string updateBody(const ActionItemEditorState& s) {
    return ActionsService::updateActionBody(actionChangesOf(s)).dump();
}

TEST(ActionItemEditorStateTest, SaveNeedsAChangeAndATitle) {
    // Nothing typed yet: dirty is false and the title is empty, and either one is enough to refuse
    // a save.
    const auto fresh = ActionItemEditorState::start(std::nullopt, std::nullopt);
    EXPECT_FALSE(fresh.canSave());
    // This edit sets dirty, so only the trimmed title is left to refuse the save.
    EXPECT_FALSE(fresh.withTitle(QStringLiteral("   \n")).canSave());
    const auto typed = fresh.withTitle(QStringLiteral("Send quote"));
    EXPECT_TRUE(typed.canSave());
    // saving is set by hand because no with function touches it. The copy has a change and a
    // title, which leaves saving as the one reason for false.
    auto saving = typed;
    saving.saving = true;
    EXPECT_FALSE(saving.canSave());

    // A change back to the first value still counts.
    const auto edited = ActionItemEditorState::start(item(), std::nullopt);
    EXPECT_FALSE(edited.canSave());
    const auto back = edited.withCategory(QStringLiteral("Other")).withCategory(QStringLiteral("Sales"));
    EXPECT_TRUE(back.dirty);
    EXPECT_TRUE(back.canSave());
}

TEST(ActionItemEditorStateTest, NewItemDefaults) {
    // With neither an item nor a default actor, start has to fall back to the personal one.
    const auto plain = ActionItemEditorState::start(std::nullopt, std::nullopt);
    EXPECT_EQ(plain.actor, QStringLiteral("Personal"));
    // Compares the whole struct, so the trimmed title, the fallback category and the missing due
    // date are checked in one go.
    EXPECT_EQ(newActionItemOf(plain.withTitle(QStringLiteral(" Quote ")), QStringLiteral("CA1")),
              (NewActionItem{QStringLiteral("Personal"), QStringLiteral("CA1"),
                             QStringLiteral("Uncategorized"), QStringLiteral("Quote"), std::nullopt}));

    const auto forContact = ActionItemEditorState::start(std::nullopt, QStringLiteral("+4930123456"));
    EXPECT_EQ(forContact.actor, QStringLiteral("+4930123456"));

    // Cached categories preselect the first, but never replace a choice or an edited item's.
    const QStringList cached{QStringLiteral("Leads"), QStringLiteral("Support")};
    EXPECT_EQ(plain.withCachedCategories(cached).category, QStringLiteral("Leads"));
    // Preselecting is no edit: opening the editor and closing it again must not count as a change.
    EXPECT_FALSE(plain.withCachedCategories(cached).dirty);
    EXPECT_EQ(plain.withCategory(QStringLiteral("Support")).withCachedCategories(cached).category,
              QStringLiteral("Support"));
    EXPECT_EQ(ActionItemEditorState::start(item(), std::nullopt).withCachedCategories(cached).category,
              QStringLiteral("Sales"));
    // An empty list must leave the category missing, so that the create can still put its own
    // fallback in.
    EXPECT_FALSE(plain.withCachedCategories({}).category.has_value());
}

TEST(ActionItemEditorStateTest, EditBodies) {
    // A zone away from UTC, so that a conversion of the wall-clock time would change the seconds
    // in the bodies.
    ScopedTimeZone zone("America/New_York");
    // The stored seconds hold the wall-clock time as if it were UTC: 23:59 on 7 March gives
    // 1741391940, the number expected in the first body.
    const qint64 due = QDateTime(QDate(2025, 3, 7), QTime(23, 59), Qt::UTC).toSecsSinceEpoch();
    // The bodies are compared as text, so the order of the keys counts along with their values. In
    // the last case 09:30 on 8 March in New York is sent as 1741426200, which is 09:30 UTC; the
    // real instant would be 14:30 UTC.
    struct Case {
        const char* name;
        ActionItemEditorState state;
        const char* body;
    };
    const auto withDue = ActionItemEditorState::start(item(due), std::nullopt);
    const auto withoutDue = ActionItemEditorState::start(item(), std::nullopt);
    const Case cases[] = {
        {"spaces around the title are trimmed", withDue.withTitle(QStringLiteral("  Call back  ")),
         R"({"category":"Sales","content":"Call back","actor":"+14155550100","due_date":1741391940})"},
        {"a removed due date is cleared", withDue.withDue(std::nullopt),
         R"({"category":"Sales","content":"Call back","actor":"+14155550100","clear_due_date":true})"},
        {"no due date to clear", withoutDue.withDue(std::nullopt),
         R"({"category":"Sales","content":"Call back","actor":"+14155550100"})"},
        {"a new due date", withoutDue.withDue(QDateTime(QDate(2025, 3, 8), QTime(9, 30), Qt::LocalTime)),
         R"({"category":"Sales","content":"Call back","actor":"+14155550100","due_date":1741426200})"},
    };
    for (const Case& c : cases) {
        // The case name goes into the message, since the line number is the same for all of them.
        EXPECT_EQ(updateBody(c.state), c.body) << c.name;
    }
}

// The due date is a wall-clock time: saving it unchanged sends the seconds
// it came with in any zone, across a change of the clocks too.
TEST(ActionItemEditorStateTest, DueDateRoundTripsInEveryZone) {
    // Written in UTC so that toSecsSinceEpoch gives the stored form directly, whatever zone is set
    // in the loop below.
    const QDateTime dues[] = {
        QDateTime(QDate(2025, 3, 9), QTime(23, 59), Qt::UTC), // New York springs forward that day
        QDateTime(QDate(2025, 11, 2), QTime(1, 30), Qt::UTC), // an hour New York has twice
        QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::UTC), // an hour Berlin skips
        QDateTime(QDate(2024, 12, 31), QTime(23, 59), Qt::UTC),
    };
    for (const char* tz : {"America/New_York", "Asia/Tokyo", "Europe/Berlin", "UTC"}) {
        ScopedTimeZone zone(tz);
        for (const QDateTime& due : dues) {
            // The edit changes only the title, so the due date goes through start and
            // actionChangesOf without being set again.
            const auto state = ActionItemEditorState::start(item(due.toSecsSinceEpoch()), std::nullopt)
                                   .withTitle(QStringLiteral("Call"));
            // Must stop here on failure, because the next line dereferences due.
            ASSERT_TRUE(state.due) << tz;
            // The local fields must read like the stored ones, not shifted by the offset of the
            // zone.
            EXPECT_EQ(state.due->time(), due.time()) << tz;
            EXPECT_EQ(actionChangesOf(state).dueDate, due.toSecsSinceEpoch())
                << tz << " " << due.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST(ActionItemEditorStateTest, DuePickerRange) {
    ScopedTimeZone zone("Asia/Tokyo");
    // A local time in the pinned zone, so the expected end of the day falls on the same date, 1
    // June.
    const QDateTime now(QDate(2025, 6, 1), QTime(10, 15), Qt::LocalTime);
    const DuePickerRange open = duePickerRange(std::nullopt, now);
    EXPECT_EQ(open.initial, QDateTime(QDate(2025, 6, 1), QTime(23, 59), Qt::LocalTime));
    // Measured from now in both directions, so swapped limits would show up as negative spans.
    EXPECT_EQ(open.minimum.secsTo(now), 31536000);
    EXPECT_EQ(now.secsTo(open.maximum), 157680000);
    const QDateTime due(QDate(2025, 7, 4), QTime(8, 0), Qt::LocalTime);
    EXPECT_EQ(duePickerRange(due, now).initial, due);
}

TEST(ActionItemEditorPickerTest, CategoryRows) {
    const AppLocalizations t(l10n::CatalogueLocale::En);
    // The four names cover padding, the stored fallback word, blanks and a plain match. Each keeps
    // its row, even where two titles come out the same.
    const auto rows = categoryPickerRows({QStringLiteral(" Sales "), QStringLiteral("Uncategorized"),
                                          QStringLiteral("  "), QStringLiteral("Sales")},
                                         QStringLiteral("Sales"), t);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].title, QStringLiteral("Sales"));
    // The value keeps its spaces although the title drops them, because a tap must choose the name
    // exactly as listed.
    EXPECT_EQ(rows[0].value, QStringLiteral(" Sales "));
    EXPECT_FALSE(rows[0].current); // the untrimmed name decides
    EXPECT_EQ(rows[1].title, t.actionsUncategorized());
    EXPECT_EQ(rows[2].title, t.actionsUncategorized());
    EXPECT_TRUE(rows[3].current);
}

TEST(ActionItemEditorPickerTest, ActorRows) {
    const QString personal = QStringLiteral("Personal");
    // One number belongs to a contact, and any other gets a formatted name without a contactId.
    // Both formatted texts differ from the raw number, so a row that skipped the lookup would be
    // noticed.
    const ActorLookupFn lookup = [](const QString& number) {
        ContactLookupResult r;
        if (number == QStringLiteral("+14155550100")) {
            r.displayName = QStringLiteral("Ada Lovelace");
            r.number = QStringLiteral("+1 415-555-0100");
            r.contactId = QStringLiteral("c1");
        } else {
            r.displayName = QStringLiteral("+1 212-555-0199");
            r.number = number;
            r.isUnknown = true;
        }
        return r;
    };
    const auto rows = actorPickerRows({QStringLiteral("+14155550100"), QStringLiteral("+12125550199"),
                                       QStringLiteral("Bob"), QStringLiteral("012345")},
                                      QStringLiteral("Bob"), personal, lookup);
    // Four entries and the added personal row, which shifts each entry's index up by one.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].value, personal);
    EXPECT_TRUE(rows[0].personal);
    // The current actor is Bob, so the added row must not be marked.
    EXPECT_FALSE(rows[0].current);
    EXPECT_EQ(rows[1].title, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(rows[1].subtitle, PhoneNumberService::ltrIsolate(QStringLiteral("+1 415-555-0100")));
    EXPECT_EQ(rows[2].title, PhoneNumberService::ltrIsolate(QStringLiteral("+1 212-555-0199")));
    EXPECT_FALSE(rows[2].subtitle); // no contact behind it
    EXPECT_TRUE(rows[3].current);
    // A leading 0 is no phone number: shown as written, not looked up.
    EXPECT_EQ(rows[4].title, PhoneNumberService::ltrIsolateIfNumber(QStringLiteral("012345")));

    // A personal entry in any letter case: no extra row.
    const auto listed = actorPickerRows({QStringLiteral("PERSONAL"), QStringLiteral("Bob")},
                                        QStringLiteral("personal"), personal, lookup);
    // The entry itself counts as personal, so two entries stay two rows, and its title is the
    // label instead of the spelling in the list.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].title, personal);
    EXPECT_TRUE(listed[0].personal);
    EXPECT_FALSE(listed[0].current); // the entry must equal the actor
}

} // namespace
} // namespace velquin
