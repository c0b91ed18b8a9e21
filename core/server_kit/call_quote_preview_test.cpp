/*
 * Drives the preview widget against a scripted service and a clock the tests advance by hand, then
 * checks the text helpers on quotes parsed from JSON. The usual path is to script the answer,
 * place a widget with make(), and let answerNth() pass the debounce and wait for the request and
 * its result. Request counts belong to the service and grow through a whole test, so n runs on
 * across refreshes and new widgets. The text tests need neither service nor widget and run without
 * the fixture.
 */
#include "core/server_kit/call_quote_preview.h"

#include "core/server_kit/call_quote_texts.h"
#include "core/server_kit/server_kit_test_support.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

namespace velquin {
namespace {

using namespace server_kit_testing;
using nlohmann::json;

const std::string kQuotePath = "/api/v1/me/billing/quote";
// The two targets differ only in the first number, which the service receives as the destination
// query value, so requests and quotes can be told apart by it.
const CallQuoteTarget kFirst{QStringLiteral("+14155550100"), QStringLiteral("+14155550199")};
const CallQuoteTarget kSecond{QStringLiteral("+14155550111"), QStringLiteral("+14155550199")};

// A funded quote that passes verification. 100 carrier credits plus 10 for finalization make 110
// of the estimated 120, which leaves 10 for the setup row. The expiry lies five minutes after the
// time at which the fixture's clock starts.
json paidQuote() {
    return {{"service", "pstn_outbound"},
            {"estimated_credits", 120},
            {"minimum_required_credits", 60},
            {"max_duration_seconds", 600},
            {"finalization_credits", 10},
            {"price_version", std::string(64, 'a')},
            {"expires_at", "2026-01-15T12:05:00Z"},
            {"components",
             json::array({{{"component", "carrier:primary"}, {"credits", 100}, {"price_version", "v1"}}})}};
}

// Both credit totals are 0 and there are no components, so the breakdown has no rows. The shared
// limit of 125 seconds is the one displayed, so the amount reads 2:05 and not the 10:00 of the 600
// seconds.
json freeQuote() {
    return {{"service", "in_app_call"},
            {"estimated_credits", 0},
            {"minimum_required_credits", 0},
            {"max_duration_seconds", 600},
            {"shared_max_duration_seconds", 125},
            {"finalization_credits", 0},
            {"price_version", std::string(64, 'b')},
            {"expires_at", "2026-01-15T12:05:00Z"},
            {"components", json::array()}};
}

// Body of a 402 answer, derived from the funded quote so that only the differing fields stand
// here. The estimate of 0 makes the breakdown fall back to the minimum of 60; 50 for the carrier
// plus 10 for finalization fill it exactly, so no setup row follows.
json unfundedQuote() {
    json j = paidQuote();
    j["code"] = "insufficient_credits";
    j["estimated_credits"] = 0;
    j["max_duration_seconds"] = 0;
    j["components"][0]["credits"] = 50;
    return j;
}

// Fixed to English, so the expected literals do not depend on the locale of the machine; built on
// first use and then shared.
const AppLocalizations& english() {
    static const AppLocalizations catalogue(l10n::CatalogueLocale::En);
    return catalogue;
}

class CallQuotePreviewTest : public ServerKitTest {
protected:
    // Loader and clock keep their defaults, so a request goes through the shared API client to the
    // scripted service.
    CallQuotePreview* make(std::optional<CallQuoteTarget> target, bool compact = false, qint64 revision = 0) {
        return place(new CallQuotePreview(
            {.target = std::move(target), .compact = compact, .walletRevision = revision}));
    }
    // Parameters for a later setParams(), with the same defaults as make(). Leaving out the
    // revision means 0, so a test that has moved to another revision must pass it again, or the
    // change back asks for a new quote.
    static CallQuotePreviewParams params(std::optional<CallQuoteTarget> target, bool compact = false,
                                         qint64 revision = 0) {
        return {.target = std::move(target), .compact = compact, .walletRevision = revision};
    }
    // Lets the debounce pass and waits for the nth request and its answer.
    void answerNth(CallQuotePreview* preview, int n) {
        // The order matters: the debounce has to end before a request can exist, and the request
        // has to be seen before its result is awaited. The preview is loading from the moment a
        // quote is scheduled, so leaving that state means the answer or failure was applied. A
        // failed assertion leaves only this helper; the calling test goes on.
        clock.advance(CallQuotePreview::kDebounceMs);
        ASSERT_TRUE(sawRequests("GET", kQuotePath, n));
        ASSERT_TRUE(waitUntil([&] { return preview->shown() != CallQuotePreview::Shown::loading; }));
    }
    static QString amountOf(CallQuotePreview* preview) {
        // A missing label gives an empty string, so the comparison in the test fails instead of a
        // null pointer being read.
        auto* label = preview->findChild<ElidedLabel*>(QStringLiteral("callQuote.amount"));
        return label ? label->text() : QString();
    }
};

// The second target comes 300 ms into the first debounce. After 350 ms more, 650 have passed since
// the first target but only 350 since the second, so a count of 0 shows that the wait was
// restarted and not left running.
TEST_F(CallQuotePreviewTest, DebouncedQuoteOfTheLastTargetAndWhatAsksAgain) {
    service.on("GET", kQuotePath, ScriptedResponse::json(200, paidQuote()));
    CallQuotePreview* preview = make(kFirst);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::loading);
    clock.advance(300);
    preview->setParams(params(kSecond));
    clock.advance(350);
    settle();
    EXPECT_EQ(service.count("GET", kQuotePath), 0) << "still inside the debounce";
    answerNth(preview, 1);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    const auto sent = service.requests("GET", kQuotePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].queryValue("destination").value_or(""), "+14155550111");
    EXPECT_EQ(preview->quote()->target, kSecond);
    EXPECT_EQ(amountOf(preview), QStringLiteral("Up to 10:00"));
    auto* minimum = preview->findChild<ElidedLabel*>(QStringLiteral("callQuote.minimum"));
    ASSERT_NE(minimum, nullptr);
    EXPECT_EQ(minimum->text(), QStringLiteral("Needs at least 60 available credits"));

