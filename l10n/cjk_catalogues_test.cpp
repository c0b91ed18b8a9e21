/*
 * Checks the Japanese, Chinese, Simplified Chinese and Korean catalogues against written-out
 * translations. Counted messages go through tables of counts and expected texts that expectRows
 * renders and compares; other tests call message methods directly to check argument order, select
 * values, blank arguments and chosen terms. Four constant catalogues are shared by the tests. The
 * Chinese count table runs against both Chinese catalogues, and one Korean test also searches the
 * raw pattern of every key.
 */
#include "l10n/app_localizations.h"
#include "l10n/catalogue_count_rows_test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velquin {
namespace {

const AppLocalizations ja = AppLocalizationsJa();
const AppLocalizations zh = AppLocalizationsZh();
// An object of its own, so inherited texts are read through it in the same way as its overrides.
const AppLocalizations zhHans = AppLocalizationsZhHans();
const AppLocalizations ko = AppLocalizationsKo();

// Japanese knows only "other": a count of 1 takes a one text only where the catalogue
// gives that exact form, and every other count, 0 included, takes the other text.
TEST(JapaneseCatalogue, CountedMessagesAtEveryKindOfCount) {
    // Each lambda captures nothing, which lets it convert to the plain function pointer in
    // CountRow. In the weekly row 1 gives the exact text 毎週, while 0, 2 and 21 put their digits
    // before 週間ごと; 21 shows that a number ending in 1 is not treated as 1. A count of 1000000
    // shows whether a message groups its digits: the device count stays 1000000, the minimum
    // recipients become 1,000,000.
    const std::vector<CountRow> rows = {
        {"profileBundleDevices",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleDevices(n); },
         {{0, "0 台のデバイス"},
          {1, "1 台のデバイス"},
          {2, "2 台のデバイス"},
          {5, "5 台のデバイス"},
          {21, "21 台のデバイス"},
          {1000000, "1000000 台のデバイス"}}},
        // No exact form for 1: the digit 1 goes into the other text.
        {"integrationToolsFromCount",
         [](const AppLocalizations& c, qint64 n) { return c.integrationToolsFromCount(n); },
         {{0, "0 件の連携のツール"},
          {1, "1 件の連携のツール"},
          {2, "2 件の連携のツール"},
          {1000000, "1000000 件の連携のツール"}}},
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 件のメッセージ"}, {1, "1 件のメッセージ"}, {21, "21 件のメッセージ"}}},
        {"actionsScreenBulkDeleteTitle",
         [](const AppLocalizations& c, qint64 n) { return c.actionsScreenBulkDeleteTitle(n); },
         {{0, "0件を削除しますか？"}, {1, "1件を削除しますか？"}, {5, "5件を削除しますか？"}}},
        {"recurrencePickerFreqWeekly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqWeekly(n); },
         {{0, "0週間ごと"}, {1, "毎週"}, {2, "2週間ごと"}, {21, "21週間ごと"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "残り最後の番号枠を使用します。"}, {3, "残り3件の番号枠のうち1件を使用します。"}}},
        {"remindersDaysBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersDaysBefore(n); },
         {{0, "0 日前"}, {1, "1 日前"}, {2, "2 日前"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "残り 0 個"}, {1, "残り 1 個"}, {10, "残り 10 個"}}},
        // Grouped with a comma; no plural choice.
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1, "このテンプレートには発信先を 1 件以上追加してください。"},
          {1000000, "このテンプレートには発信先を 1,000,000 件以上追加してください。"}}},
        {"bottomBarFiltersOn",
         [](const AppLocalizations& c, qint64 n) { return c.bottomBarFiltersOn(n); },
         {{0, "0件のフィルタを適用中"}, {1, "1件のフィルタを適用中"}, {1200, "1,200件のフィルタを適用中"}}},
        // Plain digits although the English groups them.
        {"profileBundleMonthlyCredits",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
         {{1000000, "月 1000000 クレジット"}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1500, "購入したクレジット 1500 が完全に失われます。この操作は取り消せません。"}}},
        // The fixed sentence joins the chosen form without a space.
        {"authDeviceChallengePlanLimit",
         [](const AppLocalizations& c, qint64 n) { return c.authDeviceChallengePlanLimit(n); },
         {{1, "現在のプランでは1台のアクティブデバイスをご利用いただけます。確認後、ここで Velquin "
              "を使うにはデバイスを 1 台削除してください。"},
          {3, "現在のプランでは3台のアクティブデバイスをご利用いただけます。確認後、ここで Velquin "
              "を使うにはデバイスを 1 台削除してください。"}}},
    };
    expectRows(ja, rows);
}

