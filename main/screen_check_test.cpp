// Every route of the route table, opened in the program as it is assembled
// the way a user meets it (loaded, empty, loading, failed, timed out), in
// both themes, in English, German and Arabic, in the smallest window and on
// a large screen, with every sheet, dialog and menu its own controls open;
// and the call window at the stages of a call a user places.
// Each case checks what the user gets: the painted pixels, the keyboard and
// the accessibility tree (tools/testing/screen_rules.h). The test command
// covers the matrix pairwise; scripts/screen-check.sh runs all of it and
// writes the pictures and a page of them.
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/calling/calling_providers.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_service.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/router/router_view.h"
#include "core/services/device_id_manager.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/popup_translucency.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_base.h"
#include "core/widgets/shimmer.h"
#include "features/billing/call_layer.h"
#include "features/phone/active_call_view.h"
#include "features/phone/ai_conversation_view.h"
#include "features/phone/in_call_ai_button.h"
#include "features/phone/in_call_device_picker.h"
#include "features/phone/in_call_keypad.h"
#include "features/phone/in_velquin_state.h"
#include "features/phone/keypad_view.h"
#include "features/phone/secondary_incoming_call_overlay.h"
#include "main/app_root.h"
#include "main/module_start.h"
#include "main/root_event_callbacks.h"
#include "main/screen_check_closings_order_test_support.h"
#include "main/screen_check_known_faults.h"
#include "main/screen_check_test_support.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/screen_keyboard_rules.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/screen_surface_rules.h"
#include "tools/testing/test_support.h"
#include "tools/testing/totp.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::CheckRoute;
using testing::Finding;
using testing::ScreenState;
using velquin::testing::waitUntil;

struct ScreenCase {
    size_t route = 0;
    ScreenState state = ScreenState::loaded;
    bool dark = false;
    int language = 0;
    int size = 0;
};

// English, German and Arabic; the script may ask for others instead
// (VELQUIN_SCREEN_CHECK_LANGUAGES=nl,fr).
const QStringList& checkLanguages() {
    static const QStringList tags = [] {
        const QStringList asked =
            qEnvironmentVariable("VELQUIN_SCREEN_CHECK_LANGUAGES").split(u',', Qt::SkipEmptyParts);
        return asked.isEmpty() ? QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("ar")}
                               : asked;
    }();
    return tags;
}
constexpr QSize kSizes[] = {{1024, 768}, {1920, 1080}};

