/*
 * Runs the paid greeting request from the page: it submits, checks, retries or dismisses through a
 * GreetingSubmission and redraws itself from its own state after every change. build() sets up the
 * journal and starts the first load; after that run() is the gate for user actions, letting one at
 * a time through and turning an exception into error_. A generated result is applied by the host
 * first and acknowledged in the journal afterwards, so a failure in between leaves the request
 * open under its old id. render() chooses between the generate view and the recovery view by
 * whether pending() holds a record.
 */
#include "features/settings/greeting_generation_action.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/auth/auth_tokens.h"
#include "core/errors/error_messages.h"
#include "core/i18n/countries.h"
#include "core/providers/app_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QJsonDocument>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Shared by render(), which names the buttons, and button(), which looks them up: "retry" becomes
// "greeting.retry" in both.
QString objectNameFor(const QString& name) {
    return QStringLiteral("greeting.") + name;
}

// An exception_ptr reveals its type only by being rethrown. Null is handled first because
// rethrowing a null pointer is undefined. Types derived from E match too.
template <typename E> bool holds(std::exception_ptr error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// 409 "processing_interrupted" with "retry_requires_new_request": the request can only be dismissed.
bool needsNewRequestAfter(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        return failure.statusCode() == 409 && body &&
               wire::textAt(*body, "code") == QLatin1String("processing_interrupted") &&
               wire::booleanAt(*body, "retry_requires_new_request") == true;
    } catch (...) {
        return false;
    }
}

// Goes through JSON text to get from one library's type to the other's. A body that is not an
// object gives an empty map.
QVariantMap variantMapOf(const Json& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body.dump())).toVariant().toMap();
}

ElidedLabel* line(const QString& text, AppColorRole color, const QString& name, const QWidget* context) {
    auto* label = new ElidedLabel(text, settingsTextTheme(context).bodySmall, color);
    label->setMaxLines(0);
    label->setObjectName(name);
    return label;
}

} // namespace

// Takes the usual message and swaps it for the public one if it quotes the service. With a body of
// {"error": "Slow down"}, a message containing "Slow down" is replaced; a message built from a
// known code, with no such text, stays. The error must not be null.
QString greetingErrorText(std::exception_ptr error, const AppLocalizations& l10n) {
    const QString message = getErrorMessage(error, l10n);
    QString serviceText;
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        if (const Json* body = failure.jsonObjectBody()) {
            serviceText = wire::textAt(*body, "error").value_or(QString()).trimmed();
        }
    } catch (...) {
    }
    // The emptiness check matters: every string contains the empty string, so without it a failure
    // that carries no service text would lose its specific message.
    if (!serviceText.isEmpty() && message.contains(serviceText)) {
        return getPublicErrorMessage(error, l10n);
    }
    return message;
}

GreetingGenerationAction::GreetingGenerationAction(GreetingGenerationParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("greeting.action"));
}

// The store and the user reader are carried over because submission_ was built from them; new ones
// would have no effect on it. Label, flags and callbacks are replaced, including for a request in
// progress, which reads onGenerated and onFinished when it gets that far.
void GreetingGenerationAction::setParams(GreetingGenerationParams params) {
    params.store = params_.store;
    params.userId = params_.userId;
    params_ = std::move(params);
    render();
}

// render() recreates every widget, so unchanged inputs return early and leave the current buttons
// in place.
void GreetingGenerationAction::setInputs(const QString& label, bool enabled, bool available) {
    if (params_.label == label && params_.enabled == enabled && params_.available == available) {
        return;
    }
    params_.label = label;
    params_.enabled = enabled;
    params_.available = available;
    render();
}

// The static empty value gives the returned reference something to refer to when no submission
// exists.
const std::optional<PendingGreetingRequest>& GreetingGenerationAction::pending() const {
    static const std::optional<PendingGreetingRequest> none;
    return submission_ ? submission_->pending() : none;
}

// Searches the current content alone, so buttons of an earlier render that still await deletion
// are not returned.
AuthActionButton* GreetingGenerationAction::button(const QString& name) const {
    return content_ ? content_->findChild<AuthActionButton*>(objectNameFor(name)) : nullptr;
}

