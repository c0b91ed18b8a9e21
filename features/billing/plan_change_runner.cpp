/*
 * Turns the answer to a plan change into the result the sheet closes with, and opens the hosted
 * pages that some answers lead to. follow() sorts the answers and returns none for those still
 * waiting on a confirmation or a payment, which its caller has to handle. undo() sends its own
 * request and passes the answer through follow(). Both places that open a page take their link
 * through stripeUrlFor first. Platform, launcher and polling pauses come from providers, so a
 * container can override them.
 */
#include "features/billing/plan_change_runner.h"

#include "core/api/api_client.h"
#include "core/api/plan_change_error.h"
#include "core/shared/shared_providers.h"
#include "features/billing/hosted_billing_link.h"

namespace velquin {

namespace {

// The client and the group are taken by value because the coroutine can outlive the call that
// started it. If waiting for the subscriptions throws, the options are not requested.
QCoro::Task<ChangeOptions> loadChangeOptions(std::shared_ptr<ApiClient> api, ProviderContainer* container,
                                             QString group) {
    // The options follow the subscriptions: wait for their current value first.
    auto subscriptions = subscriptionsProvider.future(*container);
    co_await subscriptions;
    auto options = api->getChangeOptions(group);
    co_return co_await options;
}

} // namespace

// Web unless a container overrides it. The value decides in stripeUrlFor whether Stripe links may
// be used.
const Provider<PlanChangePlatform> planChangePlatformProvider(QStringLiteral("planChangePlatformProvider"),
                                                              [](Ref&) { return PlanChangePlatform::web; });

const Provider<PlanChangeUrlLauncher>
    planChangeUrlLauncherProvider(QStringLiteral("planChangeUrlLauncherProvider"), [](Ref&) {
        return PlanChangeUrlLauncher([](QUrl url) { return launchHostedBillingLink(std::move(url)); });
    });

const ProviderFamily<QString, FutureProvider<ChangeOptions>>
    changeOptionsProvider(QStringLiteral("changeOptionsProvider"), [](Ref& ref, const QString& group) {
        // Watched only for its changes: a new subscriptions value loads the options again. The
        // value itself is awaited in loadChangeOptions.
        ref.watch(subscriptionsProvider);
        return loadChangeOptions(ref.watch(apiClientProvider), &ref.container(), group);
    });

const Provider<std::vector<qint64>>
    planChangePollDelaysProvider(QStringLiteral("planChangePollDelaysProvider"), [](Ref&) {
        // One entry per read, each the pause before it. The eight add up to 120000, after which an
        // attempt that is still pending ends as processing.
        return std::vector<qint64>{1000, 2000, 4000, 8000, 15000, 30000, 30000, 30000};
    });

// Returns a URL only when every check passes; callers treat none as nothing to open.
std::optional<QUrl> stripeUrlFor(const std::optional<QString>& link, PlanChangePlatform platform) {
    if (!link || !allowsStripeRoutes(platform) || !isStripeUrl(link)) {
        return std::nullopt;
    }
    // Strict mode rejects malformed text that Qt's tolerant mode would repair, so outer spaces are
    // trimmed first.
    const QUrl url(link->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const int port = url.port();
    // port() is -1 when the link names no port. An explicit 443 is accepted too, while 8443 is
    // refused.
    if (port != -1 && port != 443) {
        return std::nullopt;
    }
    return url;
}

PlanChangeRunner::PlanChangeRunner(ProviderContainer& container, AppLocalizations catalogue, QString tag)
    : container_(container), catalogue_(std::move(catalogue)), tag_(std::move(tag)) {}

PlanChangePlatform PlanChangeRunner::platform() const {
    return container_.read(planChangePlatformProvider);
}

QCoro::Task<std::optional<PlanChangeFlowResult>> PlanChangeRunner::follow(ChangeResult result,
                                                                          ScheduledChangeWording wording) {
    using Flow = std::optional<PlanChangeFlowResult>;
    // None means not finished yet, as opposed to a result with an empty message.
    if (std::holds_alternative<ChangePendingConfirmation>(result) ||
        std::holds_alternative<ChangePaymentActionRequired>(result)) {
        co_return Flow();
    }
    if (const auto* required = std::get_if<ChangePreconditionRequired>(&result)) {
        co_return Flow(PlanChangeNeedsSwitch{*required});
    }
    if (const auto* checkout = std::get_if<ChangeCheckout>(&result)) {
        const std::optional<QUrl> url = stripeUrlFor(checkout->url, platform());
        if (!url) {
            // No page can be opened, so the second field is false here. After a launch attempt it
            // is true, even if the launch failed.
            co_return Flow(PlanChangeFinished{
                OutcomeMessage{catalogue_.planChangeFailed(), OutcomeTone::error}, false, 0, false});
        }
        const PlanChangeUrlLauncher launcher = container_.read(planChangeUrlLauncherProvider);
        auto launched = launcher(*url);
        const bool opened = co_await launched;
        co_return Flow(PlanChangeFinished{
            opened ? OutcomeMessage{catalogue_.planChangeSwitchCheckoutBody(), OutcomeTone::info}
                   : OutcomeMessage{catalogue_.profileOpenLinkFailed(), OutcomeTone::error},
            true, 0, false});
    }
    if (const auto* manage = std::get_if<ChangeStoreManage>(&result)) {
        auto opening = openManage(manage->manage);
        const std::optional<OutcomeMessage> message = co_await opening;
        // An empty message is a normal outcome here, since openManage returns text only for a
        // failed launch.
        co_return Flow(PlanChangeFinished{message, true, 0, false});
    }
    const bool appliedNow = std::holds_alternative<ChangeApplied>(result);
    // All remaining answers end here, but only ChangeApplied counts as applied now. The slot count
    // stays 0 because follow() is not told the old or new number of slots.
    co_return Flow(
        PlanChangeFinished{changeResultMessage(result, catalogue_, tag_, wording), true, 0, appliedNow});
}

QCoro::Task<PlanChangeFlowResult> PlanChangeRunner::undo(QString group, QString planName, bool cancellation) {
    std::optional<ChangeResult> answer;
    std::optional<OutcomeMessage> failure;
    bool changed = false;
    try {
        const std::shared_ptr<ApiClient> api = container_.read(apiClientProvider);
        auto sent = cancellation ? api->resumeSubscription(group) : api->undoSubscriptionChange(group);
        answer = co_await sent;
    } catch (const PlanChangeApiException& refusal) {
        failure = planChangeErrorMessage(refusal, catalogue_);
        // Set only when the API refused the request; other errors leave it false.
        changed = true;
    } catch (...) {
        failure = OutcomeMessage{catalogue_.planChangeFailed(), OutcomeTone::error};
    }
    // Exactly one of failure and answer is set at this point, so past this check answer can be
    // dereferenced.
    if (failure) {
        co_return PlanChangeFinished{failure, changed, 0, false};
    }
    auto following = follow(std::move(*answer), ScheduledChangeWording{std::nullopt, planName});
    const std::optional<PlanChangeFlowResult> flow = co_await following;
    // undo() does not poll, so an answer that is still waiting is reported as processing.
    if (!flow) {
        co_return PlanChangeFinished{OutcomeMessage{catalogue_.planChangeProcessing(), OutcomeTone::info},
                                     true, 0, false};
    }
    co_return *flow;
}

// None covers three cases: managed on another platform, no usable link, and a page that opened. A
// caller cannot tell them apart.
QCoro::Task<std::optional<OutcomeMessage>> PlanChangeRunner::openManage(ManageRoute route) {
    const ManageRoute forHere = route.forPlatform(platform());
    if (forHere.method == ManageMethod::managedOnOtherPlatform) {
        co_return std::nullopt;
    }
    const std::optional<QUrl> url = stripeUrlFor(forHere.url, platform());
    if (!url) {
        co_return std::nullopt;
    }
    const PlanChangeUrlLauncher launcher = container_.read(planChangeUrlLauncherProvider);
    auto launched = launcher(*url);
    if (co_await launched) {
        co_return std::nullopt;
    }
    co_return OutcomeMessage{catalogue_.profileOpenLinkFailed(), OutcomeTone::error};
}

} // namespace velquin
