// The rules of the "You" page that need no window.
#include "core/models/basic_profile.h"
#include "features/profile/ai_numbers_section.h"
#include "features/profile/edit_profile_sheet.h"
#include "features/profile/history_state.h"
#include "features/profile/profile_screen.h"
#include "features/profile/profile_tabs.h"
#include "features/profile/security_code.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The rows walk through profileRefreshFor with each tab index and with one index on either side of
// the range. A ProfileRefresh field that a row leaves out is false, so {.numbers = true} also
// demands that the plan, the AI numbers and the history are not read.
TEST(ProfileTabsTest, ShowingATabRereadsItsOwnData) {
    struct Row {
        int index;
        ProfileRefresh expected;
    };
    const Row rows[] = {
        {0, {.numbers = true, .aiNumbers = true, .history = true}},
        {1, {.numbers = true, .plan = true}},
        {2, {.numbers = true}},
        {3, {}},
        {-1, {}},
        {4, {}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(profileRefreshFor(row.index), row.expected) << row.index;
    }
    // The second argument says whether the layout is compact. Index 3 is a tab there and not in
    // the wide layout, and a negative index is no tab at all.
    EXPECT_TRUE(isProfileTabIndex(3, true));
    EXPECT_FALSE(isProfileTabIndex(3, false));
    EXPECT_FALSE(isProfileTabIndex(-1, true));
}

TEST(ProfileTabsTest, TheRouteNamesTheWideSubPageAndTheScreensArguments) {
    struct Row {
        const char* location;
        std::optional<int> wide;
        int tab;
        std::optional<QString> purchase;
    };
    // An empty wide value differs from 0. Without a tab in the query, or on a route other than the
    // profile, nothing overrides the rail, while tab=3, tab=x and tab=7 all override it with
    // sub-page 0. The screen's own tab keeps 3, since four compact tabs exist, and falls back to 0
    // for 7 and x.
    const Row rows[] = {
        {"/profile", std::nullopt, 0, std::nullopt},
        {"/profile?tab=1", 1, 1, std::nullopt},
        {"/profile?tab=0", 0, 0, std::nullopt},
        {"/profile?tab=3", 0, 3, std::nullopt},
        {"/profile?tab=x", 0, 0, std::nullopt},
        {"/profile?tab=7", 0, 0, std::nullopt},
        {"/profile?tab=2&purchase_id=p9", 0, 2, QStringLiteral("p9")},
        // A purchase id counts only with the numbers tab.
        {"/profile?tab=1&purchase_id=p9", 1, 1, std::nullopt},
        {"/settings?tab=1", std::nullopt, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        const QString location = QString::fromLatin1(row.location);
        EXPECT_EQ(wideProfileOverride(location), row.wide) << row.location;
        const ProfileScreenArgs args = profileScreenArgs(location);
        EXPECT_EQ(args.tab, row.tab) << row.location;
        EXPECT_EQ(args.purchaseId, row.purchase) << row.location;
    }
}

// One TimeZoneSync serves all the calls because it remembers what it has sent. The steps build on
// each other and cannot be reordered.
TEST(ProfileTabsTest, EachZoneIsSentOnceForTheLifeOfTheScreen) {
    BasicProfile profile;
    TimeZoneSync sync;
    profile.timezone = QStringLiteral("Europe/Berlin");
    // The stored zone already equals the computer's zone, so there is nothing to send.
    EXPECT_EQ(sync.update(profile, QStringLiteral("Europe/Berlin")), std::nullopt);
    profile.timezone.clear();
    EXPECT_EQ(sync.update(profile, QStringLiteral("Etc/UTC")), QStringLiteral("Etc/UTC"));
    // The service stores another spelling: the fresh profile must not send again.
    profile.timezone = QStringLiteral("UTC");
    // "UTC" and "Etc/UTC" still differ as text here. Only the memory of the earlier send holds the
    // second one back; without it each fresh profile would trigger another update.
    EXPECT_EQ(sync.update(profile, QStringLiteral("Etc/UTC")), std::nullopt);
    EXPECT_EQ(sync.update(profile, QStringLiteral("Etc/UTC")), std::nullopt);
    // The computer moved: its new zone goes once.
    EXPECT_EQ(sync.update(profile, QStringLiteral("Asia/Tokyo")), QStringLiteral("Asia/Tokyo"));
    // An empty computer zone is never sent, although it differs from the stored one.
    EXPECT_EQ(sync.update(profile, QString()), std::nullopt);
}

TEST(SecurityCodeTest, ACustomPasswordIsEightToSixteenDigits) {
    struct Row {
        const char* text;
        bool valid;
    };
    // The lengths 7, 8, 16 and 17 pin both ends of the range. The blank and the letter rows have
    // an allowed length, so they can fail only because of their characters.
    const Row rows[] = {
        {"1234567", false},
        {"12345678", true},
        {"1234567890123456", true},
        {"12345678901234567", false},
        {"1234 5678", false},
        {"1234567a", false},
        {"", false},
        {"١٢٣٤٥٦٧٨", false}, // other digits than 0 to 9
    };
    for (const Row& row : rows) {
        // The text must be decoded as UTF-8. Read as Latin-1, the eight two-byte digits of the
        // last row would become 16 unrelated characters, and the row would no longer test digits
        // of another script.
        EXPECT_EQ(isValidCustomPassword(QString::fromUtf8(row.text)), row.valid) << row.text;
    }
}

TEST(SecurityCodeTest, TheStatusReadsEveryKindOrFailsWhole) {
    // The code is text so that its leading zero survives. A null expiry reads as absent, and a
    // fractional day count is cut, not rounded: 30.9 gives 30.
    const SecurityCodeStatus s = SecurityCodeStatus::fromJson(Json{{"has_secret", true},
                                                                   {"daily_code", "012345"},
                                                                   {"has_custom_password", false},
                                                                   {"custom_password_expires_at", nullptr},
                                                                   {"expiration_days", 30.9}});
    EXPECT_TRUE(s.hasSecret);
    EXPECT_EQ(s.dailyCode, QStringLiteral("012345"));
    EXPECT_EQ(s.expirationDays, 30);
    EXPECT_FALSE(s.customPasswordExpiresAt.has_value());
    // Each value has one wrong kind: text for a flag, a number for the code, text for a number,
    // and a list in place of the object. A single bad field rejects the whole status.
    for (const Json& bad : {Json{{"has_secret", "yes"}}, Json{{"daily_code", 12345}},
                            Json{{"expiration_days", "7"}}, Json::array()}) {
        EXPECT_THROW(SecurityCodeStatus::fromJson(bad), std::exception) << bad.dump();
    }
}

TEST(SecurityCodeTest, TheCacheKeyChangesWithTheUtcDayAndEveryField) {
    // The first two moments lie almost 24 hours apart but share a UTC day, while the last two are
    // one second apart and do not.
    const QDateTime morning = QDateTime::fromString(QStringLiteral("2026-03-01T00:00:01Z"), Qt::ISODate);
    const QDateTime evening = QDateTime::fromString(QStringLiteral("2026-03-01T23:59:59Z"), Qt::ISODate);
    const QDateTime next = QDateTime::fromString(QStringLiteral("2026-03-02T00:00:00Z"), Qt::ISODate);
    SecurityCodeStatus s;
    s.hasSecret = true;
    EXPECT_EQ(dailyCodeCacheKey(s, morning), dailyCodeCacheKey(s, evening));
    EXPECT_NE(dailyCodeCacheKey(s, evening), dailyCodeCacheKey(s, next));
    SecurityCodeStatus other = s;
    other.customPasswordExpired = true;
    EXPECT_NE(dailyCodeCacheKey(s, morning), dailyCodeCacheKey(other, morning));
    // Having no status yet must not share a key with a status whose fields are all at their
    // defaults.
    EXPECT_NE(dailyCodeCacheKey(std::nullopt, morning), dailyCodeCacheKey(SecurityCodeStatus{}, morning));
    // One millisecond before the epoch belongs to day -1. A plain integer division would cut
    // towards zero and give day 0.
    EXPECT_EQ(securityCodeDay(QDateTime::fromMSecsSinceEpoch(-1, Qt::UTC)), -1);
}

TEST(HistoryTest, APageReadsItsItemsAndCursorOrFails) {
    const HistoryPage page = HistoryPage::fromJson(
        Json{{"items",
              {{{"conversation_type", "ai_talk"}, {"Description", "Call with Ada"}, {"credits_charged", 3.9}},
               "not an object",
               {{"conversation_type", 5}, {"credits_charged", "lots"}}}},
             {"nextCursor", "c2"}});
    // An ASSERT stops the test here, because the lines below index into the list. Three items go
    // in and two come out: the bare string is skipped, while the object with unusable values
    // stays.
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].type, QStringLiteral("ai_talk"));
    EXPECT_EQ(page.items[0].credits, 3);
    // Values of another kind read as absent.
    EXPECT_EQ(page.items[1].type, QString());
    EXPECT_EQ(page.items[1].credits, 0);
    EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    // Unlike a bad value inside an item, a wrong kind in the page's own structure is an error:
    // items that are no list, a cursor that is no text, or a page that is no object.
    for (const Json& bad :
         {Json{{"items", "x"}}, Json{{"items", Json::array()}, {"nextCursor", 4}}, Json::array()}) {
        EXPECT_THROW(HistoryPage::fromJson(bad), std::exception) << bad.dump();
    }
}

