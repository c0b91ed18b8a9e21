/*
 * Builds two modal dialogs that poll the API through loader functions handed to them, so the
 * widgets know nothing of the client. Both work alike: a button or the constructor asks for a
 * request, a busy flag turns away a second one, a coroutine awaits the answer and stores it, and
 * render derives the widgets' state from the stored fields. The show functions at the end bind the
 * loaders to the API client, open the dialog and turn its close value into a plain bool. Whatever
 * changes those fields must call render afterwards, since nothing else brings the widgets up to
 * date.
 */
#include "features/numbers/number_release_dialogs.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/i18n/formats.h"
#include "core/providers/app_providers.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/phone_number_text.h"
#include "features/build/workflow_setup_flow.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

QPushButton* dialogButton(const QString& text, const char* variant, const QString& name) {
    auto* button = new QPushButton(text);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setObjectName(name);
    button->setMinimumHeight(DesignTokens::kMinTapTarget);
    return button;
}

// Both dialogs take their phone line from here, so the label carries the same object name in each.
QWidget* phoneLine(const QString& phone) {
    auto* text = new PhoneNumberText(PhoneNumberService::formatForDisplay(phone), &AppTextTheme::bodyLarge);
    text->setObjectName(QStringLiteral("numbers.release.phone"));
    return text;
}

std::shared_ptr<ApiClient> api(QWidget* context) {
    ProviderContainer* c = workflowContainerNear(context);
    return c ? c->read(apiClientProvider) : nullptr;
}

} // namespace

// With nothing seen yet, whatever comes is accepted, an empty answer included. Once release A was
// seen, A again passes, while B or an empty answer throws. The caller assigns the result, so a
// throw leaves its last release as it was.
std::optional<NumberRelease> continuedRelease(const std::optional<NumberRelease>& seen,
                                              const std::optional<NumberRelease>& answer) {
    if (seen && (!answer || answer->releaseId != seen->releaseId)) {
        throw FormatException(QStringLiteral("Original release status changed"));
    }
    return answer;
}

// Only the latest proposal is remembered. Version 1 gets key K1 and asking again returns K1;
// version 2 at the same time text gets K2; going back to version 1 gets a third key, not K1.
QString ScheduleConfirmKey::keyFor(const NumberReleaseSchedule& preview) {
    if (key_.isEmpty() || preview.releaseAtText != releaseAtText_ ||
        preview.previewVersion != previewVersion_) {
        // The key and the two texts it belongs to change together. If the texts were left behind,
        // the next call for this same proposal would look like a change and get another key.
        key_ = uuidV4();
        releaseAtText_ = preview.releaseAtText;
        previewVersion_ = preview.previewVersion;
    }
    return key_;
}

// Rethrows the exception to sort it by type, so the pointer must not be null. Other exceptions, a
// body that is no JSON object and a code that is missing or not text all end as no code.
std::optional<QString> releaseRefusalCode(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        if (body && body->contains("code") && (*body)["code"].is_string()) {
            return QString::fromStdString((*body)["code"].get<std::string>());
        }
    } catch (...) {
    }
    return std::nullopt;
}

// ---- release status ----------------------------------------------------

NumberReleaseDialog::NumberReleaseDialog(NumberReleaseTarget target, NumberReleaseLoader loader,
                                         QWidget* parent)
    : QWidget(parent), target_(std::move(target)), loader_(std::move(loader)) {
    setObjectName(QStringLiteral("numbers.release_dialog"));
    // The texts are looked up from the parent when there is one, because the show function
    // detaches the dialog right after construction.
    const AppLocalizations t = localizationsOrEnglish(parent ? parent : this);
    setAccessibleName(t.numberReleaseTitle());
    QVBoxLayout* column = plainColumn(this, DesignTokens::kSpace12);
    column->addWidget(dialogTitle(t.numberReleaseTitle(), this));
    column->addWidget(phoneLine(target_.phone()));
    status_ = profileLabel(QString(), profileText().bodyMedium, &AppColors::textPrimary, 0);
    status_->setObjectName(QStringLiteral("numbers.release.status"));
    column->addWidget(status_);
    note_ =
        profileLabel(t.numberReleaseContinuesNote(), profileText().bodySmall, &AppColors::textSecondary, 0);
    column->addWidget(note_);
    progress_ = new LinearProgressBar(2, this);
    column->addWidget(progress_);
    auto* actions = new DialogActionRow(this);
    close_ = dialogButton(t.commonClose(), "text", QStringLiteral("numbers.release.close"));
    check_ = dialogButton(t.numberOrderCheck(), "outlined", QStringLiteral("numbers.release.check"));
    actions->addButton(close_);
    actions->addButton(check_);
    // The column was created with kSpace12, so that much is taken off here for the gap above the
    // buttons to come to kActionsGap.
    column->addSpacing(ModalTokens::kActionsGap - DesignTokens::kSpace12);
    column->addWidget(actions);
    // The dialog closes with true only if the last accepted answer was a completed release.
    // Closing before an answer, or in an earlier phase, gives false.
    connect(close_, &QPushButton::clicked, this,
            [this] { closeAppModal(this, last_ && last_->phase == NumberReleasePhase::completed); });
    connect(check_, &QPushButton::clicked, this, [this] { check(); });
    setFocusProxy(check_);
    render();
    // The first load starts by itself. It stays last because run renders through the widgets
    // created above.
    check();
}

