/*
 * Checks counted messages in several language catalogues against exact texts, so that a wrong noun
 * form, number position or counter fails a test. Each test builds a list of rows, a row being the
 * message name, a lambda that calls that message, and pairs of count and expected text, and hands
 * the list to expectRows with a catalogue. The lambdas take the catalogue as a parameter, so one
 * list can serve two related catalogues, as the Portuguese and Chinese tests do. The Polish and
 * Italian tests also check single texts directly, some built from string arguments and some from
 * none. The tests keep their data local and can run in any order.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

// Counted messages that once read wrong at real counts: the count stood after the noun,
// the noun kept one form for every count, or the counter was missing. Each row renders
// the message at 0, 1, 2, 5, 21 and 1000, plus the counts where the language changes form.

TEST(CountedNouns, PortugueseCountComesFirst) {
    // The singular belongs to 1 alone: 0 takes the plural ("0 mensagens"), and so does 21, which
    // would come out wrong if the form were chosen by the last digit. The phone number row also
    // shows that "de telefone" stays fixed while "número" changes.
    const std::vector<CountRow> rows = {
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 mensagens"},
          {1, "1 mensagem"},
          {2, "2 mensagens"},
          {5, "5 mensagens"},
          {21, "21 mensagens"},
          {1000, "1000 mensagens"}}},
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 dispositivos"},
          {1, "1 dispositivo"},
          {2, "2 dispositivos"},
          {5, "5 dispositivos"},
          {21, "21 dispositivos"},
          {1000, "1000 dispositivos"}}},
        {"profileBundlePhoneNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundlePhoneNumbers(n); },
         {{0, "0 números de telefone"},
          {1, "1 número de telefone"},
          {2, "2 números de telefone"},
          {5, "5 números de telefone"},
          {21, "21 números de telefone"},
          {1000, "1000 números de telefone"}}},
    };
    expectRows(AppLocalizationsPt(), rows);
    // The Brazilian catalogue must give the same texts as the European one for these three
    // messages, so rewording one of them in a single catalogue breaks this line or the one above.
    expectRows(AppLocalizationsPtBr(), rows);
}

// Polish: one for 1, few for 2–4 and 22–24 (not 12–14), many for the rest.
TEST(CountedNouns, PolishFewAndManyForms) {
    // The counts sit on the edges of the rule. 12 ends in 2 but takes many ("12 numerów"), 22 and
    // 24 take few ("22 numery"), and 21 takes many although it ends in 1. In the purchased credits
    // row the possessive, adjective and verb change with the noun: "Twoje 2 kupione kredyty
    // zostaną" against "Twoich 5 kupionych kredytów zostanie". A translation therefore has to vary
    // the whole sentence by count, not just swap the noun. The activation quote is checked at 2
    // and 5, one count each for few and many.
    const std::vector<CountRow> rows = {
        {"profileBundlePhoneNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundlePhoneNumbers(n); },
         {{0, "0 numerów telefonów"},
          {1, "1 numer telefonu"},
          {2, "2 numery telefonów"},
          {5, "5 numerów telefonów"},
          {12, "12 numerów telefonów"},
          {21, "21 numerów telefonów"},
          {22, "22 numery telefonów"},
          {1000, "1000 numerów telefonów"}}},
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 urządzeń"},
          {1, "1 urządzenie"},
          {2, "2 urządzenia"},
          {5, "5 urządzeń"},
          {21, "21 urządzeń"},
          {24, "24 urządzenia"},
          {1000, "1000 urządzeń"}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{0, "Twoich 0 kupionych kredytów zostanie trwale utraconych. Tego nie można cofnąć."},
          {1, "Twój 1 kupiony kredyt zostanie trwale utracony. Tego nie można cofnąć."},
          {2, "Twoje 2 kupione kredyty zostaną trwale utracone. Tego nie można cofnąć."},
          {5, "Twoich 5 kupionych kredytów zostanie trwale utraconych. Tego nie można cofnąć."},
          {21, "Twoich 21 kupionych kredytów zostanie trwale utraconych. Tego nie można cofnąć."},
          {1000, "Twoich 1000 kupionych kredytów zostanie trwale utraconych. Tego nie można cofnąć."}}},
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{2, "Zachowaj co najmniej 2 dostępne kredyty, aby odbierać połączenia w tej konfiguracji. Każde "
              "połączenie jest rozliczane osobno."},
          {5, "Zachowaj co najmniej 5 dostępnych kredytów, aby odbierać połączenia w tej konfiguracji. Każde "
              "połączenie jest rozliczane osobno."}}},
    };
    // Kept in a variable because the checks after the rows call the same catalogue directly.
    const AppLocalizations pl = AppLocalizationsPl();
    expectRows(pl, rows);
    // The amount arrives formatted, so the label must read right for any value.
    EXPECT_EQ(pl.prepaidQuoteCredits(QStringLiteral("2")), QStringLiteral("Kredyty: 2"));
    // A fraction with a decimal comma goes through as given. The noun stands before the amount in
    // a fixed form, so no plural choice is needed.
    EXPECT_EQ(pl.prepaidQuoteCredits(QStringLiteral("1,5")), QStringLiteral("Kredyty: 1,5"));
    // The banner quotes the tray's quit item exactly as the menu shows it.
    EXPECT_TRUE(pl.dialogTrayHideBannerBody().endsWith(QStringLiteral("lub wybierz „") + pl.trayMenuQuit() +
                                                       QStringLiteral("” z menu, aby całkowicie wyjść.")));
}

// Hours and minutes take the singular at 1 alone, so 0 and 21 read "0 ore" and "21 ore". The rest
// of the test covers Italian reminder, calendar and billing texts whose wording does not turn on a
// plural form.
TEST(CountedNouns, ItalianHoursAndMinutesInThePlural) {
    const std::vector<CountRow> rows = {
        {"remindersHoursBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersHoursBefore(n); },
         {{0, "0 ore prima"},
          {1, "1 ora prima"},
          {2, "2 ore prima"},
          {5, "5 ore prima"},
          {21, "21 ore prima"},
          {1000, "1000 ore prima"}}},
        {"remindersMinutesBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersMinutesBefore(n); },
         {{0, "0 minuti prima"},
          {1, "1 minuto prima"},
          {2, "2 minuti prima"},
          {5, "5 minuti prima"},
          {21, "21 minuti prima"},
          {1000, "1000 minuti prima"}}},
        {"commonDurationHours",
         [](const AppLocalizations& c, qint64 n) { return c.commonDurationHours(n); },
         {{0, "0 ore"}, {1, "1 ora"}, {2, "2 ore"}, {5, "5 ore"}, {21, "21 ore"}, {1000, "1000 ore"}}},
    };
    const AppLocalizations it = AppLocalizationsIt();
    expectRows(it, rows);
    // Both numbers carry the abbreviations "h" and "min", which do not change with the count, so
    // this text needs no plural forms for its two values.
    EXPECT_EQ(it.remindersHoursMinutesBefore(2, 15), QStringLiteral("2 h 15 min prima"));
    // A date or a time takes an article or a preposition, never "su".
    EXPECT_EQ(it.restoreRequestedOn(QStringLiteral("3 maggio")), QStringLiteral("Richiesta il 3 maggio"));
    EXPECT_EQ(it.addReminderDialogReminderAt(QStringLiteral("15:30")),
              QStringLiteral("Promemoria alle 15:30"));
    // The plan name comes first and the date second. Swapping the two arguments would still
    // compile, as both are strings, and this check would catch it.
    EXPECT_EQ(it.billingSwitchingToOn(QStringLiteral("Pro"), QStringLiteral("3 maggio")),
              QStringLiteral("Passaggio a Pro il 3 maggio."));
    // The unit stands in brackets and the label takes no count, so it reads the same whatever
    // number is shown beside it.
    EXPECT_EQ(it.inboundAgentCalendarSlotMinutes(), QStringLiteral("Durata dello slot (min)"));
}

// Arabic: dual for 2, plural noun for 3–10, accusative singular for 11–99, genitive
// singular for 100 and up and for 0.
TEST(CountedNouns, ArabicDualFewAndManyForms) {
    // The last two digits choose the form, which is why 103 is tested: it ends in 03 and takes the
    // plural noun like 5, while 1000 ends in 00 and takes the singular. At 2 the digit disappears,
    // because the dual noun already says two, and its ending follows its role in the sentence:
    // "يومين" after "متأخرة" but "يومان" standing alone. At 1 the rows differ: the interval keeps
    // the digit ("1 يوم"), the weekly frequency becomes a single adverb, and others spell the
    // number as a word after the noun.
    const std::vector<CountRow> rows = {
        {"actionItemDueDaysAgo",
         [](const AppLocalizations& c, qint64 n) { return c.actionItemDueDaysAgo(n); },
         {{0, "متأخرة 0 يوم"},
          {1, "متأخرة يومًا واحدًا"},
          {2, "متأخرة يومين"},
          {5, "متأخرة 5 أيام"},
          {21, "متأخرة 21 يومًا"},
          {103, "متأخرة 103 أيام"},
          {1000, "متأخرة 1000 يوم"}}},
        {"recurrencePickerIntervalDays",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerIntervalDays(n); },
         {{0, "0 يوم"}, {1, "1 يوم"}, {2, "يومان"}, {5, "5 أيام"}, {21, "21 يومًا"}, {1000, "1000 يوم"}}},
        {"recurrencePickerFreqWeekly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqWeekly(n); },
         {{0, "كل 0 أسبوع"},
          {1, "أسبوعيًا"},
          {2, "كل أسبوعين"},
          {5, "كل 5 أسابيع"},
          {21, "كل 21 أسبوعًا"},
          {1000, "كل 1000 أسبوع"}}},
        {"prepaidSMSCharged",
         [](const AppLocalizations& c, qint64 n) { return c.prepaidSMSCharged(n); },
         {{0, "تم خصم 0 رصيد"},
          {1, "تم خصم رصيد واحد"},
          {2, "تم خصم رصيدين"},
          {5, "تم خصم 5 أرصدة"},
          {21, "تم خصم 21 رصيدًا"},
          {1000, "تم خصم 1000 رصيد"}}},
        {"phoneRecipientsearchfieldPhoneNumberCount",
         [](const AppLocalizations& c, qint64 n) { return c.phoneRecipientsearchfieldPhoneNumberCount(n); },
         {{0, "0 رقم"}, {1, "رقم واحد"}, {2, "رقمان"}, {5, "5 أرقام"}, {21, "21 رقمًا"}, {1000, "1000 رقم"}}},
        {"jobsJobdetailscreenRetryingFailedCalls",
         [](const AppLocalizations& c, qint64 n) { return c.jobsJobdetailscreenRetryingFailedCalls(n); },
         {{0, "جارٍ إعادة 0 مكالمة فاشلة"},
          {1, "جارٍ إعادة مكالمة فاشلة واحدة"},
          {2, "جارٍ إعادة مكالمتين فاشلتين"},
          {5, "جارٍ إعادة 5 مكالمات فاشلة"},
          {21, "جارٍ إعادة 21 مكالمة فاشلة"},
          {1000, "جارٍ إعادة 1000 مكالمة فاشلة"}}},
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{2, "احتفظ برصيدين متاحين على الأقل للرد على المكالمات بهذا الإعداد. تُحاسب كل مكالمة على حدة."},
          {21, "احتفظ بـ 21 رصيدًا متاحًا على الأقل للرد على المكالمات بهذا الإعداد. تُحاسب كل مكالمة على "
               "حدة."},
          {1000, "احتفظ بـ 1,000 رصيد متاح على الأقل للرد على المكالمات بهذا الإعداد. تُحاسب كل مكالمة على "
                 "حدة."}}},
    };
    // Digit grouping belongs to each message: the activation quote writes 1,000 with a comma,
    // while the other rows print 1000 bare.
    expectRows(AppLocalizationsAr(), rows);
}

// The number and 件 come before the noun, joined to it by の, and nothing but the digits changes
// from one count to the next.
TEST(CountedNouns, JapanesePhoneNumbersCountedWithKen) {
    const std::vector<CountRow> rows = {
        {"profileBundlePhoneNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundlePhoneNumbers(n); },
         {{0, "0 件の電話番号"},
          {1, "1 件の電話番号"}, // one counter at every count, 1 included
          {2, "2 件の電話番号"},
          {5, "5 件の電話番号"},
          {21, "21 件の電話番号"},
          {1000, "1000 件の電話番号"}}},
    };
    expectRows(AppLocalizationsJa(), rows);
}

// Korean: the noun, then the number with its counter (개, 대, 회, 건).
TEST(CountedNouns, KoreanNounNumberAndCounter) {
    // Each message has a counter to suit its noun: 개 for messages and phone numbers, 대 for
    // devices, 회 for attempts and 건 for calls. The counter follows the digits without a space,
    // unlike in the Japanese and Chinese texts. The attempts row puts number and counter before
    // the noun ("5회 시도"). For profileAddMoreNumbers, 0 has a sentence of its own saying that no
    // more can be added, so its text holds no number at all.
    const std::vector<CountRow> rows = {
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "메시지 0개"},
          {1, "메시지 1개"},
          {2, "메시지 2개"},
          {5, "메시지 5개"},
          {21, "메시지 21개"},
          {1000, "메시지 1000개"}}},
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "기기 0대"},
          {1, "기기 1대"},
          {2, "기기 2대"},
          {5, "기기 5대"},
          {21, "기기 21대"},
          {1000, "기기 1000대"}}},
        {"profileBundlePhoneNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundlePhoneNumbers(n); },
         {{0, "전화번호 0개"},
          {1, "전화번호 1개"},
          {2, "전화번호 2개"},
          {5, "전화번호 5개"},
          {21, "전화번호 21개"},
          {1000, "전화번호 1000개"}}},
        {"jobsAttemptsCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsAttemptsCount(n); },
         {{0, "0회 시도"},
          {1, "1회 시도"},
          {2, "2회 시도"},
          {5, "5회 시도"},
          {21, "21회 시도"},
          {1000, "1000회 시도"}}},
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{0, "번호를 더 추가할 수 없습니다."},
          {1, "번호를 1개 더 추가할 수 있습니다."},
          {2, "번호를 2개 더 추가할 수 있습니다."},
          {5, "번호를 5개 더 추가할 수 있습니다."},
          {21, "번호를 21개 더 추가할 수 있습니다."},
          {1000, "번호를 1000개 더 추가할 수 있습니다."}}},
        {"jobDetailScreenRetryFailedCalls",
         [](const AppLocalizations& c, qint64 n) { return c.jobDetailScreenRetryFailedCalls(n); },
         {{0, "실패한 통화 0건을 다시 시도하시겠습니까?"},
          {1, "실패한 통화 1건을 다시 시도하시겠습니까?"},
          {21, "실패한 통화 21건을 다시 시도하시겠습니까?"},
          {1000, "실패한 통화 1000건을 다시 시도하시겠습니까?"}}},
    };
    expectRows(AppLocalizationsKo(), rows);
}

TEST(CountedNouns, ChineseAttemptsTakeTheirMeasureWord) {
    // The measure word 次 stands between number and noun at every count, with a space after the
    // digits and none after 次. The noun has no plural, so 1 and 1000 share one pattern.
    const std::vector<CountRow> rows = {
        {"jobsAttemptsCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsAttemptsCount(n); },
         {{0, "0 次尝试"},
          {1, "1 次尝试"},
          {2, "2 次尝试"},
          {5, "5 次尝试"},
          {21, "21 次尝试"},
          {1000, "1000 次尝试"}}},
    };
    expectRows(AppLocalizationsZh(), rows);
    // The same rows must hold for the catalogue with the explicit Hans script, so both Chinese
    // catalogues need the measure word.
    expectRows(AppLocalizationsZhHans(), rows);
}

} // namespace
} // namespace velquin
