#pragma once

// The conversations list's filter sheet: the seven type chips and the
// contacts of the user's conversations; every choice closes it.

#include "features/conversations/conversations_state.h"

#include <functional>
#include <optional>

class QWidget;

namespace velquin {

class ProviderContainer;

using ConversationFilterChoice =
    std::function<void(std::optional<QString> actor, std::optional<QString> type)>;

// The type chips' order.
const std::vector<QString>& conversationFilterChipTypes();
// What a choice sets, given the filters now: a type drops the contact; the
// selected contact again drops it; a contact drops the type.
std::pair<std::optional<QString>, std::optional<QString>> filterAfterType(const QString& type);
std::pair<std::optional<QString>, std::optional<QString>> filterAfterActor(const ConversationsState& state,
                                                                           const QString& actor);

// The sheet's content (decided when it opens); also what tests drive.
QWidget* buildConversationFilterSheetContent(QWidget* context, ProviderContainer& container,
                                             const ConversationsState& state,
                                             ConversationFilterChoice choose);
void showConversationFilterSheet(QWidget* context, ProviderContainer& container,
                                 const ConversationsState& state, ConversationFilterChoice choose);

} // namespace velquin
