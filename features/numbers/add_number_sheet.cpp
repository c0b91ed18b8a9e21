/*
 * Adds a phone number to the account in a two-step bottom sheet, and verifies a listed number for
 * outbound calls in a dialog. The sheet rebuilds its whole column from a few state members, while
 * the dialog is built once and changes its widgets in place. Both run their requests as coroutines
 * in their task scope and check the guard and a QPointer after the wait, before touching a member.
 * On success both close, invalidate registeredNumbersProvider and report on the widget that opened
 * them. startOutboundVerification requests a code first and opens the dialog only if that worked.
 */
#include "features/numbers/add_number_sheet.h"

#include "core/api/api_client.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/screen_base.h"
#include "features/build/workflow_setup_flow.h"
#include "features/profile/profile_blocks.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. US and CA share "+1", so a country has to be identified by its code and not by its
// dial code. The order here is the order in the dropdown.
const std::vector<AddNumberCountry>& addNumberCountries() {
    static const std::vector<AddNumberCountry> countries{
        {QStringLiteral("US"), QStringLiteral("+1")},
        {QStringLiteral("CA"), QStringLiteral("+1")},
        {QStringLiteral("AU"), QStringLiteral("+61")},
    };
    return countries;
}

QString initialAddNumberCountry(const QString& profileCountry) {
    // The list holds upper-case codes, so "ca" finds CA. An empty code or one not listed, such as
    // "GB", falls through to US.
    const QString upper = profileCountry.toUpper();
    for (const AddNumberCountry& c : addNumberCountries()) {
        if (c.code == upper) {
            return c.code;
        }
    }
    return QStringLiteral("US");
}

// With dial code "+1", "(415) 555-0123" becomes the digits 4155550123 and gets the dial code in
// front, while "+1 415 555 0123" becomes 14155550123 and gets only the plus sign. Both end as
// +14155550123.
QString addNumberE164(const QString& typed, const QString& dialCode) {
    QString digits;
    for (const QChar ch : typed.trimmed()) {
        // Compares with ASCII digits on purpose-built bounds: QChar::isDigit would also let
        // through digits of other scripts, which don't belong in an E.164 number.
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            digits += ch;
        }
    }
    const QString dialDigits = dialCode.mid(dialCode.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (digits.startsWith(dialDigits)) {
        return QStringLiteral("+") + digits;
    }
    return dialCode + digits;
}

namespace {

// The failure as the user sees it; nothing for the service's 401, which the session handles.
QString failureText(std::exception_ptr error, const AppLocalizations& t) {
    // The empty result means no message to both users of this function: render adds no error label
    // for it, and setError in the dialog turns it into none.
    if (isSessionUnauthorized(error)) {
        return QString();
    }
    return getPublicErrorMessage(error, t);
}

// The match is exact, without the upper-casing of initialAddNumberCountry, as the codes passed in
// come from the same list. The fallback fits the default country US.
QString dialCodeOf(const QString& code) {
    for (const AddNumberCountry& c : addNumberCountries()) {
        if (c.code == code) {
            return c.dialCode;
        }
    }
    return QStringLiteral("+1");
}

// A button whose label gives way to a spinner while busy.
class BusyButton : public QPushButton {
public:
    // The spinner sits in a layout on the button itself, centred over the place of the label.
    // text_ keeps the label, since the button's own text is emptied while it is busy.
    BusyButton(const QString& text, const char* variant, int spinnerSize) : QPushButton(text), text_(text) {
        setProperty("variant", QString::fromLatin1(variant));
        setMinimumHeight(DesignTokens::kMinTapTarget);
        auto* box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        spinner_ = new AuthButtonSpinner(spinnerSize);
        box->addWidget(spinner_, 0, Qt::AlignCenter);
        spinner_->hide();
    }
    void setLabel(const QString& text) {
        text_ = text;
        // Running setBusy again applies the new label to the current state: an idle button shows
        // it at once, a busy one stays blank and only its accessible name changes.
        setBusy(busy_);
    }
    void setBusy(bool busy) {
        busy_ = busy;
        setText(busy ? QString() : text_);
        // The visible text is empty while busy, so the accessible name has to carry the label for
        // a screen reader.
        setAccessibleName(text_);
        spinner_->setVisible(busy);
        setEnabled(!busy);
    }

private:
    QString text_;
    bool busy_ = false;
    AuthButtonSpinner* spinner_;
};

AppTextFieldOptions codeFieldOptions(const AppLocalizations& t, AppTextController* controller,
                                     QObject* owner) {
    AppTextFieldOptions o;
    o.label = t.authMfaAuthenticatorField();
    o.controller = controller;
    o.hint = t.profileScreenVerificationCodeHint();
    o.keyboardType = AppKeyboardType::number;
    o.autofillHints = {QStringLiteral("oneTimeCode")};
    o.maxLength = 6;
    // The pattern accepts 0 to 6 digits, so an empty field and a half-typed code count as
    // acceptable input too. The validator belongs to owner and not to the field, which doesn't
    // exist yet.
    o.validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), owner);
    o.autofocus = true;
    return o;
}

