// The security pages' rules, without a window.
#include "features/settings/account_deletion.h"
#include "features/settings/account_form_rules.h"
#include "features/settings/mfa_settings_state.h"
#include "features/settings/passkeys_state.h"
#include "features/settings/secret_text.h"
#include "features/settings/security_activity.h"
#include "features/settings/security_hub_screen.h"

#include "core/utils/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <ctime>

namespace velquin {
namespace {

// The texts are built on the first call and kept for the whole run, so the returned reference
// stays valid in every test. The default AppLocale has to resolve to English, because tests below
// compare whole English sentences.
const AppLocalizations& english() {
    static const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    return en;
}

TEST(MFAProofTest, CanSubmitOnlyAFilledPasswordAndAWellFormedCode) {
    struct Row {
        const char* password;
        const char* code;
        bool backup;
        bool ok;
    };
    // Each refused row breaks one condition. " 123456 " is eight characters as typed and six once
    // trimmed, so length counts after trimming. "ABCD-123" and "ABCD 123" have the right length of
    // eight and fail on a character instead, while eight blanks trim down to nothing. The password
    // is not trimmed, which is why three blanks pass.
    const Row rows[] = {
        {"pw", "123456", false, true},    {"pw", " 123456 ", false, true}, // trimmed
        {"pw", "12345", false, false},                                     // 5 digits
        {"pw", "1234567", false, false},                                   // 7 digits
        {"pw", "12a456", false, false},                                    // a letter
        {"", "123456", false, false},                                      // no password
        {"   ", "123456", false, true},                                    // blanks count as a password
        {"pw", "abcd1234", true, true},                                    // lower case backup code
        {"pw", "ABCD123", true, false},                                    // 7 characters
        {"pw", "ABCD-123", true, false},                                   // a hyphen
        {"pw", "ABCD 123", true, false},                                   // an inner blank
        {"pw", "        ", true, false},                                   // blanks only
        {"pw", "123456", true, false},                                     // a TOTP code in backup mode
        {"pw", "ABCD1234", false, false},                                  // a backup code in TOTP mode
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.password) + "|" + r.code + (r.backup ? "|backup" : ""));
        EXPECT_EQ(mfaProofCanSubmit(QString::fromLatin1(r.password), QString::fromLatin1(r.code), r.backup),
                  r.ok);
    }
    // The proof keeps the password as typed and the code trimmed; backup codes go upper-cased.
    const auto proof = mfaProofFrom(QStringLiteral(" pw "), QStringLiteral(" abcd1234 "), true);
    // The proof is dereferenced on the next line, so an empty one has to end the test here.
    ASSERT_TRUE(proof);
    // Comparing the whole object also proves that no key for a TOTP code is sent beside the backup
    // code.
    EXPECT_EQ(proof->toJson(), (Json{{"password", " pw "}, {"backup_code", "ABCD1234"}}));
    EXPECT_FALSE(mfaProofFrom(QStringLiteral("pw"), QStringLiteral("12345"), false));
}

// Text goes in through insert(), which consults the validator; setText() would bypass it and prove
// nothing about typing or pasting.
TEST(DigitCodeValidatorTest, TypingIsRefusedPastSixAndAPasteKeepsItsFirstDigits) {
    QLineEdit edit;
    // QLineEdit does not take ownership of a validator, so the edit is also passed as its parent
    // and deletes it.
    edit.setValidator(new DigitCodeValidator(6, &edit));
    // Eight digits arrive among blanks and a hyphen. The separators are dropped and the first six
    // digits stay: 12 34-56 78 becomes 123456.
    edit.insert(QStringLiteral("12 34-56 78"));
    EXPECT_EQ(edit.text(), QStringLiteral("123456"));
    edit.insert(QStringLiteral("9"));
    EXPECT_EQ(edit.text(), QStringLiteral("123456"));
    edit.clear();
    edit.insert(QStringLiteral("1"));
    edit.insert(QStringLiteral("a"));
    edit.insert(QStringLiteral(" "));
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    // The field already holds "1", so only five of these eight digits fit: 1 + 23456 gives 123456.
    // The limit covers the resulting text, not the pasted piece.
    edit.insert(QStringLiteral("23456789"));
    EXPECT_EQ(edit.text(), QStringLiteral("123456"));
}

