#pragma once

// Helpers for blocks that build their content anew when their state
// changes (a button press starts a check, an answer arrives, Retry loads
// again). The press that starts it runs inside the handler of the very
// control being replaced, and that control may hold the keyboard.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace velquin {

// Takes the widget off the screen and out of its parent now, and deletes it
// once control is back in the event loop, so a handler of the widget itself
// (or of a child) may call this safely.
void retireWidget(QWidget* widget);

// A block that holds the keyboard while its content is rebuilt, to give it
// back to a control of the new content: the screen's own choice for now.
bool holdsKeyboardForRebuild(const QWidget* widget);

// A block that holds the keyboard for one control of its content until it
// can take it again (disabled while its change is saved) names it, so that
// a page left meanwhile is come back to on that control. An empty name
// clears it.
void holdKeyboardFor(QWidget* block, const QString& controlName);
// The control the block holds the keyboard for, while it is in the block
// (named by holdKeyboardFor, else the one a RebuildFocus waits for); null
// when none.
QWidget* controlKeyboardIsHeldFor(const QWidget* block);

// Keeps the keyboard on a block across its rebuilds: the focused control of
// the old content hands the focus to the control of the same object name in
// the new content. While the new content has no such control that can take
// it (a button disabled while its request runs) the block itself holds the
// focus, and the control gets it back after a later rebuild; when none
// comes, the control that stands where it stood takes it.
class RebuildFocus {
public:
    explicit RebuildFocus(QWidget* block) : block_(block) {}

    // Before the old content goes.
    void beforeRebuild();
    // Once the new content is in place.
    void afterRebuild();

    // The control that is to get the focus back, empty when none.
    const QString& pendingControl() const { return wanted_; }

    // Between the two: the rebuild shows other content (another view of the
    // block), so the keyboard parked on it goes to this control of the new
    // content (or to one of its name once it has gone), or to the control
    // of that name, not to the one it was on.
    // Nothing when the keyboard is not parked on the block.
    void moveTo(QWidget* control, const QString& name = {});

    // Waits for no control any more: the keyboard parked on the block is
    // handed on by its owner.
    void forget();

    // Brackets one rebuild, early returns included.
    class Pass {
    public:
        explicit Pass(RebuildFocus& focus) : focus_(focus) { focus_.beforeRebuild(); }
        ~Pass() { focus_.afterRebuild(); }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        RebuildFocus& focus_;
    };

private:
    enum class Outcome { done, waiting, showingLater };
    bool focusInside() const;
    Outcome giveBack();
    Outcome giveBackNow();

    static constexpr int kRetryMs = 25;
    static constexpr int kRetries = 80;

    QPointer<QWidget> block_;
    QPointer<QObject> retry_;
    // The focused control, while it may survive the rebuild.
    QPointer<QWidget> was_;
    QString wanted_;
    // Where the focused control stood, in its window's coordinates.
    QRect place_;
};

} // namespace velquin
