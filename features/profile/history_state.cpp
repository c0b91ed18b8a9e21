/*
 * Reads history answers into entries, keeps the paged and filtered list of them, and derives the
 * labels, icons and dates that rows and filter show. An answer passes through
 * HistoryPage::fromJson inside HistoryNotifier::fetch, which appends its entries or puts them in
 * place of the old ones and publishes a new state. loadMore continues from the stored cursor under
 * the current generation, while refresh, refreshed and setFilter raise the generation first, so a
 * request still under way loses its claim on the state. The presentation functions at the end
 * change no state and work from what they are passed.
 */
#include "features/profile/history_state.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/models/conversation_kind.h"
#include "core/providers/app_providers.h"
#include "l10n/app_localizations.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace velquin {

namespace {

std::optional<QString> textOf(const Json& entry, const char* key) {
    return wire::text(wire::find(entry, key));
}

} // namespace

qint64 historyCreditsAt(const Json& object, const char* key) {
    const Json* value = wire::find(object, key);
    if (!value) {
        return 0;
    }
    if (value->is_number_integer()) {
        // Compared as quint64 before the conversion, so a value above wire::kMaxInteger is held at
        // that limit instead of wrapping into a negative count.
        return value->is_number_unsigned() && value->get<quint64>() > quint64(wire::kMaxInteger)
                   ? wire::kMaxInteger
                   : value->get<qint64>();
    }
    if (value->is_number_float()) {
        // The bounds of 9.2e18 lie just inside the 64-bit limit of about 9.223e18, which keeps the
        // cast below defined; -3.7 becomes -3.
        const double d = std::trunc(value->get<double>());
        // A real beyond the 64-bit range is no count of credits.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) {
            return 0;
        }
        return static_cast<qint64>(d);
    }
    return 0;
}

HistoryEntry HistoryEntry::fromJson(Json entry) {
    HistoryEntry out;
    out.type = textOf(entry, "conversation_type").value_or(QString());
    out.description = textOf(entry, "Description").value_or(QString());
    out.createdAt = wire::dateTimeAt(entry, "CreatedAt");
    out.credits = historyCreditsAt(entry, "credits_charged");
    // The first usable name wins: with sk null, pk absent and id 42 the key is "42". An empty text
    // also ends the search and leaves the key empty.
    for (const char* name : {"sk", "pk", "id"}) {
        const Json* value = wire::find(entry, name);
        if (value && value->is_string()) {
            out.key = QString::fromStdString(value->get<std::string>());
            break;
        }
        if (value && value->is_number_integer()) {
            out.key = QString::number(value->get<qint64>());
            break;
        }
    }
    // Moved last, since the reads above still need the object.
    out.json = std::make_shared<const Json>(std::move(entry));
    return out;
}

bool HistoryEntry::operator==(const HistoryEntry& other) const {
    // Copies of an entry share one object, so the pointer test spares them the deep comparison;
    // entries fetched separately are equal when their JSON is.
    if (json == other.json) {
        return true;
    }
    return json && other.json && *json == *other.json;
}

HistoryPage HistoryPage::fromJson(const Json& answer) {
    const Json* items = wire::find(answer, "items");
    if (!items || !items->is_array()) {
        throw JsonTypeError("history items is not a list");
    }
    const Json* cursor = wire::find(answer, "nextCursor");
    HistoryPage page;
    // A null cursor reads as an absent one. Another kind throws, and fetch turns that into the
    // state's error.
    if (cursor && !cursor->is_null()) {
        if (!cursor->is_string()) {
            throw JsonTypeError("history nextCursor is not a text");
        }
        page.nextCursor = qstr(cursor->get<std::string>());
    }
    page.items.reserve(items->size());
    for (const Json& item : *items) {
        if (item.is_object()) {
            page.items.push_back(HistoryEntry::fromJson(item));
        }
    }
    return page;
}

HistoryNotifier::HistoryNotifier(std::shared_ptr<ApiClient> api)
    : StateNotifier(HistoryState{}), api_(std::move(api)) {
    // The default state has more to load and nothing running, so this passes loadMore's check and,
    // with no cursor yet, asks for the first page.
    loadMore();
}