    // The same target and wallet, or only the form: nothing is asked.
    preview->setParams(params(kSecond, true));
    // A full debounce goes by, so a request scheduled by mistake would have had time to show up in
    // the count.
    clock.advance(CallQuotePreview::kDebounceMs);
    settle();
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    EXPECT_EQ(service.count("GET", kQuotePath), 1);
    EXPECT_EQ(preview->findChild<ElidedLabel*>(QStringLiteral("callQuote.minimum")), nullptr) << "one line";

    // A new wallet revision asks again.
    preview->setParams(params(kSecond, true, 7));
    // Loading is already set when setParams() returns, before the debounce has run.
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::loading);
    answerNth(preview, 2);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
}

TEST_F(CallQuotePreviewTest, LateAnswerForAnEarlierTargetIsDropped) {
    // Only the request for the first target stalls, so its answer can be released after the second
    // has been shown. Both answers have the same body; the target attached to the quote tells
    // which one won.
    service.onHandler("GET", kQuotePath, [](const fake::RecordedRequest& request) {
        auto answer = ScriptedResponse::json(200, paidQuote());
        answer.stall = request.queryValue("destination") == std::optional<std::string>("+14155550100");
        return answer;
    });
    CallQuotePreview* preview = make(kFirst);
    clock.advance(CallQuotePreview::kDebounceMs);
    ASSERT_TRUE(sawRequests("GET", kQuotePath, 1));
    // The first request has already reached the service, so this change has to retire a running
    // request and not just a waiting timer.
    preview->setParams(params(kSecond));
    answerNth(preview, 2);
    // Releasing the held answer and settling gives it the chance to overwrite the newer quote.
    service.releaseStalled();
    settle();
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    EXPECT_EQ(preview->quote()->target, kSecond);
}

