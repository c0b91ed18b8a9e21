// The "You" page as the program assembles it: reached from the signed-in
// frame's You destination and the rail's edit control, at both widths.
#include "main/app_assembly.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/media/camera_still.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/elided_label.h"
#include "features/build/workflow_return_banner.h"
#include "features/build/workflow_setup_flow.h"
#include "features/numbers/number_order_test_support.h"
#include "features/numbers/number_requirements_screen.h"
#include "features/numbers/select_number_screen.h"
#include "features/profile/edit_profile_sheet.h"
#include "features/profile/profile_header.h"
#include "features/profile/profile_screen.h"
#include "features/profile/profile_tabs.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// The fixture scripts what the service answers to the You page's reads and leaves mounting to each
// test, because the window width and the extra answers differ. A test that needs other data
// registers the same route again before mount(), as the numbers tab test does with
// /api/v1/me/numbers, and then expects to see the later answer.
class ProfileAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        // service is inherited, so the base class is set up before any answer is added to it.
        SignedInAssemblyTest::SetUp();
        // Two numbers are marked default at once, one for SPEAK_WITH_AI and one for RECORDING,
        // while the second SPEAK_WITH_AI number is not. In this data a default belongs to a type,
        // not to the whole list.
        service.on(
            "GET", "/api/v1/me/ai-numbers",
            ScriptedResponse::json(
                200,
                {{"numbers",
                  {{{"country", "US"},
                    {"number", "+15550100"},
                    {"type", "SPEAK_WITH_AI"},
                    {"is_default", true}},
                   {{"country", "DE"}, {"number", "+493012345"}, {"type", "RECORDING"}, {"is_default", true}},
                   {{"country", "FR"},
                    {"number", "+33123456"},
                    {"type", "SPEAK_WITH_AI"},
                    {"is_default", false}}}}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        Json items = Json::array();
        // Both kinds take turns: h0, h2 and h4 are sms_inbound, h1, h3 and h5 are ai_talk. The
        // credits run from 1 to 6, so no two rows are alike.
        for (int i = 0; i < 6; ++i) {
            items.push_back({{"id", "h" + std::to_string(i)},
                             {"conversation_type", i % 2 ? "ai_talk" : "sms_inbound"},
                             {"Description", "Conversation " + std::to_string(i)},
                             {"credits_charged", i + 1},
                             {"CreatedAt", "2026-01-05T10:00:00Z"}});
        }
        service.on("GET", "/api/v1/me/history",
                   ScriptedResponse::json(200, {{"items", items}, {"nextCursor", ""}}));
        // The code is sent as text; as a number, 042917 would lose its leading zero.
        service.on("GET", "/api/v1/me/daily-code",
                   ScriptedResponse::json(200, {{"has_secret", true}, {"daily_code", "042917"}}));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
    }
    // Picks the visible page out of however many the tree holds. It gives null while none is
    // visible, so callers ask inside waitUntil and test the result. Call it afresh after a
    // navigation, a resize or a language change, as a pointer kept from before may name a page
    // that is no longer shown.
    ProfileScreen* profile() const {
        for (ProfileScreen* s : root->findChildren<ProfileScreen*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
};

TEST_F(ProfileAssemblyTest, TheYouDestinationOfTheRailOpensThePage) {
    mount({1280, 800});
    auto* rail = root->findChild<GlassNavigationRail*>();
    ASSERT_NE(rail, nullptr);
    RailEntry* you = rail->entry(QStringLiteral("nav.you"));
    ASSERT_NE(you, nullptr);
    QTest::mouseClick(you, Qt::LeftButton);
    // The route and the page are awaited together: the path can change before the page is on
    // screen, and the lines below need the page itself.
    ASSERT_TRUE(
        waitUntil([&] { return router.currentPath() == QLatin1String("/profile") && profile(); }, 20000))
        << router.currentLocation().toStdString();
    ProfileScreen* page = profile();
    // The header is null until the profile has been read, so the name can be checked only after
    // this wait.
    ASSERT_TRUE(waitUntil([&] { return page->userHeader() != nullptr; }));
    EXPECT_EQ(page->userHeader()->nameLabel()->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_FALSE(page->isCompact());
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("profile.overview")), nullptr);
    shot(QStringLiteral("profile-1280-light"));

    // The rail's plan entry moves the page to its plan.
    RailEntry* plan = rail->entry(QStringLiteral("nav.profile.plan"));
    ASSERT_NE(plan, nullptr);
    QTest::mouseClick(plan, Qt::LeftButton);
    // In the wide layout sub-page 0 is the overview and 1 is the plan. The index shows that the
    // click arrived; the wait for billing.plan_tab then shows that the plan was really built.
    ASSERT_TRUE(waitUntil([&] { return profile() && profile()->wideSubPage() == 1; }));
    ASSERT_TRUE(waitUntil(
        [&] { return profile()->findChild<QWidget*>(QStringLiteral("billing.plan_tab")) != nullptr; }));

    // The rail's edit control opens the profile's own editor.
    RailEntry* edit = rail->entry(QStringLiteral("rail.editProfile"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->findChild<EditProfileSheet*>() != nullptr; }));
    // An editor found in the tree need not be on screen yet, so its visibility gets a wait of its
    // own.
    EXPECT_TRUE(waitUntil([&] { return root->findChild<EditProfileSheet*>()->isVisible(); }));
}

// The page shown is the one the rail marks, however the rail's two entries
// are used (first reached straight from another destination), and a sub-page
// seen before comes back as it was, not rebuilt empty.
TEST_F(ProfileAssemblyTest, TheRailsOverviewAndPlanAlwaysShowTheirOwnPage) {
    mount({1280, 800});
    auto* rail = root->findChild<GlassNavigationRail*>();
    ASSERT_NE(rail, nullptr);
    RailEntry* plan = rail->entry(QStringLiteral("nav.profile.plan"));
    RailEntry* overview = rail->entry(QStringLiteral("nav.profile.overview"));
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(overview, nullptr);
    // Looks the page and the part up again on each call, so it stays right when the page is
    // replaced. A missing page, a missing part and a hidden part all count as not shown.
    const auto shows = [&](const char* name) {
        ProfileScreen* page = profile();
        if (!page)
            return false;
        auto* part = page->findChild<QWidget*>(QString::fromLatin1(name));
        return part && part->isVisible();
    };
    ASSERT_TRUE(waitUntil([&] { return plan->isVisible(); }));
    QTest::mouseClick(plan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return router.currentPath() == QLatin1String("/profile") && shows("billing.plan_tab"); },
        20000))
        << router.currentLocation().toStdString();
    // Once the profile is read: the plan as drawn for it, not its placeholder.
    ASSERT_TRUE(waitUntil([&] { return profile()->userHeader() != nullptr && shows("billing.plan_tab"); }));
    settle();
    // A QPointer turns null when its widget is destroyed. A plan that was thrown away and rebuilt
    // therefore fails the check in the loop, where a plain pointer would dangle.
    QPointer<QWidget> planTab;
    // Several widgets can carry this name, the placeholder among them, so the visible one is the
    // one remembered.
    for (QWidget* w : profile()->findChildren<QWidget*>(QStringLiteral("billing.plan_tab"))) {
        if (w->isVisible())
            planTab = w;
    }
    // In the second round both sub-pages have already been left and reopened once, which tests the
    // way back to each of them and not just the first switch.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(overview, Qt::LeftButton);
        // The rail's mark and the page are separate states, and the test is about their agreement,
        // so both must hold in the same look.
        ASSERT_TRUE(waitUntil([&] { return overview->isSelected() && shows("profile.overview"); }))
            << "the rail marks " << (overview->isSelected() ? "Overview" : "Plan");
        EXPECT_EQ(profile()->wideSubPage(), 0);
        EXPECT_FALSE(shows("billing.plan_tab"));

        QTest::mouseClick(plan, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return plan->isSelected(); }));
        // At once, before any answer: the plan as it was left.
        QApplication::processEvents();
        // There is no waiting here on purpose of the check: one pass of pending events is all the
        // page gets. The remembered widget itself must be visible again, since a new one with the
        // same name would satisfy shows() but not this line.
        EXPECT_TRUE(planTab && planTab->isVisible()) << "the plan was built again";
        ASSERT_TRUE(waitUntil([&] { return shows("billing.plan_tab"); }));
        EXPECT_EQ(profile()->wideSubPage(), 1);
        EXPECT_FALSE(shows("profile.overview"));
    }
}