TEST(JapaneseCatalogue, ArgumentOrderSelectsAndBlanks) {
    EXPECT_EQ(ja.localeName(), QStringLiteral("ja"));
    EXPECT_EQ(ja.commonCreditsExact(1, QStringLiteral("1")), QStringLiteral("1 クレジット"));
    // The sentence names the second argument first: the usual price of $12, then the price of $9.
    // Different values make a swap visible.
    EXPECT_EQ(ja.stripeSwitchPrice(QStringLiteral("$9"), QStringLiteral("$12")),
              QStringLiteral("税抜価格は通常$12のところ$9です。"));
    EXPECT_EQ(ja.devicesScreenActiveCount(QStringLiteral("2"), QStringLiteral("5")),
              QStringLiteral("5 台中 2 台を使用中"));
    EXPECT_EQ(
        ja.authProviderLinkPrompt(QStringLiteral("a@b.jp"), QStringLiteral("Google")),
        QStringLiteral("Google でのログインを追加するには、既存の方法で a@b.jp にログインしてください。"));
    // Remaining credits come first in the call but last in the text: 1500 and 20000 are printed as
    // 20,000 and then 1,500, both grouped.
    EXPECT_EQ(ja.profileCreditsRemaining(1500, 20000),
              QStringLiteral("月間クレジット 20,000 のうち残り 1,500"));
    // A count of 0 replaces the number with a sentence of its own, while 2 prints 2件. The call
    // analysis text below has no such case and prints 0 件 for both of its counts.
    EXPECT_EQ(ja.calendarDaySemantics(QStringLiteral("5月3日"), 0),
              QStringLiteral("5月3日、予定はありません。"));
    EXPECT_EQ(ja.calendarDaySemantics(QStringLiteral("5月3日"), 2), QStringLiteral("5月3日、2件"));
    EXPECT_EQ(ja.notificationCallAnalysisBody(0, 0), QStringLiteral("アクションアイテム 0 件、予定 0 件"));
    EXPECT_EQ(ja.jobsBulkImportDuplicateCount(1), QStringLiteral("重複 1 件をスキップしました"));

    EXPECT_EQ(ja.actionItemTileDeleteItem(QStringLiteral("action")),
              QStringLiteral("アクションアイテムを削除しますか？"));
    EXPECT_EQ(ja.actionItemTileDeleteItem(QString()), QStringLiteral("イベントを削除しますか？"));
    EXPECT_EQ(ja.planChangeRenewsAt(QStringLiteral("yearly"), QStringLiteral("$99")),
              QStringLiteral("解約するまで年額 $99 で更新されます。"));
    // Selection is an exact, case-sensitive match: YEARLY is not yearly and falls back to the
    // monthly text, as an empty string does.
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("YEARLY")}) {
        EXPECT_EQ(ja.planChangeCadenceTitle(other), QStringLiteral("月額請求に切り替えますか？"));
        EXPECT_EQ(ja.planRenewalNotice(other),
                  QStringLiteral("プランは、解約するまで表示の価格で毎月自動更新されます。"));
    }
    // A blank argument drops out and the fixed text around it stays: 月額 keeps its trailing space,
    // so the result is not trimmed, and the quotation marks of the delete title close on nothing.
    EXPECT_EQ(ja.jobsVariableOptionalLabel(QString()), QStringLiteral("（任意）"));
    EXPECT_EQ(ja.profileChangePlanMonthlyPrice(QString()), QStringLiteral("月額 "));
    EXPECT_EQ(ja.editCategoriesDeleteTitle(QString()), QStringLiteral("「」を削除しますか？"));
    // The caller supplies the whole cost text; 3 appears without a unit because the message adds
    // none.
    EXPECT_EQ(ja.phoneSmsConfirmBody(QStringLiteral("+81 1"), QStringLiteral("+81 2"), QStringLiteral("3")),
              QStringLiteral("送信元 +81 1 → 宛先 +81 2\n\n推定料金：3。最終的な料金は送信後に確定します。"));
    EXPECT_EQ(ja.stripeFirstYearRate(QStringLiteral("$30")), QStringLiteral("$30/年"));
}

