/*
 * Signs a user in by password, Google, Apple or passkey and routes each outcome onward. build()
 * makes only the widgets that the arguments and the configuration call for, so some pointers stay
 * null; retranslate() fills in the texts and ends in refresh(), which sets the button states from
 * the running sign-in and the lockout. Each way in sets its own marker, runs its request in
 * tasks(), hands the answer to afterSignIn() and clears the marker if the screen still exists.
 * Failures of the password sign-in can lead to a second factor, a lockout, a device challenge or
 * e-mail verification.
 */
#include "features/auth/login_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/auth/desktop_oauth.h"
#include "core/auth/passkey_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/countries.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_split_layout.h"
#include "core/widgets/legal_links_footer.h"
#include "core/widgets/text_action.h"
#include "core/widgets/velquin_logo.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_prompt_link_button.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/device_challenge_args.h"
#include "features/auth/external_sign_in.h"
#include "features/auth/lockout_countdown.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <climits>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Login");
constexpr int kLogoSize = 64;
// The icon font's fingerprint mark, for the passkey way in.
constexpr char16_t kPasskeyGlyph = 0xF237;

// A failed sign-in is logged by the kind of failure only: the service's text
// may repeat what the user typed.
void logFailure(const QString& message, std::exception_ptr failure) {
    devError(message, kTag, LogError{LogError::of(failure).type, QString()});
}

// The stretch in front pushes the child to the end of the row. The row has no parent until the
// caller adds it to a layout, which then takes it over.
QWidget* endAligned(QWidget* child) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child);
    return row;
}

} // namespace

LoginScreen::LoginScreen(LoginArguments arguments, QWidget* parent)
    : ScreenBase(parent), arguments_(std::move(arguments)) {
    setObjectName(QStringLiteral("auth.login"));
}

LoginScreen::~LoginScreen() = default;

int LoginScreen::lockoutRemaining() const {
    // Before build() there is no countdown, and that reads as no lockout.
    return lockout_ ? lockout_->remaining() : 0;
}