// The whole matrix when the script asks for it; else each route's five
// states spread over the themes, languages and sizes so that every route
// and every state meets each of them at least once.
// Listed state by state: GoogleTest deals a shard every n-th case, so the
// loaded cases (the ones that press every control) spread over the shards
// instead of one shard holding each route's loaded case.
std::vector<ScreenCase> screenCases() {
    std::vector<ScreenCase> out;
    const size_t routes = testing::checkRoutes().size();
    const bool whole = qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1;
    const int languages = static_cast<int>(checkLanguages().size());
    for (int s = 0; s < 5; ++s) {
        for (size_t r = 0; r < routes; ++r) {
            // A call's stage is its own state: the account answers as loaded.
            if (testing::checkRoutes()[r].call != CheckRoute::Call::none && s > 0)
                continue;
            const ScreenState state = testing::kScreenStates[s];
            if (whole) {
                for (int theme = 0; theme < 2; ++theme)
                    for (int language = 0; language < languages; ++language)
                        for (int size = 0; size < 2; ++size)
                            out.push_back({r, state, theme == 1, language, size});
                continue;
            }
            const int k = static_cast<int>(r) + s;
            out.push_back({r, state, k % 2 == 1, k % languages, (k / 2) % 2});
        }
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<ScreenCase>& info) {
    const ScreenCase& c = info.param;
    const CheckRoute& row = testing::checkRoutes()[c.route];
    QString route = !row.name.isEmpty()
                        ? row.name
                        : row.location + (row.select.isEmpty() ? QString() : u'_' + row.select.join(u'_'));
    route.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return QStringLiteral("%1_%2_%3_%4_%5")
        .arg(route.mid(route.startsWith(u'_') ? 1 : 0),
             QString::fromLatin1(testing::screenStateName(c.state)),
             QString::fromLatin1(c.dark ? "dark" : "light"), checkLanguages()[c.language],
             QString::number(kSizes[c.size].width()))
        .toStdString();
}

// Links a control opens outside the program go nowhere.
class LinkSink : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

class ScreenCheck : public testing::SignedInAssemblyTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    static std::string sourceDir() { return testing::checkoutDir(); }
    // Pictures go where the script says, else beside the test binary.
    static QString pictureDir() {
        const QString given = qEnvironmentVariable("VELQUIN_SCREEN_CHECK_DIR");
        return given.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../screen-check")
                               : given;
    }
    // A call case's media: the tests' own engine, whose peer connects when told.
    std::vector<ProviderOverride> overrides() override {
        if (route().call == CheckRoute::Call::none)
            return {};
        return {mediaEngineProvider.overrideWithValue(media)};
    }
    void SetUp() override {
        testing::SignedInAssemblyTest::SetUp();
        // The packaged fonts, as the program's start registers them.
        testing::run(AppTheme::preloadFonts());
        ASSERT_GT(AppTheme::loadedFontFiles(), 0) << "the packaged fonts are not registered";
        // The phone library started as the program starts it: numbers show
        // in their display forms.
        testing::run(PhoneNumberService::init());
        // The desktop the check looks at has no compositor (its black-corners
        // rule paints the window system's black behind each pop-up): the
        // program is told so, as it finds out on such an X server.
        overrideTranslucentPopupsBlend(false);
        for (const char* scheme : {"http", "https", "mailto", "tel", "sms"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "open");
        // The account dated around the program's clock: today's events are
        // today's, and nothing lies months ahead.
        fake::StandInAccount::Options options = testing::checkAccountOptions();
        options.startsAt = clock.now().toSecsSinceEpoch();
        if (route().call != CheckRoute::Call::none)
            options.farEnd = testing::checkFarEnds();
        account = std::make_unique<fake::StandInAccount>(service, options);
    }
    void TearDown() override {
        overrideTranslucentPopupsBlend(std::nullopt);
        for (const char* scheme : {"http", "https", "mailto", "tel", "sms"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        account->control().clear();
        if (route().call != CheckRoute::Call::none && root && voip()->hasActiveCall())
            testing::run(voip()->hangup());
        testing::SignedInAssemblyTest::TearDown();
        account.reset();
        PhoneNumberService::setLibraryForTesting(nullptr);
    }

    const ScreenCase& param() const { return GetParam(); }
    const CheckRoute& route() const { return testing::checkRoutes()[param().route]; }
    QString tag() const { return checkLanguages()[param().language]; }
    QWidget* page() const {
        RouterView* view = root ? root->routerView() : nullptr;
        return view ? view->currentPage() : nullptr;
    }
    // The page the user reads: a destination's column inside the signed-in
    // frame (its rail and floating button aside), else the routed page.
    QWidget* userPage() const {
        QWidget* p = page();
        if (auto* frame = qobject_cast<AdaptiveScaffold*>(p); frame && frame->content())
            return frame->content();
        return p;
    }
    QWidget* titleBarControl() const {
        return root ? root->titleBarSlot()->findChild<QWidget*>(QStringLiteral("titleBar.sidebar")) : nullptr;
    }
    // A route without a screen shows a bare widget; the auth shell holds its screen.
    static bool isBuiltScreen(const QWidget* w) {
        return w && (QLatin1String(w->metaObject()->className()) != QLatin1String("QWidget") ||
                     w->findChild<ScreenBase*>() != nullptr);
    }
    bool requestsUnderWay() const {
        for (QNetworkAccessManager* nam :
             {container->read(apiClientProvider)->httpClient().networkAccessManager(),
              container->read(authServiceProvider)->httpClient().networkAccessManager()}) {
            for (QNetworkReply* reply : nam->findChildren<QNetworkReply*>()) {
                if (!reply->isFinished())
                    return true;
            }
        }
        return false;
    }
    // What a press opened over the page. A surface that waits on a read
    // first (a template's sheet reads the account's readiness) opens once
    // the answer is in, which on a busy machine comes after a calm: looked
    // for too early, it is taken for nothing and opens over the next press.
    QWidget* surfaceAfterPress(const QString& location) {
        QElapsedTimer waited;
        waited.start();
        while (!surfaceOver(nullptr) && router.currentLocation() == location && requestsUnderWay() &&
               waited.elapsed() < kPressReadsMs) {
            waitUntil([&] { return surfaceOver(nullptr) != nullptr || !requestsUnderWay(); },
                      static_cast<int>(std::max<qint64>(1, kPressReadsMs - waited.elapsed())));
            calm(150);
        }
        return surfaceOver(nullptr);
    }
    // Events, layouts and fades done.
    void calm(int atLeastMs = 100) {
        settle();
        QTest::qWait(atLeastMs);
        waitUntil([&] { return root->themeFade() == nullptr; }, 2000);
        settle();
    }
    // After a press: its events handled, its requests answered and its
    // motions at rest, looked at twice so that what one starts on a short
    // timer is seen too; no longer than that when nothing follows it.
    void calmAfterPress() {
        for (int look = 0; look < 2; ++look) {
            settle();
            waitUntil([&] { return !requestsUnderWay() && !moving(); }, 2000);
        }
        if (root->themeFade()) {
            waitUntil([&] { return root->themeFade() == nullptr; }, 2000);
            settle();
        }
    }
    // A motion under way in a shown window (the endless ones of a loading
    // outline aside).
    static bool moving() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (const QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>()) {
                if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
                    return true;
            }
        }
        return false;
    }
    // The window shows the language asked for, right to left in Arabic.
    void useLanguage(const QString& language = {}) {
        const QString asked = language.isEmpty() ? tag() : language;
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{asked, {}, {}});
        const Qt::LayoutDirection direction =
            asked == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
        ASSERT_TRUE(waitUntil([&] { return root->layoutDirection() == direction; })) << asked.toStdString();
    }
    // The language changed while the page shows (Arabic, or German from
    // Arabic): its rows take the heights the new texts need, nothing of a
    // row reaching into the next, in view or a page further. The case's
    // language comes back after.
    void checkLanguageChange() {
        if (param().state != ScreenState::loaded || view()->currentModal() || !userPage() ||
            router.currentLocation() != openedAt)
            return;
        const QString other = tag() == QLatin1String("ar") ? QStringLiteral("de") : QStringLiteral("ar");
        ASSERT_NO_FATAL_FAILURE(useLanguage(other));
        calm();
        const QString surface = QStringLiteral("page in ") + other;
        const QString picture = picturePath(u'_' + other);
        pictures.push_back({picture, root->grab().toImage()});
        note(surface, picture, testing::neighbourRules(root, root, testing::shownTexts(root, root)));
        note(surface, picture, testing::listPageRules(root, root, kMaxListPages));
        ASSERT_NO_FATAL_FAILURE(useLanguage());
        calm();
    }

    // Opens the route signed in over the Build home, or signed out.
    void open() {
        const CheckRoute& r = route();
        if (r.prepare)
            r.prepare(*account, *container, clock.now().toUTC());
        themeModeProvider.notifier(*container)
            ->setThemeMode(param().dark ? ThemeMode::dark : ThemeMode::light);
        if (r.open != CheckRoute::Open::signedOut)
            testing::run(container->read(authServiceProvider)
                             ->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        // The window the program shows: its title bar, its call layer.
        root = assembleAppWindow(*container, router);
        root->resize(kSizes[param().size]);
        pointerAway();
        root->show();
        ASSERT_NE(titleBarControl(), nullptr) << "the window has no title bar";
        if (r.open != CheckRoute::Open::signedOut) {
            router.go(QStringLiteral("/build"));
            ASSERT_TRUE(waitUntil([&] { return scaffold() != nullptr && scaffold()->isVisible(); }))
                << router.currentLocation().toStdString();
        }
        lap("mount");
        root->activateWindow();
        QApplication::setActiveWindow(root);
        ASSERT_NO_FATAL_FAILURE(useLanguage());
        calm();
        // A sheet's case plays the state once the page below it has loaded,
        // so that the sheet's own reads answer as the state says.
        const bool late = r.sheet && !r.from.isEmpty();
        if (!late)
            playState();
        const QVariant extra = r.extra ? r.extra(*account) : QVariant();
        reachedBy = r.open == CheckRoute::Open::push ? QStringLiteral("push") : QStringLiteral("go");
        if (!r.from.isEmpty() && openThroughOpener(r, late)) {
            reachedBy = QStringLiteral("its opener");
        } else if (r.open == CheckRoute::Open::push) {
            router.push(r.location, extra);
        } else {
            router.go(r.location, extra);
        }
        if (!statePlayed)
            playState();
        ASSERT_TRUE(waitUntil([&] { return isBuiltScreen(page()) && page()->isVisible(); }, 5000))
            << "no screen at " << r.location.toStdString() << " (at "
            << router.currentLocation().toStdString() << ")";
        openedAt = router.currentLocation();
        // The keyboard's place once the page stands, before its reads end.
        settle();
        focusAtOpen = root->focusWidget();
        switch (param().state) {
        case ScreenState::loading:
            calm(300);
            if (tracing())
                qInfo() << "held" << testing::heldReads(account->control());
            break;
        case ScreenState::timedOut:
            waitUntil([&] { return !requestsUnderWay(); }, 4000);
            calm(200);
            break;
        default:
            waitUntil([&] { return !requestsUnderWay(); }, 4000);
            calm(200);
            break;
        }
        if (param().state == ScreenState::loaded)
            pressOnPage();
    }

    void playState() {
        statePlayed = true;
        testing::playState(account->control(), param().state);
        if (param().state == ScreenState::timedOut) {
            container->read(apiClientProvider)->httpClient().setDefaultTimeouts(kTimeOutMs, kTimeOutMs);
            container->read(authServiceProvider)->httpClient().setDefaultTimeouts(kTimeOutMs, kTimeOutMs);
        }
    }

    // The control of the page (or of the popup or sheet over it) a step of an opener names.
    QWidget* openerControl(const QString& step, QRect& row) {
        row = {};
        QWidget* within = surfaceOver(nullptr) ? surfaceOver(nullptr) : userPage();
        if (!within)
            return nullptr;
        if (step.startsWith(u'#')) {
            for (QWidget* w : within->findChildren<QWidget*>(step.mid(1))) {
                if (w->isVisible())
                    return w;
            }
            return nullptr;
        }
        const QString text = step.startsWith(u'@') ? catalogue->text(step.mid(1)) : step;
        for (QWidget* w : within->findChildren<QWidget*>()) {
            if (!testing::isPressable(w) || !w->isVisible())
                continue;
            const auto* button = qobject_cast<QAbstractButton*>(w);
            if ((button && button->text() == text) || w->accessibleName().contains(text))
                return w;
        }
        // A row of a painted list.
        for (auto* list : within->findChildren<QAbstractItemView*>()) {
            if (!list->isVisible() || !list->model())
                continue;
            for (int i = 0; i < list->model()->rowCount(); ++i) {
                const QModelIndex index = list->model()->index(i, 0);
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
                QAccessibleInterface* child = iface ? iface->child(i) : nullptr;
                const QString name = child ? child->text(QAccessible::Name) : QString();
                if (!index.data().toString().contains(text) && !name.contains(text))
                    continue;
                list->scrollTo(index);
                settle();
                row = list->visualRect(index);
                return list->viewport();
            }
        }
        // An entry a canvas paints, as the accessibility tree names it.
        for (QWidget* w : within->findChildren<QWidget*>()) {
            if (!w->isVisible() || qobject_cast<QAbstractItemView*>(w))
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            if (!iface || iface->childCount() == 0 || iface->child(0)->object())
                continue;
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface* child = iface->child(i);
                if (!child || child->object() || !child->text(QAccessible::Name).contains(text))
                    continue;
                const QRect global = child->rect();
                const QRect local(w->mapFromGlobal(global.topLeft()), global.size());
                if (local.isEmpty() || !w->rect().intersects(local))
                    continue;
                row = local & w->rect();
                return w;
            }
        }
        return nullptr;
    }
    // Types a step's text ("#name=text") into the field it names, as a user types.
    bool typeInto(const QString& step) {
        const qsizetype at = step.indexOf(u'=');
        QRect row;
        QWidget* field = nullptr;
        if (!waitUntil([&] { return (field = openerControl(step.left(at), row)) != nullptr; }, 2000))
            return false;
        scrollTo(field);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, step.mid(at + 1));
        calm(50);
        return true;
    }
    // Types the authenticator's code for the key on the clipboard (a step
    // before copied it) into the field a step names.
    bool typeCode(const QString& step) {
        QRect row;
        QWidget* control = nullptr;
        if (!waitUntil([&] { return (control = openerControl(step, row)) != nullptr; }, 2000))
            return false;
        auto* field = qobject_cast<QLineEdit*>(control) ? qobject_cast<QLineEdit*>(control)
                                                        : control->findChild<QLineEdit*>();
        if (!field)
            return false;
        const std::string key = QGuiApplication::clipboard()->text().remove(u' ').toStdString();
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, QString::fromStdString(testing::totp::codeAt(key, std::time(nullptr))));
        calm(100);
        return true;
    }
    // Clicks what a step names where a user clicks it; false when it is not there.
    bool pressStep(const QString& step) {
        QRect row;
        // Outside the loaded state every read answers empty, fails or hangs:
        // once none is on its way (or all hang) and the page has stood a
        // moment, a control still missing is not coming.
        QElapsedTimer stood;
        const auto comes = [&] {
            if (openerControl(step, row))
                return true;
            if (param().state == ScreenState::loaded ||
                (param().state != ScreenState::loading && requestsUnderWay())) {
                stood.invalidate();
                return false;
            }
            if (!stood.isValid())
                stood.start();
            return stood.elapsed() > kOpenerGoneMs;
        };
        QWidget* control = waitUntil(comes, 5000) ? openerControl(step, row) : nullptr;
        if (!control)
            return false;
        if (row.isEmpty()) {
            scrollTo(control);
            row = control->rect();
        }
        // Where a user clicks: the widget under the pointer there.
        QWidget* window = control->window();
        const QPoint at = control->mapTo(window, row.center());
        QWidget* under = window->childAt(at);
        if (!under || !(under == control || control->isAncestorOf(under)))
            under = control;
        sheetOpener = control;
        sheetOpenerRect = testing::visibleRect(control);
        pressedOn = router.currentLocation();
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(window, at));
        calm(150);
        return true;
    }
    // What a route's row presses once its page stands (an item opened in
    // the page's own pane): found on the loaded page.
    void pressOnPage() {
        for (const QString& step : route().select) {
            if (!pressStep(step)) {
                if (param().state == ScreenState::loaded)
                    note(QStringLiteral("page"), picturePath(),
                         {{QStringLiteral("opener"), step,
                           QStringLiteral("not found on ") + route().location}});
                return;
            }
            waitUntil([&] { return !requestsUnderWay(); }, 3000);
            calm(200);
        }
    }
    // Opens the page as a user does, from the page that leads to it. With
    // late, the state is played before the last step.
    bool openThroughOpener(const CheckRoute& r, bool late) {
        // A destination is gone to; a page below another is pushed.
        const auto& table = routeTable();
        const QString fromPath = QUrl(r.from).path();
        const bool destination = std::any_of(table.begin(), table.end(), [&](const RouteDefinition& row) {
            return row.pattern == fromPath && row.page == PageKind::destination;
        });
        if (destination)
            router.go(r.from);
        else
            router.push(r.from);
        if (!waitUntil([&] { return router.currentLocation() == r.from && isBuiltScreen(page()); }, 5000))
            return false;
        waitUntil([&] { return !requestsUnderWay(); }, 4000);
        calm(200);
        // An opener that leads through other pages back to its own.
        bool wentOn = false;
        for (qsizetype i = 0; i < r.opener.size(); ++i) {
            const QString& given = r.opener[i];
            const bool last = i == r.opener.size() - 1;
            if (late && last)
                playState();
            if (given.startsWith(u'#') && given.contains(u'=')) {
                if (typeInto(given))
                    continue;
                if (param().state == ScreenState::loaded)
                    note(QStringLiteral("page"), picturePath(),
                         {{QStringLiteral("opener"), given,
                           QStringLiteral("no such field on ") + r.from + QStringLiteral(" to open ") +
                               r.location}});
                return false;
            }
            // "totp:<step>": the authenticator's code for the key a step
            // before copied, typed into the field.
            const bool typesCode = given.startsWith(QLatin1String("totp:"));
            const QString step = typesCode ? given.mid(5) : given;
            if (typesCode ? !typeCode(step) : !pressStep(step)) {
                if (param().state == ScreenState::loaded)
                    note(QStringLiteral("page"), picturePath(),
                         {{QStringLiteral("opener"), step,
                           QStringLiteral("not found on ") + r.from + QStringLiteral(" to open ") +
                               r.location}});
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                settle();
                return false;
            }
            if (!(late && last))
                waitUntil([&] { return !requestsUnderWay(); }, 3000);
            wentOn = wentOn || router.currentLocation() != r.from;
        }
        const bool there = waitUntil(
            [&] {
                if (r.sheet)
                    return router.currentLocation() == r.from && surfaceOver(nullptr) != nullptr;
                // The last press leads on, not only the ones before it; an
                // opener that comes back to its own page has been elsewhere.
                const bool arrived = QUrl(r.location).path() == r.from
                                         ? wentOn && router.currentLocation() == r.from
                                         : router.currentLocation() != pressedOn;
                return arrived && isBuiltScreen(page()) && page()->isVisible();
            },
            5000);
        if (!there) {
            if (param().state == ScreenState::loaded)
                note(QStringLiteral("page"), picturePath(),
                     {{QStringLiteral("opener"), r.opener.join(QStringLiteral(" > ")),
                       QStringLiteral("pressed on ") + r.from + QStringLiteral(", does not open ") +
                           r.location}});
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
            settle();
        }
        if (tracing())
            qInfo().noquote() << "opener" << r.opener.join(QStringLiteral(" > ")) << "on" << r.from << "->"
                              << router.currentLocation();
        return there;
    }

    // What the route, state and look name in a message.
    QString where() const {
        return QStringList{
            route().location, QString::fromLatin1(testing::screenStateName(param().state)),
            QString::fromLatin1(param().dark ? "dark" : "light"), tag(),
            QStringLiteral("%1x%2").arg(kSizes[param().size].width()).arg(kSizes[param().size].height())}
            .join(QStringLiteral(" | "));
    }
    QString picturePath(const QString& suffix = {}) const {
        return QDir(pictureDir())
            .filePath(QString::fromStdString(caseName(::testing::TestParamInfo<ScreenCase>(param(), 0))) +
                      suffix + QStringLiteral(".png"));
    }
    void note(const QString& surface, const QString& picture, std::vector<Finding> found) {
        for (Finding& f : found)
            findings.push_back({surface, picture, std::move(f)});
    }

    // Everything the painted layer shows: the pixels, the layout, the words
    // and the tree. layer is the modal, the popup, or the whole window.
    void checkSurface(QWidget* window, QWidget* layer, const QString& surface, const QString& picture) {
        note(surface, picture, pointerAway());
        const QImage image = window->grab().toImage();
        pictures.push_back({picture, image});
        const std::vector<testing::ShownText> texts = testing::shownTexts(window, layer);
        note(surface, picture, testing::textRules(image, texts));
        note(surface, picture, testing::elidedTextRules(texts));
        note(surface, picture, testing::placementRules(image, texts));
        note(surface, picture, testing::layoutRules(window, layer));
        note(surface, picture, testing::neighbourRules(window, layer, texts));
        note(surface, picture, testing::controlOverTextRules(window, layer));
        note(surface, picture, testing::paintedRunRules(texts));
        note(surface, picture, testing::insetRules(window, layer, kMinInset));
        note(surface, picture, testing::emptyArgumentRules(texts, tag()));
        if (tag() != QLatin1String("en"))
            note(surface, picture, testing::localeRules(texts, tag(), *catalogue));
        if (tag() == QLatin1String("ar"))
            note(surface, picture, testing::directionRules(window, layer, texts));
        note(surface, picture, testing::accessibilityRules(window, layer, tag(), catalogue.get()));
        note(surface, picture, testing::failureTextRules(layer, *catalogue));
        note(surface, picture, testing::switchSideRules(image, window, layer));
        note(surface, picture,
             testing::visibleCloseRules(window, layer,
                                        testing::closeTexts(QString::fromStdString(sourceDir()), tag())));
        note(surface, picture, testing::badgeWidthRules(window, layer));
        // The floating button and the notices stand over the page itself.
        if (layer == window) {
            note(surface, picture, testing::fabOverlapRules(window, layer));
            note(surface, picture, testing::toastRules(window));
            note(surface, picture, testing::toastOverControlRules(window));
        }
        // A menu or popup of its own opens inside the window and shows no
        // black where no compositor blends its corners.
        if (root && layer->isWindow() && layer != root) {
            note(surface, picture, testing::surfaceInsideRules(root, layer));
            note(surface, picture, testing::blackCornerRules(layer));
        }
        // Rows a list holds out of view are read page by page.
        checkListPages(window, layer, surface, picture);
        // Last: it scrolls each scroll area to its end and back.
        note(surface, picture, testing::scrollEndRules(window, layer));
    }
    // The rows lists hold out of view; what the page in view showed was noted already.
    void checkListPages(QWidget* window, QWidget* layer, const QString& surface, const QString& picture) {
        for (Finding& f : testing::listPageRules(window, layer, kMaxListPages)) {
            const bool seen = std::any_of(findings.begin(), findings.end(), [&](const Seen& s) {
                return s.finding.rule == f.rule && s.finding.element == f.element &&
                       s.finding.detail == f.detail;
            });
            if (!seen)
                findings.push_back({surface, picture, std::move(f)});
        }
    }
    // Where a notice stands over the page: one is shown on the loaded page
    // (and on every page in Arabic, where it is mirrored) and read at rest.
    void checkNoticePlacement() {
        if (!root || (param().state != ScreenState::loaded && tag() != QLatin1String("ar")))
            return;
        closeLeftOver();
        if (view()->currentModal())
            view()->closeModal();
        if (router.currentLocation() != openedAt || !userPage())
            return;
        AppNotificationOverlay::show(userPage(), catalogue->text(QStringLiteral("aiChatEarlierLoadFailed")),
                                     {.isError = true});
        // At rest once it has slid in.
        waitUntil([] { return !AppNotificationOverlay::toasts().isEmpty(); }, 500);
        QTest::qWait(ToastTokens::kMotionMs + 60);
        const QString picture = picturePath(QStringLiteral("_notice"));
        pictures.push_back({picture, root->grab().toImage()});
        note(QStringLiteral("notice"), picture, testing::toastRules(root));
        note(QStringLiteral("notice"), picture, testing::toastOverControlRules(root));
    }
    // The first field takes the focus when the page or sheet opens (the
    // page's body where the route's page starts there).
    void checkFirstField(QWidget* layer, QWidget* focused, const QString& surface, const QString& picture,
                         bool isPage = false) {
        // The keyboard is inside a page or sheet that has a control for it.
        if (const auto found = testing::focusOnOpenRules(layer, focused, isPage && route().startsOnBody);
            !found.empty()) {
            note(surface, picture, found);
            return;
        }
        note(surface, picture, testing::firstFieldRules(layer, focused, isPage && route().startsOnBody));
    }
    // Tab from where the focus is: every control, in reading order, each with its ring.
    // over: the layer is a surface open over the page's controls, which keeps
    // the Tab key while it is open.
    void checkTab(QWidget* window, QWidget* layer, const QString& surface, const QString& picture,
                  bool over = false) {
        // The offscreen platform leaves no window active once a transient one
        // (a tooltip, a menu) has closed; a desktop gives the main window back.
        if (window == root && QApplication::activeWindow() != root) {
            QPointer<QWidget> had = root->focusWidget();
            root->activateWindow();
            QApplication::setActiveWindow(root);
            if (had)
                had->setFocus(Qt::OtherFocusReason);
            settle();
        }
        QPointer<QWidget> focused = QApplication::focusWidget();
        if (focused)
            focused->clearFocus();
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        settle();
        const QImage unfocused = window->grab().toImage();
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
        settle();
        const testing::TabWalk walk = testing::walkTab(window, layer);
        if (tracing()) {
            QStringList names;
            for (const auto& s : walk.stops)
                names << testing::describe(s);
            qInfo().noquote() << surface << "tab:" << names.join(QStringLiteral(" -> "));
        }
        const Qt::LayoutDirection direction =
            tag() == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
        note(surface, picture, testing::tabRules(window, layer, walk, unfocused, direction));
        note(surface, picture, testing::tabStopRules(walk, layer));
        if (over)
            note(surface, picture, testing::surfaceTabRules(layer, walk));
        if (focused)
            focused->setFocus(Qt::OtherFocusReason);
        settle();
    }

    // A failed read leaves the focus where it was.
    void checkFocusAfterFailure() {
        if (param().state != ScreenState::failed && param().state != ScreenState::timedOut)
            return;
        QWidget* now = root->focusWidget();
        if (focusAtOpen && focusAtOpen->isVisible() && now != focusAtOpen)
            note(QStringLiteral("page"), picturePath(),
                 {{QStringLiteral("focus-after-failure"), testing::describe(now),
                   QStringLiteral("took the focus from ") + testing::describe(focusAtOpen)}});
        else if (!focusAtOpen && now && page() && !page()->isAncestorOf(now))
            note(QStringLiteral("page"), picturePath(),
                 {{QStringLiteral("focus-after-failure"), testing::describe(now),
                   QStringLiteral("has the focus, outside the page")}});
    }

    // Once every read has answered, nothing on the page still shimmers as
    // if its data were on the way.
    void checkLoadingEnded(QWidget* layer) {
        if (param().state == ScreenState::loading)
            return;
        for (ShimmerLoading* shimmer : layer->findChildren<ShimmerLoading*>()) {
            if (shimmer->isLoading() && shimmer->isVisible() && !testing::visibleRect(shimmer).isEmpty())
                note(QStringLiteral("page"), picturePath(),
                     {{QStringLiteral("still-loading"), testing::describe(shimmer),
                       QStringLiteral("shimmers after every read has answered")}});
        }
    }

    // F5 reads the page again where it says so.
    void checkReload() {
        if (param().state != ScreenState::loaded)
            return;
        // Where the page refreshes on a pull, F5 does the same.
        const auto pulls = page()->findChildren<PullToRefresh*>();
        const bool pulled = std::any_of(pulls.begin(), pulls.end(), [](const PullToRefresh* p) {
            return p->parentWidget() && p->parentWidget()->isVisible();
        });
        if (!route().reloads && !pulled)
            return;
        const size_t before = service.requests().size();
        QPointer<QWidget> at = QApplication::focusWidget();
        QTest::keyClick(at ? at.data() : page(), Qt::Key_F5);
        const bool read = waitUntil(
            [&] {
                const auto all = service.requests();
                return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                   all.end(),
                                   [](const fake::RecordedRequest& r) { return r.method == "GET"; });
            },
            1500);
        if (!read)
            note(QStringLiteral("page"), picturePath(),
                 {{QStringLiteral("f5"), testing::describe(at), QStringLiteral("F5 read nothing again")}});
        waitUntil([&] { return !requestsUnderWay(); }, 3000);
        calm();
    }

    // Whether the title bar's back leads anywhere from here: a destination
    // is no page to leave, and signed out only the sign-in forms lead back.
    bool hasBackTarget() const {
        const RouteEntry* top = router.top();
        const bool destination =
            top && top->match && !top->match->chain.empty() &&
            routeTable()[static_cast<size_t>(top->match->chain.back())].page == PageKind::destination;
        if (destination)
            return false;
        if (route().open == CheckRoute::Open::signedOut)
            return router.canPop() ||
                   defaultBackFallbackForPath(router.currentPath()) != QLatin1String("/build");
        return true;
    }
    // Escape leaves the page (or asks, where the page guards its leaving)
    // wherever the keyboard is in the window: on the page, in the title bar.
    void checkEscape(const QString& how) {
        if (!root || router.currentLocation() != openedAt || !hasBackTarget())
            return;
        RouterView* routed = view();
        // The page first: the reopened page is built anew, so a place in the
        // old one would be gone; the title bar stays.
        std::vector<QPointer<QWidget>> from;
        QWidget* at = QApplication::focusWidget();
        // The test command tries the title bar on the loaded page; the script
        // in every state.
        const bool whole = qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1;
        QWidget* bar = whole || exploresControls() ? titleBarControl() : nullptr;
        if (QWidget* here = at && at->window() == root ? at : userPage(); here != bar)
            from.emplace_back(here);
        if (bar)
            from.emplace_back(bar);
        const QString location = openedAt;
        auto found = testing::escapeRules(
            root, from,
            [&] {
                return router.currentLocation() != location || (routed && routed->currentModal() != nullptr);
            },
            [&] { return reopen(location); });
        // Pressed in the title bar, the finding names the title bar's control;
        // pressed on the page, the page. A page reached by location is a
        // fault of its own.
        const QString barName = testing::describe(bar);
        for (testing::Finding& f : found) {
            f.detail +=
                QStringLiteral(" (reached by ") + how + QStringLiteral(", pressed on ") + f.element + u')';
            if (!bar || f.element != barName)
                f.element = testing::describe(userPage());
            if (how == QLatin1String("go"))
                f.rule = QStringLiteral("escape-go");
        }
        note(QStringLiteral("page"), picturePath(), std::move(found));
    }
    // The page again as it was opened, after Escape or a control left it.
    bool reopen(const QString& location) {
        closeLeftOver();
        if (view()->currentModal())
            view()->closeModal();
        if (router.currentLocation() == location && isBuiltScreen(page()))
            return true;
        const QVariant extra = route().extra ? route().extra(*account) : QVariant();
        if (route().open == CheckRoute::Open::push && router.canPop())
            router.pop();
        if (router.currentLocation() != location) {
            if (route().open == CheckRoute::Open::push && reachedBy == QLatin1String("push"))
                router.push(location, extra);
            else
                router.go(location, extra);
        }
        const bool back = waitUntil(
            [&] {
                return router.currentLocation() == location && isBuiltScreen(page()) && page()->isVisible();
            },
            5000);
        calm(150);
        return back && SessionPresence::instance().present() != std::optional<bool>(false);
    }
    // Popups and dialogs a pressed control left open.
    void closeLeftOver() {
        for (int i = 0; i < 5; ++i) {
            QWidget* w = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                           : QApplication::activeModalWidget();
            if (!w)
                break;
            w->close();
            settle();
        }
    }
    // After the pressing, the page opened afresh as at first (a control may
    // have left it and come back to it by location).
    bool reopenAsAtFirst() {
        closeLeftOver();
        if (view()->currentModal())
            view()->closeModal();
        const CheckRoute& r = route();
        const QString home =
            r.open == CheckRoute::Open::signedOut ? QStringLiteral("/login") : QStringLiteral("/build");
        if (r.open == CheckRoute::Open::push || r.location != home) {
            router.go(home);
            waitUntil([&] { return router.currentLocation() == home; }, 3000);
            calm();
        }
        reachedBy = r.open == CheckRoute::Open::push ? QStringLiteral("push") : QStringLiteral("go");
        const QVariant extra = r.extra ? r.extra(*account) : QVariant();
        if (r.open == CheckRoute::Open::push)
            router.push(r.location, extra);
        else
            router.go(r.location, extra);
        if (!waitUntil([&] { return isBuiltScreen(page()) && page()->isVisible(); }, 5000))
            return false;
        openedAt = router.currentLocation();
        waitUntil([&] { return !requestsUnderWay(); }, 4000);
        calm(200);
        return SessionPresence::instance().present() != std::optional<bool>(false);
    }
    // A page a link, a notice or a settings row opens by location: Escape
    // leaves it as it leaves the pushed one.
    void checkEscapeWhenReachedByGo() {
        if (route().open != CheckRoute::Open::push || !exploresControls())
            return;
        if (view()->currentModal())
            view()->closeModal();
        router.go(QStringLiteral("/build"));
        waitUntil([&] { return router.currentLocation() == QLatin1String("/build"); }, 3000);
        calm();
        reachedBy = QStringLiteral("go");
        router.go(route().location, route().extra ? route().extra(*account) : QVariant());
        if (!waitUntil([&] { return isBuiltScreen(page()) && page()->isVisible(); }, 5000))
            return;
        openedAt = router.currentLocation();
        waitUntil([&] { return !requestsUnderWay(); }, 4000);
        calm(200);
        checkFirstField(userPage(), root->focusWidget(), QStringLiteral("page reached by go"), picturePath(),
                        true);
        checkEscape(QStringLiteral("go"));
    }

    // What pressing one control of the page opened, if anything. A control
    // that runs its popup's own event loop (a menu's exec) is inspected from
    // inside that loop.
    QWidget* openedBy(QWidget* control, const QString& location, const QString& name, int& opened) {
        RouterView* view = root->routerView();
        const QRect at = testing::visibleRect(control);
        if (at.isEmpty() || !control->isEnabled())
            return nullptr;
        bool clicking = true;
        QPointer<QWidget> nested;
        QTimer inside;
        inside.setSingleShot(true);
        QObject::connect(&inside, &QTimer::timeout, [&] {
            QWidget* shown = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                               : QApplication::activeModalWidget();
            // The platform's file chooser is none of the program's surfaces: let go.
            if (clicking && shown && testing::isPlatformWindow(shown)) {
                shown->close();
                closedPlatformWindow = true;
                return;
            }
            if (clicking && shown) {
                nested = shown;
                poppedUp = shown == QApplication::activePopupWidget();
                inspect(shown, name, ++opened);
            }
        });
        inside.start(400);
        // The press may rebuild what holds the control: the release goes only to one that stays.
        QPointer<QWidget> pressed(control);
        const QPoint point = control->mapFrom(root, at.center());
        QTest::mousePress(control, Qt::LeftButton, {}, point);
        if (pressed)
            QTest::mouseRelease(control, Qt::LeftButton, {}, point);
        clicking = false;
        giveBackTheWindow();
        if (nested)
            return nullptr;
        inside.stop();
        calmAfterPress();
        surfaceAfterPress(location);
        if (QWidget* popup = QApplication::activePopupWidget()) {
            poppedUp = true;
            return popup;
        }
        if (QWidget* dialog = QApplication::activeModalWidget())
            return dialog;
        if (view->currentModal())
            return view->currentModal();
        if (router.currentLocation() != location || !isBuiltScreen(page()))
            leftTo = router.currentLocation();
        return nullptr;
    }

    // Checks what a control opened, then Escape must close it.
    void inspect(QWidget* surface, const QString& name, int opened, bool inside = false) {
        RouterView* view = root->routerView();
        const QString picture = picturePath(QStringLiteral("_open%1").arg(opened));
        const QString label = QStringLiteral("opened by ") + name;
        QWidget* window = surface->window();
        QPointer<QWidget> focusedOnOpen = QApplication::focusWidget();
        checkSurface(window, surface, label, picture);
        checkFirstField(surface, focusedOnOpen, label, picture);
        checkTab(window, surface, label, picture, true);
        QPointer<QWidget> watched(surface);
        if (inside)
            pressInside(watched, label, opened);
        if (!watched || !watched->isVisible())
            return;
        // A popup takes the keys while it is open, whatever has the focus.
        QPointer<QWidget> keyAt =
            QApplication::activePopupWidget() == surface ? surface : QApplication::focusWidget();
        QTest::keyClick(keyAt ? keyAt.data() : surface, Qt::Key_Escape);
        answerClosingQuestion(watched, false);
        const bool closed = waitUntil(
            [&] {
                return !watched || !watched->isVisible() ||
                       (view->currentModal() != watched && QApplication::activePopupWidget() != watched &&
                        QApplication::activeModalWidget() != watched);
            },
            1500);
        if (!closed) {
            note(label, picture,
                 {{QStringLiteral("escape"), testing::describe(surface),
                   QStringLiteral("Escape does not close it")}});
            if (watched && watched->isWindow())
                watched->close();
            else
                view->closeModal();
        }
    }

    // A question the surface asks as it closes (discard the changes?),
    // answered as a user who meant to close it does: by its confirm. True
    // once the surface has closed.
    bool answerClosingQuestion(const QPointer<QWidget>& surface, bool keys) {
        const auto gone = [&] { return !surface || !surface->isVisible(); };
        if (!waitUntil([&] { return gone() || surfaceOver(surface); }, 600))
            return false;
        QWidget* asks = gone() ? nullptr : surfaceOver(surface);
        if (!asks || asks == QApplication::activePopupWidget())
            return gone();
        auto* confirm = asks->findChild<QWidget*>(QStringLiteral("appDialogConfirm"));
        if (!confirm || !confirm->isVisible() || !confirm->isEnabled() || spared(confirm))
            return false;
        if (tracing())
            qInfo().noquote() << "answered" << testing::describe(asks) << "by" << testing::describe(confirm);
        confirm->setFocus(Qt::TabFocusReason);
        clickOnce(confirm, keys);
        return waitUntil(gone, 1500);
    }
    // Every sheet and dialog still open, the top one first.
    void closeModals() {
        for (int i = 0; i < 5 && view()->currentModal(); ++i) {
            view()->closeModal();
            settle();
        }
    }
    // The surface over the page that is not this one: a popup, a dialog, a
    // sheet or dialog stacked on it.
    QWidget* surfaceOver(const QWidget* surface) const {
        for (QWidget* w :
             {QApplication::activePopupWidget(), QApplication::activeModalWidget(), view()->currentModal()}) {
            if (w && w != surface && !(surface && surface->isAncestorOf(w)) && w->isVisible())
                return w;
        }
        return nullptr;
    }
    // One level into a surface: each of its controls pressed (none that ends
    // the session or deletes for good), what one opens checked and closed
    // by Escape, and the keyboard back on the control. Ends once the surface
    // closes (its done or cancel) or the page is left.
    void pressInside(const QPointer<QWidget>& surface, const QString& label, int opened) {
        const QString location = router.currentLocation();
        QElapsedTimer spent;
        spent.start();
        const bool whole = qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1;
        QSet<QString> pressed;
        int nested = 0;
        for (int round = 0; round < 60 && surface && surface->isVisible(); ++round) {
            if (!whole && spent.elapsed() > kPressingInsideMs)
                break;
            QPointer<QWidget> control = nextUntried(pressableIn(surface), pressed);
            if (!control)
                break;
            scrollTo(control);
            if (!control || testing::visibleRect(control).isEmpty())
                continue;
            const QString name = testing::describe(control);
            const QRect stood = testing::visibleRect(control);
            // A menu's entry may open a sheet in the menu's place.
            const QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(control);
            const bool menuEntry = entry && entry->role() == QAccessible::MenuItem;
            control->setFocus(Qt::TabFocusReason);
            const QPoint point = control->mapFrom(control->window(), stood.center());
            QTest::mousePress(control, Qt::LeftButton, {}, point);
            if (control)
                QTest::mouseRelease(control, Qt::LeftButton, {}, point);
            calmAfterPress();
            if (router.currentLocation() != location)
                break;
            if (menuEntry && (!surface || !surface->isVisible()) &&
                closeOpenedByEntry(label + QStringLiteral(" > ") + name, opened, ++nested))
                break;
            QWidget* over = surfaceOver(surface);
            if (!surface || !surface->isVisible() || !over)
                continue;
            const QString inner = label + QStringLiteral(" > ") + name;
            const QString picture = picturePath(QStringLiteral("_open%1_%2").arg(opened).arg(++nested));
            checkSurface(over->window(), over, inner, picture);
            checkFirstField(over, QApplication::focusWidget(), inner, picture);
            QPointer<QWidget> watched(over);
            QWidget* keyAt = QApplication::activePopupWidget() == over ? over : QApplication::focusWidget();
            QTest::keyClick(keyAt ? keyAt : over, Qt::Key_Escape);
            if (!waitUntil(
                    [&] { return !watched || !watched->isVisible() || surfaceOver(surface) != watched; },
                    1000)) {
                note(inner, picture,
                     {{QStringLiteral("escape"), testing::describe(watched),
                       QStringLiteral("Escape does not close it")}});
                if (watched && watched->isWindow())
                    watched->close();
                break;
            }
            calm();
            if (surface && surface->isVisible())
                note(inner, picture,
                     testing::focusAfterCloseRules(surface, control, name, stood,
                                                   QApplication::focusWidget()));
        }
    }
    // An entry that closed its menu and opened a sheet in its place (the
    // header's More, the quick actions): the sheet is checked and closed by
    // Escape, so the keyboard is measured back on the menu's opener.
    bool closeOpenedByEntry(const QString& label, int opened, int nested) {
        RouterView* routed = view();
        if (!waitUntil([&] { return routed->currentModal() != nullptr; }, 600))
            return false;
        QPointer<QWidget> sheet = routed->currentModal();
        // The offscreen platform gives no window back once a menu closed; a desktop does.
        activateRoot();
        calm();
        const QString picture = picturePath(QStringLiteral("_open%1_%2").arg(opened).arg(nested));
        checkFirstField(sheet, QApplication::focusWidget(), label, picture);
        QWidget* keyAt = QApplication::focusWidget();
        QTest::keyClick(keyAt ? keyAt : sheet.data(), Qt::Key_Escape);
        if (!waitUntil([&] { return !sheet || !sheet->isVisible() || routed->currentModal() != sheet; },
                       1000)) {
            note(label, picture,
                 {{QStringLiteral("escape"), testing::describe(sheet),
                   QStringLiteral("Escape does not close it")}});
            routed->closeModal();
        }
        calm();
        return true;
    }
    // Presses each control of the page that a user can press and checks
    // every sheet, dialog, menu or popup it opens; then Escape closes it and
    // the focus goes back to the control.
    // The controls are pressed on the loaded page, where they all are.
    bool exploresControls() const { return param().state == ScreenState::loaded; }
    // The controls of the page a user presses, in the page's order: none
    // of the rail or the title bar, none that ends the session or deletes
    // for good.
    QList<QWidget*> pageControls() const {
        QList<QWidget*> out;
        QWidget* at = userPage();
        if (!at)
            return out;
        for (QWidget* w : at->findChildren<QWidget*>()) {
            if (testing::isPressable(w) && w->isVisible() && w->isEnabled() && !spared(w))
                out << w;
        }
        return out;
    }
    // A control that ends the session or deletes the account.
    bool spared(const QWidget* w) const {
        const QStringList texts = {
            catalogue->text(QStringLiteral("legalConsentSignOut")),
            catalogue->text(QStringLiteral("devicesDevicemanagementscreenSignOutInstead")),
            catalogue->text(QStringLiteral("settingsActionDeleteAccount")),
            catalogue->text(QStringLiteral("dialogActionDeleteAnyway"))};
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const QString text = (button ? button->text() : QString()).trimmed();
        const QString name = w->accessibleName().trimmed();
        return (!text.isEmpty() && texts.contains(text)) || (!name.isEmpty() && texts.contains(name));
    }
    // The name a control is found again by after the page rebuilt itself:
    // its description and its place among controls of the same description.
    QStringList controlKeys(const QList<QWidget*>& controls) const {
        QStringList keys;
        QHash<QString, int> seen;
        for (QWidget* w : controls) {
            const QString d = testing::describe(w);
            keys << d + QStringLiteral(" #") + QString::number(seen[d]++);
        }
        return keys;
    }
    // The pressable controls of a surface as it stands now.
    QList<QWidget*> pressableIn(QWidget* surface) const {
        QList<QWidget*> controls;
        for (QWidget* w : surface->findChildren<QWidget*>()) {
            if (testing::isPressable(w) && w->isVisible() && w->isEnabled() && !spared(w))
                controls << w;
        }
        return controls;
    }
    // The page's one control of the same class and names as a control a
    // rebuild replaced (its texts may have changed with it); else null.
    QWidget* madeAnew(const QString& described) const {
        const QString key = testing::elementKey(described);
        QWidget* found = nullptr;
        for (QWidget* w : pageControls()) {
            if (testing::elementKey(testing::describe(w)) == key) {
                if (found)
                    return nullptr;
                found = w;
            }
        }
        return found;
    }
    // The first of the controls whose key is not in tried yet, its key then
    // added (and given in key); null once every one was tried.
    QPointer<QWidget> nextUntried(const QList<QWidget*>& controls, QSet<QString>& tried,
                                  QString* key = nullptr) const {
        const QStringList keys = controlKeys(controls);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (!tried.contains(keys[i])) {
                tried.insert(keys[i]);
                if (key)
                    *key = keys[i];
                return controls[i];
            }
        }
        return nullptr;
    }
    // Brings a control into view as the user scrolls to it.
    void scrollTo(QWidget* control) {
        bool moved = false;
        for (QWidget* up = control->parentWidget(); up; up = up->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(up);
                area && area->widget() && area->widget()->isAncestorOf(control)) {
                const QPoint was(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
                area->ensureWidgetVisible(control, 8, 8);
                moved =
                    was != QPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
                break;
            }
        }
        // The page moved: its paint, any glide and what a nearer end fetches;
        // already in view, nothing moved that a layout or a paint must follow.
        QApplication::processEvents();
        if (moved) {
            waitUntil([&] { return !requestsUnderWay() && !moving(); }, 2000);
            QApplication::processEvents();
        }
    }
    // The pointer rests off the window, as a keyboard user's does, so that
    // no control is painted hovered by it; the check's clicks go to their
    // controls wherever it rests. One still hovered is a finding.
    std::vector<Finding> pointerAway() {
        const QPoint away = root->geometry().topLeft() - QPoint(64, 64);
        if (QCursor::pos() != away)
            QCursor::setPos(away);
        const auto hovered = [this] {
            QList<QWidget*> out;
            for (QWidget* w : root->findChildren<QWidget*>()) {
                if (w->isVisible() && w->underMouse())
                    out << w;
            }
            return out;
        };
        if (!root->isVisible() || !root->windowHandle())
            return {};
        // Entered while the pointer stood over it: the window is left.
        if (!hovered().isEmpty()) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(root->windowHandle(), &leave);
            settle();
        }
        std::vector<Finding> out;
        for (QWidget* w : hovered()) {
            if (testing::isPressable(w))
                out.push_back({QStringLiteral("pointer"), testing::describe(w),
                               QStringLiteral("painted under the check's pointer")});
        }
        return out;
    }
    // The menu or drop-down a click on the control opened, opened again as
    // a keyboard user opens it: the keyboard on the control, then Enter (a
    // drop-down's own Space, where Enter would reach the form). It paints
    // its current entry at once.
    void checkMenuByKeys(QWidget* opener, const QString& name, int opened) {
        // Closing the first menu may let the page rebuild its header, and the
        // control with it.
        const QPointer<QWidget> control(opener);
        closeLeftOver();
        if (!control || !control->isVisible() || !control->isEnabled())
            return;
        activateRoot();
        scrollTo(control);
        if (!control || testing::visibleRect(control).isEmpty())
            return;
        control->setFocus(Qt::TabFocusReason);
        settle();
        if (!control)
            return;
        const QString label = QStringLiteral("opened by ") + name + QStringLiteral(" by the keyboard");
        const QString picture = picturePath(QStringLiteral("_open%1_keys").arg(opened));
        bool pressing = true;
        bool seen = false;
        // A menu that runs its own loop is read from inside it.
        const auto look = [&] {
            QWidget* shown = QApplication::activePopupWidget();
            if (!pressing || seen || !shown || testing::isPlatformWindow(shown))
                return;
            seen = true;
            settle();
            const QImage image = shown->grab().toImage();
            pictures.push_back({picture, image});
            note(label, picture, testing::keyboardMenuRules(shown, testing::describe(shown)));
            shown->close();
        };
        QTimer inside;
        QObject::connect(&inside, &QTimer::timeout, look);
        inside.start(300);
        const bool dropDown = qobject_cast<QComboBox*>(testing::focusTaker(control)) != nullptr;
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at && at->window() == root ? at : control.data(),
                        dropDown ? Qt::Key_Space : Qt::Key_Return);
        calm(50);
        look();
        pressing = false;
        inside.stop();
        closeLeftOver();
        calm();
    }
    void checkWhatControlsOpen() {
        if (!exploresControls())
            return;
        RouterView* routed = root->routerView();
        const QString location = router.currentLocation();
        int opened = 0;
        // The test command gives each page a few seconds of pressing; the
        // script presses everything.
        QElapsedTimer spent;
        spent.start();
        const bool whole = qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1;
        QSet<QString> pressed;
        for (int round = 0; round < 200; ++round) {
            if (!whole && spent.elapsed() > kPressingMs)
                break;
            if (!root || (!whole && opened >= kMaxOpenedPerPage))
                break;
            if (router.currentLocation() != location || routed->currentModal())
                break;
            // Gathered afresh each time: a press may have rebuilt the page.
            QPointer<QWidget> control = nextUntried(pageControls(), pressed);
            if (!control)
                break;
            scrollTo(control);
            if (!control || testing::visibleRect(control).isEmpty())
                continue;
            const QString name = testing::describe(control);
            const QRect stood = testing::visibleRect(control);
            const QList<QPointer<QWidget>> fields = testing::textFieldsOf(userPage());
            control->setFocus(Qt::TabFocusReason);
            leftTo.clear();
            poppedUp = false;
            const int before = opened;
            QElapsedTimer pressTook;
            pressTook.start();
            if (QWidget* surface = openedBy(control, location, name, opened))
                inspect(surface, name, ++opened, true);
            checkToastAfter(control);
            if (tracing())
                qInfo().noquote() << "pressed" << name << pressTook.elapsed() << "ms";
            // A menu or drop-down is opened by the keyboard too, as a user does.
            if (poppedUp && leftTo.isEmpty() && router.currentLocation() == location)
                checkMenuByKeys(control ? control.data() : madeAnew(name), name, opened);
            if (!leftTo.isEmpty()) {
                checkReturnByEscape(location, control, name, stood);
                // It navigates: back to the page for the next control.
                if (!returnTo(location))
                    break;
                continue;
            }
            if (opened == before) {
                checkSwitchesAfter(name);
                continue;
            }
            calm();
            if (router.currentLocation() != location && !returnTo(location))
                break;
            // The keyboard goes back to the control that opened the surface,
            // or to the nearest control where that one stood; to the first
            // field of a form the surface's choice put in the page's place.
            note(QStringLiteral("opened by ") + name, picturePath(QStringLiteral("_open%1").arg(opened)),
                 testing::focusAfterCloseRules(userPage(), control ? control.data() : madeAnew(name), name,
                                               stood, QApplication::focusWidget(), fields));
        }
    }
    // A notice a press raised stands clear of that control and of the
    // page's floating button, read once it has slid in.
    void checkToastAfter(const QPointer<QWidget>& control) {
        if (!root || AppNotificationOverlay::toasts().isEmpty())
            return;
        QTest::qWait(ToastTokens::kMotionMs + 60);
        note(QStringLiteral("notice"), picturePath(), testing::toastOverControlRules(root, control.data()));
    }
    // Escape on the page a control opened comes back to this one with the
    // keyboard on that control, as the user left it.
    void checkReturnByEscape(const QString& location, QPointer<QWidget> control, const QString& name,
                             QRect stood) {
        if (!root || router.currentLocation() == location || view()->currentModal() ||
            QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return;
        if (!waitUntil([&] { return isBuiltScreen(page()) && page()->isVisible(); }, 3000))
            return;
        calm();
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at && at->window() == root ? at : static_cast<QWidget*>(root), Qt::Key_Escape);
        if (!waitUntil(
                [&] {
                    return router.currentLocation() == location && isBuiltScreen(page()) &&
                           page()->isVisible();
                },
                3000))
            return;
        waitUntil([&] { return !requestsUnderWay(); }, 3000);
        calm(200);
        note(QStringLiteral("back from what ") + name + QStringLiteral(" opened"), picturePath(),
             testing::focusAfterReturnRules(userPage(), control ? control.data() : madeAnew(name), name,
                                            stood, QApplication::focusWidget()));
    }
    // A press that opens a section in place shows rows the page's first
    // look did not: their switches are read again, each fault once.
    void checkSwitchesAfter(const QString& pressed) {
        QWidget* at = userPage();
        if (!at || at->findChildren<PaintedSwitch*>().isEmpty())
            return;
        // Switches that stand as the last reading saw them paint as they did then.
        const QString standing = switchesAsTheyStand(at);
        if (standing == switchesRead)
            return;
        switchesRead = standing;
        const QImage image = root->grab().toImage();
        std::vector<Finding> found;
        for (Finding& f : testing::switchSideRules(image, root, at)) {
            if (!switchFaults.contains(f.element)) {
                switchFaults.insert(f.element);
                found.push_back(std::move(f));
            }
        }
        if (found.empty())
            return;
        const QString picture = picturePath(QStringLiteral("_pressed%1").arg(switchFaults.size()));
        pictures.push_back({picture, image});
        note(QStringLiteral("after pressing ") + pressed, picture, std::move(found));
    }
    // What decides how the page's switches paint: each one's place, state,
    // knob, keyboard and pointer, and the notices over the window.
    QString switchesAsTheyStand(QWidget* at) const {
        QStringList parts;
        for (PaintedSwitch* toggle : at->findChildren<PaintedSwitch*>()) {
            const QList<QAbstractAnimation*> slides = toggle->findChildren<QAbstractAnimation*>();
            const bool sliding = std::any_of(slides.begin(), slides.end(), [](const QAbstractAnimation* a) {
                return a->state() == QAbstractAnimation::Running;
            });
            const QRect r = toggle->isVisible() ? testing::visibleRect(toggle) : QRect();
            parts << QStringLiteral("%1 %2,%3 %4x%5 %6 %7 %8 %9 %10 %11")
                         .arg(quintptr(toggle))
                         .arg(r.x())
                         .arg(r.y())
                         .arg(r.width())
                         .arg(r.height())
                         .arg(toggle->isChecked())
                         .arg(toggle->thumbPosition())
                         .arg(sliding)
                         .arg(toggle->hasFocus())
                         .arg(toggle->underMouse())
                         .arg(int(toggle->layoutDirection()));
        }
        for (QWidget* notice : root->findChildren<QWidget*>(QStringLiteral("appNotification"))) {
            if (notice->isVisible()) {
                const QRect r = testing::visibleRect(notice);
                parts << QStringLiteral("notice %1,%2 %3x%4")
                             .arg(r.x())
                             .arg(r.y())
                             .arg(r.width())
                             .arg(r.height());
            }
        }
        return parts.join(u'|');
    }
    // Back to the page under check after a control navigated away.
    bool returnTo(const QString& location) {
        closeModals();
        if (router.canPop() && route().open == CheckRoute::Open::push && router.currentLocation() != location)
            router.pop();
        if (router.currentLocation() != location)
            router.go(location, route().extra ? route().extra(*account) : QVariant());
        const bool back =
            waitUntil([&] { return router.currentLocation() == location && isBuiltScreen(page()); });
        calm();
        return back && SessionPresence::instance().present() != std::optional<bool>(false);
    }
    RouterView* view() const { return root->routerView(); }

    // A case whose opener opened a sheet or dialog: what it shows in the
    // state, its keyboard, its controls on the loaded sheet, then Escape
    // closes it and the keyboard is back on what opened it.
    void checkSheet(QWidget* sheet) {
        const QString picture = picturePath();
        const QString label = QStringLiteral("sheet");
        QWidget* window = sheet->window();
        QPointer<QWidget> focused = QApplication::focusWidget();
        checkSurface(window, sheet, label, picture);
        checkFirstField(sheet, focused, label, picture);
        checkLoadingEnded(sheet);
        checkTab(window, sheet, label, picture, true);
        QPointer<QWidget> watched(sheet);
        if (exploresControls())
            pressInside(watched, label, 0);
        if (!watched || !watched->isVisible() || surfaceOver(nullptr) != watched)
            return;
        QPointer<QWidget> keyAt =
            QApplication::activePopupWidget() == sheet ? sheet : QApplication::focusWidget();
        QTest::keyClick(keyAt ? keyAt.data() : sheet, Qt::Key_Escape);
        answerClosingQuestion(watched, false);
        if (!waitUntil([&] { return !watched || !watched->isVisible() || surfaceOver(nullptr) != watched; },
                       1500)) {
            note(label, picture,
                 {{QStringLiteral("escape"), testing::describe(watched),
                   QStringLiteral("Escape does not close it")}});
            return;
        }
        calm();
        if (sheetOpener)
            note(label, picture,
                 testing::focusAfterCloseRules(userPage(), sheetOpener, testing::describe(sheetOpener),
                                               sheetOpenerRect, QApplication::focusWidget()));
    }

    // Whether a request that changes something went out since the service
    // had recorded `before` requests.
    bool changedSince(size_t before) const {
        const auto all = service.requests();
        return std::any_of(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end(),
                           [](const fake::RecordedRequest& r) { return r.method != "GET"; });
    }
    // A click where a user clicks, or with keys the Space key on the control
    // that holds the keyboard; a menu that runs its own loop is closed from
    // inside it (its entries are pressed where menus are checked).
    void clickOnce(QWidget* control, bool keys = false) {
        QPointer<QWidget> pressed(control);
        bool clicking = true;
        QTimer inside; // again and again while the press lasts
        QObject::connect(&inside, &QTimer::timeout, [&] {
            // A window that runs its own loop (a menu, the platform's file
            // chooser) would hold the press for good.
            QWidget* shown = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                               : QApplication::activeModalWidget();
            if (clicking && shown) {
                closedPlatformWindow = closedPlatformWindow || testing::isPlatformWindow(shown);
                shown->close();
            }
        });
        inside.start(400);
        QWidget* focused = QApplication::focusWidget();
        if (keys && focused && (focused == control || control->isAncestorOf(focused))) {
            QTest::keyPress(focused, Qt::Key_Space);
            if (QApplication::focusWidget())
                QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
            clicking = false;
            inside.stop();
            return;
        }
        const QRect at = testing::visibleRect(control);
        const QPoint point = control->mapFrom(control->window(), at.center());
        QTest::mousePress(control, Qt::LeftButton, {}, point);
        if (pressed)
            QTest::mouseRelease(pressed, Qt::LeftButton, {}, point);
        clicking = false;
        inside.stop();
        giveBackTheWindow();
    }
    // Once the platform's file chooser a press opened is closed, the window
    // is active again with its keyboard where it was, as on a desktop (the
    // offscreen platform leaves no window active).
    void giveBackTheWindow() {
        if (!closedPlatformWindow)
            return;
        closedPlatformWindow = false;
        if (activateRoot())
            settle();
    }
    // The program's window made the active one again; false when it was.
    bool activateRoot() {
        if (!root || QApplication::activeWindow() == root)
            return false;
        root->activateWindow();
        QApplication::setActiveWindow(root);
        return true;
    }
    // The control of a layer a key of controlKeys names, as a rebuild left it.
    QWidget* controlByKey(QWidget* layer, const QString& key) const {
        if (!layer)
            return nullptr;
        QList<QWidget*> controls;
        for (QWidget* w : layer->findChildren<QWidget*>()) {
            if (testing::isPressable(w) && w->isVisible() && !spared(w))
                controls << w;
        }
        const qsizetype at = controlKeys(controls).indexOf(key);
        return at < 0 ? nullptr : controls[at];
    }
    // Findings of the keyboard with the window as it stands.
    void noteNow(const QString& surface, const QString& suffix, std::vector<Finding> found) {
        if (found.empty())
            return;
        const QString picture = picturePath(suffix + QString::number(++closingPictures));
        pictures.push_back({picture, root->grab().toImage()});
        note(surface, picture, std::move(found));
    }
    void endRequests() {
        waitUntil([&] { return !requestsUnderWay(); }, 3000);
        calm(200);
    }

    // The page read again as loaded, then each of its controls pressed with
    // every change refused by the stand-in (failing) or answered: a failed
    // request leaves the keyboard where it was, and each surface a control
    // opens is closed each way it closes (each of its own controls, in turn,
    // on a fresh opening, then Escape), the keyboard back on its opener.
    // The failed state's case does it with failures, the empty state's with
    // answers (where the loaded case's pressing closes each surface once).
    void checkClosings(bool failing) {
        closeLeftOver();
        if (view()->currentModal())
            view()->closeModal();
        account->control().clear();
        if (!reopenAsAtFirst())
            return;
        if (failing)
            testing::failChanges(account->control());
        for (const LateRead& late : lateReads)
            account->control().delay("GET", late.path, late.ms);
        const QString location = router.currentLocation();
        QElapsedTimer spent;
        spent.start();
        const bool whole = qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1;
        // With changes failing, the page's own requests first (a surface
        // only closed by Escape), then the surfaces' own ways.
        testing::ClosingsOrder order(failing);
        for (int round = 0; round < 400; ++round) {
            if (!whole && spent.elapsed() > kClosingsMs)
                return;
            if (!root || SessionPresence::instance().present() == std::optional<bool>(false))
                return;
            if ((router.currentLocation() != location || view()->currentModal()) && !returnTo(location))
                return;
            const QList<QWidget*> controls = pageControls();
            const QStringList keys = controlKeys(controls);
            const testing::ClosingsOrder::Step next = order.next(keys);
            if (next.index < 0)
                break;
            QPointer<QWidget> control = controls[next.index];
            scrollTo(control);
            if (!control || testing::visibleRect(control).isEmpty())
                continue;
            if (pressClosing(control, keys[next.index], failing, location, next.escapeOnly))
                order.openedSurface();
            closeLeftOver();
        }
    }
    // One control of the page pressed, and what follows; true when it opened
    // a surface (with escapeOnly, closed by Escape alone).
    bool pressClosing(QPointer<QWidget> control, const QString& key, bool failing, const QString& location,
                      bool escapeOnly) {
        const QString name = testing::describe(control);
        const QRect stood = testing::visibleRect(control);
        const QString label = QStringLiteral("pressed ") + name +
                              (failing ? QStringLiteral(", its changes failing") : QString());
        if (tracing())
            qInfo().noquote() << "closings:" << label;
        control->setFocus(Qt::TabFocusReason);
        size_t before = service.requests().size();
        clickOnce(control, failing);
        calmAfterPress();
        if (router.currentLocation() != location)
            return false;
        QPointer<QWidget> surface = surfaceAfterPress(location);
        if (!surface || surface == QApplication::activePopupWidget()) {
            if (!failing || !changedSince(before))
                return false;
            endRequests();
            QWidget* now = control ? control.data() : controlByKey(userPage(), key);
            if (tracing())
                qInfo().noquote() << "closings:   failed; the keyboard on"
                                  << testing::describe(QApplication::focusWidget());
            if (router.currentLocation() == location && !surfaceOver(nullptr))
                noteNow(label, QStringLiteral("_failed"),
                        testing::focusAfterFailedRequestRules(userPage(), now, name, stood,
                                                              QApplication::focusWidget()));
            return false;
        }
        // Each of the surface's controls in turn, the surface opened again
        // once one has closed it.
        QSet<QString> tried;
        for (int round = 0; round < (escapeOnly ? 0 : kMaxClosingsPerSurface); ++round) {
            if (!surface || !surface->isVisible()) {
                QWidget* opener = control ? control.data() : controlByKey(userPage(), key);
                if (!opener || testing::visibleRect(opener).isEmpty())
                    return true;
                opener->setFocus(Qt::TabFocusReason);
                clickOnce(opener, failing);
                calmAfterPress();
                surface = surfaceAfterPress(location);
                if (router.currentLocation() != location || !surface ||
                    surface == QApplication::activePopupWidget())
                    return true;
            }
            QString wayKey;
            QPointer<QWidget> way = nextUntried(pressableIn(surface), tried, &wayKey);
            if (!way)
                break;
            scrollTo(way);
            if (!way || testing::visibleRect(way).isEmpty())
                continue;
            const QString wayName = testing::describe(way);
            if (tracing())
                qInfo().noquote() << "closings:   >" << wayName;
            const QRect wayStood = testing::visibleRect(way);
            way->setFocus(Qt::TabFocusReason);
            before = service.requests().size();
            clickOnce(way, failing);
            calmAfterPress();
            // A confirmation of its own: confirmed.
            if (QWidget* asks = surfaceOver(surface); asks && asks != QApplication::activePopupWidget()) {
                QPointer<QWidget> watched(asks);
                auto* confirm = asks->findChild<QWidget*>(QStringLiteral("appDialogConfirm"));
                if (confirm && confirm->isVisible() && confirm->isEnabled()) {
                    confirm->setFocus(Qt::TabFocusReason);
                    clickOnce(confirm, failing);
                    calmAfterPress();
                }
                if (watched && watched->isVisible() && surfaceOver(surface) == watched) {
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                                : watched.data(),
                                    Qt::Key_Escape);
                    calm();
                }
            }
            const bool changed = changedSince(before);
            if (changed)
                endRequests();
            if (router.currentLocation() != location)
                return true;
            const QString closedBy = label + QStringLiteral(" > ") + wayName;
            if (surface && surface->isVisible() && !surfaceOver(surface)) {
                // Still open: a failure is told there, the keyboard kept.
                if (failing && changed) {
                    QWidget* now = way ? way.data() : controlByKey(surface, wayKey);
                    noteNow(closedBy, QStringLiteral("_failed"),
                            testing::focusAfterFailedRequestRules(surface, now, wayName, wayStood,
                                                                  QApplication::focusWidget()));
                }
                continue;
            }
            if (surface && surface->isVisible())
                break; // something else stands over it
            calm();
            ++closingsChecked;
            noteNow(closedBy, QStringLiteral("_closed"),
                    testing::focusAfterCloseRules(userPage(),
                                                  control ? control.data() : controlByKey(userPage(), key),
                                                  name, stood, QApplication::focusWidget()));
        }
        if (!surface || !surface->isVisible())
            return true;
        QPointer<QWidget> keyAt = QApplication::focusWidget();
        QTest::keyClick(keyAt ? keyAt.data() : surface.data(), Qt::Key_Escape);
        if (!answerClosingQuestion(surface, failing))
            waitUntil([&] { return !surface || !surface->isVisible(); }, 1000);
        calm();
        if (surface && surface->isVisible())
            return true; // Escape's own rule speaks of it
        ++closingsChecked;
        noteNow(label + QStringLiteral(" > Escape"), QStringLiteral("_closed"),
                testing::focusAfterCloseRules(userPage(),
                                              control ? control.data() : controlByKey(userPage(), key), name,
                                              stood, QApplication::focusWidget()));
        return true;
    }

    // Each finding not in the known table fails the case; every picture a
    // finding names is written.
    void report() {
        note(QStringLiteral("page"), picturePath(), strayWindows->findings());
        QStringList unexpected;
        QSet<QString> named;
        for (const Seen& s : findings) {
            if (testing::knownScreenFault(route().pattern, s.finding))
                continue;
            unexpected << QStringLiteral("%1 | %2 | %3 | %4: %5 | %6")
                              .arg(where(), s.surface, s.finding.element, s.finding.rule, s.finding.detail,
                                   s.picture);
            named.insert(s.picture);
        }
        const bool all = qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1 ||
                         !qEnvironmentVariable("VELQUIN_SCREEN_CHECK_DIR").isEmpty();
        QDir().mkpath(pictureDir());
        for (const auto& [path, image] : pictures) {
            if (all || named.contains(path))
                image.save(path);
        }
        if (all) {
            QFile log(QDir(pictureDir()).filePath(QStringLiteral("cases.tsv")));
            if (log.open(QIODevice::Append | QIODevice::Text)) {
                QStringList pictureNames;
                for (const auto& p : pictures)
                    pictureNames << QFileInfo(p.first).fileName();
                QStringList lines;
                for (const Seen& s : findings) {
                    lines << QStringLiteral("%1%2 %3: %4 %5")
                                 .arg(testing::knownScreenFault(route().pattern, s.finding) ? "(known) " : "",
                                      s.surface, s.finding.rule, s.finding.element, s.finding.detail);
                }
                const QString row = QStringList{where().replace(QStringLiteral(" | "), QStringLiteral("\t")),
                                                pictureNames.join(u' '), lines.join(QStringLiteral(" ¶ "))}
                                        .join(u'\t')
                                        .replace(u'\n', u' ') +
                                    u'\n';
                log.write(row.toUtf8());
            }
        }
        EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
        // The stand-in answers every route the client calls.
        EXPECT_EQ(account->unanswered(), std::vector<std::string>{}) << where().toStdString();
    }

    // THE CALL WINDOW: a call placed from the page as a user places it,
    // against the account's call routes. The check runs no event stream:
    // the service's events about the call are handed over as the stream
    // hands them. The window is inspected at the row's stage as a page is:
    // what it paints, where the keyboard is once it opens, the Tab walk, and
    // the panels its controls open, each closed by Escape with the keyboard
    // back on its control.
    std::shared_ptr<VoIPService> voip() const { return voipServiceProvider.notifier(*container); }
    CallOverlay* callLayer() const { return root ? root->findChild<CallOverlay*>() : nullptr; }
    QWidget* callView() const {
        CallOverlay* layer = callLayer();
        return layer && layer->isVisible() && layer->callView() && layer->callView()->isVisible()
                   ? layer->callView()
                   : nullptr;
    }
    QString callId() const { return voip()->state().activeCallId.value_or(QString()); }
    void callEvent(const char* type) {
        const Json data = {{"call_id", callId().toStdString()}};
        container->read(sseServiceProvider)
            ->dispatcher()
            .dispatchEvent(QString::fromLatin1(type), std::nullopt, QByteArray::fromStdString(data.dump()));
        calm(150);
    }
    // A step of the call that did not come as a user's would.
    void callNote(const QWidget* at, const QString& detail) {
        note(QStringLiteral("call"), picturePath(),
             {{QStringLiteral("call"), at ? testing::describe(at) : QStringLiteral("the call window"),
               detail}});
    }
    // A press where a user clicks the control.
    void clickControl(QWidget* control) {
        const QRect at = testing::visibleRect(control);
        QTest::mouseClick(control, Qt::LeftButton, {}, control->mapFrom(control->window(), at.center()));
        calm(150);
    }
    template <typename W> static W* shownIn(const QWidget* layer) {
        for (W* w : layer ? layer->findChildren<W*>() : QList<W*>()) {
            if (w->isVisible() && !testing::visibleRect(w).isEmpty())
                return w;
        }
        return nullptr;
    }
    // Phone's keypad: the number typed, then Enter.
    bool dialOnKeypad() {
        KeypadView* keypad = nullptr;
        waitUntil(
            [&] {
                keypad = shownIn<KeypadView>(userPage());
                return keypad && keypad->selectedCallerId().has_value();
            },
            3000);
        if (!keypad || !keypad->selectedCallerId()) {
            callNote(keypad, QStringLiteral("Phone's keypad has no number to call from"));
            return false;
        }
        caller = keypad;
        callerRect = testing::visibleRect(keypad);
        keypad->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(keypad, QStringLiteral("+14155550123"));
        QTest::keyClick(keypad, Qt::Key_Return);
        return true;
    }
    bool placeCall() {
        if (route().call == CheckRoute::Call::aiView) {
            if (!pressStep(QStringLiteral("#workflow.nextStep.action"))) {
                callNote(userPage(), QStringLiteral("the AI assistant's page shows no start"));
                return false;
            }
            caller = sheetOpener;
            callerRect = sheetOpenerRect;
        } else if (!dialOnKeypad()) {
            return false;
        }
        if (!waitUntil([&] { return callView() != nullptr; }, 5000)) {
            callNote(caller, QStringLiteral("pressed, no call window shows"));
            return false;
        }
        settle();
        callFocusAtOpen = QApplication::focusWidget();
        waitUntil([&] { return !requestsUnderWay(); }, 3000);
        calm(200);
        return true;
    }
    // The far end picks up: the media connects, and a phone call is
    // answered when the service says so.
    bool connectCall() {
        if (!waitUntil([&] { return media->lastPeer() && media->lastPeer()->remote.has_value(); }, 3000)) {
            callNote(callView(), QStringLiteral("the service's answer never reached the call's media"));
            return false;
        }
        media->lastPeer()->emitState(PeerConnectionState::connected);
        if (route().call != CheckRoute::Call::aiView)
            callEvent("call_connected");
        if (!waitUntil([&] { return voip()->state().status == VoIPCallStatus::connected; }, 3000)) {
            callNote(callView(), QStringLiteral("the call does not connect"));
            return false;
        }
        waitUntil([&] { return !requestsUnderWay(); }, 3000);
        calm(300);
        return true;
    }
    // The window as it stands: its pixels, texts and tree, the keyboard in
    // it, the Tab walk through it.
    void inspectCall(QWidget* layer, const QString& surface, const QString& picture) {
        checkSurface(root, layer, surface, picture);
        checkFirstField(layer, QApplication::focusWidget(), surface, picture);
        checkTab(root, layer, surface, picture);
    }
    // The in-call panels a control opens (the audio devices, the keypad):
    // each inspected, then closed by Escape, the keyboard back on the control.
    void checkCallPanels(QWidget* view, const QList<QWidget*>& openers) {
        int opened = 0;
        for (QWidget* control : openers) {
            if (!control || !control->isVisible() || !control->isEnabled() || !callView())
                continue;
            const QList<QWidget*> before = panelsIn(view);
            const QString name = testing::describe(control);
            const QRect stood = testing::visibleRect(control);
            control->setFocus(Qt::TabFocusReason);
            clickControl(control);
            QWidget* panel = nullptr;
            for (QWidget* p : panelsIn(view)) {
                if (!before.contains(p))
                    panel = p;
            }
            if (!panel)
                continue;
            const QString label = QStringLiteral("opened by ") + name;
            const QString picture = picturePath(QStringLiteral("_open%1").arg(++opened));
            QPointer<QWidget> watched(panel);
            // Once its devices have been read again: it builds its rows anew
            // when they come.
            for (int round = 0; round < 10 && watched; ++round) {
                const std::vector<QWidget*> before = testing::keyboardControls(panel);
                calm(200);
                if (watched && testing::keyboardControls(panel) == before)
                    break;
            }
            if (!watched) {
                callNote(callView(),
                         QStringLiteral("the call window went while the panel %1 was open").arg(label));
                return;
            }
            checkSurface(root, panel, label, picture);
            checkTab(root, panel, label, picture, qobject_cast<InCallDevicePicker*>(panel) != nullptr);
            QWidget* keyAt = QApplication::focusWidget();
            QTest::keyClick(keyAt ? keyAt : view, Qt::Key_Escape);
            if (!waitUntil([&] { return !watched || !watched->isVisible(); }, 1000)) {
                note(label, picture,
                     {{QStringLiteral("escape"), testing::describe(watched),
                       QStringLiteral("Escape does not close it")}});
                clickControl(control); // closed as it was opened
                continue;
            }
            calm();
            note(label, picture,
                 testing::focusAfterCloseRules(view, control, name, stood, QApplication::focusWidget()));
        }
    }
    static QList<QWidget*> panelsIn(QWidget* view) {
        QList<QWidget*> out;
        for (QWidget* w : view->findChildren<QWidget*>()) {
            if ((qobject_cast<InCallDevicePicker*>(w) || qobject_cast<InCallKeypad*>(w)) && w->isVisible() &&
                !testing::visibleRect(w).isEmpty())
                out << w;
        }
        return out;
    }
    // AN INCOMING CALL: the account rings the client while Phone stands,
    // its offer handed over as the stream hands it. The ring screen rises
    // over the page with the keyboard on Accept and is answered by key; a
    // call rung during another shows the second call's banner instead.
    QString ringClient() {
        const std::string id = account->ring();
        const Json call = account->state("incoming_calls").value(id, Json::object());
        // The device the account rings: the install that signed in last.
        const Json device = account->state("client_device");
        const Json data = {{"call_id", id},
                           {"sdp", call.value("sdp", "")},
                           {"caller_number", call.value("from", "")},
                           {"caller_name", call.value("name", "")},
                           {"device_id", device.is_string() ? device : Json("device-stand-in")},
                           {"ice_servers", Json::array()},
                           {"bridge_id", "bridge-" + id}};
        SSEEventDispatcher& stream = container->read(sseServiceProvider)->dispatcher();
        // The stream's owner, as a connected stream names it.
        stream.setStreamOwner(testing::run(container->read(authTokensProvider)->getUserId()));
        stream.dispatchEvent(QStringLiteral("webrtc_offer"), std::nullopt,
                             QByteArray::fromStdString(data.dump()));
        return QString::fromStdString(id);
    }
    // Tab (or Backtab) pressed until the keyboard is on target, as a user
    // reaches a control; false when it never comes there.
    bool tabTo(QWidget* target, bool backwards = false) {
        for (int i = 0; i < 30 && target; ++i) {
            if (QApplication::focusWidget() == target)
                return true;
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : root, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
            settle();
        }
        return target && QApplication::focusWidget() == target;
    }
    // A press by key on what holds the keyboard.
    void pressFocused(Qt::Key key = Qt::Key_Space) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : root, key);
        calm(150);
    }
    // The stream's handlers, as the signed-in frame installs them for a
    // stream it connects: the offer reaches the engine through them.
    void installStreamHandlers() {
        RootEventContext context;
        ProviderContainer* c = container.get();
        context.container = c;
        context.deviceId = [c] { return c->read(deviceIdManagerProvider)->getOrCreateDeviceId(); };
        context.go = [this](const QString& location) { router.go(location); };
        installRootEventCallbacks(*container->read(sseServiceProvider), context);
    }
    void checkIncomingCall() {
        using Incoming = CheckRoute::Incoming;
        const Incoming how = route().incoming;
        installStreamHandlers();
        if (how == Incoming::duringCall) {
            if (!placeCall() || !connectCall())
                return;
        } else {
            // The keyboard on the page's control where the user left it.
            caller = root->focusWidget();
            if (!caller || !userPage() || !userPage()->isAncestorOf(caller)) {
                const std::vector<QWidget*> controls = testing::keyboardControls(userPage());
                caller = controls.empty() ? nullptr : controls.front();
                if (caller)
                    caller->setFocus(Qt::TabFocusReason);
            }
            callerRect = caller ? testing::visibleRect(caller) : QRect();
            settle();
        }
        // The program's clock stands still from the ring on: the check's
        // quick clock would run out the ring, and the answered call's
        // reservation, which the account dates on its own clock. It goes on
        // as before once the case's checks end.
        clock.setAutoAdvance(false);
        const auto goOn = qScopeGuard([this] { clock.setAutoAdvance(true, 1000); });
        const QString id = ringClient();
        if (how == Incoming::duringCall) {
            checkSecondCall(id);
            return;
        }
        ActiveCallView* view = nullptr;
        if (!waitUntil(
                [&] {
                    view = qobject_cast<ActiveCallView*>(callView());
                    return view && view->acceptButton()->isVisible();
                },
                3000)) {
            callNote(callView(), QStringLiteral("rung, no ring screen shows"));
            return;
        }
        waitUntil([&] { return QApplication::focusWidget() == view->acceptButton(); }, 1000);
        calm(200);
        const QString picture = picturePath(QStringLiteral("_ring"));
        if (QApplication::focusWidget() != view->acceptButton())
            note(QStringLiteral("ring screen"), picture,
                 {{QStringLiteral("focus-on-open"), testing::describe(QApplication::focusWidget()),
                   QStringLiteral("has the keyboard as the ring screen rises, not Accept")}});
        if (how == Incoming::declined) {
            // Decline reached by key from Accept, then pressed.
            if (!tabTo(view->declineButton()) && !tabTo(view->declineButton(), true)) {
                note(QStringLiteral("ring screen"), picture,
                     {{QStringLiteral("tab-reach"), testing::describe(view->declineButton()),
                       QStringLiteral("the Tab key never reaches it from Accept")}});
                view->declineButton()->setFocus(Qt::TabFocusReason);
            }
            pressFocused();
            clock.setAutoAdvance(true, 1000);
            if (!waitUntil([&] { return callView() == nullptr && !voip()->hasActiveCall(); }, 3000)) {
                callNote(view->declineButton(), QStringLiteral("pressed, the ring screen stays"));
                return;
            }
            waitUntil([&] { return !requestsUnderWay(); }, 3000);
            calm(300);
            const QString after = picturePath();
            checkSurface(root, root, QStringLiteral("after the call"), after);
            note(QStringLiteral("after the call"), after,
                 testing::focusAfterCloseRules(userPage(), caller, testing::describe(caller), callerRect,
                                               QApplication::focusWidget()));
            return;
        }
        inspectCall(view, QStringLiteral("ring screen"), picture);
        if (QApplication::focusWidget() != view->acceptButton())
            view->acceptButton()->setFocus(Qt::TabFocusReason);
        pressFocused();
        if (connectCall()) {
            inspectCall(view, QStringLiteral("call"), picturePath());
            checkCallPanels(view, {view->audioButton(), view->keypadButton()});
        }
    }
    // The second call's banner over the connected call: what it shows, the
    // keyboard reaching its buttons, then End and accept pressed by key
    // ends the first call and connects the second in the call window.
    void checkSecondCall(const QString& id) {
        if (!waitUntil([&] { return SecondaryIncomingCallOverlay::current() != nullptr; }, 3000)) {
            callNote(callView(), QStringLiteral("a second call rung, no banner shows"));
            return;
        }
        SecondaryBannerCard* banner = SecondaryIncomingCallOverlay::current();
        waitUntil([&] { return banner->progress() >= 1.0; }, 2000);
        calm(300);
        const QString picture = picturePath(QStringLiteral("_second"));
        checkSurface(root, banner, QStringLiteral("second call"), picture);
        checkTab(root, banner, QStringLiteral("second call"), picture);
        QPushButton* endAndAccept = banner->endAndAcceptButton();
        if (!tabTo(endAndAccept)) {
            note(QStringLiteral("second call"), picture,
                 {{QStringLiteral("tab-reach"), testing::describe(endAndAccept),
                   QStringLiteral("the Tab key never reaches it from the call")}});
            endAndAccept->setFocus(Qt::TabFocusReason);
        }
        const std::shared_ptr<testing::FakePeer> first = media->lastPeer();
        pressFocused();
        if (!waitUntil(
                [&] {
                    return voip()->state().activeCallId == id && media->lastPeer() != first &&
                           media->lastPeer()->remote.has_value();
                },
                5000)) {
            callNote(endAndAccept, QStringLiteral("pressed, the second call is not answered"));
            return;
        }
        if (!connectCall())
            return;
        auto* view = qobject_cast<ActiveCallView*>(callView());
        if (!view) {
            callNote(callView(), QStringLiteral("the second call shows no call view"));
            return;
        }
        const QString after = picturePath();
        note(QStringLiteral("call"), after, testing::focusOnOpenRules(view, QApplication::focusWidget()));
        inspectCall(view, QStringLiteral("call"), after);
    }
    void checkCall() {
        using Call = CheckRoute::Call;
        const Call stage = route().call;
        if (route().incoming != CheckRoute::Incoming::none) {
            checkIncomingCall();
            return;
        }
        if (!placeCall())
            return;
        // The keyboard goes into the call window as it opens.
        note(QStringLiteral("call window opened"), picturePath(),
             testing::focusOnOpenRules(callView(), callFocusAtOpen));
        if (stage != Call::aiView)
            callEvent("call_ringing");
        if (stage == Call::ringing) {
            if (voip()->state().status != VoIPCallStatus::ringing)
                callNote(callView(), QStringLiteral("the call does not ring"));
            inspectCall(callView(), QStringLiteral("call"), picturePath());
            return;
        }
        if (!connectCall())
            return;
        auto* phone = qobject_cast<ActiveCallView*>(callView());
        if (stage == Call::aiView) {
            AiConversationView* ai = phone ? phone->aiConversationView() : nullptr;
            if (!ai || !ai->isVisible()) {
                callNote(callView(), QStringLiteral("the AI call shows no AI conversation view"));
                return;
            }
            inspectCall(ai, QStringLiteral("call"), picturePath());
            checkCallPanels(ai, {ai->controls().begin(), ai->controls().end()});
            return;
        }
        if (!phone) {
            callNote(callView(), QStringLiteral("the phone call shows no call view"));
            return;
        }
        if (stage == Call::connected) {
            inspectCall(phone, QStringLiteral("call"), picturePath());
            checkCallPanels(phone, {phone->audioButton(), phone->keypadButton()});
            return;
        }
        if (stage == Call::aiJoined) {
            InCallAIButton* ai = phone->aiButton();
            if (!ai || !ai->button() || !ai->QWidget::isVisible()) {
                callNote(phone, QStringLiteral("the connected call shows no in-call AI button"));
                return;
            }
            const std::string added = "/api/v1/me/calls/" + callId().toStdString() + "/ai/add";
            // The program's clock stands still while the service answers: the
            // check's quick clock would run out the AI's time to join first.
            clock.setAutoAdvance(false);
            ai->button()->setFocus(Qt::TabFocusReason);
            clickControl(ai->button());
            const bool asked =
                waitUntil([&] { return service.count("POST", added) == 1 && !requestsUnderWay(); }, 3000);
            if (asked) {
                // The account's "ai_added_to_call" and "call_phase_changed",
                // as the stream's handlers take them.
                auto joined = inVelquinProvider(callId()).notifier(*container);
                joined->onAIAdded(QStringLiteral("ai-") + callId());
                joined->onPhaseChanged(QStringLiteral("owner+ai"));
            }
            clock.setAutoAdvance(true, 1000);
            if (!asked) {
                callNote(ai, QStringLiteral("pressed, the AI is not asked in"));
                return;
            }
            if (!waitUntil([&] { return ai->mode() == AiControlMode::remove; }, 3000))
                callNote(ai, QStringLiteral("the AI joined, the control does not offer to take it out"));
            calm(300);
            inspectCall(phone, QStringLiteral("call"), picturePath());
            return;
        }
        // Ended: End call pressed; the window goes and the keyboard is back
        // on what placed the call.
        QWidget* end = phone->endButton();
        end->setFocus(Qt::TabFocusReason);
        clickControl(end);
        if (!waitUntil([&] { return callView() == nullptr && !voip()->hasActiveCall(); }, 3000)) {
            callNote(end, QStringLiteral("pressed, the call window stays"));
            return;
        }
        waitUntil([&] { return !requestsUnderWay(); }, 3000);
        calm(300);
        const QString picture = picturePath();
        checkSurface(root, root, QStringLiteral("after the call"), picture);
        note(QStringLiteral("after the call"), picture,
             testing::focusAfterCloseRules(userPage(), caller, testing::describe(caller), callerRect,
                                           QApplication::focusWidget()));
    }
    std::shared_ptr<testing::FakeMediaEngine> media = std::make_shared<testing::FakeMediaEngine>();
    // What placed the call, where it stood, and where the keyboard went as
    // the call window opened.
    QPointer<QWidget> caller;
    QRect callerRect;
    QPointer<QWidget> callFocusAtOpen;

    static bool tracing() { return qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_TRACE") == 1; }
    void lap(const char* what) {
        if (tracing())
            qInfo().noquote() << what << timer.restart() << "ms";
    }
    QElapsedTimer timer;
    static constexpr int kTimeOutMs = 400;
    static constexpr int kMaxOpenedPerPage = 12;
    static constexpr int kPressingMs = 3500;
    static constexpr int kPressingInsideMs = 1500;
    // How long a page outside the loaded state stands before its missing opener counts as gone.
    static constexpr int kOpenerGoneMs = 400;
    // The test command's time for the closings and failures of each page.
    static constexpr int kClosingsMs = 2000;
    static constexpr int kMaxClosingsPerSurface = 8;
    // The pages of a list read out of view, from its top.
    static constexpr int kMaxListPages = 12;
    // How long a press's reads may take before what it opens is looked for.
    static constexpr int kPressReadsMs = 5000;
    // The least inner space a sheet's or card's texts keep from its sides.
    static constexpr int kMinInset = 12;
    std::unique_ptr<fake::StandInAccount> account;
    std::unique_ptr<testing::CatalogueTexts> catalogue;
    LinkSink links;
    QString openedAt;
    // How the page was reached: "push" or "go".
    QString reachedBy;
    QString leftTo;
    QPointer<QWidget> focusAtOpen;
    // The control the opener pressed last, where it stood.
    QPointer<QWidget> sheetOpener;
    QRect sheetOpenerRect;
    // Where the opener's last press was made.
    QString pressedOn;
    bool statePlayed = false;
    // A press closed the platform's file chooser it opened.
    bool closedPlatformWindow = false;
    // The last press opened a popup (a menu, a drop-down's list).
    bool poppedUp = false;
    int closingPictures = 0;
    // Reads the stand-in answers late while the closings are pressed.
    struct LateRead {
        std::string path;
        int ms = 0;
    };
    std::vector<LateRead> lateReads;
    // Surfaces closed with the keyboard then measured.
    int closingsChecked = 0;
    struct Seen {
        QString surface;
        QString picture;
        Finding finding;
    };
    std::vector<Seen> findings;
    // The switches already found with their knob at the wrong side.
    QSet<QString> switchFaults;
    // The switches as checkSwitchesAfter last read them.
    QString switchesRead;
    std::unique_ptr<testing::StrayWindowWatch> strayWindows;
    std::vector<std::pair<QString, QImage>> pictures;
};