// codeSent_ selects the step: first label, country and number, then the code. The fields are
// thrown away on each render, but the controllers belong to the sheet, so typed text survives a
// step or a change of language. The primary button serves both steps, and submit looks at
// codeSent_ to choose the request.
class AddNumberSheet : public ScreenBase {
public:
    explicit AddNumberSheet(QWidget* parent = nullptr) : ScreenBase(parent) {
        setObjectName(QStringLiteral("numbers.add_sheet"));
        plainColumn(this, DesignTokens::kSpace12);
        number_ = new AppTextController(QString(), this);
        code_ = new AppTextController(QString(), this);
    }

protected:
    void build() override {
        const AppLocalizations t = l10n();
        // The default label is a translated text, so this controller is made here and not in the
        // constructor like the other two. It must not move into render, which would reset a label
        // the user has edited.
        label_ = new AppTextController(t.profileAddPhoneDefaultLabel(), this);
        if (ProviderContainer* c = container()) {
            const AsyncValue<BasicProfile> profile = c->read(profileProvider);
            // A profile that isn't loaded gives an empty country and so US. Without a container
            // country_ keeps its initial value, which is US as well.
            country_ = initialAddNumberCountry(profile.value ? profile.value->country : QString());
        }
        render();
    }
    void retranslate() override { render(); }

private:
    void render() {
        const AppLocalizations t = l10n();
        QLayout* column = layout();
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately. The widget is hidden at once and deleted later, because render can run
        // inside the click signal of a button it removes, as it does for the change-number button.
        while (QLayoutItem* item = column->takeAt(0)) {
            if (item->widget()) {
                item->widget()->hide();
                item->widget()->deleteLater();
            }
            delete item;
        }
        // In the code step number_ holds the full number stored by submit. The isolate keeps its
        // plus sign and digits in order inside right-to-left text.
        const QString shownNumber =
            PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(number_->text()));
        column->addWidget(profileLabel(codeSent_ ? t.profileScreenVerificationCodeSentMessage(shownNumber)
                                                 : t.profileAddPhoneSubtitle(),
                                       profileText().bodyMedium, &AppColors::textSecondary, 0));
        const auto submitOn = [this](const QString&) { submit(); };
        if (!codeSent_) {
            AppTextFieldOptions label;
            label.label = t.profileScreenContactLabelHint();
            label.hint = t.profileProfilescreenEGMobileWorkHome();
            label.controller = label_;
            label.capitalization = AppCapitalization::words;
            label.autofocus = true;
            auto* labelField = new AppTextField(label);
            labelField->setObjectName(QStringLiteral("numbers.add.label"));
            column->addWidget(labelField);

            auto* country = new AppDropdownField(t.profileScreenContactCountryLabel());
            country->setObjectName(QStringLiteral("numbers.add.country"));
            std::vector<AppDropdownEntry> entries;
            for (const AddNumberCountry& c : addNumberCountries()) {
                entries.push_back(
                    {c.code, flagForCountryCode(c.code) + QLatin1Char(' ') +
                                 t.profileScreenCountryWithDialCode(
                                     countryName(t, c.code), PhoneNumberService::ltrIsolate(c.dialCode))});
            }
            country->setEntries(entries, country_);
            // Only the dial code label changes with the country, so it is updated in place. A full
            // render would replace the fields and take the keyboard focus from them.
            country->setOnChanged([this](const QString& code) {
                country_ = code;
                if (dial_) {
                    dial_->setText(l10n().profileScreenPhoneDialCodePrefix(dialCodeOf(code)));
                }
            });
            column->addWidget(country);

            // The dial code stands left of the number in either direction.
            auto* phoneRow = new QWidget;
            phoneRow->setLayoutDirection(Qt::LeftToRight);
            auto* line = new QHBoxLayout(phoneRow);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(DesignTokens::kSpace8);
            dial_ = profileLabel(t.profileScreenPhoneDialCodePrefix(dialCodeOf(country_)),
                                 profileText().bodyLarge, &AppColors::textPrimary);
            line->addWidget(dial_);
            AppTextFieldOptions phone;
            phone.label = t.profileProfilescreenPhoneNumber();
            phone.controller = number_;
            phone.keyboardType = AppKeyboardType::phone;
            phone.autofillHints = {QStringLiteral("telephoneNumberNational")};
            phone.onSubmitted = submitOn;
            auto* phoneField = new AppTextField(phone);
            phoneField->setObjectName(QStringLiteral("numbers.add.phone"));
            line->addWidget(phoneField, 1);
            column->addWidget(phoneRow);
        } else {
            // The first step's label was given to deleteLater above, so the pointer must not be
            // kept.
            dial_ = nullptr;
            AppTextFieldOptions code = codeFieldOptions(t, code_, this);
            code.onSubmitted = submitOn;
            auto* codeField = new AppTextField(code);
            codeField->setObjectName(QStringLiteral("numbers.add.code"));
            column->addWidget(codeField);
        }
        // The message is part of the state, so it is built again on each render until submit or
        // the change-number button clears it.
        if (!error_.isEmpty()) {
            auto* error = profileLabel(error_, profileText().bodySmall, &AppColors::error, 0);
            error->setObjectName(QStringLiteral("numbers.add.error"));
            error->setAccessibleName(error_);
            column->addWidget(error);
            announceAlert(error);
        }
        primary_ = new BusyButton(codeSent_ ? t.profileAddPhoneVerifyAdd() : t.profileAddPhoneSendCode(),
                                  "filled", DesignTokens::kIconMedium);
        primary_->setObjectName(QStringLiteral("numbers.add.submit"));
        // render can also run during a request, when the language changes. The new button then has
        // to take over the busy state, or it would look ready while submit ignores it.
        primary_->setBusy(busy_);
        connect(primary_, &QPushButton::clicked, this, [this] { submit(); });
        column->addWidget(primary_);
        if (codeSent_) {
            auto* other = new QPushButton(t.profileProfilescreenChangePhoneNumber());
            other->setObjectName(QStringLiteral("numbers.add.other_number"));
            other->setProperty("variant", QStringLiteral("text"));
            // Goes back to the first step with an empty number and code; the label and the country
            // stay as the user set them.
            connect(other, &QPushButton::clicked, this, [this] {
                codeSent_ = false;
                code_->clear();
                number_->clear();
                error_.clear();
                render();
            });
            column->addWidget(other);
        }
    }

    void submit() {
        // Enter in a field gets here without the button, so disabling the button isn't enough to
        // stop a second request.
        if (busy_) {
            return;
        }
        busy_ = true;
        error_.clear();
        // The button is changed directly and nothing is rendered, so the field being typed in
        // stays in place during the request.
        primary_->setBusy(true);
        QPointer<AddNumberSheet> self(this);
        tasks().start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
            // The container and the texts are fetched before the first wait into locals, as they
            // are used again after the sheet has been closed.
            ProviderContainer* c = self->container();
            const AppLocalizations t = self->l10n();
            try {
                std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
                if (!self->codeSent_) {
                    const QString phone = addNumberE164(self->number_->text(), dialCodeOf(self->country_));
                    auto send = client->sendVerificationCode(phone, guard.token());
                    co_await send;
                    // The sheet can be closed while the request runs; from here on no member may
                    // be used unless this check passes.
                    if (!guard || !self) {
                        co_return;
                    }
                    // The full number replaces what was typed, because the second step sends
                    // number_ as it stands and shows it in its message.
                    self->number_->setText(phone);
                    self->codeSent_ = true;
                    // This comes before render, which hands busy_ to the new button; the other way
                    // round the code step would open with a spinner.
                    self->busy_ = false;
                    self->render();
                    co_return;
                }
                auto add =
                    client->addRegisteredNumber(self->code_->text(), self->country_, self->label_->text(),
                                                self->number_->text(), guard.token());
                co_await add;
                if (!guard || !self) {
                    co_return;
                }
                // The opener is read before closing, since the sheet may not be usable afterwards.
                // The success message goes to the opener because the sheet is on its way out.
                QWidget* opener = self->opener_;
                closeAppModal(self);
                c->invalidate(registeredNumbersProvider);
                if (opener) {
                    AppNotificationOverlay::show(opener, t.profileProfilescreenNumberAddedSuccessfully(),
                                                 {.isSuccess = true});
                }
            } catch (...) {
                if (!guard || !self) {
                    co_return;
                }
                // The step doesn't change on failure, so the user can correct the input and send
                // again. For an expired session error_ is empty and the sheet just becomes usable
                // again.
                self->busy_ = false;
                self->error_ = failureText(std::current_exception(), t);
                self->render();
            }
        });
    }

