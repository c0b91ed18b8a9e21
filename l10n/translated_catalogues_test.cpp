/*
 * Checks the German, Dutch, Spanish and Italian catalogues against literal expected texts, and all
 * six translated catalogues, French and Polish included, for English text left in place. Messages
 * that depend on one count go into tables of CountRow, each pairing a catalogue call with counts
 * and expected strings, and expectRows takes a table together with the catalogue to test. Messages
 * with several arguments, select cases, quotes and blanks are compared one at a time with
 * EXPECT_EQ. The last test walks the keys by index and compares raw patterns with the English
 * ones. The tests share constant catalogues that they only read, so their order does not matter.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

// The catalogues are built once, during static initialisation, and used by every test below. The
// functions called here therefore run before any test body and cannot depend on something a test
// sets up first.
const AppLocalizations de = AppLocalizationsDe();
const AppLocalizations nl = AppLocalizationsNl();
const AppLocalizations es = AppLocalizationsEs();
// The short name is hidden by a loop variable in the last test, so inside that loop it does not
// mean the Italian catalogue.
const AppLocalizations it = AppLocalizationsIt();
// French and Polish have no tables of expected texts here; they take part only in the last test,
// which looks for unchanged English.
const AppLocalizations fr = AppLocalizationsFr();
const AppLocalizations pl = AppLocalizationsPl();

// German separates 1 from every other count: 1 gives "1 Nachricht", while 0, 2, 5 and 21 all give
// "Nachrichten". The count 21 guards against a rule that looks at the last digit, as some
// languages have, and 1000000 shows whether the digits are grouped.
TEST(GermanCatalogue, CountedMessagesAtEveryKindOfCount) {
    // Each row holds the method name, a lambda without captures and pairs of count and expected
    // text. The lambda receives the catalogue as a parameter, so a row is not tied to German until
    // expectRows is given one. The name is a plain string that the compiler does not compare with
    // the call, so a copied row needs both changed.
    const std::vector<CountRow> rows = {
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 Nachrichten"},
          {1, "1 Nachricht"},
          {2, "2 Nachrichten"},
          {5, "5 Nachrichten"},
          {21, "21 Nachrichten"},
          {1000000, "1000000 Nachrichten"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Keine Tools gefunden"},
          {1, "1 Tool"},
          {2, "2 Tools"},
          {5, "5 Tools"},
          {1000000, "1000000 Tools"}}},
        // The count chooses the form but is not shown.
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Einträge löschen"},
          {1, "Eintrag löschen"},
          {2, "Einträge löschen"},
          {21, "Einträge löschen"}}},
        {"transcriptToolFound",
         [](const AppLocalizations& c, qint64 n) { return c.transcriptToolFound(n); },
         {{0, "0 Treffer"}, {1, "1 Treffer"}, {3, "3 Treffer"}, {1000000, "1000000 Treffer"}}},
        // Grouped with a full stop after the thousands.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 Filter aktiv"},
          {1, "1 Filter aktiv"},
          {2, "2 Filter aktiv"},
          {1200, "1.200 Filter aktiv"},
          {1000000, "1.000.000 Filter aktiv"}}},
        // Plain digits although the English text groups them.
        {"profileBundleMonthlyCredits",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
         {{1, "1 Credits pro Monat"}, {1200, "1200 Credits pro Monat"}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1, "Dein 1 gekaufter Credit geht endgültig verloren. Das kann nicht rückgängig gemacht werden."},
          {1200, "Deine 1200 gekauften Credits gehen endgültig verloren. Das kann nicht rückgängig gemacht "
                 "werden."}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1, "Fügen Sie für diese Vorlage mindestens 1 Empfänger hinzu."},
          {1200, "Fügen Sie für diese Vorlage mindestens 1.200 Empfänger hinzu."}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "0 Empfänger"},
          {1, "1 Empfänger"},
          {2, "2 Empfänger"},
          {5, "5 Empfänger"},
          {21, "21 Empfänger"},
          {1000000, "1000000 Empfänger"}}},
        {"remindersDaysBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersDaysBefore(n); },
         {{0, "0 Tage vorher"},
          {1, "1 Tag vorher"},
          {2, "2 Tage vorher"},
          {21, "21 Tage vorher"},
          {1000000, "1000000 Tage vorher"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "Keine mehr übrig"}, {1, "1 übrig"}, {2, "2 übrig"}, {10, "10 übrig"}}},
        // Only an other text: 1 takes it with the digit.
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{0, "+0 weitere"}, {1, "+1 weitere"}, {7, "+7 weitere"}}},
        {"profileSecurityDays",
         [](const AppLocalizations& c, qint64 n) { return c.profileSecurityDays(n); },
         {{1, "1 Tag"}, {7, "7 Tage"}, {30, "30 Tage"}, {90, "90 Tage"}}},
        // The one text names no number.
        {"recurrencePickerFreqWeekly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqWeekly(n); },
         {{1, "Wöchentlich"}, {2, "Alle 2 Wochen"}, {52, "Alle 52 Wochen"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "Dafür wird Ihr letzter freier Nummernplatz belegt."},
          {3, "Dafür wird 1 Ihrer 3 freien Nummernplätze belegt."}}},
        // A frame around the counted part.
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{1, "Du kannst noch 1 weitere Nummer hinzufügen."},
          {5, "Du kannst noch 5 weitere Nummern hinzufügen."}}},
        // Grouped only in the other text.
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{1, "Halte mindestens 1 verfügbaren Credit bereit, um mit dieser Konfiguration Anrufe anzunehmen. "
              "Jeder Anruf wird separat abgerechnet."},
          {1000000,
           "Halte mindestens 1.000.000 verfügbare Credits bereit, um mit dieser Konfiguration Anrufe "
           "anzunehmen. Jeder Anruf wird separat abgerechnet."}}},
    };
    // Grouping belongs to the single message, not to the language: 1200 is expected as "1.200
    // Filter aktiv" but as "1200 Credits pro Monat". Switching all counts to one number format
    // would break one of these rows. A text for zero is also particular to the message: the tool
    // count says "Keine Tools gefunden", while the message count says "0 Nachrichten".
    expectRows(de, rows);
}

// With two arguments it matters which one chooses the plural form and which one is printed, so the
// values in each call are picked to tell the two apart.
TEST(GermanCatalogue, MessagesWithTwoArgumentsOrAFrame) {
    // The singular text takes no digits from the second argument. The word passed here would show
    // up in the result if it did.
    EXPECT_EQ(de.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 Credit"));
    // The count 1500 chooses the plural form, while the printed "1.500" is the string the caller
    // formatted beforehand.
    EXPECT_EQ(de.commonCreditsExact(1500, QStringLiteral("1.500")), QStringLiteral("1.500 Credits"));
    // Zero allowed tools has a text of its own that leaves out the total, so the 5 does not
    // appear.
    EXPECT_EQ(de.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Keine Tools erlaubt"));
    // The first count is 1, yet the noun stays plural because it belongs to the total: "1 von 5
    // Tools".
    EXPECT_EQ(de.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("1 von 5 Tools erlaubt"));
    // Each count chooses the form of its own noun. Here 0 gives the plural "Aufgaben" and 1 the
    // singular "Termin"; one shared plural choice would get one of them wrong.
    EXPECT_EQ(de.notificationCallAnalysisBody(0, 1), QStringLiteral("0 Aufgaben, 1 Termin"));
    // The reverse case, with the zero in second place, shows that the second noun also takes its
    // plural for 0.
    EXPECT_EQ(de.notificationCallAnalysisBody(2, 0), QStringLiteral("2 Aufgaben, 0 Termine"));
    // The day is inserted as it is given, with its own comma, and a count of 0 turns the rest into
    // words instead of "0 Einträge". The umlaut in the literal also means the source has to be
    // read as UTF-8, or the comparison is made with other characters.
    EXPECT_EQ(de.calendarDaySemantics(QStringLiteral("Montag, 3. März"), 0),
              QStringLiteral("Montag, 3. März, nichts geplant"));
    EXPECT_EQ(de.calendarDaySemantics(QStringLiteral("Montag"), 4), QStringLiteral("Montag, 4 Einträge"));
    // The number 1 chooses the singular "1 aktives Gerät", and the number of devices in use
    // arrives as a finished string, so "2" has no influence on the form.
    EXPECT_EQ(
        de.deviceLimitReachedBody(1, QStringLiteral("2")),
        QStringLiteral("Dein Tarif erlaubt 1 aktives Gerät, und du hast 2. Entferne eines, um Velquin auf "
                       "diesem Gerät zu nutzen."));
    // Three arguments with separate roles: 2500 chooses the form, "2.500" is what gets printed,
    // and the plan name is joined to the noun with a hyphen, as "Pro-Credits".
    EXPECT_EQ(de.planChangeCreditsTopUp(2500, QStringLiteral("2.500"), QStringLiteral("Pro")),
              QStringLiteral("+2.500 Pro-Credits für den Rest dieses Zeitraums"));
    // Both numbers are grouped here, each with more than one separator, so a format that sets only
    // the first separator would fail.
    EXPECT_EQ(de.profileCreditsRemaining(1000000, 2000000),
              QStringLiteral("1.000.000 von 2.000.000 monatlichen Credits übrig"));
    // Counts without number formatting stay unbroken.
    EXPECT_EQ(de.jobsOverviewFinishedValue(1000000, 2000000), QStringLiteral("1000000 von 2000000"));
    // The arguments come as version, then date, but the text prints the date first. Numbering the
    // placeholders by their place in the German sentence would swap "3" and "1. Mai".
    EXPECT_EQ(de.manageConsentsWithdrawnDetail(QStringLiteral("3"), QStringLiteral("1. Mai")),
              QStringLiteral("Widerrufen am 1. Mai · Version 3"));
    // The German sentence uses the app name twice, at the start and in "in Claude erneut
    // verbinden", so every occurrence of the placeholder has to be replaced, not just the first.
    EXPECT_EQ(
        de.developerConnectedAppsDisconnectConfirmBody(QStringLiteral("Claude")),
        QStringLiteral("Claude verliert sofort den Zugriff auf dein Velquin-Konto. Du kannst dich jederzeit "
                       "in Claude erneut verbinden."));
}

// A select compares a string with named cases and has a fallback, so each spelling a caller may
// pass is tried, along with some that must reach the fallback.
TEST(GermanCatalogue, SelectsTakeTheYearlyCaseOnlyForYearly) {
    // The bare case name is the simplest spelling that leads to the yearly text.
    EXPECT_EQ(de.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Zur jährlichen Abrechnung wechseln?"));
    // The spelling with the enum type in front has to give the same text as the bare name, so the
    // value cannot simply be compared whole with "yearly".
    EXPECT_EQ(de.planChangeCadenceTitle(QStringLiteral("BillingCadence.yearly")),
              QStringLiteral("Zur jährlichen Abrechnung wechseln?"));
    // Anything else falls back to the monthly text, the empty string included. "Yearly" with a
    // capital is in the list to show that the comparison is case-sensitive; folding case would
    // turn this into the yearly title.
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("Yearly")}) {
        EXPECT_EQ(de.planChangeCadenceTitle(other), QStringLiteral("Zur monatlichen Abrechnung wechseln?"));
        EXPECT_EQ(
            de.planRenewalNotice(other),
            QStringLiteral("Tarife verlängern sich automatisch jeden Monat zum angezeigten Preis, bis Sie "
                           "kündigen."));
    }
    // This select has words as its cases, and they change the noun: "action" gives "Aufgabe" and
    // "event" gives "Termin".
    EXPECT_EQ(de.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("Aufgabe löschen?"));
    EXPECT_EQ(de.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("Termin löschen?"));
}

// Blanks at the edge of a text are part of it, because a name or a link is set beside them.
// Trimming the patterns would break several of these comparisons.
TEST(GermanCatalogue, EmptyArgumentsBlanksAndFixedTexts) {
    // An empty label leaves the blank that would follow it, so the result starts with a blank.
    EXPECT_EQ(de.commonClearLabel(QString()), QStringLiteral(" löschen"));
    // The same at the other end: the blank before the name stays when the name is empty.
    EXPECT_EQ(de.jobsTemplateCopyOfName(QString()), QStringLiteral("Kopie von "));
    // Empty input does not remove the quotes around it. The opening mark is the low German one,
    // and both marks are compared exactly.
    EXPECT_EQ(de.phoneContactsviewDeleteContactConfirmation(QString()),
              QStringLiteral("„“ wird aus Ihren Kontakten entfernt."));
    EXPECT_EQ(de.actionItemTileDeleteConfirmation(QStringLiteral("Angebot")),
              QStringLiteral("„Angebot“ wird endgültig gelöscht."));
    // The prompt takes no argument and still ends in a blank; an editor that strips trailing
    // blanks inside strings would make this fail.
    EXPECT_EQ(de.authLoginNoAccountPrompt(), QStringLiteral("Noch kein Konto? "));
    EXPECT_EQ(de.authSignupHaveAccountPrompt(), QStringLiteral("Du hast schon ein Konto? "));
    EXPECT_EQ(de.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Keine E-Mail-App eingerichtet. Schreib uns an help@example.com."));
    // A single duplicate takes the singular noun and keeps its digit.
    EXPECT_EQ(de.jobsBulkImportDuplicateCount(1), QStringLiteral("1 Duplikat übersprungen"));
    // The two line breaks are part of the message and set an empty line between the route and the
    // cost. The three strings are inserted in the order in which they are passed.
    EXPECT_EQ(
        de.phoneSmsConfirmBody(QStringLiteral("+49 1"), QStringLiteral("+49 2"), QStringLiteral("3 Credits")),
        QStringLiteral("Von +49 1 an +49 2\n\nGeschätzte Kosten: 3 Credits. Der endgültige Betrag wird nach "
                       "dem Senden bestätigt."));
    // Hours and minutes arrive as strings, so the 5 is neither padded to two digits nor given a
    // plural form.
    EXPECT_EQ(de.commonDurationHoursMinutes(QStringLiteral("2"), QStringLiteral("5")),
              QStringLiteral("2 Std. 5 Min."));
}

// Dutch also sets 1 apart from all other counts, so 0 and 21 take the plural: "0 berichten", "21
// berichten". Some nouns do not change at all, as in "1 uur ervoor" and "24 uur ervoor", which is
// why those rows differ only in the digits.
TEST(DutchCatalogue, CountedMessagesAtEveryKindOfCount) {
    // A count can alter more than the noun: in planChangeKeepNumbersBody, 1 gives "welk nummer"
    // and 3 gives "welke nummers", so the whole sentence is stored per form. In
    // recurrencePickerFreqYearly the text for 1 is the single word "Jaarlijks", without a digit.
    const std::vector<CountRow> rows = {
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 berichten"},
          {1, "1 bericht"},
          {2, "2 berichten"},
          {5, "5 berichten"},
          {21, "21 berichten"},
          {1000000, "1000000 berichten"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Geen tools gevonden"},
          {1, "1 tool"},
          {2, "2 tools"},
          {5, "5 tools"},
          {1000000, "1000000 tools"}}},
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Items verwijderen"},
          {1, "Item verwijderen"},
          {2, "Items verwijderen"},
          {21, "Items verwijderen"}}},
        // The same word for one and other.
        {"remindersHoursBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersHoursBefore(n); },
         {{0, "0 uur ervoor"}, {1, "1 uur ervoor"}, {2, "2 uur ervoor"}, {24, "24 uur ervoor"}}},
        {"planChangeKeepNumbersBody",
         [](const AppLocalizations& c, qint64 n) { return c.planChangeKeepNumbersBody(n); },
         {{1, "Je nieuwe abonnement omvat 1 nummer. Kies welk nummer je houdt."},
          {3, "Je nieuwe abonnement omvat 3 nummers. Kies welke nummers je houdt."}}},
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filters actief"},
          {1, "1 filter actief"},
          {2, "2 filters actief"},
          {1200, "1.200 filters actief"},
          {1000000, "1.000.000 filters actief"}}},
        {"profileBundleMonthlyCredits",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
         {{1200, "1200 credits per maand"}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1200, "Voeg voor deze sjabloon minstens 1.200 ontvangers toe."}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "0 ontvangers"},
          {1, "1 ontvanger"},
          {2, "2 ontvangers"},
          {5, "5 ontvangers"},
          {21, "21 ontvangers"},
          {1000000, "1000000 ontvangers"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "Geen meer over"}, {1, "1 over"}, {2, "2 over"}}},
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{1, "+1 meer"}, {9, "+9 meer"}}},
        {"profileSecurityDays",
         [](const AppLocalizations& c, qint64 n) { return c.profileSecurityDays(n); },
         {{1, "1 dag"}, {7, "7 dagen"}, {30, "30 dagen"}, {90, "90 dagen"}}},
        {"recurrencePickerFreqYearly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqYearly(n); },
         {{1, "Jaarlijks"}, {2, "Elke 2 jaar"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "Dit gebruikt je laatste vrije nummerplaats."},
          {3, "Dit gebruikt 1 van je 3 vrije nummerplaatsen."}}},
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{0, "Je kunt geen nummers meer toevoegen."},
          {1, "Je kunt nog 1 nummer toevoegen."},
          {3, "Je kunt nog 3 nummers toevoegen."}}},
        {"profileHistoryCreditsUsedSemantics",
         [](const AppLocalizations& c, qint64 n) { return c.profileHistoryCreditsUsedSemantics(n); },
         {{1, "1 credit gebruikt"},
          {1234, "1.234 credits gebruikt"},
          {1000000, "1.000.000 credits gebruikt"}}},
        {"remindersMinutesBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersMinutesBefore(n); },
         {{1, "1 min. vóór"}, {15, "15 min. vóór"}}},
    };
    // The table has both number styles: 1200 is "1.200 filters actief" in one message and "1200
    // credits per maand" in another. Zero can replace a whole sentence, as in "Je kunt geen
    // nummers meer toevoegen.", where the texts for 1 and 3 keep the digit.
    expectRows(nl, rows);
}

TEST(DutchCatalogue, MessagesWithTwoArgumentsOrAFrame) {
    // As in German, the singular form must not print the second argument.
    EXPECT_EQ(nl.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 credit"));
    // For the plural, the printed number is the caller's string, while 1500 only chooses the form.
    EXPECT_EQ(nl.commonCreditsExact(1500, QStringLiteral("1.500")), QStringLiteral("1.500 credits"));
    // The text for zero names neither number, so the total of 9 must not appear.
    EXPECT_EQ(nl.inboundAgentMcpToolsAllowedCount(0, 9), QStringLiteral("Geen tools toegestaan"));
    EXPECT_EQ(nl.inboundAgentMcpToolsAllowedCount(1, 9), QStringLiteral("1 van 9 tools toegestaan"));
    // Both counts are zero here, and each noun takes its plural independently: no special text
    // exists for having neither.
    EXPECT_EQ(nl.notificationCallAnalysisBody(0, 0), QStringLiteral("0 actiepunten, 0 afspraken"));
    // With 1 and 3 the two nouns differ in number, which a single plural choice for the sentence
    // could not produce.
    EXPECT_EQ(nl.notificationCallAnalysisBody(1, 3), QStringLiteral("1 actiepunt, 3 afspraken"));
    EXPECT_EQ(nl.calendarDaySemantics(QStringLiteral("maandag 3 maart"), 0),
              QStringLiteral("maandag 3 maart, niets gepland"));
    // Only the first sentence depends on the count; the second speaks of removing one device
    // whatever the limit is.
    EXPECT_EQ(nl.authDeviceChallengePlanLimit(3),
              QStringLiteral(
                  "Je abonnement staat 3 actieve apparaten toe. Verwijder na de verificatie een apparaat "
                  "om Velquin hier te gebruiken."));
    // Both counts are grouped with full stops, as in the German message of the same name.
    EXPECT_EQ(nl.profileCreditsRemaining(1000000, 2000000),
              QStringLiteral("1.000.000 van 2.000.000 maandelijkse credits over"));
    // The count is the first argument but is printed last, after the summary string: 4 and
    // "Wekelijks" give "Wekelijks, 4 keer".
    EXPECT_EQ(nl.recurrenceSummaryEndsAfter(4, QStringLiteral("Wekelijks")),
              QStringLiteral("Wekelijks, 4 keer"));
    EXPECT_EQ(nl.commonDurationHoursMinutes(QStringLiteral("1"), QStringLiteral("30")),
              QStringLiteral("1 u 30 min"));
}

// The Dutch texts use three pairs of quotes, and each message is held to its own pair, so making
// them uniform changes the expected strings below.
TEST(DutchCatalogue, SelectsQuotesAndEmptyArguments) {
    // The yearly and monthly titles are whole sentences of their own; the cadence is not inserted
    // into a shared one.
    EXPECT_EQ(nl.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Overstappen op jaarlijkse facturering?"));
    EXPECT_EQ(nl.planChangeCadenceTitle(QStringLiteral("monthly")),
              QStringLiteral("Overstappen op maandelijkse facturering?"));
    // The cadence is empty, which selects the monthly wording "per maand", and the price is
    // inserted with its currency sign as given.
    EXPECT_EQ(nl.planChangeRenewsAt(QString(), QStringLiteral("€ 9")),
              QStringLiteral("Wordt verlengd voor € 9 per maand totdat je opzegt."));
    // This message has single curly quotes around the name.
    EXPECT_EQ(nl.phoneContactsviewDeleteContactConfirmation(QStringLiteral("Anna")),
              QStringLiteral("‘Anna’ wordt uit je contacten verwijderd."));
    // Here the opening quote is low and the closing one high, unlike in the message above.
    EXPECT_EQ(nl.activitySearchNoResults(QStringLiteral("offerte")),
              QStringLiteral("Geen resultaten voor „offerte”"));
    // An empty category name leaves the two quotes next to each other, and here both are high
    // double marks.
    EXPECT_EQ(nl.editCategoriesDeleteTitle(QString()), QStringLiteral("“” verwijderen?"));
    EXPECT_EQ(nl.commonClearLabel(QString()), QStringLiteral(" wissen"));
    // Two empty parts leave just the separator with a blank on either side; nothing collapses when
    // a part is missing.
    EXPECT_EQ(nl.profileNumbersStatusPair(QString(), QString()), QStringLiteral(" · "));
    EXPECT_EQ(nl.authLoginNoAccountPrompt(), QStringLiteral("Nog geen account? "));
    // The singular changes the adjective and noun together, "dubbel nummer", and the digit stays.
    EXPECT_EQ(nl.jobsBulkImportDuplicateCount(1), QStringLiteral("1 dubbel nummer overgeslagen"));
    EXPECT_EQ(nl.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Er is geen e-mailapp ingesteld. Mail ons op help@example.com."));
}

// Spanish adjectives follow the number as well, so the forms differ in several words: "1 filtro
// activo" against "2 filtros activos". As in German and Dutch, 21 takes the plural.
TEST(SpanishCatalogue, CountedMessagesAtEveryKindOfCount) {
    // When a category has no text of its own, the text for other has to be used. That is why
    // 1000000 and 2000000 are both expected with "mensajes"; without this fallback the million
    // rows would come out empty or in the wrong form.
    const std::vector<CountRow> rows = {
        // A million is in the category many, which no Spanish text supplies.
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 mensajes"},
          {1, "1 mensaje"},
          {2, "2 mensajes"},
          {5, "5 mensajes"},
          {21, "21 mensajes"},
          {1000000, "1000000 mensajes"},
          {2000000, "2000000 mensajes"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "No se encontraron herramientas"},
          {1, "1 herramienta"},
          {2, "2 herramientas"},
          {5, "5 herramientas"},
          {1000000, "1000000 herramientas"}}},
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Eliminar elementos"},
          {1, "Eliminar elemento"},
          {2, "Eliminar elementos"},
          {21, "Eliminar elementos"}}},
        {"actionsScreenBulkDeleteTitle",
         [](const AppLocalizations& c, qint64 n) { return c.actionsScreenBulkDeleteTitle(n); },
         {{1, "¿Eliminar 1 elemento?"}, {3, "¿Eliminar 3 elementos?"}}},
        // Grouped with a full stop; only the other text formats its count.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filtros activos"},
          {1, "1 filtro activo"},
          {2, "2 filtros activos"},
          {1500, "1.500 filtros activos"},
          {12500, "12.500 filtros activos"},
          {1000000, "1.000.000 filtros activos"}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{12500, "Añade al menos 12.500 destinatarios para esta plantilla."}}},
        // Plain digits although the English text groups them.
        {"profileBundleMonthlyCredits",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
         {{12500, "12500 créditos al mes"}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1, "Tu 1 crédito comprado se perderá para siempre. No se puede deshacer."},
          {12500, "Tus 12500 créditos comprados se perderán para siempre. No se puede deshacer."}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "0 destinatarios"},
          {1, "1 destinatario"},
          {2, "2 destinatarios"},
          {5, "5 destinatarios"},
          {21, "21 destinatarios"},
          {1000000, "1000000 destinatarios"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "No queda ninguno"}, {1, "Queda 1"}, {2, "Quedan 2"}, {1000000, "Quedan 1000000"}}},
        // Only an other text: 1 takes it with the digit.
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{0, "+0 más"}, {1, "+1 más"}, {7, "+7 más"}}},
        {"profileSecurityDays",
         [](const AppLocalizations& c, qint64 n) { return c.profileSecurityDays(n); },
         {{1, "1 día"}, {7, "7 días"}, {30, "30 días"}, {90, "90 días"}}},
        // The one text names no number.
        {"recurrencePickerFreqWeekly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqWeekly(n); },
         {{0, "Cada 0 semanas"}, {1, "Semanalmente"}, {2, "Cada 2 semanas"}, {21, "Cada 21 semanas"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "Esto usa tu última plaza de número disponible."},
          {3, "Esto usa 1 de tus 3 plazas de número disponibles."}}},
        // A frame around the counted part.
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{1, "Puedes añadir 1 número más."}, {5, "Puedes añadir 5 números más."}}},
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{1, "Mantén al menos 1 crédito disponible para atender llamadas con esta configuración. Cada "
              "llamada se factura por separado."},
          {1000000,
           "Mantén al menos 1.000.000 créditos disponibles para atender llamadas con esta configuración. "
           "Cada llamada se factura por separado."}}},
    };
    // The verb can depend on the count too: "Queda 1" but "Quedan 2". Zero in
    // recurrencePickerFreqWeekly has no text of its own and takes the general one, "Cada 0
    // semanas", so the special wording "Semanalmente" belongs to 1 alone.
    expectRows(es, rows);
}

TEST(SpanishCatalogue, MessagesWithTwoArgumentsOrAFrame) {
    // The singular text must not contain the formatted string that is passed beside the count.
    EXPECT_EQ(es.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 crédito"));
    EXPECT_EQ(es.commonCreditsExact(2, QStringLiteral("2")), QStringLiteral("2 créditos"));
    // Nothing allowed is expressed in words, without the total.
    EXPECT_EQ(es.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Ninguna herramienta permitida"));
    // The noun comes first and the numbers follow a colon, so the phrase stays the same whether 1
    // or more tools are allowed.
    EXPECT_EQ(es.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("Herramientas permitidas: 1 de 5"));
    // Zero takes the plural "tareas" and 1 the singular "evento", each by its own count.
    EXPECT_EQ(es.notificationCallAnalysisBody(0, 1), QStringLiteral("0 tareas, 1 evento"));
    // The count 21 ends in 1 but still takes the plural, now inside a message with two counts.
    EXPECT_EQ(es.notificationCallAnalysisBody(21, 0), QStringLiteral("21 tareas, 0 eventos"));
    EXPECT_EQ(es.calendarDaySemantics(QStringLiteral("lunes, 3 de marzo"), 0),
              QStringLiteral("lunes, 3 de marzo, nada programado"));
    EXPECT_EQ(es.calendarDaySemantics(QStringLiteral("lunes"), 4), QStringLiteral("lunes, 4 elementos"));
    // The count of 3 affects the noun and its adjective in the first sentence; the second is
    // fixed.
    EXPECT_EQ(es.authDeviceChallengePlanLimit(3),
              QStringLiteral("Tu plan permite 3 dispositivos activos. Después de verificar, quita un "
                             "dispositivo para usar Velquin aquí."));
    // The limit of 1 makes "dispositivo activo" singular, although the string beside it says that
    // 2 are in use.
    EXPECT_EQ(
        es.deviceLimitReachedBody(1, QStringLiteral("2")),
        QStringLiteral("Tu plan permite 1 dispositivo activo y tienes 2. Quita uno para usar Velquin en "
                       "este dispositivo."));
    // With a count of 1 the noun is the singular "crédito"; the plus sign belongs to the text and
    // not to the argument.
    EXPECT_EQ(es.planChangeCreditsTopUp(1, QStringLiteral("1"), QStringLiteral("Pro")),
              QStringLiteral("+1 crédito de Pro por el resto de este período"));
    // The plural form prints the caller's "2.500", while the count 2500 chooses "créditos".
    EXPECT_EQ(es.planChangeCreditsTopUp(2500, QStringLiteral("2.500"), QStringLiteral("Pro")),
              QStringLiteral("+2.500 créditos de Pro por el resto de este período"));
    // Numbers of four digits are grouped here as well. CLDR data for Spanish sets grouping to
    // begin at five digits, so a formatter that follows it would print 1500 and fail this line.
    EXPECT_EQ(es.profileCreditsRemaining(1500, 2000),
              QStringLiteral("Quedan 1.500 de 2.000 créditos mensuales"));
    // Five and seven digits in one message check one separator and two.
    EXPECT_EQ(es.profileCreditsRemaining(12500, 1000000),
              QStringLiteral("Quedan 12.500 de 1.000.000 créditos mensuales"));
    // Counts without number formatting stay unbroken.
    EXPECT_EQ(es.jobsOverviewFinishedValue(1000000, 2000000), QStringLiteral("1000000 de 2000000"));
    // The date comes before the version, as in English.
    EXPECT_EQ(es.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 may 2026")),
              QStringLiteral("Aceptado el 1 may 2026 · Versión 3"));
    // The number of times follows the summary and has its own singular, "1 vez", where 4 gives "4
    // veces".
    EXPECT_EQ(es.recurrenceSummaryEndsAfter(1, QStringLiteral("Semanalmente")),
              QStringLiteral("Semanalmente, 1 vez"));
    EXPECT_EQ(es.recurrenceSummaryEndsAfter(4, QStringLiteral("Semanalmente")),
              QStringLiteral("Semanalmente, 4 veces"));
    // The app name occurs twice in the sentence, so both places have to be filled.
    EXPECT_EQ(es.developerConnectedAppsDisconnectConfirmBody(QStringLiteral("Claude")),
              QStringLiteral("Claude pierde el acceso a tu cuenta de Velquin al instante. Puedes volver a "
                             "conectarte desde Claude cuando quieras."));
}

// The select cases and quote marks are stored separately in each catalogue, so what holds for
// German is checked again here.
TEST(SpanishCatalogue, SelectsQuotesAndFixedTexts) {
    EXPECT_EQ(es.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("¿Cambiar a facturación anual?"));
    // The prefixed spelling must reach the yearly text in this catalogue too.
    EXPECT_EQ(es.planChangeCadenceTitle(QStringLiteral("BillingCadence.yearly")),
              QStringLiteral("¿Cambiar a facturación anual?"));
    // The unknown, the empty and the capitalised value all reach the monthly text, both in the
    // title and in the renewal notice.
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("Yearly")}) {
        EXPECT_EQ(es.planChangeCadenceTitle(other), QStringLiteral("¿Cambiar a facturación mensual?"));
        EXPECT_EQ(es.planRenewalNotice(other),
                  QStringLiteral("Los planes se renuevan automáticamente cada mes al precio indicado hasta "
                                 "que canceles."));
    }
    // The cadence chooses "al año", and the price string, including the position of its currency
    // sign, is left as the caller wrote it.
    EXPECT_EQ(es.planChangeRenewsAt(QStringLiteral("yearly"), QStringLiteral("90 €")),
              QStringLiteral("Se renueva por 90 € al año hasta que canceles."));
    EXPECT_EQ(es.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("¿Eliminar tarea?"));
    EXPECT_EQ(es.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("¿Eliminar evento?"));
    // Search results put the term in angled quotes.
    EXPECT_EQ(es.activitySearchNoResults(QStringLiteral("oferta")),
              QStringLiteral("Sin resultados para «oferta»"));
    // A deletion message has curly quotes instead, so the two styles exist side by side in the
    // Spanish texts.
    EXPECT_EQ(es.actionItemTileDeleteConfirmation(QStringLiteral("Oferta")),
              QStringLiteral("“Oferta” se eliminará de forma permanente."));
    EXPECT_EQ(es.editCategoriesDeleteTitle(QString()), QStringLiteral("¿Eliminar “”?"));
    // An empty number leaves the word and its blank at the end.
    EXPECT_EQ(es.phoneSmsFromNumber(QString()), QStringLiteral("Desde "));
    EXPECT_EQ(es.profileNumbersStatusPair(QString(), QString()), QStringLiteral(" · "));
    EXPECT_EQ(es.authLoginNoAccountPrompt(), QStringLiteral("¿No tienes una cuenta? "));
    // In this text a blank stands before the percent sign; the Italian text of the same name has
    // none.
    EXPECT_EQ(es.stripeSwitchYearTitle(), QStringLiteral("Ahorra un 3 % el primer año"));
    EXPECT_EQ(es.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("No hay ninguna app de correo configurada. Escríbenos a help@example.com."));
    EXPECT_EQ(es.jobsBulkImportDuplicateCount(1), QStringLiteral("Se omitió 1 duplicado"));
    // The message has the same layout as in German: the route, an empty line, then the cost and
    // the final sentence.
    EXPECT_EQ(es.phoneSmsConfirmBody(QStringLiteral("+34 1"), QStringLiteral("+34 2"),
                                     QStringLiteral("3 créditos")),
              QStringLiteral("De +34 1 a +34 2\n\nCoste estimado: 3 créditos. El cargo final se confirma "
                             "después de enviarlo."));
    EXPECT_EQ(es.commonDurationHoursMinutes(QStringLiteral("2"), QStringLiteral("5")),
              QStringLiteral("2 h 5 min"));
    // Only a fragment of the body is checked, so the words around it may change without failing
    // this line. The quotes in the fragment are straight ones, unlike the curly and angled ones
    // above.
    EXPECT_TRUE(es.dialogTrayHideBannerBody().contains(QStringLiteral("\"Salir de Velquin\"")));
}

// CLDR puts a million in the category many for Italian as well, so the rows with 1000000 and
// 2000000 again show that the text for other steps in.
TEST(ItalianCatalogue, CountedMessagesAtEveryKindOfCount) {
    // Whether the text for 1 shows a digit differs by message: "1 messaggio" does, "Il tuo credito
    // acquistato" does not. A change that always inserts the number would break the second. In
    // calendarMoreItems the count 1 goes with the general text, giving "+1 altri".
    const std::vector<CountRow> rows = {
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 messaggi"},
          {1, "1 messaggio"},
          {2, "2 messaggi"},
          {5, "5 messaggi"},
          {21, "21 messaggi"},
          {1000000, "1000000 messaggi"},
          {2000000, "2000000 messaggi"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Nessuno strumento trovato"},
          {1, "1 strumento"},
          {2, "2 strumenti"},
          {5, "5 strumenti"},
          {1000000, "1000000 strumenti"}}},
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filtri attivi"},
          {1, "1 filtro attivo"},
          {2, "2 filtri attivi"},
          {12500, "12.500 filtri attivi"},
          {1500, "1.500 filtri attivi"},
          {1000000, "1.000.000 filtri attivi"}}},
        {"profileBundleAiMinutes",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleAiMinutes(n); },
         {{12500, "12500 minuti di IA"}}},
        // The one text holds no digit.
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1, "Il tuo credito acquistato andrà perso definitivamente. Non si può annullare."},
          {2, "I tuoi 2 crediti acquistati andranno persi definitivamente. Non si può annullare."}}},
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "0 destinatari"},
          {1, "1 destinatario"},
          {2, "2 destinatari"},
          {5, "5 destinatari"},
          {21, "21 destinatari"},
          {1000000, "1000000 destinatari"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "Nessuno rimasto"}, {1, "1 rimasto"}, {2, "2 rimasti"}, {1000000, "1000000 rimasti"}}},
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{1, "+1 altri"}, {21, "+21 altri"}}},
        {"usageHistoryWebSearchCount",
         [](const AppLocalizations& c, qint64 n) { return c.usageHistoryWebSearchCount(n); },
         {{0, "0 ricerche"}, {1, "1 ricerca"}, {4, "4 ricerche"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "Userà il tuo ultimo slot numero disponibile."},
          {2, "Userà 1 dei tuoi 2 slot numero disponibili."}}},
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{1, "Puoi aggiungere 1 altro numero."}, {3, "Puoi aggiungere 3 altri numeri."}}},
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{1, "Mantieni almeno 1 credito disponibile per rispondere alle chiamate con questa configurazione. "
              "Ogni chiamata viene addebitata separatamente."},
          {0, "Mantieni almeno 0 crediti disponibili per rispondere alle chiamate con questa configurazione. "
              "Ogni chiamata viene addebitata separatamente."},
          {1000000, "Mantieni almeno 1.000.000 crediti disponibili per rispondere alle chiamate con questa "
                    "configurazione. Ogni chiamata viene addebitata separatamente."}}},
    };
    // The grouping is again fixed per message: 12500 is "12.500 filtri attivi" but "12500 minuti
    // di IA". In the activation message 0 is covered too, and takes the plural "0 crediti
    // disponibili".
    expectRows(it, rows);
}

TEST(ItalianCatalogue, MessagesWithTwoArgumentsOrAFrame) {
    // For 1 the text shows the count and leaves the string unused.
    EXPECT_EQ(it.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 credito"));
    EXPECT_EQ(it.commonCreditsExact(2, QStringLiteral("2")), QStringLiteral("2 crediti"));
    // The text for zero uses a singular noun, "Nessuno strumento", so it cannot be made from the
    // plural text by exchanging the number.
    EXPECT_EQ(it.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Nessuno strumento consentito"));
    EXPECT_EQ(it.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("Strumenti consentiti: 1 su 5"));
    // The noun "attività" has one form for all counts, so only "evento" shows the choice made for
    // 1.
    EXPECT_EQ(it.notificationCallAnalysisBody(0, 1), QStringLiteral("0 attività, 1 evento"));
    // The second noun changes to "eventi" for 0, while "attività" stays the same at 21.
    EXPECT_EQ(it.notificationCallAnalysisBody(21, 0), QStringLiteral("21 attività, 0 eventi"));
    EXPECT_EQ(it.calendarDaySemantics(QStringLiteral("lunedì 3 marzo"), 0),
              QStringLiteral("lunedì 3 marzo, niente in programma"));
    // A limit of 1 gives the singular; the Dutch and Spanish lines for this message use 3 and so
    // cover the plural.
    EXPECT_EQ(it.authDeviceChallengePlanLimit(1),
              QStringLiteral("Il tuo piano consente 1 dispositivo attivo. Dopo la verifica, rimuovi un "
                             "dispositivo per usare Velquin qui."));
    // Both numbers have to be grouped, in contrast to the next comparison, where 1000000 is
    // printed without separators.
    EXPECT_EQ(it.profileCreditsRemaining(1000000, 2000000),
              QStringLiteral("1.000.000 di 2.000.000 crediti mensili rimasti"));
    // Begins with the first count where the English text begins with a word.
    EXPECT_EQ(it.selectNumberScreenResultsCount(10, 1000000), QStringLiteral("10 di 1000000 mostrati"));
    // The first argument is the version and the second the date, yet the date is printed first.
    EXPECT_EQ(it.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 mag 2026")),
              QStringLiteral("Accettato il 1 mag 2026 · Versione 3"));
    // Verb and noun both change with the count, "credito scade" against "crediti scadono", and the
    // string is again unused for 1.
    EXPECT_EQ(it.planChangeCreditsExpireNow(1, QStringLiteral("ignored")),
              QStringLiteral("1 credito scade ora"));
    EXPECT_EQ(it.planChangeCreditsExpireNow(5, QStringLiteral("5")), QStringLiteral("5 crediti scadono ora"));
    // The plan name closes the first sentence.
    EXPECT_EQ(
        it.stripeSwitchTerms(QStringLiteral("Pro")),
        QStringLiteral("Passa alla fatturazione mensile in dollari USA con Stripe per Pro. Dalla quarta "
                       "fattura si applica il prezzo normale."));
    // The name fills two places in the Italian text, and the apostrophe in "l’accesso" is the
    // typographic one, which a straight apostrophe would not match.
    EXPECT_EQ(it.developerConnectedAppsDisconnectConfirmBody(QStringLiteral("Claude")),
              QStringLiteral("Claude perde subito l’accesso al tuo account Velquin. Puoi ricollegarti da "
                             "Claude in qualsiasi momento."));
}

// Italian articles merge with the following word, so select cases hold the whole question and
// quoted texts depend on the exact apostrophe.
TEST(ItalianCatalogue, SelectsQuotesAndFixedTexts) {
    EXPECT_EQ(it.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Passare alla fatturazione annuale?"));
    // The enum spelling is accepted as yearly in Italian too.
    EXPECT_EQ(it.planChangeCadenceTitle(QStringLiteral("BillingCadence.yearly")),
              QStringLiteral("Passare alla fatturazione annuale?"));
    // The named monthly value and the empty one give the same title, the second by falling back.
    for (const QString& other : {QStringLiteral("monthly"), QString()}) {
        EXPECT_EQ(it.planChangeCadenceTitle(other), QStringLiteral("Passare alla fatturazione mensile?"));
    }
    // An empty cadence leads to the monthly wording "al mese".
    EXPECT_EQ(it.planChangeRenewsAt(QString(), QStringLiteral("9 €")),
              QStringLiteral("Si rinnova a 9 € al mese finché non annulli."));
    // Both questions contain "l’" directly before the noun, so the article is part of each case
    // and not of a shared frame.
    EXPECT_EQ(it.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("Eliminare l’attività?"));
    EXPECT_EQ(it.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("Eliminare l’evento?"));
    // Angled quotes belong to the search message, while the contact message below has curly ones.
    EXPECT_EQ(it.activitySearchNoResults(QStringLiteral("preventivo")),
              QStringLiteral("Nessun risultato per «preventivo»"));
    EXPECT_EQ(it.phoneContactsviewDeleteContactConfirmation(QStringLiteral("Anna")),
              QStringLiteral("“Anna” verrà rimosso dai tuoi contatti."));
    // With an empty name the curly quotes close on each other and the question mark remains.
    EXPECT_EQ(it.editCategoriesDeleteTitle(QString()), QStringLiteral("Eliminare “”?"));
    // The button text keeps its trailing blank when no language name is given.
    EXPECT_EQ(it.settingsAccountLanguageUseButton(QString()), QStringLiteral("Usa "));
    // The quoted texts take the typographic apostrophe and the quotes of the texts beside them.
    EXPECT_EQ(it.restoreScheduledTitle(), QStringLiteral("Account pianificato per l’eliminazione"));
    EXPECT_EQ(it.billingCancelSubscription(), QStringLiteral("Annulla l’abbonamento"));
    // Two fragments of the same body are checked separately, so a failure shows whether the
    // apostrophe or the quotes differ.
    EXPECT_TRUE(it.dialogTrayHideBannerBody().contains(QStringLiteral("sull’icona Velquin")));
    EXPECT_TRUE(it.dialogTrayHideBannerBody().contains(QStringLiteral("«Esci da Velquin»")));
    // No blank stands before the percent sign in Italian.
    EXPECT_EQ(it.stripeSwitchYearTitle(), QStringLiteral("Risparmia il 3% il primo anno"));
    EXPECT_EQ(it.authSignupHaveAccountPrompt(), QStringLiteral("Hai già un account? "));
    EXPECT_EQ(it.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Nessuna app email configurata. Scrivici a help@example.com."));
    EXPECT_EQ(it.jobsBulkImportDuplicateCount(1), QStringLiteral("1 duplicato ignorato"));
    // The layout with an empty line is kept, and two words in the last sentence need the
    // typographic apostrophe.
    EXPECT_EQ(
        it.phoneSmsConfirmBody(QStringLiteral("+39 1"), QStringLiteral("+39 2"), QStringLiteral("3 crediti")),
        QStringLiteral("Da +39 1 a +39 2\n\nCosto stimato: 3 crediti. L’addebito finale viene confermato "
                       "dopo l’invio."));
}

// Every translated catalogue answers every key with its own text: a plain text of three or more
// English words handed back unchanged is a missing translation.
TEST(TranslatedCatalogues, NoPlainSentenceFallsBackToEnglish) {
    // The English catalogue is the reference for the comparison and is needed in this test alone,
    // so it is built here.
    const AppLocalizations en = AppLocalizationsEn();
    // A word is a run of at least two ASCII letters, so digits, signs and the article "a" do not
    // count. "Add a note" has two words by this measure and is left out of the check.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    // The pattern is captured by reference, which holds because the lambda is used only inside
    // this test, while the expression still exists.
    auto words = [&word](const QString& text) {
        int n = 0;
        // Each match is one whole run of letters, since the pattern takes as many as it can. The
        // call to next() moves on to the following match; without it hasNext() would stay true and
        // the loop would not end.
        for (auto it = word.globalMatch(text); it.hasNext(); it.next()) {
            ++n;
        }
        return n;
    };
    // English is not in the list, because compared with itself every qualifying text would be
    // reported. Pointers are used so that the shared catalogues are not copied.
    for (const AppLocalizations* catalogue : {&de, &nl, &es, &it, &fr, &pl}) {
        // The count starts again for each catalogue, so the final check speaks for one language at
        // a time.
        int english = 0;
        // Keys are walked by index, which relies on an index meaning the same message in every
        // catalogue. New named keys are covered as soon as namedKeyCount includes them.
        for (int key = 0; key < AppLocalizations::namedKeyCount; ++key) {
            // The raw pattern is read instead of calling the message method, so no arguments or
            // counts are needed.
            const QString source = en.patternAt(key);
            // Patterns with arguments are skipped, and both a minimum of two blanks and of three
            // words must hold. "One-time sign-in" has four words by the expression above but a
            // single blank, so it is left out, as short labels may rightly be the same in two
            // languages. The comparison is exact: a text that differs from English by one
            // character passes.
            if (AppLocalizations::argumentCount(key) == 0 && source.count(QLatin1Char(' ')) >= 2 &&
                words(source) >= 3 && catalogue->patternAt(key) == source) {
                // ADD_FAILURE does not stop the test, so one run lists all the affected keys with
                // their locale. The locale name is converted to a standard string to be streamed
                // into the message.
                ADD_FAILURE() << catalogue->localeName().toStdString() << " "
                              << AppLocalizations::keyName(key);
                ++english;
            }
        }
        // The total is checked once per catalogue after its keys are done, so the output gives the
        // number of unchanged texts next to the single names.
        EXPECT_EQ(english, 0);
    }
}

} // namespace
} // namespace velquin
