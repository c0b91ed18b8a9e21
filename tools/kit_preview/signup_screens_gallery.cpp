// The sign-up, verification, second-factor, new-device and password-reset
// screens as the sign-in shell shows them.

#include "tools/kit_preview/gallery.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/auth/desktop_oauth.h"
#include "core/providers/provider_container.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/auth_hero_panel.h"
#include "features/auth/device_challenge_screen.h"
#include "features/auth/password_reset_screens.h"
#include "features/auth/second_factor_screen.h"
#include "features/auth/signup_screen.h"
#include "features/auth/verification_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>

namespace velquin::kit_preview {
namespace {

// Applied by place() as a minimum, so a screen that needs more height can still take it.
constexpr int kPageHeight = 900;

// A build that configures both providers, so the screens show what users see;
// the page's own, gone with the page.
ProviderContainer* galleryContainer(QWidget* page) {
    // Just the client ids are filled in, with a dummy text; the remaining fields keep their
    // defaults.
    GoogleDesktopConfig google;
    google.clientId = QStringLiteral("preview");
    AppleDesktopConfig apple;
    apple.clientId = QStringLiteral("preview");
    // The override puts this service in place of the one oauthServiceProvider would otherwise
    // supply. Its function for URLs ignores the address and returns false, so no sign-in page is
    // opened from here.
    auto* container = new ProviderContainer({oauthServiceProvider.overrideWithValue(
        std::make_shared<OAuthService>([](const QUrl&) { return false; }, google, apple))});
    // The container is a bare pointer without a parent, so this connection is what frees it. Each
    // call makes a container of its own, and no two sections share provider state.
    QObject::connect(page, &QObject::destroyed, [container] { delete container; });
    return container;
}

void place(QWidget* page, ScreenBase* screen) {
    // Comes first, so the container is set before the screen joins the page and before a caller
    // touches its fields.
    screen->setContainer(galleryContainer(page));
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A copy of the page's media data with one value changed, so size and the rest stay as they
    // were. It is published before the panel and the screen are added, which keeps moving parts
    // from making one picture differ from the next.
    MediaData still = MediaData::of(page);
    still.disableAnimations = true;
    MediaScope::publish(page, still);
    // The comparison relies on the size classes being declared from small to large. With the panel
    // present the width is shared 5 to 4, so a page 900 wide gives 500 to the panel and 400 to the
    // screen if their minimum sizes allow it. Without it the screen has the row to itself.
    if (windowSizeClassOf(page) >= WindowSizeClass::expanded) {
        row->addWidget(new AuthHeroPanel(page), 5);
    }
    screen->setMinimumHeight(kPageHeight);
    row->addWidget(screen, 4);
}

const SectionRegistration signup{QStringLiteral("auth-signup"), [](QWidget* page) {
                                     auto* s = new SignupScreen;
                                     // place() comes before the texts here and in the other
                                     // sections that fill fields. It also gives the screen its
                                     // parent, so the bare pointer needs no delete.
                                     place(page, s);
                                     s->nameField()->edit()->setText(QStringLiteral("Ada Lovelace"));
                                     s->emailField()->edit()->setText(QStringLiteral("ada@example.com"));
                                     s->passwordField()->edit()->setText(QStringLiteral("abcdef1"));
                                 }};

const SectionRegistration verify{QStringLiteral("auth-verify"), [](QWidget* page) {
                                     auto* s = new VerificationScreen(QStringLiteral("ada@example.com"));
                                     place(page, s);
                                     // Four digits, where the password-reset section enters six.
                                     s->codeField()->edit()->setText(QStringLiteral("1234"));
                                 }};

const SectionRegistration mfa{
    QStringLiteral("auth-mfa"), [](QWidget* page) {
        place(page, new MFAVerificationScreen(SecondFactorArgs{QStringLiteral("c"), true, nullptr}));
    }};

const SectionRegistration device{QStringLiteral("auth-device-challenge"), [](QWidget* page) {
                                     DeviceChallengeArgs args;
                                     args.challenge.emailHint = QStringLiteral("a***@example.com");
                                     args.challenge.deviceLimit = 2;
                                     // As many active devices as the limit permits, two of two,
                                     // which is the situation this screen is about.
                                     args.challenge.activeCount = 2;
                                     // The full address goes in beside the masked hint above; they
                                     // are separate values and have to be kept in step by hand.
                                     args.email = QStringLiteral("ada@example.com");
                                     place(page, new DeviceChallengeScreen(args));
                                 }};

const SectionRegistration forgot{QStringLiteral("auth-forgot"), [](QWidget* page) {
                                     place(page, new ForgotPasswordScreen(QStringLiteral("ada@example.com")));
                                 }};

const SectionRegistration reset{QStringLiteral("auth-reset"), [](QWidget* page) {
                                    auto* s = new ResetPasswordScreen(QStringLiteral("ada@example.com"));
                                    place(page, s);
                                    s->codeField()->edit()->setText(QStringLiteral("123456"));
                                    s->passwordField()->edit()->setText(QStringLiteral("Abcdefg1"));
                                    // Just the first three characters of the password above, so
                                    // the two fields disagree.
                                    s->confirmationField()->edit()->setText(QStringLiteral("Abc"));
                                }};

} // namespace
} // namespace velquin::kit_preview