TEST(ChangePasswordRulesTest, EveryFieldIsJudgedAtOnce) {
    const QString strong = QStringLiteral("Abcdef1!");
    struct Row {
        QString current, fresh, confirmation;
        bool currentError, freshError, confirmationError;
    };
    // The three errors are independent. A weak new password repeated exactly gives an error on the
    // new field and none on the confirmation, and the confirmation is compared without trimming.
    // "Abcde1!" has seven characters and fails where the eight of "Abcdef1!" pass; "abcdefg1!" is
    // long enough at nine but has no upper case letter.
    const Row rows[] = {
        {QString(), QString(), QString(), true, true, false}, // two empty texts are equal
        {QStringLiteral("old"), QStringLiteral("Abcde1!"), QStringLiteral("Abcde1!"), false, true,
         false},                                                                        // 7
        {QStringLiteral("old"), strong, strong, false, false, false},                   // 8
        {QStringLiteral("old"), strong, strong + QLatin1Char(' '), false, false, true}, // trailing space
        {QStringLiteral("   "), strong, strong, false, false, false},                   // blanks are typed
        {QStringLiteral("old"), QStringLiteral("abcdefg1!"), QStringLiteral("abcdefg1!"), false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE((r.current + u'|' + r.fresh + u'|' + r.confirmation).toStdString());
        const ChangePasswordErrors e = validateChangePassword(r.current, r.fresh, r.confirmation, english());
        EXPECT_EQ(e.current.has_value(), r.currentError);
        EXPECT_EQ(e.fresh.has_value(), r.freshError);
        EXPECT_EQ(e.confirmation.has_value(), r.confirmationError);
    }
    const ChangePasswordErrors empty = validateChangePassword({}, {}, {}, english());
    EXPECT_EQ(*empty.current, QStringLiteral("Enter your current password."));
    EXPECT_EQ(*empty.fresh, QStringLiteral("Choose a password that meets every requirement."));
}

TEST(EmailChangeRulesTest, GateFieldsCodeAndExtra) {
    // The gate opens only on a plain yes.
    using V = AsyncValue<bool>;
    EXPECT_FALSE(emailChangeOffered(V::loading()));
    // A reload that still carries the earlier yes stays closed, so the gate must look at the
    // loading state and not just at whether a value is present.
    EXPECT_FALSE(emailChangeOffered(V::loading(true))); // asked again, earlier yes
    EXPECT_FALSE(emailChangeOffered(V::failure(std::make_exception_ptr(std::runtime_error("x")))));
    EXPECT_FALSE(emailChangeOffered(V::data(false)));
    EXPECT_TRUE(emailChangeOffered(V::data(true)));

    // An address of blanks counts as empty because the address is trimmed, whereas the password in
    // the next check is taken as typed and three blanks are enough.
    EXPECT_TRUE(validateChangeEmail(QStringLiteral("   "), QStringLiteral("pw"), english()).address);
    EXPECT_FALSE(validateChangeEmail(QStringLiteral(" a@b.c "), QStringLiteral("   "), english()).any());
    EXPECT_TRUE(validateChangeEmail(QStringLiteral("a@b.c"), QString(), english()).password);

    EXPECT_TRUE(confirmEmailCodeError(QStringLiteral("12345"), english()));
    EXPECT_FALSE(confirmEmailCodeError(QStringLiteral(" 123456 "), english()));

    // The address travels as a bare text in the route's extra. An empty text, no extra at all, and
    // a map holding the address under a key each give no address.
    EXPECT_EQ(newEmailFromExtra(QStringLiteral("new@example.com")), QStringLiteral("new@example.com"));
    EXPECT_FALSE(newEmailFromExtra(QString()));
    EXPECT_FALSE(newEmailFromExtra(QVariant()));
    EXPECT_FALSE(newEmailFromExtra(QVariantMap{{QStringLiteral("email"), QStringLiteral("x@y.z")}}));
}

// The seconds are an offset from one fixed instant, so the gap between two items is simply the
// difference of their arguments: 0 and 59 lie 59 seconds apart.
ActivityItem item(const char* type, qint64 seconds, const char* status = "sent") {
    return ActivityItem{QString::fromLatin1(type), QString::fromLatin1(status),
                        QDateTime::fromSecsSinceEpoch(1767225600 + seconds, Qt::UTC)};
}

TEST(SecurityActivityTest, EmailPairsFoldBelowSixtySeconds) {
    struct Row {
        const char* name;
        std::vector<ActivityItem> in;
        std::vector<ActivityItem> out;
    };
    const ActivityItem oldSent = item("email_address_changed_old", 0);
    // Two neighbouring items fold when one is the old-address kind, the other the new-address
    // kind, and they lie less than 60 seconds apart in either direction. The one listed first
    // survives, unless the second's alert was not sent and the first's was: then the second is
    // kept, so the failure stays visible. An event in between prevents folding even at 2 seconds.
    const Row rows[] = {
        {"59 s apart fold", {oldSent, item("email_address_changed_new", 59)}, {oldSent}},
        {"60 s apart stay",
         {oldSent, item("email_address_changed_new", 60)},
         {oldSent, item("email_address_changed_new", 60)}},
        {"listed in reverse order",
         {item("email_address_changed_new", 59), oldSent},
         {item("email_address_changed_new", 59)}},
        {"the second failed",
         {oldSent, item("email_address_changed_new", 5, "failed")},
         {item("email_address_changed_new", 5, "failed")}},
        {"the first was skipped",
         {item("email_address_changed_old", 0, "skipped_no_email"), item("email_address_changed_new", 5)},
         {item("email_address_changed_old", 0, "skipped_no_email")}},
        {"two of a kind",
         {item("email_address_changed_new", 0), item("email_address_changed_new", 5)},
         {item("email_address_changed_new", 0), item("email_address_changed_new", 5)}},
        {"other events between",
         {oldSent, item("password_changed", 1), item("email_address_changed_new", 2)},
         {oldSent, item("password_changed", 1), item("email_address_changed_new", 2)}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Vector equality checks count and order too, so a fold that reorders the remaining items
        // fails as well.
        EXPECT_EQ(collapseEmailPairs(r.in), r.out);
    }
    // A status means "not sent" when it is "failed" or begins with "skipped". The next list sets
    // the limits: "Failed" differs in case, "not_skipped" has the word in the wrong place, and an
    // unknown status such as "pending" raises no warning.
    for (const char* status : {"failed", "skipped", "skipped_rate_limited"}) {
        EXPECT_TRUE(item("x", 0, status).alertNotSent()) << status;
    }
    for (const char* status : {"", "sent", "Failed", "pending", "not_skipped"}) {
        EXPECT_FALSE(item("x", 0, status).alertNotSent()) << status;
    }
    EXPECT_EQ(activityTitle(QStringLiteral("email_address_changed_new"), english()),
              QStringLiteral("Email address changed"));
    // Types this build does not know, the empty one included, share one general title and one
    // icon, so a new kind of event from the service can still be listed.
    EXPECT_EQ(activityTitle(QStringLiteral("something_new"), english()), QStringLiteral("Security change"));
    EXPECT_EQ(activityTitle(QString(), english()), QStringLiteral("Security change"));
    EXPECT_EQ(activityIcon(QStringLiteral("something_new")), activityIcon(QString()));
    EXPECT_NE(activityIcon(QStringLiteral("password_changed")), activityIcon(QStringLiteral("mfa_enabled")));
}

TEST(SecurityActivityTest, AWrongKindFailsTheAnswerAndABadDateIsNow) {
    ManualClock clock;
    // Declared after the clock it points to, so the override ends before the clock is destroyed.
    ScopedClockOverride use(clock);
    for (const char* key : {"event_type", "status", "created_at", "notification_id", "category"}) {
        // The entry is valid until one field becomes a number. For "event_type" the 7 replaces the
        // good value; for the others it adds a field. A single field of the wrong kind fails the
        // entire answer instead of dropping the entry.
        Json entry{{"event_type", "password_changed"}};
        entry[key] = 7;
        const Json body{{"items", Json::array({entry})}};
        EXPECT_THROW(readSecurityActivity(body), JsonTypeError) << key;
    }
    EXPECT_THROW(readSecurityActivity(Json::array()), JsonTypeError);
    // Three entries go in and two come out. The unreadable date falls back to the current time,
    // the bare string is skipped, and the null event type reads as empty text. Absent or null
    // values are tolerated where a wrong kind throws.
    const Json body{
        {"items",
         {{{"event_type", "password_changed"}, {"created_at", "yesterday"}, {"notification_id", "n1"}},
          "not an object",
          {{"event_type", nullptr}, {"status", "failed"}}}}};
    const std::vector<ActivityItem> read = readSecurityActivity(body);
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].createdAt, clock.now());
    EXPECT_EQ(read[1].eventType, QString());
    EXPECT_TRUE(read[1].alertNotSent());
    // An object without "items" is an empty list, while the array body above throws.
    EXPECT_TRUE(readSecurityActivity(Json::object()).empty());
}

