/*
 * Runs stream events through SseNotificationPresentation with a real NotificationDelivery whose
 * service is scripted. What reaches the show callback is compared with the expected presentation,
 * and the recorded queries tell whether the service was asked at all. The table covers the event
 * types with English texts; the last test uses German to show that the wording follows the
 * catalogue passed to handle.
 */
#include "core/desktop/notification_presentation.h"

#include "core/services/notification_arbitration.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

// An arbitration whose service answers with a scripted object and records
// each question.
struct ScriptedDelivery {
    // Its size shows whether a request was sent, which a missing notification alone cannot tell.
    std::vector<NotificationDeliveryQuery> queries;
    // One object serves both kinds of question: the permission is in "allowed", and a text
    // message's content sits beside it in "sms_preview".
    Json answer = Json{{"allowed", true}};
    // The first lambda captures this, so the object must stay where it was built while delivery is
    // in use; a copy or move would leave the lambda pointing at the old one. It reads answer at
    // the time of the call, so a test may replace the answer after construction.
    std::shared_ptr<NotificationDelivery> delivery = std::make_shared<NotificationDelivery>(
        [this](NotificationDeliveryQuery q) -> QCoro::Task<Json> {
            queries.push_back(q);
            co_return answer;
        },
        []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("u1"); },
        []() -> QCoro::Task<QString> { co_return QStringLiteral("device-1"); });
};

struct PresentationCase {
    const char* name;
    const char* type;
    Json payload;
    Json answer;
    // Empty when the show callback must not run.
    std::optional<NotificationPresentation> shown;
    // Separates the two ways of showing nothing: a refused event has asked the service, while an
    // event that never notifies has not.
    bool asks;
};

