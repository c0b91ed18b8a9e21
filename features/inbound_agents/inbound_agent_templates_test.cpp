/*
 * Checks the grouping, service line, route and icon rules as plain functions, then drives the
 * templates screen against a scripted service. In the screen tests the fixture registers the
 * routes and scripts default answers, a test adds the readiness it needs, and open() puts the
 * picker on top of the receptionist list. A row tap then leads to the clone sheet or to the setup
 * route. The outcome is read from the router's location and from the recorded POST body, if there
 * is one.
 */
#include "features/consents/screen_flow_test_support.h"
#include "features/inbound_agents/inbound_agent_screens.h"
#include "features/inbound_agents/inbound_agent_templates_screen.h"
#include "features/inbound_agents/readiness_test_support.h"

#include "core/constants/icon_glyphs.h"
#include "core/router/route_table.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/jobs/job_form_pieces.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QComboBox>
#include <QLineEdit>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

TEST(InboundAgentTemplateRulesTest, GroupsServiceLinesAndRoutes) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    InboundAgentTemplate common;
    common.userId = "SYSTEM";
    common.tags = {"common_request"};
    EXPECT_TRUE(isCommonRequestTemplate(common));
    // The tag alone is not enough: with the same tags but user "u1" the template leaves the group.
    common.userId = "u1";
    EXPECT_FALSE(isCommonRequestTemplate(common));

    ServiceItem cut;
    cut.name = "Cut";
    // Absent parts leave no separator behind, so a service with only a name is just "Cut".
    EXPECT_EQ(templateServiceLine(cut, en), "Cut");
    cut.durationMinutes = 30;
    cut.price = "$40";
    EXPECT_EQ(templateServiceLine(cut, en), "Cut · " + en.commonDurationMinutes(30) + " · $40");

    // The id is percent-encoded, so "a 1" becomes "a%201". With both flags set only first_run is
    // written.
    EXPECT_EQ(clonedAgentRoute("a 1", true, true), "/inbound-agents/a%201?first_run=1");
    EXPECT_EQ(clonedAgentRoute("a1", false, true), "/inbound-agents/a1?preview=1");
    EXPECT_EQ(clonedAgentRoute("a1", false, false), "/inbound-agents/a1");
}

