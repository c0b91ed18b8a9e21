// Ordering a number from the select-number screen.

#include "features/numbers/select_number_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/expansion_panel.h"
#include "core/widgets/phone_number_text.h"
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

} // namespace

// Marks an order as running or ended, shows or hides the overlay to match, and rebuilds the
// screen. The flag is set before render(), which therefore sees the new state.
void SelectNumberScreen::setOrdering(bool ordering) {
    ordering_ = ordering;
    if (overlay_) {
        // The overlay is given its parent's present size each time, since the window may have been
        // resized since it was last shown.
        overlay_->setGeometry(overlay_->parentWidget()->rect());
        overlay_->setVisible(ordering);
        overlay_->raise();
    }
    render();
}

// Asks for confirmation and then submits the order. The dialog is built here, while the wait for
// its answer, the order and the return of the keyboard happen in the task below. Nothing opens
// when the documents block the order or canOrder() refuses.
void SelectNumberScreen::orderNumber(const AvailableNumber& number) {
    if (orderBlockedByDocuments(requiresDocs(), docsStatus()) || !canOrder()) {
        return;
    }
    const AppLocalizations t = l10n();
    QPointer<SelectNumberScreen> self(this);
    // The slot sentence and the slot rule are written from this one copy, so the two lines of the
    // dialog agree with each other.
    const std::optional<RegisteredNumbersData> numbers = numbers_;
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("numbers.confirm_order"));
    QVBoxLayout* column = plainColumn(dialog, DesignTokens::kSpace12);
    column->addWidget(dialogTitle(t.profileSelectnumberscreenConfirmPurchase(), dialog));
    column->addWidget(
        new PhoneNumberText(displayAvailableNumber(number, country_), &AppTextTheme::headlineSmall));
    if (const std::optional<QString> location = numberLocation(number, t)) {
        column->addWidget(profileLabel(*location, profileText().bodyMedium, &AppColors::textSecondary));
    }
    auto* slotLine =
        profileLabel(orderConfirmSlotsText(t, numbers), profileText().bodyMedium, &AppColors::textPrimary, 0);
    slotLine->setObjectName(QStringLiteral("numbers.confirm_order.slots"));
    column->addWidget(slotLine);
    if (numbers && numbers->didOrderableSlots) {
        column->addWidget(
            profileLabel(t.numberRentalSlotRule(), profileText().bodySmall, &AppColors::textSecondary, 0));
    }
    auto* actions = new DialogActionRow(dialog);
    auto* cancel = new MutedTextButton(t.commonCancel());
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    auto* get = button(t.selectNumberGetNumberButton(), "filled", QStringLiteral("appDialogConfirm"));
    actions->addButton(cancel);
    actions->addButton(get);
    column->addWidget(actions);
    // Both buttons close the modal with a bool. Closing it in another way gives no value, which
    // the task treats as a cancel.
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeAppModal(dialog, false); });
    connect(get, &QPushButton::clicked, dialog, [dialog] { closeAppModal(dialog, true); });
    // Focus given to the dialog goes on to the confirm button.
    dialog->setFocusProxy(get);
    // The parameter is a reference that may be dead by the time the task needs it, so the task
    // gets its own copy of the phone number.
    const QString phone = number.phoneNumber;
    std::shared_ptr<ApiClient> client = container()->read(apiClientProvider);
    tasks().start([self, dialog, phone, client](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = showAppDialog<bool>(self, dialog);
        const std::optional<bool> confirmed = co_await asking;
        // canOrder() is asked again because the screen's state may have changed while the dialog
        // was open.
        if (!guard || !self || !confirmed.value_or(false) || !self->canOrder()) {
            co_return;
        }
        // The order rebuilds the number's "Get": let go of it first, so that
        // the keyboard is not sent on to a control elsewhere, and give it to
        // the order's next step (or that "Get" again) once the order ends.
        QWidget* focused = QApplication::focusWidget();
        // True as well when nothing has the focus, so in that case too a control is looked for
        // after the order.
        const bool hadKeyboard = !focused || self->isAncestorOf(focused);
        if (focused && self->isAncestorOf(focused)) {
            focused->clearFocus();
        }
        self->setOrdering(true);
        std::exception_ptr failed;
        try {
            auto ordering = self->submission_->submit(
                [client](NumberOrderRequest r) { return client->orderPhoneNumber(r); }, phone);
            (void)co_await ordering;
        } catch (...) {
            // C++ does not allow co_await inside a catch block, and the screen may be gone by now,
            // so the error is kept and dealt with after the guard check.
            failed = std::current_exception();
        }
        if (!guard || !self) {
            co_return;
        }
        if (failed) {
            // Order errors that have a sentence of their own show it. The others go to the general
            // API error notification.
            if (const std::optional<QString> sentence = localizedOrderError(failed, self)) {
                AppNotificationOverlay::show(self, *sentence, {.isError = true});
            } else {
                showApiErrorNotification(self, failed);
            }
            const std::optional<QString> code = orderErrorCode(failed);
            // With either of these codes the registered numbers on hand are out of step with the
            // server, so they are read again.
            if (code == QStringLiteral("REGULATORY_REQUIREMENTS_NOT_MET") ||
                code == QStringLiteral("did_slot_cooldown")) {
                self->container()->invalidate(registeredNumbersProvider);
            }
        }
        // The panel is rebuilt before the ordering state ends, so its buttons already exist when
        // the keyboard looks for a place below.
        self->panel_->refresh();
        self->setOrdering(false);
        if (hadKeyboard) {
            // The rebuilt parts show on the next turn of the event loop.
            QTimer::singleShot(0, self, [self, phone] {
                // A control that took the focus in the meantime keeps it. Otherwise the recovery
                // panel has first claim, and the "Get" of the same number follows if the panel has
                // no usable button.
                if (self && !QApplication::focusWidget() && !self->panel_->takeKeyboard()) {
                    self->focusGetOf(phone);
                }
            });
        }
    });
}

