/*
 * Builds the sign-up form and runs its two ways to an account: name, e-mail and password through
 * signup(), or a Google or Apple identity through oauthSignIn(). Edits in the fields and changes
 * of the busy state end in refresh(), which derives the buttons' state from the fields,
 * validation_, busy_ and provider_. busy_ and provider_ together form one lock, so one request
 * runs at a time. Both requests are coroutines in the screen's task scope and test their guard
 * after each wait before they use the screen again.
 */
#include "features/auth/signup_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/auth/desktop_oauth.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_split_layout.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/velquin_logo.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_prompt_link_button.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/external_sign_in.h"
#include "features/auth/password_requirements.h"
#include "features/auth/sign_in_checks.h"
#include "features/auth/signup_form_parts.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Signup");
constexpr int kLogoSize = 64;

} // namespace

// Only emptiness is tested for the first two: "   " trims to nothing and fails, while "ada" passes
// as an e-mail. The password is judged by its rules as typed, without trimming.
bool isSignupFormComplete(const QString& name, const QString& email, const PasswordValidation& password) {
    return !name.trimmed().isEmpty() && !email.trimmed().isEmpty() && password.allMet();
}

// No widget exists after construction; the field and button pointers stay null until build() runs.
SignupScreen::SignupScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("SignupScreen"));
}

// Creates the widgets first, then connects the text signals, and calls retranslate() last, because
// that ends in refresh(), which uses the fields and the buttons without null checks.
void SignupScreen::build() {
    const AppLocalizations t = l10n();
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(SignInTokens::fieldGap);

    column->addWidget(new VelquinLogo(kLogoSize, form), 0, Qt::AlignHCenter);
    heading_ = new AuthHeading(t.authSignupTitle(), true, form);
    column->addWidget(heading_);

    AutofillField::Options name;
    name.label = t.commonFullName();
    name.prefixIcon = icon_glyphs::account;
    name.textInputAction = TextInputAction::next;
    name.identifier = QStringLiteral("auth.signup.name");
    name_ = new AutofillField(name, form);
    column->addWidget(name_);

    AutofillField::Options email;
    email.contentType = NativeTextContentType::username;
    email.label = t.commonEmail();
    email.prefixIcon = icon_glyphs::emailOutline;
    email.textInputAction = TextInputAction::next;
    email.identifier = QStringLiteral("auth.signup.email");
    email_ = new AutofillField(email, form);
    column->addWidget(email_);

    AutofillField::Options password;
    password.contentType = NativeTextContentType::newPassword;
    password.label = t.profileSetpasswordsheetCustomPassword();
    password.prefixIcon = icon_glyphs::lockOutline;
    password.secure = true;
    password.textInputAction = TextInputAction::done;
    password.identifier = QStringLiteral("auth.signup.password");
    password.onSubmitted = [this] { signup(); };
    password_ = new AutofillField(password, form);
    column->addWidget(password_);

    // An empty text is validated up front so that the rule list and refresh() have a result before
    // the first keystroke.
    validation_ = PasswordValidation::validate(QString());
    requirements_ = new PasswordRequirements(validation_, form);
    column->addWidget(requirements_);

    submit_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("auth.signup.submit"),
                                   std::nullopt, form);
    connect(submit_, &QPushButton::clicked, this, [this] { signup(); });
    column->addWidget(submit_);

    auto* divider = new AuthOrDivider(form);
    column->addWidget(divider);

    google_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("auth.signup.google"),
                                   icon_glyphs::google, form);
    connect(google_, &QPushButton::clicked, this, [this] { oauthSignIn(QStringLiteral("google")); });
    column->addWidget(google_);
    apple_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("auth.signup.apple"),
                                  icon_glyphs::apple, form);
    connect(apple_, &QPushButton::clicked, this, [this] { oauthSignIn(QStringLiteral("apple")); });
    column->addWidget(apple_);
    // A provider the build does not configure is not offered: its button could only fail.
    const std::shared_ptr<OAuthService> oauth = container()->read(oauthServiceProvider);
    google_->setVisible(oauth && oauth->isConfigured(QStringLiteral("google")));
    apple_->setVisible(oauth && oauth->isConfigured(QStringLiteral("apple")));
    // isHidden() reads the button's own flag. isVisible() would be false for both here as long as
    // the screen is not shown, and the divider would then be hidden even with Google configured.
    divider->setVisible(!google_->isHidden() || !apple_->isHidden());

    auto* signIn = new AuthPromptLinkButton(QStringLiteral("auth.signup.signin"), form);
    connect(signIn, &QPushButton::clicked, this, [this] { back(); });
    column->addWidget(signIn, 0, Qt::AlignHCenter);
    signInLink_ = signIn;

    column->addWidget(new LegalLinksFooter(false, false, form), 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The header's button carries its own fallback, the same "/login" that back() uses, so both
    // lead to one place.
    auto* backButton = new AppBackButton(AppBackButtonParams{.fallbackLocation = QStringLiteral("/login")});
    backButton->setObjectName(QStringLiteral("auth.signup.back"));
    AppPageHeaderParams header;
    header.leading = backButton;
    mountAuthForm(this, form, header, [this] { back(); });

    for (AutofillField* field : {name_, email_}) {
        connect(field->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    }
    // validation_ must hold the result for the new text before refresh() runs, or the submit
    // button would follow the previous keystroke.
    connect(password_->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        validation_ = PasswordValidation::validate(text);
        requirements_->setValidation(validation_);
        refresh();
    });
    installEscapeBack(this, [this] { back(); });
    // The action buttons were created without labels; this sets them, along with the first enabled
    // state.
    retranslate();
}

