#pragma once

// A tool the AI used during a call, drawn inside a transcript: the full row
// of a stored conversation (opens what it touched, lists cited pages) and
// the one-line form of the live transcript.

#include "core/models/transcript_tool_activity.h"
#include "core/utils/task_scope.h"

#include <QWidget>

namespace velquin {

class InteractiveSurface;
class ProviderContainer;

class TranscriptToolActivityRow : public QWidget {
    Q_OBJECT
public:
    // container: where the web-page launcher and the API client come from
    // (the app's container when null).
    explicit TranscriptToolActivityRow(TranscriptToolActivity activity,
                                       ProviderContainer* container = nullptr, QWidget* parent = nullptr);

    const TranscriptToolActivity& activity() const { return activity_; }
    bool openable() const { return !activity_.openIds().isEmpty(); }
    // The tap target of an openable row, else null.
    InteractiveSurface* openTarget() const { return open_; }
    // The source links, in the order of the sources.
    QList<InteractiveSurface*> sourceLinks() const { return links_; }
    // The progress ring while the tool runs (null without one).
    QWidget* ring() const { return ring_; }

private:
    void openSource(const QUrl& address);

    TranscriptToolActivity activity_;
    ProviderContainer* container_;
    TaskScope tasks_{QStringLiteral("TranscriptToolActivityRow")};
    InteractiveSurface* open_ = nullptr;
    QList<InteractiveSurface*> links_;
    QWidget* ring_ = nullptr;
};

class TranscriptToolActivityLine : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptToolActivityLine(const TranscriptToolActivity& activity, QWidget* parent = nullptr);
};

} // namespace velquin