// A call while a load is running is dropped, not queued, so two answers cannot overtake each
// other.
void NumberReleaseDialog::check() {
    if (busy_) {
        return;
    }
    tasks_.start([this](TaskScope::Guard) { return run(); });
}

QCoro::Task<void> NumberReleaseDialog::run() {
    // The dialog can be destroyed while the loader is awaited. After the await, self is tested on
    // both the normal and the failing path before a member is touched.
    QPointer<NumberReleaseDialog> self(this);
    busy_ = true;
    render();
    try {
        auto task = loader_(target_);
        std::optional<NumberRelease> answer = co_await task;
        if (!self) {
            co_return;
        }
        // This throws into the handler below when the answer is for another release. The failure
        // then shows as an error while last_ keeps the earlier release, so the next check is still
        // measured against it.
        last_ = continuedRelease(last_, answer);
        error_ = false;
    } catch (...) {
        if (!self) {
            co_return;
        }
        error_ = true;
    }
    busy_ = false;
    render();
}

void NumberReleaseDialog::render() {
    const AppLocalizations t = localizationsOrEnglish(this);
    // The unknown text stands for three cases: no answer yet, an empty answer and a failed check,
    // even when an earlier release is still held in last_.
    QString text = t.numberReleaseUnknown();
    if (!error_ && last_) {
        switch (last_->phase) {
        case NumberReleasePhase::draining:
            text = t.numberReleaseDraining();
            break;
        case NumberReleasePhase::dispatched:
            text = t.numberReleaseReconciling();
            break;
        case NumberReleasePhase::confirmed:
            text = t.numberReleaseCleanup();
            break;
        case NumberReleasePhase::completed:
            text = t.numberReleaseCompleted();
            break;
        }
    }
    // The status is announced only when its text changes. Two checks that both find draining speak
    // once; draining, a failure and draining again speak three times.
    if (status_->text() != text) {
        status_->setText(text);
        status_->setAccessibleName(text);
        announceAlert(status_);
    }
    const bool completed = last_ && last_->phase == NumberReleasePhase::completed;
    // The note needs a current, unfinished release: it is hidden after an error, before the first
    // release is known and once it is completed.
    note_->setVisible(!error_ && last_ && !completed);
    progress_->setVisible(busy_);
    check_->setVisible(!completed);
    check_->setEnabled(!busy_);
}

// ---- release schedule --------------------------------------------------

QWidget* numberReleaseScheduleDetails(const NumberReleaseSchedule& schedule, QWidget* context) {
    const AppLocalizations t = localizationsOrEnglish(context);
    // The box has no parent, so the caller must put it in a layout or otherwise take ownership.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("numbers.schedule_details"));
    QVBoxLayout* column = plainColumn(box);
    column->addWidget(
        profileLabel(t.numberScheduledReleaseAt(formatDateTime(context, schedule.releaseAt, true)),
                     profileText().bodyMedium, &AppColors::textPrimary, 0));
    // A slot that is reusable at the very moment of release adds no line; only a strictly later
    // time does.
    if (schedule.slotReusableAt > schedule.releaseAt) {
        column->addWidget(
            profileLabel(t.numberScheduleSlotReuse(formatDateTime(context, schedule.slotReusableAt, true)),
                         profileText().bodySmall, &AppColors::textSecondary, 0));
    }
    column->addSpacing(DesignTokens::kSpace4);
    column->addWidget(
        profileLabel(t.numberScheduleUsage(), profileText().bodySmall, &AppColors::textSecondary, 0));
    return box;
}