void LoginScreen::build() {
    lockout_ = new LockoutCountdown(this);
    // Each tick changes what the submit button shows, and the last one lets it be enabled again.
    connect(lockout_, &LockoutCountdown::changed, this, [this](int) { refresh(); });

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);

    column->addWidget(new VelquinLogo(kLogoSize), 0, Qt::AlignHCenter);
    heading_ = new AuthHeading(QString(), true);
    column->addWidget(heading_);

    // Only a pending link or a renewed sign-in has something to explain; otherwise modeBody_ stays
    // null and retranslate() skips it.
    if (arguments_.link || arguments_.recentAuthentication) {
        modeBody_ = new AuthBody(QString());
        column->addWidget(modeBody_);
    }
    if (arguments_.link) {
        cancelLink_ = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::accent,
                                     DesignTokens::kSpace8, QAccessible::Button);
        cancelLink_->setObjectName(QStringLiteral("auth.login.cancel_link"));
        cancelLink_->setOnTap([this] {
            // A running sign-in may still need the link for its final checks, so cancelling waits
            // until nothing runs.
            if (isBusy()) {
                return;
            }
            (void)arguments_.link->takeToken();
            // Goes without an extra, so the link is not handed to the next login screen.
            AppRouter::instance().go(QStringLiteral("/login"));
        });
        column->addWidget(cancelLink_, 0, Qt::AlignHCenter);
    }

    // The desktop has no autofill service: the form is a plain group.
    fields_ = new NativeLoginFields(QString(), QString(), [this] { login(); });
    // Set before the signals are connected, so filling in the address does not call refresh() on a
    // half-built form.
    fields_->email()->setText(loginInitialEmail(arguments_));
    connect(fields_->email(), &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(fields_->password(), &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(fields_);

    forgot_ = new TextAction(AppTheme::lightTheme().text.labelLarge, &AppColors::accent,
                             DesignTokens::kSpace8, QAccessible::Button);
    forgot_->setObjectName(QStringLiteral("auth.login.forgot_password"));
    // The address is read at the tap, so the next screen gets what stands in the field at that
    // moment.
    forgot_->setOnTap(
        [this] { AppRouter::instance().push(QStringLiteral("/forgot-password"), trimmedEmail()); });
    column->addWidget(endAligned(forgot_));

    submit_ = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("auth.login.submit"));
    connect(submit_, &QPushButton::clicked, this, [this] { login(); });
    column->addWidget(submit_);

    column->addWidget(new AuthOrDivider);

    // A provider the build does not configure is not offered: its button could only fail.
    const std::shared_ptr<OAuthService> oauth = container()->read(oauthServiceProvider);
    // Without an OAuth service both providers count as not offered, and google_ and apple_ stay
    // null. The other methods therefore check these two pointers before use.
    const auto offered = [&](const QString& provider) {
        return loginOffersProvider(arguments_, provider) && oauth && oauth->isConfigured(provider);
    };
    if (offered(QStringLiteral("google"))) {
        google_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("auth.login.google"),
                                       icon_glyphs::google);
        connect(google_, &QPushButton::clicked, this, [this] { oauthSignIn(QStringLiteral("google")); });
        column->addWidget(google_);
    }
    if (offered(QStringLiteral("apple"))) {
        apple_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("auth.login.apple"),
                                      icon_glyphs::apple);
        connect(apple_, &QPushButton::clicked, this, [this] { oauthSignIn(QStringLiteral("apple")); });
        column->addWidget(apple_);
    }
    passkey_ = new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("auth.login.passkey"),
                                    kPasskeyGlyph);
    connect(passkey_, &QPushButton::clicked, this, [this] { passkeyLogin(); });
    column->addWidget(passkey_);

    // While a link is pending, signing up is not offered and signUp_ stays null.
    if (!arguments_.link) {
        signUp_ = new AuthPromptLinkButton(QStringLiteral("auth.login.signup"));
        connect(signUp_, &QPushButton::clicked, this,
                [] { AppRouter::instance().push(QStringLiteral("/signup")); });
        column->addWidget(signUp_, 0, Qt::AlignHCenter);
    }

    column->addWidget(new LegalLinksFooter(false, false), 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AuthSplitLayout(form));

    // Reading order: the fields, the password's reveal, "Forgot password?",
    // "Sign in", then the other ways in.
    QWidget* const order[] = {fields_->email(),
                              fields_->password(),
                              fields_->passwordField()->revealButton(),
                              forgot_,
                              submit_,
                              google_,
                              apple_,
                              passkey_,
                              signUp_};
    // Runs after the form has been placed in this screen, because Qt sets a tab order only between
    // widgets of the same window.
    QWidget* previous = nullptr;
    for (QWidget* next : order) {
        // A missing button is skipped without moving previous, so its neighbours are joined: with
        // neither Google nor Apple, the passkey button follows the submit button.
        if (!next) {
            continue;
        }
        if (previous) {
            setTabOrder(previous, next);
        }
        previous = next;
    }
    // Most texts were left empty above; this fills them in and sets the first button states.
    retranslate();

    // Arriving here abandons an interrupted verification or device challenge.
    QTimer::singleShot(0, this, [this] {
        // This runs in a later turn of the event loop, when the container may no longer be there,
        // hence the check. With the screen as its context, the callback is dropped if the screen
        // is destroyed first.
        if (ProviderContainer* c = container()) {
            c->read(authServiceProvider)->clearPendingVerification();
        }
    });
}

void LoginScreen::retranslate() {
    if (!heading_) {
        return;
    }
    const AppLocalizations t = l10n();
    heading_->setText(loginHeading(t, arguments_));
    if (modeBody_) {
        modeBody_->setText(loginModeBody(t, arguments_).value_or(QString()));
    }
    if (cancelLink_) {
        cancelLink_->setText(t.commonCancel());
    }
    fields_->emailField()->setLabel(t.commonEmail());
    fields_->passwordField()->setLabel(t.profileSetpasswordsheetCustomPassword());
    forgot_->setText(t.authLoginForgotPassword());
    if (google_) {
        google_->setLabel(t.commonContinueWithGoogle());
    }
    if (apple_) {
        apple_->setLabel(t.commonContinueWithApple());
    }
    passkey_->setLabel(t.authLoginPasskey());
    if (signUp_) {
        signUp_->setTexts(t.authLoginNoAccountPrompt(), t.authLoginSignUpLink());
    }
    refresh();
}

void LoginScreen::refresh() {
    // submit_ stands for the whole form. passkey_ is created after it and used below without a
    // check, so nothing may call refresh() between the two.
    if (!submit_) {
        return;
    }
    const LoginSubmitContent content = loginSubmitContent(l10n(), passwordRunning_, lockoutRemaining());
    submit_->setBusy(content.kind == LoginSubmitContent::Kind::spinner);
    // The spinner replaces the label only on screen; the previous label is left on the button.
    if (content.kind != LoginSubmitContent::Kind::spinner) {
        submit_->setLabel(content.text);
    }
    // The lockout holds back the password sign-in alone. During a lock of 60 seconds the provider
    // and passkey buttons depend only on whether something is running.
    submit_->setEnabled(passwordSignInAllowed(isBusy(), lockoutRemaining(), fields_->email()->text(),
                                              fields_->password()->text()));
    const bool busy = isBusy();
    if (google_) {
        // oauthProvider_ names the provider being asked and is empty otherwise, so just one button
        // shows the spinner while all of them are disabled.
        google_->setBusy(oauthProvider_ == QLatin1String("google"));
        google_->setEnabled(!busy);
    }
    if (apple_) {
        apple_->setBusy(oauthProvider_ == QLatin1String("apple"));
        apple_->setEnabled(!busy);
    }
    passkey_->setBusy(passkeyRunning_);
    passkey_->setEnabled(!busy);
    if (cancelLink_) {
        cancelLink_->setEnabled(!busy);
    }
}

