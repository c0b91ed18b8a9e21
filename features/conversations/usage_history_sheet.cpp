/*
 * Turns one stored usage record into a detail sheet: what the event was, when it happened, and
 * what each part of it used and charged. The fromJson functions build a UsageHistoryItem with its
 * costs and breakdown lines, the label methods translate its type and category codes, and
 * HistoryDetailSheetContent lays the result out once, in its constructor.
 * showUsageHistoryDetailSheet joins these steps and falls back to the values of the history entry
 * when the full record is absent or cannot be read. registerUsageHistorySheet installs that
 * function as the history detail opener, so it has to run before details are opened through that
 * hook.
 */
#include "features/conversations/usage_history_sheet.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/models/conversation_kind.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/profile/history_state.h"
#include "features/profile/history_views.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// An absent key gives the fallback, which is an empty string unless the caller names one, so later
// code tests isEmpty() instead of an optional.
QString textOr(const Json& json, const char* key, const QString& fallback = QString()) {
    return wire::optTextAt(json, key).value_or(fallback);
}

qint64 integerOr0(const Json& json, const char* key) {
    return wire::optIntegerAt(json, key).value_or(0);
}

// An icon with an optional tone. No tone means the glyph keeps the secondary text colour that
// glyph() gives it first.
struct Visual {
    char16_t icon;
    std::optional<AppIconTone> tone;
};

Visual visualForConversation(const QString& type) {
    // Both SMS directions are matched before the general kind lookup, so they get the text message
    // icon in green whatever tone that lookup would give.
    if (type == QLatin1String("sms_outbound") || type == QLatin1String("sms_inbound"))
        return {conversationKindIcon(ConversationKind::textMessage), AppIconTone::green};
    if (const std::optional<ConversationKind> kind = conversationKindForType(type))
        return {conversationKindIcon(*kind), conversationKindTone(*kind)};
    // A type that maps to no conversation kind still gets a picture, a phone without a tone, so a
    // code this build does not know never leaves the header without an icon.
    return {icon_glyphs::phone, std::nullopt};
}

// Works on the category of a breakdown line, a different set of codes from the conversation types
// above: here "call" and "ai_speaking" are categories, while a conversation has "outbound_calls"
// or "ai_talk".
Visual visualForCategory(const QString& c) {
    // Takes both icon and tone from the conversation kind. The AI and SMS branches below borrow
    // only the kind's icon and set the tone themselves.
    const auto kind = [](ConversationKind k) {
        return Visual{conversationKindIcon(k), conversationKindTone(k)};
    };
    if (c == QLatin1String("call"))
        return {icon_glyphs::phone, AppIconTone::blue};
    if (c == QLatin1String("recording") || c == QLatin1String("voice_notes"))
        return kind(ConversationKind::recording);
    if (c == QLatin1String("ai_speaking"))
        return {conversationKindIcon(ConversationKind::aiAssistant), AppIconTone::violet};
    if (c == QLatin1String("voicemail"))
        return kind(ConversationKind::voicemail);
    if (c == QLatin1String("sms_outbound") || c == QLatin1String("sms_inbound"))
        return {conversationKindIcon(ConversationKind::textMessage), AppIconTone::green};
    if (c == QLatin1String("reminder"))
        return {icon_glyphs::clock, AppIconTone::amber};
    if (c == QLatin1String("web_search"))
        return {icon_glyphs::magnify, AppIconTone::violet};
    // Also reached by "analysis" and "transcription_realtime", which have their own label in
    // getCategoryLabel but no icon of their own.
    return {icon_glyphs::dotsHorizontal, std::nullopt};
}

QWidget* glyph(const Visual& v, int size) {
    auto* label = new KitGlyph(v.icon, size, [](const AppColors& c) { return c.textSecondary; });
    if (v.tone) {
        const AppIconTone tone = *v.tone;
        // The tone is resolved through a callback instead of being stored as a colour, and the
        // label is passed along as the widget to resolve it for. The captured pointer is the label
        // that receives the callback.
        label->setColor([label, tone](const AppColors&) { return appIconToneOf(tone, label); });
    }
    return label;
}

} // namespace