// Local time follows TZ for as long as it lives.
class ScopedTimeZone {
public:
    // The environment is read before it is overwritten, and tzset() makes the C library take up
    // the new value. TZ belongs to the whole process, so nothing else may depend on local time
    // while an instance lives.
    explicit ScopedTimeZone(const char* zone)
        : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray previous_;
    // Tells an unset TZ from an empty one, since qgetenv() gives an empty array for both.
    // Restoring an unset variable as empty would change the zone instead of giving back the
    // system's.
    bool had_;
};

TEST(DeletionStatusTest, StatusesSelectTheirBodyAndDatesReadInLocalTime) {
    struct Row {
        const char* status;
        DeletionBody body;
    };
    // Matching is by exact case, so "PENDING" is treated like an unknown status and shows the body
    // for no pending deletion. "completed" shares the body of "in_progress".
    const Row rows[] = {{"pending", DeletionBody::pending},      {"in_progress", DeletionBody::inProgress},
                        {"completed", DeletionBody::inProgress}, {"none", DeletionBody::noPending},
                        {"PENDING", DeletionBody::noPending},    {"cancelled", DeletionBody::noPending}};
    for (const Row& r : rows) {
        EXPECT_EQ(deletionBodyFor(DeletionStatus::fromJson({{"status", r.status}}).status), r.body)
            << r.status;
    }
    // A missing or null status reads as "none", but a number in any of the three fields throws.
    EXPECT_EQ(DeletionStatus::fromJson(Json::object()).status, QStringLiteral("none"));
    EXPECT_EQ(DeletionStatus::fromJson({{"status", nullptr}}).status, QStringLiteral("none"));
    for (const char* key : {"status", "scheduled_for", "requested_at"}) {
        EXPECT_THROW(DeletionStatus::fromJson({{key, 1}}), JsonTypeError) << key;
    }
    EXPECT_THROW(DeletionStatus::fromJson(Json::array()), JsonTypeError);
    // A date that is text but does not parse is left empty without failing the rest of the status.
    EXPECT_FALSE(DeletionStatus::fromJson({{"scheduled_for", "soon"}}).scheduledFor);

    // 23:30 UTC is the 15th in New York and already the 16th in Tokyo.
    const QString late = QStringLiteral("2026-03-15T23:30:00Z");
    struct Zone {
        const char* tz;
        const char* shown;
    };
    for (const Zone& z :
         {Zone{"America/New_York", "Sun, Mar 15, 2026"}, Zone{"Asia/Tokyo", "Mon, Mar 16, 2026"}}) {
        // Lives for one pass of the loop, so the previous zone is back before the next is set. On
        // that date New York is four hours behind UTC and shows 19:30 on the 15th; Tokyo is nine
        // ahead and shows 08:30 on the 16th.
        ScopedTimeZone zone(z.tz);
        SCOPED_TRACE(z.tz);
        const DeletionStatus s =
            DeletionStatus::fromJson({{"status", "pending"}, {"scheduled_for", sstr(late)}});
        ASSERT_TRUE(s.scheduledFor);
        EXPECT_EQ(deletionDisplayDate(late, QStringLiteral("en")), QString::fromLatin1(z.shown));
    }
    // What does not parse is shown as written, the empty text too.
    EXPECT_EQ(deletionDisplayDate(QStringLiteral("next spring"), QStringLiteral("en")),
              QStringLiteral("next spring"));
    EXPECT_EQ(deletionDisplayDate(QString(), QStringLiteral("en")), QString());
    EXPECT_EQ(supportMailLink().scheme(), QStringLiteral("mailto"));
}

