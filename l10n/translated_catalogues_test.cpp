#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

const AppLocalizations de = AppLocalizationsDe();
const AppLocalizations nl = AppLocalizationsNl();

// One counted message rendered at several counts: 0, 1, 2, a few, many and a large
// number, each beside the text the translation must give.
struct CountRow {
    const char* key;
    QString (*render)(const AppLocalizations&, qint64);
    std::vector<std::pair<qint64, const char*>> cases;
};

void expectRows(const AppLocalizations& catalogue, const std::vector<CountRow>& rows) {
    for (const CountRow& row : rows) {
        for (const auto& [count, expected] : row.cases) {
            EXPECT_EQ(row.render(catalogue, count), QString::fromUtf8(expected))
                << catalogue.localeName().toStdString() << " " << row.key << " " << count;
        }
    }
}

TEST(GermanCatalogue, CountedMessagesAtEveryKindOfCount) {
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
    expectRows(de, rows);
}

TEST(GermanCatalogue, MessagesWithTwoArgumentsOrAFrame) {
    EXPECT_EQ(de.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 Credit"));
    EXPECT_EQ(de.commonCreditsExact(1500, QStringLiteral("1.500")), QStringLiteral("1.500 Credits"));
    EXPECT_EQ(de.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Keine Tools erlaubt"));
    EXPECT_EQ(de.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("1 von 5 Tools erlaubt"));
    EXPECT_EQ(de.notificationCallAnalysisBody(0, 1), QStringLiteral("0 Aufgaben, 1 Termin"));
    EXPECT_EQ(de.notificationCallAnalysisBody(2, 0), QStringLiteral("2 Aufgaben, 0 Termine"));
    EXPECT_EQ(de.calendarDaySemantics(QStringLiteral("Montag, 3. März"), 0),
              QStringLiteral("Montag, 3. März, nichts geplant"));
    EXPECT_EQ(de.calendarDaySemantics(QStringLiteral("Montag"), 4), QStringLiteral("Montag, 4 Einträge"));
    EXPECT_EQ(
        de.deviceLimitReachedBody(1, QStringLiteral("2")),
        QStringLiteral("Dein Tarif erlaubt 1 aktives Gerät, und du hast 2. Entferne eines, um Velquin auf "
                       "diesem Gerät zu nutzen."));
    EXPECT_EQ(de.planChangeCreditsTopUp(2500, QStringLiteral("2.500"), QStringLiteral("Pro")),
              QStringLiteral("+2.500 Pro-Credits für den Rest dieses Zeitraums"));
    EXPECT_EQ(de.profileCreditsRemaining(1000000, 2000000),
              QStringLiteral("1.000.000 von 2.000.000 monatlichen Credits übrig"));
    // Counts without number formatting stay unbroken.
    EXPECT_EQ(de.jobsOverviewFinishedValue(1000000, 2000000), QStringLiteral("1000000 von 2000000"));
    EXPECT_EQ(de.manageConsentsWithdrawnDetail(QStringLiteral("3"), QStringLiteral("1. Mai")),
              QStringLiteral("Widerrufen am 1. Mai · Version 3"));
    EXPECT_EQ(
        de.developerConnectedAppsDisconnectConfirmBody(QStringLiteral("Claude")),
        QStringLiteral("Claude verliert sofort den Zugriff auf dein Velquin-Konto. Du kannst dich jederzeit "
                       "in Claude erneut verbinden."));
}

TEST(GermanCatalogue, SelectsTakeTheYearlyCaseOnlyForYearly) {
    EXPECT_EQ(de.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Zur jährlichen Abrechnung wechseln?"));
    EXPECT_EQ(de.planChangeCadenceTitle(QStringLiteral("BillingCadence.yearly")),
              QStringLiteral("Zur jährlichen Abrechnung wechseln?"));
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("Yearly")}) {
        EXPECT_EQ(de.planChangeCadenceTitle(other), QStringLiteral("Zur monatlichen Abrechnung wechseln?"));
        EXPECT_EQ(
            de.planRenewalNotice(other),
            QStringLiteral("Tarife verlängern sich automatisch jeden Monat zum angezeigten Preis, bis Sie "
                           "kündigen."));
    }
    EXPECT_EQ(de.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("Aufgabe löschen?"));
    EXPECT_EQ(de.actionItemTileDeleteItem(QStringLiteral("event")), QStringLiteral("Termin löschen?"));
}

TEST(GermanCatalogue, EmptyArgumentsBlanksAndFixedTexts) {
    EXPECT_EQ(de.commonClearLabel(QString()), QStringLiteral(" löschen"));
    EXPECT_EQ(de.jobsTemplateCopyOfName(QString()), QStringLiteral("Kopie von "));
    EXPECT_EQ(de.phoneContactsviewDeleteContactConfirmation(QString()),
              QStringLiteral("„“ wird aus Ihren Kontakten entfernt."));
    EXPECT_EQ(de.actionItemTileDeleteConfirmation(QStringLiteral("Angebot")),
              QStringLiteral("„Angebot“ wird endgültig gelöscht."));
    EXPECT_EQ(de.authLoginNoAccountPrompt(), QStringLiteral("Noch kein Konto? "));
    EXPECT_EQ(de.authSignupHaveAccountPrompt(), QStringLiteral("Du hast schon ein Konto? "));
    EXPECT_EQ(de.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Keine E-Mail-App eingerichtet. Schreib uns an help@example.com."));
    EXPECT_EQ(de.jobsBulkImportDuplicateCount(1), QStringLiteral("1 Duplikat übersprungen"));
    EXPECT_EQ(
        de.phoneSmsConfirmBody(QStringLiteral("+49 1"), QStringLiteral("+49 2"), QStringLiteral("3 Credits")),
        QStringLiteral("Von +49 1 an +49 2\n\nGeschätzte Kosten: 3 Credits. Der endgültige Betrag wird nach "
                       "dem Senden bestätigt."));
    EXPECT_EQ(de.commonDurationHoursMinutes(QStringLiteral("2"), QStringLiteral("5")),
              QStringLiteral("2 Std. 5 Min."));
}

TEST(DutchCatalogue, CountedMessagesAtEveryKindOfCount) {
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
         {{1, "U kunt 1 extra nummer toevoegen."}, {3, "U kunt 3 extra nummers toevoegen."}}},
        {"profileHistoryCreditsUsedSemantics",
         [](const AppLocalizations& c, qint64 n) { return c.profileHistoryCreditsUsedSemantics(n); },
         {{1, "1 credit gebruikt"},
          {1234, "1.234 credits gebruikt"},
          {1000000, "1.000.000 credits gebruikt"}}},
        {"remindersMinutesBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersMinutesBefore(n); },
         {{1, "1 min. vóór"}, {15, "15 min. vóór"}}},
    };
    expectRows(nl, rows);
}