// A camera that gives one picture.
class OnePictureCamera final : public CameraStill {
public:
    // The picture is 800 by 600, larger than what is finally uploaded, so the test below can see
    // that it was scaled. Nothing is awaited, so the task is complete as soon as it is called.
    QCoro::Task<QImage> take() override {
        QImage picture(800, 600, QImage::Format_RGB32);
        picture.fill(QColor(30, 120, 200));
        co_return picture;
    }
};

TEST_F(ProfileAssemblyTest, TheRailsEditorRenamesTheUserAndTakesAPhoto) {
    service.on("POST", "/api/v1/me/profile", ScriptedResponse::json(200, Json::object()));
    service.on("POST", "/api/v1/me/profile/avatar", ScriptedResponse::json(200, Json::object()));
    service.on("GET", "/api/v1/auth/identities",
               ScriptedResponse::json(200, {{"email_change_available", false}}));
    // The factory is shared by the whole process and not part of the fixture, so it is set before
    // the window is mounted and must be put back afterwards.
    setCameraStillFactory([] { return std::make_unique<OnePictureCamera>(); });
    // A shared_ptr built with a deleter runs it even for a null pointer. The factory is thus reset
    // however the test ends, including the early return of a failed ASSERT.
    const std::shared_ptr<void> restore(nullptr, [](void*) { setCameraStillFactory({}); });
    mount({1280, 800});
    auto* rail = root->findChild<GlassNavigationRail*>();
    ASSERT_NE(rail, nullptr);
    // The user's row shows once the profile is read; the editor starts from it.
    ASSERT_TRUE(waitUntil([&] { return rail->userRow() && rail->userRow()->isVisible(); }, 20000));
    RailEntry* edit = rail->entry(QStringLiteral("rail.editProfile"));
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    EditProfileSheet* sheet = nullptr;
    // The sheet can be visible before it has its name field, so all three conditions are awaited
    // before the field is used.
    ASSERT_TRUE(waitUntil([&] {
        sheet = root->findChild<EditProfileSheet*>();
        return sheet && sheet->isVisible() && sheet->nameField();
    }));

    QLineEdit* name = sheet->nameField()->lineEdit();
    // Typing waits until the stored name has been filled in, so that there is text for selectAll()
    // to select.
    ASSERT_TRUE(waitUntil([&] { return !name->text().isEmpty(); }));
    // With the old name selected, the first key replaces it. Without this the field would hold the
    // old name and the new one together.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Ada King"));
    ASSERT_TRUE(waitUntil([&] { return sheet->saveButton()->isEnabled(); }));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/profile") == 1; }));
    // The whole body is compared, so a rename that also sent other profile fields would fail here.
    EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").at(0).json(), Json({{"full_name", "Ada King"}}));

    // A saved rename closes the editor.
    ASSERT_TRUE(waitUntil([&] {
        // A closed sheet may stay in the tree for a while before it is deleted, so hidden counts
        // as closed too.
        auto* open = root->findChild<EditProfileSheet*>();
        return !open || !open->isVisible();
    }));

    // The photo, from the editor opened again: its change control, then Take photo.
    edit = rail->entry(QStringLiteral("rail.editProfile"));
    ASSERT_NE(edit, nullptr);
    // The click must not come while the first editor or another modal is still up, as it would not
    // reach the rail.
    ASSERT_TRUE(waitUntil([&] { return edit->isVisible() && edit->isEnabled() && !modal(); }));
    QTest::mouseClick(edit, Qt::LeftButton);
    sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = root->findChild<EditProfileSheet*>();
        return sheet && sheet->isVisible();
    }));
    auto* change = sheet->findChild<QPushButton*>(QStringLiteral("profile.edit.change_photo"));
    ASSERT_NE(change, nullptr);
    QTest::mouseClick(change, Qt::LeftButton);
    AppListTile* takePhoto = nullptr;
    // The photo choices are searched from the root, because they are not assumed to be children of
    // the editor sheet.
    ASSERT_TRUE(waitUntil([&] {
        takePhoto = root->findChild<AppListTile*>(QStringLiteral("profile.avatar.camera"));
        return takePhoto && takePhoto->isVisible();
    }));
    QTest::mouseClick(takePhoto, Qt::LeftButton, {}, takePhoto->rect().center());
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/profile/avatar") == 1; }));
    // The request is copied, since the iterator on the next line points into its fileParts and
    // needs them to stay alive.
    const fake::RecordedRequest sent = service.requests("POST", "/api/v1/me/profile/avatar").at(0);
    const auto file = sent.fileParts.find("file");
    ASSERT_NE(file, sent.fileParts.end());
    // The format is named, so data that is not a JPEG gives a null image, and its size of 0 by 0
    // fails the check.
    const QImage photo = QImage::fromData(QByteArray::fromStdString(file->second), "JPEG");
    // The longer side becomes 512 and the shape is kept: 800 to 512 is a factor of 0.64, and 600
    // times 0.64 is 384.
    EXPECT_EQ(photo.size(), QSize(512, 384));
}

