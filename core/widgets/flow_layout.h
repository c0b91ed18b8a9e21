#pragma once

// Lays its items out in rows from the start edge, wrapping to a new row when
// the next item does not fit; items of a row are centred across it. Mirrors
// under a right-to-left direction.

#include <QLayout>
#include <QList>
#include <QMargins>

namespace velquin {

// Margins given as start, top, end, bottom, turned into the left and right
// that Qt's layouts apply as they stand under either direction.
QMargins visualMargins(const QMargins& logical, Qt::LayoutDirection direction);

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 0, int verticalSpacing = 0);
    ~FlowLayout() override;

    int horizontalSpacing() const { return hSpacing_; }
    int verticalSpacing() const { return vSpacing_; }
    void setSpacings(int horizontal, int vertical);

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect (when apply) and returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
};

} // namespace velquin