public:
    // A QPointer, as the opening widget can be destroyed while the sheet is open; the success
    // message is then left out.
    QPointer<QWidget> opener_;

private:
    AppTextController* label_ = nullptr;
    AppTextController* number_;
    AppTextController* code_;
    QString country_ = QStringLiteral("US");
    QString error_;
    bool busy_ = false;
    bool codeSent_ = false;
    BusyButton* primary_ = nullptr;
    ElidedLabel* dial_ = nullptr;
};

// Escape in the dialog does what its Cancel button does (nothing while that
// is disabled); a tap outside it still does nothing. Installed on the
// application after the modal's own key handling, so it sees the key first:
// that handling starts when the dialog is first shown, which for a dialog
// waiting behind another modal is later than its making.
class EscapeCancels : public QObject {
public:
    // The dialog is the parent, so the filter is destroyed with it and Qt then drops it from the
    // application too. That is why the caller can create it and keep no pointer.
    EscapeCancels(QWidget* dialog, QPushButton* cancel) : QObject(dialog), dialog_(dialog), cancel_(cancel) {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Show && !installed_) {
            installed_ = true;
            // Qt asks the filter installed last first. The zero timer delays the installation
            // until the current Show handling is over, so this one lands after whatever was
            // installed during it.
            QTimer::singleShot(0, this, [this] { qApp->installEventFilter(this); });
            return false;
        }
        // Once installed on the application this sees every event of the GUI thread, so anything
        // but a key is turned away first.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        // A key first reaches the window object, which isn't a widget, so target is null and the
        // event goes on to the widget. Escape with a modifier, or outside the dialog, is left to
        // others.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || !target ||
            (target != dialog_ && !dialog_->isAncestorOf(target))) {
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the override tells Qt to deliver Escape as a normal key press and not to
            // run a shortcut bound to it. The press then arrives here as a second event.
            event->accept();
        } else if (cancel_ && cancel_->isEnabled()) {
            cancel_->click();
        }
        // Returned for a disabled Cancel button as well, so Escape is swallowed during a
        // verification and can't reach a handler that would close the dialog. It also ends
        // delivery, so one press clicks once.
        return true;
    }

