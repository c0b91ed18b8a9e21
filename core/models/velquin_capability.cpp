/*
 * Maps capabilities and first-result handoffs to their wire texts, icons and dashboard routes. Two
 * constant tables hold the pairs, and the lookups in both directions read the same rows, so a text
 * written by one function is recognised by its counterpart. The rowOf overloads go from an enum
 * value to its row, while fromId and fromUri search by text and return nullopt when nothing
 * matches. Handoff routes take their first_result text from the capability table, so a changed id
 * there changes the routes as well.
 */
#include "core/models/velquin_capability.h"

#include "core/constants/icon_glyphs.h"

#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace velquin {

namespace {

struct CapabilityRow {
    VelquinCapability capability;
    const char* id;
    char16_t glyph;
};

// Every enumerator needs a row here. A new one also means raising the array size, which is written
// out by hand.
constexpr std::array<CapabilityRow, 7> kCapabilities{{
    {VelquinCapability::aiReceptionist, "ai_receptionist", icon_glyphs::headset},
    {VelquinCapability::aiAssistant, "ai_assistant", icon_glyphs::assistant},
    {VelquinCapability::liveCallNotes, "live_call_notes", icon_glyphs::noteText},
    {VelquinCapability::meetingRecorder, "meeting_recorder", icon_glyphs::microphoneOutline},
    {VelquinCapability::recruitingOutreach, "recruiting_outreach", icon_glyphs::bullhorn},
    {VelquinCapability::calling, "calling", icon_glyphs::phone},
    {VelquinCapability::sms, "sms", icon_glyphs::messageTextOutline},
}};

// Dereferences the search result without comparing it to end, so the value must have a row in the
// table.
const CapabilityRow& rowOf(VelquinCapability capability) {
    return *std::find_if(kCapabilities.begin(), kCapabilities.end(),
                         [&](const CapabilityRow& row) { return row.capability == capability; });
}

// Sets the output order of normalize. liveCallNotes is absent because it is folded into calling,
// so normalize cannot return it.
constexpr std::array<VelquinCapability, 6> kNormalOrder{
    VelquinCapability::aiReceptionist,     VelquinCapability::aiAssistant, VelquinCapability::meetingRecorder,
    VelquinCapability::recruitingOutreach, VelquinCapability::calling,     VelquinCapability::sms,
};

struct HandoffRow {
    FirstResultHandoff handoff;
    VelquinCapability capability;
    const char* source;
};

// Links a handoff to its capability and to the source text of the route. The two texts differ:
// meetingRecorder has source "voice_notes" but first_result "meeting_recorder".
constexpr std::array<HandoffRow, 3> kHandoffs{{
    {FirstResultHandoff::aiAssistant, VelquinCapability::aiAssistant, "ai_talk"},
    {FirstResultHandoff::aiReceptionist, VelquinCapability::aiReceptionist, "inbound_ai_answered"},
    {FirstResultHandoff::meetingRecorder, VelquinCapability::meetingRecorder, "voice_notes"},
}};

const HandoffRow& rowOf(FirstResultHandoff handoff) {
    return *std::find_if(kHandoffs.begin(), kHandoffs.end(),
                         [&](const HandoffRow& row) { return row.handoff == handoff; });
}

} // namespace

namespace velquin_capability {

QString wireId(VelquinCapability capability) {
    return QString::fromLatin1(rowOf(capability).id);
}

std::optional<VelquinCapability> fromId(const QString& id) {
    for (const auto& row : kCapabilities) {
        if (id == QLatin1String(row.id)) {
            return row.capability;
        }
    }
    return std::nullopt;
}

// Walks the fixed order and asks whether each candidate is present, so input order and duplicates
// have no effect and no sort is needed.
std::vector<VelquinCapability> normalize(const std::vector<VelquinCapability>& capabilities) {
    std::vector<VelquinCapability> result;
    for (VelquinCapability candidate : kNormalOrder) {
        const bool present = std::any_of(capabilities.begin(), capabilities.end(), [&](VelquinCapability c) {
            // Calling counts as present through either value; a list holding both still yields it
            // once, since each candidate is tested a single time.
            return c == candidate ||
                   (candidate == VelquinCapability::calling && c == VelquinCapability::liveCallNotes);
        });
        if (present) {
            result.push_back(candidate);
        }
    }
    return result;
}

} // namespace velquin_capability

char16_t capabilityIcon(VelquinCapability capability) {
    return rowOf(capability).glyph;
}

namespace first_result_handoff {

VelquinCapability capability(FirstResultHandoff handoff) {
    return rowOf(handoff).capability;
}

QString source(FirstResultHandoff handoff) {
    return QString::fromLatin1(rowOf(handoff).source);
}

// Looks at the path and the query and ignores scheme and host, so relative and absolute addresses
// are treated alike. Further query items do no harm.
std::optional<FirstResultHandoff> fromUri(const QUrl& uri) {
    if (uri.path() != QLatin1String("/dashboard")) {
        return std::nullopt;
    }
    const QUrlQuery query(uri);
    if (!query.hasQueryItem(QStringLiteral("source")) ||
        !query.hasQueryItem(QStringLiteral("first_result"))) {
        return std::nullopt;
    }
    const QString source = query.queryItemValue(QStringLiteral("source"), QUrl::FullyDecoded);
    const QString firstResult = query.queryItemValue(QStringLiteral("first_result"), QUrl::FullyDecoded);
    // Both texts must come from the same row: source "voice_notes" with first_result
    // "ai_assistant" gives nullopt, although each is known by itself.
    for (const auto& row : kHandoffs) {
        if (source == QLatin1String(row.source) &&
            firstResult == velquin_capability::wireId(row.capability)) {
            return row.handoff;
        }
    }
    return std::nullopt;
}

// The inverse of fromUri. Items are written in the order they are added, so source comes before
// first_result in the text.
QString activityRoute(FirstResultHandoff handoff) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("source"), source(handoff));
    query.addQueryItem(QStringLiteral("first_result"), velquin_capability::wireId(capability(handoff)));
    return QStringLiteral("/dashboard?") + query.toString(QUrl::FullyEncoded);
}

} // namespace first_result_handoff

} // namespace velquin
