/*
 * Guides the user through moving a subscription from one billing provider to another in three
 * steps: turn off renewal, wait, check out. The sheet keeps its position in step_ and render()
 * rebuilds the rows from it, so state is changed first and drawn afterwards. While waiting, a poll
 * of the change attempt and updates of the subscriptions can each move it on. Checkout continues
 * the attempt on the server and either closes the sheet with a result or shows the error and
 * stays. Requests run as coroutines that test their guard after each wait, before they touch the
 * sheet again.
 */
#include "features/billing/provider_switch_sheet.h"

#include "core/api/api_client.h"
#include "core/api/plan_change_error.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/role_label.h"
#include "features/auth/auth_action_button.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <array>

namespace velquin {

// These names also end up in the object names of the step rows, as in
// billing.switch_sheet.step.wait, so changing one renames the widget.
template <> struct BillingEnum<ProviderSwitchStep> {
    static constexpr const char* name = "ProviderSwitchStep";
    static constexpr std::array<WireMember<ProviderSwitchStep>, 3> members{{
        {ProviderSwitchStep::renewal, "renewal", "renewal"},
        {ProviderSwitchStep::wait, "wait", "wait"},
        {ProviderSwitchStep::checkout, "checkout", "checkout"},
    }};
};

// Being a provider, the interval can be overridden without touching the sheet. It is read each
// time waiting starts, so a later change does not affect a poll already running.
const Provider<qint64>
    providerSwitchPollIntervalProvider(QStringLiteral("providerSwitchPollIntervalProvider"),
                                       [](Ref&) { return qint64(10000); });

namespace {

constexpr int kBadge = 24;

// Copies the unsatisfied preconditions in their original order; the renewal step shows one
// sentence for each.
std::vector<ChangePrecondition> openPreconditions(const ChangePreconditionRequired& required) {
    std::vector<ChangePrecondition> open;
    for (const ChangePrecondition& p : required.preconditions) {
        if (!p.satisfied) {
            open.push_back(p);
        }
    }
    return open;
}

// In these states the sheet has nothing left to do. scheduled belongs here although the change
// itself still lies ahead: the attempt needs no further step from the user.
bool isFinal(ChangeAttemptState state) {
    return state == ChangeAttemptState::applied || state == ChangeAttemptState::failed ||
           state == ChangeAttemptState::retired || state == ChangeAttemptState::scheduled;
}

// Wraps the platform in a JSON string so it goes through the same wire mapping as parsed answers.
// The result is optional, and callers must handle a platform without a provider.
std::optional<BillingProvider> providerOf(const QString& platform) {
    return fromWire<BillingProvider>(Json(platform.toStdString()));
}

// The step's number, or a check mark once it is done; dark when current or done.
class StepBadge final : public QWidget {
public:
    // The fixed size keeps the headings of the three rows aligned, whether the badge holds a
    // number or a check mark.
    StepBadge(int number, bool done, bool dark, QWidget* parent)
        : QWidget(parent), number_(number), done_(done), dark_(dark) {
        setFixedSize(kBadge, kBadge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        p.setPen(Qt::NoPen);
        p.setBrush(dark_ ? c.textPrimary : c.border);
        // Half a pixel of inset keeps the smoothed edge of the circle inside the widget, where it
        // would otherwise be clipped.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(dark_ ? c.surface : c.textSecondary);
        if (done_) {
            // The check mark is a character of the icon font, so that font has to be set before
            // drawing; the text font may have no such glyph.
            QFont glyphs(icon_glyphs::kFontFamily);
            glyphs.setPixelSize(16);
            p.setFont(glyphs);
            p.drawText(rect(), Qt::AlignCenter, QString(QChar(icon_glyphs::check)));
        } else {
            QFont f = font();
            f.setPixelSize(12);
            f.setBold(true);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
        }
    }

private:
    int number_;
    bool done_;
    bool dark_;
};

// Returns a label without a parent; the layout it is added to must hand it to a widget, which then
// owns it.
RoleLabel* paragraph(const QString& text, AppColorRole role = &AppColors::textSecondary) {
    auto* label = new RoleLabel(text, &AppTextTheme::bodyMedium, role);
    label->setWordWrap(true);
    return label;
}

} // namespace

QString providerSwitchStepText(ProviderSwitchStep step) {
    return toString(step);
}

// A new sheet never opens on the wait step: that one is reached through startWaiting(), which also
// starts the poll.
ProviderSwitchStep providerSwitchStepOf(const ChangePreconditionRequired& required) {
    return required.allSatisfied() ? ProviderSwitchStep::checkout : ProviderSwitchStep::renewal;
}

// Tells from subscription data alone whether the wait is over. Either the same attempt has moved
// to a state that is neither final nor awaiting its precondition, or renewal is off on the very
// store that the open preconditions name. Missing data or a missing subscription counts as not
// met.
bool switchPreconditionsMetIn(const SubscriptionsData* data, const QString& group,
                              const ChangePreconditionRequired& required) {
    const ProfileSubscription* s = data ? data->subscription(group) : nullptr;
    if (!s) {
        return false;
    }
    if (s->changeInProgress && s->changeInProgress->attemptId == required.attemptId &&
        s->changeInProgress->state && !isFinal(*s->changeInProgress->state) &&
        *s->changeInProgress->state != ChangeAttemptState::awaitingPrecondition) {
        return true;
    }
    const std::vector<ChangePrecondition> open = openPreconditions(required);
    // The empty list needs its own test because all_of is true for it, which would report success
    // with nothing to confirm. Only a renewal flag equal to false goes further; an unknown one
    // does not.
    if (open.empty() || s->autoRenewing != false) {
        return false;
    }
    const std::optional<BillingProvider> platform = providerOf(s->platform);
    return std::all_of(open.begin(), open.end(), [&platform](const ChangePrecondition& p) {
        // The store must be present before the comparison, since two empty optionals are equal and
        // an unknown store would match an unknown platform. With an open Google precondition, a
        // subscription now on Apple gives false.
        return p.store() && p.store() == platform;
    });
}

// Rebuilds the input of the sheet from a subscription whose attempt still awaits its precondition,
// so an interrupted switch can be picked up again. Without an attempt id there is nothing to
// continue, and the result is empty.
std::optional<ChangePreconditionRequired> resumableSwitchOf(const ProfileSubscription& s) {
    if (!s.changeInProgress || s.changeInProgress->state != ChangeAttemptState::awaitingPrecondition ||
        !s.changeInProgress->attemptId) {
        return std::nullopt;
    }
    ChangePreconditionRequired required;
    required.attemptId = s.changeInProgress->attemptId;
    const std::optional<BillingProvider> provider = providerOf(s.platform);
    // Only the two stores get a renewal precondition; for other platforms the list stays empty.
    if (provider == BillingProvider::apple || provider == BillingProvider::google) {
        ChangePrecondition p;
        p.kind = PreconditionKind::storeAutoRenewOff;
        p.provider = provider;
        // Recorded even when already satisfied, so the caller can tell a finished step from one
        // that never applied.
        p.satisfied = s.autoRenewing == false;
        p.manage = s.manage;
        required.preconditions.push_back(std::move(p));
    }
    return required;
}

// Anything but Google, a precondition without a store included, gets the Apple sentence.
QString switchRenewalSentence(const ChangePrecondition& precondition, const AppLocalizations& t) {
    return precondition.store() == BillingProvider::google ? t.planChangeSwitchRenewalGoogle()
                                                           : t.planChangeSwitchRenewalApple();
}

// step_ is computed from the member args_, because the parameter has been moved from by then. This
// works only while args_ is declared before step_ in the class, as members are initialised in that
// order. The timer is connected here but starts in startWaiting().
ProviderSwitchSheet::ProviderSwitchSheet(ProviderSwitchArgs args, AppLocalizations catalogue, QString tag,
                                         QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)), catalogue_(std::move(catalogue)), tag_(std::move(tag)),
      step_(providerSwitchStepOf(args_.required)), poll_(new ClockTimer(this)) {
    setObjectName(QStringLiteral("billing.switch_sheet"));
    connect(poll_, &ClockTimer::timeout, this, [this] { check(); });
}

// Creates the parts that stay for the life of the sheet; only the rows inside steps_ are replaced
// later. steps_ and errorLabel_ must exist before the closing render(), which fills both.
void ProviderSwitchSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, DesignTokens::kSpace16, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace16);
    steps_ = new QWidget(this);
    new QVBoxLayout(steps_);
    steps_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(steps_);
    errorLabel_ = paragraph(QString(), &AppColors::error);
    errorLabel_->setObjectName(QStringLiteral("billing.switch_sheet.error"));
    setAccessibleRole(errorLabel_, QAccessible::StaticText);
    column->addWidget(errorLabel_);
    // The renewal line needs both cadence and price; with one of them missing it is left out.
    if (args_.cadence && args_.listPrice) {
        column->addWidget(
            paragraph(catalogue_.planChangeRenewsAt(wireName(*args_.cadence), *args_.listPrice)));
    }
    column->addWidget(new LegalLinksFooter(true, true, this));
    // While loading or after an error, onSubscriptions() gets a null pointer. That never counts as
    // met, but during the wait step it still triggers a check of the attempt.
    watch(subscriptionsProvider, [this](const AsyncValue<SubscriptionsData>& value) {
        onSubscriptions(value.hasData() && value.value ? &*value.value : nullptr);
    });
    render();
}

