/*
 * Checks the capability ids, their normalisation, the icons shared with conversation kinds and the
 * round trip of handoff routes. Loops over the enum values cover the lookups in both directions,
 * and fixed texts pin the spelling that a round trip alone would not notice. The icon checks tie
 * two separate tables together, so changing a glyph in one of them can fail here.
 */
#include "core/models/conversation_kind.h"
#include "core/models/velquin_capability.h"

#include <gtest/gtest.h>

#include <set>

namespace velquin {
namespace {

using C = VelquinCapability;

TEST(VelquinCapabilityTest, IdsMatchExactlyAndNormalizeFoldsLiveNotesIntoCalling) {
    EXPECT_EQ(velquin_capability::fromId(QStringLiteral("ai_receptionist")), C::aiReceptionist);
    EXPECT_EQ(velquin_capability::fromId(QStringLiteral("AI_RECEPTIONIST")), std::nullopt);
    EXPECT_EQ(velquin_capability::fromId(QString()), std::nullopt);
    EXPECT_EQ(velquin_capability::fromId(QStringLiteral("live_call_notes")), C::liveCallNotes);
    // The values are listed by hand, so a new capability has to be added here to be covered.
    for (C c : {C::aiReceptionist, C::aiAssistant, C::liveCallNotes, C::meetingRecorder,
                C::recruitingOutreach, C::calling, C::sms}) {
        EXPECT_EQ(velquin_capability::fromId(velquin_capability::wireId(c)), c);
    }
    // Four inputs become three: live notes and calling merge, and the rest moves into the fixed
    // order.
    EXPECT_EQ(velquin_capability::normalize({C::sms, C::liveCallNotes, C::calling, C::aiReceptionist}),
              (std::vector<C>{C::aiReceptionist, C::calling, C::sms}));
    // Live notes alone are enough to produce calling.
    EXPECT_EQ(velquin_capability::normalize({C::liveCallNotes}), (std::vector<C>{C::calling}));
    EXPECT_TRUE(velquin_capability::normalize({}).empty());
}

TEST(VelquinCapabilityTest, GlyphsAreDistinctWithinATableAndSharedAcrossThem) {
    std::set<char16_t> capabilityGlyphs;
    for (C c : {C::aiReceptionist, C::aiAssistant, C::liveCallNotes, C::meetingRecorder,
                C::recruitingOutreach, C::calling, C::sms}) {
        capabilityGlyphs.insert(capabilityIcon(c));
    }
    // A set drops repeats, so a size of seven means that no two capabilities share a glyph.
    EXPECT_EQ(capabilityGlyphs.size(), 7u);
    std::set<char16_t> kindGlyphs;
    // Steps through the numeric values from 0 to aiChat, so a kind numbered after aiChat would not
    // be visited.
    for (int k = 0; k <= static_cast<int>(ConversationKind::aiChat); ++k) {
        kindGlyphs.insert(conversationKindIcon(static_cast<ConversationKind>(k)));
    }
    EXPECT_EQ(kindGlyphs.size(), 10u);
    EXPECT_EQ(capabilityIcon(C::aiReceptionist), conversationKindIcon(ConversationKind::aiReceptionist));
    EXPECT_EQ(capabilityIcon(C::aiAssistant), conversationKindIcon(ConversationKind::aiAssistant));
    EXPECT_EQ(capabilityIcon(C::meetingRecorder), conversationKindIcon(ConversationKind::recording));
    EXPECT_EQ(capabilityIcon(C::recruitingOutreach), conversationKindIcon(ConversationKind::campaignCall));
    EXPECT_EQ(capabilityIcon(C::sms), conversationKindIcon(ConversationKind::textMessage));
    // Calling is the exception to the sharing: its glyph belongs to none of the kinds visited
    // above, which keeps it distinct as the icon for unknown types.
    EXPECT_FALSE(kindGlyphs.count(capabilityIcon(C::calling)));
}

TEST(ConversationKindTest, TypesMatchExactly) {
    EXPECT_EQ(conversationKindForType(QStringLiteral("voicemail")), ConversationKind::voicemail);
    // Differs from the known type in one capital letter, so it is unknown, and the type icon falls
    // back to the calling glyph.
    EXPECT_EQ(conversationKindForType(QStringLiteral("Voicemail")), std::nullopt);
    EXPECT_EQ(conversationTypeIcon(QStringLiteral("Voicemail")), capabilityIcon(C::calling));
    // The type text and the kind need not share a name: sms_inbound is a text message and job_call
    // a campaign call.
    EXPECT_EQ(conversationKindForType(QStringLiteral("sms_inbound")), ConversationKind::textMessage);
    EXPECT_EQ(conversationKindForType(QStringLiteral("job_call")), ConversationKind::campaignCall);
    EXPECT_EQ(conversationKindTone(ConversationKind::campaignCall), AppIconTone::amber);
    EXPECT_EQ(conversationKindTone(ConversationKind::recording), AppIconTone::rose);
    EXPECT_EQ(conversationKindTone(ConversationKind::aiChat), AppIconTone::violet);
    EXPECT_EQ(conversationKindTone(ConversationKind::textMessage), AppIconTone::green);
    EXPECT_EQ(conversationKindTone(ConversationKind::missedCall), AppIconTone::blue);
}

TEST(FirstResultHandoffTest, RoutesRoundTripAndOtherPathsGiveNothing) {
    using H = FirstResultHandoff;
    // Compares the full text, including the order of the query items. The round trip below would
    // still pass if both directions changed together.
    EXPECT_EQ(first_result_handoff::activityRoute(H::aiAssistant),
              QStringLiteral("/dashboard?source=ai_talk&first_result=ai_assistant"));
    EXPECT_EQ(first_result_handoff::activityRoute(H::aiReceptionist),
              QStringLiteral("/dashboard?source=inbound_ai_answered&first_result=ai_receptionist"));
    for (H h : {H::aiAssistant, H::aiReceptionist, H::meetingRecorder}) {
        EXPECT_EQ(first_result_handoff::fromUri(QUrl(first_result_handoff::activityRoute(h))), h);
    }
    // Supplies the literal route for the meeting recorder, the one handoff whose text is not
    // spelled out above.
    EXPECT_EQ(first_result_handoff::fromUri(
                  QUrl(QStringLiteral("/dashboard?source=voice_notes&first_result=meeting_recorder"))),
              H::meetingRecorder);
    // Each value is known, but they belong to different handoffs, so the pair is refused.
    EXPECT_EQ(first_result_handoff::fromUri(
                  QUrl(QStringLiteral("/dashboard?source=voice_notes&first_result=ai_assistant"))),
              std::nullopt);
    // The query is a valid pair; the path alone makes the result empty.
    EXPECT_EQ(first_result_handoff::fromUri(
                  QUrl(QStringLiteral("/activity?source=ai_talk&first_result=ai_assistant"))),
              std::nullopt);
}

} // namespace
} // namespace velquin
