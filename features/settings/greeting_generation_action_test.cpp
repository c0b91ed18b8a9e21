// The error sentence never repeats the service's wording. The greeting
// action on its own journal with scripted sends: a 409 that asks for a new
// request turns retry into dismiss (and nothing else does), the unavailable
// service and the unreadable journal each hide generate without stranding an
// open request, and a result that fails to apply stays open.
#include "features/settings/greeting_generation_action.h"

#include "core/adaptive/media_data.h"
#include "core/api/http_types.h"
#include "core/errors/error_messages.h"
#include "core/storage/record_storage_test_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/format_exception.h"
#include "features/auth/auth_action_button.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

const QString kBase = QStringLiteral("https://api.example.test/api/v1");
const QString kUser = QStringLiteral("u1");

// Builds a refusal with just the parts the action looks at, the status and the JSON body.
http::HttpFailure failure(int status, Json body) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    return http::HttpFailure(http::Request{}, response, http::FailureKind::BadResponse,
                             QStringLiteral("refused"));
}

TEST(GreetingErrorTextTest, TheServicesOwnWordingIsNeverShown) {
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    // Put together by hand because failure() sets no headers, and this case needs Retry-After.
    http::Response limited;
    limited.statusCode = 429;
    limited.body = Json{{"error", "Slow down"}};
    limited.headers.set(QStringLiteral("Retry-After"), QStringLiteral("30"));
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* serviceText; // nullptr: the usual sentence stands
    } cases[] = {
        {"the service's text", std::make_exception_ptr(failure(400, {{"error", "Voice quota exceeded"}})),
         "Voice quota exceeded"},
        {"the service's text inside a sentence",
         std::make_exception_ptr(http::HttpFailure(http::Request{}, limited, http::FailureKind::BadResponse,
                                                   QStringLiteral("limited"))),
         "Slow down"},
        {"a known code", std::make_exception_ptr(failure(402, {{"code", "insufficient_credits"}})), nullptr},
        {"a blank text", std::make_exception_ptr(failure(400, {{"error", "  "}})), nullptr},
        {"a state error",
         std::make_exception_ptr(StateError(QStringLiteral("Greeting result could not be verified."))),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = greetingErrorText(c.error, t);
        EXPECT_FALSE(shown.isEmpty());
        // With service text the result must be the public sentence exactly, not merely lack the
        // quoted words. Otherwise it must equal the usual message; the blank text belongs there
        // because it trims to nothing.
        if (c.serviceText) {
            EXPECT_FALSE(shown.contains(QLatin1String(c.serviceText))) << shown.toStdString();
            EXPECT_EQ(shown, getPublicErrorMessage(c.error, t));
        } else {
            EXPECT_EQ(shown, getErrorMessage(c.error, t));
        }
    }
}

// Runs the action on a real store in a temporary data home, with scripted callbacks in place of
// the network. The members depend on their order: the home must exist before the storage is
// created in it, and the store is built on that storage.
class GreetingActionTest : public ::testing::Test {
protected:
    testing::ScopedAppDataHome home;
    // Kept beside the store so that tests can erase or overwrite the record directly, without the
    // store's own rules.
    std::shared_ptr<TransactionalRecordStorage> storage = std::shared_ptr<TransactionalRecordStorage>(
        createRecordStorage(QStringLiteral("velquin_greetings_v1")));
    std::shared_ptr<GreetingRequestStore> store = std::make_shared<GreetingRequestStore>(storage, kBase);
    QWidget window;
    // Belongs to the window once it is in the layout; open() replaces it.
    GreetingGenerationAction* action = nullptr;
    // Each send answers the next of these; an empty one is a generated greeting.
    std::vector<std::optional<http::HttpFailure>> failures;
    // Request ids in the order they were sent, failed attempts included. The length also selects
    // the entry of failures.
    std::vector<QString> sent;
    bool applyFails = false;
    int applied = 0;

    void SetUp() override {
        window.resize(390, 500);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        new QVBoxLayout(&window);
    }