TEST(InboundAgentTemplateRulesTest, IconsOwnFourKeysAndShareTheJobTemplatesTable) {
    // The shared icons are looked up through the job templates' own function, so a glyph changed
    // there does not break this table.
    const struct {
        const char* key;
        char16_t glyph;
    } cases[] = {
        {"message", icon_glyphs::message},
        {"scissors", icon_glyphs::contentCut},
        {"moon", icon_glyphs::weatherNight},
        {"shield", icon_glyphs::shield},
        {"stethoscope", jobs::iconForTemplate(QStringLiteral("stethoscope"))},
        {"utensils", jobs::iconForTemplate(QStringLiteral("utensils"))},
        // No key and an unknown one: the job templates' default.
        {"", jobs::iconForTemplate(std::nullopt)},
        {"no-such-icon", jobs::iconForTemplate(std::nullopt)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(templateIcon(QString::fromLatin1(c.key)), c.glyph) << c.key;
    }
    // The table would also pass if "stethoscope" merely fell back to the default glyph; this shows
    // that it does not.
    EXPECT_NE(templateIcon(QStringLiteral("stethoscope")), templateIcon(QString()))
        << "a job icon of its own";
}

// One template for each group, in display order: a tagged one of SYSTEM, the user's own, and an
// untagged one of SYSTEM. "mine" carries the tag too, yet belongs with the user's own. The first
// entry uses the capitalised keys and the others the snake_case ones, so both spellings are read.
Json templatesAnswer() {
    return {{"templates",
             {{{"TemplateId", "sys_inbound_salon_v1"},
               {"UserId", "SYSTEM"},
               {"Name", "Salon"},
               {"Tags", {"common_request"}},
               {"Icon", "scissors"}},
              {{"template_id", "mine"}, {"user_id", "u1"}, {"name", "My desk"}, {"tags", {"common_request"}}},
              {{"template_id", "sys_other"}, {"user_id", "SYSTEM"}, {"name", "Other"}}}}};
}

Json readiness(const QDateTime& at, const std::vector<const char*>& ready) {
    return testing::receptionistReadiness(at, 2, ready);
}

// The test parameter is the window width, so each case runs in a narrow and a wide layout.
class InboundAgentTemplatesTest : public testing::ScreenFlowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        // The base goes first: the window, router and service used below are inherited from it.
        ScreenFlowTest::SetUp();
        registerInboundAgentScreens();
        // A bare widget stands for the setup page, since the tests look only at the location.
        bindRouteBuilder(QStringLiteral("/build/:capability"), [](const RouteState&) { return new QWidget; });
        window.resize(GetParam(), 760);
        serveProfile({{"user_id", "u1"}});
        service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, {{"plan", "free"}}));
        service.on("GET", "/api/v1/me/inbound-agent-templates",
                   ScriptedResponse::json(200, templatesAnswer()));
        // The clone answer below names "a7", so the editor that opens on it finds a record to
        // load.
        service.on("GET", "/api/v1/me/inbound-agents/a7", ScriptedResponse::json(200, {{"AgentId", "a7"}}));
        service.on("GET", "/api/v1/me/inbound-agents",
                   ScriptedResponse::json(200, {{"agents", Json::array()}}));
        // Only the salon template has a scripted clone; a test that clones another one must add
        // its own answer.
        service.on("POST", "/api/v1/me/inbound-agent-templates/sys_inbound_salon_v1/clone",
                   ScriptedResponse::json(200, {{"AgentId", "a7"}}));
    }
    void ready(std::vector<const char*> numbers) {
        // The answer is stamped with the fixture's clock rather than the system time.
        const QDateTime at = clock.now();
        service.on("GET", "/api/v1/me/workflows/readiness",
                   ScriptedResponse::json(200, readiness(at, numbers)));
    }
    // The list is opened first so that the picker has a page beneath it. Returns null if the
    // screen never appears; the wait for the three rows is not asserted here, so a test that
    // depends on the count checks it itself.
    InboundAgentTemplatesScreen* open(const QString& location) {
        router.go(QStringLiteral("/inbound-agents"));
        router.push(location);
        auto* screen = waitFor<InboundAgentTemplatesScreen>();
        if (screen) {
            waitUntil([&] { return screen->rows().size() == 3; });
        }
        return screen;
    }
    // Null both when no modal is open and when the open modal is not the clone sheet.
    QWidget* sheet() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<QWidget*>("inboundAgentTemplates.sheet") : nullptr;
    }
    // Calls the row's handler directly, so the row need not be scrolled into view. The id must
    // belong to a row of the current body.
    void tap(InboundAgentTemplatesScreen* s, const char* id) {
        s->body()
            ->findChild<AppListTile*>(QStringLiteral("inboundAgentTemplates.row.") + id)
            ->params()
            .onTap();
    }
    // Gives the body of the first POST recorded, whatever its path, or a JSON null when nothing
    // was posted.
    Json cloneBody() const {
        for (const auto& r : service.requests()) {
            if (r.method == "POST") {
                return r.json();
            }
        }
        return nullptr;
    }
};

