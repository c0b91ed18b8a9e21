#include "core/theme/text_scale_follower.h"

#include "core/adaptive/media_data.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>

#include <cmath>
#include <typeindex>

namespace velquin {

namespace {

class TextScaleFollower final : public QObject {
public:
    explicit TextScaleFollower(QWidget* widget) : QObject(widget), widget_(widget) {
        widget_->installEventFilter(this);
        subscribe();
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A new parent, or a first showing inside a content that joined a
        // window after it was made: the metrics of that window.
        if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
            subscribe();
            apply();
        }
        return false;
    }

private:
    void subscribe() {
        // The subscription lives as long as the widget; the follower may not.
        QPointer<TextScaleFollower> self(this);
        MediaData::dependAt(widget_, typeid(TextScaleFollower), [self] {
            if (self) {
                self->apply();
            }
        });
    }

    static QFont enlarged(QFont font, qreal scale) {
        if (font.pixelSize() > 0) {
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
        } else if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() * scale);
        }
        return font;
    }

    void apply() {
        // A font its code set wins, from then on.
        if (applied_ ? widget_->font() != given_ : widget_->testAttribute(Qt::WA_SetFont)) {
            widget_->removeEventFilter(this);
            deleteLater();
            return;
        }
        const qreal scale = MediaData::of(widget_).textScale;
        if (scale > 0 && scale != 1.0) {
            const QFont base = applied_ ? base_ : widget_->font();
            base_ = base;
            applied_ = true;
            widget_->setFont(enlarged(base, scale));
            given_ = widget_->font();
        } else if (applied_) {
            applied_ = false;
            widget_->setFont(QFont()); // back to the inherited font
        }
    }

    QWidget* widget_;
    QFont base_;
    QFont given_;
    bool applied_ = false;
};

} // namespace

bool showsPlainText(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

void followWindowTextScale(QWidget* widget) {
    // Polished again after a style change: one follower per widget.
    static const char* const kFollowed = "velquinFollowsTextScale";
    if (!widget || widget->testAttribute(Qt::WA_SetFont) || !showsPlainText(widget) ||
        widget->property(kFollowed).toBool()) {
        return;
    }
    widget->setProperty(kFollowed, true);
    new TextScaleFollower(widget);
}

} // namespace velquin