TEST_F(CallQuotePreviewTest, ExpiresAtItsTimeAndWhenTheAppLeavesTheFront) {
    service.on("GET", kQuotePath, ScriptedResponse::json(200, paidQuote()));
    CallQuotePreview* preview = make(kFirst);
    answerNth(preview, 1);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    // answerNth() has used 500 ms, so this reaches 299,999 of the 300,000 ms the quote lives. The
    // single millisecond that follows lands on the expiry itself, at which the quote no longer
    // holds.
    clock.advance(5 * 60 * 1000 - CallQuotePreview::kDebounceMs - 1);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    clock.advance(1);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::expired);
    ASSERT_NE(preview->actionButton(), nullptr);
    EXPECT_EQ(preview->actionButton()->text(), QStringLiteral("Refresh estimate"));

    // A quote that is already past its expiry when it comes is not shown.
    json late = paidQuote();
    late["expires_at"] = "2026-01-15T12:05:00Z"; // now is 12:05 and later
    service.on("GET", kQuotePath, ScriptedResponse::json(200, late));
    preview->actionButton()->click();
    // The answer comes half a second past 12:05. The result is unavailable and not expired, as
    // this request never had a quote on show.
    answerNth(preview, 2);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::unavailable);

    // Refreshed, then the window goes to the back: the quote is dropped and
    // coming back asks nothing.
    json fresh = paidQuote();
    // An expiry almost an hour away leaves the loss of the foreground as the one thing that can
    // drop this quote.
    fresh["expires_at"] = "2026-01-15T13:00:00Z";
    service.on("GET", kQuotePath, ScriptedResponse::json(200, fresh));
    preview->actionButton()->click();
    answerNth(preview, 3);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    // Emitting the signal directly spares the test a real window switch. The state is read right
    // after it, so the preview has to react at once and not on a later turn of the event loop.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::expired);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    clock.advance(CallQuotePreview::kDebounceMs);
    settle();
    EXPECT_EQ(service.count("GET", kQuotePath), 3);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::expired);
}

TEST_F(CallQuotePreviewTest, FailuresShowTheirStateAndRetryRecovers) {
    // Readable JSON with one field that fails verification: status 200 alone is not enough for a
    // quote to appear.
    json malformed = paidQuote();
    malformed["price_version"] = "short";
    // One answer and the state it must lead to. A refused request offers no button, while an
    // unavailable quote offers Retry.
    struct Row {
        const char* name;
        ScriptedResponse answer;
        CallQuotePreview::Shown shown;
        const char* button; // empty: none
    };
    const Row rows[] = {
        {"server error", ScriptedResponse::json(500, {{"error", "boom"}}),
         CallQuotePreview::Shown::unavailable, "Retry"},
        {"invalid request", ScriptedResponse::json(422, {{"error", "bad"}}), CallQuotePreview::Shown::refused,
         ""},
        {"bad request", ScriptedResponse::json(400, {{"error", "bad"}}), CallQuotePreview::Shown::refused,
         ""},
        {"unverified quote", ScriptedResponse::json(200, malformed), CallQuotePreview::Shown::unavailable,
         "Retry"},
        {"not json", ScriptedResponse::text(200, "<html>"), CallQuotePreview::Shown::unavailable, "Retry"},
    };
    // Runs on through the rows and the retry below, because the service's count is not reset
    // between them: the five rows use 1 to 5, the failure before the retry 6 and the retry itself
    // 7.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.on("GET", kQuotePath, row.answer);
        CallQuotePreview* preview = make(kFirst);
        answerNth(preview, ++n);
        EXPECT_EQ(preview->shown(), row.shown);
        EXPECT_FALSE(preview->quote().has_value()) << "never a number that was not verified";
        // The first character decides the branch: an empty string means that no button may exist.
        if (*row.button) {
            ASSERT_NE(preview->actionButton(), nullptr);
            EXPECT_EQ(preview->actionButton()->text(), QString::fromLatin1(row.button));
        } else {
            EXPECT_EQ(preview->actionButton(), nullptr);
        }
        // Removed before the next row, so no earlier preview is left to send a request of its own
        // and upset the count.
        delete preview;
    }

    // Retry after a failure asks again and shows the quote.
    service.on("GET", kQuotePath, ScriptedResponse::json(500, {{"error", "boom"}}));
    CallQuotePreview* preview = make(kFirst);
    answerNth(preview, ++n);
    service.on("GET", kQuotePath, ScriptedResponse::json(200, paidQuote()));
    preview->actionButton()->click();
    answerNth(preview, ++n);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
}