TEST_F(ProfileAssemblyTest, ADeepLinkOpensTheCompactTabAndThePageSpeaksEachLanguage) {
    mount({390, 800});
    // The start page lands on Build first; only then does the user move on.
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }, 20000))
        << router.currentLocation().toStdString();
    router.go(QStringLiteral("/profile?tab=3"));
    // The first visit builds the page and reads its data: a busy machine takes a while.
    ASSERT_TRUE(waitUntil([&] { return profile() && profile()->userHeader(); }, 20000))
        << router.currentLocation().toStdString();
    ProfileScreen* page = profile();
    EXPECT_TRUE(page->isCompact());
    // The tab is awaited apart from the page, because the link's tab=3 may be applied after the
    // page has been built.
    ASSERT_TRUE(waitUntil([&] { return page->selectedTab() == 3; }));
    shot(QStringLiteral("profile-390-history"));
    page->goToTab(0);
    settle();
    shot(QStringLiteral("profile-390-light"));
    // Nothing sets the theme back in this test, so the pictures of the languages below are taken
    // in dark as well.
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    settle();
    shot(QStringLiteral("profile-390-dark"));
    // Arabic has to stay last: the check after the loop expects the right-to-left direction that
    // the final language leaves behind.
    for (const char* tag : {"de", "ar"}) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        ASSERT_TRUE(waitUntil([&] { return profile() && profile()->userHeader(); }));
        settle();
        shot(QStringLiteral("profile-390-") + QString::fromLatin1(tag));
        // Each language is drawn wide and then brought back to 390, so the next one starts from
        // the compact page again.
        root->resize(1280, 800);
        ASSERT_TRUE(waitUntil([&] { return profile() && !profile()->isCompact(); }));
        shot(QStringLiteral("profile-1280-") + QString::fromLatin1(tag));
        root->resize(390, 800);
        ASSERT_TRUE(waitUntil([&] { return profile() && profile()->isCompact(); }));
    }
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    // Back to English for the tests after this one.
    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("en"), {}, {}});
    // The layout direction belongs to the application and outlives this window, so the test ends
    // only once it has really turned back.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::layoutDirection() == Qt::LeftToRight; }));
}

