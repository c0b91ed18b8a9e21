#pragma once

// The row of one activity item in the actions lists and a conversation's
// action list: a done toggle or type glyph, the title and the metadata runs.
// It is one accessible node with a "Delete" action; the Delete key, the
// context menu and a swipe from the end edge all ask before deleting.

#include "core/models/action_response.h"
#include "core/utils/clock.h"
#include "core/widgets/screen_base.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace velquin {

class AppLocalizations;
class InWindowDragController;
class SwipeToDismissFrame;

// One metadata run of a row.
struct ActionTileRun {
    enum class Kind { time, due, overdue, category, contact, recurrence };
    Kind kind;
    QString text;
    // The attention colour (a to-do due today).
    bool attention = false;
    bool operator==(const ActionTileRun& other) const = default;
};

// The small glyph before a run's text.
char16_t actionTileRunGlyph(ActionTileRun::Kind kind);

// The runs of an item in their order; contactName names a non-personal actor.
std::vector<ActionTileRun> actionTileRuns(const QWidget* context, const ActionResponse& item,
                                          bool showCategory, bool showContact,
                                          const std::function<QString(const QString&)>& contactName,
                                          const QDateTime& now = Clock::instance().now());

struct ActionDeleteTexts {
    QString title;
    QString message;
    QString confirm;
};
// The confirmation of a delete: "action" wording for to-dos, "event" for the rest.
ActionDeleteTexts actionDeleteTexts(const AppLocalizations& t, const ActionResponse& item);

struct ActionItemTileParams {
    ActionResponse item;
    bool selectionMode = false;
    bool isSelected = false;
    // A drag of items runs in the list.
    bool isDragging = false;
    int selectedCount = 0;
    std::function<void()> onSelectToggle;
    std::function<void()> onToggleStatus;
    // Runs once the delete is confirmed; a failure is shown by the tile.
    std::function<QCoro::Task<void>()> onDelete;
    std::function<void()> onTap;
    bool showCategory = true;
    bool showContact = true;
    // The item open in the detail pane.
    bool isActive = false;
    // In multi-select mode the row is a press-and-hold drag source of this
    // controller, carrying the item's id.
    QPointer<InWindowDragController> drag;
};

class ActionItemTile : public ScreenBase {
    Q_OBJECT
public:
    explicit ActionItemTile(ActionItemTileParams params, QWidget* parent = nullptr);
    ~ActionItemTile() override;

    const ActionItemTileParams& params() const { return params_; }
    void setParams(ActionItemTileParams params);
    // The row itself (the accessible node).
    QWidget* row() const { return row_; }
    // The swipe frame around the row, absent in multi-select mode.
    SwipeToDismissFrame* swipeFrame() const { return frame_; }
    const std::vector<ActionTileRun>& runs() const { return runs_; }

    // Asks, then deletes, as the swipe does.
    void requestDelete();
    // The picture that follows the pointer while the row is dragged.
    QPixmap dragImage(int count) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void refreshRuns();
    QCoro::Task<bool> confirmDelete();
    void runDelete();

    ActionItemTileParams params_;
    QWidget* row_ = nullptr;
    SwipeToDismissFrame* frame_ = nullptr;
    std::vector<ActionTileRun> runs_;
};

// The picture that follows the pointer while items are dragged: the row's
// content on a raised card of the given size, the drag badge over its
// top-start corner and, for more than one item, their count at its top-end.
// The card stands dragFeedbackMargin() inside the picture.
QPixmap dragFeedbackImage(const QWidget* context, const QPixmap& content, QSize card, int count);
int dragFeedbackMargin();

} // namespace velquin
