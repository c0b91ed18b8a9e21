// The recovery panel of a number order that did not finish.

#include "features/numbers/select_number_screen.h"

#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/i18n/countries.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/section_labels.h"
#include "features/numbers/number_slot_texts.h"
#include "features/numbers/numbers_widgets.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

using numbers_ui::button;

// The retry button is offered while attempts() is below this value: at 31 attempts it is still
// there, at 32 it is gone and checking the order remains.
constexpr int kMaxAttempts = 32;

// A button of the recovery panel: a long label in a narrow window is cut
// (the tooltip keeps it whole); it never widens the page.
QPushButton* panelButton(const QString& text, const char* variant, const QString& name) {
    QPushButton* b = button(text, variant, name);
    b->setMinimumWidth(DesignTokens::kMinTapTarget);
    b->setToolTip(text);
    return b;
}

} // namespace

// The layout has to exist before render(), which takes it from layout() and fills it.
NumberOrderRecoveryPanel::NumberOrderRecoveryPanel(Params params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("numbers.order_panel"));
    plainColumn(this);
    render();
}

// The panel's own last failure comes before the error kept by the submission. Clearing failure_
// can therefore still leave an error to show.
std::exception_ptr NumberOrderRecoveryPanel::failure() const {
    return failure_ ? failure_ : params_.submission->lastError();
}

// Has the submission load its stored state and then shows the outcome. A failure is kept for
// render() and not thrown further. The task shares ownership of the submission, so it stays alive
// for the whole load even if the panel does not.
void NumberOrderRecoveryPanel::load() {
    std::shared_ptr<NumberOrderSubmission> submission = params_.submission;
    QPointer<NumberOrderRecoveryPanel> self(this);
    tasks_.start([self, submission](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failed;
        try {
            auto loading = submission->load();
            co_await loading;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        // The flags are cleared before finish(), whose render() would otherwise draw the progress
        // bar and the disabled buttons again.
        self->failure_ = failed;
        self->loading_ = false;
        self->reloading_ = false;
        self->finish();
    });
}

void NumberOrderRecoveryPanel::refresh() {
    render();
}

// Tells the caller whether a button took the focus, so that orderNumber() can try the number's
// "Get" when none did.
bool NumberOrderRecoveryPanel::takeKeyboard() {
    QPushButton* to = nextStep();
    if (to) {
        to->setFocus(Qt::OtherFocusReason);
    }
    return to != nullptr;
}

// Picks the button the keyboard should go to: the one with the remembered name, else the
// acknowledge button, else the first usable one. After a retry that brings a final result the
// retry button no longer exists, so the acknowledge button is chosen.
QPushButton* NumberOrderRecoveryPanel::nextStep() const {
    QPushButton* same = nullptr;
    QPushButton* next = nullptr;
    QPushButton* first = nullptr;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        // (The last build's buttons wait hidden for their deletion.)
        if (!b->isVisibleTo(this) || !b->isEnabled()) {
            continue;
        }
        if (b->objectName() == keyboardOn_) {
            same = b;
        }
        if (b->objectName() == QLatin1String("numbers.order_panel.acknowledge")) {
            next = b;
        }
        if (!first) {
            first = b;
        }
    }
    return same ? same : next ? next : first;
}

// Gives the focus back after a rebuild. keyboardOn_ holds the name of the button that had it and
// is empty when the panel owes nobody the keyboard.
void NumberOrderRecoveryPanel::placeKeyboard() {
    if (keyboardOn_.isEmpty()) {
        return;
    }
    // Only a keyboard that is nowhere, or still in the panel, is placed.
    if (QWidget* focused = QApplication::focusWidget();
        focused && focused->isEnabled() && !focused->isHidden() && !isAncestorOf(focused)) {
        // The user has moved on to a usable control outside the panel, so the debt is dropped and
        // the focus is not pulled back.
        keyboardOn_.clear();
        return;
    }
    // While an action runs its buttons are disabled and none is found. The name is then kept, and
    // the render() in finish() tries again. With nothing running there is no later chance to wait
    // for, so it is cleared.
    if (QPushButton* to = nextStep()) {
        to->setFocus(Qt::OtherFocusReason);
        keyboardOn_.clear();
    } else if (!busy_ && !loading_) {
        keyboardOn_.clear();
    }
}

void NumberOrderRecoveryPanel::finish() {
    render();
    if (params_.onIdleChanged) {
        // Idle means no failure in the panel and no order left in the submission. A failed action
        // therefore keeps the panel from being idle even when no order is stored.
        params_.onIdleChanged(!failure_ && !params_.submission->request());
    }
}