// Discards the rows and builds them anew from step_, busy_ and error_, so callers set those fields
// first. Before build() has made steps_ it does nothing.
void ProviderSwitchSheet::render() {
    if (!steps_) {
        return;
    }
    QLayout* layout = steps_->layout();
    // takeAt() hands over the layout item but not its widget, so both are released separately. The
    // widget goes through deleteLater() because render() can run inside the click of a button in
    // that very row, and hide() keeps the old row from showing until then.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const std::array<std::pair<ProviderSwitchStep, QString>, 3> steps{{
        {ProviderSwitchStep::renewal, catalogue_.planChangeSwitchStepRenewal()},
        {ProviderSwitchStep::wait, catalogue_.planChangeSwitchStepWait()},
        {ProviderSwitchStep::checkout, catalogue_.planChangeSwitchStepCheckout()},
    }};
    const bool hasAttempt = !attemptId().isEmpty();
    int number = 0;
    for (const auto& [step, title] : steps) {
        ++number;
        const bool current = step == step_;
        // Compares positions in the enum, so its declaration must keep the order renewal, wait,
        // checkout. With step_ at checkout, rows 1 and 2 are done and show check marks; at renewal
        // none is.
        const bool done = static_cast<int>(step) < static_cast<int>(step_);
        auto* row = new QWidget(steps_);
        row->setObjectName(QStringLiteral("billing.switch_sheet.step.") + wireName(step));
        auto* grid = new QHBoxLayout(row);
        grid->setContentsMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
        grid->setSpacing(DesignTokens::kSpace12);
        grid->addWidget(new StepBadge(number, done, current || done, row), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout();
        text->setSpacing(DesignTokens::kSpace8);
        auto* heading = new RoleLabel(title, &AppTextTheme::titleSmall,
                                      current ? &AppColors::textPrimary : &AppColors::textSecondary, row);
        heading->setWordWrap(true);
        // The badge is painted and carries no text for screen readers, so the number is put into
        // the heading's accessible name. The title is inserted last, so a percent sign in it is
        // not taken for a placeholder.
        heading->setAccessibleName(QStringLiteral("%1. %2").arg(number).arg(title));
        text->addWidget(heading);
        if (current) {
            if (step == ProviderSwitchStep::renewal) {
                for (const ChangePrecondition& p : openPreconditions(args_.required)) {
                    text->addWidget(paragraph(switchRenewalSentence(p, catalogue_)));
                }
                auto* next = new AuthActionButton(AuthActionButton::Kind::filled,
                                                  QStringLiteral("billing.switch_sheet.renewal_done"));
                next->setLabel(catalogue_.changePlanNewConfirm());
                // Without an attempt id there is nothing to poll, and startWaiting() would return
                // at once.
                next->setEnabled(hasAttempt);
                connect(next, &QPushButton::clicked, this, [this] { startWaiting(); });
                text->addWidget(next);
            } else if (step == ProviderSwitchStep::wait) {
                text->addWidget(paragraph(catalogue_.planChangeSwitchWaitBody()));
                auto* progress = new QProgressBar(row);
                // Equal limits of zero make Qt show a moving bar without a percentage, as the
                // length of the wait is unknown.
                progress->setRange(0, 0);
                progress->setTextVisible(false);
                progress->setMaximumHeight(DesignTokens::kSpace4);
                text->addWidget(progress);
                // Lets the user go on before a poll has noticed the change. If renewal is in fact
                // still on, the server refuses and checkout() returns to the first step.
                auto* go = new AuthActionButton(AuthActionButton::Kind::text,
                                                QStringLiteral("billing.switch_sheet.wait_checkout"));
                go->setLabel(catalogue_.planChangeSwitchCheckout());
                go->setEnabled(!busy_ && hasAttempt);
                go->setBusy(busy_);
                connect(go, &QPushButton::clicked, this, [this] { checkout(); });
                text->addWidget(go, 0, Qt::AlignLeading);
            } else {
                text->addWidget(paragraph(catalogue_.planChangeSwitchRenewalOff(), &AppColors::textPrimary));
                text->addWidget(paragraph(catalogue_.planChangeSwitchCheckoutBody()));
                auto* go = new AuthActionButton(AuthActionButton::Kind::filled,
                                                QStringLiteral("billing.switch_sheet.checkout"));
                go->setLabel(catalogue_.planChangeSwitchCheckout());
                go->setEnabled(!busy_);
                go->setBusy(busy_);
                connect(go, &QPushButton::clicked, this, [this] { checkout(); });
                text->addWidget(go);
            }
        }
        // Labels and buttons created without a parent become children of the row here, when their
        // column joins the row's layout, and are deleted with it on the next render.
        grid->addLayout(text, 1);
        layout->addWidget(row);
    }
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    updateGeometry();
}

