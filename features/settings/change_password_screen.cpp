/*
 * Lets a signed-in user replace the password by entering the current one and the new one twice.
 * build() creates the fields once, retranslate() fills in the texts, and refresh() matches the
 * widgets to busy_ and to the new password as typed. changePassword() validates all three fields,
 * then sends the request through runAuthFormRequest(). A wrong current password is shown under its
 * own field; success shows a notice and leaves the page.
 */
#include "features/settings/change_password_screen.h"

#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_form_request.h"
#include "features/auth/password_requirements.h"
#include "features/settings/account_form_rules.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Shared set-up of the three fields. changed is called without a check and must not be empty, or
// the first edit would throw; submitted may be empty, and then no submit handler is set.
AppTextField* passwordField(AppTextController* controller, const QStringList& hints,
                            std::function<void()> changed, std::function<void()> submitted,
                            const char* name) {
    AppTextFieldOptions o;
    o.controller = controller;
    o.obscure = true;
    o.autofillHints = hints;
    o.onChanged = [changed](const QString&) { changed(); };
    if (submitted) {
        o.onSubmitted = [submitted](const QString&) { submitted(); };
    }
    auto* field = new AppTextField(o);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

} // namespace

ChangePasswordScreen::ChangePasswordScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.changePassword"));
}

void ChangePasswordScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsChangepasswordscreenChangePassword()});
    currentText_ = new AppTextController(QString(), this);
    freshText_ = new AppTextController(QString(), this);
    confirmText_ = new AppTextController(QString(), this);
    const QStringList password{QStringLiteral("password")};
    const QStringList newPassword{QStringLiteral("newPassword")};
    // The handlers look up current_, fresh_ and confirm_ when they fire, so a field's handler can
    // name one that is created further down.
    current_ = passwordField(
        currentText_, password, [this] { current_->setError(std::nullopt); },
        [this] { fresh_->setFocus(Qt::TabFocusReason); }, "changePassword.current");
    fresh_ = passwordField(
        freshText_, newPassword,
        [this] {
            fresh_->setError(std::nullopt);
            // The requirement list follows the new password as it is typed. The other two fields
            // have no part in that list and only clear their error.
            refresh();
        },
        [this] { confirm_->setFocus(Qt::TabFocusReason); }, "changePassword.new");
    confirm_ = passwordField(
        confirmText_, newPassword, [this] { confirm_->setError(std::nullopt); }, [this] { changePassword(); },
        "changePassword.confirm");
    requirements_ = new PasswordRequirements;
    const AppTextTheme& text = settingsTextTheme(this);
    auto* notice = new ElidedLabel(QString(), text.bodyMedium, &AppColors::textSecondary);
    notice->setMaxLines(0);
    notice_ = notice;
    submit_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("changePassword.submit"));
    connect(submit_, &QPushButton::clicked, this, [this] { changePassword(); });

    QVBoxLayout* column = page_->column();
    QWidget* form = settingsColumn();
    auto* fields = static_cast<QVBoxLayout*>(form->layout());
    fields->setSpacing(DesignTokens::kSpace16);
    fields->addWidget(current_);
    fields->addWidget(fresh_);
    fields->addWidget(requirements_);
    fields->addWidget(confirm_);
    fields->addWidget(notice_);
    fields->addWidget(submit_);
    page_->setBody(form);
    (void)column;
    // The order skips the requirement list and the notice and leads from field to field to the
    // button.
    setTabOrder(current_, fresh_);
    setTabOrder(fresh_, confirm_);
    setTabOrder(confirm_, submit_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    current_->setFocus(Qt::OtherFocusReason);
    // Comes last because it reaches into the fields, the requirement list, the notice and the
    // button, all of which must exist by then.
    retranslate();
}

