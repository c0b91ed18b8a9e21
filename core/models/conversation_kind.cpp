/*
 * Maps the service's type texts to kinds, and kinds to a glyph and a tone, from one static table
 * that both lookups scan. A type goes through conversationKindForType to a kind, and rowOf then
 * finds the row again for its looks. Each kind has one row, so a new kind needs a row here as well
 * as its enum entry.
 */
#include "core/models/conversation_kind.h"

#include "core/constants/icon_glyphs.h"

#include <array>
#include <initializer_list>

namespace velquin {

namespace {

struct KindRow {
    ConversationKind kind;
    char16_t glyph;
    AppIconTone tone;
    std::initializer_list<const char*> types;
};

// An initializer_list does not own its elements. Bracing the rows directly into the static array
// keeps their lists alive as long as the table; rows built elsewhere and copied in could point at
// dead storage.
const std::array<KindRow, 10>& kinds() {
    static const std::array<KindRow, 10> rows{{
        {ConversationKind::aiAssistant,
         icon_glyphs::assistant,
         AppIconTone::violet,
         {"ai_talk", "ai_live", "ai_assistant"}},
        {ConversationKind::aiReceptionist,
         icon_glyphs::headset,
         AppIconTone::blue,
         {"inbound_ai_answered", "receptionist", "ai_receptionist"}},
        {ConversationKind::incomingCall,
         icon_glyphs::phoneIncoming,
         AppIconTone::blue,
         {"inbound_calls", "inbound_call", "incoming"}},
        {ConversationKind::outgoingCall,
         icon_glyphs::phoneOutgoing,
         AppIconTone::blue,
         {"outbound_calls", "outbound_call", "outgoing"}},
        {ConversationKind::missedCall,
         icon_glyphs::phoneMissed,
         AppIconTone::blue,
         {"missed", "missed_call"}},
        {ConversationKind::campaignCall,
         icon_glyphs::bullhorn,
         AppIconTone::amber,
         {"job_calls", "job_call", "campaign"}},
        {ConversationKind::recording,
         icon_glyphs::microphoneOutline,
         AppIconTone::rose,
         {"voice_notes", "voice_note", "recording"}},
        {ConversationKind::voicemail, icon_glyphs::voicemail, AppIconTone::blue, {"voice_mail", "voicemail"}},
        {ConversationKind::textMessage,
         icon_glyphs::messageTextOutline,
         AppIconTone::green,
         {"sms", "sms_outbound", "sms_inbound", "text_message"}},
        {ConversationKind::aiChat,
         icon_glyphs::messageProcessing,
         AppIconTone::violet,
         {"ai_chat", "ai_text", "chat"}},
    }};
    return rows;
}

const KindRow& rowOf(ConversationKind kind) {
    for (const auto& row : kinds()) {
        if (row.kind == kind) {
            return row;
        }
    }
    // Gives the reference something to bind to when no row matches. A kind without a row would
    // show the assistant's glyph and tone.
    return kinds().front();
}

} // namespace

std::optional<ConversationKind> conversationKindForType(const QString& type) {
    for (const auto& row : kinds()) {
        for (const char* text : row.types) {
            // The texts are distinct across the rows; one added twice would resolve to the earlier
            // row.
            if (type == QLatin1String(text)) {
                return row.kind;
            }
        }
    }
    return std::nullopt;
}

char16_t conversationKindIcon(ConversationKind kind) {
    return rowOf(kind).glyph;
}

AppIconTone conversationKindTone(ConversationKind kind) {
    return rowOf(kind).tone;
}

char16_t conversationTypeIcon(const QString& type) {
    const auto kind = conversationKindForType(type);
    // An unknown type gets the phone glyph here, not rowOf's assistant fallback.
    return kind ? conversationKindIcon(*kind) : icon_glyphs::phone;
}

} // namespace velquin