// Chinese, like Japanese, has only "other"; the Simplified variant inherits every
// counted message and uses the same rules.
TEST(ChineseCatalogue, CountedMessagesAtEveryKindOfCount) {
    // Some rows have exact forms: 每天 for a daily repeat of 1, 未找到工具 for 0 tools. Others just print
    // the digit, so 1 gives 删除 1 项？. The slots row has no digit at 1, where it speaks of the last
    // slot, and at 3 prints the count beside a fixed 1.
    const std::vector<CountRow> rows = {
        {"actionsScreenBulkDeleteTitle",
         [](const AppLocalizations& c, qint64 n) { return c.actionsScreenBulkDeleteTitle(n); },
         {{0, "删除 0 项？"},
          {1, "删除 1 项？"},
          {2, "删除 2 项？"},
          {5, "删除 5 项？"},
          {21, "删除 21 项？"},
          {1000000, "删除 1000000 项？"}}},
        {"commonMessageCount",
         [](const AppLocalizations& c, qint64 n) { return c.commonMessageCount(n); },
         {{0, "0 条消息"}, {1, "1 条消息"}, {2, "2 条消息"}, {1000000, "1000000 条消息"}}},
        {"recurrencePickerFreqDaily",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqDaily(n); },
         {{0, "每 0 天"}, {1, "每天"}, {2, "每 2 天"}, {21, "每 21 天"}}},
        {"recurrencePickerIntervalDays",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerIntervalDays(n); },
         {{0, "0 天"}, {1, "1 天"}, {5, "5 天"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "未找到工具"}, {1, "1 个工具"}, {5, "5 个工具"}}},
        {"mfaSettingsBackupCodesRemaining",
         [](const AppLocalizations& c, qint64 n) { return c.mfaSettingsBackupCodesRemaining(n); },
         {{0, "剩余 0 个"}, {1, "剩余 1 个"}, {10, "剩余 10 个"}}},
        {"selectNumberConfirmSlots",
         [](const AppLocalizations& c, qint64 n) { return c.selectNumberConfirmSlots(n); },
         {{1, "这将占用您最后一个剩余号码名额。"}, {3, "这将占用您剩余 3 个号码名额中的 1 个。"}}},
        {"jobsMinimumRecipients",
         [](const AppLocalizations& c, qint64 n) { return c.jobsMinimumRecipients(n); },
         {{1, "使用此模板至少需要 1 个呼叫对象。"}, {1000000, "使用此模板至少需要 1,000,000 个呼叫对象。"}}},
        {"profileBundleMonthlyCredits",
         [](const AppLocalizations& c, qint64 n) { return c.profileBundleMonthlyCredits(n); },
         {{1000000, "每月 1000000 积分"}}},
        {"profileAddMoreNumbers",
         [](const AppLocalizations& c, qint64 n) { return c.profileAddMoreNumbers(n); },
         {{0, "您无法再添加号码。"}, {1, "您还可以添加 1 个号码。"}, {4, "您还可以添加 4 个号码。"}}},
        {"workflowActivationQuote",
         [](const AppLocalizations& c, qint64 n) { return c.workflowActivationQuote(n); },
         {{1000, "请至少保留 1,000 个可用积分，才能以此配置接听来电。每通电话单独计费。"}}},
    };
    // The same rows run against both catalogues, so a Simplified override of one of these messages
    // would have to give the same text to pass.
    expectRows(zh, rows);
    expectRows(zhHans, rows);
}