QString GreetingGenerationAction::errorLine() const {
    auto* label = content_ ? content_->findChild<ElidedLabel*>(QStringLiteral("greeting.error")) : nullptr;
    return label ? label->text() : QString();
}

void GreetingGenerationAction::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    std::shared_ptr<GreetingRequestStore> store = params_.store;
    // Opening the shared store may throw. The error is kept, submission_ stays null, and the
    // action then shows the failure with every operation turned off.
    if (!store) {
        try {
            // Keyed by the service this client talks to, as a record left by
            // an earlier run against it was.
            ProviderContainer* c = container();
            store = sharedGreetingRequestStore(c ? ApiClient::apiBaseUrlFrom(c->read(apiUrlSettingProvider))
                                                 : ApiClient::apiBaseUrl());
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    GreetingSubmission::UserIdReader userId = params_.userId;
    if (!userId) {
        std::shared_ptr<AuthTokens> tokens = container() ? container()->read(authTokensProvider) : nullptr;
        // Captures the tokens rather than the widget, so reading the user does not depend on this
        // action still existing. Without tokens there is no user id.
        userId = [tokens]() -> QCoro::Task<std::optional<QString>> {
            if (!tokens) {
                co_return std::nullopt;
            }
            auto reading = tokens->getUserId();
            co_return co_await std::move(reading);
        };
    }
    if (store) {
        submission_ = std::make_unique<GreetingSubmission>(store, std::move(userId));
        load();
    } else {
        // No load will run to clear the flag, so it is cleared here.
        loading_ = false;
    }
    render();
}

void GreetingGenerationAction::load() {
    if (!submission_) {
        return;
    }
    tasks().start([this](TaskScope::Guard) { return runLoad(); });
}

QCoro::Task<void> GreetingGenerationAction::runLoad() {
    // Turns null if the widget is destroyed while the coroutine is suspended. Members may be
    // touched after a co_await only once this has been checked; the other coroutines here follow
    // the same rule.
    QPointer<GreetingGenerationAction> self(this);
    loading_ = true;
    error_ = nullptr;
    render();
    try {
        auto loading = submission_->load();
        co_await std::move(loading);
    } catch (...) {
        if (self) {
            error_ = std::current_exception();
        }
    }
    if (self) {
        loading_ = false;
        render();
    }
}

// The common frame of generate, retry, check and dismiss. It marks the action busy, awaits the
// body, records a failure and restores the idle state. The body is not called when the gate
// refuses, and its exceptions end here instead of reaching the caller.
QCoro::Task<void> GreetingGenerationAction::run(GreetingAction action,
                                                std::function<QCoro::Task<void>()> body) {
    if (running_ || !params_.enabled || !submission_) {
        co_return;
    }
    QPointer<GreetingGenerationAction> self(this);
    running_ = true;
    current_ = action;
    error_ = nullptr;
    notice_.reset();
    render();
    // Calls a copy, since the host may answer with setParams(), which would replace the stored
    // function while it runs. The same holds for the call at the end.
    if (const auto onBusy = params_.onBusyChanged) {
        onBusy(true);
    }
    try {
        auto running = body();
        co_await std::move(running);
    } catch (...) {
        if (self) {
            error_ = std::current_exception();
            // The flag is only raised here. A later failure of another kind does not lower it; a
            // check, a completed generate or a dismissal does.
            if (needsNewRequestAfter(error_)) {
                needsNewRequest_ = true;
            }
        }
    }
    if (self) {
        // Idle state and redraw come before the host is told, so a host that reacts at once finds
        // the action ready for the next call.
        running_ = false;
        current_.reset();
        render();
        if (const auto onBusy = params_.onBusyChanged) {
            onBusy(false);
        }
    }
}

// Availability holds back new requests only. A retry concerns a request that is already open and
// must stay possible; the enabled flag is tested in run() for both.
void GreetingGenerationAction::generate(bool retry) {
    if (!retry && !params_.available) {
        return;
    }
    tasks().start([this, retry](TaskScope::Guard) -> QCoro::Task<void> {
        QPointer<GreetingGenerationAction> self(this);
        // Carries the result out of the body. It is filled as the body's last step, so a refused,
        // failed or abandoned run leaves it empty and onFinished is not called. The host therefore
        // hears of a result after the busy state has ended.
        auto finished = std::make_shared<std::optional<Json>>();
        auto running = run(retry ? GreetingAction::retry : GreetingAction::generate,
                           [this, retry, finished] { return generateBody(retry, finished); });
        co_await std::move(running);
        // A copy: the host may hand new inputs while it handles the result.
        if (self && *finished) {
            if (const auto onFinished = params_.onFinished) {
                onFinished(**finished);
            }
        }
    });
}

// The order is submit, apply, acknowledge. If onGenerated throws, acknowledge() is not reached,
// the record stays in the journal and a retry sends the same id again. Acknowledging earlier would
// lose a paid result that could not be applied.
QCoro::Task<void> GreetingGenerationAction::generateBody(bool retry,
                                                         std::shared_ptr<std::optional<Json>> finished) {
    QPointer<GreetingGenerationAction> self(this);
    auto submitting = submission_->submit(retry, params_.send);
    const Json result = co_await std::move(submitting);
    if (!self) {
        // Left unacknowledged: the request is looked up or retried on the next visit.
        co_return;
    }
    if (const auto onGenerated = params_.onGenerated) {
        auto applying = onGenerated(result);
        co_await std::move(applying);
        if (!self) {
            co_return;
        }
    }
    auto acknowledging = submission_->acknowledge();
    co_await std::move(acknowledging);
    if (!self) {
        co_return;
    }
    // Both values describe the request that has just been closed and must not colour the next one.
    requestState_.reset();
    needsNewRequest_ = false;
    if (wire::textAt(result, "status") == QLatin1String("superseded")) {
        notice_ = l10n().prepaidGreetingSuperseded();
    } else {
        notice_ = fundedResultNotice(variantMapOf(result), l10n());
    }
    *finished = result;
}

void GreetingGenerationAction::check() {
    tasks().start(
        [this](TaskScope::Guard) { return run(GreetingAction::check, [this] { return checkBody(); }); });
}

QCoro::Task<void> GreetingGenerationAction::checkBody() {
    QPointer<GreetingGenerationAction> self(this);
    auto checking = submission_->check(params_.check);
    const std::optional<Json> answer = co_await std::move(checking);
    if (!self) {
        co_return;
    }
    // No answer counts as "not_found". An answer without a readable state becomes an empty string,
    // which render() shows with the pending text.
    requestState_ = answer ? wire::textAt(*answer, "state").value_or(QString()) : QStringLiteral("not_found");
    // Assigned in both directions: a check that reports "pending" after a conflict lowers the
    // flag, and retry takes the place of dismiss again.
    needsNewRequest_ =
        requestState_ == QLatin1String("interrupted") || requestState_ == QLatin1String("rejected");
}

void GreetingGenerationAction::dismiss() {
    tasks().start(
        [this](TaskScope::Guard) { return run(GreetingAction::dismiss, [this] { return dismissBody(); }); });
}

QCoro::Task<void> GreetingGenerationAction::dismissBody() {
    // Acknowledging drops the journal's record and with it the id for looking the request up, so
    // it is done only once the request is known to be unusable.
    if (!needsNewRequest_) {
        co_return;
    }
    QPointer<GreetingGenerationAction> self(this);
    auto acknowledging = submission_->acknowledge();
    co_await std::move(acknowledging);
    if (self) {
        needsNewRequest_ = false;
        requestState_.reset();
    }
}

// Rebuilds the whole content from the members, so a change of state needs no widget updates of its
// own, just another call. Before build() there is no column and the call does nothing; build()
// draws at its end.
void GreetingGenerationAction::render() {
    if (!column_) {
        return;
    }
    const AppLocalizations t = l10n();
    if (content_) {
        // This may run inside the click handler of a button in the old content, so deletion has to
        // wait for the event loop. Hiding it keeps old and new from showing together.
        content_->hide();
        content_->deleteLater();
    }
    auto* content = new QWidget;
    content_ = content;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(DesignTokens::kSpace8);
    const bool storageFailed = holds<RecordStorageException>(error_);
    const bool controlsOn = !loading_ && !running_ && params_.enabled;
    auto makeButton = [&](AuthActionButton::Kind kind, const QString& name, const QString& label, bool busy,
                          bool enabled, std::function<void()> onClick) {
        auto* b = new AuthActionButton(kind, objectNameFor(name));
        b->setObjectName(objectNameFor(name));
        b->setLabel(label);
        b->setBusy(busy);
        b->setEnabled(enabled);
        QObject::connect(b, &QPushButton::clicked, this, std::move(onClick));
        return b;
    };

    // An already pending request is not shown as an error, because the recovery section below
    // covers it.
    if (error_ && !holds<PendingGreetingExists>(error_)) {
        auto* e = line(storageFailed ? t.prepaidRequestStorageUnavailable() : greetingErrorText(error_, t),
                       &AppColors::error, QStringLiteral("greeting.error"), this);
        v->addWidget(e);
        announceAlert(e);
    }
    if (notice_) {
        auto* n = line(*notice_, &AppColors::textSecondary, QStringLiteral("greeting.notice"), this);
        v->addWidget(n);
        announceAlert(n);
    }
    // An open record outranks availability: its recovery controls are shown even when the service
    // takes no new requests.
    if (!pending()) {
        if (storageFailed) {
            // Nothing more until the journal reads again.
        } else if (!params_.available) {
            v->addWidget(line(t.prepaidServiceUnavailable(), &AppColors::textSecondary,
                              QStringLiteral("greeting.unavailable"), this));
        } else {
            v->addWidget(line(t.prepaidGreetingCostNotice(), &AppColors::textSecondary,
                              QStringLiteral("greeting.cost"), this));
            auto* generateButton =
                makeButton(AuthActionButton::Kind::text, QStringLiteral("generate"), params_.label,
                           current_ == GreetingAction::generate, controlsOn, [this] { generate(false); });
            v->addWidget(generateButton, 0, Qt::AlignLeading);
        }
    } else {
        v->addWidget(line(t.prepaidGreetingRecoveryBody(), &AppColors::textSecondary,
                          QStringLiteral("greeting.recovery"), this));
        if (requestState_) {
            const QString& s = *requestState_;
            // States not named here, the empty one included, fall through to the pending text.
            const QString text = s == QLatin1String("output_saved") || s == QLatin1String("completed")
                                     ? t.prepaidGreetingSaved()
                                 : s == QLatin1String("not_found") ? t.prepaidGreetingNotFound()
                                 : s == QLatin1String("interrupted") || s == QLatin1String("rejected")
                                     ? t.prepaidProcessingInterrupted()
                                     : t.prepaidGreetingPending();
            v->addWidget(line(text, &AppColors::textSecondary, QStringLiteral("greeting.state"), this));
        }
        auto* row = new QWidget;
        auto* flow = new FlowLayout(row, DesignTokens::kSpace8, DesignTokens::kSpace8);
        flow->addWidget(makeButton(AuthActionButton::Kind::outlined, QStringLiteral("check"),
                                   t.numberOrderCheck(), current_ == GreetingAction::check, controlsOn,
                                   [this] { check(); }));
        if (!needsNewRequest_) {
            // Also busy for a first generate: a redraw in the middle of it may already find its
            // record pending, and this button then shows the progress.
            flow->addWidget(
                makeButton(AuthActionButton::Kind::filled, QStringLiteral("retry"), t.prepaidGreetingRetry(),
                           current_ == GreetingAction::generate || current_ == GreetingAction::retry,
                           controlsOn, [this] { generate(true); }));
        } else {
            flow->addWidget(makeButton(AuthActionButton::Kind::outlined, QStringLiteral("dismiss"),
                                       t.prepaidGreetingDismiss(), current_ == GreetingAction::dismiss,
                                       controlsOn, [this] { dismiss(); }));
        }
        v->addWidget(row);
    }
    // Offered even when the host has disabled the action, since reading the journal sends no paid
    // request. It needs a submission to load, so it is absent when the store itself could not be
    // opened.
    if (!loading_ && !running_ && storageFailed && submission_) {
        v->addWidget(makeButton(AuthActionButton::Kind::outlined, QStringLiteral("load"),
                                t.jobsSubmissionLoadRecovery(), false, true, [this] { load(); }),
                     0, Qt::AlignLeading);
    }
    column_->addWidget(content);
}

} // namespace velquin
