// The server-backed elements with scripted answers: call quotes in both
// forms (paid, unfunded with a recording notice, free, expired, failed), the
// breakdown sheet, the credit and saved-result checks after a press,
// transcript tool rows and lines, the found-items list and the code dialog.

#include "tools/kit_preview/gallery.h"
#include "tools/kit_preview/modal_stage.h"

#include "core/desktop/integration_return.h"
#include "core/server_kit/billing_reservation_check.h"
#include "core/server_kit/call_quote_preview.h"
#include "core/server_kit/integration_authorization.h"
#include "core/server_kit/receptionist_result_check.h"
#include "core/server_kit/transcript_tool_activity_row.h"
#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_label.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Shared by the quote previews, the breakdown sheet and the failing loader, so that they all ask
// about the same pair of numbers.
const CallQuoteTarget kTarget{QStringLiteral("+14155550100"), QStringLiteral("+14155550199")};

// The base for the other paid forms, which copy it and change single fields. The expiry is a fixed
// instant, to be read against the manual clock in buildServerKit and not against the time of day.
// The longest call, 725 seconds, is 12 minutes and 5 seconds, so it does not come out as whole
// minutes.
Json paidQuote() {
    return {{"service", "pstn_outbound"},
            {"estimated_credits", 120},
            {"minimum_required_credits", 60},
            {"max_duration_seconds", 725},
            {"finalization_credits", 10},
            {"price_version", std::string(64, 'a')},
            {"expires_at", "2026-01-15T13:00:00Z"},
            {"components",
             Json::array({{{"component", "carrier:primary"}, {"credits", 70}, {"price_version", "v"}},
                          {{"component", "soniox:rt"}, {"credits", 20}, {"price_version", "v"}}})}};
}

// Starts from the paid answer, so the service, the minimum of 60 credits and the expiry stay the
// same. Only the fields set here make it unfunded: a code, no estimate, no call time, a single
// component and the reason why recording is not available.
Json unfundedQuote() {
    Json j = paidQuote();
    j["code"] = "insufficient_credits";
    j["estimated_credits"] = 0;
    j["max_duration_seconds"] = 0;
    // Json::array keeps the one component inside a list. With plain braces a list of a single
    // element can be taken for the element itself.
    j["components"] =
        Json::array({{{"component", "carrier:primary"}, {"credits", 50}, {"price_version", "v"}}});
    j["recording_unavailable"] = "subscription_required";
    return j;
}

// The shared limit of 300 seconds is lower than the call's own 600, so the two can be told apart.
// Json::array() makes the components an empty list, where empty braces would give null.
Json freeQuote() {
    return {{"service", "in_app_call"},
            {"estimated_credits", 0},
            {"minimum_required_credits", 0},
            {"max_duration_seconds", 600},
            {"shared_max_duration_seconds", 300},
            {"finalization_credits", 0},
            {"price_version", std::string(64, 'b')},
            {"expires_at", "2026-01-15T13:00:00Z"},
            {"components", Json::array()}};
}

// The lambda is a coroutine, and its captures live in the lambda object, not in the coroutine's
// frame. That holds here because QCoro starts the task at once and nothing is awaited, so body and
// unfunded are read before the call returns. An added co_await would need them copied into locals
// first.
CallQuoteLoader answering(Json body, bool unfunded) {
    return [body, unfunded](CallQuoteTarget target, CancelTokenPtr) -> QCoro::Task<CallQuote> {
        co_return CallQuote::fromJson(body, target, unfunded);
    };
}

CallQuoteLoader failing() {
    return [](CallQuoteTarget, CancelTokenPtr) -> QCoro::Task<CallQuote> {
        throw FormatException(QStringLiteral("Missing verified call quote"));
        // Never reached, but it makes the lambda a coroutine. Without a co_return the exception
        // would leave the call itself instead of being kept in the task and raised where the task
        // is awaited.
        co_return CallQuote::fromJson(Json::object(), kTarget, false);
    };
}

