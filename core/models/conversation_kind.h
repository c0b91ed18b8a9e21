#pragma once

#include "core/theme/app_colors.h"

#include <QString>

#include <optional>

namespace velquin {

// The kinds into which the service's conversation and history types fall.
enum class ConversationKind {
    aiAssistant,
    aiReceptionist,
    incomingCall,
    outgoingCall,
    missedCall,
    campaignCall,
    recording,
    voicemail,
    textMessage,
    aiChat,
};

// Exact match of a type text (case matters), else nothing.
std::optional<ConversationKind> conversationKindForType(const QString& type);
char16_t conversationKindIcon(ConversationKind kind);
AppIconTone conversationKindTone(ConversationKind kind);
// The glyph of the type's kind; the calls glyph for a type without one.
char16_t conversationTypeIcon(const QString& type);

} // namespace velquin