// Retry pressed from the keyboard rebuilds the preview: the keyboard waits on
// it while the request runs (the button is gone), comes back to the new
// Retry after another failure and never falls to the window's first control.
TEST_F(CallQuotePreviewTest, RetryByTheKeyboardKeepsTheFocusAcrossItsRebuilds) {
    service.on("GET", kQuotePath, ScriptedResponse::json(500, {{"error", "boom"}}));
    // A focusable control outside the preview, where the focus could land when a rebuild destroys
    // Retry. The check against it at the end needs it to exist and be visible.
    auto* before = new QPushButton(QStringLiteral("Before"), view->currentPage());
    before->move(0, 500);
    before->show();
    CallQuotePreview* preview = make(kFirst);
    answerNth(preview, 1);
    // QApplication::focusWidget() reports a widget only within the active window, so the focus
    // checks below depend on this.
    QApplication::setActiveWindow(&window);
    QPushButton* retry = preview->actionButton();
    ASSERT_NE(retry, nullptr);
    retry->setFocus(Qt::TabFocusReason);

    QTest::keyClick(retry, Qt::Key_Return);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::loading);
    // The pressed button is gone, and the test leaves open whether the preview itself or one of
    // its children holds the focus meanwhile.
    EXPECT_TRUE(QApplication::focusWidget() == preview || preview->isAncestorOf(QApplication::focusWidget()))
        << "waits on the preview";
    answerNth(preview, 2);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::unavailable);
    ASSERT_NE(preview->actionButton(), retry);
    EXPECT_EQ(QApplication::focusWidget(), preview->actionButton()) << "on the new Retry";

    // Answered this time: no Retry any more, the keyboard stays on the preview.
    service.on("GET", kQuotePath, ScriptedResponse::json(200, paidQuote()));
    QTest::keyClick(preview->actionButton(), Qt::Key_Return);
    answerNth(preview, 3);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    EXPECT_NE(QApplication::focusWidget(), before);
    EXPECT_TRUE(QApplication::focusWidget() == preview || preview->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(CallQuotePreviewTest, UnfundedQuoteIsShownInTheErrorColourAndOpensItsBreakdown) {
    // A 402 is not handled as a failure: its body is read as a quote marked unfunded, which shows
    // a message in place of the time and can still be opened.
    service.on("GET", kQuotePath, ScriptedResponse::json(402, unfundedQuote()));
    CallQuotePreview* preview = make(kFirst);
    answerNth(preview, 1);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    auto* amount = preview->findChild<ElidedLabel*>(QStringLiteral("callQuote.amount"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), QStringLiteral("Not enough available credits for this call."));
    EXPECT_EQ(amount->currentColor(), AppColors::of(preview).errorForeground);
    ASSERT_NE(preview->quoteBlock(), nullptr);
    preview->quoteBlock()->tap();
    // The sheet may open after the tap has returned, so its rows are read only once the modal
    // exists.
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    QStringList labels;
    for (auto* label :
         view->currentModal()->findChildren<ElidedLabel*>(QStringLiteral("callQuote.rowLabel"))) {
        labels << label->text();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Carrier"), QStringLiteral("Protected completion")}));
}

TEST_F(CallQuotePreviewTest, AnAnswerForAnotherTargetIsAFailure) {
    CallQuotePreviewParams p = params(kFirst);
    // The quote is valid but made for the second target while the first was asked for, so it is
    // the mismatch that turns it into a failure. The lambda captures nothing, so the coroutine
    // does not depend on the lifetime of the closure.
    p.loadQuote = [](CallQuoteTarget, CancelTokenPtr) -> QCoro::Task<CallQuote> {
        co_return CallQuote::fromJson(paidQuote(), kSecond, false);
    };
    auto* preview = place(new CallQuotePreview(std::move(p)));
    // answerNth() cannot be used here: this loader does not reach the service, so there is no
    // request to count.
    clock.advance(CallQuotePreview::kDebounceMs);
    ASSERT_TRUE(waitUntil([&] { return preview->shown() != CallQuotePreview::Shown::loading; }));
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::unavailable);
    EXPECT_EQ(preview->actionButton()->text(), QStringLiteral("Retry"));
}

TEST_F(CallQuotePreviewTest, SignedOutAsksNothingAndSignOutEmptiesIt) {
    service.on("GET", kQuotePath, ScriptedResponse::json(200, paidQuote()));
    // Set before the preview is built, as this half of the test is about a widget that starts
    // without a session.
    SessionPresence::instance().set(false);
    CallQuotePreview* idle = make(kFirst);
    clock.advance(CallQuotePreview::kDebounceMs);
    settle();
    EXPECT_EQ(idle->shown(), CallQuotePreview::Shown::empty);
    EXPECT_EQ(service.count("GET", kQuotePath), 0);
    delete idle;

    SessionPresence::instance().set(true);
    CallQuotePreview* preview = make(kFirst);
    answerNth(preview, 1);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    // Taken while the quote is on show, for comparison with the emptied box after the sign-out.
    const int height = preview->minimumHeight();
    SessionPresence::instance().set(false);
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::empty);
    EXPECT_FALSE(preview->quote().has_value());
    EXPECT_GE(preview->minimumHeight(), height) << "the box keeps its height";
    SessionPresence::instance().set(true);
    // The old quote does not return with the session, and the count below stays at 1: signing in
    // again sends nothing by itself.
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::unavailable);
    EXPECT_EQ(service.count("GET", kQuotePath), 1);
}