private:
    QWidget* dialog_;
    QPointer<QPushButton> cancel_;
    bool installed_ = false;
};

// Asks for the code that was sent to number_. It requests a code itself only on resend; the first
// one is requested before it opens. Resending and verifying have separate flags and buttons, so
// one doesn't block the other.
class VerificationCodeDialog : public ScreenBase {
public:
    VerificationCodeDialog(QString number, QPointer<QWidget> opener)
        : number_(std::move(number)), opener_(opener) {
        setObjectName(QStringLiteral("numbers.verify_dialog"));
        code_ = new AppTextController(QString(), this);
    }

protected:
    void build() override {
        const AppLocalizations t = l10n();
        setAccessibleName(t.profileProfilescreenEnterVerificationCode());
        QVBoxLayout* column = plainColumn(this, DesignTokens::kSpace12);
        column->addWidget(dialogTitle(t.profileProfilescreenEnterVerificationCode(), this));
        column->addWidget(
            profileLabel(t.profileScreenVerificationCodeSentMessage(
                             PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(number_))),
                         profileText().bodyMedium, &AppColors::textSecondary, 0));
        AppTextFieldOptions code = codeFieldOptions(t, code_, this);
        code.onSubmitted = [this](const QString&) { verify(); };
        field_ = new AppTextField(code);
        field_->setObjectName(QStringLiteral("numbers.verify.code"));
        column->addWidget(field_);
        info_ = profileLabel(QString(), profileText().bodySmall, &AppColors::success, 0);
        info_->setObjectName(QStringLiteral("numbers.verify.info"));
        info_->hide();
        column->addWidget(info_);
        resend_ = new BusyButton(t.profileNumberResendPrompt(), "text", DesignTokens::kIconSmall);
        resend_->setObjectName(QStringLiteral("numbers.verify.resend"));
        auto* resendLine = new QHBoxLayout;
        resendLine->addWidget(resend_);
        resendLine->addStretch(1);
        column->addLayout(resendLine);
        auto* actions = new DialogActionRow(this);
        cancel_ = new MutedTextButton(t.commonCancel());
        cancel_->setObjectName(QStringLiteral("numbers.verify.cancel"));
        verify_ = new BusyButton(t.commonVerify(), "filled", DesignTokens::kIconSmall);
        verify_->setObjectName(QStringLiteral("numbers.verify.submit"));
        actions->addButton(cancel_);
        actions->addButton(verify_);
        // The column already puts kSpace12 between its rows, so only the rest is added to make the
        // gap above the buttons kActionsGap.
        column->addSpacing(ModalTokens::kActionsGap - DesignTokens::kSpace12);
        column->addWidget(actions);
        connect(cancel_, &QPushButton::clicked, this, [this] { closeAppModal(this); });
        // Needs cancel_ to exist, and the dialog owns the filter.
        new EscapeCancels(this, cancel_);
        connect(verify_, &QPushButton::clicked, this, [this] { verify(); });
        connect(resend_, &QPushButton::clicked, this, [this] { resend(); });
        // No focus proxy: the code field takes the keyboard as the first
        // control, and a button busy with its request lends the keyboard to
        // the dialog itself, not past it to the page's modal layer (whose
        // trap would hand it to the field and keep it from coming back).
    }