TEST_F(ProfileAssemblyTest, TheNumbersTabListsTheNumbersAndLeadsToGetANumber) {
    // This takes the place of the empty list from SetUp; without a registered number there would
    // be no row to wait for.
    service.on("GET", "/api/v1/me/numbers",
               ScriptedResponse::json(
                   200, {{"user_id", "u1"},
                         {"did_limit", 1},
                         {"registered_numbers",
                          {{{"label", "Mobile"}, {"number", "+15550100123"}, {"status", "verified"}}}}}));
    mount({390, 800});
    // The start page lands on Build first; only then does the user move on.
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }, 20000))
        << router.currentLocation().toStdString();
    router.go(QStringLiteral("/profile?tab=2"));
    ASSERT_TRUE(waitUntil(
        [&] { return profile() && profile()->findChild<QWidget*>(QStringLiteral("numbers.row")) != nullptr; },
        20000));
    // The real rows must have replaced the placeholder, not joined it.
    EXPECT_EQ(profile()->findChild<QWidget*>(QStringLiteral("profile.numbers.placeholder")), nullptr);
    auto* rent = profile()->findChild<AppListTile*>(QStringLiteral("numbers.rent"));
    ASSERT_NE(rent, nullptr);
    QTest::mouseClick(rent, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return root->findChild<SelectNumberScreen*>() != nullptr; }));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/profile/select-number"));
}