void HistoryNotifier::loadMore() {
    if (state().isLoading || !state().hasMore) {
        return;
    }
    HistoryState next = state();
    // Published before the task starts, so a second call made meanwhile returns at the check
    // above.
    next.isLoading = true;
    next.error = nullptr;
    setState(std::move(next));
    const quint64 generation = generation_;
    tasks().start([this, generation](TaskScope::Guard) { return fetch(true, generation); });
}

void HistoryNotifier::refresh() {
    // Raising the generation makes a running request stale, so isLoading needs no check here. The
    // old items stay until the new page replaces them, and also when the request fails.
    const quint64 generation = ++generation_;
    HistoryState next = state();
    next.isLoading = true;
    next.error = nullptr;
    setState(std::move(next));
    tasks().start([this, generation](TaskScope::Guard) { return fetch(false, generation); });
}

QCoro::Task<void> HistoryNotifier::refreshed() {
    const quint64 generation = ++generation_;
    HistoryState next = state();
    next.isLoading = true;
    next.error = nullptr;
    setState(std::move(next));
    co_await fetch(false, generation);
}

void HistoryNotifier::setFilter(std::optional<QString> type) {
    if (type == state().filter) {
        return;
    }
    // Items and cursor of one filter don't belong to another, so both are dropped at once. With
    // isLoading already set, a loadMore set off by this change does nothing.
    HistoryState fresh;
    fresh.isLoading = true;
    fresh.filter = std::move(type);
    setState(std::move(fresh));
    refresh();
}

QCoro::Task<void> HistoryNotifier::fetch(bool append, quint64 generation) {
    const TaskScope::Guard guard = tasks().guard();
    std::shared_ptr<ApiClient> api = api_;
    // Cursor and filter are copied before the wait, while they still match the generation. A
    // refresh passes no cursor and so gets the first page.
    const std::optional<QString> cursor = append ? state().nextCursor : std::nullopt;
    const std::optional<QString> filter = state().filter;
    std::optional<HistoryPage> page;
    std::exception_ptr failure;
    try {
        auto request = api->getHistory(cursor, filter, guard.token());
        const Json answer = co_await std::move(request);
        page = HistoryPage::fromJson(answer);
    } catch (...) {
        // Kept until the check below, so that a superseded request can't publish its error either.
        failure = std::current_exception();
    }
    // A newer refresh or filter owns the list now.
    if (!guard || !mounted() || generation != generation_) {
        co_return;
    }
    // Read anew after the wait. On failure items, cursor and hasMore stay as they are, so a later
    // loadMore asks for the same page again.
    HistoryState next = state();
    next.isLoading = false;
    if (failure) {
        next.error = failure;
        setState(std::move(next));
        co_return;
    }
    next.error = nullptr;
    if (append) {
        next.items.reserve(next.items.size() + page->items.size());
        next.items.insert(next.items.end(), std::make_move_iterator(page->items.begin()),
                          std::make_move_iterator(page->items.end()));
    } else {
        next.items = std::move(page->items);
    }
    if (page->nextCursor) {
        next.nextCursor = page->nextCursor;
    }
    // The cursor "abc" leaves hasMore true; an empty or absent one makes it false. The former
    // cursor may then stay stored, but loadMore stops at hasMore before using it.
    next.hasMore = page->nextCursor && !page->nextCursor->isEmpty();
    setState(std::move(next));
}

const StateNotifierProvider<HistoryNotifier> historyProvider(QStringLiteral("historyProvider"), [](Ref& ref) {
    return std::make_shared<HistoryNotifier>(ref.watch(apiClientProvider));
});

namespace {
// Must stay below historyProvider: objects in one source file are initialised in the order of
// their definition.
const UserScopedRegistration historyReset(historyProvider);
} // namespace

// ---- presentation ---------------------------------------------------------