TEST_P(ScreenCheck, WhatTheUserGets) {
    timer.start();
    catalogue = std::make_unique<testing::CatalogueTexts>(QString::fromStdString(sourceDir()), tag());
    catalogue->setAccountTexts(testing::accountTexts(*account));
    lap("catalogue");
    strayWindows = std::make_unique<testing::StrayWindowWatch>([this] { return root; });
    ASSERT_NO_FATAL_FAILURE(open());
    lap("open");
    if (route().call != CheckRoute::Call::none) {
        checkCall();
        lap("call");
        report();
        return;
    }
    if (route().sheet && router.currentLocation() == route().from) {
        if (QWidget* sheet = surfaceOver(nullptr)) {
            checkSheet(sheet);
            report();
            return;
        }
    }
    const QString picture = picturePath();
    QWidget* layer = view()->currentModal() ? view()->currentModal() : root;
    checkSurface(root, layer, QStringLiteral("page"), picture);
    lap("surface");
    // Where the keyboard is once the page's reads have ended: a page that
    // had no control at first hands it on when its controls come.
    checkFirstField(view()->currentModal() ? layer : userPage(), root->focusWidget(), QStringLiteral("page"),
                    picture, !view()->currentModal());
    checkFocusAfterFailure();
    checkLoadingEnded(layer);
    checkTab(root, layer, QStringLiteral("page"), picture);
    lap("tab");
    checkReload();
    checkWhatControlsOpen();
    lap("controls");
    if (!exploresControls() || reopenAsAtFirst())
        checkEscape(reachedBy);
    checkEscapeWhenReachedByGo();
    lap("escape");
    checkNoticePlacement();
    // Last of the page's looks: the page is built anew in the other
    // language, which the looks before must not meet.
    checkLanguageChange();
    lap("language");
    // The test command closes with changes failing; the script also with
    // changes answered.
    if (param().state == ScreenState::failed ||
        (param().state == ScreenState::empty &&
         qEnvironmentVariableIntValue("VELQUIN_SCREEN_CHECK_ALL") == 1))
        checkClosings(param().state == ScreenState::failed);
    lap("closings");
    report();
    lap("report");
}

