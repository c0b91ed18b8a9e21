#pragma once

// The modal layer as the kit sees it. The router's view is the host in the
// program; the kit opens dialogs and sheets through this face of it.

#include <QPointer>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

enum class ModalKind { dialog, sheet, popup };

struct ModalRequest {
    ModalKind kind = ModalKind::dialog;
    bool barrierDismissible = true;
    // Popups open below it.
    QRect anchor;
    // The widget that asks for the modal. One asked for from inside a shown
    // modal stands above it and goes with it; one asked for from a page
    // while modals are shown waits until they have all closed. The page
    // under the opener owns the modal: when that page leaves, the modal
    // completes with none, shown or waiting. Without an opener the modal
    // stands above the shown ones, owned by the top page.
    QPointer<QWidget> opener;
    // The content's place in the host's area; by default from the kind and
    // the content's size hint.
    std::function<QRect(const QRect& area)> placement;
};

// A modal's content (or a widget in it) that may refuse to be dismissed by
// the barrier, a drag or Escape for a while (a form that is sending).
class ModalDismissGuard {
public:
    virtual ~ModalDismissGuard();
    virtual bool mayDismiss() const = 0;
};

// False when a guard in content refuses.
bool modalMayDismiss(const QWidget* content);

class ModalHost {
public:
    virtual ~ModalHost();

    // Shows content (owned from now on) above every page; completes with the
    // value it was closed with, or none when dismissed.
    virtual QCoro::Task<std::optional<QVariant>> showModal(QWidget* content, ModalRequest request) = 0;
    // Closes the shown modal that holds the widget (none when result is
    // invalid); false when no shown modal holds it.
    virtual bool closeModalOf(const QWidget* inside, const QVariant& result = QVariant()) = 0;

    // The host serving the widget: the nearest one above it, else the one
    // in its window; null when there is none.
    static ModalHost* of(const QWidget* context);

protected:
    // The host's own widget; called by the host once constructed.
    void registerHost(QWidget* widget);
    // Called first thing by a host that is going, so nothing finds it meanwhile.
    void unregisterHost();

private:
    QWidget* hostWidget_ = nullptr;
};

} // namespace velquin