TEST_P(InboundAgentTemplatesTest, GroupsAndPreviewCloneWithoutANumber) {
    InboundAgentTemplatesScreen* screen = open(QStringLiteral("/inbound-agent-templates?preview=1"));
    ASSERT_NE(screen, nullptr);
    const QList<AppListTile*> rows = screen->rows();
    ASSERT_EQ(rows.size(), 3);
    // The salon title comes from the app's own strings, while the other two rows show the name the
    // service sent.
    EXPECT_EQ(rows[0]->params().title, lookupAppLocalizations(AppLocale{}).inboundAgentPresetSalonTitle());
    EXPECT_EQ(rows[1]->params().title, "My desk");
    EXPECT_EQ(rows[2]->params().title, "Other");

    tap(screen, "sys_inbound_salon_v1");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    // In preview the sheet opens without asking for readiness at all.
    EXPECT_EQ(service.count("GET", "/api/v1/me/workflows/readiness"), 0);
    auto* name = sheet()->findChild<AppTextField*>("inboundAgentTemplates.businessName");
    // Three spaces trim to nothing, so the body below has no business_name, while the absent
    // number is still sent as "".
    QTest::keyClicks(name->lineEdit(), "   ");
    QTest::keyClick(name->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents/a7?preview=1"; }));
    EXPECT_EQ(cloneBody(), Json({{"did_phone_e164", ""}}));
    // The editor stands in the picker's place.
    EXPECT_EQ(router.stack().size(), 2u);
}

TEST_P(InboundAgentTemplatesTest, NotReadyOpensTheSetup) {
    Json notReady = readiness(clock.now(), {});
    // With no ready number and a capacity of 0, the tap leads to the setup page instead of the
    // sheet.
    notReady["did_capacity"] = 0;
    service.on("GET", "/api/v1/me/workflows/readiness", ScriptedResponse::json(200, notReady));
    InboundAgentTemplatesScreen* screen = open(QStringLiteral("/inbound-agent-templates"));
    tap(screen, "mine");
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/build/ai_receptionist"; }));
    EXPECT_EQ(sheet(), nullptr);
}

TEST_P(InboundAgentTemplatesTest, TwoReadyNumbersGiveAChoiceAndATakenNumberOpensItsReceptionist) {
    ready({"+14155550101", "+14155550102"});
    // The second number already belongs to receptionist "a7".
    service.on("GET", "/api/v1/me/inbound-agents/by-did/+14155550102",
               ScriptedResponse::json(200, {{"AgentId", "a7"}, {"DIDPhoneE164", "+14155550102"}}));
    InboundAgentTemplatesScreen* screen = open(QStringLiteral("/inbound-agent-templates"));
    tap(screen, "sys_inbound_salon_v1");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    auto* choice = sheet()->findChild<AppDropdownField*>("inboundAgentTemplates.numberChoice");
    ASSERT_NE(choice, nullptr);
    // With two ready numbers neither is preselected; the choice starts on the empty value, which
    // means later.
    EXPECT_EQ(choice->currentValue(), "");
    // The later entry and the two numbers make three, so index 2 below is +14155550102.
    ASSERT_EQ(choice->entries().size(), 3u);
    // QComboBox emits activated only for a choice made by the user, so setting the index in code
    // needs the signal sent by hand.
    choice->comboBox()->setCurrentIndex(2);
    emit choice->comboBox()->activated(2); // as a user's pick does
    QTest::mouseClick(sheet()->findChild<QPushButton*>("inboundAgentTemplates.create"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents/a7"; }));
    // The clone answer also names "a7", so the location alone would not tell the two paths apart;
    // the absent POST does.
    EXPECT_EQ(cloneBody(), nullptr);
}

TEST_P(InboundAgentTemplatesTest, AGivenReadyNumberIsFixedAndSent) {
    ready({"+14155550101", "+14155550102"});
    // A 404 from the lookup means that no receptionist holds the number, so the clone goes ahead.
    service.on("GET", "/api/v1/me/inbound-agents/by-did/+14155550101", ScriptedResponse::json(404, {}));
    // The plus is written as %2B because a bare one in a query can be read as a space.
    InboundAgentTemplatesScreen* screen = open(QStringLiteral("/inbound-agent-templates?did=%2B14155550101"));
    tap(screen, "sys_inbound_salon_v1");
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    // A ready number given in the location leaves nothing to choose, so the sheet has no dropdown.
    EXPECT_EQ(sheet()->findChild<AppDropdownField*>(), nullptr);
    auto* name = sheet()->findChild<AppTextField*>("inboundAgentTemplates.businessName");
    QTest::keyClicks(name->lineEdit(), " Acme ");
    QTest::mouseClick(sheet()->findChild<QPushButton*>("inboundAgentTemplates.create"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == "/inbound-agents/a7"; }));
    EXPECT_EQ(cloneBody(), Json({{"did_phone_e164", "+14155550101"}, {"business_name", "Acme"}}));
}

INSTANTIATE_TEST_SUITE_P(Widths, InboundAgentTemplatesTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