QString LoginScreen::trimmedEmail() const {
    // Gives an empty string as long as build() has not created the fields.
    return fields_ ? fields_->email()->text().trimmed() : QString();
}

// The common end of all ways in: first the sign-in checks, then the profile, then "/splash". The
// arguments are taken by value, so the coroutine keeps its own copies while it is suspended.
QCoro::Task<void> LoginScreen::afterSignIn(TaskScope::Guard guard, AuthTokenResponse answer,
                                           QString profileFailure) {
    // The screen may have closed while the sign-in was answered; container() and the members must
    // not be touched then.
    if (!guard) {
        co_return;
    }
    std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
    std::shared_ptr<ApiClient> api = container()->read(apiClientProvider);
    QCoro::Task<bool> checks = finishSignInChecks(this, *auth, arguments_.link, std::move(answer));
    const bool navigated = co_await std::move(checks);
    // True from the checks means they have already navigated, so neither the profile nor "/splash"
    // is wanted.
    if (!guard || navigated) {
        co_return;
    }
    // The sign-in itself has succeeded by now. A failed profile request is therefore only logged,
    // and the user still goes on to "/splash".
    try {
        QCoro::Task<Json> profile = api->getProfile(guard.token());
        (void)co_await std::move(profile);
    } catch (...) {
        devError(profileFailure, kTag, LogError::of(std::current_exception()));
    }
    if (guard) {
        navigateAfterLogin();
    }
}

void LoginScreen::navigateAfterLogin() {
    AppRouter::instance().go(QStringLiteral("/splash"));
}

void LoginScreen::startLockoutCountdown(int seconds) {
    lockout_->start(seconds);
}

void LoginScreen::login() {
    const QString email = trimmedEmail();
    // Taken exactly as typed: spaces can belong to a password, while the e-mail is trimmed.
    const QString password = fields_->password()->text();
    // Checked here as well as on the button, because submitting from the fields calls login()
    // directly.
    if (!passwordSignInAllowed(isBusy(), lockoutRemaining(), email, password)) {
        return;
    }
    // Set before the task starts. A task that ended at once would otherwise clear the flag first,
    // and the screen would stay busy.
    passwordRunning_ = true;
    refresh();
    tasks().start([this, email, password](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
        // A copy of the shared handle, so the link stays alive over the waits below.
        const OAuthLinkHandle link = arguments_.link;
        std::exception_ptr failure;
        try {
            QCoro::Task<AuthTokenResponse> signingIn = auth->signIn(email, password);
            const AuthTokenResponse answer = co_await std::move(signingIn);
            QCoro::Task<void> finishing =
                afterSignIn(guard, answer, QStringLiteral("Failed to fetch/create profile"));
            co_await std::move(finishing);
        } catch (...) {
            // Kept for later instead of being handled here, so that one guard check covers all the
            // branches that use the screen.
            failure = std::current_exception();
        }
        if (!guard) {
            co_return;
        }
        if (failure) {
            // Rethrown to sort the failure by type. C++ takes the first handler that matches, so
            // the specific exceptions have to stay ahead of AuthException and the catch-all.
            try {
                std::rethrow_exception(failure);
            } catch (const MFARequiredException& e) {
                // The pending link goes along, so it can still be completed after the second
                // factor.
                AppRouter::instance().push(QStringLiteral("/mfa-verify"), mfaVerifyExtra(e.response, link));
            } catch (const AccountLockedException& e) {
                // The wait arrives as a 64-bit number and the countdown takes an int. Clamping
                // turns -5 into 0 and 5000000000 into 2147483647, where a plain cast could give a
                // wrong or negative time.
                startLockoutCountdown(static_cast<int>(std::clamp<qint64>(e.retryAfter, 0, INT_MAX)));
                AppNotificationOverlay::show(this, l10n().authErrorAccountLocked(), {.isError = true});
            } catch (const DeviceChallengeException& e) {
                // The address named by the service wins; if it is missing or empty, the trimmed
                // one from the form is used. The record and the route get the same value.
                const QString used = e.email && !e.email->isEmpty() ? *e.email : email;
                // Stored before the navigation, so the record exists when the challenge screen
                // opens.
                auth->savePendingDeviceChallenge(used, e.response.userId, e.response.challengeToken);
                AppRouter::instance().go(QStringLiteral("/device-challenge"),
                                         QVariant::fromValue(DeviceChallengeArgs{e.response, used, link}));
            } catch (const AuthException& e) {
                // Only this code leads to "/verify"; other refusals are logged by kind and shown
                // on the form.
                if (e.code == QLatin1String("email_not_verified")) {
                    auth->savePendingVerification(email);
                    AppRouter::instance().go(QStringLiteral("/verify"), email);
                } else {
                    logFailure(QStringLiteral("Login failed"), failure);
                    showApiErrorNotification(this, failure);
                }
            } catch (...) {
                logFailure(QStringLiteral("Login failed"), failure);
                showApiErrorNotification(this, failure);
            }
        }
        // Runs after every outcome, including the pushed "/mfa-verify", so a login screen that
        // lives on does not stay busy.
        if (guard) {
            passwordRunning_ = false;
            refresh();
        }
    });
}

