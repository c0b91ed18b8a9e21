#pragma once

#include <QLayout>
#include <QWidget>

#include <functional>

namespace velquin {

// The height a widget asks for at a width: its height-for-width answer,
// else its size hint, never below its minimum.
int preferredHeightAt(const QWidget* widget, int width);

// A real layout whose placement stays with the widget that owns it: it
// answers the owner's size hints and height-for-width and calls the owner
// back to place its panes each time Qt lays the owner out. Qt invalidates a
// widget's layout whenever a child's hints change, so a pane whose content
// grows relays the owner and, through the owner's hints, the owner's parent.
// The layout holds no items: the owner's panes may sit in its children.
class OwnerPlacedLayout : public QLayout {
public:
    struct Hooks {
        std::function<void(const QRect&)> place;
        std::function<QSize()> sizeHint;
        std::function<QSize()> minimumSize;
        // Absent when the height does not depend on the width.
        std::function<int(int)> heightForWidth;
    };

    OwnerPlacedLayout(QWidget* owner, Hooks hooks);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    // The owner stops answering: its panes are going with it.
    void detach() { hooks_ = {}; }

private:
    Hooks hooks_;
    bool placing_ = false;
};

} // namespace velquin