TEST(DutchCatalogue, MessagesWithTwoArgumentsOrAFrame) {
    EXPECT_EQ(nl.commonCreditsExact(1, QStringLiteral("ignored")), QStringLiteral("1 credit"));
    EXPECT_EQ(nl.commonCreditsExact(1500, QStringLiteral("1.500")), QStringLiteral("1.500 credits"));
    EXPECT_EQ(nl.inboundAgentMcpToolsAllowedCount(0, 9), QStringLiteral("Geen tools toegestaan"));
    EXPECT_EQ(nl.inboundAgentMcpToolsAllowedCount(1, 9), QStringLiteral("1 van 9 tools toegestaan"));
    EXPECT_EQ(nl.notificationCallAnalysisBody(0, 0), QStringLiteral("0 actiepunten, 0 afspraken"));
    EXPECT_EQ(nl.notificationCallAnalysisBody(1, 3), QStringLiteral("1 actiepunt, 3 afspraken"));
    EXPECT_EQ(nl.calendarDaySemantics(QStringLiteral("maandag 3 maart"), 0),
              QStringLiteral("maandag 3 maart, niets gepland"));
    EXPECT_EQ(nl.authDeviceChallengePlanLimit(3),
              QStringLiteral(
                  "Je abonnement staat 3 actieve apparaten toe. Verwijder na de verificatie een apparaat "
                  "om Velquin hier te gebruiken."));
    EXPECT_EQ(nl.profileCreditsRemaining(1000000, 2000000),
              QStringLiteral("1.000.000 van 2.000.000 maandelijkse credits over"));
    EXPECT_EQ(nl.recurrenceSummaryEndsAfter(4, QStringLiteral("Wekelijks")),
              QStringLiteral("Wekelijks, 4 keer"));
    EXPECT_EQ(nl.commonDurationHoursMinutes(QStringLiteral("1"), QStringLiteral("30")),
              QStringLiteral("1 u 30 min"));
}

