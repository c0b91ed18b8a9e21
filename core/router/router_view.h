#pragma once

#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/widgets/modal_host.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace velquin {

class ModalFocusTrap;

// The sign-in shell: in expanded windows the hero panel beside the sign-in
// screen (5 to 4) over the page background; narrower windows show the
// screen alone.
class AuthShell : public QWidget {
public:
    explicit AuthShell(QWidget* parent = nullptr);
    // The hero panel is the sign-in kit's; until it is bound the screen stands alone.
    static void setHeroBuilder(std::function<QWidget*()> builder);
    void setScreen(QWidget* screen);
    QWidget* screen() const { return screen_; }
    bool showsHero() const { return hero_ && hero_->isVisible(); }

    // Five ninths of the width on the leading side, less where the screen
    // needs more than the rest (down to a third).
    int heroWidth() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    QPointer<QWidget> screen_;
    QPointer<QWidget> hero_;
};

// The root navigator on screen: one page per stack entry, the top one shown
// (the transparent call page leaves the page below it visible and usable),
// page transitions with the motion tokens, the two shells, and an overlay
// layer for modal routes above every page. A modal belongs to the page it
// was opened over: it ends with that page, and while a page pushed above
// its own covers it (a screen opened from inside a sheet) it is hidden and
// keeps its state, shown again when the user comes back.
class RouterView : public QWidget, public ModalHost {
    Q_OBJECT
public:
    // The view follows the router while both live; either may go first.
    explicit RouterView(AppRouter& router, QWidget* parent = nullptr);
    // Open modals complete with none: their callers never wait on a gone view.
    ~RouterView() override;

    // The signed-in scaffold: built once and kept while the location moves
    // among its destinations.
    static void setScaffoldBuilder(std::function<QWidget*(const RouteState&)> builder);

    QWidget* pageFor(quint64 entryId) const;
    QWidget* currentPage() const;
    QWidget* overlayLayer() const { return overlay_; }
    // The page transition that ran last, in milliseconds (0 without animation).
    int lastTransitionMs() const { return lastTransitionMs_; }
    // The cover over a page that fades in, while it fades; else null.
    QWidget* pageFade() const { return pageFade_; }