void ProviderSwitchSheet::stopPolling() {
    poll_->stop();
}

// Enters the wait step. step_ has to be set before check(), which returns in any other step. The
// direct call gives a first answer at once instead of after a full interval.
void ProviderSwitchSheet::startWaiting() {
    if (attemptId().isEmpty() || closed_) {
        return;
    }
    step_ = ProviderSwitchStep::wait;
    error_.reset();
    stopPolling();
    ProviderContainer* c = container();
    // Without a container the default interval is used; check() then returns without a request.
    poll_->setInterval(c ? c->read(providerSwitchPollIntervalProvider) : 10000);
    poll_->start();
    render();
    check();
}

// Reacts to new subscription data only while a visible sheet is waiting. Data that already proves
// the switch ready leads straight to checkout without a request; otherwise the update is taken as
// a hint that the attempt may have moved, and it is read now.
void ProviderSwitchSheet::onSubscriptions(const SubscriptionsData* data) {
    if (step_ != ProviderSwitchStep::wait || closed_ || !isVisible()) {
        return;
    }
    if (switchPreconditionsMetIn(data, args_.group, args_.required)) {
        stopPolling();
        step_ = ProviderSwitchStep::checkout;
        render();
        return;
    }
    check();
}

// Reads the attempt once. Timer ticks, subscription updates and startWaiting() all come here, and
// checking_ keeps a second read from starting while one is under way.
void ProviderSwitchSheet::check() {
    if (attemptId().isEmpty() || checking_ || step_ != ProviderSwitchStep::wait || closed_) {
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // Set only after the container is known to exist; otherwise the early return would leave the
    // flag up and block later reads.
    checking_ = true;
    // The shared pointer is captured by the coroutine and keeps the client alive until the answer
    // arrives.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([this, api](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::optional<ChangeAttemptStatus> status;
        try {
            auto reading = api->getSubscriptionChangeAttempt(args_.group, attemptId(), guard.token());
            status = co_await reading;
        } catch (...) {
            // A failed read is retried at the next tick.
        }
        // Tested before any member is used, because the sheet may no longer be there after the
        // wait.
        if (!guard) {
            co_return;
        }
        checking_ = false;
        // No answer, no state or a still open precondition leaves the timer running for another
        // try. step_ is tested again because subscription data or a refused checkout may have
        // moved the sheet during the read.
        if (!status || !status->state || *status->state == ChangeAttemptState::awaitingPrecondition ||
            step_ != ProviderSwitchStep::wait) {
            co_return;
        }
        stopPolling();
        // A final state ends the sheet with that state's message, and changed is set for failed as
        // well as applied. Other states mean the attempt has moved past its precondition, so
        // checkout is offered.
        if (isFinal(*status->state)) {
            PlanChangeFinished done;
            done.message = attemptStateMessage(status->state, catalogue_, tag_, std::nullopt);
            done.changed = true;
            close(done);
            co_return;
        }
        step_ = ProviderSwitchStep::checkout;
        render();
    });
}

