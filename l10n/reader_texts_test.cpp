#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace velquin {
namespace {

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
    expectRows(ptBr, {{"profileAddMoreNumbers",
                       [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
                       {{0, "Você não pode adicionar mais números."},
                        {1, "Você pode adicionar mais 1 número."},
                        {2, "Você pode adicionar mais 2 números."}}}});
    EXPECT_EQ(ko.planChangeCreditsExpireNow(5, QStringLiteral("5")),
              QStringLiteral("크레딧 5개가 지금 만료됩니다"));
}

// Plain texts that named the wrong thing or read as a calque, as a reader now meets them.
TEST(ReaderTexts, TextsNameWhatTheyMean) {
    const AppLocalizations fr = AppLocalizationsFr();
    const AppLocalizations nl = AppLocalizationsNl();
    const AppLocalizations pl = AppLocalizationsPl();
    const AppLocalizations tr = AppLocalizationsTr();
    const AppLocalizations ja = AppLocalizationsJa();
    const AppLocalizations de = AppLocalizationsDe();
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
        // The plan tab speaks Sie in every notice.
        {de.profilePlanChangeScheduledToast(), "Änderung zum Ende Ihres Abrechnungszeitraums geplant."},
        {de.jobsClearTemplateConfirm(), "Ohne Vorlage beginnen"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.text, QString::fromUtf8(r.expected));
}

// Every Chinese user gets zh_Hans: its texts and the inherited ones use one term per thing.
TEST(ReaderTexts, SimplifiedChineseKeepsOneTermWithItsBase) {
    EXPECT_EQ(zhHans.authMfaBackupCodeField(), zh.authMfaBackupCodeField());
    EXPECT_EQ(zhHans.authMfaSwitchToBackup(), zh.authMfaSwitchToBackup());
    EXPECT_EQ(zhHans.authResetCodeField(), QStringLiteral("重置码"));
    EXPECT_EQ(zhHans.billingPaymentMethodsTitle(), QStringLiteral("支付方式"));
    EXPECT_EQ(zhHans.billingPaymentMethodsLoadFailed(), QStringLiteral("无法加载支付方式"));
    EXPECT_EQ(zhHans.billingScheduledChange(), QStringLiteral("已安排的更改"));
    EXPECT_EQ(zhHans.securityEventEmailChanged(), QStringLiteral("邮箱地址已更改"));
    EXPECT_EQ(zhHans.developerRevokeButton(), QStringLiteral("撤销"));
    EXPECT_EQ(zhHans.voiceRecognitionPurpose(), QStringLiteral("在你的转录中标注哪位说话人是你。"));
    EXPECT_EQ(zhHans.profileTabPlan(), QStringLiteral("方案"));
    EXPECT_EQ(zhHans.profilePlanCurrentPlan(), QStringLiteral("当前方案"));
}

} // namespace
} // namespace velquin