void LoginScreen::passkeyLogin() {
    if (isBusy()) {
        return;
    }
    // Raised before the task starts, for the same reason as in login().
    passkeyRunning_ = true;
    refresh();
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Read at each use: the provider creates the service on first use.
        std::shared_ptr<PasskeyService> passkeys = container()->read(passkeyServiceProvider);
        try {
            QCoro::Task<AuthTokenResponse> signingIn = passkeys->login();
            const AuthTokenResponse answer = co_await std::move(signingIn);
            QCoro::Task<void> finishing =
                afterSignIn(guard, answer, QStringLiteral("Failed to fetch/create profile after passkey"));
            co_await std::move(finishing);
        } catch (...) {
            // Logging needs nothing from the screen, so it happens even after the screen has
            // closed; only the notification depends on the guard.
            logFailure(QStringLiteral("Passkey login failed"), std::current_exception());
            if (guard) {
                showApiErrorNotification(this, std::current_exception());
            }
        }
        if (guard) {
            passkeyRunning_ = false;
            refresh();
        }
    });
}

void LoginScreen::oauthSignIn(const QString& provider) {
    if (isBusy()) {
        return;
    }
    // Both the busy marker and the choice of button that shows the spinner.
    oauthProvider_ = provider;
    refresh();
    // The provider is captured by value, because the caller passes a temporary string that is gone
    // once this method returns.
    tasks().start([this, provider](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::shared_ptr<AuthService> auth = container()->read(authServiceProvider);
        std::shared_ptr<OAuthService> oauth = container()->read(oauthServiceProvider);
        const QString country = PlatformUtils::deviceCountry();
        std::exception_ptr failure;
        try {
            // Stays empty when the browser step brings no credentials, and then neither the
            // service nor afterSignIn() is called.
            std::optional<AuthTokenResponse> answer;
            QCoro::Task<std::optional<ExternalCredentials>> asking = askExternalCredentials(*oauth, provider);
            const std::optional<ExternalCredentials> credentials = co_await std::move(asking);
            if (credentials) {
                QCoro::Task<AuthTokenResponse> signingIn =
                    auth->oauthSignIn(provider, country, credentials->idToken, credentials->options);
                answer = co_await std::move(signingIn);
            }
            // A cancelled or timed-out browser sign-in ends here, silently.
            if (answer) {
                QCoro::Task<void> finishing =
                    afterSignIn(guard, *answer, QStringLiteral("Failed to fetch/create profile after OAuth"));
                co_await std::move(finishing);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (guard && failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const OAuthLinkRequest& request) {
                // Not shown as an error: the login opens again with the link request as its extra.
                // The request is copied into a shared handle because the exception object does not
                // outlive this task.
                AppRouter::instance().go(QStringLiteral("/login"),
                                         QVariant::fromValue(std::make_shared<OAuthLinkRequest>(request)));
            } catch (...) {
                logFailure(QStringLiteral("OAuth sign-in failed"), failure);
                showApiErrorNotification(this, failure);
            }
        }
        if (guard) {
            // An empty name ends the busy state, so this has to run after a cancelled sign-in too.
            oauthProvider_.clear();
            refresh();
        }
    });
}

void registerLoginScreen() {
    // Each call of the builder makes a new screen, and the route's extra alone decides its
    // arguments, such as a pending link.
    bindRouteBuilder(QStringLiteral("/login"), [](const RouteState& state) -> QWidget* {
        return new LoginScreen(loginArgumentsFromExtra(state.extra));
    });
}

} // namespace velquin