// The results may have been rebuilt, so the button is found by the phone number kept in its
// property and not by a pointer. Hidden and disabled buttons are passed over. With no match the
// focus stays where it is.
void SelectNumberScreen::focusGetOf(const QString& phone) {
    for (QPushButton* get : findChildren<QPushButton*>(QStringLiteral("numbers.result.get"))) {
        if (!get->isHidden() && get->isEnabled() && get->property("phone").toString() == phone) {
            get->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// Closes an order that has ended: rereads the numbers, tells the user about a success and moves on
// to the next page.
void SelectNumberScreen::numberOrderFinished(const NumberOrderResult& result) {
    ProviderContainer* c = container();
    // Both values are read before the invalidation, so the next step is chosen from the numbers as
    // they were known when the order ended.
    const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
    const AsyncValue<BasicProfile> profile = c->read(profileProvider);
    c->invalidate(registeredNumbersProvider);
    const OrderFinishedStep step = orderFinishedStep(result, numbers.value, profile.value);
    // The success message is for an acquired number alone, while the step below is taken for other
    // outcomes too.
    if (result.isAcquired()) {
        AppNotificationOverlay::show(
            this,
            l10n().selectNumberScreenPurchaseSuccessToast(
                PhoneNumberService::ltrIsolate(displayOrderedNumber(result.request.phoneNumber(), country_))),
            {.isSuccess = true});
    }
    switch (step) {
    case OrderFinishedStep::stay:
        break;
    case OrderFinishedStep::voiceRecognition:
        AppRouter::instance().push(QStringLiteral("/onboarding/voice-recognition"));
        break;
    case OrderFinishedStep::back:
        // Goes back where there is a page to return to, and to the profile otherwise.
        BackNavigation::popOrGo(this, QStringLiteral("/profile"));
        break;
    case OrderFinishedStep::voicemail:
        AppRouter::instance().push(QStringLiteral("/onboarding/voicemail"));
        break;
    }
}

} // namespace velquin
