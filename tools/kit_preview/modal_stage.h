#pragma once

// A stand-in page under the scrim, with one modal block placed on it the
// way the modal layer would place it: the dialog, sheet and toast sections
// draw their blocks in context without opening them.

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"

#include <QPainter>
#include <QWidget>

#include <functional>

namespace velquin::kit_preview {

class ModalStage : public QWidget {
public:
    using Placement = std::function<QRect(const QRect& area)>;
    ModalStage(QWidget* block, Placement place, int height, bool scrim = true, QWidget* parent = nullptr)
        : QWidget(parent), block_(block), place_(std::move(place)), scrim_(scrim) {
        setFixedHeight(height);
        // Rendered at rest: an entry motion would still be running at the grab.
        MediaData media = MediaData::of(parent);
        media.disableAnimations = true;
        MediaScope::publish(this, media);
        block_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override { block_->setGeometry(place_(rect())); }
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
};

} // namespace velquin::kit_preview