CostItem CostItem::fromJson(const Json& json) {
    wire::requireObject(json, "cost");
    CostItem c;
    c.type = textOr(json, "type");
    // The amount stays text, just as it was sent, so no decimal is rounded by a trip through
    // floating point. A missing amount reads as "0" and a missing currency as "USD".
    c.amount = textOr(json, "amount", QStringLiteral("0"));
    c.currency = textOr(json, "currency", QStringLiteral("USD"));
    // The rate stays optional, so a missing rate can be told from an empty one.
    c.rate = wire::optTextAt(json, "rate");
    return c;
}

ConsumptionItem ConsumptionItem::fromJson(const Json& json) {
    wire::requireObject(json, "consumption item");
    ConsumptionItem i;
    i.category = textOr(json, "category");
    i.amountSeconds = integerOr0(json, "amount_seconds");
    i.amountCount = integerOr0(json, "amount_count");
    i.creditsCharged = historyCreditsAt(json, "credits_charged");
    i.bundleSeconds = integerOr0(json, "bundle_seconds");
    i.monthlyCredits = integerOr0(json, "monthly_credits");
    i.freeCredits = integerOr0(json, "free_credits");
    i.topupCredits = integerOr0(json, "topup_credits");
    i.provider = wire::optTextAt(json, "provider");
    i.model = wire::optTextAt(json, "model");
    i.providerName = textOr(json, "provider_name");
    i.modelName = textOr(json, "model_name");
    return i;
}

ConsumptionBreakdown ConsumptionBreakdown::fromJson(const Json& json) {
    wire::requireObject(json, "breakdown");
    ConsumptionBreakdown b;
    // A missing or non-array "items" gives an empty breakdown, and entries that are not objects
    // are skipped: of three entries where one is a bare number, two lines remain. The sheet treats
    // an empty breakdown like no breakdown at all.
    const Json* items = wire::find(json, "items");
    if (items && items->is_array())
        for (const Json& item : *items)
            if (item.is_object())
                b.items.push_back(ConsumptionItem::fromJson(item));
    return b;
}

// The caller supplies now, which is used only when the record has no CreatedAt. The optional
// fields stay unset when their key is missing.
UsageHistoryItem UsageHistoryItem::fromJson(const Json& json, const QDateTime& now) {
    wire::requireObject(json, "usage record");
    UsageHistoryItem u;
    u.pk = textOr(json, "pk");
    u.sk = textOr(json, "sk");
    u.eventType = textOr(json, "event_type");
    u.conversationType = textOr(json, "conversation_type");
    u.planId = textOr(json, "plan_id");
    // These two are upper camel case among the snake case ones, read exactly so.
    u.description = textOr(json, "Description");
    if (const std::optional<QString> created = wire::optTextAt(json, "CreatedAt")) {
        const std::optional<IsoDateTime> at = parseIsoDateTime(*created);
        // A date that is present but unparseable rejects the whole record instead of becoming now,
        // which would show a false time. showUsageHistoryDetailSheet catches this and uses the
        // entry's own values.
        if (!at)
            throw JsonTypeError("CreatedAt is not a date");
        // The parsed instant is converted to local time here, so the sheet can format createdAt
        // without converting again.
        u.createdAt = at->instant.toDateTime().toLocalTime();
    } else {
        u.createdAt = now;
    }
    u.creditsCharged = historyCreditsAt(json, "credits_charged");
    u.callSessionId = wire::optTextAt(json, "call_session_id");
    // The list is filled on the side and then moved in, so costs stays unset when the key is
    // missing, while a present but empty list gives an empty vector. Unlike breakdown items,
    // elements are not checked for being objects before they are parsed.
    if (const std::optional<Json> costs = wire::optListAt(json, "costs")) {
        std::vector<CostItem> list;
        for (const Json& c : *costs)
            list.push_back(CostItem::fromJson(c));
        u.costs = std::move(list);
    }
    // An explicit JSON null counts the same as a missing breakdown, and both leave the field
    // unset.
    if (const Json* breakdown = wire::find(json, "breakdown"); breakdown && !breakdown->is_null())
        u.breakdown = ConsumptionBreakdown::fromJson(*breakdown);
    u.fromPhone = wire::optTextAt(json, "from_phone");
    u.toPhone = wire::optTextAt(json, "to_phone");
    return u;
}

