/*
 * SetUp() clears the process-wide session flag, gate and router; a test then scripts the service's
 * answers, hands a screen to mount() and drives it with key and mouse events. Answers arrive
 * through the event loop, so a test has to wait with waitFor() or settle() before it looks at
 * path(), notices() or labelsOf(). The fixture and the container share the two stores, which lets
 * a test read what a flow stored. TearDown() deletes the screen while the container it reads still
 * exists.
 */
#pragma once

// A sign-in screen in a themed window against the stand-in service: the
// screen reads this fixture's providers; the router is the application's.

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/utils/clock.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/auth_action_button.h"
#include "features/auth/auth_text_blocks.h"
#include "features/auth/signup_form_parts.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::signup_testing {

using fake::FakeService;
using fake::ScriptedResponse;
using Json = nlohmann::json;

// Both tokens are derived from the user, so a stored token tells whose sign-in produced it: for
// "u1" they are "acc-u1" and "ref-u1".
inline Json tokenAnswer(const std::string& user, const std::string& scope = "full") {
    return {{"access_token", "acc-" + user},
            {"refresh_token", "ref-" + user},
            {"user_id", user},
            {"expires_in", 900},
            {"scope", scope}};
}

// Preferences that remember every value ever written, to show what a flow kept.
class RecordingPreferences final : public PreferencesStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    bool contains(const QString& key) const override { return values_.contains(key); }
    void setValue(const QString& key, const QVariant& value) override {
        values_.insert(key, value);
        // Unlike values_, this list never shrinks, so a value that was later overwritten or
        // removed still counts in neverHeld().
        written_ << key + QLatin1Char('=') + value.toString();
    }
    void remove(const QString& key) override { values_.remove(key); }
    // True when no value ever written contained the text.
    bool neverHeld(const QString& text) const {
        // The search covers the whole key=value entry, so a text that occurs in a key counts as
        // held, too.
        for (const QString& entry : written_) {
            if (entry.contains(text)) {
                return false;
            }
        }
        return true;
    }

private:
    QHash<QString, QVariant> values_;
    QStringList written_;
};

class SignInScreenTest : public ::testing::Test {
protected:
    FakeService service;
    ManualClock clock;
    // Declared after clock, so it is destroyed first and the override never refers to a dead
    // clock.
    ScopedClockOverride clockOverride{clock};
    std::shared_ptr<RecordingPreferences> prefs = std::make_shared<RecordingPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    // Must stay below service, prefs and secure: members are initialised in declaration order, and
    // makeContainer() reads all three.
    std::unique_ptr<ProviderContainer> container = makeContainer(service.apiBase());
    kit_testing::KitWindow kit{Brightness::light, Qt::LeftToRight, 1000};