TEST_F(CallQuotePreviewTest, ClosingItCancelsTheRequest) {
    auto held = ScriptedResponse::json(200, paidQuote());
    // Holds the answer back, so the request is still running when the preview is deleted.
    held.hold = true;
    service.on("GET", kQuotePath, held);
    CallQuotePreview* preview = make(kFirst);
    clock.advance(CallQuotePreview::kDebounceMs);
    ASSERT_TRUE(sawRequests("GET", kQuotePath, 1));
    ASSERT_TRUE(preview->requestRunning());
    delete preview;
    // The service has to see the client hang up, which a preview that merely ignored the late
    // answer would not cause.
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 1; })) << "the request was aborted";
    service.releaseStalled();
    settle();
}

TEST_F(CallQuotePreviewTest, NeverShrinksWhileItReloads) {
    // The recording notice adds text beyond the reserved lines, which makes this quote taller than
    // the reservation.
    json withRecording = paidQuote();
    withRecording["recording_unavailable"] = "insufficient_credits";
    service.on("GET", kQuotePath, ScriptedResponse::json(200, withRecording));
    CallQuotePreview* preview = make(kFirst, false);
    const int reserved = preview->minimumHeight();
    // The reserved height can be fractional while widget heights are whole pixels, so the
    // reservation is rounded up.
    EXPECT_GE(reserved, qCeil(CallQuotePreview::reservedHeight(preview, false)));
    answerNth(preview, 1);
    auto* recording = preview->findChild<ElidedLabel*>(QStringLiteral("callQuote.recording"));
    ASSERT_NE(recording, nullptr);
    EXPECT_EQ(recording->text(), QStringLiteral("Call recording is on, but you don’t have enough credits to "
                                                "record. This call won’t be recorded."));
    const int tallest = preview->minimumHeight();
    EXPECT_GT(tallest, reserved);
    preview->setParams(params(kSecond));
    EXPECT_EQ(preview->shown(), CallQuotePreview::Shown::loading);
    // Loading keeps the height of the taller content instead of falling back to the reservation,
    // so what lies below does not jump.
    EXPECT_EQ(preview->minimumHeight(), tallest);
}