// Each row goes the full way from payload to callback, so the expected values include the tag and
// the encoded path as well as the visible text.
TEST(SseNotificationPresentationTest, EventTable) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const Json allowed{{"allowed", true}};
    const Json refused{{"allowed", false}};
    // Wraps a preview in an answer that allows the message. Passing "x" puts a string where an
    // object belongs, which must read like a missing preview.
    auto sms = [](Json preview) { return Json{{"allowed", true}, {"sms_preview", std::move(preview)}}; };
    // Rows that expect no question still carry an allowing answer, so the event rules alone must
    // stop them: an outbound message, zero counts, a running job and an unrelated type. Visible
    // text and tag keep values as received while the path is encoded: "c 1" gives the tag
    // "voicemail-c 1" and the path "/conversation/c%201".
    const PresentationCase cases[] = {
        {"sms with sender and body",
         "sms_received",
         {{"message_id", "m1"}},
         sms({{"sender_phone", "+1 555 0100"}, {"body", "Hi"}}),
         NotificationPresentation{"New message", "From +1 555 0100\nHi", "sms-m1", "/sms/%2B1%20555%200100"},
         true},
        {"sms with an empty body",
         "sms_received",
         {{"message_id", "m2"}},
         sms({{"sender_phone", "+4930"}}),
         NotificationPresentation{"New message", "From +4930", "sms-m2", "/sms/%2B4930"},
         true},
        {"sms without a preview object", "sms_received", Json::object(), sms("x"),
         NotificationPresentation{"New message", "", "sms-", "/phone"}, true},
        {"outbound sms", "sms_received", {{"direction", "outbound"}}, allowed, std::nullopt, false},
        {"refused sms", "sms_received", {{"message_id", "m3"}}, refused, std::nullopt, true},
        {"voicemail by name",
         "voicemail_received",
         {{"caller_name", "Ada"}, {"caller_number", "+1"}, {"conversation_id", "c 1"}},
         allowed,
         NotificationPresentation{"New voicemail", "From Ada", "voicemail-c 1", "/conversation/c%201"},
         true},
        {"voicemail without conversation",
         "voicemail_received",
         {{"caller_number", "+1"}},
         allowed,
         NotificationPresentation{"New voicemail", "From +1", "voicemail-", "/actions"},
         true},
        // Nothing to name: the line is left out, not "From " with nothing after it.
        {"voicemail without a caller",
         "voicemail_received",
         {{"caller_name", ""}, {"conversation_id", "c2"}},
         allowed,
         NotificationPresentation{"New voicemail", "", "voicemail-c2", "/conversation/c2"},
         true},
        {"voicemail with a blank name falls to the number",
         "voicemail_received",
         {{"caller_name", " "}, {"caller_number", "+1"}, {"conversation_id", "c3"}},
         allowed,
         NotificationPresentation{"New voicemail", "From +1", "voicemail-c3", "/conversation/c3"},
         true},
        {"sms with a blank sender",
         "sms_received",
         {{"message_id", "m4"}},
         sms({{"sender_phone", " "}, {"body", "Hi"}}),
         NotificationPresentation{"New message", "Hi", "sms-m4", "/phone"},
         true},
        {"event with a title",
         "event_created",
         {{"title", "Lunch"}, {"id", "e1"}},
         allowed,
         NotificationPresentation{"New event", "Lunch", "event-e1", "/actions"},
         true},
        {"event without a title", "event_created", Json::object(), allowed,
         NotificationPresentation{"New event", "Calendar event created", "event-", "/actions"}, true},
        {"items sync",
         "items_sync",
         {{"action_count", 2}, {"event_count", 0}, {"call_sid", "CA1"}},
         allowed,
         NotificationPresentation{"Action items and events ready", "2 action items, 0 events",
                                  "items-sync-CA1", "/actions"},
         true},
        {"items sync with nothing", "items_sync", {{"action_count", 0}}, allowed, std::nullopt, false},
        {"job failed in PascalCase",
         "job_status",
         {{"Status", "failed"}, {"JobId", "j1"}},
         allowed,
         NotificationPresentation{"Call task failed", "Untitled call task", "job-j1", "/job/j1"},
         true},
        {"job completed",
         "job_status",
         {{"status", "completed"}, {"job_id", "j2"}, {"objective", "Book"}},
         allowed,
         NotificationPresentation{"Call task completed", "Book", "job-j2", "/job/j2"},
         true},
        {"job partially completed without id",
         "job_status",
         {{"status", "partially_completed"}},
         allowed,
         NotificationPresentation{"Call task partially completed", "Untitled call task", "job-", "/actions"},
         true},
        {"job still running", "job_status", {{"status", "running"}}, allowed, std::nullopt, false},
        {"refused job", "job_status", {{"status", "completed"}}, refused, std::nullopt, true},
        {"other event", "call_incoming", Json::object(), allowed, std::nullopt, false},
    };
    for (const PresentationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each row, so that the query count below belongs to this row alone.
        ScriptedDelivery service;
        service.answer = c.answer;
        std::optional<NotificationPresentation> shown;
        // shown is captured by reference and stays empty unless the callback runs. The checks
        // below rely on the task having finished when run returns.
        SseNotificationPresentation presentation(service.delivery,
                                                 [&](const NotificationPresentation& p) { shown = p; });
        run(presentation.handle(QString::fromUtf8(c.type), c.payload, QStringLiteral("u1"), en));
        // Compares the optionals, so an unexpected notification fails just as a missing one does,
        // and a shown one must agree in all four fields.
        EXPECT_EQ(shown, c.shown);
        // Must stop the test on a mismatch, since queries[0] is read next. An exact count also
        // catches an event that asks twice.
        ASSERT_EQ(service.queries.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            // The event type is passed on unchanged as the kind, for text messages and other
            // events alike.
            EXPECT_EQ(service.queries[0].kind, QString::fromUtf8(c.type));
            EXPECT_EQ(service.queries[0].channel, QStringLiteral("push"));
        }
    }
}

// Adds what the table does not check: the message id inside the query, and a language other than
// English.
TEST(SseNotificationPresentationTest, TextMessageAsksWithItsMessageIdInTheCatalogueLanguage) {
    const AppLocalizations de = lookupAppLocalizations(AppLocale{QStringLiteral("de")});
    ScriptedDelivery service;
    // The body is present but empty, so the shown text must be the sender line alone, with no line
    // break after it.
    service.answer = {{"allowed", true}, {"sms_preview", {{"sender_phone", "0301"}, {"body", ""}}}};
    std::optional<NotificationPresentation> shown;
    SseNotificationPresentation presentation(service.delivery,
                                             [&](const NotificationPresentation& p) { shown = p; });
    run(presentation.handle(QStringLiteral("sms_received"), Json{{"message_id", "m9"}}, QStringLiteral("u1"),
                            de));
    ASSERT_EQ(service.queries.size(), 1u);
    EXPECT_EQ(service.queries[0].messageId, QStringLiteral("m9"));
    // Guards the dereferences below, which need a notification to have been shown.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, QStringLiteral("Neue Nachricht"));
    EXPECT_EQ(shown->body, QStringLiteral("Von 0301"));
}

} // namespace
} // namespace velquin
