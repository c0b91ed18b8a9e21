/*
 * Pins the edge rules of the billing readers, the date texts, the catalogue records and the
 * service availability map. Most cases are tables of a JSON input and its expected result, and the
 * reader and date tables print the input when a row fails. Refusals are expected as nullopt, which
 * keeps them distinct from a value that was read as zero or false.
 */
#include "core/models/billing_catalogue.h"
#include "core/models/billing_json.h"
#include "core/models/service_availability.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace velquin {
namespace {

TEST(BillingJsonTest, StrictReaders) {
    struct IntegerRow {
        Json value;
        std::optional<qint64> expected;
    };
    // The number 12.0 is accepted but the text "12.0" is not, because texts must be in integer
    // syntax. The last four rows lie outside signed 64 bits, whose limit is about 9.22e18 either
    // way.
    const IntegerRow integers[] = {
        {12, 12},
        {" 12 ", 12},
        {12.0, 12},
        {3.0, 3},
        {12.5, std::nullopt},
        {"12.0", std::nullopt},
        {"0x10", 16},
        {"-7", -7},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {1e19, std::nullopt},
        {-9.3e18, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::numeric_limits<quint64>::max(), std::nullopt},
    };
    for (const IntegerRow& row : integers) {
        EXPECT_EQ(BillingJson::integer(row.value), row.expected) << row.value.dump();
    }
    struct BoolRow {
        Json value;
        std::optional<bool> expected;
    };
    const BoolRow booleans[] = {
        {true, true},      {"TRUE", true},        {"False", false}, {" true", std::nullopt},
        {1, std::nullopt}, {"yes", std::nullopt},
    };
    for (const BoolRow& row : booleans) {
        EXPECT_EQ(BillingJson::boolean(row.value), row.expected) << row.value.dump();
    }
    EXPECT_EQ(BillingJson::string("  "), QStringLiteral("  ")) << "not trimmed";
    EXPECT_EQ(BillingJson::string(""), std::nullopt);
    EXPECT_EQ(BillingJson::string(5), std::nullopt);
    EXPECT_EQ(BillingJson::stringList(Json::array({"a", "", 3, "b"})), (QStringList{"a", "b"}));
    EXPECT_TRUE(BillingJson::stringList("a").isEmpty());
    // Two of the three entries are objects; the empty object counts and the number is dropped.
    EXPECT_EQ(BillingJson::mapList(Json::array({Json::object(), 1, Json{{"k", 1}}})).size(), 2u);
    EXPECT_FALSE(BillingJson::map(Json::array()));

    // The keys are deliberately not in alphabetical order: "z" must stay ahead of "a" in the dump,
    // which a sorted object would not give. The empty optional must leave no key at all, and the
    // 500 milliseconds must print as ".5".
    OrderedJson out = OrderedJson::object();
    BillingJson::put(out, "z", std::optional<QString>(QStringLiteral("v")));
    BillingJson::put(out, "absent", std::optional<qint64>());
    BillingJson::put(out, "a", std::optional<bool>(false));
    BillingJson::putDate(
        out, "at",
        Instant::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 500), QTimeZone::utc())));
    EXPECT_EQ(out.dump(), R"({"z":"v","a":false,"at":"2024-05-01T12:00:00.5Z"})");
}