INSTANTIATE_TEST_SUITE_P(Routes, ScreenCheck, ::testing::ValuesIn(screenCases()), caseName);

// A template's sheet opens only once the account's readiness has been read.
// Read late, each sheet is still taken for its own row's: every row's sheet
// is closed each way it closes, the keyboard back on that row each time.
class ScreenCheckLateReads : public ScreenCheck {};

TEST_P(ScreenCheckLateReads, ASheetThatOpensAfterAReadIsItsOwnRowsSheet) {
    catalogue = std::make_unique<testing::CatalogueTexts>(QString::fromStdString(sourceDir()), tag());
    catalogue->setAccountTexts(testing::accountTexts(*account));
    strayWindows = std::make_unique<testing::StrayWindowWatch>([this] { return root; });
    ASSERT_NO_FATAL_FAILURE(open());
    lateReads = {{"/me/workflows/readiness", 400}};
    {
        // Every row and every way, as the script presses them.
        const QByteArray was = qgetenv("VELQUIN_SCREEN_CHECK_ALL");
        qputenv("VELQUIN_SCREEN_CHECK_ALL", "1");
        const auto restore = qScopeGuard([&] {
            if (was.isNull())
                qunsetenv("VELQUIN_SCREEN_CHECK_ALL");
            else
                qputenv("VELQUIN_SCREEN_CHECK_ALL", was);
        });
        checkClosings(false);
    }
    // Three rows, each sheet closed by its close button and by Cancel (its
    // create leaves for the new receptionist).
    EXPECT_GE(closingsChecked, 6);
    report();
}