QString UsageHistoryItem::getConversationTypeName(const AppLocalizations& t) const {
    const QString& c = conversationType;
    if (c == QLatin1String("ai_talk"))
        return t.usageHistoryTypeAiTalk();
    if (c == QLatin1String("voice_notes"))
        return t.usageHistoryTypeVoiceNotes();
    // Spelled with an underscore for conversations, whereas the breakdown category is "voicemail".
    // The two codes are not interchangeable, though they share one label.
    if (c == QLatin1String("voice_mail"))
        return t.usageHistoryTypeVoicemail();
    if (c == QLatin1String("outbound_calls"))
        return t.usageHistoryTypeOutboundCall();
    if (c == QLatin1String("inbound_calls"))
        return t.usageHistoryTypeInboundCall();
    if (c == QLatin1String("inbound_ai_answered"))
        return t.usageHistoryTypeAiReceptionist();
    if (c == QLatin1String("sms_outbound"))
        return t.usageHistoryTypeSmsSent();
    if (c == QLatin1String("sms_inbound"))
        return t.usageHistoryTypeSmsReceived();
    if (c == QLatin1String("job_calls"))
        return t.usageHistoryTypeJobCall();
    // Unknown and empty types read as a plain call, in line with the phone icon that
    // visualForConversation falls back to.
    return t.usageHistoryTypeCall();
}

QString ConsumptionItem::getCategoryLabel(const AppLocalizations& t) const {
    const QString& c = category;
    if (c == QLatin1String("call"))
        return t.usageHistoryTypeCall();
    if (c == QLatin1String("recording"))
        return t.usageHistoryTypeRecording();
    if (c == QLatin1String("ai_speaking"))
        return t.usageHistoryTypeAiSpeaking();
    if (c == QLatin1String("voice_notes"))
        return t.usageHistoryTypeVoiceNotes();
    if (c == QLatin1String("voicemail"))
        return t.usageHistoryTypeVoicemail();
    if (c == QLatin1String("sms_outbound"))
        return t.usageHistoryTypeSmsSent();
    if (c == QLatin1String("sms_inbound"))
        return t.usageHistoryTypeSmsReceived();
    if (c == QLatin1String("reminder"))
        return t.usageHistoryTypeReminder();
    if (c == QLatin1String("analysis"))
        return t.usageHistoryTypeAnalysis();
    if (c == QLatin1String("transcription_realtime"))
        return t.usageHistoryTypeTranscription();
    if (c == QLatin1String("web_search"))
        return t.usageHistoryTypeWebSearch();
    return t.usageHistoryTypeUsage();
}

std::optional<QString> ConsumptionItem::getAiModelLabel(const AppLocalizations& t) const {
    // The model name decides whether there is a label: a provider without a model gives none, a
    // model without a provider gives the bare model name, and both together use the combined text.
    if (modelName.isEmpty())
        return std::nullopt;
    if (providerName.isEmpty())
        return modelName;
    return t.usageHistoryModelWithProvider(modelName, providerName);
}

QString ConsumptionItem::getAmountLabel(const AppLocalizations& t) const {
    // Duration wins over count: 75 seconds with a count of 3 shows only the duration. With neither
    // above zero the result is empty, and the sheet then leaves the amount out of the row.
    if (amountSeconds > 0)
        return formatSeconds(t, amountSeconds);
    if (amountCount < 1)
        return QString();
    if (category == QLatin1String("web_search"))
        return t.usageHistoryWebSearchCount(amountCount);
    return t.commonMessageCount(amountCount);
}

// Names the allowance that bundleSeconds was taken from. Recordings and voice notes share one, AI
// speech has its own, and every other category counts as minutes.
QString ConsumptionItem::bundleLabel(const AppLocalizations& t) const {
    if (category == QLatin1String("recording") || category == QLatin1String("voice_notes"))
        return t.usageHistoryBundleRecording();
    if (category == QLatin1String("ai_speaking"))
        return t.usageHistoryBundleAi();
    return t.usageHistoryBundleMinutes();
}

QString ConsumptionItem::formatSeconds(const AppLocalizations& t, qint64 seconds) {
    return formatCompactDuration(t, seconds);
}