NumberReleaseScheduleDialog::NumberReleaseScheduleDialog(NumberReleaseTarget target,
                                                         NumberSchedulePreviewLoader preview,
                                                         NumberScheduler scheduler, QWidget* parent)
    : QWidget(parent), target_(std::move(target)), preview_(std::move(preview)),
      scheduler_(std::move(scheduler)) {
    setObjectName(QStringLiteral("numbers.schedule_dialog"));
    const AppLocalizations t = localizationsOrEnglish(parent ? parent : this);
    setAccessibleName(t.numberScheduleAction());
    QVBoxLayout* column = plainColumn(this, DesignTokens::kSpace12);
    title_ = profileLabel(t.numberScheduleAction(), profileText().titleLarge, &AppColors::textPrimary, 0);
    setAccessibleRole(title_, QAccessible::Heading);
    column->addWidget(title_);
    column->addWidget(phoneLine(target_.phone()));
    details_ = new QWidget(this);
    detailsBox_ = plainColumn(details_);
    column->addWidget(details_);
    message_ = profileLabel(QString(), profileText().bodyMedium, &AppColors::textSecondary, 0);
    message_->setObjectName(QStringLiteral("numbers.schedule.message"));
    column->addWidget(message_);
    progress_ = new LinearProgressBar(2, this);
    column->addWidget(progress_);
    auto* actions = new DialogActionRow(this);
    dismiss_ = dialogButton(t.commonCancel(), "text", QStringLiteral("numbers.schedule.dismiss"));
    confirm_ = dialogButton(t.numberScheduleAction(), "filled", QStringLiteral("numbers.schedule.confirm"));
    check_ = dialogButton(t.numberOrderCheck(), "outlined", QStringLiteral("numbers.schedule.check"));
    // Check and confirm sit side by side but are not shown together: confirm needs a schedule in
    // hand, check needs there to be none.
    actions->addButton(dismiss_);
    actions->addButton(check_);
    actions->addButton(confirm_);
    column->addSpacing(ModalTokens::kActionsGap - DesignTokens::kSpace12);
    column->addWidget(actions);
    // The result is true when the held schedule is already in force, whether it was confirmed here
    // or the first preview came back scheduled.
    connect(dismiss_, &QPushButton::clicked, this,
            [this] { closeAppModal(this, schedule_ && schedule_->isScheduled()); });
    connect(confirm_, &QPushButton::clicked, this, [this] { update(true); });
    connect(check_, &QPushButton::clicked, this, [this] { update(false); });
    // The dialog filters its own events, which lets eventFilter see Escape before the normal key
    // handling does.
    installEventFilter(this);
    setFocusProxy(confirm_);
    render();
    update(false);
}

