#pragma once

#include "core/models/action_response.h"
#include "core/models/transcript_tool_activity.h"
#include "core/utils/json.h"
#include "l10n/app_localizations.h"

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QClipboard;

namespace velquin {

// One conversation (a call with its summary, action items, events and
// transcript) as a document that leaves the client: plain text, or HTML
// with the plain text beside it for the clipboard. Both layouts are fixed
// because other programs read them.
class CallShareFormatter {
public:
    struct Input {
        std::vector<ActionResponse> feedItems;
        Json conversation;
        QString fallbackTitle;
    };
    // Receives the text, the subject and the anchor rectangle.
    using ShareSheet = std::function<void(const QString& text, const QString& subject, const QRect& anchor)>;

    static QString subject(const Input& input);
    static QString plainText(const Input& input, const AppLocalizations& catalogue);
    static QString html(const Input& input, const AppLocalizations& catalogue);

    // Hands the plain text to the share sheet; its failures reach the caller.
    static void shareAsText(const Input& input, const AppLocalizations& catalogue, const QRect& anchor,
                            const ShareSheet& sheet);
    // One clipboard item with the HTML and the plain text; true once written.
    static bool copyAsRichText(const Input& input, const AppLocalizations& catalogue,
                               QClipboard* clipboard = nullptr);

    static QString escapeHtml(QString text);
    // "You", "AI", or the role as written ("Unknown" when absent).
    static QString speakerLabel(const Json& turn, const AppLocalizations& catalogue);
};

} // namespace velquin