TEST(HistoryTest, RowsNameTheirTypeAndTruncateCredits) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    EXPECT_EQ(historyFilterTypes().size(), 9);
    // The same type has two texts, singular for a row and plural for the filter.
    EXPECT_EQ(historyTypeLabel(en, QStringLiteral("job_calls")), QStringLiteral("Outgoing AI call"));
    EXPECT_EQ(historyFilterLabel(en, QStringLiteral("job_calls")), QStringLiteral("Outgoing AI calls"));
    EXPECT_EQ(historyTypeLabel(en, QStringLiteral("fax")), QStringLiteral("Other"));
    EXPECT_EQ(historyFilterLabel(en, std::nullopt), QStringLiteral("All types"));
    EXPECT_FALSE(historyTypeVisual(QStringLiteral("fax")).tone.has_value());

    // The current time is passed in, so the result does not depend on the day the test runs. The
    // dates lie far from New Year, so no local time zone can move them into another year.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-06-15T12:00:00Z"), Qt::ISODate);
    QWidget context;
    HistoryEntry entry = HistoryEntry::fromJson(
        Json{{"conversation_type", "fax"}, {"credits_charged", 0.99}, {"CreatedAt", "2026-02-01T10:00:00Z"}});
    HistoryRowText text = historyRowText(&context, en, entry, now);
    EXPECT_EQ(text.title, QStringLiteral("Other"));
    EXPECT_TRUE(text.credits.isEmpty()) << "below one credit shows none";
    // The year is left out for an entry from the current year and shown for the one from 2025
    // below.
    EXPECT_FALSE(text.subtitle.contains(QStringLiteral("2026")));
    entry = HistoryEntry::fromJson(Json{
        {"conversation_type", "ai_talk"}, {"credits_charged", 12.7}, {"CreatedAt", "2025-02-01T10:00:00Z"}});
    text = historyRowText(&context, en, entry, now);
    EXPECT_TRUE(text.subtitle.contains(QStringLiteral("2025")));
    EXPECT_TRUE(text.credits.contains(QStringLiteral("12")));
    EXPECT_FALSE(text.credits.contains(QStringLiteral("13")));
}