// The assembled client rents a number: search, "Get", the confirmation, a
// pending first answer held in the panel, the check and the acknowledgement,
// with one purchase under one key.
TEST_F(ProfileAssemblyTest, GetANumberRentsOneFromTheServiceUnderOneKey) {
    const std::string phone = "+15105550123";
    testing::serveEmptyNumberAccount(service);
    testing::serveNumberSearch(service, phone);
    // The order service: its first answer is pending, the later ones acquired.
    testing::NumberOrderStandIn orders(phone, true);
    service.onUnmatched([&](const fake::RecordedRequest& r) { return orders.answer(r); });
    mount({1280, 800});
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }, 20000))
        << router.currentLocation().toStdString();
    router.go(QStringLiteral("/profile/select-number"));
    // Several buttons can share a name, such as one "Get" for each result, and some may be hidden
    // or disabled. The first one a user could press is taken.
    auto button = [&](const char* name) -> QPushButton* {
        for (QPushButton* b : root->findChildren<QPushButton*>(QString::fromLatin1(name))) {
            if (b->isVisible() && b->isEnabled())
                return b;
        }
        return nullptr;
    };
    // The button is looked up until it can be pressed, which makes each press wait for the step
    // before it to finish. The name goes into the failure message, so a stalled purchase tells
    // where it stopped.
    auto press = [&](const char* name) {
        QPushButton* b = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (b = button(name)) != nullptr; }, 20000)) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    };
    press("numbers.search");
    press("numbers.result.get");
    press("appDialogConfirm");
    // The pending answer has to be seen before the check is pressed; this proves that the panel
    // held the order and did not pass over it.
    ASSERT_TRUE(waitUntil([&] {
        auto* status = root->findChild<ElidedLabel*>(QStringLiteral("numbers.order_panel.status"));
        return status && status->isVisible() &&
               status->text() == QStringLiteral("Order pending. The number isn’t ready yet.");
    }));
    press("numbers.order_panel.check");
    press("numbers.order_panel.acknowledge");
    ASSERT_TRUE(waitUntil([&] {
        return router.currentLocation() == QStringLiteral("/onboarding/voice-recognition");
    })) << router.currentLocation().toStdString();
    std::set<std::string> keys;
    // rfind with position 0 is a starts-with test, so it takes in the order itself and any request
    // below its path. A request without the header adds an entry of its own, so the set would grow
    // to two and fail the test.
    for (const fake::RecordedRequest& r : service.requests()) {
        if (r.path.rfind("/api/v1/me/numbers/order", 0) == 0)
            keys.insert(r.header("idempotency-key").value_or(""));
    }
    // The check must ask about the existing order: a second POST would mean a second purchase,
    // even under the same key.
    EXPECT_EQ(service.count("POST", "/api/v1/me/numbers/order"), 1);
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(ProfileAssemblyTest, AddDocumentsOpensTheCountrysRequirementsForm) {
    // The country is marked as requiring documents, which is what the documents action on the
    // number screen depends on here.
    service.on(
        "GET", "/api/v1/me/numbers/countries",
        ScriptedResponse::json(200, {{"countries", {{{"code", "US"}, {"requires_documents", true}}}}}));
    service.on("GET", "/api/v1/me/numbers/requirement-groups", ScriptedResponse::json(200, {{"status", ""}}));
    service.on(
        "GET", "/api/v1/me/numbers/requirements",
        ScriptedResponse::json(
            200, {{"requirements", {{{"id", "r1"}, {"name", "Passport"}, {"field_type", "document"}}}}}));
    mount({390, 800});
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }, 20000))
        << router.currentLocation().toStdString();
    router.go(QStringLiteral("/profile/select-number"));
    QPushButton* add = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            add = root->findChild<QPushButton*>(QStringLiteral("numbers.docs.action"));
            return add && add->isVisible();
        },
        20000));
    QTest::mouseClick(add, Qt::LeftButton);
    NumberRequirementsScreen* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = root->findChild<NumberRequirementsScreen*>()) != nullptr; }));
    // The country travels in the path, and the form must have taken the same one from it: US in
    // both.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/profile/select-number/requirements/US"));
    EXPECT_EQ(form->country(), QStringLiteral("US"));
    // The card is named after the requirement's id, so r1 from the scripted answer shows that this
    // very entry was drawn.
    EXPECT_TRUE(waitUntil(
        [&] { return form->findChild<QWidget*>(QStringLiteral("requirements.card.r1")) != nullptr; }));
}

