#pragma once

// How one conversation of the service reads in the list: its kind, its
// summary line, the receptionist's outcome badge and the painted row.

#include "core/models/conversation_kind.h"
#include "core/utils/json.h"
#include "core/widgets/rich_row.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace velquin {

class AppLocalizations;
class ContactsCacheService;

// The kind of a conversation from "conversation_type", "Provider" and
// "Direction" (all compared in lower case); none for a "pstn" call of
// unknown direction or a type without a kind.
std::optional<ConversationKind> conversationRowKind(const Json& conversation);

// The label of a type filter (none is "All").
QString conversationTypeLabel(const AppLocalizations& t, const std::optional<QString>& type);
// The seven types a list can be filtered by, in the filter sheet's order.
const std::vector<QString>& conversationFilterTypes();
// The header shortcut's next type: none, "ai_talk", "inbound_ai_answered",
// "job_calls", then none; any type outside the cycle steps to none.
std::optional<QString> nextShortcutType(const std::optional<QString>& type);
// The "source" of a "/dashboard" location when it is one of the seven types.
std::optional<QString> activitySourceType(const std::optional<QString>& source);

enum class ConversationSummaryState { ready, pending, unavailable, none };
ConversationSummaryState conversationSummaryState(const Json& conversation);
QString conversationSummaryText(const Json& conversation, const AppLocalizations& t);

// The look of a receptionist outcome; the code is compared exactly.
struct OutcomeStyle {
    QString label;
    RichRowTone tone = RichRowTone::neutral;
    char16_t glyph = 0;
};
OutcomeStyle outcomeStyle(const QString& outcome, const AppLocalizations& t);

// "collected_data" as ordered text pairs: nulls dropped, numbers as written
// (2.0 stays "2.0"), truth values as "true"/"false", nested values as JSON.
std::vector<std::pair<QString, QString>> parseCollectedData(const Json& value);

// The painted row of one conversation. contacts may be null (no names).
RichRow conversationRichRow(const QWidget* context, const AppLocalizations& t, const Json& conversation,
                            const ContactsCacheService* contacts, bool selected);

} // namespace velquin