TEST(AINumbersTest, TheTypesMatchExactlyAndTheFirstDefaultWins) {
    auto entry = [](const char* country, const char* type, bool isDefault) {
        return AINumberEntry{QString::fromLatin1(country),
                             QStringLiteral("+1555") + QString::fromLatin1(country),
                             QString::fromLatin1(type), isDefault};
    };
    AINumbersData data;
    // US is a plain entry and DE becomes the default. FR is a second default and is dropped. GB
    // differs in case and IT ends in a blank, so neither matches a type, which leaves ES as the
    // recorder's only entry.
    data.numbers = {entry("US", "SPEAK_WITH_AI", false), entry("DE", "SPEAK_WITH_AI", true),
                    entry("FR", "SPEAK_WITH_AI", true),  entry("GB", "speak_with_ai", true),
                    entry("ES", "RECORDING", false),     entry("IT", "RECORDING ", true)};
    const AINumbersSplit split = splitAINumbers(data);
    ASSERT_TRUE(split.assistant.defaultEntry.has_value());
    EXPECT_EQ(split.assistant.defaultEntry->country, QStringLiteral("DE"));
    // A later default is shown nowhere; a type of another spelling is no type of ours.
    ASSERT_EQ(split.assistant.others.size(), 1u);
    EXPECT_EQ(split.assistant.others[0].country, QStringLiteral("US"));
    EXPECT_FALSE(split.recorder.defaultEntry.has_value());
    ASSERT_EQ(split.recorder.others.size(), 1u);
    // The count adds both groups: one other entry for the assistant and one for the recorder.
    EXPECT_EQ(split.otherCount(), 2);
}