// Continues the attempt and follows the result to its end. It is open to both the wait and the
// checkout step, so a poll may still be running beside it.
void ProviderSwitchSheet::checkout() {
    // The state decides, not the button: two clicks or Enter in one turn send once.
    if (attemptId().isEmpty() || busy_ || closed_) {
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // Set before render(), so the new button is drawn busy and disabled, and before the task
    // starts, so a second call finds it set.
    busy_ = true;
    error_.reset();
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    tasks().start([this, api, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Exactly one path is taken below: a failure keeps the sheet open, while an outcome, even
        // an empty one, closes it.
        std::optional<PlanChangeFlowResult> outcome;
        std::optional<QString> failure;
        bool renewalOn = false;
        try {
            auto continuing = api->continueSubscriptionChange(args_.group, attemptId(), guard.token());
            ChangeResult result = co_await continuing;
            if (!guard) {
                co_return;
            }
            PlanChangeRunner runner(*c, catalogue_, tag_);
            // The runner and its task are locals of the coroutine, so they stay alive while the
            // result is awaited.
            auto following = runner.follow(std::move(result));
            outcome = co_await following;
            if (!guard) {
                co_return;
            }
        } catch (const PlanChangeApiException& refusal) {
            failure = planChangeErrorMessage(refusal, catalogue_).text;
            // This refusal means the store would still renew the old subscription, so the message
            // alone is not enough and the user has to repeat the first step.
            renewalOn = refusal.code() == PlanChangeErrorCode::storeAutoRenewOn;
        } catch (...) {
            failure = catalogue_.planChangeFailed();
        }
        if (!guard) {
            co_return;
        }
        // Clears busy_ so the user can try again. When renewal is still on, polling stops before
        // the step goes back, and startWaiting() starts it afresh. After other failures the step
        // stays, and a poll begun in the wait step goes on.
        if (failure) {
            busy_ = false;
            error_ = failure;
            if (renewalOn) {
                stopPolling();
                step_ = ProviderSwitchStep::renewal;
            }
            render();
            co_return;
        }
        // The flow ended without a definite result, so the sheet reports the change as processing.
        // changed is still true, as the attempt has already been continued on the server.
        if (!outcome) {
            PlanChangeFinished processing;
            processing.message = OutcomeMessage{catalogue_.planChangeProcessing(), OutcomeTone::info};
            processing.changed = true;
            outcome = processing;
        }
        close(*outcome);
    });
}

// A poll and a checkout can both arrive here; closed_ lets the first one deliver its result and
// drops the second.
void ProviderSwitchSheet::close(const PlanChangeFlowResult& result) {
    if (closed_) {
        return;
    }
    closed_ = true;
    stopPolling();
    // The value is wrapped as PlanChangeFlowResult, the type showProviderSwitchSheet() waits for,
    // even when a caller passed in a PlanChangeFinished.
    closeAppModal(this, QVariant::fromValue(result));
}

// Shows the sheet and waits for the result handed over by close(). The result is empty when there
// is no context widget, or when the sheet ends without one.
QCoro::Task<std::optional<PlanChangeFlowResult>> showProviderSwitchSheet(QWidget* context,
                                                                         ProviderSwitchArgs args) {
    if (!context) {
        co_return std::nullopt;
    }
    const AppLocalizations catalogue = localizationsOrEnglish(context);
    AppBottomSheetOptions options;
    options.maxHeightFactor = 0.9;
    options.title =
        args.planName ? catalogue.changePlanSwitchToTitle(*args.planName) : catalogue.billingChangePlan();
    // args is moved here, so the title, which reads args.planName, has to be built before this
    // line.
    auto* sheet = new ProviderSwitchSheet(std::move(args), catalogue, localeTagOf(context));
    auto shown = showAppBottomSheet<PlanChangeFlowResult>(context, sheet, std::move(options));
    std::optional<PlanChangeFlowResult> result = co_await shown;
    co_return result;
}

} // namespace velquin
