#pragma once

// A stand-in page under the scrim, with one modal block placed on it the
// way the modal layer would place it: the dialog, sheet and toast sections
// draw their blocks in context without opening them.

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace velquin::kit_preview {

class ModalStage : public QWidget {
public:
    using Placement = std::function<QRect(const QRect& area)>;
    // height: the stage's least height; a block that needs more (its texts
    // at a larger text scale) gets it, with room around it.
    ModalStage(QWidget* block, Placement place, int height, bool scrim = true, QWidget* parent = nullptr)
        : QWidget(parent), block_(block), place_(std::move(place)), scrim_(scrim), least_(height) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        block_->installEventFilter(this);
        // Rendered at rest: an entry motion would still be running at the grab.
        MediaData media = MediaData::of(parent);
        media.disableAnimations = true;
        MediaScope::publish(this, media);
        block_->setParent(this);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int inner = std::max(0, std::min(width, 568) - 48);
        const int needed =
            block_->hasHeightForWidth() ? block_->heightForWidth(inner) : block_->sizeHint().height();
        return std::max(least_, needed + 96);
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void resizeEvent(QResizeEvent*) override { block_->setGeometry(place_(rect())); }
    // Placed again when the block asks for another size, as the modal layer does.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == block_ && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            block_->setGeometry(place_(rect()));
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.fillRect(rect(), c.background);
        // A few lines of page behind the block.
        for (int y = 24; y < height(); y += 56) {
            p.fillRect(QRect(24, y, width() - 48, 40), c.surface);
        }
        if (scrim_) {
            p.fillRect(rect(), c.scrim);
        }
    }

private:
    QWidget* block_;
    Placement place_;
    bool scrim_;
    int least_;
};

} // namespace velquin::kit_preview
