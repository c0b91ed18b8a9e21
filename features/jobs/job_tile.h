#pragma once

// The card of a call task in the actions feed: the call-task glyph, the
// title, the status badge with the recipients, category and actor, a
// chevron. Swiped from the end edge it asks, then leaves and hands the
// delete to the host; assistive technology gets the same delete as an
// action. The tile never talks to the service.

#include "core/models/action_response.h"
#include "core/utils/task_scope.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace velquin {
class AppCard;
class AppLocalizations;
class SwipeToDismissFrame;
} // namespace velquin

namespace velquin::jobs {

// What the tile shows of its item.
struct JobTileContent {
    QString title;
    // A finished job's title is drawn in the secondary colour.
    bool muted = false;
    // The badge's status ("draft" for an item without one).
    QString status;
    // "3 recipients" or "1 of 3 finished", with two or more targets.
    std::optional<QString> count;
    std::optional<QString> category;
    // The actor the chip names, when it shows one.
    std::optional<QString> actor;
    bool operator==(const JobTileContent&) const = default;
};
JobTileContent jobTileContent(const AppLocalizations& l10n, const ActionResponse& item);

// The words of the delete confirmation.
struct JobDeleteTexts {
    QString title, message, confirm;
};
JobDeleteTexts jobDeleteTexts(const AppLocalizations& l10n);
// Asks before a call task is deleted; a dismissal is a no.
QCoro::Task<bool> confirmJobDelete(QWidget* context);

struct JobTileParams {
    ActionResponse item;
    std::function<void()> onTap;
    // Runs once the user confirmed; after a swipe the tile has already left.
    std::function<QCoro::Task<void>()> onDelete;
};

class JobTile : public QWidget {
    Q_OBJECT
public:
    explicit JobTile(JobTileParams params, QWidget* parent = nullptr);

    const JobTileParams& params() const { return params_; }
    const JobTileContent& content() const { return content_; }
    SwipeToDismissFrame* swipeFrame() const { return frame_; }
    AppCard* card() const { return card_; }
    // The accessible delete: asks, then runs onDelete and waits for it.
    QCoro::Task<void> deleteConfirmed();
    // Starts deleteConfirmed() in the tile's own scope.
    void requestDelete();

private:
    void refresh();
    void runDelete();

    JobTileParams params_;
    JobTileContent content_;
    SwipeToDismissFrame* frame_;
    AppCard* card_;
    QWidget* body_;
    TaskScope tasks_{QStringLiteral("Job tile")};
};

} // namespace velquin::jobs
