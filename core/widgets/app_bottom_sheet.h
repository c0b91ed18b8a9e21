#pragma once

// Pickers, detail panels, choice lists and small forms open through
// showAppBottomSheet: in a compact window a sheet rising from the bottom edge
// with a drag handle, in larger windows the same content as a centred dialog
// card with a title row and a close button. The form chosen at opening stays
// until the sheet ends.

#include "core/theme/design_tokens.h"
#include "core/widgets/app_dialog.h"

#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace velquin {

struct AppBottomSheetOptions {
    std::optional<QString> title;
    // At the end of the title row; shown only with a title.
    QWidget* trailing = nullptr;
    qreal borderRadius = ModalTokens::kSheetRadius;
    qreal maxHeightFactor = ModalTokens::kSheetMaxHeightFactor;
    // Dialog form: a close button in the title row when no trailing is given.
    bool showDefaultCloseButton = true;
    // The content stands inset at both sides as far as the title; content
    // that reaches the edges and pads itself (a list of rows whose fills
    // run to the edges) says so.
    bool edgeToEdge = false;
};

// The sheet form: handle, optional title row, the child scrolling under them.
// It is placed again whenever the child's size hint changes (rows that
// arrive after opening), up to its maximum height.
class AppBottomSheet : public QWidget {
public:
    AppBottomSheet(QWidget* child, const AppBottomSheetOptions& options, QWidget* parent = nullptr);
    // The tallest the sheet may be in a window of that height, with its
    // top padding and keyboard inset.
    static int maxHeightFor(qreal windowHeight, qreal factor, qreal keyboard, qreal topPadding);
    // Its place at the bottom of the host's area.
    QRect placeIn(const QRect& area) const;
    QScrollArea* scrollArea() const { return scroll_; }
    // How far it is dragged down (0 at rest).
    int dragOffset() const { return drag_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    void setDrag(int offset);

    QWidget* child_;
    QWidget* header_;
    QScrollArea* scroll_;
    QWidget* bottomGap_;
    AppBottomSheetOptions options_;
    int drag_ = 0;
    std::optional<QPointF> pressAt_;
    qint64 lastMoveMs_ = 0;
    qreal lastMoveY_ = 0;
    qreal speed_ = 0;
    bool entered_ = false;
};

// The dialog form: title row (title, then trailing or the close button),
// the child scrolling below; placed again as the child's size hint changes.
class AppDialogSheet : public QWidget {
public:
    AppDialogSheet(QWidget* child, const AppBottomSheetOptions& options, QWidget* parent = nullptr);
    QRect placeIn(const QRect& area) const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The title row, or null when it has none.
    QWidget* titleRow() const { return header_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight(int width) const;
    QWidget* child_;
    QWidget* header_ = nullptr;
    QScrollArea* scroll_;
    AppBottomSheetOptions options_;
    bool entered_ = false;
};

// A line of an edge-to-edge sheet's content (a title, chips, a message
// among rows that run to the edges), put at the sheet's content inset.
QWidget* atSheetInset(QWidget* line);

// Opens child as a sheet or a dialog card after the window size at this
// moment; completes with the value the child closed it with (closeAppModal),
// or none when dismissed (barrier, drag, close button, Escape) or when its
// page left.
QCoro::Task<std::optional<QVariant>> showAppBottomSheetValue(QWidget* context, QWidget* child,
                                                             AppBottomSheetOptions options = {});

template <typename T = QVariant>
QCoro::Task<std::optional<T>> showAppBottomSheet(QWidget* context, QWidget* child,
                                                 AppBottomSheetOptions options = {}) {
    auto task = showAppBottomSheetValue(context, child, std::move(options));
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
