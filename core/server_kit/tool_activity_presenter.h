#pragma once

#include "core/models/transcript_tool_activity.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// How one tool kind reads: a glyph of the icon font and its three titles.
struct ToolActivityPresenter {
    using Text = QString (AppLocalizations::*)() const;
    char16_t glyph;
    Text finished; // outcomes ok and empty
    Text running;
    Text failed;
};

// The presenter of a kind (its wire id), or the fallback presenter.
const ToolActivityPresenter& toolActivityPresenter(const QString& kind);
// The kinds the table names, in its order.
QStringList toolActivityPresenterKinds();

// The kind's glyph, or the one failure glyph when the activity failed.
char16_t toolActivityGlyph(const TranscriptToolActivity& activity);
QString toolActivityTitle(const AppLocalizations& l10n, const TranscriptToolActivity& activity);
// The second line: what was found, or the web pages' hosts; none while running or failed.
std::optional<QString> toolActivityDetail(const AppLocalizations& l10n,
                                          const TranscriptToolActivity& activity);
// The one-line form of the live transcript and of shared calls.
QString toolActivityLine(const AppLocalizations& l10n, const TranscriptToolActivity& activity);

} // namespace velquin