TEST(ChineseCatalogue, ArgumentOrderSelectsAndBlanks) {
    // The count 7 appears nowhere in the result; the printed amount is the string argument.
    EXPECT_EQ(zh.commonCreditsExact(7, QStringLiteral("1,000")), QStringLiteral("1,000 积分"));
    EXPECT_EQ(zh.stripeSwitchPrice(QStringLiteral("$9"), QStringLiteral("$12")),
              QStringLiteral("税前优惠价为 $9，原价为 $12。"));
    // The search term is the first argument and the month the second, but the month opens the
    // sentence.
    EXPECT_EQ(zh.calendarSearchNoResults(QStringLiteral("牙医"), QStringLiteral("五月")),
              QStringLiteral("五月没有“牙医”的结果"));
    EXPECT_EQ(zh.profileCreditsRemaining(1500, 20000), QStringLiteral("每月 20,000 积分，剩余 1,500"));
    EXPECT_EQ(zh.calendarDaySemantics(QStringLiteral("5月3日"), 0), QStringLiteral("5月3日，没有安排。"));
    EXPECT_EQ(zh.notificationCallAnalysisBody(0, 3), QStringLiteral("0 个任务，3 个日程"));
    EXPECT_EQ(zh.jobsBulkImportDuplicateCount(1), QStringLiteral("已跳过 1 个重复号码"));
    EXPECT_EQ(zh.planChangeCadenceTitle(QStringLiteral("yearly")), QStringLiteral("切换为按年计费？"));
    for (const QString& other : {QStringLiteral("monthly"), QString(), QStringLiteral("YEARLY")})
        EXPECT_EQ(zh.planChangeRenewsAt(other, QStringLiteral("$5")),
                  QStringLiteral("按每月 $5 续订，直到你取消。"));
    EXPECT_EQ(zh.actionItemTileDeleteItem(QStringLiteral("action")), QStringLiteral("删除任务？"));
    // Whether a blank argument leaves a trailing space depends on the message: 已连接 keeps one,
    // while 查看 below does not.
    EXPECT_EQ(zh.integrationsScreenProviderConnected(QString()), QStringLiteral("已连接 "));
    EXPECT_EQ(zh.editCategoriesDeleteTitle(QString()), QStringLiteral("删除“”？"));
    EXPECT_EQ(zh.legalConsentViewDocument(QString()), QStringLiteral("查看"));
}

TEST(SimplifiedChineseCatalogue, OverridesAndInheritedTexts) {
    EXPECT_EQ(zhHans.localeName(), QStringLiteral("zh_Hans"));
    // The pairs read one key from both catalogues. Here the word order differs, the backup code
    // label reads the same in both, and Hong Kong differs again, so a lost override would show up
    // in the first and last.
    EXPECT_EQ(zh.mcpMarketplaceConnected(QStringLiteral("Notion")), QStringLiteral("Notion 已连接"));
    EXPECT_EQ(zhHans.mcpMarketplaceConnected(QStringLiteral("Notion")), QStringLiteral("已连接 Notion"));
    EXPECT_EQ(zh.authMfaBackupCodeField(), QStringLiteral("备用码"));
    EXPECT_EQ(zhHans.authMfaBackupCodeField(), QStringLiteral("备用码"));
    EXPECT_EQ(zhHans.commonFullName(), QStringLiteral("全名"));
    EXPECT_EQ(zhHans.commonCountryHongKong(), QStringLiteral("香港"));
    EXPECT_EQ(zh.commonCountryHongKong(), QStringLiteral("中国香港"));
    EXPECT_EQ(zhHans.changePlanDowngradeBodyDated(QStringLiteral("5月3日"), QStringLiteral("Pro")),
              QStringLiteral("今天不收费。当前方案会持续到5月3日，之后切换到 Pro。"));
    EXPECT_EQ(zhHans.conversationDetailSpeakerLabel(QString()), QStringLiteral("发言人 "));
    EXPECT_EQ(zhHans.stripeFirstMonthRate(QStringLiteral("$5")), QStringLiteral("$5/月"));

    // Keys without an override answer exactly as Chinese does.
    EXPECT_EQ(zhHans.jobsDetailResumeCampaign(), zh.jobsDetailResumeCampaign());
    // Selects and digit grouping must work through the Simplified catalogue too: monthly picks
    // 按月计费, and below 1000 becomes 1,000.
    EXPECT_EQ(zhHans.planChangeCadenceTitle(QStringLiteral("monthly")), QStringLiteral("切换为按月计费？"));
    EXPECT_EQ(zhHans.aiTextTooLong(1000), QStringLiteral("内容过长，无法发送。请缩短至 1,000 个字符以内。"));
}

