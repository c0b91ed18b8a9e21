/*
 * Keeps margins and label alignment on the side the layout direction gives, through small objects
 * that filter the widget's events and apply the logical value again when the direction changes.
 * Each is a child of its widget and goes with it. The setters search those children first: margins
 * update the object kept for the same layout, alignment puts a new one in place of the old.
 */
#include "core/widgets/reading_margins.h"

#include "core/widgets/flow_layout.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace velquin {

namespace {

// Calls apply() whenever the direction of the widget it belongs to changes.
class DirectionWatcher : public QObject {
public:
    explicit DirectionWatcher(QWidget* widget) : QObject(widget), widget_(widget) {
        widget->installEventFilter(this);
    }

protected:
    // Not called from the base constructor, where the derived part does not exist yet;
    // ReadingAlignment calls it in its own constructor, ReadingMargins in set().
    virtual void apply() = 0;
    QWidget* widget() const { return widget_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::LayoutDirectionChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
};

class ReadingMargins final : public DirectionWatcher {
public:
    ReadingMargins(QLayout* layout, QWidget* widget) : DirectionWatcher(widget), layout_(layout) {}
    QLayout* layout() const { return layout_; }
    void set(const QMargins& logical) {
        logical_ = logical;
        apply();
    }

private:
    void apply() override {
        // The layout can be deleted before the widget, which the QPointer shows as null.
        if (layout_)
            layout_->setContentsMargins(visualMargins(logical_, widget()->layoutDirection()));
    }

    QPointer<QLayout> layout_;
    QMargins logical_;
};

// The label's alignment turned into an absolute side by its direction.
class ReadingAlignment final : public DirectionWatcher {
public:
    ReadingAlignment(QLabel* label, Qt::Alignment logical)
        : DirectionWatcher(label), label_(label), logical_(logical) {
        apply();
    }

private:
    void apply() override {
        // Leading is left and trailing right unless absolute; they turn round
        // under a right-to-left direction.
        Qt::Alignment horizontal = logical_ & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
        // AlignLeft is also AlignLeading: in a right-to-left label it becomes AlignRight. Centred
        // text has neither bit and stays.
        if (!(logical_ & Qt::AlignAbsolute) && label_->layoutDirection() == Qt::RightToLeft) {
            if (horizontal & Qt::AlignLeft)
                horizontal = (horizontal & ~Qt::AlignLeft) | Qt::AlignRight;
            else if (horizontal & Qt::AlignRight)
                horizontal = (horizontal & ~Qt::AlignRight) | Qt::AlignLeft;
        }
        // AlignAbsolute stops Qt from turning the side round a second time.
        label_->setAlignment(horizontal | Qt::AlignAbsolute | (logical_ & Qt::AlignVertical_Mask));
    }

    QLabel* label_;
    Qt::Alignment logical_;
};

} // namespace

void setReadingAlignment(QLabel* label, Qt::Alignment logical) {
    if (!label)
        return;
    for (QObject* child : label->children()) {
        if (auto* kept = dynamic_cast<ReadingAlignment*>(child))
            delete kept;
    }
    new ReadingAlignment(label, logical);
}

void setReadingMargins(QLayout* layout, const QMargins& logical) {
    // A layout not yet set on a widget has no direction to follow: it gets the margins as they
    // stand, once.
    QWidget* widget = layout ? layout->parentWidget() : nullptr;
    if (!widget) {
        if (layout)
            layout->setContentsMargins(logical);
        return;
    }
    for (QObject* child : widget->children()) {
        // Nested layouts share one parent widget, so the layout is compared as well.
        if (auto* kept = dynamic_cast<ReadingMargins*>(child); kept && kept->layout() == layout) {
            kept->set(logical);
            return;
        }
    }
    (new ReadingMargins(layout, widget))->set(logical);
}

void setDigitsLeftToRight(QWidget* widget) {
    if (!widget)
        return;
    // A direction set explicitly is no longer inherited from the parent, so a mirrored window
    // leaves it alone.
    widget->setLayoutDirection(Qt::LeftToRight);
    widget->setProperty(kDigitsLeftToRight, true);
}

} // namespace velquin
