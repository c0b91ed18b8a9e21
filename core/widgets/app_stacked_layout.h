#pragma once

#include <QStackedLayout>

namespace velquin {

// A stack of faces, one shown at a time (or all, per stacking mode), inside
// the layout's contents margins. QStackedLayout gives each face the whole
// rectangle and leaves the margins out of its size hints; this one keeps
// the inner space a caller sets.
class AppStackedLayout : public QStackedLayout {
    Q_OBJECT
public:
    AppStackedLayout() = default;
    explicit AppStackedLayout(QWidget* parent) : QStackedLayout(parent) {}

    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    int heightForWidth(int width) const override;
};

} // namespace velquin