private:
    // An empty text hides the line, so it takes no room in the column; only a real message is
    // announced.
    void setInfo(const QString& info) {
        info_->setText(info);
        info_->setAccessibleName(info);
        info_->setVisible(!info.isEmpty());
        if (!info.isEmpty()) {
            announceAlert(info_);
        }
    }
    void setError(const QString& error) {
        // An empty string becomes none, so callers can clear the error and pass on an empty
        // failureText in the same way.
        field_->setError(error.isEmpty() ? std::nullopt : std::optional(error));
    }

    void resend() {
        if (resending_) {
            return;
        }
        resending_ = true;
        resend_->setBusy(true);
        setError(QString());
        setInfo(QString());
        QPointer<VerificationCodeDialog> self(this);
        tasks().start([self](TaskScope::Guard guard) -> QCoro::Task<void> {
            const AppLocalizations t = self->l10n();
            bool sent = false;
            try {
                std::shared_ptr<ApiClient> client = self->container()->read(apiClientProvider);
                auto start = client->startOutboundVerification(self->number_, guard.token());
                co_await start;
                // The outcome is kept in a flag so that success and failure share the one check
                // below and the same reset of the button.
                sent = true;
            } catch (...) {
            }
            if (!guard || !self) {
                co_return;
            }
            self->resending_ = false;
            self->resend_->setBusy(false);
            if (sent) {
                self->setInfo(t.profileScreenNewCodeSent());
            } else {
                self->setError(t.profileScreenFailedToResendCode());
            }
        });
    }

    void verify() {
        if (verifying_) {
            return;
        }
        const AppLocalizations t = l10n();
        const QString code = code_->text().trimmed();
        // Checked before any busy state is set, so this return has nothing to undo.
        if (code.isEmpty()) {
            setError(t.profileScreenPleaseEnterTheCode());
            return;
        }
        verifying_ = true;
        verify_->setBusy(true);
        // This also switches off Escape, as EscapeCancels clicks only an enabled Cancel button.
        // The failure branch must enable it again, or the dialog could not be left.
        cancel_->setEnabled(false);
        setError(QString());
        QPointer<VerificationCodeDialog> self(this);
        tasks().start([self, code, t](TaskScope::Guard guard) -> QCoro::Task<void> {
            ProviderContainer* c = self->container();
            try {
                std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
                auto complete = client->completeOutboundVerification(self->number_, code, guard.token());
                co_await complete;
            } catch (...) {
                if (!guard || !self) {
                    co_return;
                }
                self->verifying_ = false;
                self->verify_->setBusy(false);
                self->cancel_->setEnabled(true);
                self->setError(failureText(std::current_exception(), t));
                co_return;
            }
            // Whether this is the account's first caller id, read before the refresh.
            bool hadCallerId = false;
            // The provider is invalidated further down. If the list has no value yet, hadCallerId
            // stays false and the number is treated as the first one.
            const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
            if (numbers.value) {
                for (const ProfileRegisteredNumber& n : numbers.value->registeredNumbers) {
                    hadCallerId = hadCallerId || n.isOutboundEligible();
                }
            }
            const AsyncValue<BasicProfile> profile = c->read(profileProvider);
            if (!guard || !self) {
                co_return;
            }
            // Copied out because self may be gone after closing. Without an opener the list is
            // still refreshed, but neither the message nor the onboarding page appears.
            QPointer<QWidget> opener = self->opener_;
            closeAppModal(self);
            c->invalidate(registeredNumbersProvider);
            if (!opener) {
                co_return;
            }
            AppNotificationOverlay::show(opener, t.profileProfilescreenNumberVerifiedForOutboundCal(),
                                         {.isSuccess = true});
            // Onboarding opens only for a first caller id. A profile that isn't loaded counts as
            // not onboarded, so with no eligible number before, the page opens; with one eligible
            // number it never does.
            if (!hadCallerId && (!profile.value || !profile.value->voiceRecognitionOnboardingCompleted)) {
                AppRouter::instance().push(QStringLiteral("/onboarding/voice-recognition"));
            }
        });
    }

    QString number_;
    QPointer<QWidget> opener_;
    AppTextController* code_;
    AppTextField* field_ = nullptr;
    ElidedLabel* info_ = nullptr;
    BusyButton* resend_ = nullptr;
    BusyButton* verify_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool resending_ = false;
    bool verifying_ = false;
};

} // namespace

