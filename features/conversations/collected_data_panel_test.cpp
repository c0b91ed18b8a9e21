/*
 * Checks the order, labels and blank handling of the collected rows, and when the panel counts as
 * empty.
 */
#include "features/conversations/collected_data_panel.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace velquin {
namespace {

TEST(CollectedDataPanelTest, KnownKeysFirstBlanksDroppedOthersHumanized) {
    QWidget host;
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    const std::vector<std::pair<QString, QString>> data = {
        {QStringLiteral("urgency"), QStringLiteral("high")},
        {QStringLiteral("zip_code"), QStringLiteral("10115")},
        {QStringLiteral("note"), QStringLiteral("  ")},
        {QStringLiteral("caller_name"), QStringLiteral("Ada")},
        {QStringLiteral("appointment_time"), QStringLiteral("next Tuesday")},
    };
    const auto rows = collectedDataRows(data, t, &host);
    // Five entries go in and four come out, because the value of "note" holds only spaces.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], std::make_pair(QStringLiteral("Caller name"), QStringLiteral("Ada")));
    // The value is no ISO time, so it must come through untouched.
    EXPECT_EQ(rows[1], std::make_pair(QStringLiteral("Appointment time"), QStringLiteral("next Tuesday")));
    EXPECT_EQ(rows[2], std::make_pair(QStringLiteral("Urgency"), QStringLiteral("high")));
    // An unknown key comes last although it was second in the data, and its label is built from
    // the key.
    EXPECT_EQ(rows[3], std::make_pair(QStringLiteral("Zip code"), QStringLiteral("10115")));
    EXPECT_EQ(humanizeCollectedKey(QStringLiteral("VIP_level")), QStringLiteral("VIP level"));
    EXPECT_EQ(humanizeCollectedKey(QStringLiteral("__")), QStringLiteral("__"));
}

TEST(CollectedDataPanelTest, NothingToShowDrawsNothing) {
    // A blank value counts as no row, and with no outcome either the panel is empty.
    InboundCollectedDataPanel empty(QString(), {{QStringLiteral("reason"), QStringLiteral(" ")}});
    EXPECT_TRUE(empty.isEmptyPanel());
    // An outcome alone is enough to show the panel with its badge.
    InboundCollectedDataPanel badgeOnly(QStringLiteral("appointment_booked"), {});
    EXPECT_FALSE(badgeOnly.isEmptyPanel());
    EXPECT_TRUE(badgeOnly.findChild<QWidget*>(QStringLiteral("outcome-badge")));
}

} // namespace
} // namespace velquin