void ChangePasswordScreen::retranslate() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsChangepasswordscreenChangePassword());
    auto relabel = [](AppTextField* field, const QString& label) {
        // Works on a copy of the whole decoration, so that everything but the label is kept.
        AppInputDecoration d = field->decorator()->decoration();
        d.label = label;
        field->decorator()->setDecoration(d);
    };
    relabel(current_, t.profileEditprofilesheetCurrentPassword());
    relabel(fresh_, t.settingsChangepasswordscreenNewPassword());
    relabel(confirm_, t.settingsChangepasswordscreenConfirmNewPassword());
    // The cast holds because build() stores an ElidedLabel in notice_; it must change along with
    // the type created there.
    static_cast<ElidedLabel*>(notice_)->setText(t.changePasswordSignOutNotice());
    submit_->setLabel(t.settingsChangepasswordscreenChangePassword());
    refresh();
}

// Runs after each edit of the new password, on a change of language and, as the callback of
// runAuthFormRequest(), around a request. It derives everything from freshText_ and busy_, so
// calling it again does no harm.
void ChangePasswordScreen::refresh() {
    requirements_->setValidation(PasswordValidation::validate(freshText_->text()));
    // An empty field hides the list, so an untouched form shows no unmet requirements; the first
    // character brings it up.
    requirements_->setVisible(!freshText_->text().isEmpty());
    for (AppTextField* field : {current_, fresh_, confirm_}) {
        field->setEnabled(!busy_);
    }
    submit_->setBusy(busy_);
    submit_->setEnabled(!busy_);
}

void ChangePasswordScreen::changePassword() {
    // Enter in the last field leads here as well as the button, so a second start is stopped here.
    if (busy_) {
        return;
    }
    const ChangePasswordErrors errors =
        validateChangePassword(currentText_->text(), freshText_->text(), confirmText_->text(), l10n());
    // Sets all three, so a message from an earlier attempt goes away once its field is right.
    current_->setError(errors.current);
    fresh_->setError(errors.fresh);
    confirm_->setError(errors.confirmation);
    if (errors.any()) {
        return;
    }
    // Taken as typed, without trimming, just as they were validated above. The request then works
    // on these copies and not on the fields.
    const QString current = currentText_->text();
    const QString fresh = freshText_->text();
    runAuthFormRequest(
        this, &busy_, [this] { refresh(); }, QStringLiteral("Failed to change password"),
        QStringLiteral("ChangePassword"),
        [this, current, fresh](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            // The service refuses a wrong current password with the sign-in
            // code, whose sentence names an e-mail this page has no field for:
            // the page says it under the field instead.
            bool wrongCurrent = false;
            try {
                auto changing = auth->changePassword(current, fresh);
                co_await std::move(changing);
            } catch (const AuthException& refusal) {
                // Other refusals go on to runAuthFormRequest(), as do exceptions of other types,
                // which this handler does not catch.
                if (refusal.code != QLatin1String("invalid_credentials")) {
                    throw;
                }
                // Logged here because the exception ends in this handler and does not reach
                // runAuthFormRequest().
                devError(QStringLiteral("Failed to change password"), QStringLiteral("ChangePassword"),
                         LogError::of(std::current_exception()));
                // Only noted here, so that the guard is checked before a widget is touched, for
                // the refusal and for success alike.
                wrongCurrent = true;
            }
            if (!guard) {
                co_return;
            }
            if (wrongCurrent) {
                current_->setError(l10n().settingsChangepasswordscreenCurrentPasswordIncorrect());
                // Back in the field once the form is enabled again.
                QTimer::singleShot(0, current_, [field = QPointer<AppTextField>(current_)] {
                    if (field) {
                        field->setFocus(Qt::OtherFocusReason);
                    }
                });
                co_return;
            }
            AppNotificationOverlay::show(
                this, l10n().settingsChangepasswordscreenPasswordChangedSuccessfully(), {.isSuccess = true});
            // Leaving comes last, so that nothing after it uses the page.
            BackNavigation::popOrGo(this);
        });
}

} // namespace velquin