HistoryDetailSheetContent::HistoryDetailSheetContent(UsageHistoryItem item, bool compact, QWidget* parent)
    : QWidget(parent), item_(std::move(item)) {
    setObjectName(QStringLiteral("history-detail"));
    const AppLocalizations t = localizationsOrEnglish(parent);
    const AppTextTheme& type = settingsTextTheme(parent);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace16);
    l->setSpacing(DesignTokens::kSpace12);
    auto* header = new QHBoxLayout;
    header->setSpacing(DesignTokens::kSpace12);
    header->addWidget(glyph(visualForConversation(item_.conversationType), 24), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* title =
        new ElidedLabel(item_.getConversationTypeName(t), type.titleMedium, &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("history-title"));
    titles->addWidget(title);
    auto* date = new ElidedLabel(formatDateTime(parent, item_.createdAt, true), type.bodySmall,
                                 &AppColors::textSecondary);
    date->setObjectName(QStringLiteral("history-date"));
    titles->addWidget(date);
    header->addLayout(titles, 1);
    // Zero credits are left out of the header instead of being shown as a zero.
    if (item_.creditsCharged > 0) {
        auto* credits = new ElidedLabel(formatCredits(parent, item_.creditsCharged),
                                        AppTextStyles::tabular(type.titleSmall), &AppColors::textPrimary);
        credits->setObjectName(QStringLiteral("history-credits"));
        header->addWidget(credits, 0, Qt::AlignTop);
    }
    l->addLayout(header);
    if (!item_.description.isEmpty()) {
        auto* description = new ElidedLabel(item_.description, type.bodyMedium, &AppColors::textSecondary);
        description->setObjectName(QStringLiteral("history-description"));
        description->setMaxLines(0);
        l->addWidget(description);
    }
    // Builds one "charged from" line: small icon, label that takes the spare width, value at the
    // end. The layout has no parent until addLayout takes it over. The captures are references to
    // constructor locals, so the lambda must not outlive the constructor.
    const auto sourceRow = [&](char16_t icon, const QString& label, const QString& value) {
        auto* row = new QHBoxLayout;
        row->addWidget(glyph({icon, std::nullopt}, 16));
        row->addWidget(new ElidedLabel(label, type.bodySmall, &AppColors::textSecondary), 1);
        row->addWidget(
            new ElidedLabel(value, AppTextStyles::tabular(type.bodySmall), &AppColors::textPrimary));
        return row;
    };
    const std::vector<ConsumptionItem> lines =
        item_.breakdown ? item_.breakdown->items : std::vector<ConsumptionItem>{};
    for (const ConsumptionItem& line : lines) {
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("history-line"));
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(DesignTokens::kSpace8);
        auto* top = new QHBoxLayout;
        const std::optional<QString> model = line.getAiModelLabel(t);
        // With a model name the text column has two lines, so icon and amount align with the
        // first. With a single line they are centred on it.
        const Qt::Alignment align = model ? Qt::AlignTop : Qt::AlignVCenter;
        top->addWidget(glyph(visualForCategory(line.category), 20), 0, align);
        auto* names = new QVBoxLayout;
        names->addWidget(new ElidedLabel(line.getCategoryLabel(t), type.bodyMedium, &AppColors::textPrimary));
        if (model)
            names->addWidget(new ElidedLabel(*model, type.bodySmall, &AppColors::textSecondary));
        top->addLayout(names, 1);
        const QString amount = line.getAmountLabel(t);
        if (!amount.isEmpty())
            top->addWidget(
                new ElidedLabel(amount, AppTextStyles::tabular(type.bodyMedium), &AppColors::textPrimary), 0,
                align);
        cl->addLayout(top);
        // The sources are shown only when at least one is above zero, and each gets its own row. A
        // line with bundleSeconds 90 and monthlyCredits 5 shows two rows under the divider, the
        // bundle as a duration and the allowance as credits.
        if (line.bundleSeconds > 0 || line.monthlyCredits > 0 || line.freeCredits > 0 ||
            line.topupCredits > 0) {
            cl->addWidget(new AppCardDivider(0));
            cl->addWidget(new ElidedLabel(t.dashboardHistorydetailsheetChargedFrom(), type.labelSmall,
                                          &AppColors::textSecondary));
            if (line.bundleSeconds > 0)
                cl->addLayout(sourceRow(icon_glyphs::clock, line.bundleLabel(t),
                                        ConsumptionItem::formatSeconds(t, line.bundleSeconds)));
            if (line.monthlyCredits > 0)
                cl->addLayout(sourceRow(icon_glyphs::history, t.usageHistorySourceMonthlyAllowance(),
                                        formatCredits(parent, line.monthlyCredits)));
            if (line.freeCredits > 0)
                cl->addLayout(sourceRow(icon_glyphs::plus, t.usageHistorySourceFreeAllowance(),
                                        formatCredits(parent, line.freeCredits)));
            if (line.topupCredits > 0)
                cl->addLayout(sourceRow(icon_glyphs::dotsHorizontal, t.usageHistorySourceTopUpBalance(),
                                        formatCredits(parent, line.topupCredits)));
        } else if (line.creditsCharged == 0 && line.amountSeconds > 0) {
            auto* note = new ElidedLabel(t.dashboardHistorydetailsheetIncludedAtNoCharge(), type.bodySmall,
                                         &AppColors::textSecondary);
            note->setObjectName(QStringLiteral("history-included"));
            cl->addWidget(note);
        }
        l->addWidget(new AppCard(card));
    }
    // Covers charged records without breakdown lines, including those built from a history entry:
    // 12 credits then appear both in the header and in this card. With no lines and no credits
    // there is no card.
    if (lines.empty() && item_.creditsCharged > 0) {
        auto* legacy = new QWidget;
        legacy->setObjectName(QStringLiteral("history-legacy"));
        auto* row = new QHBoxLayout(legacy);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(glyph({icon_glyphs::dotsHorizontal, std::nullopt}, 20));
        row->addWidget(new ElidedLabel(t.dashboardHistorydetailsheetCreditsCharged(), type.bodyMedium,
                                       &AppColors::textPrimary),
                       1);
        row->addWidget(new ElidedLabel(formatCredits(parent, item_.creditsCharged),
                                       AppTextStyles::tabular(type.bodyMedium), &AppColors::textPrimary));
        l->addWidget(new AppCard(legacy));
    }
    // The close button is added only in the compact layout. It is connected with this as context,
    // so the handler goes away with the content.
    if (compact) {
        auto* close = new QPushButton(t.commonClose());
        close->setObjectName(QStringLiteral("history-close"));
        close->setFlat(true);
        connect(close, &QPushButton::clicked, this, [this] { closeAppModal(this); });
        l->addWidget(close, 0, Qt::AlignTrailing);
    }
}