TEST(CallQuoteTexts, TimeTitlesAndBreakdown) {
    EXPECT_EQ(callQuoteTimeText(125), QStringLiteral("2:05"));
    EXPECT_EQ(callQuoteTimeText(59), QStringLiteral("0:59"));
    EXPECT_EQ(callQuoteTimeText(3600), QStringLiteral("60:00"));

    // Quotes go through fromJson() and are not filled in field by field, so the helpers see the
    // values that parsing gives them. The last flag marks the unfunded form.
    const auto quoteOf = [](json body, const CallQuoteTarget& target = kFirst, bool unfunded = false) {
        return CallQuote::fromJson(body, target, unfunded);
    };
    EXPECT_EQ(callQuoteTitle(english(), quoteOf(paidQuote())), QStringLiteral("Call estimate"));
    json job = paidQuote();
    job["service"] = "ai_live";
    EXPECT_EQ(callQuoteTitle(english(), quoteOf(job, CallQuoteTarget::aiLine())),
              QStringLiteral("AI assistant estimate"));

    const CallQuote free = quoteOf(freeQuote());
    EXPECT_EQ(callQuoteAmountText(english(), free), QStringLiteral("No charge to you · up to 2:05"));

    // Carrier, transcription, AI voice and other parts; then protected completion; then the rest.
    json parts = paidQuote();
    // The components make 40 + 20 + 30 + 5 = 95, and 10 for completion brings that to 105, so the
    // setup row is 200 - 105 = 95. That it equals the sum of the components is a coincidence.
    parts["estimated_credits"] = 200;
    parts["components"] =
        json::array({{{"component", "carrier:x"}, {"credits", 40}, {"price_version", "v"}},
                     {{"component", "soniox:y"}, {"credits", 20}, {"price_version", "v"}},
                     {{"component", "gpt4_live:z"}, {"credits", 30}, {"price_version", "v"}},
                     {{"component", "misc"}, {"credits", 5}, {"price_version", "v"}}});
    using R = CallQuoteBreakdownRow;
    EXPECT_EQ(callQuoteBreakdown(english(), quoteOf(parts)),
              (std::vector<R>{{QStringLiteral("Carrier"), 40},
                              {QStringLiteral("Transcription"), 20},
                              {QStringLiteral("AI voice"), 30},
                              {QStringLiteral("Processing"), 5},
                              {QStringLiteral("Protected completion"), 10},
                              {QStringLiteral("Setup and allowances"), 95}}));
    // An estimate of 0 takes the minimum as the total.
    EXPECT_EQ(
        callQuoteBreakdown(english(), quoteOf(unfundedQuote(), kFirst, true)),
        (std::vector<R>{{QStringLiteral("Carrier"), 50}, {QStringLiteral("Protected completion"), 10}}));

    EXPECT_EQ(recordingUnavailableMessage(english(), QStringLiteral("subscription_required")),
              QStringLiteral(
                  "Call recording is on, but your plan doesn’t include it. This call won’t be recorded."));
    // A reason without a text of its own gets the general wording, so the user still reads a full
    // sentence.
    EXPECT_EQ(
        recordingUnavailableMessage(english(), QStringLiteral("other")),
        QStringLiteral("Call recording is on, but recording is unavailable right now. This call won’t be "
                       "recorded."));
}

TEST(CallQuoteTexts, ReservedHeightFollowsTheTextScale) {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    // The expected lines are worked out from the theme, so new font sizes do not break the test; a
    // change to the floors of 16, 32 and 64 or to the padding of 8 does.
    const qreal label = text.labelSmall.size * text.labelSmall.height;
    const qreal body = text.bodySmall.size * text.bodySmall.height;
    EXPECT_DOUBLE_EQ(callQuoteReservedHeight(1, true), std::max(std::max({label, 16.0, body}) + 8, 32.0));
    EXPECT_DOUBLE_EQ(callQuoteReservedHeight(1, false), std::max(std::max(label, 16.0) + body + label, 64.0));
    // Holds only if the doubled text rises above the floor of 64; otherwise both sides would be
    // equal.
    EXPECT_GT(callQuoteReservedHeight(2, false), callQuoteReservedHeight(1, false));
}

TEST_F(CallQuotePreviewTest, FreeParticipantSheetHasNoBreakdownButTheFreeNote) {
    service.on("GET", kQuotePath, ScriptedResponse::json(200, freeQuote()));
    CallQuotePreview* preview = make(kFirst);
    answerNth(preview, 1);
    ASSERT_EQ(preview->shown(), CallQuotePreview::Shown::quote);
    EXPECT_EQ(preview->findChild<ElidedLabel*>(QStringLiteral("callQuote.minimum")), nullptr);
    preview->openDetails();
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    QWidget* sheet = view->currentModal();
    // With no components, no finalization and a total of 0 there is nothing to list, so the note
    // has to stand in for the rows.
    EXPECT_TRUE(sheet->findChildren<ElidedLabel*>(QStringLiteral("callQuote.rowLabel")).isEmpty());
    EXPECT_NE(sheet->findChild<ElidedLabel*>(QStringLiteral("callQuote.freeNote")), nullptr);
}

} // namespace
} // namespace velquin
