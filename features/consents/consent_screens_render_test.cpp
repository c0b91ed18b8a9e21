// Every screen of the consent, device and export flows in light and dark,
// compact and wide, in English, German and Arabic (right to left): nothing
// may stand past the window's edge. With VELQUIN_RENDER_DIR set the frames
// are saved there.

#include "features/consents/feature_consent_screens.h"
#include "features/consents/legal_consent_screen.h"
#include "features/consents/manage_consents_screen.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/data_export/data_export_screen.h"
#include "features/devices/device_management_screen.h"

#include "l10n/app_localizations.h"

#include <QDir>
#include <QScrollArea>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Serves one fixed set of answers for the consent, device and export screens and measures the
// widgets they lay out. The answers are chosen to fill the screens with mixed states instead of
// empty pages.
class ConsentScreensRenderTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        // The EULA was accepted at 2026-01-01 while the profile below names 2026-05-16 as current,
        // so it counts as outdated. Other ids, such as the privacy policy, have no entry, and the
        // biometric consent is held.
        Json consents{
            {"terms_of_service", {{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T12:00:00Z"}}},
            {"eula", {{"version", "2026-01-01"}, {"accepted_at", "2026-01-02T12:00:00Z"}}},
            {"age_18_plus", {{"version", "18"}, {"accepted_at", "2026-03-01T12:00:00Z"}}},
            {"biometric", {{"version", "2026-05-16"}, {"accepted_at", "2026-03-01T12:00:00Z"}}}};
        serveProfile({{"consents", consents}, {"current_consent_versions", {{"eula", "2026-05-16"}}}});
        // Two active devices stand against a limit of one, and the third is inactive and has
        // neither a name nor a last login, so the list has to lay out rows with missing fields
        // too.
        service.on(
            "GET", "/api/v1/me/devices",
            ScriptedResponse::json(200, {{"devices",
                                          {{{"device_id", "a"},
                                            {"platform", "windows"},
                                            {"device_name", "Office PC"},
                                            {"active", true},
                                            {"is_current", true}},
                                           {{"device_id", "b"},
                                            {"platform", "ios"},
                                            {"device_name", "Phone"},
                                            {"active", true},
                                            {"last_login", "2026-01-10T09:00:00Z"}},
                                           {{"device_id", "c"}, {"platform", "linux"}, {"active", false}}}},
                                         {"device_limit", 1},
                                         {"active_count", 2}}));
        service.on("GET", "/api/v1/auth/account/data-export/status",
                   ScriptedResponse::json(200, {{"status", "ready"}}));
    }

    // The widgets that stand wider than the window (a compact layout that overflows).
    QStringList overflowing() const {
        QStringList out;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Hidden widgets have no place on the screen. The direct children of a scroll area,
            // such as its viewport, are skipped, but what lies inside the viewport is still
            // measured.
            if (!w->isVisible() || qobject_cast<QScrollArea*>(w->parentWidget())) {
                continue;
            }
            // Maps the widget's corner to window coordinates, since its own position is relative
            // to its parent.
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            // One pixel of slack on either side. QRect::right() is left + width - 1, so in a
            // window 390 wide a widget at 0 may be 392 wide (right 391), while 393 (right 392) is
            // reported.
            if (r.left() < -1 || r.right() > window.width() + 1) {
                if (!qobject_cast<QScrollArea*>(w) && w->parentWidget() &&
                    !w->parentWidget()->inherits("QScrollArea") &&
                    w->metaObject()->className() != QString()) {
                    out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                               w->objectName();
                }
            }
        }
        return out;
    }
};

// Walks seven routes in eight forms on one window. The window is reused, so theme, language,
// direction and size are set anew for each form before a screen is opened.
TEST_F(ConsentScreensRenderTest, EveryScreenFitsInEveryForm) {
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    const char* routes[] = {
        "/legal/consent",           "/legal/job-calling",     "/legal/recording-responsibility",
        "/legal/biometric-consent", "/legal/manage-consents", "/device-management",
        "/legal/data-export"};
    struct Form {
        const char* name;
        Brightness brightness;
        int width;
        const char* language; // empty: English
    };
    const Form forms[] = {
        {"light-390", Brightness::light, 390, ""},   {"dark-390", Brightness::dark, 390, ""},
        {"light-1280", Brightness::light, 1280, ""}, {"dark-1280", Brightness::dark, 1280, ""},
        {"de-390", Brightness::dark, 390, "de"},     {"de-1280", Brightness::light, 1280, "de"},
        {"ar-390", Brightness::light, 390, "ar"},    {"ar-1280", Brightness::dark, 1280, "ar"}};
    for (const Form& form : forms) {
        AppTheme::apply(&window, AppTheme::forBrightness(form.brightness));
        const QString language = QString::fromLatin1(form.language);
        // An empty tag means the default locale and is not handed to the parser.
        const AppLocale locale = language.isEmpty() ? AppLocale{} : l10n::parseLocaleTag(language);
        installLocalizationScope(&window, lookupAppLocalizations(locale));
        // Set in both cases, because a window once switched to right to left would otherwise stay
        // so for the forms that follow.
        window.setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(form.width, 820);
        // The view is given the window's rectangle by hand after the resize, so that the screens
        // are laid out at the form's width.
        view->setGeometry(window.rect());
        for (const char* route : routes) {
            SCOPED_TRACE(std::string(form.name) + " " + route);
            // Going back to the same page first means that a pushed screen has just that page
            // below it and not the screen of the round before.
            router.go(QStringLiteral("/actions"));
            router.push(QString::fromLatin1(route));
            QApplication::processEvents();
            waitUntil([&] { return service.requests().size() > 0; }, 300);
            // The predicate never holds, so this waits out its whole time limit and the result is
            // ignored on purpose.
            waitUntil([] { return false; }, 250); // the first answers arrive
            // Comparing with an empty list, not a count, makes a failure print the class and
            // object names of the widgets that stick out.
            EXPECT_EQ(overflowing(), QStringList());
            if (!dir.isEmpty()) {
                // "/legal/job-calling" in the form "de-390" becomes
                // "legal-job-calling-de-390.png": the leading slash is cut and the others turn
                // into hyphens, which keeps the files in one folder.
                QString file = QString::fromLatin1(route).mid(1).replace(QLatin1Char('/'), QLatin1Char('-'));
                window.grab().save(dir + QLatin1Char('/') + file + QLatin1Char('-') +
                                   QString::fromLatin1(form.name) + QStringLiteral(".png"));
            }
        }
    }
}

} // namespace
} // namespace velquin