INSTANTIATE_TEST_SUITE_P(
    LateReads, ScreenCheckLateReads, ::testing::ValuesIn([] {
        const auto& rows = testing::checkRoutes();
        const auto at = std::find_if(rows.begin(), rows.end(), [](const CheckRoute& r) {
            return r.location == QLatin1String("/inbound-agent-templates");
        });
        return std::vector<ScreenCase>{{static_cast<size_t>(at - rows.begin()), ScreenState::empty}};
    }()),
    caseName);

// A route added to the table is a route the check opens, and a route gone
// from it is no longer opened (it would show only the router's error page).
TEST(ScreenCheckRoutes, EveryRowOfTheRouteTableIsOpenedAndNothingElse) {
    const auto& checked = testing::checkRoutes();
    const auto& table = routeTable();
    QStringList missing;
    for (const RouteDefinition& row : table) {
        const bool opened = std::any_of(checked.begin(), checked.end(),
                                        [&](const CheckRoute& r) { return r.pattern == row.pattern; });
        if (!opened && !testing::routesWithoutAPage().contains(row.pattern))
            missing << row.pattern;
    }
    EXPECT_EQ(missing, QStringList{});
    QStringList stale;
    for (const CheckRoute& r : checked) {
        if (std::none_of(table.begin(), table.end(),
                         [&](const RouteDefinition& row) { return row.pattern == r.pattern; }))
            stale << r.pattern;
    }
    EXPECT_EQ(stale, QStringList{});
}

// The pairwise cover: every route and every state meets each theme,
// language and size at least once.
TEST(ScreenCheckRoutes, ThePairwiseCasesMeetEveryThemeLanguageAndSize) {
    std::set<std::tuple<int, int, int>> seen; // (kind, value, what): kind 0 route, 1 state
    // The call window's stages meet them together, as one route.
    const auto& rows = testing::checkRoutes();
    const auto routeKey = [&](size_t r) {
        return rows[r].call == CheckRoute::Call::none ? static_cast<int>(r) : -1;
    };
    std::set<int> routes;
    for (size_t r = 0; r < rows.size(); ++r)
        routes.insert(routeKey(r));
    for (const ScreenCase& c : screenCases()) {
        for (int kind = 0; kind < 2; ++kind) {
            const int value = kind == 0 ? routeKey(c.route) : static_cast<int>(c.state);
            seen.insert({kind, value, c.dark ? 1 : 0});
            seen.insert({kind, value, 2 + c.language});
            seen.insert({kind, value, 2 + static_cast<int>(checkLanguages().size()) + c.size});
        }
    }
    EXPECT_EQ(seen.size(), (routes.size() + 5) * (4 + checkLanguages().size()));
}

} // namespace
} // namespace velquin

#include "screen_check_test.moc"
