#pragma once

// Every dialog of the program is a modal route of the window's router: a
// scrim barrier over the page it was opened from, a dismissible flag, and a
// result the caller co_awaits. No top-level window, no nested event loop.

#include "core/widgets/modal_host.h"

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <type_traits>

namespace velquin {

// Opens content (owned from now on) in the modal layer of the
// host serving context, over the page that holds context. Completes with the
// value the content closed with, or none when it was dismissed, when its
// page left, or when the window has no modal host (the content is then
// dropped at once).
QCoro::Task<std::optional<QVariant>> openAppModal(QWidget* context, QWidget* content, ModalRequest request);

// Ends the shown modal that holds from with value (none when invalid).
// False when from is in no shown modal.
bool closeAppModal(const QWidget* from, const QVariant& value = QVariant());

struct AppDialogOptions {
    bool barrierDismissible = true;
};

// The dialog frame: surfaceRaised, a 1-pixel border, radius 20; the child
// padded by 24 and at most 520 wide (or its own narrower maximum); inset from
// the window by 24 and centred.
class AppDialogFrame : public QWidget {
public:
    explicit AppDialogFrame(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    // Its place in the view's area.
    QRect placeIn(const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* child_;
    bool entered_ = false;
};

// The dialogs' entry: a fade over the motion token (none under reduced motion).
void playDialogEntry(QWidget* dialog);

// Shows child in a dialog frame. The child closes it with closeAppModal.
QCoro::Task<std::optional<QVariant>> showAppDialogValue(QWidget* context, QWidget* child,
                                                        AppDialogOptions options = {});

// The typed form: the value when it is a T, else none.
template <typename T = QVariant>
QCoro::Task<std::optional<T>> showAppDialog(QWidget* context, QWidget* child, AppDialogOptions options = {}) {
    auto task = showAppDialogValue(context, child, options);
    std::optional<QVariant> value = co_await task;
    if constexpr (std::is_same_v<T, QVariant>) {
        co_return value;
    } else {
        if (value && value->metaType() == QMetaType::fromType<T>()) {
            co_return value->template value<T>();
        }
        co_return std::nullopt;
    }
}

} // namespace velquin