void buildServerKit(QWidget* page) {
    // Scripted answers arrive at once; the debounce runs on a clock of our own.
    ManualClock clock;
    // Declared after the clock, so it is undone before the clock is destroyed. It ends with this
    // function, so widgets that read the time later no longer see the manual clock.
    ScopedClockOverride useClock(clock);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    const auto quote = [&](CallQuoteLoader load, bool compact) {
        auto* preview =
            new CallQuotePreview({.target = kTarget, .compact = compact, .loadQuote = std::move(load)}, page);
        column->addWidget(preview);
    };
    Json shortLived = paidQuote();
    // The only difference from the paid quote, so the change in its preview comes from the expiry
    // alone.
    shortLived["expires_at"] = "2026-01-15T12:00:01Z";
    // Compact and full forms of the same answer, one below the other. Of the remaining cases the
    // failed one is compact and the others are full.
    quote(answering(paidQuote(), false), true);
    quote(answering(paidQuote(), false), false);
    quote(answering(unfundedQuote(), true), false);
    quote(answering(freeQuote(), false), false);
    quote(failing(), true);
    quote(answering(shortLived, false), false);
    // The debounce passes, then the short-lived quote expires.
    clock.advance(CallQuotePreview::kDebounceMs);
    // A separate step, so that the quotes have been asked for before time moves past the expiry.
    clock.advance(CallQuotePreview::kDebounceMs + 100);

    // The breakdown sheet's content on its card.
    const CallQuote paid = CallQuote::fromJson(paidQuote(), kTarget, false);
    auto* details = callQuoteDetailsContent(paid, page);
    auto* frame = new AppDialogFrame(details);
    // The placement is kept in the stage and called again after this function has returned, so it
    // holds a guarded pointer. QPointer becomes null when the frame is deleted, and the placement
    // then gives an empty rectangle.
    QPointer<AppDialogFrame> f(frame);
    column->addWidget(new ModalStage(
        frame, [f](const QRect& area) { return f ? f->placeIn(area) : QRect(); }, 440, true, page));

    // The credit check after a press.
    const QString reservation = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    // Gives the loader for one of two moments of the same reservation. The credits add up to the
    // 100 authorized in both: while active, 70 reserved, 30 charged and 0 released; once settled,
    // 0 reserved, 30 charged and 70 released. Keep that sum when changing a number. Both lambdas
    // capture by value because the loader is handed to a widget that outlives this function.
    const auto reservationLoader = [reservation](bool final) {
        return [reservation, final](BillingReservationTarget target,
                                    CancelTokenPtr) -> QCoro::Task<BillingReservationStatus> {
            co_return BillingReservationStatus::fromJson({{"reservation_id", reservation.toStdString()},
                                                          {"session_id", "call_1"},
                                                          {"service", "receptionist_preview"},
                                                          {"state", final ? "settled" : "active"},
                                                          {"wallet_revision", 5},
                                                          {"authorized_credits", 100},
                                                          {"reserved_credits", final ? 0 : 70},
                                                          {"credits_charged", 30},
                                                          {"released_credits", final ? 70 : 0},
                                                          {"customer_charge_final", final},
                                                          {"termination_confirmed", final},
                                                          {"price_version", "p1"},
                                                          {"deadline", "2026-01-15T12:10:00Z"}},
                                                         target);
        };
    };
    // The reservation id, the session and the 100 credits repeat what the answer holds, so the
    // question and the answer describe the same call.
    for (const bool final : {false, true}) {
        auto* check = new BillingReservationCheck(
            {reservation, QStringLiteral("call_1"), 100, reservationLoader(final)}, page);
        // Stands in for the press. The loader has no wait in it, so its answer is ready as soon as
        // it is called.
        check->check();
        column->addWidget(check);
    }

    // The saved receptionist result after a press.
    ReceptionistResultCheckParams result{
        ReceptionistResultTarget::preview(QStringLiteral("req-1")),
        QStringLiteral("agent-1"),
        {},
        [](ReceptionistResultTarget target, CancelTokenPtr) -> QCoro::Task<ReceptionistCallResult> {
            // The agent id has to agree with the one given in the parameters, as does the request
            // id below with the target. The flags describe a call that ended with nothing
            // outstanding: termination is confirmed and every flag for something pending or
            // incomplete is false. nullptr becomes a JSON null, so those keys are present without
            // a value.
            Json snapshot = {{"agent_id", "agent-1"},
                             {"service", "receptionist_preview"},
                             {"answered", true},
                             {"human_answered", false},
                             {"original_authorization",
                              {{"reservation_id", "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b"},
                               {"authorized_credits", 10},
                               {"initial_max_duration_seconds", 600},
                               {"original_deadline", "2026-01-15T12:10:00Z"}}},
                             {"termination_confirmed", true},
                             {"reconciliation_required", false},
                             {"billing_pending_as_recorded", false},
                             {"capture_incomplete", false},
                             {"outcome_incomplete", false},
                             {"stop_reason", nullptr},
                             {"failure", nullptr},
                             {"outcome",
                              {{"title", "Appointment booked"},
                               {"summary", "Booked for Tuesday at 10:00 with Dr. Lee."},
                               {"confirmed_outcome", "appointment_booked"},
                               {"processing_incomplete", false}}}};
            co_return ReceptionistCallResult::fromJson({{"call_id", "call_1"},
                                                        {"preview_request_id", "req-1"},
                                                        {"revision", 4},
                                                        {"state", "completed"},
                                                        {"result", snapshot}},
                                                       target, 200);
        }};
    auto* saved = new ReceptionistResultCheck(std::move(result), page);
    saved->check();
    column->addWidget(saved);

    // Transcript tool activity: running, found, failed, a web search with sources, a system line.
    const auto activity = [](const char* kind, ToolActivityOutcome outcome) {
        TranscriptToolActivity a;
        a.id = QStringLiteral("a");
        a.kind = QString::fromLatin1(kind);
        a.outcome = outcome;
        return a;
    };
    TranscriptToolActivity found = activity("contact_search", ToolActivityOutcome::ok);
    found.entity = QStringLiteral("contact");
    found.opens = ToolActivityOpens::found;
    found.foundIds = {QStringLiteral("c1"), QStringLiteral("c2")};
    // Agrees with the two ids above; change them together.
    found.count = 2;
    TranscriptToolActivity web = activity("web_search", ToolActivityOutcome::ok);
    web.opens = ToolActivityOpens::links;
    // The first source has a title, a www address and a date; the second has only an address, so
    // the row must manage without the rest.
    web.sources = {{QStringLiteral("Opening hours and holiday closures"),
                    QUrl(QStringLiteral("https://www.example.com/hours")), QDate(2026, 1, 5)},
                   {QString(), QUrl(QStringLiteral("https://example.com/menu")), std::nullopt}};
    TranscriptToolActivity system = activity("time_check", ToolActivityOutcome::ok);
    // Set on an activity that is otherwise an ordinary success, so this flag alone makes the
    // difference.
    system.system = true;
    for (const TranscriptToolActivity& a :
         {activity("event_search", ToolActivityOutcome::running), found,
          activity("email_sent", ToolActivityOutcome::failed), web, system}) {
        column->addWidget(new TranscriptToolActivityRow(a, nullptr, page));
    }
    // The web search is shown a second time, now as a line, so that both forms can be compared
    // with the same data.
    for (const TranscriptToolActivity& a : {web, activity("call_ended", ToolActivityOutcome::ok)}) {
        column->addWidget(new TranscriptToolActivityLine(a, page));
    }

    // The code dialog of an integration sign-in, on its card.
    auto* waiting = new IntegrationReturnDialog(IntegrationReturn::begin(QString(43, u'p')), page);
    auto* dialogFrame = new AppDialogFrame(waiting);
    QPointer<AppDialogFrame> d(dialogFrame);
    column->addWidget(new ModalStage(
        dialogFrame, [d](const QRect& area) { return d ? d->placeIn(area) : QRect(); }, 380, true, page));
    // Must be given the same string as begin above, 43 times the letter p. It comes after the
    // dialog and its stage are built, so the sign-in is still under way while they are made.
    IntegrationReturn::end(QString(43, u'p'));
    column->addStretch();
}

const SectionRegistration serverKit{QStringLiteral("server_kit"), buildServerKit};

} // namespace
} // namespace velquin::kit_preview
