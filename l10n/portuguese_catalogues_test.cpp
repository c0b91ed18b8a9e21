/*
 * Checks the wording of the European and Brazilian Portuguese catalogues, including where the
 * Brazilian one answers with its own text and where it gives the Portuguese one. Messages that
 * take a single count sit in tables of CountRow, which expectRows checks against the catalogue it
 * is given. Messages with other arguments are compared one by one, and a table of member pointers
 * sets the two catalogues side by side for messages without arguments. The tests share two const
 * catalogues and change nothing, so they can run in any order. Expected texts are exact, down to
 * spaces and punctuation, so a new wording must be entered here too.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

// Sits in the unnamed namespace, so another test source linked into the same binary can have its
// own pt and ptBr without a clash.
const AppLocalizations pt = AppLocalizationsPt();
const AppLocalizations ptBr = AppLocalizationsPtBr();

// The Portuguese rule puts 0 and 1 in "one" and whole millions in "many"; the texts
// give 0 the plural wording wherever the one text spells the number 1.
TEST(PortugueseCatalogue, CountedMessagesAtEveryKindOfCount) {
    // A row holds the key, a lambda that calls that message with a qint64, and pairs of count and
    // expected text. The key is typed by hand and must be kept in step with the call in its
    // lambda. Counts also show how digits are written: 1000000 must come back as "1000000
    // dispositivos" from profileBundleDevices but as "1.000.000 filtros ativos" from
    // bottomBarFiltersOn.
    const std::vector<CountRow> rows = {
        // A million is in "many", which no text supplies: the other text takes it.
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 dispositivos"},
          {1, "1 dispositivo"},
          {2, "2 dispositivos"},
          {1000000, "1000000 dispositivos"}}},
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 mensagens"}, {1, "1 mensagem"}, {2, "2 mensagens"}, {1000000, "1000000 mensagens"}}},
        // Grouped with a full stop; 0 takes the other text.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filtros ativos"},
          {1, "1 filtro ativo"},
          {2, "2 filtros ativos"},
          {1200, "1.200 filtros ativos"},
          {1000000, "1.000.000 filtros ativos"}}},
        // The one text names no number, so 0 keeps it.
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Eliminar item"}, {1, "Eliminar item"}, {2, "Eliminar itens"}, {1000000, "Eliminar itens"}}},
        {"remindersHoursBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersHoursBefore(n); },
         {{0, "0 horas antes"},
          {1, "1 hora antes"},
          {2, "2 horas antes"},
          {5, "5 horas antes"},
          {21, "21 horas antes"},
          {1000000, "1000000 horas antes"}}},
        {"jobsCreatejobscreenPhoneNumberCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsCreatejobscreenPhoneNumberCount(n); },
         {{0, "0 números"}, {1, "1 número"}, {2, "2 números"}, {1000000, "1000000 números"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "Nenhuma ferramenta encontrada"}, {1, "1 ferramenta"}, {5, "5 ferramentas"}}},
        // The counter reaches 0 at the limit, where "one" would say one is left.
        {"chatInputCharactersRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.chatInputCharactersRemaining(n); },
         {{0, "Restam 0 caracteres"}, {1, "Resta 1 carácter"}, {2, "Restam 2 caracteres"}}},
        {"recurrencePickerFreqDaily",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqDaily(n); },
         {{0, "A cada 0 dias"}, {1, "Diariamente"}, {2, "A cada 2 dias"}}},
        // Only an other text: 1 takes it too.
        {"calendarMoreItems",
         [](const AppLocalizations& c, qint64 n) { return c.calendarMoreItems(n); },
         {{0, "+0 mais"}, {1, "+1 mais"}, {7, "+7 mais"}}},
        // The one text shows the count itself.
        {"planChangeKeepNumbersConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.planChangeKeepNumbersConfirm(n); },
         {{0, "Manter 0 números"}, {1, "Manter 1 número"}, {2, "Manter 2 números"}}},
        // Plain digits although the English text groups them.
        {"profileBundleMonthlyCredits",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
         {{1, "1 créditos por mês"}, {1000000, "1000000 créditos por mês"}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1, "O seu 1 crédito comprado será perdido permanentemente. Isto não pode ser anulado."},
          {1500,
           "Os seus 1500 créditos comprados serão perdidos permanentemente. Isto não pode ser anulado."}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1, "Adicione pelo menos 1 destinatários para este modelo."},
          {1000000, "Adicione pelo menos 1.000.000 destinatários para este modelo."}}},
        // A frame around the counted part.
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{0, "Não pode adicionar mais números."},
          {1, "Pode adicionar mais 1 número."},
          {5, "Pode adicionar mais 5 números."}}},
    };
    // The catalogue is chosen here and not in the rows, so a lambda has to call through its
    // parameter c. One that used the global pt would compile as well, and would check the wrong
    // catalogue once its row was copied to the Brazilian table.
    expectRows(pt, rows);
}

// These messages do not fit a CountRow: they take two or more arguments, a selector word or a
// string that may be empty. jobsBulkImportDuplicateCount takes one count and is checked here at 1.
TEST(PortugueseCatalogue, MessagesWithTwoArgumentsSelectsAndBlanks) {
    // The number picks the plural form and the string is what gets shown, so the two must describe
    // the same amount. With 0 the noun is plural, as in the counted messages that spell the
    // number.
    EXPECT_EQ(pt.commonCreditsExact(0, QStringLiteral("0")), QStringLiteral("0 créditos"));
    EXPECT_EQ(pt.commonCreditsExact(1, QStringLiteral("1")), QStringLiteral("1 crédito"));
    // The full stops come from the string argument. The count 1000000 only chooses "créditos", so
    // a caller has to format the amount before the call.
    EXPECT_EQ(pt.commonCreditsExact(1000000, QStringLiteral("1.000.000")),
              QStringLiteral("1.000.000 créditos"));
    // An allowed count of 0 replaces the whole sentence, and the total of 5 is then not shown.
    // From 1 on both numbers appear, as in "1 de 5".
    EXPECT_EQ(pt.inboundAgentMcpToolsAllowedCount(0, 5), QStringLiteral("Nenhuma ferramenta permitida"));
    EXPECT_EQ(pt.inboundAgentMcpToolsAllowedCount(1, 5), QStringLiteral("Ferramentas permitidas: 1 de 5"));
    // Each number picks the form of its own noun: (1, 2) gives the singular "1 tarefa" next to the
    // plural "2 eventos". One shared plural choice would get one of them wrong.
    EXPECT_EQ(pt.notificationCallAnalysisBody(0, 0), QStringLiteral("0 tarefas, 0 eventos"));
    EXPECT_EQ(pt.notificationCallAnalysisBody(1, 2), QStringLiteral("1 tarefa, 2 eventos"));
    // The verb changes along with the noun: "1 crédito expira" but "0 créditos expiram". Both
    // belong inside the plural choice, not in a fixed frame around it.
    EXPECT_EQ(pt.planChangeCreditsExpireNow(1, QStringLiteral("1")),
              QStringLiteral("1 crédito expira agora"));
    EXPECT_EQ(pt.planChangeCreditsExpireNow(0, QStringLiteral("0")),
              QStringLiteral("0 créditos expiram agora"));
    // Here the message formats the numbers itself: 1234 and 5000 go in as integers and come out as
    // "1.234" and "5.000", unlike commonCreditsExact, which is handed a finished string.
    EXPECT_EQ(pt.profileCreditsRemaining(1234, 5000),
              QStringLiteral("Restam 1.234 de 5.000 créditos mensais"));
    EXPECT_EQ(pt.jobsBulkImportDuplicateCount(1), QStringLiteral("1 duplicado ignorado"));

    // The price is a finished string with its own decimal comma and currency sign. The messages
    // below must place it in the sentence unchanged.
    const QString price = QStringLiteral("9,99 €");
    // The first argument selects a wording and is not shown: "yearly" gives "por ano".
    EXPECT_EQ(pt.planChangeRenewsAt(QStringLiteral("yearly"), price),
              QStringLiteral("Renova-se por 9,99 € por ano até cancelar."));
    // Monthly is the fallback, not a key that must match: "monthly", an empty string and
    // "billing.monthly" all give the monthly wording. An unknown cadence therefore still yields a
    // whole sentence.
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("billing.monthly")}) {
        EXPECT_EQ(pt.planChangeRenewsAt(other, price),
                  QStringLiteral("Renova-se por 9,99 € por mês até cancelar."));
        EXPECT_EQ(pt.planChangeCadenceTitle(other), QStringLiteral("Mudar para faturação mensal?"));
    }
    // The title is given "billing.yearly" for its yearly wording, while planChangeRenewsAt above
    // is given plain "yearly". The two selectors are not spelled alike, so keep each message with
    // its own key.
    EXPECT_EQ(pt.planChangeCadenceTitle(QStringLiteral("billing.yearly")),
              QStringLiteral("Mudar para faturação anual?"));
    // "action" selects "tarefa", and the empty string falls through to "evento", so the event
    // wording is the default.
    EXPECT_EQ(pt.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("Eliminar tarefa?"));
    EXPECT_EQ(pt.actionItemTileDeleteItem(QString()), QStringLiteral("Eliminar evento?"));

    // An empty argument leaves the fixed text as it is, with the leading space in " (opcional)"
    // and the trailing one in "Às ". Trimming the result would break both lines.
    EXPECT_EQ(pt.jobsVariableOptionalLabel(QString()), QStringLiteral(" (opcional)"));
    EXPECT_EQ(pt.remindersScreenAtTimeLabel(QString()), QStringLiteral("Às "));
    // The arguments come as version, then date, but the sentence shows the date first. Both are
    // strings, so the compiler would not notice a swap; this text does.
    EXPECT_EQ(pt.manageConsentsAcceptedDetail(QStringLiteral("3"), QStringLiteral("1 de maio")),
              QStringLiteral("Aceite a 1 de maio · Versão 3"));
    // Three strings in a row can also be swapped without a compile error, so each has a different
    // value. The \n\n puts an empty line between the numbers and the cost.
    EXPECT_EQ(pt.phoneSmsConfirmBody(QStringLiteral("+351 1"), QStringLiteral("+351 2"), QStringLiteral("3")),
              QStringLiteral(
                  "De +351 1 para +351 2\n\nCusto estimado: 3. O valor final é confirmado depois do envio."));
}

TEST(BrazilianPortugueseCatalogue, CountedOverridesAtEveryKindOfCount) {
    // Where the number is shown, 0 takes the plural, as in "0 vagas"; "Excluir item" shows none
    // and keeps the singular at 0. Counts 5 and 21 read like 2, since Portuguese plurals do not
    // depend on the last digit. "h antes" is an abbreviation and stays the same at every count
    // listed.
    const std::vector<CountRow> rows = {
        // The count stands before the noun here.
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 dispositivos"},
          {1, "1 dispositivo"},
          {2, "2 dispositivos"},
          {5, "5 dispositivos"},
          {21, "21 dispositivos"},
          {1000000, "1000000 dispositivos"}}},
        {"dashboardActionsscreenDeletedItems",
         [](const AppLocalizations& c, qint64 n) { return c.dashboardActionsscreenDeletedItems(n); },
         {{0, "0 itens excluídos"},
          {1, "1 item excluído"},
          {2, "2 itens excluídos"},
          {1000000, "1000000 itens excluídos"}}},
        {"remindersHoursBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersHoursBefore(n); },
         {{0, "0 h antes"}, {1, "1 h antes"}, {2, "2 h antes"}, {21, "21 h antes"}}},
        {"chatInputCharactersRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.chatInputCharactersRemaining(n); },
         {{0, "Restam 0 caracteres"}, {1, "Resta 1 caractere"}, {2, "Restam 2 caracteres"}}},
        {"jobsLaunchCallMany",
         [](const AppLocalizations& c, qint64 n) { return c.jobsLaunchCallMany(n); },
         {{0, "Ligar para 0 destinatários"},
          {1, "Ligar para 1 destinatário"},
          {3, "Ligar para 3 destinatários"}}},
        {"planChangeProvisionBody",
         [](const AppLocalizations& c, qint64 n) { return c.planChangeProvisionBody(n); },
         {{0, "Seu novo plano inclui mais 0 vagas de número."},
          {1, "Seu novo plano inclui mais 1 vaga de número."},
          {2, "Seu novo plano inclui mais 2 vagas de número."}}},
        {"actionsBulkDeleteConfirm",
         [](const AppLocalizations& c, qint64 n) { return c.actionsBulkDeleteConfirm(n); },
         {{0, "Excluir item"}, {1, "Excluir item"}, {2, "Excluir itens"}}},
        // Inherited: the Portuguese text, grouped by the Brazilian number data.
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0 filtros ativos"}, {1, "1 filtro ativo"}, {1000000, "1.000.000 filtros ativos"}}},
        {"aiTextTooLong",
         [](const AppLocalizations& c, qint64 n) { return c.aiTextTooLong(n); },
         {{1000, "É longo demais para enviar. Reduza para até 1.000 caracteres."}}},
    };
    // Several keys are in the Portuguese table too, with other texts:
    // chatInputCharactersRemaining(1) ends in "caractere" here and in "carácter" there. Passing pt
    // by mistake would therefore fail.
    expectRows(ptBr, rows);
}

// Covers both outcomes of a lookup in the Brazilian catalogue: texts that differ from the
// Portuguese ones, then texts that are the same.
TEST(BrazilianPortugueseCatalogue, OverridesAndInheritedTexts) {
    // The name has an underscore, "pt_BR", not the hyphen of a language tag; code that compares
    // locale names has to use this spelling.
    EXPECT_EQ(ptBr.localeName(), QStringLiteral("pt_BR"));
    EXPECT_EQ(ptBr.authLoginWelcome(), QStringLiteral("Entre no Velquin"));
    EXPECT_EQ(ptBr.commonSave(), QStringLiteral("Salvar"));
    EXPECT_EQ(ptBr.planChangeCadenceTitle(QStringLiteral("monthly")),
              QStringLiteral("Mudar para cobrança mensal?"));
    // An empty cadence falls back to the monthly wording here as well, so the override has to keep
    // that default along with its own sentence.
    EXPECT_EQ(ptBr.planChangeRenewsAt(QString(), QStringLiteral("R$ 10")),
              QStringLiteral("Renova por R$ 10 por mês até você cancelar."));
    // An empty name leaves the curly quotes standing with nothing between them; the message does
    // not switch to another wording.
    EXPECT_EQ(ptBr.editCategoriesDeleteTitle(QString()), QStringLiteral("Excluir “”?"));
    // The same argument gives "5%" in Brazilian and "5 %" in European Portuguese. The sign and its
    // spacing belong to the text, so callers pass the bare number.
    EXPECT_EQ(ptBr.commonPercentValue(QStringLiteral("5")), QStringLiteral("5%"));
    EXPECT_EQ(pt.commonPercentValue(QStringLiteral("5")), QStringLiteral("5 %"));
    EXPECT_EQ(
        ptBr.dialogPurchasedCreditsBody(1),
        QStringLiteral("Seu 1 crédito comprado será perdido permanentemente. Isso não pode ser desfeito."));

    // Keys without an override answer exactly as Portuguese does.
    EXPECT_EQ(ptBr.chatAichatscreenMessageAi(), QStringLiteral("Mensagem para o seu assistente"));
    // Compared with pt and not with a literal: the Portuguese wording may change freely, but a
    // Brazilian text that differs from it makes this fail.
    EXPECT_EQ(ptBr.calendarTodaySemantics(QStringLiteral("3 de maio")),
              pt.calendarTodaySemantics(QStringLiteral("3 de maio")));
    EXPECT_EQ(ptBr.jobsToneFormal(), pt.jobsToneFormal());
    EXPECT_EQ(ptBr.commonCreditsExact(0, QStringLiteral("0")), QStringLiteral("0 créditos"));
    EXPECT_EQ(ptBr.stripeFirstMonthRate(QStringLiteral("US$ 5")), QStringLiteral("US$ 5/mês"));
}

// Keys without a Brazilian text of their own would read European; the Brazilian class
// answers them itself, and the Portuguese class keeps its wording.
TEST(BrazilianPortugueseCatalogue, OwnTextsWhereThePortugueseReadsEuropean) {
    // Each entry pairs a message with its European text first and its Brazilian text second. The
    // member type takes no arguments, so messages with parameters cannot go in this table.
    const std::vector<std::pair<QString (AppLocalizations::*)() const, std::pair<const char*, const char*>>>
        rows = {
            {&AppLocalizations::commonDelete, {"Eliminar", "Excluir"}},
            {&AppLocalizations::authResetConfirmPassword,
             {"Confirmar nova palavra-passe", "Confirmar nova senha"}},
            {&AppLocalizations::settingsChangepasswordscreenChangePassword,
             {"Alterar palavra-passe", "Alterar senha"}},
            {&AppLocalizations::settingsVoicemailsettingsscreenSaveGreeting,
             {"Guardar saudação", "Salvar saudação"}},
            {&AppLocalizations::onboardingVoicemailSavedSuccess, {"Saudação guardada", "Saudação salva"}},
            {&AppLocalizations::jobsSubmissionCheckStatus, {"Verificar estado", "Verificar status"}},
            {&AppLocalizations::targetStatusInProgress, {"A ligar", "Ligando"}},
            {&AppLocalizations::phoneContactsviewSearchContacts,
             {"Pesquisar contactos", "Pesquisar contatos"}},
            {&AppLocalizations::voiceClipNoSound,
             {"Não foi gravado nenhum som. Verifique o microfone e grave novamente.",
              "Nenhum som foi gravado. Verifique seu microfone e grave de novo."}},
            {&AppLocalizations::authSignupSignInLink, {"Iniciar sessão", "Entrar"}},
        };
    // The brackets around pt.*member are needed because a call binds tighter than the .* operator.
    // EXPECT_EQ carries on after a mismatch, so one wrong text does not hide the rows after it.
    for (const auto& [member, texts] : rows) {
        EXPECT_EQ((pt.*member)(), QString::fromUtf8(texts.first));
        EXPECT_EQ((ptBr.*member)(), QString::fromUtf8(texts.second));
    }
    // Only the Brazilian side is checked from here on. The first two messages take an argument and
    // could not be stored in the table above.
    EXPECT_EQ(ptBr.jobsDetailCreatedOn(QStringLiteral("3 de maio")), QStringLiteral("Criada em 3 de maio"));
    EXPECT_EQ(ptBr.integrationsScreenProviderConnected(QStringLiteral("Google")),
              QStringLiteral("Google conectado"));
    EXPECT_EQ(ptBr.authErrorUnavailable(),
              QStringLiteral("O login está temporariamente indisponível. Tente mais tarde."));
}

} // namespace
} // namespace velquin