    // A test can call this again for a second container over the same two stores, for example with
    // another base address. The extra overrides go behind the three standard ones.
    std::unique_ptr<ProviderContainer> makeContainer(const std::string& apiBase,
                                                     std::vector<ProviderOverride> extra = {}) {
        std::vector<ProviderOverride> overrides{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(apiBase)),
            preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)};
        for (ProviderOverride& o : extra) {
            overrides.push_back(std::move(o));
        }
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        // These objects outlive a single test, so what an earlier one left in them would otherwise
        // steer this one.
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        AppRouter::instance().resetForTests();
        // A profile with nothing but an id, so a flow that goes on to read it gets an answer
        // without the test scripting one.
        service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"id", "u1"}}));
        // Constructing the layout with the window as parent also installs it, which is how mount()
        // can fetch it through layout().
        new QVBoxLayout(&kit.window);
        kit.window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        // screen_ is a QPointer: if the screen was already destroyed, it is null here and the
        // delete does nothing.
        delete screen_;
        clock.advance(60000); // every notice has lived its time
        // Deletions asked for with deleteLater() wait for the event loop; sending them now
        // destroys those widgets before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppRouter::instance().resetForTests();
    }

    // Shows the screen at the location, as the router would have placed it.
    template <typename S> S* mount(S* screen, const QString& location, const QVariant& extra = QVariant()) {
        // The screen was constructed before this call, so its constructor still saw the previous
        // location; whatever it reads from here on sees this one.
        AppRouter::instance().setCurrent(location, location, extra);
        screen->setContainer(container.get());
        kit.window.layout()->addWidget(screen);
        // Focus, Enter and Escape need the window active, as a user's is.
        kit.window.setAttribute(Qt::WA_DontShowOnScreen, false);
        kit.show();
        kit.window.activateWindow();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function has to return the screen.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&kit.window));
        screen_ = screen;
        return screen;
    }

    AuthService& auth() { return *container->read(authServiceProvider); }
    static QString path() { return AppRouter::instance().currentPath(); }
    static QVariant extra() { return AppRouter::instance().currentExtra(); }

    static void type(QWidget* field, const QString& text) { QTest::keyClicks(field, text); }
    static void press(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    static bool waitFor(const std::function<bool()>& pred) { return testing::waitUntil(pred); }
    // Lets every answer in flight arrive (the stand-in answers at once).
    static void settle(int ms = 150) {
        // Measures real time, not the fixture's manual clock, and always spends all of it. It
        // suits checks that nothing more happens; where there is a state to wait for, waitFor()
        // ends sooner.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    static QStringList notices() {
        QStringList out;
        QList<QWidget*> shown = AppNotificationOverlay::toasts();
        if (QWidget* bar = AppNotificationOverlay::currentBar()) {
            shown << bar;
        }
        for (QWidget* notice : shown) {
            // Each label gives its own entry, so a notice with a title and a text appears as two.
            // Toasts come first, the bar last.
            for (QLabel* label : notice->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    out << label->text();
                }
            }
        }
        return out;
    }

    // The texts of the labels inside w (plain and self-eliding), in tree order.
    static QStringList labelsOf(const QWidget* w) {
        QStringList out;
        // Asks for all widgets and sorts out the two label classes itself, because two separate
        // searches would lose the common order. Hidden labels are included.
        for (QWidget* child : w->findChildren<QWidget*>()) {
            QString text;
            if (auto* label = qobject_cast<QLabel*>(child)) {
                text = label->text();
            } else if (auto* elided = qobject_cast<ElidedLabel*>(child)) {
                text = elided->text();
            }
            if (!text.isEmpty()) {
                out << text;
            }
        }
        return out;
    }

    // Where the controls stand in the window (x, y).
    std::vector<std::pair<int, int>> placesOf(const std::vector<QWidget*>& controls) {
        // Lets pending layout requests run first; otherwise the positions could still be those
        // from before the last change.
        QApplication::processEvents();
        std::vector<std::pair<int, int>> out;
        for (QWidget* w : controls) {
            const QPoint at = w->mapTo(&kit.window, QPoint(0, 0));
            out.emplace_back(at.x(), at.y());
        }
        return out;
    }
    // Presses Tab from the focused control on until last has the focus;
    // after each press the watched controls must stand where they stood.
    void expectTabKeepsPlaces(QWidget* last, const std::vector<QWidget*>& watched, const std::string& what) {
        // Qt sets this attribute itself once Tab moves the focus. Set before start is measured, it
        // cannot be the cause of a difference after the first press.
        kit.window.setAttribute(Qt::WA_KeyboardFocusChange, true);
        const auto start = placesOf(watched);
        // Needs a focused control to begin with, since the key is sent to it. The limit of 20
        // presses ends the loop when last is not in the Tab chain.
        for (int press = 0; press < 20 && QApplication::focusWidget() != last; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* now = QApplication::focusWidget();
            // Compared after each press and not just at the end, so the message names the control
            // whose focus moved something.
            EXPECT_EQ(placesOf(watched), start)
                << what << ", focus on " << (now ? now->objectName().toStdString() : "nothing");
        }
        EXPECT_EQ(QApplication::focusWidget(), last) << what << ": not reached by Tab";
    }

    const AppLocalizations& en() const { return kit.catalogue; }

private:
    QPointer<QWidget> screen_;
};

} // namespace velquin::signup_testing