void SignupScreen::retranslate() {
    // submit_ is null until the form is built, so a call before that has nothing to relabel.
    if (!submit_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(t.authSignupTitle());
    name_->setLabel(t.commonFullName());
    email_->setLabel(t.commonEmail());
    password_->setLabel(t.profileSetpasswordsheetCustomPassword());
    submit_->setLabel(t.authSignupSubmit());
    google_->setLabel(t.commonContinueWithGoogle());
    apple_->setLabel(t.commonContinueWithApple());
    signInLink_->setTexts(t.authSignupHaveAccountPrompt(), t.authSignupSignInLink());
    refresh();
}

// Safe to repeat, as it only copies state to the buttons. With provider_ at "google", the Google
// button shows busy and all three are disabled; an empty provider_ equals neither name, so neither
// provider button shows busy.
void SignupScreen::refresh() {
    submit_->setBusy(busy_);
    submit_->setEnabled(!busy() &&
                        isSignupFormComplete(name_->edit()->text(), email_->edit()->text(), validation_));
    google_->setBusy(provider_ == QLatin1String("google"));
    apple_->setBusy(provider_ == QLatin1String("apple"));
    google_->setEnabled(!busy());
    apple_->setEnabled(!busy());
}

void SignupScreen::back() {
    BackNavigation::popOrGo(this, QStringLiteral("/login"));
}

void SignupScreen::signup() {
    // The password field's Enter comes here directly, past the button's state.
    if (busy() || !isSignupFormComplete(name_->edit()->text(), email_->edit()->text(), validation_)) {
        return;
    }
    // The values are copied before the request starts, since the fields stay editable while it
    // runs. Spaces around the name and e-mail are dropped, but those in the password are kept
    // because they are part of it.
    const QString email = email_->edit()->text().trimmed();
    const QString password = password_->edit()->text();
    const QString name = name_->edit()->text().trimmed();
    // The lock is set before the task starts, so a second Enter finds busy() true and returns.
    busy_ = true;
    refresh();
    tasks().start([this, email, password, name](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            QCoro::Task<void> sending = auth->signUp(email, password, name, PlatformUtils::deviceCountry());
            co_await std::move(sending);
            // The screen may be gone after the wait; guard tells whether it may still be used and
            // whether this task may navigate.
            if (guard) {
                // The address is stored before leaving and also travels as the route's extra,
                // which "/verify" needs: without it the route resolves to "/splash".
                auth->savePendingVerification(email);
                AppRouter::instance().go(QStringLiteral("/verify"), email);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // The log entry does not touch the screen, so it is written even when guard is false;
            // the notice is not.
            devError(QStringLiteral("Failed to sign up"), kTag, LogError::of(error));
            if (guard) {
                showApiErrorNotification(this, error);
            }
        }
        // Success and failure both arrive here, so the lock is released either way.
        if (guard) {
            busy_ = false;
            refresh();
        }
    });
}

// Asks the browser for credentials, trades them for an answer from the auth service, runs the
// remaining sign-in checks and then leaves for "/splash". An empty optional at either of the first
// two steps skips the rest.
void SignupScreen::oauthSignIn(const QString& provider) {
    if (busy()) {
        return;
    }
    // provider_ is both the lock and the choice of the button that shows busy.
    provider_ = provider;
    refresh();
    tasks().start([this, provider](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
            std::shared_ptr<OAuthService> oauth = container()->read(oauthServiceProvider);
            const QString country = PlatformUtils::deviceCountry();
            std::optional<AuthTokenResponse> answer;
            QCoro::Task<std::optional<ExternalCredentials>> asking = askExternalCredentials(*oauth, provider);
            const std::optional<ExternalCredentials> credentials = co_await std::move(asking);
            if (guard && credentials) {
                QCoro::Task<AuthTokenResponse> signing =
                    auth->oauthSignIn(provider, country, credentials->idToken, credentials->options);
                answer = co_await std::move(signing);
            }
            // Nothing came back from the browser: cancelled or timed out, said by no notice.
            if (guard && answer) {
                QCoro::Task<bool> checking = finishSignInChecks(this, *auth, nullptr, *answer);
                const bool navigated = co_await std::move(checking);
                // True means that the checks have already gone to another screen; going to
                // "/splash" as well would replace it.
                if (guard && !navigated) {
                    // The profile is requested for its effect and its content is dropped. The
                    // inner try keeps a failure here out of the outer handlers: the sign-in has
                    // succeeded, so it is logged and the way to "/splash" continues.
                    try {
                        std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
                        QCoro::Task<Json> reading = api->getProfile(guard.token());
                        co_await std::move(reading);
                    } catch (...) {
                        devError(QStringLiteral("Failed to fetch/create profile after OAuth"), kTag,
                                 LogError::of(std::current_exception()));
                    }
                    if (guard) {
                        AppRouter::instance().go(QStringLiteral("/splash"));
                    }
                }
            }
        } catch (const OAuthLinkRequest& link) {
            if (guard) {
                AppRouter::instance().go(QStringLiteral("/login"),
                                         QVariant::fromValue(std::make_shared<OAuthLinkRequest>(link)));
            }
        } catch (...) {
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (guard) {
            provider_.reset();
            refresh();
        }
    });
}

} // namespace velquin