TEST(BillingJsonTest, BillingDateTimes) {
    // Builds the expected midnight in the zone of the machine, so the rows hold wherever the tests
    // run.
    const auto local = [](int y, int m, int d) {
        return Instant::fromDateTime(QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime));
    };
    struct Row {
        Json value;
        std::optional<Instant> expected;
    };
    // Each refused text breaks a different rule: 31 Feb fits the pattern but is no date, day 0
    // does not exist, "Mär" has a letter outside A to Z, and "March" is longer than three letters.
    const Row rows[] = {
        {"5 Mar 2024", local(2024, 3, 5)},
        {"05 mar 2024", local(2024, 3, 5)},
        {"  5 MAR 2024  ", local(2024, 3, 5)},
        {" 2024-03-05T10:00:00Z ",
         Instant::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc()))},
        {"31 Feb 2024", std::nullopt},
        {"0 Mar 2024", std::nullopt},
        {"5 Mär 2024", std::nullopt},
        {"5 March 2024", std::nullopt},
        {"", std::nullopt},
        {5, std::nullopt},
        {true, std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(parseBillingDateTime(row.value), row.expected) << row.value.dump();
    }
    EXPECT_EQ(normalizeBillingDateString(QStringLiteral(" 5 Mar 2024 ")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(normalizeBillingDateString(QStringLiteral("2024-03-05")), QStringLiteral("2024-03-05"));
    EXPECT_EQ(normalizeBillingDateString(QStringLiteral(" soon ")), QStringLiteral(" soon ")) << "untrimmed";
    EXPECT_TRUE(isLegacyBillingDate(QStringLiteral("5 Mar 2024")));
    EXPECT_FALSE(isLegacyBillingDate(QStringLiteral("2024-03-05")));
    // The UTC text of a local midnight varies with the zone, so the result is compared with
    // formatIsoUtc and not with a fixed text.
    EXPECT_EQ(formatBillingDateTime(local(2024, 3, 5)), formatIsoUtc(local(2024, 3, 5)));
}

TEST(BillingCatalogueTest, CatalogueRecordsReadUpperCamelCaseFirst) {
    const Bundle both = Bundle::fromJson(Json{{"BundleId", "pro"}, {"bundle_id", "plus"}});
    EXPECT_EQ(both.id, QStringLiteral("pro"));
    EXPECT_EQ(both.deviceLimit, 1) << "no device limit given";
    // A null under the first spelling counts as absent, so the second spelling is read.
    EXPECT_EQ(Bundle::fromJson(Json{{"BundleId", nullptr}, {"bundle_id", "plus"}}).id,
              QStringLiteral("plus"));
    // Mixes both spellings with usable and unusable values in one record, to show that a bad field
    // does not disturb its neighbours: the yearly price "lots" becomes 0 while the text "9.99" is
    // still read as a number.
    const Bundle priced = Bundle::fromJson(Json{{"MonthlyPrice", "9.99"},
                                                {"yearly_price", "lots"},
                                                {"SortOrder", "x"},
                                                {"sort_order", 4},
                                                {"AIMinutesLimit", 90},
                                                {"RecordingMinutesLimit", 29},
                                                {"ai_chat_enabled", "yes"},
                                                {"DeviceLimit", 3.7}});
    EXPECT_DOUBLE_EQ(priced.monthlyPrice, 9.99);
    EXPECT_DOUBLE_EQ(priced.yearlyPrice, 0);
    EXPECT_EQ(priced.sortOrder, 0) << "an unusable first key does not fall through";
    EXPECT_EQ(priced.aiMinutes(), 2);
    EXPECT_EQ(priced.recordingMinutes(), 0);
    // The catalogue's flag reader takes "yes" as true, although BillingJson::boolean refuses the
    // same text.
    EXPECT_TRUE(priced.aiChatEnabled);
    // The fraction is cut off, not rounded: 3.7 gives 3. BillingJson::integer would give none for
    // such a number.
    EXPECT_EQ(priced.deviceLimit, 3);
    EXPECT_EQ(Bundle::fromJson(Json{{"AIMinutesLimit", -90}}).aiMinutes(), -2) << "halves away from zero";

    const CreditPack pack =
        CreditPack::fromJson(Json{{"pack_id", "p1"}, {"Price", 4.5}, {"CreditAmount", "500"}});
    // The trailing 0 is the sort order, which the input leaves out; the text "500" is read as a
    // number.
    EXPECT_EQ(pack, (CreditPack{QStringLiteral("p1"), 4.5, 500, 0}));

    // Each tuple holds the price per minute, the price per event and the expected cost.
    const std::tuple<qint64, qint64, qint64> costs[] = {{0, 5, 5}, {0, 0, 0}, {3, 5, 3}};
    for (const auto& [perMinute, perEvent, cost] : costs) {
        EXPECT_EQ(CreditRate::fromJson(Json{{"CreditsPerMinute", perMinute}, {"credits_per_event", perEvent}})
                      .cost(),
                  cost);
    }

    EXPECT_EQ(PlanChangeCapabilities::read("all"), PlanChangeCapabilities{});
    EXPECT_EQ(PlanChangeCapabilities::read("all").toJson().dump(),
              R"({"stripe":false,"apple":false,"google":false})");
    // Apple is false because its key is absent, Google because the number 1 is not a boolean.
    EXPECT_EQ(PlanChangeCapabilities::read(Json{{"stripe", "True"}, {"google", 1}}),
              (PlanChangeCapabilities{true, false, false}));

    EXPECT_TRUE(isStripeOnlyBundle(QStringLiteral("PRO_MAX")));
    EXPECT_TRUE(isStripeOnlyBundle(QStringLiteral("ultra")));
    EXPECT_FALSE(isStripeOnlyBundle(QStringLiteral("pro ")));
    EXPECT_FALSE(isStripeOnlyBundle(QStringLiteral(" ultra")));
}

TEST(ServiceAvailabilityTest, UnreportedServicesAreAvailable) {
    // A service may be reported as a plain boolean or as an object with an "available" boolean.
    // The last three entries are neither: a text, an object whose flag is a text, and an empty
    // name.
    const ServiceAvailability a =
        ServiceAvailability::fromJson(Json{{"sms", false},
                                           {"ai_text", {{"available", true}, {"reason", "x"}}},
                                           {"job_call", "no"},
                                           {"recording", {{"available", "false"}}},
                                           {"", true}});
    EXPECT_FALSE(a.isAvailable(QStringLiteral("sms")));
    EXPECT_TRUE(a.isReported(QStringLiteral("ai_text")));
    EXPECT_TRUE(a.isAvailable(QStringLiteral("ai_text")));
    // A skipped entry must behave as if it had not been sent: not reported, and therefore
    // available, even where its text reads "no" or "false".
    for (const char* skipped : {"job_call", "recording", ""}) {
        EXPECT_FALSE(a.isReported(QString::fromLatin1(skipped))) << skipped;
        EXPECT_TRUE(a.isAvailable(QString::fromLatin1(skipped))) << skipped;
    }
    EXPECT_FALSE(a.isUnknown());
    EXPECT_TRUE(ServiceAvailability::fromJson(Json::object()).isUnknown());
    // An entry that cannot be used does not count as a report, so a map holding nothing else is
    // still unknown.
    EXPECT_TRUE(ServiceAvailability::fromJson(Json{{"sms", "off"}}).isUnknown());
    EXPECT_TRUE(ServiceAvailability::fromJson(Json::array({1})).isUnknown());
    // In a wallet the availability map sits under its own key, beside the credit fields.
    const ServiceAvailability wallet = ServiceAvailability::fromWalletJson(
        Json{{"available_credits", 3}, {"service_availability", {{"greeting", false}}}});
    EXPECT_FALSE(wallet.isAvailable(QStringLiteral("greeting")));
    EXPECT_TRUE(ServiceAvailability::fromWalletJson("x").isUnknown());
}

} // namespace
} // namespace velquin