TEST(EditProfileRulesTest, NamesAndAddressesDecideWhatCanBeSaved) {
    const QString hundred(100, QLatin1Char('a'));
    const QString original = QStringLiteral("Ada");
    const QString mail = QStringLiteral("ada@example.com");
    struct Row {
        QString name;
        bool available;
        QString email;
        QString password;
        bool busy;
        bool canSave;
    };
    // The columns are the name, whether address changes are open, the address, the password,
    // whether a save is running, and the expected answer. The second row has 104 characters but
    // counts as 100, because the blanks around a name are trimmed before it is measured.
    const Row rows[] = {
        {hundred, false, mail, {}, false, true},
        {QStringLiteral("  ") + hundred + QStringLiteral("  "), false, mail, {}, false, true},
        {hundred + QLatin1Char('a'), false, mail, {}, false, false},
        {QString(), false, mail, {}, false, false},
        {QStringLiteral("   "), false, mail, {}, false, false},
        // Only blanks around the name: no change.
        {QStringLiteral(" Ada "), false, mail, {}, false, false},
        // A new address needs the password, and counts only while changes are open.
        {original, true, QStringLiteral("new@example.com"), {}, false, false},
        {original, true, QStringLiteral("new@example.com"), QStringLiteral("pw"), false, true},
        {original, false, QStringLiteral("new@example.com"), QStringLiteral("pw"), false, false},
        {QStringLiteral("Ada L"), false, mail, {}, true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(EditProfileRules::canSave(row.name, original, row.available, row.email, mail, row.password,
                                            row.busy),
                  row.canSave)
            << row.name.size() << " " << row.email.toStdString();
    }
    // 100 UTF-16 units, not characters: 50 emoji fill the name.
    const QString emoji = QString::fromUtf8("😀").repeated(50);
    EXPECT_TRUE(EditProfileRules::nameValid(emoji));
    // Each emoji takes two units, so the 50 already use all 100 and one more letter makes 101.
    EXPECT_FALSE(EditProfileRules::nameValid(emoji + QLatin1Char('a')));
}

TEST(EditProfileRulesTest, APickedPhotoIsASmallJpegInAPrivateDirectoryThatGoes) {
    QImage big(1600, 900, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before it is encoded.
    big.fill(Qt::red);
    const QString path = prepareAvatarFile(big);
    ASSERT_FALSE(path.isEmpty());
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // The longer side is brought down to 512 and the ratio is kept: 1600 to 512 is a factor of
    // 0.32, and 900 times 0.32 is 288.
    EXPECT_EQ(reader.size(), QSize(512, 288));
    // The directory is noted before the release, which must remove it along with the file.
    const QString dir = QFileInfo(path).absolutePath();
    EXPECT_TRUE(QFileInfo::exists(dir));
    releaseAvatarFile(path);
    EXPECT_FALSE(QFileInfo::exists(dir));
    // A small photo keeps its size.
    QImage small(200, 100, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QString kept = prepareAvatarFile(small);
    EXPECT_EQ(QImageReader(kept).size(), QSize(200, 100));
    releaseAvatarFile(kept);
    // A null image gives an empty path, which is how a caller recognises failure.
    EXPECT_TRUE(prepareAvatarFile(QImage()).isEmpty());
}

TEST(EditProfileRulesTest, ThePhotoChooserNamesItsFilterInTheUsersLanguage) {
    const AppLocalizations de = lookupAppLocalizations(AppLocale{QStringLiteral("de")});
    // Only the word before the bracket is translated. The patterns inside are what the file dialog
    // parses.
    EXPECT_EQ(avatarImageFilter(de), QStringLiteral("Bilder (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
}

} // namespace
} // namespace velquin