void showUsageHistoryDetailSheet(QWidget* context, const HistoryEntry& entry) {
    std::optional<UsageHistoryItem> item;
    if (entry.json) {
        // item is assigned only after fromJson has returned, so an exception part way through
        // leaves it empty and the fallback below runs. Catching everything keeps one bad record
        // from stopping the sheet, and the error is still logged.
        try {
            item = UsageHistoryItem::fromJson(*entry.json);
        } catch (...) {
            devError(QStringLiteral("Unreadable usage record"), QStringLiteral("UsageHistory"),
                     LogError::of(std::current_exception()));
        }
    }
    if (!item) {
        // The row was drawn from these values: the detail shows at least them.
        item.emplace();
        item->conversationType = entry.type;
        item->description = entry.description;
        // An entry without a date shows the current time. The conversion to local time matches
        // what fromJson does for a full record.
        item->createdAt = entry.createdAt.value_or(Clock::instance().now()).toLocalTime();
        item->creditsCharged = entry.credits;
    }
    const bool compact = windowSizeClassOf(context) == WindowSizeClass::compact;
    // item is moved from here and must not be read afterwards. The context widget is the parent,
    // and the constructor also uses it to look up translations, text styles and formats.
    auto* content = new HistoryDetailSheetContent(std::move(*item), compact, context);
    AppBottomSheetOptions options;
    options.borderRadius = 28;
    // The sheet runs as a detached task, so this function does not wait for it to close, and the
    // text names the task.
    detach(showAppBottomSheet(context, content, options), QStringLiteral("Usage record sheet"));
}

void registerUsageHistorySheet() {
    setHistoryDetailOpener(
        [](QWidget* context, const HistoryEntry& entry) { showUsageHistoryDetailSheet(context, entry); });
}

} // namespace velquin