    GreetingGenerationParams params(bool available = true, bool enabled = true) {
        GreetingGenerationParams p;
        p.label = QStringLiteral("Generate");
        p.enabled = enabled;
        p.available = available;
        p.store = store;
        p.userId = []() -> QCoro::Task<std::optional<QString>> { co_return kUser; };
        // The id is recorded before the failure is thrown. With one entry in failures, the first
        // send throws and the second, at index 1, is past the end and returns a greeting.
        p.send = [this](QString id) -> QCoro::Task<Json> {
            sent.push_back(id);
            const size_t index = sent.size() - 1;
            if (index < failures.size() && failures[index]) {
                throw *failures[index];
            }
            co_return Json{
                {"request_id", id.toStdString()}, {"status", "generated"}, {"url", "https://x/g.mp3"}};
        };
        p.check = [](QString id) -> QCoro::Task<Json> {
            co_return Json{{"request_id", id.toStdString()}, {"state", "pending"}};
        };
        p.onGenerated = [this](Json) -> QCoro::Task<void> {
            // Counted before the failure, so the number covers attempts to apply, not successes.
            ++applied;
            if (applyFails) {
                throw StateError(QStringLiteral("not applied"));
            }
            co_return;
        };
        return p;
    }
    // Stands for a new visit to the page: the old widget goes with its state, the store stays, and
    // the new action finds whatever record is still open. Returns after the first load has ended.
    GreetingGenerationAction* open(GreetingGenerationParams p) {
        delete action;
        action = new GreetingGenerationAction(std::move(p));
        window.layout()->addWidget(action);
        window.show();
        EXPECT_TRUE(waitUntil([&] { return !action->loading(); }));
        return action;
    }
    // A request the journal holds from an earlier visit, one attempt sent.
    PendingGreetingRequest openRequest() {
        // start() counts the first attempt, so a single retry through the action brings the record
        // to two.
        const PendingGreetingRequest prepared = run(store->prepare(kUser));
        return run(store->start(prepared));
    }
    // Writing nullopt removes the record whatever its condition, which acknowledging through an
    // action would not do for a request that may still be retried.
    void clear() {
        auto remove = [](const std::optional<QString>&, const RecordWrite& write) {
            write(std::nullopt);
            return true;
        };
        run(storage->transaction<bool>(store->key(kUser), remove));
    }
    bool shows(const char* name) const {
        for (auto* w : action->findChildren<QWidget*>(QString::fromLatin1(name))) {
            // Existence is not enough: content replaced by a redraw is hidden first and deleted
            // later, so its widgets can still be found for a while.
            if (w->isVisibleTo(action)) {
                return true;
            }
        }
        return false;
    }
    void settle() {
        ASSERT_TRUE(waitUntil([&] { return !action->running(); }));
    }
};

// Each case differs from the first in one point: the flag's value, its type, the code or the
// status. That shows that all of them are needed together.
TEST_F(GreetingActionTest, OnlyAConflictAskingForANewRequestTurnsRetryIntoDismiss) {
    const Json interrupted = {{"code", "processing_interrupted"}, {"retry_requires_new_request", true}};
    const struct {
        const char* name;
        int status;
        Json body;
        bool dismiss;
    } cases[] = {
        {"interrupted, a new request needed", 409, interrupted, true},
        {"interrupted, may be retried",
         409,
         {{"code", "processing_interrupted"}, {"retry_requires_new_request", false}},
         false},
        {"the flag as text",
         409,
         {{"code", "processing_interrupted"}, {"retry_requires_new_request", "true"}},
         false},
        {"another conflict",
         409,
         {{"code", "duplicate_request"}, {"retry_requires_new_request", true}},
         false},
        {"not a conflict", 422, interrupted, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case leaves its record open on purpose, so it has to go before a new one is
        // prepared.
        clear();
        const PendingGreetingRequest held = openRequest();
        sent.clear();
        failures = {failure(c.status, c.body)};
        open(params());
        action->generate(true);
        settle();
        // The retry must go out under the id the journal already held.
        ASSERT_EQ(sent, std::vector<QString>{held.requestId()});
        EXPECT_FALSE(action->errorLine().isEmpty());
        EXPECT_EQ(action->needsNewRequest(), c.dismiss);
        // Retry and dismiss exclude each other, so each is checked against the same expectation,
        // once as absent and once as present.
        EXPECT_EQ(action->button(QStringLiteral("retry")) == nullptr, c.dismiss);
        EXPECT_EQ(action->button(QStringLiteral("dismiss")) != nullptr, c.dismiss);
        EXPECT_EQ(run(store->read(kUser))->attempts(), 2) << "a conflict is no refusal: the record stays";
    }

    // Dismissing the one that needs a new request clears the journal; the
    // next generate is a new request.
    failures = {failure(409, interrupted)};
    // The last case's record is still open and is reused here. Its retry fails with the one
    // scripted conflict; the generate after the dismissal is the second send and succeeds.
    const QString old = run(store->read(kUser))->requestId();
    sent.clear();
    open(params());
    action->generate(true);
    settle();
    ASSERT_NE(action->button(QStringLiteral("dismiss")), nullptr);
    action->dismiss();
    settle();
    // Read from the store, not the widget, to show that the record itself is gone.
    EXPECT_FALSE(run(store->read(kUser)).has_value());
    EXPECT_FALSE(action->needsNewRequest());
    ASSERT_NE(action->button(QStringLiteral("generate")), nullptr);
    action->generate(false);
    settle();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[1], old);
    EXPECT_FALSE(run(store->read(kUser)).has_value()) << "applied and acknowledged";
}

