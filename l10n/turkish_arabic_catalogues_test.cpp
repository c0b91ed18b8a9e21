/*
 * Checks the wording of the Turkish and Arabic catalogues against literal expected texts. Two
 * tables of counts, one for each language, pair a message call with the text it must give at
 * chosen numbers, and expectRows runs a table against the catalogue it is handed. Messages that
 * take several arguments, a selector word or a possibly blank string are compared one by one
 * instead. One further test scans the raw Turkish patterns for wrong suffixes, so it also reaches
 * messages that no other check calls. The tests share only two constant catalogues and can run in
 * any order.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

// Both catalogues are built once at namespace scope and are const, so the tests only read them and
// no test can change what a later one sees.
const AppLocalizations tr = AppLocalizationsTr();
const AppLocalizations ar = AppLocalizationsAr();

// Turkish has one (exactly 1) and other; the noun stays singular after a number, and
// a message without a one text answers 1 with its other text.
TEST(TurkishCatalogue, CountedMessagesAtEveryKindOfCount) {
    // A row holds the message's key, a call that takes the catalogue and the count, and pairs of
    // count and expected text. The same count can be written in two ways, depending on the
    // message: 1000000 is "1000000 cihaz" in profileBundleDevices but "1.000.000 filtre etkin" in
    // bottomBarFiltersOn. An own text for 0, such as "Araç bulunamadı" in mcpServerToolCount,
    // belongs to the single message, because the Turkish plural rule puts 0 under other.
    const std::vector<CountRow> rows = {
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 cihaz"},
          {1, "1 cihaz"},
          {2, "2 cihaz"},
          {5, "5 cihaz"},
          {21, "21 cihaz"},
          {1000000, "1000000 cihaz"}}},
        {"transcriptToolFound",
         [](const AppLocalizations& c, qint64 n) { return c.transcriptToolFound(n); },
         {{0, "0 sonuç"}, {1, "1 sonuç"}, {2, "2 sonuç"}, {1000000, "1000000 sonuç"}}},
        // Grouped with full stops; no plural at all.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filtre etkin"},
          {1, "1 filtre etkin"},
          {21, "21 filtre etkin"},
          {1000000, "1.000.000 filtre etkin"}}},
        // The texts without a number switch between the singular and the plural noun.
        {"actionsMoveFailed",
         [](const AppLocalizations& c, qint64 n) { return c.actionsMoveFailed(n); },
         {{0, "Öğeler taşınamadı"}, {1, "Öğe taşınamadı"}, {2, "Öğeler taşınamadı"}}},
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Öğeleri sil"}, {1, "Öğeleri sil"}, {5, "Öğeleri sil"}}},
        {"remindersDaysBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersDaysBefore(n); },
         {{0, "0 gün önce"}, {1, "1 gün önce"}, {2, "2 gün önce"}, {1000000, "1000000 gün önce"}}},
        {"recurrencePickerIntervalDays",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerIntervalDays(n); },
         {{0, "0 gün"}, {1, "1 gün"}, {2, "2 gün"}}},
        {"recurrencePickerFreqWeekly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqWeekly(n); },
         {{1, "Haftalık"}, {2, "Her 2 haftada bir"}, {5, "Her 5 haftada bir"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Araç bulunamadı"}, {1, "1 araç"}, {5, "5 araç"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "Hiç kalmadı"}, {1, "1 kaldı"}, {8, "8 kaldı"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "Kalan son numara hakkınızı kullanır."}, {3, "Kalan 3 numara hakkınızdan birini kullanır."}}},
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{1, "1 numara daha ekleyebilirsin."}, {4, "4 numara daha ekleyebilirsin."}}},
        // Number-formatted against plain digits.
        {"aiTextTooLong",
         [](const AppLocalizations& c, qint64 n) { return c.aiTextTooLong(n); },
         {{4000, "Bu, gönderilemeyecek kadar uzun. En fazla 4.000 karaktere kısalt."}}},
        {"prepaidChargedSoFar",
         [](const AppLocalizations& c, qint64 n) { return c.prepaidChargedSoFar(n); },
         {{1, "Şimdiye kadar 1 kredi alındı. Kesin ücret henüz hazır değil."},
          {1500, "Şimdiye kadar 1500 kredi alındı. Kesin ücret henüz hazır değil."}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1500, "Satın aldığın 1500 kredi kalıcı olarak kaybolacak. Bu işlem geri alınamaz."}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1, "Bu şablon için en az 1 alıcı ekleyin."},
          {1000000, "Bu şablon için en az 1.000.000 alıcı ekleyin."}}},
    };
    // The calls in the rows take the catalogue as a parameter and capture nothing, so it is this
    // argument that makes the table a Turkish check.
    expectRows(tr, rows);
}

// The arguments arrive in the order of the method's parameters, while the sentence places them
// where its grammar wants them. Distinct values such as A and B, or 2 and 3, make a swapped pair
// show up; equal values would hide it.
TEST(TurkishCatalogue, ArgumentOrderSelectsAndBlanks) {
    // The number chooses the text and the string is what gets shown. At 1 the string is left out
    // altogether, which is why "anything" does not appear in the result.
    EXPECT_EQ(tr.commonCreditsExact(1, QStringLiteral("anything")), QStringLiteral("1 kredi"));
    // At 1000000 the other text prints the string as it was passed, so the full stops come from
    // the caller's argument and not from formatting the number.
    EXPECT_EQ(tr.commonCreditsExact(1000000, QStringLiteral("1.000.000")), QStringLiteral("1.000.000 kredi"));
    // The second argument comes first in the sentence: 1500 and 12000 become "12.000 … 1.500
    // kaldı". Both numbers are grouped by the message itself, since they are passed as plain
    // integers.
    EXPECT_EQ(tr.profileCreditsRemaining(1500, 12000), QStringLiteral("12.000 aylık krediden 1.500 kaldı"));
    EXPECT_EQ(tr.stripeSwitchPrice(QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("Vergi öncesi fiyat B yerine A."));
    // Blank arguments leave the fixed text around them as it is. The two spaces in a row and the
    // space before the full stop are expected, so trimming or collapsing spaces in the catalogue
    // would fail here.
    EXPECT_EQ(tr.stripeSwitchPrice(QString(), QString()), QStringLiteral("Vergi öncesi fiyat  yerine ."));
    EXPECT_EQ(tr.devicesScreenActiveCount(QStringLiteral("2"), QStringLiteral("3")),
              QStringLiteral("3 cihazdan 2 tanesi kullanımda"));
    // An allowed count of 0 picks a text without any numbers, so the total of 9 is dropped. From 1
    // on, both numbers are shown as "1/9".
    EXPECT_EQ(tr.inboundAgentMcpToolsAllowedCount(0, 9), QStringLiteral("İzin verilen araç yok"));
    EXPECT_EQ(tr.inboundAgentMcpToolsAllowedCount(1, 9), QStringLiteral("İzin verilen araçlar: 1/9"));
    // Turkish writes a plain 0 for both nouns here, where the Arabic catalogue has a "none" text
    // for tasks.
    EXPECT_EQ(tr.notificationCallAnalysisBody(0, 0), QStringLiteral("0 görev, 0 etkinlik"));
    EXPECT_EQ(tr.calendarDaySemantics(QStringLiteral("3 Mayıs"), 0),
              QStringLiteral("3 Mayıs, planlanmış bir şey yok"));
    // The count the caller passes is shown, never a fixed 1.
    EXPECT_EQ(tr.jobsBulkImportDuplicateCount(1), QStringLiteral("1 yinelenen numara atlandı"));
    EXPECT_EQ(tr.jobsBulkImportDuplicateCount(7), QStringLiteral("7 yinelenen numara atlandı"));
    // The time is passed first and the title second, but the sentence opens with the title in
    // curly quotes and names the time after it.
    EXPECT_EQ(
        tr.remindersScreenDeleteReminderAtTimeMessage(QStringLiteral("09.00"), QStringLiteral("Toplantı")),
        QStringLiteral("“Toplantı” için 09.00 hatırlatıcısı kaldırılacak."));

    // The first argument is a selector word, not text to show: "yearly" gives "yıllık" and the
    // word itself never reaches the sentence.
    EXPECT_EQ(tr.planChangeRenewsAt(QStringLiteral("yearly"), QStringLiteral("$5")),
              QStringLiteral("Sen iptal edene kadar yıllık $5 karşılığında yenilenir."));
    // The selector has one named case and a fallback. The expected word "monthly", an empty string
    // and the unknown "weekly" must all end in the monthly wording, so an unexpected value still
    // gives a complete sentence.
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("weekly")}) {
        EXPECT_EQ(tr.planChangeRenewsAt(other, QStringLiteral("$5")),
                  QStringLiteral("Sen iptal edene kadar aylık $5 karşılığında yenilenir."));
        EXPECT_EQ(tr.planChangeCadenceTitle(other), QStringLiteral("Aylık faturalandırmaya geçilsin mi?"));
    }
    EXPECT_EQ(tr.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("Etkinlik silinsin mi?"));

    // With a blank name the pattern's leading space stays, here and in the next check, because the
    // name stands at the very start of the sentence.
    EXPECT_EQ(tr.mcpServerPermissionsTitle(QString()), QStringLiteral(" için izinler"));
    EXPECT_EQ(tr.changePlanSwitchToTitle(QString()), QStringLiteral(" planına geçilsin mi?"));
    // The message adds no words of its own: the result is exactly the argument.
    EXPECT_EQ(tr.recurrenceEditOnlyRemoveEvent(QStringLiteral("3 Mayıs")), QStringLiteral("3 Mayıs"));
    // The line break is part of the text: one empty line parts the two numbers from the cost. The
    // expected literal is split over two source lines only for width and is joined without a
    // break.
    EXPECT_EQ(tr.phoneSmsConfirmBody(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")),
              QStringLiteral("Gönderen A, alıcı B\n\nTahmini maliyet: C. Kesin ücret gönderildikten sonra "
                             "onaylanır."));
    // The apostrophe before the suffix is the curly one, so a straight one typed into the
    // catalogue makes this comparison fail.
    EXPECT_EQ(tr.callShareFooter(), QStringLiteral("Velquin’den paylaşıldı"));
    EXPECT_EQ(tr.authLoginWelcome(), QStringLiteral("Velquin’e giriş yap"));
    // Arguments take a carrier noun or a postposition, never a suffix of their own.
    EXPECT_EQ(tr.profilePlanSwitchTo(QStringLiteral("Pro")), QStringLiteral("Pro planına geç"));
    EXPECT_EQ(tr.notificationFromCaller(QStringLiteral("Ayşe")), QStringLiteral("Ayşe kişisinden"));
    EXPECT_EQ(tr.activityTypeShortcutHint(QStringLiteral("Aramalar")),
              QStringLiteral("Aramalar türüne geçer"));
    // The version is the first argument and the date the second, yet the date is printed first.
    // Passing them in reading order would give a sentence that looks complete but is wrong.
    EXPECT_EQ(tr.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 Mayıs")),
              QStringLiteral("1 Mayıs tarihli onay · Sürüm 3"));
}

// Velquin’s last vowel is i and it ends in a consonant: every suffix follows that.
TEST(TurkishCatalogue, ProductNameSuffixesFollowVowelHarmony) {
    // Both the straight and the curly apostrophe are covered. The lookahead demands that the
    // suffix ends there: for "dan" the shorter "da" is tried first, is refused because a letter
    // follows, and then "dan" matches. Without it a longer ending that merely starts with "ya"
    // would be reported too.
    const QRegularExpression backSuffix(QStringLiteral("Velquin['’](yı|ya|da|dan|nın)(?![a-zçğıöşü])"));
    // Raw patterns are scanned, with no arguments filled in, so the loop needs no knowledge of a
    // message's parameters. EXPECT lets it run on after a hit, and the printed key names tell
    // which texts to change.
    for (int key = 0; key < AppLocalizations::keyCount; ++key) {
        EXPECT_FALSE(backSuffix.match(tr.patternAt(key)).hasMatch()) << AppLocalizations::keyName(key);
    }
    // The positive side of the rule: the front vowel gives "’i" and "’den", neither of which is
    // among the endings searched for above.
    EXPECT_EQ(tr.trayMenuOpen(), QStringLiteral("Velquin’i aç"));
    EXPECT_EQ(tr.trayMenuQuit(), QStringLiteral("Velquin’den çık"));
}

// Arabic has all six categories: zero 0, one 1, two 2, few n%100 in 3..10, many
// n%100 in 11..99, other the rest (100, 101, 102, 1000000).
TEST(ArabicCatalogue, CountedMessagesAtEveryCategory) {
    // Counts are chosen at the edges of the categories. 103 leaves 3 and takes the few noun, 111
    // leaves 11 and takes the many noun, while 101 leaves 1 but still takes the other text,
    // because one means exactly 1. The rule works on the remainder of the whole number even when
    // it is printed grouped: 1,234,567 leaves 67 and gets the many form, 1,500 leaves 0 and gets
    // the general one.
    const std::vector<CountRow> rows = {
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 جهاز"},
          {1, "جهاز واحد"},
          {2, "جهازان"},
          {3, "3 أجهزة"},
          {11, "11 جهازاً"},
          {100, "100 جهاز"},
          {103, "103 أجهزة"},
          {1000000, "1000000 جهاز"}}},
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 رسالة"},
          {1, "رسالة واحدة"},
          {2, "رسالتان"},
          {3, "3 رسائل"},
          {11, "11 رسالة"},
          {100, "100 رسالة"}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "لا مستلمين"},
          {1, "مستلم واحد"},
          {2, "مستلمان"},
          {10, "10 مستلمين"},
          {99, "99 مستلمًا"},
          {101, "101 مستلم"},
          {111, "111 مستلمًا"},
          {1000, "1000 مستلم"}}},
        // No zero text: 0 takes the general form; no two text: 2 falls to the few form.
        {"jobsCreatejobscreenPhoneNumberCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsCreatejobscreenPhoneNumberCount(n); },
         {{0, "0 رقم"}, {1, "رقم واحد"}, {2, "رقمان"}, {3, "3 أرقام"}, {11, "11 رقمًا"}, {100, "100 رقم"}}},
        // One and other only: every count but 1 takes the other text.
        {"actionsSelectedCount",
         [](const AppLocalizations& c, qint64 n) { return c.actionsSelectedCount(n); },
         {{0, "تم تحديد 0"}, {1, "تم تحديد 1"}, {2, "تم تحديد 2"}, {11, "تم تحديد 11"}}},
        // No many text: 11 takes the general form.
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "لم يتبقَّ أي رمز"},
          {1, "تبقّى رمز واحد"},
          {2, "تبقّى رمزان"},
          {3, "تبقّت 3 رموز"},
          {11, "تبقّى 11 رمزًا"},
          {100, "تبقّى 100 رمزًا"}}},
        {"developerAppSessions",
         [](const AppLocalizations& c, qint64 n) { return c.developerAppSessions(n); },
         {{2, "جلستان نشطتان"}, {3, "3 جلسات نشطة"}, {11, "11 جلسة نشطة"}}},
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{1, "+1 أخرى"}, {11, "+11 أخرى"}}},
        {"planChangeKeepNumbersConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.planChangeKeepNumbersConfirm(n); },
         {{0, "الاحتفاظ بـ 0 رقم"},
          {1, "الاحتفاظ برقم واحد"},
          {2, "الاحتفاظ برقمين"},
          {11, "الاحتفاظ بـ 11 رقمًا"}}},
        // Grouped counts: the few and other texts, with the Latin digits and commas of "ar".
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 عامل تصفية مفعّل"},
          {1, "عامل تصفية واحد مفعّل"},
          {2, "عاملا تصفية مفعّلان"},
          {5, "5 عوامل تصفية مفعّلة"},
          {11, "11 عامل تصفية مفعّل"},
          {100, "100 عامل تصفية مفعّل"},
          {1000000, "1,000,000 عامل تصفية مفعّل"}}},
        {"profileHistoryCreditsUsedSemantics",
         [](const AppLocalizations& c, qint64 n) { return c.profileHistoryCreditsUsedSemantics(n); },
         {{0, "لم يُستخدم أي رصيد"}, {1500, "استُخدم 1,500 رصيد"}, {1234567, "استُخدم 1,234,567 رصيدًا"}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1500, "ستُفقد أرصدتك المشتراة البالغة 1500 نهائيًا. لا يمكن التراجع عن ذلك."}}},
    };
    expectRows(ar, rows);
}

TEST(ArabicCatalogue, ArgumentOrderSelectsAndBlanks) {
    // One and two are words in Arabic, so the strings "x" and "2" are left out. From the few form
    // on the string is shown, as in "5 أرصدة".
    EXPECT_EQ(ar.commonCreditsExact(1, QStringLiteral("x")), QStringLiteral("رصيد واحد"));
    EXPECT_EQ(ar.commonCreditsExact(2, QStringLiteral("2")), QStringLiteral("رصيدان"));
    EXPECT_EQ(ar.commonCreditsExact(5, QStringLiteral("5")), QStringLiteral("5 أرصدة"));
    // The two counts choose their forms independently within one sentence: 0 and 2 give the "none"
    // text beside the dual, 11 and 1 give the many form beside the singular.
    EXPECT_EQ(ar.notificationCallAnalysisBody(0, 2), QStringLiteral("لا مهام، حدثان"));
    EXPECT_EQ(ar.notificationCallAnalysisBody(11, 1), QStringLiteral("11 مهمة، حدث واحد"));
    EXPECT_EQ(ar.inboundAgentMcpToolsAllowedCount(1, 7), QStringLiteral("الأدوات المسموح بها: 1 من 7"));
    EXPECT_EQ(ar.profileCreditsRemaining(1200, 5000), QStringLiteral("تبقّى 1,200 من 5,000 رصيد شهري"));
    // This count is printed without grouping, unlike the 1,200 and 5,000 of the check before it.
    EXPECT_EQ(ar.jobsAggregatedMoreEntries(1234), QStringLiteral("+ 1234 المزيد"));
    EXPECT_EQ(ar.jobsBulkImportDuplicateCount(1), QStringLiteral("تم تخطي رقم مكرر واحد"));
    EXPECT_EQ(ar.jobsBulkImportDuplicateCount(4), QStringLiteral("تم تخطي 4 أرقام مكررة"));
    EXPECT_EQ(ar.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 مايو")),
              QStringLiteral("تمت الموافقة في 1 مايو · الإصدار 3"));
    // Arabic keeps the order of the arguments, A before B, where the Turkish sentence turns them
    // round.
    EXPECT_EQ(ar.stripeSwitchPrice(QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("قبل الضرائب، A بدلًا من B."));

    EXPECT_EQ(ar.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("التبديل إلى الفوترة السنوية؟"));
    for (const QString& other : {QStringLiteral("monthly"), QString()}) {
        EXPECT_EQ(ar.planChangeCadenceTitle(other), QStringLiteral("التبديل إلى الفوترة الشهرية؟"));
        EXPECT_EQ(ar.planChangeRenewsAt(other, QStringLiteral("$5")),
                  QStringLiteral("تتجدد بسعر $5 شهريًا إلى أن تلغيها."));
    }
    EXPECT_EQ(ar.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("حذف الحدث؟"));

    // A blank argument leaves what surrounds it: the comma with its space, the empty pair of
    // quotes, and the trailing space.
    EXPECT_EQ(ar.calendarTodaySemantics(QString()), QStringLiteral("اليوم، "));
    EXPECT_EQ(ar.editCategoriesDeleteTitle(QString()), QStringLiteral("حذف “”؟"));
    EXPECT_EQ(ar.commonRemoveLabel(QString()), QStringLiteral("إزالة "));
    // Latin runs stand inline, without direction marks.
    EXPECT_EQ(ar.authLoginWelcome(), QStringLiteral("سجّل الدخول إلى Velquin"));
}

} // namespace
} // namespace velquin