    using ModalKind = velquin::ModalKind;
    using ModalRequest = velquin::ModalRequest;
    // Shows content in the window above every route; completes with the
    // value passed to closeModal, or none when the barrier or Escape
    // dismisses it (only when dismissible). While it is the top modal the
    // keyboard stays inside it and nothing typed reaches the pages below;
    // focus returns to where it was when it closes.
    QCoro::Task<std::optional<QVariant>> showModal(QWidget* content, ModalRequest request) override;
    QCoro::Task<std::optional<QVariant>> showModal(QWidget* content, ModalKind kind,
                                                   bool barrierDismissible = true, QRect anchor = {});
    // Closes the top modal; an invalid result completes it with none.
    void closeModal(const QVariant& result = QVariant());
    // Closes the shown modal that holds the widget; false when none does.
    bool closeModalOf(const QWidget* inside, const QVariant& result = QVariant()) override;
    // The top modal on screen (none while every open one is covered).
    QWidget* currentModal() const;
    // Modals waiting for the shown ones to close.
    int queuedModals() const { return static_cast<int>(queued_.size()); }
    // Escape's meaning for the whole window: leaves the top page for its
    // back target (a pushed page by a pop through its guard, a page reached
    // by a go where the title bar's back leads); false where there is none
    // (a destination, a modal on screen).
    bool leaveByEscape();
    // The refresh key's meaning for the whole window, wherever the keyboard
    // is outside the page (the title bar): the page refreshes as if the key
    // had been pressed in it. False when the page has nothing to refresh or
    // a modal is on screen.
    bool refreshByKey();
    // Goes back to a location where no page below leads (the title bar's
    // back, Escape): the page built there gets the keyboard on the control
    // it was left from, when it has it.
    void goBack(const QString& location);
    // A layer over the pages went (the call window): the keyboard goes back
    // to the page's marked control as a closed modal gives it back, once
    // that control takes it again.
    void returnKeyboardTo(const FocusMark& mark);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape that no control of the page took leaves a pushed page, through
    // its pop guard (the leave question of a page with unsaved changes); F5
    // refreshes what the page would refresh on a pull.
    void keyPressEvent(QKeyEvent* event) override;
    // Tab follows the current page in its reading order.
    bool focusNextPrevChild(bool next) override;

private:
    void sync();
    QWidget* buildPage(const RouteEntry& entry);
    void animateIn(QWidget* page, const RouteEntry& entry);
    void endPageFade();
    // The page that came to the top (shown or returned to) puts the keyboard
    // focus on its first control, unless it placed the focus itself.
    // passedTo: where Qt put the keyboard when its control went, which is
    // no choice of the screen's.
    void focusFirstControl(quint64 entryId, QPointer<QWidget> passedTo = {});
    void layoutModals();
    struct Modal;
    void present(const std::shared_ptr<Modal>& modal);
    void finishModal(const std::shared_ptr<Modal>& modal, std::optional<QVariant> result);
    void retireModal(const std::shared_ptr<Modal>& modal, std::optional<QVariant> result,
                     std::vector<std::coroutine_handle<>>& waiters);
    void showQueued();
    void closeModalsOfLeftPages();
    void closeMenusOfHiddenPages();
    // Hides the modals of covered pages and shows those of pages on screen.
    void syncModalVisibility();
    bool anyModalOnScreen() const;
    quint64 entryHolding(const QWidget* w) const;
    // Where the keyboard was when the top page changes, for the way back;
    // the view holds it until the page that comes up takes it.
    void rememberLeftControl();
    void holdKeyboard();
    // Whether w is in a widget beside this view that covers it (a layer over the pages).
    bool inLayerOver(const QWidget* w) const;
    // Nothing of the window's shown controls has the keyboard (the view holds it).
    bool holdsKeyboard() const;
    // The keyboard to the marked control of the entry's page, or its
    // successor; held by the view while that one is disabled. A rebuild's
    // control shows a moment after its build: looked for once more then.
    void returnWhenReady(const FocusMark& mark, quint64 entryId, QPointer<QWidget> passedTo = {},
                         bool lookedAgain = false);
    QWidget* returnControl(quint64 entryId, QWidget* page);
    void returnToPage(const FocusMark& mark);
    ModalFocusTrap* topTrap() const;
    // Pulls the page's list to refresh: the one that holds the focus, else
    // the first shown; false when it has none.
    bool pullPageToRefresh();
    // The part of a page where its keyboard starts: the page, or what it
    // names (the signed-in frame's shown destination, not its rail).
    static QWidget* keyboardScope(QWidget* page);

    QPointer<AppRouter> router_;
    std::map<quint64, QPointer<QWidget>> pages_;
    QPointer<QWidget> scaffold_;
    QWidget* overlay_;
    // Shown modals, the top one last, and those waiting their turn.
    std::vector<std::shared_ptr<Modal>> modals_;
    std::deque<std::shared_ptr<Modal>> queued_;
    quint64 shownTop_ = 0;
    // Shown pages' locations, the controls covered pages were left from,
    // and those of pages that left the stack (by location, newest first).
    std::map<quint64, QString> shownLocations_;
    std::map<quint64, FocusMark> openers_;
    struct LeftControl {
        QString location;
        FocusMark mark;
        // Where the user went from it.
        QString to;
    };
    std::deque<LeftControl> leftControls_;
    QString backTo_;
    quint64 returningTo_ = 0;
    // The location a way back leaves, and the one the page returned to was left from.
    QString backFrom_;
    QString returningFrom_;
    static constexpr size_t kLeftControlsKept = 16;
    QMetaObject::Connection focusWatch_;
    FocusMark focusedMark_;
    // A page control rebuilt away while the keyboard was passed out of the
    // page, until the view has given it back (one turn of the loop); a
    // surface opened meanwhile was opened from it, not from where Qt put
    // the keyboard.
    FocusMark rebuiltAway_;
    quint64 rebuiltAwayEntry_ = 0;
    // A closed modal's opener the view is about to give the keyboard back to
    // (it was rebuilt while the modal stood): a surface the modal's choice
    // opens before then (a sheet's button that opens the next sheet) goes
    // back to it too.
    FocusMark closedFrom_;
    quint64 closedFromEntry_ = 0;
    int lastTransitionMs_ = 0;
    QPointer<QWidget> pageFade_;
};

} // namespace velquin