// Runs one action at a time for the check, retry and acknowledge buttons. A call during a load or
// another action is ignored. Errors thrown by the action end up in failure_, and finish() redraws
// the panel either way.
void NumberOrderRecoveryPanel::run(Action action) {
    if (loading_ || busy_) {
        return;
    }
    busy_ = true;
    failure_ = nullptr;
    render();
    // Reported before the task starts, so the owner knows of the running action at once. finish()
    // reports again when it is over.
    if (params_.onIdleChanged) {
        params_.onIdleChanged(false);
    }
    QPointer<NumberOrderRecoveryPanel> self(this);
    tasks_.start([self, action](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failed;
        try {
            // The actions are lambda coroutines, which reach their captures through the lambda
            // object. The copy of action held by this task keeps that object in place while the
            // coroutine is suspended.
            auto running = action();
            co_await running;
        } catch (...) {
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        self->failure_ = failed;
        self->busy_ = false;
        self->finish();
    });
}

// Rebuilds the whole panel from the submission's request, result and error and from the panel's
// flags. Nothing is updated in place, so whatever changes one of these has to call render()
// afterwards.
void NumberOrderRecoveryPanel::render() {
    // A rebuild deletes the button that holds the keyboard: its new one takes it.
    // (Let go first, so that hiding it does not send the keyboard on to the next control.)
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        // A focused widget without a name is remembered as "*". No button built here has that
        // name, so nextStep() falls back to the acknowledge button or the first usable one.
        keyboardOn_ = focused->objectName().isEmpty() ? QStringLiteral("*") : focused->objectName();
        focused->clearFocus();
    }
    QLayout* column = layout();
    // The old widgets are hidden now and deleted later because run() calls render() from inside a
    // button's click. Deleting that button at once would destroy it while its signal is still
    // being delivered.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const std::optional<NumberOrderRequest>& order = params_.submission->request();
    const std::optional<NumberOrderResult>& result = params_.submission->result();
    const std::exception_ptr shownFailure = failure();
    // With nothing to tell, the panel hides itself. loading_ is not part of the test, so a first
    // load without an order stays invisible. A reload sets reloading_, and the panel stays up
    // although its failure has been cleared.
    if (!busy_ && !reloading_ && !order && !shownFailure) {
        setVisible(false);
        return;
    }
    setVisible(true);
    const AppLocalizations t = localizationsOrEnglish(this);
    auto* body = new QWidget;
    QVBoxLayout* lines = plainColumn(body, DesignTokens::kSpace8);
    lines->addWidget(
        profileLabel(t.numberOrderRecoveryTitle(), profileText().titleSmall, &AppColors::textPrimary));
    if (loading_ || busy_) {
        lines->addWidget(new LinearProgressBar(2));
    }
    // Set when the stored record could not be used. It switches off the retry button further down,
    // while checking the order stays possible.
    bool storageFailure = false;
    if (shownFailure) {
        std::optional<QString> text;
        try {
            // An exception_ptr cannot be asked for its type, so the error is thrown again here to
            // choose its sentence. PendingNumberOrderExists gets none, and no failure line is
            // added for it.
            std::rethrow_exception(shownFailure);
        } catch (const RecordStorageException&) {
            storageFailure = true;
            text = t.prepaidRequestStorageUnavailable();
        } catch (const NumberOrderRejected& rejected) {
            // A rejection is final only when no order is kept. While one is still stored, the
            // panel reports the outcome as unknown.
            if (!order) {
                text = rejected.code == QStringLiteral("did_slot_cooldown")
                           ? numberRentalCooldownRefusal(this, rejected.nextSlotAvailableAt)
                           : t.numberOrderRejected();
            } else {
                text = t.numberOrderUnknown();
            }
        } catch (const PendingNumberOrderExists&) {
        } catch (...) {
            text = t.numberOrderUnknown();
        }
        if (text) {
            auto* line = profileLabel(*text, profileText().bodySmall, &AppColors::error, 0);
            line->setObjectName(QStringLiteral("numbers.order_panel.failure"));
            line->setAccessibleName(*text);
            lines->addWidget(line);
            announceAlert(line);
        }
    }
    auto* buttons = new QWidget;
    // Side by side, wrapping when a language's labels do not fit one line.
    auto* row = new FlowLayout(buttons, DesignTokens::kSpace8, DesignTokens::kSpace8);
    if (order) {
        auto* number =
            new PhoneNumberText(displayOrderedNumber(order->phoneNumber()), &AppTextTheme::titleMedium);
        number->setObjectName(QStringLiteral("numbers.order_panel.number"));
        lines->addWidget(number);
        lines->addWidget(
            profileLabel(t.numberOrderRecoveryBody(), profileText().bodySmall, &AppColors::textSecondary, 0));
        // Pending is the starting text, and it stays for an order without a result or with a
        // status that is not named below.
        QString status = t.numberOrderPending();
        // The answer of the last check comes first: an order the server did not find is shown as
        // such, whatever result is stored.
        if (notFound_) {
            status = t.numberOrderNotFound();
        } else if (result && result->status == QStringLiteral("acquired")) {
            // The status "acquired" alone is not enough. If isAcquired() is false, the text says
            // that the number is still being set up on the account side.
            status = result->isAcquired() ? t.numberOrderAcquired() : t.numberOrderProjection();
        } else if (result && result->status == QStringLiteral("cancelled") &&
                   result->code == QStringLiteral("did_slot_cooldown")) {
            // This cancellation has its own text, with the time of the next slot, so it must be
            // tested before the general cancelled case.
            status = numberRentalCooldownRefusal(this, result->nextSlotAvailableAt);
        } else if (result && (result->status == QStringLiteral("cancelled") ||
                              result->status == QStringLiteral("failed"))) {
            status = t.numberOrderFailed();
        } else if (result && (result->status == QStringLiteral("released") ||
                              result->status == QStringLiteral("releasing"))) {
            status = t.numberOrderReleased();
        }
        auto* statusLine = profileLabel(status, profileText().bodyMedium, &AppColors::textPrimary, 0);
        statusLine->setObjectName(QStringLiteral("numbers.order_panel.status"));
        statusLine->setAccessibleName(status);
        lines->addWidget(statusLine);
        announceAlert(statusLine);

        // The handlers below share ownership of the submission and watch the panel through self,
        // because an action may finish after the panel has been destroyed.
        std::shared_ptr<NumberOrderSubmission> submission = params_.submission;
        QPointer<NumberOrderRecoveryPanel> self(this);
        auto* check =
            panelButton(t.numberOrderCheck(), "outlined", QStringLiteral("numbers.order_panel.check"));
        check->setEnabled(!loading_ && !busy_);
        connect(check, &QPushButton::clicked, this, [this, submission, self] {
            NumberOrderSubmission::Status status = params_.statusReader;
            run([submission, status, self]() -> QCoro::Task<void> {
                auto asking = submission->check(status);
                const std::optional<NumberOrderResult> answer = co_await asking;
                if (self) {
                    // No answer from check() means that the order was not found. The render() in
                    // finish() then shows it.
                    self->notFound_ = !answer;
                }
            });
        });
        row->addWidget(check);
        // Retry is for an order without a result. Once there is one, the order can be checked or,
        // when the result is final, acknowledged.
        if (!result && order->attempts() < kMaxAttempts) {
            auto* retry =
                panelButton(t.numberOrderRetry(), "outlined", QStringLiteral("numbers.order_panel.retry"));
            retry->setEnabled(!loading_ && !busy_ && !storageFailure);
            connect(retry, &QPushButton::clicked, this, [this, submission, self] {
                NumberOrderSubmission::Send send = params_.orderSender;
                run([submission, send, self]() -> QCoro::Task<void> {
                    auto sending = submission->submit(send);
                    (void)co_await sending;
                    if (self) {
                        // A submit that went through makes an earlier "not found" outdated. If it
                        // throws, this line is not reached and the mark stays.
                        self->notFound_ = false;
                    }
                });
            });
            row->addWidget(retry);
        }
        // The acknowledge button needs a final result, since it ends the panel's hold on the order
        // and passes the result to onFinished.
        if (result && result->isTerminal()) {
            auto* ack = panelButton(t.numberOrderAcknowledge(), "filled",
                                    QStringLiteral("numbers.order_panel.acknowledge"));
            ack->setEnabled(!loading_ && !busy_);
            connect(ack, &QPushButton::clicked, this, [this, submission, self] {
                auto finished = params_.onFinished;
                run([submission, finished, self]() -> QCoro::Task<void> {
                    // Tested again at the time of the run, because the result may have changed
                    // since the button was built.
                    if (!submission->result() || !submission->result()->isTerminal()) {
                        co_return;
                    }
                    // Copied before acknowledge(), so that finished receives this result whatever
                    // the submission does with its own.
                    const NumberOrderResult done = *submission->result();
                    auto acknowledging = submission->acknowledge();
                    co_await acknowledging;
                    // onFinished is called after the acknowledgement has succeeded and only if the
                    // panel still exists. If acknowledge() throws, it is not called, and the error
                    // is shown with the order.
                    if (self) {
                        self->notFound_ = false;
                        if (finished) {
                            finished(done);
                        }
                    }
                });
            });
            row->addWidget(ack);
        }
    } else if (shownFailure && !loading_ && !busy_) {
        // Without an order there is nothing to check or send again, so the one thing offered is to
        // load the stored state once more.
        auto* retry = panelButton(t.commonRetry(), "outlined", QStringLiteral("numbers.order_panel.reload"));
        connect(retry, &QPushButton::clicked, this, [this] {
            // The flags are set before render(), so the panel stays visible with its progress bar.
            // load() clears both when it ends.
            loading_ = true;
            reloading_ = true;
            failure_ = nullptr;
            render();
            load();
        });
        row->addWidget(retry);
    }
    lines->addWidget(buttons);
    auto* card = new AppCard(body);
    column->addWidget(card);
    // Emitted once the new widgets are in place. The branch that hides the panel returns earlier
    // and does not emit it.
    Q_EMIT rebuilt();
    if (!keyboardOn_.isEmpty()) {
        // The new buttons show on the next turn of the event loop.
        QTimer::singleShot(0, this, [this] { placeKeyboard(); });
    }
}

} // namespace velquin
