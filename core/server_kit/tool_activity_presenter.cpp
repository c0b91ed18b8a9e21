/*
 * Turns a transcript's tool activity into a glyph, a title, an optional detail and a joined line.
 * A static table maps each known kind to its presenter, a hash built from it once serves the
 * lookups, and unknown kinds get a fallback. The presenters hold pointers to AppLocalizations
 * methods instead of texts, so the wording follows whichever localization the caller passes. The
 * outcome then picks the running, failed or finished wording, and toolActivityLine puts title and
 * detail together.
 */
#include "core/server_kit/tool_activity_presenter.h"

#include "core/constants/icon_glyphs.h"
#include "l10n/app_localizations.h"

#include <QHash>

#include <utility>

namespace velquin {

namespace {

using L = AppLocalizations;
namespace g = icon_glyphs;

// The failure glyph replaces the kind's glyph of any failed activity.
constexpr char16_t kFailedGlyph = g::alertCircleOutline;

// Used for any kind without a row. Its wording equals that of connected_tool without an account;
// only the glyph differs.
const ToolActivityPresenter kFallback{g::wrench, &L::transcriptToolOther, &L::transcriptToolRunningOther,
                                      &L::transcriptToolFailedOther};

// The order of the rows is the order in which toolActivityPresenterKinds() lists them. index()
// keeps pointers into this vector, so it must stay unchanged once built; being static and const,
// it does.
const std::vector<std::pair<QString, ToolActivityPresenter>>& table() {
    // Each row gives the glyph, then the finished, running and failed wording. The three method
    // pointers are interchangeable to the compiler (call_ended passes the same one three times),
    // so a swapped pair would compile and show the wrong text. Related kinds may share wording:
    // action_created and action_updated have the same running text but their own failure texts.
    // Keep the kinds unique: with a duplicate, the later row would win in index(), while the list
    // of kinds would name both.
    static const std::vector<std::pair<QString, ToolActivityPresenter>> rows{
        {QStringLiteral("action_created"),
         {g::checkboxMarkedOutline, &L::transcriptToolActionCreated, &L::transcriptToolRunningActionsWrite,
          &L::transcriptToolFailedActionCreated}},
        {QStringLiteral("action_updated"),
         {g::checkboxMarkedOutline, &L::transcriptToolActionUpdated, &L::transcriptToolRunningActionsWrite,
          &L::transcriptToolFailedActionUpdated}},
        {QStringLiteral("action_search"),
         {g::playlistCheck, &L::transcriptToolActionSearch, &L::transcriptToolRunningActions,
          &L::transcriptToolFailedActions}},
        {QStringLiteral("event_created"),
         {g::calendarPlus, &L::transcriptToolEventCreated, &L::transcriptToolRunningCalendarWrite,
          &L::transcriptToolFailedEventCreated}},
        {QStringLiteral("event_updated"),
         {g::calendarCheck, &L::transcriptToolEventUpdated, &L::transcriptToolRunningCalendarWrite,
          &L::transcriptToolFailedEventUpdated}},
        {QStringLiteral("event_deleted"),
         {g::calendarRemove, &L::transcriptToolEventDeleted, &L::transcriptToolRunningCalendarWrite,
          &L::transcriptToolFailedEventDeleted}},
        {QStringLiteral("event_search"),
         {g::calendarBlank, &L::transcriptToolEventSearch, &L::transcriptToolRunningCalendar,
          &L::transcriptToolFailedCalendar}},
        {QStringLiteral("conversation_read"),
         {g::messageTextOutline, &L::transcriptToolConversationRead, &L::transcriptToolRunningConversations,
          &L::transcriptToolFailedConversations}},
        {QStringLiteral("conversation_question"),
         {g::messageTextOutline, &L::transcriptToolConversationQuestion,
          &L::transcriptToolRunningConversations, &L::transcriptToolFailedConversations}},
        {QStringLiteral("conversation_search"),
         {g::forum, &L::transcriptToolConversationSearch, &L::transcriptToolRunningConversations,
          &L::transcriptToolFailedConversations}},
        {QStringLiteral("contact_search"),
         {g::accountBoxOutline, &L::transcriptToolContactSearch, &L::transcriptToolRunningContacts,
          &L::transcriptToolFailedContacts}},
        {QStringLiteral("email_lookup"),
         {g::emailOutline, &L::transcriptToolEmailLookup, &L::transcriptToolRunningEmail,
          &L::transcriptToolFailedEmail}},
        {QStringLiteral("email_search"),
         {g::emailOutline, &L::transcriptToolEmailSearch, &L::transcriptToolRunningEmail,
          &L::transcriptToolFailedEmail}},
        {QStringLiteral("email_read"),
         {g::emailOpenOutline, &L::transcriptToolEmailRead, &L::transcriptToolRunningEmail,
          &L::transcriptToolFailedEmail}},
        {QStringLiteral("email_question"),
         {g::emailOpenOutline, &L::transcriptToolEmailQuestion, &L::transcriptToolRunningEmail,
          &L::transcriptToolFailedEmail}},
        {QStringLiteral("email_draft"),
         {g::pencilBoxOutline, &L::transcriptToolEmailDraft, &L::transcriptToolRunningEmailDraft,
          &L::transcriptToolFailedEmailDraft}},
        {QStringLiteral("email_sent"),
         {g::send, &L::transcriptToolEmailSent, &L::transcriptToolRunningEmailSend,
          &L::transcriptToolFailedEmailSent}},
        {QStringLiteral("note_lookup"),
         {g::noteOutline, &L::transcriptToolNoteLookup, &L::transcriptToolRunningNotes,
          &L::transcriptToolFailedNotes}},
        {QStringLiteral("note_search"),
         {g::noteOutline, &L::transcriptToolNoteSearch, &L::transcriptToolRunningNotes,
          &L::transcriptToolFailedNotes}},
        {QStringLiteral("note_read"),
         {g::noteOutline, &L::transcriptToolNoteRead, &L::transcriptToolRunningNotes,
          &L::transcriptToolFailedNotes}},
        {QStringLiteral("note_question"),
         {g::noteOutline, &L::transcriptToolNoteQuestion, &L::transcriptToolRunningNotes,
          &L::transcriptToolFailedNotes}},
        {QStringLiteral("job_template_lookup"),
         {g::clipboardText, &L::transcriptToolJobTemplateLookup, &L::transcriptToolRunningJobs,
          &L::transcriptToolFailedJobs}},
        {QStringLiteral("job_created"),
         {g::briefcase, &L::transcriptToolJobCreated, &L::transcriptToolRunningJobsWrite,
          &L::transcriptToolFailedJobCreated}},
        {QStringLiteral("job_request"),
         {g::briefcase, &L::transcriptToolJobRequest, &L::transcriptToolRunningJobs,
          &L::transcriptToolFailedJobs}},
        {QStringLiteral("job_lookup"),
         {g::briefcase, &L::transcriptToolJobLookup, &L::transcriptToolRunningJobs,
          &L::transcriptToolFailedJobs}},
        {QStringLiteral("job_status"),
         {g::briefcase, &L::transcriptToolJobStatus, &L::transcriptToolRunningJobs,
          &L::transcriptToolFailedJobs}},
        {QStringLiteral("job_cancelled"),
         {g::briefcase, &L::transcriptToolJobCancelled, &L::transcriptToolRunningJobsWrite,
          &L::transcriptToolFailedJobCancelled}},
        {QStringLiteral("job_search"),
         {g::briefcase, &L::transcriptToolJobSearch, &L::transcriptToolRunningJobs,
          &L::transcriptToolFailedJobs}},
        {QStringLiteral("web_search"),
         {g::web, &L::transcriptWebSearchTitle, &L::transcriptToolRunningWeb, &L::transcriptToolFailedWeb}},
        {QStringLiteral("tool_lookup"),
         {g::powerSocket, &L::transcriptToolLookup, &L::transcriptToolRunningLookup,
          &L::transcriptToolFailedLookup}},
        {QStringLiteral("connected_tool"),
         {g::linkVariant, &L::transcriptToolOther, &L::transcriptToolRunningOther,
          &L::transcriptToolFailedOther}},
        {QStringLiteral("time_check"),
         {g::clock, &L::transcriptToolTimeCheck, &L::transcriptToolRunningTimeCheck,
          &L::transcriptToolFailedTimeCheck}},
        {QStringLiteral("call_ended"),
         {g::phoneHangup, &L::transcriptToolCallEnded, &L::transcriptToolCallEnded,
          &L::transcriptToolCallEnded}},
    };
    return rows;
}

const QHash<QString, const ToolActivityPresenter*>& index() {
    // The lambda runs once, on the first call, and the language makes that initialization safe
    // across threads.
    static const QHash<QString, const ToolActivityPresenter*> byKind = [] {
        QHash<QString, const ToolActivityPresenter*> map;
        // The binding must be a reference: the address stored below has to be that of the row in
        // the static table, not of a copy that ends with the loop step.
        for (const auto& [kind, presenter] : table()) {
            map.insert(kind, &presenter);
        }
        return map;
    }();
    return byKind;
}

} // namespace

const ToolActivityPresenter& toolActivityPresenter(const QString& kind) {
    // For a missing key value() returns a default-constructed pointer, which is null. The match is
    // exact and case-sensitive, so "Web_Search" would get the fallback.
    const ToolActivityPresenter* presenter = index().value(kind);
    return presenter ? *presenter : kFallback;
}

// Lists the table's kinds only; the fallback has no kind and does not appear.
QStringList toolActivityPresenterKinds() {
    QStringList kinds;
    for (const auto& row : table()) {
        kinds << row.first;
    }
    return kinds;
}

char16_t toolActivityGlyph(const TranscriptToolActivity& activity) {
    // Failure outranks the kind: a failed web_search shows the alert glyph, a running or empty one
    // still shows the web glyph.
    return activity.outcome == ToolActivityOutcome::failed ? kFailedGlyph
                                                           : toolActivityPresenter(activity.kind).glyph;
}

QString toolActivityTitle(const AppLocalizations& l10n, const TranscriptToolActivity& activity) {
    // Trimmed first, so an account of blanks counts as missing and the general wording is used
    // instead of a title with a gap in it.
    const QString account = activity.account.trimmed();
    if (activity.kind == QLatin1String("connected_tool") && !account.isEmpty()) {
        // Every outcome listed here returns. An outcome added to the enum later, without a case,
        // would drop to the general title below and lose the account name.
        switch (activity.outcome) {
        case ToolActivityOutcome::running:
            return l10n.transcriptToolRunningConnected(account);
        case ToolActivityOutcome::failed:
            return l10n.transcriptToolFailedConnected(account);
        case ToolActivityOutcome::ok:
        case ToolActivityOutcome::empty:
            return l10n.transcriptToolConnected(account);
        }
    }
    const ToolActivityPresenter& presenter = toolActivityPresenter(activity.kind);
    switch (activity.outcome) {
    case ToolActivityOutcome::running:
        return (l10n.*presenter.running)();
    case ToolActivityOutcome::failed:
        return (l10n.*presenter.failed)();
    // An empty outcome shares the finished title, since the tool did run to its end;
    // toolActivityDetail() is what says that nothing was found.
    case ToolActivityOutcome::ok:
    case ToolActivityOutcome::empty:
        break;
    }
    return (l10n.*presenter.finished)();
}

std::optional<QString> toolActivityDetail(const AppLocalizations& l10n,
                                          const TranscriptToolActivity& activity) {
    // Comes first so that a count or hosts already present on a running or failed activity are not
    // shown as its result.
    if (activity.outcome == ToolActivityOutcome::running || activity.outcome == ToolActivityOutcome::failed) {
        return std::nullopt;
    }
    // Hosts take precedence over the count: a search with two hosts and a count of 5 shows the two
    // names. Without hosts it goes on to the count like any other kind.
    if (activity.isWebSearch()) {
        const QStringList hosts = activity.hosts();
        if (!hosts.isEmpty()) {
            return hosts.join(QStringLiteral(", "));
        }
    }
    // A missing count is not equal to a count of 0, so an ok outcome that reports no count is not
    // described as finding nothing.
    if (activity.outcome == ToolActivityOutcome::empty || activity.count == std::optional<qint64>(0)) {
        return l10n.transcriptToolNothingFound();
    }
    // A count of 3 gives the found text for 3. A missing or negative count passes this test by and
    // yields no detail.
    if (activity.count && *activity.count > 0) {
        return l10n.transcriptToolFound(*activity.count);
    }
    return std::nullopt;
}

QString toolActivityLine(const AppLocalizations& l10n, const TranscriptToolActivity& activity) {
    // With hosts known, a web search gets one sentence that names its sources, in place of title
    // and detail. A running one is left to the path below, which gives its running title alone.
    if (activity.isWebSearch() && !activity.running()) {
        const QStringList hosts = activity.hosts();
        if (!hosts.isEmpty()) {
            return l10n.transcriptWebSearchWithSources(hosts.join(QStringLiteral(", ")));
        }
    }
    const QString title = toolActivityTitle(l10n, activity);
    const std::optional<QString> detail = toolActivityDetail(l10n, activity);
    // An ok event_search with a count of 3 becomes its finished title, the dot, and the found text
    // for 3. With no detail the separator is left out too, so the line never ends in a dangling
    // dot.
    return detail ? title + QStringLiteral(" · ") + *detail : title;
}

} // namespace velquin