bool NumberReleaseScheduleDialog::eventFilter(QObject* watched, QEvent* event) {
    // A confirmation in flight is not dismissed by Escape.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held schedule is what tells a confirmation from the first load: while a preview is
        // fetched with none in hand, Escape still works.
        if (key->key() == Qt::Key_Escape && busy_ && schedule_) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NumberReleaseScheduleDialog::update(bool confirm) {
    if (busy_) {
        return;
    }
    // Confirming needs a preview that was shown and is not yet scheduled; otherwise the request is
    // dropped. Past this point run may dereference schedule_.
    if (confirm && (!schedule_ || schedule_->isScheduled())) {
        return;
    }
    tasks_.start([this, confirm](TaskScope::Guard) { return run(confirm); });
}

QCoro::Task<void> NumberReleaseScheduleDialog::run(bool confirm) {
    QPointer<NumberReleaseScheduleDialog> self(this);
    busy_ = true;
    render();
    try {
        std::optional<NumberReleaseSchedule> answer;
        if (confirm) {
            // The proposal is copied before the await, so the key and the request belong to the
            // same one whatever happens to schedule_ meanwhile. The member stays set, which keeps
            // the details on screen and blocks dismissal.
            const NumberReleaseSchedule preview = *schedule_;
            const QString key = key_.keyFor(preview);
            auto task = scheduler_(target_, preview, key);
            answer = co_await task;
        } else {
            auto task = preview_(target_);
            answer = co_await task;
        }
        if (!self) {
            co_return;
        }
        schedule_ = answer;
        refusal_.reset();
    } catch (...) {
        if (!self) {
            co_return;
        }
        // After a failure the old proposal can't be confirmed again; the user must fetch a new
        // preview first. key_ is kept on purpose of that path: if the new preview has the same
        // time text and version, the confirmation is repeated under the same key.
        schedule_.reset();
        refusal_ = releaseRefusalCode(std::current_exception());
    }
    busy_ = false;
    render();
}

void NumberReleaseScheduleDialog::render() {
    const AppLocalizations t = localizationsOrEnglish(this);
    // Where the focus is must be noted before anything changes, because deleting, hiding or
    // disabling widgets below can move it.
    const QWidget* focused = QApplication::focusWidget();
    const bool focusInside = focused && (focused == this || isAncestorOf(focused));
    const bool scheduled = schedule_ && schedule_->isScheduled();
    title_->setText(scheduled ? t.numberScheduleConfirmed() : t.numberScheduleAction());
    // takeAt only removes the item from the layout, and a layout item does not own its widget, so
    // both are deleted here. Without this, each render would add another copy of the details.
    while (QLayoutItem* item = detailsBox_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (schedule_) {
        detailsBox_->addWidget(numberReleaseScheduleDetails(*schedule_, this));
        if (!scheduled) {
            detailsBox_->addWidget(profileLabel(t.numberScheduleKeepBefore(), profileText().bodySmall,
                                                &AppColors::textSecondary, 0));
        }
    }
    details_->setVisible(schedule_.has_value());
    const bool showMessage = !schedule_ && !busy_;
    QString message;
    if (showMessage) {
        // An empty refusal_ equals no text, so failures without a code fall through to the general
        // message.
        if (refusal_ == QStringLiteral("NUMBER_NOT_RELEASABLE")) {
            message = t.numberScheduleProtected();
        } else if (refusal_ == QStringLiteral("release_schedule_changed")) {
            message = t.rentalStatusChanged();
        } else {
            message = t.numberScheduleUnavailable();
        }
    }
    // Starting a request clears the message, so a retry that fails the same way differs from the
    // empty text and is announced again.
    if (message_->text() != message) {
        message_->setText(message);
        message_->setAccessibleName(message);
        if (showMessage) {
            announceAlert(message_);
        }
    }
    message_->setVisible(showMessage);
    progress_->setVisible(busy_);
    const bool preview = schedule_ && !scheduled;
    dismiss_->setText(preview ? t.commonCancel() : t.commonClose());
    // This matches the Escape rule in eventFilter: the dialog can be left during a first load, but
    // not while a held schedule is being confirmed.
    dismiss_->setEnabled(!(busy_ && schedule_));
    confirm_->setVisible(preview);
    confirm_->setEnabled(!busy_);
    // A number that can't be released gets no further check, while other failures, with or without
    // a code, can be tried again.
    check_->setVisible(showMessage && refusal_ != QStringLiteral("NUMBER_NOT_RELEASABLE"));
    // The keyboard goes to the action the dialog offers now, never to one it
    // hides, nor stays on a part that takes no Tab (where a disabled button
    // let it go while the request ran).
    QPushButton* lead = preview ? confirm_ : (check_->isVisibleTo(this) ? check_ : dismiss_);
    setFocusProxy(lead);
    const QWidget* now = QApplication::focusWidget();
    // Focus is moved only if it was inside the dialog when render began, so a background answer
    // does not pull it away from another widget.
    if (focusInside && (!now || !(now == this || isAncestorOf(now)) || !now->isVisible() ||
                        !(now->focusPolicy() & Qt::TabFocus))) {
        lead->setFocus(Qt::OtherFocusReason);
    }
}

QCoro::Task<bool> showNumberReleaseDialog(QWidget* context, NumberReleaseTarget target) {
    std::shared_ptr<ApiClient> client = api(context);
    auto* dialog = new NumberReleaseDialog(
        target,
        [client](NumberReleaseTarget t) -> QCoro::Task<std::optional<NumberRelease>> {
            co_return co_await client->getNumberRelease(t);
        },
        context);
    // The context served as parent only while the constructor looked up its texts; the dialog is
    // handed to showAppDialog without one.
    dialog->setParent(nullptr);
    auto task = showAppDialog<bool>(context, dialog);
    const std::optional<bool> done = co_await task;
    // A dialog that ends without a value counts as not completed.
    co_return done.value_or(false);
}

QCoro::Task<bool> showNumberReleaseScheduleDialog(QWidget* context, NumberReleaseTarget target) {
    std::shared_ptr<ApiClient> client = api(context);
    auto* dialog = new NumberReleaseScheduleDialog(
        target,
        [client](NumberReleaseTarget t) -> QCoro::Task<NumberReleaseSchedule> {
            co_return co_await client->getNumberReleaseSchedule(t);
        },
        [client](NumberReleaseTarget t, NumberReleaseSchedule preview,
                 QString key) -> QCoro::Task<NumberReleaseSchedule> {
            co_return co_await client->scheduleNumberRelease(t, preview, key);
        },
        context);
    dialog->setParent(nullptr);
    auto task = showAppDialog<bool>(context, dialog);
    const std::optional<bool> done = co_await task;
    co_return done.value_or(false);
}

} // namespace velquin
