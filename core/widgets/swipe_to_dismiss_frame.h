#pragma once

// A row that can be swiped away from its end edge toward its start edge:
// behind it shows the destructive background with a glyph; released past
// the threshold it asks to be dismissed, then slides out and closes its
// space. Keyboard and menu users reach the same path through
// requestDismiss().

#include "core/widgets/elided_label.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace velquin {

struct SwipeToDismissParams {
    // Names the row (its item's id).
    QString id;
    // Asked once the row is let go past the threshold (or requestDismiss
    // runs); false puts the row back. Without one the row is dismissed.
    std::function<QCoro::Task<bool>()> confirmDismiss;
    // After the row slid out and its space closed.
    std::function<void()> onDismissed;
    std::optional<char16_t> glyph;
    // The background; destructive when absent.
    ThemedColor background;
    // Share of the width the row must travel.
    qreal threshold = 0.4;
    int slideMs = 200;
    int closeMs = 300;
};

class SwipeToDismissFrame : public QWidget {
    Q_OBJECT
public:
    enum class Phase { idle, dragging, confirming, returning, sliding, closing, dismissed };

    SwipeToDismissFrame(QWidget* child, SwipeToDismissParams params, QWidget* parent = nullptr);
    ~SwipeToDismissFrame() override;

    QWidget* child() const { return child_; }
    const QString& id() const { return params_.id; }
    Phase phase() const { return phase_; }
    // How far the row is moved toward the start edge, in pixels (0 at rest).
    qreal offset() const { return offset_; }
    // Share of the height still taken (1 until the space closes).
    qreal heightFactor() const { return heightFactor_; }

    // Confirms, then slides out and closes, as a swipe past the threshold does.
    void requestDismiss();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void watch(QObject* object);
    void setOffset(qreal offset);
    // Toward the start edge is positive.
    qreal travelOf(const QPointF& globalPos) const;
    void release();
    void letPressedGo(const QPointF& globalPos);
    QCoro::Task<void> confirmThenDismiss();
    void animateOffset(qreal to, int ms, std::function<void()> done);
    void closeSpace();
    void placeChild();

    QPointer<QWidget> child_;
    SwipeToDismissParams params_;
    Phase phase_ = Phase::idle;
    qreal offset_ = 0;
    qreal heightFactor_ = 1;
    std::optional<QPointF> pressAt_;
    QPointer<QWidget> pressedOn_;
    // The press moved past the drag distance: its release is no tap.
    bool pressDragged_ = false;
    QVariantAnimation* motion_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velquin