TEST(DutchCatalogue, SelectsQuotesAndEmptyArguments) {
    EXPECT_EQ(nl.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("Overstappen op jaarlijkse facturering?"));
    EXPECT_EQ(nl.planChangeCadenceTitle(QStringLiteral("monthly")),
              QStringLiteral("Overstappen op maandelijkse facturering?"));
    EXPECT_EQ(nl.planChangeRenewsAt(QString(), QStringLiteral("€ 9")),
              QStringLiteral("Wordt verlengd voor € 9 per maand totdat je opzegt."));
    EXPECT_EQ(nl.phoneContactsviewDeleteContactConfirmation(QStringLiteral("Anna")),
              QStringLiteral("‘Anna’ wordt uit je contacten verwijderd."));
    EXPECT_EQ(nl.activitySearchNoResults(QStringLiteral("offerte")),
              QStringLiteral("Geen resultaten voor „offerte”"));
    EXPECT_EQ(nl.editCategoriesDeleteTitle(QString()), QStringLiteral("“” verwijderen?"));
    EXPECT_EQ(nl.commonClearLabel(QString()), QStringLiteral(" wissen"));
    EXPECT_EQ(nl.profileNumbersStatusPair(QString(), QString()), QStringLiteral(" · "));
    EXPECT_EQ(nl.authLoginNoAccountPrompt(), QStringLiteral("Nog geen account? "));
    EXPECT_EQ(nl.jobsBulkImportDuplicateCount(1), QStringLiteral("1 dubbel nummer overgeslagen"));
    EXPECT_EQ(nl.settingsHelpNoMailApp(QStringLiteral("help@example.com")),
              QStringLiteral("Er is geen e-mailapp ingesteld. Mail ons op help@example.com."));
}

// Both catalogues answer every key with their own text: a plain text of three or more
// English words handed back unchanged is a missing translation.
TEST(TranslatedCatalogues, NoPlainSentenceFallsBackToEnglish) {
    const AppLocalizations en = AppLocalizationsEn();
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    auto words = [&word](const QString& text) {
        int n = 0;
        for (auto it = word.globalMatch(text); it.hasNext(); it.next()) {
            ++n;
        }
        return n;
    };
    for (const AppLocalizations* catalogue : {&de, &nl}) {
        int english = 0;
        for (int key = 0; key < AppLocalizations::namedKeyCount; ++key) {
            const QString source = en.patternAt(key);
            if (AppLocalizations::argumentCount(key) == 0 && source.count(QLatin1Char(' ')) >= 2 &&
                words(source) >= 3 && catalogue->patternAt(key) == source) {
                ADD_FAILURE() << catalogue->localeName().toStdString() << " "
                              << AppLocalizations::keyName(key);
                ++english;
            }
        }
        EXPECT_EQ(english, 0);
    }
}

} // namespace
} // namespace velquin
