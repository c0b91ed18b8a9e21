/*
 * Turns stream events into notification contents and shows those that the arbitration lets
 * through. notificationCandidate sorts events by type, and an empty result ends handle before a
 * request is sent. Other events leave it with a finished presentation and need just a yes or no; a
 * text message leaves with its id alone, and smsPresentation builds its contents from the answer.
 * Ids are encoded for the path but kept raw in the tag, and a value that cannot form a segment
 * falls back to a fixed route.
 */
#include "core/desktop/notification_presentation.h"

#include "core/api/api_path.h"
#include "core/logging/dev_log.h"
#include "core/services/notification_arbitration.h"

namespace velquin {

namespace {

// A payload that is not an object reads like one without the key: the result is empty, so callers
// need no check of their own.
QString textOf(const Json& payload, const char* key) {
    return payload.is_object() ? wire::textAt(payload, key).value_or(QString()) : QString();
}

// The fallback is read when the first key is absent, not when it is merely empty: {"status": "",
// "Status": "failed"} gives an empty text.
QString textOf(const Json& payload, const char* key, const char* fallbackKey) {
    const QString first = textOf(payload, key);
    return first.isEmpty() && !(payload.is_object() && payload.contains(key)) ? textOf(payload, fallbackKey)
                                                                              : first;
}

// A missing count is zero, so a payload with just {"action_count": 0} has nothing to announce.
qint64 countOf(const Json& payload, const char* key) {
    return payload.is_object() ? wire::integerAt(payload, key, 0, 1'000'000'000).value_or(0) : 0;
}

// An empty result tells the caller to use its fixed route. An empty id ends up the same way,
// because the encoder rejects it.
QString encodedOrEmpty(const QString& value) {
    try {
        return encodePathSegment(value);
    } catch (const InvalidPathSegment&) {
        return {};
    }
}

// A line formed around one value, or nothing when the value is empty: a
// notice never shows a sentence with its argument missing ("From ").
template <typename Format> QString lineAbout(const QString& value, Format format) {
    // Trimming serves the test for blankness alone; format receives the value as it came.
    return value.trimmed().isEmpty() ? QString() : format(value);
}

} // namespace

std::optional<NotificationCandidate> notificationCandidate(const QString& type, const Json& payload,
                                                           const AppLocalizations& l10n) {
    NotificationCandidate c;
    c.kind = type;
    // A reference into the candidate: assigning p below fills c.presentation. c.ask keeps its
    // default, allows, except for text messages.
    NotificationPresentation& p = c.presentation;
    if (type == QLatin1String("sms_received")) {
        // An outbound message is dropped without asking the service. A payload with no direction
        // continues as an incoming one.
        if (textOf(payload, "direction") == QLatin1String("outbound")) {
            return std::nullopt;
        }
        // Title, body and path stay empty here; handle fills them from the service's answer. A
        // missing message_id is stored as an empty string, which handle turns into no id.
        c.ask = NotificationCandidate::Ask::authorizedSms;
        c.messageId = textOf(payload, "message_id");
        return c;
    }
    if (type == QLatin1String("voicemail_received")) {
        QString caller = textOf(payload, "caller_name");
        // A name of spaces counts as missing, so the number is used. If that is blank too,
        // lineAbout leaves the body empty.
        if (caller.trimmed().isEmpty()) {
            caller = textOf(payload, "caller_number");
        }
        const QString conversation = textOf(payload, "conversation_id");
        const QString segment = encodedOrEmpty(conversation);
        p = {l10n.notificationNewVoicemailTitle(),
             lineAbout(caller, [&l10n](const QString& who) { return l10n.notificationFromCaller(who); }),
             QStringLiteral("voicemail-") + conversation,
             segment.isEmpty() ? QStringLiteral("/actions") : QStringLiteral("/conversation/") + segment};
        return c;
    }
    if (type == QLatin1String("event_created")) {
        // The presence of the key decides, not its content, so an empty title is kept and does not
        // bring in the fallback text.
        const bool hasTitle = payload.is_object() && payload.contains("title");
        p = {l10n.notificationNewEventTitle(),
             hasTitle ? textOf(payload, "title") : l10n.notificationCalendarEventCreatedFallback(),
             QStringLiteral("event-") + textOf(payload, "id"), QStringLiteral("/actions")};
        return c;
    }
    if (type == QLatin1String("items_sync")) {
        const qint64 actions = countOf(payload, "action_count");
        const qint64 events = countOf(payload, "event_count");
        // One count above zero is enough: 2 and 0 produce "2 action items, 0 events".
        if (actions == 0 && events == 0) {
            return std::nullopt;
        }
        p = {l10n.notificationCallAnalysisReadyTitle(), l10n.notificationCallAnalysisBody(actions, events),
             QStringLiteral("items-sync-") + textOf(payload, "call_sid"), QStringLiteral("/actions")};
        return c;
    }
    if (type == QLatin1String("job_status")) {
        // Job fields are accepted in two spellings, such as "job_id" and "JobId". The three
        // statuses below notify; others, for example "running", produce nothing.
        const QString status = textOf(payload, "status", "Status");
        QString title;
        if (status == QLatin1String("completed")) {
            title = l10n.notificationJobCompletedTitle();
        } else if (status == QLatin1String("failed")) {
            title = l10n.notificationJobFailedTitle();
        } else if (status == QLatin1String("partially_completed")) {
            title = l10n.notificationJobPartiallyCompletedTitle();
        } else {
            return std::nullopt;
        }
        QString objective = textOf(payload, "objective", "Objective");
        if (objective.isEmpty()) {
            objective = l10n.jobDetailScreenJobDefaultTitle();
        }
        const QString jobId = textOf(payload, "job_id", "JobId");
        const QString segment = encodedOrEmpty(jobId);
        p = {title, objective, QStringLiteral("job-") + jobId,
             segment.isEmpty() ? QStringLiteral("/actions") : QStringLiteral("/job/") + segment};
        return c;
    }
    return std::nullopt;
}

NotificationPresentation smsPresentation(const Json& answer, const QString& messageId,
                                         const AppLocalizations& l10n) {
    // Without a preview this is a null value, from which textOf reads empty texts. The
    // notification then has a title alone and opens "/phone".
    const Json preview = answer.is_object() ? answer.value("sms_preview", Json()) : Json();
    // A blank sender is no sender: no "From " line and no thread to open.
    QString sender = textOf(preview, "sender_phone");
    if (sender.trimmed().isEmpty()) {
        sender.clear();
    }
    const QString body = textOf(preview, "body");
    QStringList lines;
    // Skipping empty parts before the join avoids a stray line break: a sender without a body
    // gives the single line "From +4930".
    for (const QString& line :
         {lineAbout(sender, [&l10n](const QString& who) { return l10n.notificationFromCaller(who); }),
          body}) {
        if (!line.isEmpty()) {
            lines << line;
        }
    }
    const QString segment = encodedOrEmpty(sender);
    return {l10n.notificationNewMessageTitle(), lines.join(QLatin1Char('\n')),
            QStringLiteral("sms-") + messageId,
            segment.isEmpty() ? QStringLiteral("/phone") : QStringLiteral("/sms/") + segment};
}

SseNotificationPresentation::SseNotificationPresentation(std::shared_ptr<NotificationDelivery> delivery,
                                                         Show show)
    : delivery_(std::move(delivery)), show_(std::move(show)) {}

// The parameters are taken by value so that they live in the coroutine frame; references could
// dangle once the caller moves on during a co_await.
QCoro::Task<void> SseNotificationPresentation::handle(QString eventType, Json payload, QString userId,
                                                      AppLocalizations catalogue) {
    std::optional<NotificationCandidate> candidate = notificationCandidate(eventType, payload, catalogue);
    // Without a delivery there is nobody to ask, so nothing is shown.
    if (!candidate || !delivery_) {
        co_return;
    }
    // Copies: the presentation object may go while the arbitration runs.
    const std::shared_ptr<NotificationDelivery> delivery = delivery_;
    const Show show = show_;
    if (candidate->ask == NotificationCandidate::Ask::authorizedSms) {
        // An empty id is sent as no id, while the tag is still built from the empty text and
        // becomes "sms-".
        const QString messageId = candidate->messageId.value_or(QString());
        // Named arguments: a temporary inside a co_await may be destroyed twice (GCC 12).
        const std::optional<QString> asked = messageId.isEmpty() ? std::nullopt : candidate->messageId;
        const std::optional<Json> answer = co_await delivery->authorizedSmsForStream(userId, asked);
        if (!answer) {
            co_return;
        }
        candidate->presentation = smsPresentation(*answer, messageId, catalogue);
    } else {
        const QString kind = candidate->kind;
        const bool allowed = co_await delivery->allows(kind, userId);
        if (!allowed) {
            co_return;
        }
    }
    // The log gets the tag, which holds an id, and not the title or body.
    devDebug(QStringLiteral("Showing notification ") + candidate->presentation.tag,
             QStringLiteral("Notifications"));
    // Show may be an empty function, and calling one would throw std::bad_function_call.
    if (show) {
        show(candidate->presentation);
    }
}

} // namespace velquin