TEST_F(GreetingActionTest, UnavailableStatesHideGenerateButNeverStrandAnOpenRequest) {
    // The service is unavailable: its text in place of the cost notice and generate.
    open(params(false));
    EXPECT_TRUE(shows("greeting.unavailable"));
    EXPECT_FALSE(shows("greeting.cost"));
    EXPECT_EQ(action->button(QStringLiteral("generate")), nullptr);
    // Called directly because there is no button to click: the method has to refuse by itself, not
    // just rely on the hidden control.
    action->generate(false);
    EXPECT_FALSE(action->running());
    EXPECT_TRUE(sent.empty());
    // The same widget is used on purpose, to show that a change of inputs redraws it without a new
    // visit.
    action->setInputs(QStringLiteral("Generate"), true, true);
    EXPECT_FALSE(shows("greeting.unavailable"));
    EXPECT_NE(action->button(QStringLiteral("generate")), nullptr);

    // An open request can still be checked and retried while unavailable.
    const PendingGreetingRequest held = openRequest();
    open(params(false));
    EXPECT_FALSE(shows("greeting.unavailable"));
    EXPECT_TRUE(shows("greeting.recovery"));
    ASSERT_NE(action->button(QStringLiteral("retry")), nullptr);
    EXPECT_TRUE(action->button(QStringLiteral("retry"))->isEnabled());
    action->generate(true);
    settle();
    // The one id also confirms that the refused generate above sent nothing.
    EXPECT_EQ(sent, std::vector<QString>{held.requestId()});
    EXPECT_FALSE(run(store->read(kUser)).has_value());

    // The host is busy: every action is off.
    openRequest();
    open(params(true, false));
    ASSERT_NE(action->button(QStringLiteral("check")), nullptr);
    EXPECT_FALSE(action->button(QStringLiteral("check"))->isEnabled());
    EXPECT_FALSE(action->button(QStringLiteral("retry"))->isEnabled());
    // A retry passes the availability test, so what stops it here is the disabled state checked in
    // run().
    action->generate(true);
    EXPECT_FALSE(action->running());
    // Still the single send from the retry further up.
    EXPECT_EQ(sent.size(), 1u);

    // The journal cannot be read: its sentence and the load button, which the
    // busy host does not hold back, and nothing that could start a request.
    auto write = [](const std::optional<QString>&, const RecordWrite& w) {
        // Replaces the open record with content the store does not accept, so the next load fails
        // with a storage error rather than finding nothing.
        w(QStringLiteral("{\"version\":2}"));
        return true;
    };
    run(storage->transaction<bool>(store->key(kUser), write));
    open(params(true, false));
    EXPECT_EQ(action->errorLine(), AppLocalizations::of(action).prepaidRequestStorageUnavailable());
    // With the journal unreadable nothing is pending, yet generate must stay hidden, since an open
    // request may exist that cannot be seen.
    EXPECT_EQ(action->button(QStringLiteral("generate")), nullptr);
    EXPECT_EQ(action->button(QStringLiteral("retry")), nullptr);
    ASSERT_NE(action->button(QStringLiteral("load")), nullptr);
    EXPECT_TRUE(action->button(QStringLiteral("load"))->isEnabled());
}

// No send is scripted to fail, so the service side succeeds both times and the error comes from
// the host's step alone.
TEST_F(GreetingActionTest, AResultThatFailsToApplyStaysOpenForARetryUnderItsKey) {
    applyFails = true;
    open(params());
    action->generate(false);
    settle();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(action->errorLine().isEmpty());
    // The exception skipped the acknowledgement, so the record is still there and the view offers
    // retry instead of generate.
    ASSERT_TRUE(action->pending().has_value());
    EXPECT_EQ(action->button(QStringLiteral("generate")), nullptr);
    ASSERT_NE(action->button(QStringLiteral("retry")), nullptr);

    applyFails = false;
    action->generate(true);
    settle();
    ASSERT_EQ(sent.size(), 2u);
    // The same id under a second send is what lets the service recognise the request instead of
    // treating it as a new one.
    EXPECT_EQ(sent[1], sent[0]);
    EXPECT_EQ(applied, 2);
    // This time applying succeeded, the record was acknowledged, and generate is offered again.
    EXPECT_FALSE(run(store->read(kUser)).has_value());
    EXPECT_NE(action->button(QStringLiteral("generate")), nullptr);
}

} // namespace
} // namespace velquin
