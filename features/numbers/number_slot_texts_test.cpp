/*
 * Pins the exact English wording of both slot texts, and with it the order in which the status
 * chooses its cases. The answers go through RegisteredNumbersData::fromJson, so the rows depend on
 * its key names too. A null context selects English.
 */
#include "features/numbers/number_slot_texts.h"

#include "core/i18n/formats.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(NumberSlotTextsTest, SlotStatusInEnglish) {
    const QDateTime next(QDate(2026, 3, 5), QTime(9, 30), QTimeZone::utc());
    // The date is formatted by formatDateTime itself, so these expectations fix the words before
    // it and not the date format.
    const QString nextText = QStringLiteral("Next slot available ") + formatDateTime(nullptr, next);
    struct Row {
        const char* name;
        Json answer;
        QString text;
    };
    // The first row also has a limit and a cooling slot, which would yield parts if the
    // unavailable flag were not tested first. In the used-up row, 3 allowed less 1 held would
    // leave 2, and the 2 failed attempts account for those.
    const Row rows[] = {
        {"ordering unavailable wins",
         {{"did_purchase_availability_unavailable", true}, {"did_limit", 3}, {"did_cooling_slots", 1}},
         QStringLiteral("New numbers aren’t available right now.")},
        {"one free slot", {{"did_limit", 1}}, QStringLiteral("You can get 1 more Velquin number")},
        {"two free and one cooling",
         {{"did_limit", 2}, {"did_cooling_slots", 1}},
         QStringLiteral("You can get 2 more Velquin numbers · 1 slot in its 30-day waiting period")},
        {"all three parts",
         {{"did_orderable_slots", 3},
          {"did_cooling_slots", 2},
          {"did_next_slot_available_at", "2026-03-05T09:30:00Z"}},
         QStringLiteral("You can get 3 more Velquin numbers · 2 slots in their 30-day waiting period · ") +
             nextText},
        {"only the next slot", {{"did_next_slot_available_at", "2026-03-05T09:30:00Z"}}, nextText},
        {"this month's orders used up",
         {{"did_limit", 3}, {"did_count", 1}, {"failed_rental_attempts_this_month", 2}},
         QStringLiteral("No Velquin number orders left this month")},
        {"limit reached",
         {{"did_limit", 1}, {"did_count", 1}},
         QStringLiteral("Velquin number limit reached")},
    };
    for (const Row& row : rows) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the trace names the row that failed.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(numberRentalSlotStatus(nullptr, RegisteredNumbersData::fromJson(row.answer)), row.text);
    }
}

TEST(NumberSlotTextsTest, CooldownRefusalNamesTheNextSlotWhenKnown) {
    EXPECT_EQ(
        numberRentalCooldownRefusal(nullptr, std::nullopt),
        QStringLiteral("You can rent one new number per slot every 30 days, even if you release it sooner."));
    const QDateTime next(QDate(2026, 3, 5), QTime(9, 30), QTimeZone::utc());
    EXPECT_EQ(numberRentalCooldownRefusal(nullptr, next),
              QStringLiteral("Next slot available ") + formatDateTime(nullptr, next));
}

} // namespace
} // namespace velquin
