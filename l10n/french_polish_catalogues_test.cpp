/*
 * Pins the exact French and Polish texts of two message catalogues: plural forms, digit grouping,
 * argument order, keyword choices and spacing. For each language, one test passes rows of counts
 * and expected texts to expectRows, and a second calls messages directly where they take two
 * counts, strings or no argument. The tests read two constant catalogues shared at file scope.
 * Texts are compared character by character in the direct checks, so a changed space, apostrophe
 * or quotation mark fails just as a wrong word does.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

// Both catalogues are built during static initialisation, before the tests run, so building them
// must not depend on anything a test sets up. They are const, so one test cannot alter what
// another reads.
const AppLocalizations fr = AppLocalizationsFr();
const AppLocalizations pl = AppLocalizationsPl();

// French puts 0 in the category one; a one text that spells the number still serves 1 alone.
TEST(FrenchCatalogue, CountedMessagesAtEveryKindOfCount) {
    // The rows separate three ways of handling 0. Where the one text spells out "1", 0 falls
    // through to the plural text ("0 messages"); where it inserts the count, 0 stays singular
    // ("Garder 0 numéro"); and some messages have a text just for 0 ("Aucun outil trouvé"). A
    // million is included because French plural rules give whole millions a category of their own,
    // yet these messages must use the ordinary plural text for it. Large counts also show which
    // messages group digits: "1500 messages" does not, while bottomBarFiltersOn does.
    const std::vector<CountRow> rows = {
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 messages"},
          {1, "1 message"},
          {2, "2 messages"},
          {5, "5 messages"},
          {1500, "1500 messages"},
          {1000000, "1000000 messages"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Aucun outil trouvé"}, {1, "1 outil"}, {2, "2 outils"}, {1000000, "1000000 outils"}}},
        {"actionsScreenBulkDeleteTitle",
         [](const AppLocalizations& c, qint64 n) { return c.actionsScreenBulkDeleteTitle(n); },
         {{0, "Supprimer 0 éléments ?"}, {1, "Supprimer 1 élément ?"}, {3, "Supprimer 3 éléments ?"}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "0 destinataires"},
          {1, "1 destinataire"},
          {2, "2 destinataires"},
          {5, "5 destinataires"},
          {21, "21 destinataires"},
          {1000000, "1000000 destinataires"}}},
        {"recurrencePickerIntervalDays",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerIntervalDays(n); },
         {{0, "0 jours"}, {1, "1 jour"}, {2, "2 jours"}}},
        {"profileSecurityDays",
         [](const AppLocalizations& c, qint64 n) { return c.profileSecurityDays(n); },
         {{7, "7 jours"}, {30, "30 jours"}, {90, "90 jours"}}},
        // One texts that carry the count or name no number serve 0 as well.
        {"planChangeKeepNumbersConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.planChangeKeepNumbersConfirm(n); },
         {{0, "Garder 0 numéro"}, {1, "Garder 1 numéro"}, {2, "Garder 2 numéros"}}},
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Supprimer l’élément"}, {1, "Supprimer l’élément"}, {2, "Supprimer les éléments"}}},
        {"recurrencePickerFreqDaily",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqDaily(n); },
         {{0, "Quotidien"}, {1, "Quotidien"}, {2, "Tous les 2 jours"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "Plus aucun"}, {1, "1 restant"}, {4, "4 restants"}}},
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{1, "+1 de plus"}, {21, "+21 de plus"}}},
        // Grouped with U+202F, only in the other text.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filtres actifs"},
          {1, "1 filtre actif"},
          {2, "2 filtres actifs"},
          {1500, "1\u202f500 filtres actifs"},
          {1000000, "1\u202f000\u202f000 filtres actifs"}}},
        {"profileHistoryCreditsUsedSemantics",
         [](const AppLocalizations& c, qint64 n) { return c.profileHistoryCreditsUsedSemantics(n); },
         {{0, "0 crédits utilisés"},
          {1, "1 crédit utilisé"},
          {1000000, "1\u202f000\u202f000 crédits utilisés"}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1200, "Ajoutez au moins 1\u202f200 destinataires pour ce modèle."}}},
    };
    expectRows(fr, rows);
}

TEST(FrenchCatalogue, TwoCountsFramesSelectsAndSpacing) {
    // The number picks the form and the string is what gets printed. At 0 both noun and verb are
    // singular ("crédit expire"), at 2 both are plural ("crédits expirent").
    EXPECT_EQ(fr.planChangeCreditsExpireNow(0, QStringLiteral("0")),
              QStringLiteral("0 crédit expire maintenant"));
    EXPECT_EQ(fr.planChangeCreditsExpireNow(2, QStringLiteral("2")),
              QStringLiteral("2 crédits expirent maintenant"));
    // The amount arrives already grouped and is inserted as given; the catalogue does not format
    // 1500 itself here.
    EXPECT_EQ(fr.commonCreditsExact(1500, QStringLiteral("1 500")), QStringLiteral("1 500 crédits"));
    // With nothing allowed, a separate sentence replaces the "x sur y" pattern and the total of 5
    // is not shown.
    EXPECT_EQ(fr.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Aucun outil autorisé"));
    EXPECT_EQ(fr.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("Outils autorisés : 1 sur 5"));
    // Each count picks its own form. 0 and 1 both give the singular, so a form chosen once for the
    // whole message would fail on the next line, where 2 and 0 stand together.
    EXPECT_EQ(fr.notificationCallAnalysisBody(0, 1), QStringLiteral("0 tâche, 1 événement"));
    EXPECT_EQ(fr.notificationCallAnalysisBody(2, 0), QStringLiteral("2 tâches, 0 événement"));
    // At 0 the phrase "rien de prévu" takes the place of the count, while the day name still
    // leads.
    EXPECT_EQ(fr.calendarDaySemantics(QStringLiteral("lundi 3 mars"), 0),
              QStringLiteral("lundi 3 mars, rien de prévu"));
    EXPECT_EQ(fr.authDeviceChallengePlanLimit(1),
              QStringLiteral("Votre forfait autorise 1 appareil actif. Après la vérification, supprimez un "
                             "appareil pour utiliser Velquin ici."));
    // 0 gets its own sentence, as the text offering more numbers would make no sense with none
    // left.
    EXPECT_EQ(fr.profileAddMoreNumbers(0), QStringLiteral("Vous ne pouvez plus ajouter de numéro."));
    // Both values come in as plain integers and the catalogue groups them with U+202F, two
    // separators in each number.
    EXPECT_EQ(fr.profileCreditsRemaining(1000000, 2000000),
              QStringLiteral("1\u202f000\u202f000 crédits mensuels restants sur 2\u202f000\u202f000"));
    // The version is the first argument but is printed last, after the date. Both are strings, so
    // the compiler would not notice a swap.
    EXPECT_EQ(fr.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 mai")),
              QStringLiteral("Accepté le 1 mai · Version 3"));
    // The repeat count comes first in the call, yet the text opens with the frequency phrase that
    // is passed second.
    EXPECT_EQ(fr.recurrenceSummaryEndsAfter(4, QStringLiteral("Chaque semaine")),
              QStringLiteral("Chaque semaine, 4 fois"));
    // The argument is a keyword that selects the wording and is not itself printed: "yearly" gives
    // "annuelle", "monthly" gives "mensuelle".
    EXPECT_EQ(fr.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Passer à la facturation annuelle ?"));
    EXPECT_EQ(fr.planChangeCadenceTitle(QStringLiteral("monthly")),
              QStringLiteral("Passer à la facturation mensuelle ?"));
    // The keyword chooses a whole noun with its article, since "l’événement" could not be made by
    // inserting a bare word.
    EXPECT_EQ(fr.actionItemTileDeleteItem(QStringLiteral("event")),
              QStringLiteral("Supprimer l’événement ?"));
    // An empty name leaves the quotation marks and their inner spaces in place; the message does
    // not collapse around it.
    EXPECT_EQ(fr.editCategoriesDeleteTitle(QString()), QStringLiteral("Supprimer «  » ?"));
    // The space after the colon survives an empty argument, so the result ends in a space. U+00A0
    // before the colon keeps it from wrapping onto a new line alone.
    EXPECT_EQ(fr.workflowContinueSetup(QString()), QStringLiteral("Continuer la configuration\u00a0: "));
    EXPECT_EQ(fr.jobsDetailCancelConfirmTitle(), QStringLiteral("Annuler cette mission d’appel\u00a0?"));
    // The trailing space belongs to the text, and trimming the catalogue entry would fail this
    // check.
    EXPECT_EQ(fr.authLoginNoAccountPrompt(), QStringLiteral("Vous n’avez pas de compte ? "));
    // The apostrophe is the typographic one; a plain ASCII apostrophe would not match.
    EXPECT_EQ(fr.commonSkipForNow(), QStringLiteral("Passer pour l’instant"));
    EXPECT_EQ(fr.jobsBulkImportDuplicateCount(1), QStringLiteral("1 doublon ignoré"));
    EXPECT_EQ(fr.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Aucune app de messagerie n’est configurée. Écrivez-nous à help@example.com."));
}

// Polish: one for 1, few for 2–4 (not 12–14), many for every other whole count, 0 included.
TEST(PolishCatalogue, CountedMessagesAtEveryKindOfCount) {
    // transcriptToolFound walks the edges of the rule. The last digit alone is not enough: 104
    // takes few ("104 wyniki"), but 112 ends in 12 and takes many ("112 wyników"), just as 12 and
    // 14 do, and 21 takes many as well. The rows after it show messages with fewer written forms,
    // or with a text just for 0. In mfaSettingsBackupCodesRemaining the verb carries the form:
    // "Został 1", "Zostały 3", "Zostało 5".
    const std::vector<CountRow> rows = {
        {"transcriptToolFound",
         [](const AppLocalizations& c, qint64 n) { return c.transcriptToolFound(n); },
         {{0, "0 wyników"},
          {1, "1 wynik"},
          {2, "2 wyniki"},
          {4, "4 wyniki"},
          {5, "5 wyników"},
          {11, "11 wyników"},
          {12, "12 wyników"},
          {14, "14 wyników"},
          {21, "21 wyników"},
          {22, "22 wyniki"},
          {104, "104 wyniki"},
          {112, "112 wyników"},
          {1000000, "1000000 wyników"}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "0 odbiorców"},
          {1, "1 odbiorca"},
          {2, "2 odbiorcy"},
          {12, "12 odbiorców"},
          {23, "23 odbiorcy"}}},
        // Only one and other: the other text serves few and many.
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 wiadomości"}, {1, "1 wiadomość"}, {2, "2 wiadomości"}, {5, "5 wiadomości"}}},
        {"profileSecurityDays",
         [](const AppLocalizations& c, qint64 n) { return c.profileSecurityDays(n); },
         {{0, "0 dni"}, {1, "1 dzień"}, {2, "2 dni"}, {30, "30 dni"}}},
        // One, few and other: the other text serves many.
        {"dashboardActionsscreenDeletedItems",
         [](const AppLocalizations& c, qint64 n) { return c.dashboardActionsscreenDeletedItems(n); },
         {{0, "Usunięto 0 elementów"},
          {1, "Usunięto 1 element"},
          {3, "Usunięto 3 elementy"},
          {5, "Usunięto 5 elementów"}}},
        {"developerAppSessions",
         [](const AppLocalizations& c, qint64 n) { return c.developerAppSessions(n); },
         {{1, "1 aktywna sesja"}, {2, "2 aktywne sesje"}, {5, "5 aktywnych sesji"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Nie znaleziono narzędzi"}, {1, "1 narzędzie"}, {3, "3 narzędzia"}, {5, "5 narzędzi"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "Brak kodów"}, {1, "Został 1"}, {3, "Zostały 3"}, {5, "Zostało 5"}}},
        {"recurrencePickerFreqYearly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqYearly(n); },
         {{1, "Co rok"}, {2, "Co 2 lata"}, {21, "Co 21 lat"}}},
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{1, "+1 więcej"}, {3, "+3 więcej"}}},
        // Every text carries the count grouped with U+00A0.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{1, "1 aktywny filtr"},
          {2, "2 aktywne filtry"},
          {5, "5 aktywnych filtrów"},
          {12, "12 aktywnych filtrów"},
          {1000000, "1\u00a0000\u00a0000 aktywnych filtrów"}}},
        {"profileHistoryCreditsUsedSemantics",
         [](const AppLocalizations& c, qint64 n) { return c.profileHistoryCreditsUsedSemantics(n); },
         {{1, "Wykorzystano 1 kredyt"},
          {3, "Wykorzystano 3 kredyty"},
          {1000000, "Wykorzystano 1\u00a0000\u00a0000 kredytów"}}},
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{5, "Zachowaj co najmniej 5 dostępnych kredytów, aby odbierać połączenia w tej konfiguracji. Każde "
              "połączenie jest rozliczane osobno."}}},
    };
    expectRows(pl, rows);
}

TEST(PolishCatalogue, TwoCountsFramesSelectsAndEmptyArguments) {
    // The one text spells out "1 kredyt" itself, so the string passed with it must not appear.
    // From the next line on, the string is printed and the number just picks between few and many.
    EXPECT_EQ(pl.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 kredyt"));
    EXPECT_EQ(pl.commonCreditsExact(3, QStringLiteral("3")), QStringLiteral("3 kredyty"));
    EXPECT_EQ(pl.commonCreditsExact(1500, QStringLiteral("1500")), QStringLiteral("1500 kredytów"));
    // The count sets the noun form (5 gives "elementów"), and the category name goes in exactly as
    // passed.
    EXPECT_EQ(pl.dashboardActionsscreenMovedItemsToCategory(5, QStringLiteral("Praca")),
              QStringLiteral("Przeniesiono 5 elementów do Praca"));
    // Here 0 takes many for both nouns ("0 zadań", "0 wydarzeń"), where the French text uses the
    // singular. The next line mixes one and few, showing that the two counts are resolved
    // separately.
    EXPECT_EQ(pl.notificationCallAnalysisBody(0, 0), QStringLiteral("0 zadań do wykonania, 0 wydarzeń"));
    EXPECT_EQ(pl.notificationCallAnalysisBody(1, 3), QStringLiteral("1 zadanie do wykonania, 3 wydarzenia"));
    EXPECT_EQ(pl.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Brak dozwolonych narzędzi"));
    EXPECT_EQ(pl.calendarDaySemantics(QStringLiteral("poniedziałek"), 0),
              QStringLiteral("poniedziałek, nic nie zaplanowano"));
    EXPECT_EQ(pl.calendarDaySemantics(QStringLiteral("poniedziałek"), 12),
              QStringLiteral("poniedziałek, 12 elementów"));
    // Only the allowance follows the count. The device to remove is always "jedno urządzenie",
    // whatever the plan permits.
    EXPECT_EQ(
        pl.authDeviceChallengePlanLimit(2),
        QStringLiteral("Twój plan pozwala na 2 aktywne urządzenia. Po weryfikacji usuń jedno urządzenie, "
                       "aby korzystać z Velquin na tym urządzeniu."));
    EXPECT_EQ(pl.profileAddMoreNumbers(5), QStringLiteral("Możesz dodać jeszcze 5 numerów."));
    // Counts separators instead of comparing the text: 1000000 and 2000000 need two U+00A0 each,
    // four in all. Adding another no-break space anywhere in this sentence would also change the
    // total.
    EXPECT_EQ(pl.profileCreditsRemaining(1000000, 2000000).count(QChar(0x00a0)), 4);
    EXPECT_EQ(pl.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 maja")),
              QStringLiteral("Zaakceptowano 1 maja · Wersja 3"));
    EXPECT_EQ(pl.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Przejść na rozliczenie roczne?"));
    // Any keyword tried here other than "yearly" gives the monthly wording, an empty string
    // included, so a missing value still yields a full question.
    for (const QString& other : {QStringLiteral("monthly"), QString()}) {
        EXPECT_EQ(pl.planChangeCadenceTitle(other), QStringLiteral("Przejść na rozliczenie miesięczne?"));
    }
    // An empty name leaves the opening and closing quotes side by side. The two checks below
    // likewise keep their trailing space.
    EXPECT_EQ(pl.editCategoriesDeleteTitle(QString()), QStringLiteral("Usunąć „”?"));
    EXPECT_EQ(pl.aboutVersion(QString()), QStringLiteral("Wersja "));
    EXPECT_EQ(pl.authLoginNoAccountPrompt(), QStringLiteral("Nie masz konta? "));
    EXPECT_EQ(pl.jobsBulkImportDuplicateCount(1), QStringLiteral("Pominięto 1 duplikat"));
    EXPECT_EQ(pl.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Nie skonfigurowano aplikacji poczty. Napisz do nas na help@example.com."));
}

} // namespace
} // namespace velquin