void showAddNumberSheet(QWidget* context) {
    auto* sheet = new AddNumberSheet;
    // The opener and the container are set before the sheet is shown, because build reads the
    // container for the profile country.
    sheet->opener_ = context;
    sheet->setContainer(workflowContainerNear(context));
    AppBottomSheetOptions options;
    options.title = localizationsOrEnglish(context).profileAddPhoneTitle();
    options.maxHeightFactor = 0.85;
    detach(showAppBottomSheet(context, sheet, options), QStringLiteral("Add number sheet"));
}

// The number is taken by value, since a coroutine can outlive its caller's arguments and a
// reference would dangle after the wait. The widget goes into a QPointer for the same reason.
QCoro::Task<void> startOutboundVerification(QWidget* context, ProfileRegisteredNumber number) {
    QPointer<QWidget> shown(context);
    ProviderContainer* c = workflowContainerNear(context);
    try {
        std::shared_ptr<ApiClient> client = c->read(apiClientProvider);
        // No cancellation token is passed, unlike in the dialog: if the page goes away the request
        // runs on, and its result or error is dropped by the checks on shown.
        auto start = client->startOutboundVerification(number.number);
        co_await start;
    } catch (...) {
        if (shown) {
            showApiErrorNotification(shown, std::current_exception());
        }
        co_return;
    }
    if (shown) {
        showVerificationCodeDialog(shown, number.number);
    }
}

void showVerificationCodeDialog(QWidget* context, const QString& number) {
    auto* dialog = new VerificationCodeDialog(number, context);
    dialog->setContainer(workflowContainerNear(context));
    // A tap outside doesn't close the dialog, so a half-entered code isn't lost by accident. The
    // shown ways out are Cancel, Escape through it, and a successful verification.
    detach(showAppDialog(context, dialog, {.barrierDismissible = false}),
           QStringLiteral("Caller ID code dialog"));
}

} // namespace velquin
