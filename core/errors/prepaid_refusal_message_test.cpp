/*
 * Parses refusals as the service would send them and checks that the call sentence contains the
 * same moment as billing screens, or no moment when none was sent.
 */
#include "core/errors/prepaid_refusal_message.h"

#include "core/i18n/billing_formats.h"
#include "l10n/app_localizations.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The credit moments read as billing screens write them: no weekday, seconds or zone.
TEST(PrepaidRefusalMessageTest, CreditMomentsUseTheBillingMoment) {
    const AppLocalizationsDe de;
    // The same instant as the JSON below. The 42 seconds and the weekday, a Tuesday, give the
    // negative checks something to find if the format grew longer.
    const QDateTime at(QDate(2024, 3, 5), QTime(15, 7, 42), QTimeZone::utc());
    for (const char* code : {"credits_paced", "unpaid_usage_limit"}) {
        SCOPED_TRACE(code);
        const auto refusal = PrepaidRefusal::fromStatusCode(402, QString::fromLatin1(code), nullptr, nullptr,
                                                            nullptr, Json("2024-03-05T15:07:42Z"));
        ASSERT_TRUE(refusal && refusal->availableAt);
        const QString text = prepaidRefusalCallMessage(*refusal, de, QStringLiteral("de"));
        // Built with the billing formatter rather than written out, because it converts to local
        // time and the text depends on the machine's zone.
        const QString moment = formatBillingMoment(Instant::fromDateTime(at), QStringLiteral("de"));
        EXPECT_TRUE(text.contains(moment)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral(":42"))) << "no seconds";
        EXPECT_FALSE(text.contains(QStringLiteral("Dienstag"))) << "no weekday";
    }
    // Without a moment the sentence must be the timeless one.
    const auto untimed = PrepaidRefusal::fromStatusCode(402, QStringLiteral("credits_paced"));
    EXPECT_EQ(prepaidRefusalCallMessage(*untimed, de, QStringLiteral("de")),
              de.planChangePaceAdmissionNoTime());
}

} // namespace
} // namespace velquin