TEST_F(ProfileAssemblyTest, ASetupStepBegunFromAWorkspaceShowsTheWayBackAboveGetANumber) {
    // The way back is remembered per account.
    Json consents = velquin::testing::currentConsents();
    service.on("GET", "/api/v1/me/profile",
               ScriptedResponse::json(200, {{"id", "u1"},
                                            {"user_id", "u1"},
                                            {"name", "Ada Lovelace"},
                                            {"email", "ada@example.com"},
                                            {"timezone", systemTimeZoneId().toStdString()},
                                            {"consents", consents},
                                            {"first_run_outcomes_version", 1}}));
    mount({390, 800});
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }, 20000))
        << router.currentLocation().toStdString();
    // Gives null both when the screen is absent and when it has no banner, so callers can wait on
    // it through a change of page.
    const auto banner = [&]() -> WorkflowReturnBanner* {
        auto* screen = root->findChild<SelectNumberScreen*>();
        return screen ? screen->findChild<WorkflowReturnBanner*>() : nullptr;
    };
    // Reached on its own, the screen has nothing to lead back to.
    router.go(QStringLiteral("/profile/select-number"));
    ASSERT_TRUE(waitUntil([&] { return banner() != nullptr; }, 20000));
    // A hidden banner proves nothing if the page is still working, so everything settles before
    // the check that it stays hidden.
    settle();
    EXPECT_FALSE(banner()->isVisible());
    router.go(QStringLiteral("/build"));
    // The first screen must be gone, or the banner found afterwards could be the old, hidden one.
    ASSERT_TRUE(waitUntil([&] { return root->findChild<SelectNumberScreen*>() == nullptr; }));

    // The receptionist's workspace sends the user to rent a number.
    detach(openWorkflowStep(scaffold(), container.get(), VelquinCapability::aiReceptionist,
                            QStringLiteral("/profile/select-number")),
           QStringLiteral("Setup step"));
    ASSERT_TRUE(waitUntil([&] { return banner() && banner()->isVisible(); }, 20000));
    QTest::mouseClick(banner()->continueButton(), Qt::LeftButton);
    // The way back leads to the workspace the step began from, so the expected path is built from
    // the same capability and not written out.
    ASSERT_TRUE(waitUntil([&] {
        return router.currentLocation() ==
               QStringLiteral("/build/") + velquin_capability::wireId(VelquinCapability::aiReceptionist);
    }));
}

} // namespace
} // namespace velquin
