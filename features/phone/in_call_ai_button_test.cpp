/*
 * Checks the AI control at three levels: the mode chosen from a call's state, the face made from a
 * mode, and the live button. The first two are tables run through the free functions. The button
 * tests use a container with a fixed budget and availability and scripted replies for the add and
 * drop requests, then feed phase events to the notifier by hand and wait for the button to follow.
 */
#include "features/phone/in_call_ai_button.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/calling/calling_providers.h"
#include "core/shared/shared_providers.h"
#include "l10n/app_localizations.h"

#include <QTest>

namespace velquin {
namespace {

using endpoint_testing::EndpointTest;
using fake::ScriptedResponse;
using velquin::testing::waitUntil;
using Mode = AiControlMode;

// Both paths carry call-1, the id that the budget, the button and the notifier use below; a
// different id in one place would leave the requests uncounted.
const std::string kAdd = "/api/v1/me/calls/call-1/ai/add";
const std::string kDrop = "/api/v1/me/calls/call-1/ai/drop";

// The other two flags stay on, so a case that turns the assistant off differs in that one respect.
ServiceAvailability availability(bool assistant) {
    return ServiceAvailability::fromJson(
        Json{{"ai_live", true}, {"pstn_outbound", true}, {"call_assistant", assistant}});
}

// There is no parameter for busy, since the resolver does not look at it; the face test sets it on
// the result.
InVelquinState aiState(const char* phase, bool known, bool connecting = false, bool uncertain = false,
                       bool addUnavailable = false) {
    InVelquinState s;
    s.phase = QString::fromUtf8(phase);
    s.phaseKnown = known;
    s.connecting = connecting;
    s.uncertain = uncertain;
    s.addUnavailable = addUnavailable;
    return s;
}

// Rows often differ from a neighbour in one input. The first two share the unheard phase "ai":
// unfunded it stands and gives none, funded it is read as "owner" and gives add. The handoff row
// also sets connecting, which pins the order of those two checks.
TEST(InCallAiControlTest, TheModeFollowsThePhaseAndWhatTheCallAllows) {
    const ServiceAvailability unknown;
    const struct {
        const char* name;
        InVelquinState state;
        bool funded;
        ServiceAvailability availability;
        bool connected;
        std::optional<Mode> mode;
    } cases[] = {
        {"nothing heard, not funded", aiState("ai", false), false, unknown, true, std::nullopt},
        {"nothing heard, a funded call is the owner's", aiState("ai", false), true, availability(true), true,
         Mode::add},
        {"the AI alone", aiState("ai", true), true, availability(true), true, std::nullopt},
        {"handing off, even while connecting", aiState("handoff", true, true), true, availability(true), true,
         Mode::handoff},
        {"an add awaiting its join", aiState("owner", true, true), true, availability(true), true,
         Mode::pending},
        {"an add that cannot be told", aiState("owner", true, false, true), true, availability(true), true,
         Mode::pending},
        {"billing refused an earlier add", aiState("owner", true, false, false, true), true,
         availability(true), true, std::nullopt},
        {"the assistant switched off", aiState("owner", true), true, availability(false), true, std::nullopt},
        {"not connected yet", aiState("owner", true), true, availability(true), false, std::nullopt},
        {"availability not known blocks nothing", aiState("owner", true), false, unknown, false, Mode::add},
        {"the AI with the owner", aiState("owner+ai", true), true, availability(true), true, Mode::remove},
        {"a phase this client does not know", aiState("transfer", true), true, availability(true), true,
         std::nullopt},
    };
    // The row's name goes into the failure message, and EXPECT_EQ lets the remaining rows run
    // after a mismatch.
    for (const auto& c : cases) {
        EXPECT_EQ(resolveAiControlMode(c.state, c.funded, c.availability, c.connected), c.mode) << c.name;
    }
}

// Calls aiControlFace with the mode given, so a face is checked apart from the rules that choose
// the mode.
TEST(InCallAiControlTest, EachFaceNamesWhatATapDoesAndIsOffWhileARequestRuns) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // One busy state serves the add, pending and remove rows although its phase is "owner",
    // because aiControlFace reads busy and connecting but not the phase.
    InVelquinState busy = aiState("owner", true);
    busy.busy = true;
    const struct {
        const char* name;
        Mode mode;
        InVelquinState state;
        QString label;
        bool highlighted;
        const char* tap; // "add", "drop" or nullptr for disabled
    } cases[] = {
        {"handoff", Mode::handoff, aiState("handoff", true), en.phoneActiveCallHandingOff(), true, nullptr},
        {"connecting", Mode::pending, aiState("owner", true, true), en.prepaidAddAiConnecting(), true,
         "drop"},
        {"uncertain", Mode::pending, aiState("owner", true, false, true), en.prepaidDropAi(), true, "drop"},
        {"pending and removing", Mode::pending, busy, en.prepaidDropAiRemoving(), true, nullptr},
        {"add", Mode::add, aiState("owner", true), en.prepaidAddAi(), false, "add"},
        {"adding", Mode::add, busy, en.prepaidAddAiAdding(), false, nullptr},
        {"remove", Mode::remove, aiState("owner+ai", true), en.prepaidDropAi(), true, "drop"},
        {"removing", Mode::remove, busy, en.prepaidDropAiRemoving(), true, nullptr},
    };
    for (const auto& c : cases) {
        // Starts empty for each row, so a tap recorded by an earlier row cannot satisfy this one.
        QString tapped;
        const AiControlFace face = aiControlFace(
            en, c.mode, c.state, [&] { tapped = QStringLiteral("add"); },
            [&] { tapped = QStringLiteral("drop"); });
        EXPECT_EQ(face.label, c.label) << c.name;
        EXPECT_EQ(face.highlighted, c.highlighted) << c.name;
        // Compares presence first: an empty onTap is how a face says disabled, and calling it
        // would throw. A mismatch here ends the whole test.
        ASSERT_EQ(static_cast<bool>(face.onTap), c.tap != nullptr) << c.name;
        if (face.onTap) {
            face.onTap();
            EXPECT_EQ(tapped, QString::fromUtf8(c.tap)) << c.name;
        }
    }
}

// The control in a funded, connected phone call, against the stand-in.
class InCallAiButtonTest : public EndpointTest {
protected:
    // The budget names the same call as the button, which lets the call count as funded, so the
    // control can offer an add before any phase has been heard.
    void SetUp() override {
        EndpointTest::SetUp();
        CallBudget budget;
        budget.callId = QStringLiteral("call-1");
        budget.reservationId = QStringLiteral("r1");
        createContainer(
            {callBudgetProvider.overrideWith(
                 [budget](Ref&, StreamProvider<std::optional<CallBudget>>::Sink sink) { sink.next(budget); }),
             serviceAvailabilityProvider.overrideWithValue(availability(true))});
        setAppContainer(container.get());
        service.on("POST", kAdd, ScriptedResponse::json(200, Json::object()));
        service.on("POST", kDrop, ScriptedResponse::json(200, Json::object()));
    }
    // The button holds a pointer to the container, so it is destroyed before the base fixture is
    // torn down.
    void TearDown() override {
        button.reset();
        EndpointTest::TearDown();
    }