// Korean has only "other" as well, with exact forms for 0 or 1 where the catalogue gives them.
TEST(KoreanCatalogue, CountedMessagesAtEveryKindOfCount) {
    // Exact forms appear for 1 in the yearly repeat, 매년 instead of 1년마다, and for 0 in the tool
    // count. Grouping again depends on the message: aiTextTooLong turns 4000 into 4,000, while
    // dialogPurchasedCreditsBody prints 1500 as it is.
    const std::vector<CountRow> rows = {
        {"jobsDetailRecipientCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsDetailRecipientCount(n); },
         {{0, "수신자 0명"},
          {1, "수신자 1명"},
          {2, "수신자 2명"},
          {5, "수신자 5명"},
          {21, "수신자 21명"},
          {1000000, "수신자 1000000명"}}},
        {"recurrencePickerFreqYearly",
         [](const AppLocalizations& c, qint64 n) { return c.recurrencePickerFreqYearly(n); },
         {{0, "0년마다"}, {1, "매년"}, {2, "2년마다"}}},
        {"remindersHoursBefore",
         [](const AppLocalizations& c, qint64 n) { return c.remindersHoursBefore(n); },
         {{0, "0시간 전"}, {1, "1시간 전"}, {21, "21시간 전"}}},
        {"mcpServerToolCount",
         [](const AppLocalizations& c, qint64 n) { return c.mcpServerToolCount(n); },
         {{0, "도구를 찾지 못했습니다"}, {1, "도구 1개"}, {5, "도구 5개"}}},
        {"jobsCreatejobscreenPhoneNumberCount",
         [](const AppLocalizations& c, qint64 n) { return c.jobsCreatejobscreenPhoneNumberCount(n); },
         {{1, "번호 1개"}, {1000000, "번호 1000000개"}}},
        {"aiTextTooLong",
         [](const AppLocalizations& c, qint64 n) { return c.aiTextTooLong(n); },
         {{4000, "너무 길어서 보낼 수 없습니다. 4,000자 이하로 줄이세요."}}},
        {"dialogPurchasedCreditsBody",
         [](const AppLocalizations& c, qint64 n) { return c.dialogPurchasedCreditsBody(n); },
         {{1500, "구매한 크레딧 1500개가 영구적으로 사라집니다. 이 작업은 취소할 수 없습니다."}}},
    };
    expectRows(ko, rows);
}

TEST(KoreanCatalogue, ArgumentOrderSelectsAndBlanks) {
    // The total comes before the part: the call passes 10 shown and 250 in all, and the text
    // starts with 250개. The next two messages turn their arguments round in the same way.
    EXPECT_EQ(ko.selectNumberScreenResultsCount(10, 250), QStringLiteral("250개 중 10개 표시"));
    EXPECT_EQ(ko.jobsHomeProgress(3, 8), QStringLiteral("8명 중 3명 완료"));
    EXPECT_EQ(ko.profileCreditsRemaining(1500, 20000), QStringLiteral("월간 크레딧 20,000 중 1,500 남음"));
    EXPECT_EQ(ko.calendarDaySemantics(QStringLiteral("5월 3일"), 0), QStringLiteral("5월 3일, 일정 없음"));
    EXPECT_EQ(ko.notificationCallAnalysisBody(1, 0), QStringLiteral("할 일 1개, 일정 0개"));
    EXPECT_EQ(ko.jobsBulkImportDuplicateCount(1), QStringLiteral("중복 1개 건너뜀"));
    EXPECT_EQ(ko.planChangeCadenceTitle(QStringLiteral("yearly")),
              QStringLiteral("연간 결제로 전환하시겠습니까?"));
    EXPECT_EQ(ko.planChangeCadenceTitle(QString()), QStringLiteral("월간 결제로 전환하시겠습니까?"));
    // With a blank argument the particle pair 이(가) is left at the start of the text.
    EXPECT_EQ(ko.selectNumberScreenPurchaseSuccessToast(QString()), QStringLiteral("이(가) 계정에 추가됨"));
    // No fixed text is left when the argument is blank, so a caller can get an empty string back.
    EXPECT_EQ(ko.recurrenceEditOnlyRemoveEvent(QString()), QString());
}

