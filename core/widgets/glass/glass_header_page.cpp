#include "core/widgets/glass/glass_header_page.h"

#include "core/adaptive/media_data.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/tab_order.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QTimer>

#include <cmath>

namespace velquin {

namespace {
// Shared by every page and never cleared.
QHash<QString, qreal>& heights() {
    static QHash<QString, qreal> map;
    return map;
}

int naturalHeight(QWidget* header, int width) {
    return header->hasHeightForWidth() ? header->heightForWidth(width) : header->sizeHint().height();
}
} // namespace

GlassHeaderPage::GlassHeaderPage(QWidget* header, QWidget* body, QString heightKey, bool wash,
                                 QWidget* parent)
    : QWidget(parent), header_(header), body_(body), key_(std::move(heightKey)) {
    setObjectName(QStringLiteral("glassHeaderPage"));
    bodyFrame_ = new BelowStatusBand(body, this);
    if (wash) {
        wash_ = new ScrollEdgeWash(this);
    }
    if (header) {
        header->setParent(this);
        header->raise();
    }
    if (auto it = heights().constFind(key_); it != heights().constEnd()) {
        height_ = *it;
    }
    // Drawn at opacity 0 until the header's height is known.
    if (!height_) {
        hidden_ = new QGraphicsOpacityEffect(bodyFrame_);
        hidden_->setOpacity(0);
        bodyFrame_->setGraphicsEffect(hidden_);
    }
    publishBodyMetrics();
    relayout();
    // The header, laid over the body after it, is read before it.
    setTabBlocks(this, [this] { return QList<QWidget*>{header_, bodyFrame_}; });
}

qreal GlassHeaderPage::topInset(const QWidget* context) {
    return MediaData::of(context).padding.top();
}

std::optional<qreal> GlassHeaderPage::rememberedHeight(const QString& heightKey) {
    if (auto it = heights().constFind(heightKey); it != heights().constEnd()) {
        return *it;
    }
    return std::nullopt;
}

bool GlassHeaderPage::isBodyShown() const {
    return height_.has_value();
}

void GlassHeaderPage::publishBodyMetrics() {
    // The page's own metrics with the header's height added on top; the
    // window's are re-read whenever they change.
    QPointer<GlassHeaderPage> self(this);
    MediaData m = MediaData::depend(this, [self] {
        if (self) {
            self->publishBodyMetrics();
        }
    });
    m.padding.setTop(m.padding.top() + height_.value_or(0));
    MediaScope::publish(bodyFrame_, m);
}

void GlassHeaderPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool GlassHeaderPage::event(QEvent* event) {
    // A header whose size hint changed asks its parent, this page, to lay out.
    if (event->type() == QEvent::LayoutRequest) {
        relayout();
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        AppNotificationOverlay::headersChanged();
    }
    return QWidget::event(event);
}

void GlassHeaderPage::relayout() {
    bodyFrame_->setGeometry(rect());
    if (!header_) {
        return;
    }
    const int h = naturalHeight(header_, width());
    header_->setGeometry(0, 0, width(), h);
    if (wash_) {
        wash_->setGeometry(0, 0, width(), h + static_cast<int>(ScrollEdgeWash::kFadeLength));
        wash_->stackUnder(header_);
    }
    header_->raise();
    // A changed height is handed over after the frame, not in the middle of it.
    if (reported_ != h) {
        reported_ = h;
        QPointer<GlassHeaderPage> self(this);
        QTimer::singleShot(0, this, [self, h] {
            if (self) {
                self->onHeight(h);
            }
        });
    }
}

void GlassHeaderPage::onHeight(qreal height) {
    if (height_ == height) {
        return;
    }
    height_ = height;
    heights().insert(key_, height);
    AppNotificationOverlay::headersChanged();
    if (bodyFrame_->graphicsEffect()) {
        bodyFrame_->setGraphicsEffect(nullptr);
        hidden_ = nullptr;
    }
    publishBodyMetrics();
}

} // namespace velquin