    // The builder copies the face field by field, so the button's params show what aiControlFace
    // returned. Passing true marks the call as an AI or recording call and leaves the rest
    // unchanged.
    void showConnectedCall(bool aiOrRecordingCall = false) {
        button = std::make_unique<InCallAIButton>(QStringLiteral("call-1"), [](const AiControlFace& face) {
            InCallControlParams p;
            p.icon = face.glyph;
            p.label = face.label;
            p.isActive = face.highlighted;
            p.onTap = face.onTap;
            return p;
        });
        button->setContainer(container.get());
        button->resize(120, 120);
        button->show();
        VoIPState call;
        call.status = VoIPCallStatus::connected;
        call.activeCallId = QStringLiteral("call-1");
        call.isAIOrRecordingCall = aiOrRecordingCall;
        button->setCallState(call);
    }
    // The same call id as the button's, so events sent here reach the state that the button
    // watches.
    std::shared_ptr<InVelquinNotifier> ai() {
        return inVelquinProvider(QStringLiteral("call-1")).notifier(*container);
    }
    // Needs a built button: button() is null until build has run.
    QString label() const { return button->button()->params().label; }

    std::unique_ptr<InCallAIButton> button;
};

TEST_F(InCallAiButtonTest, TheOwnerAddsTheAiAndTakesItOutAgainFromTheOneControl) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    showConnectedCall();
    // The QWidget:: prefix is needed because InCallAIButton's static isVisible hides the inherited
    // one.
    ASSERT_TRUE(waitUntil([&] { return button->mode() == Mode::add && button->QWidget::isVisible(); }));
    EXPECT_EQ(label(), en.prepaidAddAi());

    QTest::mouseClick(button->button(), Qt::LeftButton);
    // The request is awaited before the mode, which shows that the click reached the service and
    // that pending followed from it.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kAdd) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return button->mode() == Mode::pending; }));
    EXPECT_EQ(label(), en.prepaidAddAiConnecting());

    // The stream tells that the AI joined.
    ai()->onPhaseChanged(QStringLiteral("owner+ai"));
    // The mode becomes remove when the phase is "owner+ai" and neither connecting nor uncertain is
    // set, because pending is tested first.
    ai()->onAIAdded(QStringLiteral("ai-9"));
    ASSERT_TRUE(waitUntil([&] { return button->mode() == Mode::remove; }));
    EXPECT_EQ(label(), en.prepaidDropAi());

    // The keyboard works the control as a click does.
    button->button()->setFocus();
    QTest::keyClick(button->button(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", kDrop) == 1; }));
    // The count of adds is still 1, so the key press sent a drop and not a second add.
    EXPECT_EQ(service.count("POST", kAdd), 1);

    ai()->onPhaseChanged(QStringLiteral("owner"));
    ai()->onAIDropped();
    ASSERT_TRUE(waitUntil([&] { return button->mode() == Mode::add; }));

    // The service hands the call over to the AI alone: nothing to offer.
    ai()->onPhaseChanged(QStringLiteral("ai"));
    // isHidden reports the widget's own hidden flag, which refresh sets through setVisible(false)
    // when there is no mode.
    ASSERT_TRUE(waitUntil([&] { return !button->mode() && button->isHidden(); }));
}

// The budget and connection match the test above, which started with an add; the flag alone
// differs, and it acts through the funded check. Unfunded, the unheard phase is not read as the
// owner's.
TEST_F(InCallAiButtonTest, AnAiOrRecordingCallOffersNoControl) {
    showConnectedCall(true);
    // No change is expected, so there is no condition to wait for; pending events are run once
    // before looking.
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->mode());
    EXPECT_TRUE(button->isHidden());
    // The static check has to agree with the widget, here for a connected call with the same flag.
    EXPECT_FALSE(InCallAIButton::isVisible(*container, QStringLiteral("call-1"), [] {
        VoIPState s;
        s.status = VoIPCallStatus::connected;
        s.isAIOrRecordingCall = true;
        return s;
    }()));
}

} // namespace
} // namespace velquin