// Velquin is read with a final consonant, so it takes 이, 을, 은, 으로 and 과 in every text.
TEST(KoreanCatalogue, ProductNameTakesTheParticlesOfAFinalConsonant) {
    // Each listed particle is the form used after a vowel; the forms wanted here are 이, 을, 은, 과
    // and 으로. Velquin으로 does not match, because 으 stands between the name and 로. A space after the
    // name also prevents a match, so only a directly attached particle is caught.
    const QRegularExpression vowelParticle(QStringLiteral("Velquin(가|를|는|와|로)"));
    // Reads raw patterns, so messages with placeholders are covered without making up arguments,
    // but text passed in as an argument is not.
    for (int key = 0; key < AppLocalizations::keyCount; ++key) {
        EXPECT_FALSE(vowelParticle.match(ko.patternAt(key)).hasMatch()) << AppLocalizations::keyName(key);
    }
    EXPECT_EQ(ko.dialogTrayHideBannerTitle(), QStringLiteral("Velquin이 계속 실행 중입니다"));
    // The fixed name takes 이 outright, while the phone number, known only at run time, takes the
    // bracketed (으)로.
    EXPECT_EQ(ko.blockedNumbersUnblockDialogBody(QStringLiteral("+82 10")),
              QStringLiteral("Velquin이 +82 10(으)로 다시 AI 전화를 걸 수 있습니다."));
}

// The two key groups keep their own renderings of the same English terms.
TEST(KoreanCatalogue, EachKeyGroupKeepsItsOwnTerms) {
    // 비서 and 어시스턴트 both stand for the assistant, and 수정 and 편집 both for editing. Making the terms
    // uniform across the catalogue would break these lines.
    EXPECT_EQ(ko.dashboardScreenStepStartTalkingTitle(), QStringLiteral("비서에게 전화"));
    EXPECT_EQ(ko.chatAichatscreenMessageAi(), QStringLiteral("어시스턴트에게 메시지 보내기"));
    EXPECT_EQ(ko.workflowChat(), QStringLiteral("AI 비서와 채팅"));
    EXPECT_EQ(ko.actionItemEditAction(), QStringLiteral("할 일 수정"));
    EXPECT_EQ(ko.contactEditTitle(), QStringLiteral("연락처 편집"));
    EXPECT_EQ(ko.dashboardCalendarEventDetailSheetEditEvent(), QStringLiteral("이벤트 수정"));
    // The plan name is 플러스 when it stands alone but Plus inside the chat error below.
    EXPECT_EQ(ko.profileBundleNamePlus(), QStringLiteral("플러스"));
    EXPECT_EQ(ko.aiChatErrorUpgradeRequired(),
              QStringLiteral("AI 채팅을 사용하려면 Plus 또는 Pro 요금제가 필요합니다."));
    // Status lines are nominal; what the AI did is a past-tense sentence.
    EXPECT_EQ(ko.securityEventPasskeyAdded(), QStringLiteral("패스키 추가됨"));
    EXPECT_EQ(ko.transcriptToolNoteRead(), QStringLiteral("메모를 읽었습니다"));
    // Arguments that can end either way take the bracketed pair.
    EXPECT_EQ(ko.navigationSearchNoResults(QStringLiteral("설정")),
              QStringLiteral("‘설정’과(와) 일치하는 화면이 없습니다"));
}

TEST(JapaneseCatalogue, QuotedTextsOfTheConsentAndPlanScreens) {
    EXPECT_EQ(ja.recordingResponsibilityTitle(), QStringLiteral("録音はお客様の責任です"));
    // The age confirmation has two keys, a full first-person sentence and a short label. Both
    // state 18, so a change of the age has to touch both.
    EXPECT_EQ(ja.legalConsentAge(), QStringLiteral("私は18歳以上であることを確認します。"));
    EXPECT_EQ(ja.consentLabelAge(), QStringLiteral("年齢確認（18歳以上）"));
    EXPECT_EQ(ja.aiChatErrorUpgradeRequired(),
              QStringLiteral("AIチャットにはPlusまたはProプランが必要です。"));
    EXPECT_EQ(ja.planChangeChoosePlanInAppStore(),
              QStringLiteral("App Store でプランと請求期間を選び、変更を確定してください。"));
    EXPECT_EQ(zh.planChangeChoosePlanInAppStore(),
              QStringLiteral("请在 App Store 中选择方案和计费周期，以确认更改。"));
    // The backup codes are 备用码, not verification codes.
    EXPECT_EQ(zh.mfaSetupLeaveTitle(), QStringLiteral("不保存备用码就离开吗？"));
}

} // namespace
} // namespace velquin
