#include "core/widgets/reading_margins.h"

#include "core/widgets/flow_layout.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace velquin {

namespace {

class ReadingMargins final : public QObject {
public:
    ReadingMargins(QLayout* layout, QWidget* widget) : QObject(widget), layout_(layout), widget_(widget) {
        widget->installEventFilter(this);
    }
    QLayout* layout() const { return layout_; }
    void set(const QMargins& logical) {
        logical_ = logical;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::LayoutDirectionChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        if (layout_ && widget_)
            layout_->setContentsMargins(visualMargins(logical_, widget_->layoutDirection()));
    }

    QPointer<QLayout> layout_;
    QWidget* widget_;
    QMargins logical_;
};

} // namespace

void setReadingMargins(QLayout* layout, const QMargins& logical) {
    QWidget* widget = layout ? layout->parentWidget() : nullptr;
    if (!widget) {
        if (layout)
            layout->setContentsMargins(logical);
        return;
    }
    for (QObject* child : widget->children()) {
        if (auto* kept = dynamic_cast<ReadingMargins*>(child); kept && kept->layout() == layout) {
            kept->set(logical);
            return;
        }
    }
    (new ReadingMargins(layout, widget))->set(logical);
}

} // namespace velquin
