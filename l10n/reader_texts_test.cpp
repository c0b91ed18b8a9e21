/*
 * Pins texts in many languages at the places where a wrong form or a wrong term would mislead a
 * reader. Counted texts go through expectRows with tables of counts, while plain texts are
 * collected in arrays of actual and expected strings and compared in a loop. Another table keeps
 * the wording for an unanswered question apart from that for an unanswered call. The last test
 * holds the zh_Hans catalogue to the same terms as zh, partly by comparing the two directly.
 * Catalogues used by several tests are const objects at namespace scope; others are built where
 * they are needed.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquin {
namespace {

// Arabic has separate forms for one, two, few (3–10), many (11–99) and the rest, chosen by the
// last two digits above 2, so its rows need more counts than the other languages here.
const AppLocalizations ar = AppLocalizationsAr();
const AppLocalizations pt = AppLocalizationsPt();
const AppLocalizations ptBr = AppLocalizationsPtBr();
const AppLocalizations ko = AppLocalizationsKo();
const AppLocalizations zh = AppLocalizationsZh();
const AppLocalizations zhHans = AppLocalizationsZhHans();

// Counted texts where a reader met the wrong form: the Arabic dual at 2 and the
// counted noun after 3–10, 11–99 and whole hundreds; "mais" before the Portuguese
// count, and no count at all where nothing more can be added.
TEST(ReaderTexts, CountedTextsAtTheCountsThatTookTheWrongForm) {
    // At 1 and 2 the noun alone carries the number, with no digit: 2 gives "رقمان". 3 takes the
    // plural noun, 11 the singular with its accusative ending, and 101 the bare singular, because
    // 101 leaves 1 after the hundreds and belongs to none of the smaller groups. In the same way
    // 4000 and 500 leave 0 and take the bare noun, while 22, 30 and 50 fall in 11–99. Digit
    // grouping depends on the message: 4000 is "4000" in integrationToolsInstructionsTooLong and
    // "4,000" in aiTextTooLong.
    expectRows(ar,
               {{"jobsCreatejobscreenPhoneNumberCount",
                 [](const AppLocalizations& c, qint64 n) { return c.jobsCreatejobscreenPhoneNumberCount(n); },
                 {{1, "رقم واحد"}, {2, "رقمان"}, {3, "3 أرقام"}, {11, "11 رقمًا"}, {101, "101 رقم"}}},
                {"integrationToolsInstructionsTooLong",
                 [](const AppLocalizations& c, qint64 n) { return c.integrationToolsInstructionsTooLong(n); },
                 {{2, "يمكن أن يبلغ مجموع تعليماتك حرفين كحد أقصى. اختصر بعضها."},
                  {22, "يمكن أن يبلغ مجموع تعليماتك 22 حرفًا كحد أقصى. اختصر بعضها."},
                  {4000, "يمكن أن يبلغ مجموع تعليماتك 4000 حرف كحد أقصى. اختصر بعضها."}}},
                {"developerNewKeyExpiryCustomDays",
                 [](const AppLocalizations& c, qint64 n) { return c.developerNewKeyExpiryCustomDays(n); },
                 {{2, "يومان"}, {7, "7 أيام"}, {30, "30 يوماً"}, {100, "100 يوم"}}},
                {"aiTextTooLong",
                 [](const AppLocalizations& c, qint64 n) { return c.aiTextTooLong(n); },
                 {{4000, "هذا النص أطول من أن يُرسل. اختصره إلى 4,000 حرف أو أقل."},
                  {50, "هذا النص أطول من أن يُرسل. اختصره إلى 50 حرفًا أو أقل."}}},
                {"profileBundleMonthlyCredits",
                 [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
                 {{5, "5 أرصدة شهريًا"}, {500, "500 رصيد شهريًا"}}}});
    // 0 has a sentence of its own that says nothing can be added, with no number in it. 1 and 2
    // share the frame "Você pode adicionar mais … " and differ in the noun, "número" or "números".
    expectRows(ptBr, {{"profileAddMoreNumbers",
                       [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
                       {{0, "Você não pode adicionar mais números."},
                        {1, "Você pode adicionar mais 1 número."},
                        {2, "Você pode adicionar mais 2 números."}}}});
    // Korean nouns do not change with the number, so the count stands with the counter 개 after the
    // noun: 5 gives "5개". The string argument supplies the digits to show.
    EXPECT_EQ(ko.planChangeCreditsExpireNow(5, QStringLiteral("5")),
              QStringLiteral("크레딧 5개가 지금 만료됩니다"));
}

// Plain texts that named the wrong thing or read as a calque, as a reader now meets them.
TEST(ReaderTexts, TextsNameWhatTheyMean) {
    // Built inside the test because no other test in this file shares these objects; the
    // catalogues at the top serve more than one check.
    const AppLocalizations fr = AppLocalizationsFr();
    const AppLocalizations nl = AppLocalizationsNl();
    const AppLocalizations pl = AppLocalizationsPl();
    const AppLocalizations tr = AppLocalizationsTr();
    const AppLocalizations ja = AppLocalizationsJa();
    const AppLocalizations de = AppLocalizationsDe();
    // The text is the finished result of a call, not a pointer to the message, so rows can mix
    // messages with no argument, a count, a name or a date. It also lets a row use any catalogue,
    // even a temporary one as for Spanish, since the QString outlives it. All the calls are made
    // while the array is filled, before the first comparison.
    const struct {
        QString text;
        const char* expected;
    } rows[] = {
        // A passkey is never a password.
        {fr.passkeyErrorAlreadyRegistered(),
         "Une clé d’accès est déjà enregistrée pour ce compte sur cet appareil."},
        {ptBr.passkeyErrorAlreadyRegistered(),
         "Já existe uma chave de acesso registrada para esta conta neste dispositivo."},
        {nl.passkeyErrorDeviceNotSupported(), "Dit apparaat ondersteunt geen passkeys."},
        {zh.passkeyErrorDeviceNotSupported(), "此设备不支持通行密钥。"},
        // Brazilian recurso is masculine.
        {ptBr.planChangeFeaturesNow(), "Os recursos do plano mudam agora."},
        {ptBr.prepaidPaymentReviewRequired(),
         "Os recursos pagos estão suspensos enquanto um pagamento da sua conta está em análise."},
        {ptBr.jobsFilterFailed(), "Com falha"},
        {ar.workflowNotConfirmedTitle(), "لم يتم تأكيد الإعداد بعد"},
        {ar.buildYourWorkflows(), "عمليات سير العمل لديك"},
        {fr.onboardingVoiceRecognitionSubtitle(),
         "Velquin s’en sert pour vous reconnaître parmi les interlocuteurs de vos transcriptions."},
        {pl.billingSwitchingToOn(QStringLiteral("Start"), QStringLiteral("13 sty 2027")),
         "Zmiana na Start nastąpi 13 sty 2027."},
        {pl.prepaidQuoteReceptionist(), "Szacowany koszt połączenia testowego"},
        {tr.numberReleasePending(), "Numara bırakılıyor. Bu numara için arama kapalı."},
        {tr.profileTabPlan(), "Plan"},
        {ja.billingSwitchingToOn(QStringLiteral("Pro"), QStringLiteral("1月13日")),
         "1月13日にProへ切り替えます。"},
        {ko.authMfaSwitchToBackup(), "백업 코드 사용"},
        {pt.profileAddMoreNumbers(0), "Não pode adicionar mais números."},
        // Brazilian texts without the European residues of their base.
        {ptBr.avatarPickerTakePhoto(), "Tirar foto"},
        {ptBr.settingsIntegrationsscreenGoogleAccountDisconnected(), "Conta Google desconectada"},
        {ptBr.integrationToolsStatusOff(), "Esta integração está desativada."},
        {ptBr.regulatoryRecoveryTitle(), "Seu envio de documentos"},
        {ptBr.conversationTypeSmsReceived(), "SMS recebido"},
        {ptBr.targetStatusFailed(), "Com falha"},
        {ptBr.notificationJobFailedTitle(), "Falha na missão de chamada"},
        {ptBr.inboundAgentPreviewReadyBody(),
         "A ligação de teste acontece no app. Não é preciso número de telefone."},
        {ptBr.developerScopeWriteCallsShort(), "Fazer e atender ligações"},
        {ptBr.inboundAgentRoutingRingFirst(), "Tocar no meu telefone primeiro, depois a IA"},
        // Ringing the user, not touching them; calling whom.
        {pt.inboundAgentRoutingWhitelistLabel(), "Ligar-me sempre"},
        {pt.prepaidCallRefusedPeerBusy(), "A pessoa ou o número para quem está a ligar não pode atender de "
                                          "momento. Tente novamente mais tarde."},
        {fr.integrationsScreenDisconnectTitle(QStringLiteral("Google")), "Déconnecter Google ?"},
        {pl.prepaidQuoteDraftFirstRecipient(QStringLiteral("Anna")),
         "Szacowany koszt wersji roboczej tylko dla pierwszego połączenia, do Anna."},
        {pl.settingsLanguageSystemDefault(), "Język systemu"},
        {de.billingCancelledBannerBody(QStringLiteral("13. Januar 2027")),
         "Ihr Tarif ist gekündigt. Sie behalten den Zugriff bis zum 13. Januar 2027."},
        {pl.dashboardCalendareventdetailsheetActorPersonal(), "Sprawy osobiste"},
        {de.inboundAgentConstraintsMaxDurationHint(), "Leer lassen, um kein Limit festzulegen."},
        {AppLocalizationsEs().regulatoryRecoveryComplete(),
         "Este envío tiene un resultado confirmado; márcalo como visto para ver el estado actual de tu "
         "revisión. "
         "No significa que se haya comprado un número ni que se hayan aprobado los documentos."},
        {ar.inboundAgentRoutingNoAnswerSeconds(), "مدة رنين هاتفي (بالثواني)"},
        {ja.billingCancelledBannerBody(QStringLiteral("2026年3月5日")),
         "プランは解約されました。2026年3月5日まで引き続き利用できます。"},
        {ar.profileBundleNameStarter(), "«البداية»"},
        {ar.integrationToolsStatusOff(), "هذا التكامل متوقف."},
        {nl.calendarEventAddAction(), "Afspraak toevoegen"},
        {zhHans.numberScheduledReleaseAt(QStringLiteral("2027年1月13日")), "将于2027年1月13日释放"},
        {zhHans.mcpServerToolCount(0), "未找到工具"},
        {ja.profileBundleDevices(1), "1 台のデバイス"},
        {ja.recordingOptOutOptedOutOn(QStringLiteral("2026年3月5日")), "2026年3月5日に拒否"},
        {ja.mcpMarketplaceApiKey(), "API キー"},
        {ja.targetStatusPending(), "発信前"},
        {ko.targetStatusPending(), "발신 전"},
        // The plan tab speaks Sie in every notice.
        {de.profilePlanChangeScheduledToast(), "Änderung zum Ende Ihres Abrechnungszeitraums geplant."},
        {de.jobsClearTemplateConfirm(), "Ohne Vorlage beginnen"},
    };
    // The expected texts are narrow strings with accents and non-Latin letters, so they are
    // decoded as UTF-8 before comparing. A row carries no locale name: a failure is found by its
    // two texts, and the loop goes on to the remaining rows.
    for (const auto& r : rows)
        EXPECT_EQ(r.text, QString::fromUtf8(r.expected));
}

// Under a question the AI asked, an empty response is no answer to the question; a call that
// nobody picked up is a dial outcome. The two read apart in every language that had them swapped.
TEST(ReaderTexts, AnUnansweredQuestionIsNotAnUnansweredCall) {
    // One row per language, with the question's wording before the call's. Spanish, for example,
    // has "Sin respuesta" for the question and "No contestada" for the call. Swapping the two
    // strings of a row would bring back the mix-up this test guards against, so the order of the
    // fields matters.
    const struct {
        AppLocalizations catalogue;
        const char* question;
        const char* call;
    } rows[] = {
        {AppLocalizationsPl(), "Brak odpowiedzi", "Nie odebrano"},
        {AppLocalizationsPt(), "Sem resposta", "Não atendida"},
        {AppLocalizationsPtBr(), "Sem resposta", "Não atendida"},
        {AppLocalizationsZh(), "未回答", "无人接听"},
        {AppLocalizationsZhHans(), "未回答", "无人接听"},
        {AppLocalizationsJa(), "未回答", "応答なし"},
        {AppLocalizationsKo(), "답변 없음", "응답 없음"},
        {AppLocalizationsAr(), "بلا إجابة", "لم يتم الرد"},
        {AppLocalizationsTr(), "Yanıt yok", "Yanıtlanmadı"},
        {AppLocalizationsEs(), "Sin respuesta", "No contestada"},
        {AppLocalizationsNl(), "Geen antwoord", "Niet beantwoord"},
        {AppLocalizationsDe(), "Nicht beantwortet", "Nicht angenommen"},
    };
    for (const auto& r : rows) {
        // Added to the failure message, because the same check runs for every row and would not
        // otherwise say which language failed. It is a std::string because GoogleTest can print
        // that directly.
        const std::string locale = r.catalogue.localeName().toStdString();
        // The wording for a question without an answer: it belongs to the results of a job, not to
        // the state of its call.
        EXPECT_EQ(r.catalogue.jobsResultNotAnswered(), QString::fromUtf8(r.question)) << locale;
        // This message must give the call wording, although its name contains "Question". Go by
        // the expected text when choosing between the two keys.
        EXPECT_EQ(r.catalogue.jobsJobdetailscreenQuestionNoAnswer(), QString::fromUtf8(r.call)) << locale;
        // The question's text is never the missed-call status of the call history.
        EXPECT_NE(r.catalogue.jobsResultNotAnswered(), r.catalogue.callHistoryStatusMissed()) << locale;
    }
    // The yes and no counts of a yes/no question count answers, not an absence.
    EXPECT_EQ(AppLocalizationsIt().jobsAggregatedNoCount(3), QStringLiteral("No 3"));
    // Polish puts a colon between the word and the number, "Nie: 3", where Italian has "No 3". The
    // separator is part of each translation, so callers must not add one.
    EXPECT_EQ(AppLocalizationsPl().jobsAggregatedNoCount(3), QStringLiteral("Nie: 3"));
    EXPECT_EQ(AppLocalizationsPl().jobsAggregatedYesCount(3), QStringLiteral("Tak: 3"));
    // "+ N more" under the aggregated answers counts in the plural.
    EXPECT_EQ(AppLocalizationsIt().jobsAggregatedMoreEntries(3), QStringLiteral("+ 3 altri"));
    // Korean attaches the counter 개 to the number and puts the word for "more" last, so the text
    // cannot be built by joining a number to a fixed ending.
    EXPECT_EQ(AppLocalizationsKo().jobsAggregatedMoreEntries(3), QStringLiteral("+ 3개 더"));
}

// Every Chinese user gets zh_Hans: its texts and the inherited ones use one term per thing.
TEST(ReaderTexts, SimplifiedChineseKeepsOneTermWithItsBase) {
    // These two compare the catalogues with each other and name no wording. They hold when both
    // change together and fail when only one does.
    EXPECT_EQ(zhHans.authMfaBackupCodeField(), zh.authMfaBackupCodeField());
    EXPECT_EQ(zhHans.authMfaSwitchToBackup(), zh.authMfaSwitchToBackup());
    // From here the wording itself is fixed, so a change made to both catalogues alike would still
    // be noticed.
    EXPECT_EQ(zhHans.authResetCodeField(), QStringLiteral("重置码"));
    EXPECT_EQ(zhHans.billingPaymentMethodsTitle(), QStringLiteral("支付方式"));
    // Repeats the term 支付方式 from the title above, so the error names the same thing as the
    // heading. A new term has to go into both.
    EXPECT_EQ(zhHans.billingPaymentMethodsLoadFailed(), QStringLiteral("无法加载支付方式"));
    EXPECT_EQ(zhHans.billingScheduledChange(), QStringLiteral("已安排的更改"));
    EXPECT_EQ(zhHans.securityEventEmailChanged(), QStringLiteral("邮箱地址已更改"));
    EXPECT_EQ(zhHans.developerRevokeButton(), QStringLiteral("撤销"));
    EXPECT_EQ(zhHans.voiceRecognitionPurpose(), QStringLiteral("在你的转录中标注哪位说话人是你。"));
    // The tab and the label below share the word 方案: "方案" and "当前方案". Changing one alone would
    // give the plan two names.
    EXPECT_EQ(zhHans.profileTabPlan(), QStringLiteral("方案"));
    EXPECT_EQ(zhHans.profilePlanCurrentPlan(), QStringLiteral("当前方案"));
}

} // namespace
} // namespace velquin