TEST(PasskeySubtitleTest, LastUsedWinsThenAddedThenNothing) {
    PasskeyInfo both{QStringLiteral("c1"), QStringLiteral("Key"), QStringLiteral("2026-01-10T08:30:00Z"),
                     QStringLiteral("2026-02-11T08:30:00Z")};
    EXPECT_TRUE(
        passkeySubtitle(both, english(), QStringLiteral("en"))->startsWith(QStringLiteral("Last used ")));
    PasskeyInfo added = both;
    // A last use that does not parse counts as no last use, so the subtitle falls back to the date
    // the key was added, just as it does for the missing value below.
    added.lastUsedAt = QStringLiteral("never");
    EXPECT_TRUE(
        passkeySubtitle(added, english(), QStringLiteral("en"))->startsWith(QStringLiteral("Added ")));
    added.lastUsedAt.reset();
    EXPECT_TRUE(
        passkeySubtitle(added, english(), QStringLiteral("en"))->startsWith(QStringLiteral("Added ")));
    // Neither date parses, so there is no subtitle at all, rather than a label without a date.
    PasskeyInfo none{QStringLiteral("c2"), QStringLiteral("Key"), QStringLiteral("?"), QStringLiteral("??")};
    EXPECT_FALSE(passkeySubtitle(none, english(), QStringLiteral("en")));
}

} // namespace
} // namespace velquin