const QStringList& historyFilterTypes() {
    // historyTypeLabel compares against its own copies of these names, so a type added here alone
    // would get the label for other types.
    static const QStringList types = {
        QStringLiteral("ai_talk"),
        QStringLiteral("voice_notes"),
        QStringLiteral("voice_mail"),
        QStringLiteral("outbound_calls"),
        QStringLiteral("inbound_calls"),
        QStringLiteral("job_calls"),
        QStringLiteral("inbound_ai_answered"),
        QStringLiteral("sms_outbound"),
        QStringLiteral("sms_inbound"),
    };
    return types;
}

QString historyTypeLabel(const AppLocalizations& t, const QString& type) {
    if (type == QLatin1String("ai_talk"))
        return t.usageHistoryTypeAiTalk();
    if (type == QLatin1String("voice_notes"))
        return t.profileHistoryTypeRecording();
    if (type == QLatin1String("voice_mail"))
        return t.conversationTypeVoicemail();
    if (type == QLatin1String("outbound_calls"))
        return t.profileHistoryTypeOutgoingCall();
    if (type == QLatin1String("inbound_calls"))
        return t.profileHistoryTypeIncomingCall();
    if (type == QLatin1String("job_calls"))
        return t.profileHistoryTypeJobCall();
    if (type == QLatin1String("inbound_ai_answered"))
        return t.profileHistoryTypeAiReceptionist();
    if (type == QLatin1String("sms_outbound"))
        return t.conversationTypeSmsSent();
    if (type == QLatin1String("sms_inbound"))
        return t.conversationTypeSmsReceived();
    return t.profileHistoryTypeOther();
}

// Four types have a filter wording of their own; the other five, such as ai_talk, fall back on the
// row label.
QString historyFilterLabel(const AppLocalizations& t, const std::optional<QString>& type) {
    if (!type)
        return t.profileScreenFilterAllTypes();
    if (*type == QLatin1String("voice_notes"))
        return t.conversationTypeVoiceNotes();
    if (*type == QLatin1String("outbound_calls"))
        return t.settingsSubtitleRecordingOutbound();
    if (*type == QLatin1String("inbound_calls"))
        return t.settingsSubtitleRecordingInbound();
    if (*type == QLatin1String("job_calls"))
        return t.actionsViewModeJobs();
    return historyTypeLabel(t, *type);
}

HistoryTypeVisual historyTypeVisual(const QString& type) {
    std::optional<ConversationKind> kind;
    // Both SMS types are in the filter list too, so they must be tested before it to get the text
    // message kind directly.
    if (type == QLatin1String("sms_outbound") || type == QLatin1String("sms_inbound")) {
        kind = ConversationKind::textMessage;
    } else if (historyFilterTypes().contains(type)) {
        kind = conversationKindForType(type);
    }
    if (!kind) {
        return {icon_glyphs::dotsHorizontal, std::nullopt};
    }
    return {conversationKindIcon(*kind), conversationKindTone(*kind)};
}

QString historyDateText(const QWidget* context, const std::optional<QDateTime>& when, const QDateTime& now) {
    if (!when) {
        return QString();
    }
    // Both years are local: at UTC+1 an entry of 31 December 2024, 23:30 UTC, counts as 2025 and
    // shows no year during 2025.
    const bool otherYear = when->toLocalTime().date().year() != now.toLocalTime().date().year();
    return formatDateTime(context, *when, otherYear);
}

HistoryRowText historyRowText(const QWidget* context, const AppLocalizations& t, const HistoryEntry& entry,
                              const QDateTime& now) {
    HistoryRowText out;
    const QString label = historyTypeLabel(t, entry.type);
    out.title = entry.description.isEmpty() ? label : entry.description;
    const QString date = historyDateText(context, entry.createdAt, now);
    out.subtitle = date.isEmpty() ? label : t.profileNumbersStatusPair(label, date);
    // Zero and negative counts leave both credit texts empty, and the row then shows no amount.
    if (entry.credits >= 1) {
        out.credits = formatCredits(context, entry.credits);
        out.creditsSpoken = t.profileHistoryCreditsUsedSemantics(entry.credits);
    }
    return out;
}

} // namespace velquin
