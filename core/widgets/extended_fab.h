#pragma once

// The extended floating action button: a capsule in the tint colour with a
// 20 px glyph and a label, raised over the page's bottom end corner by its
// host. One accessible button named by its label.

#include "core/widgets/interactive_surface.h"

#include <functional>

namespace velquin {

class ElidedLabel;
class KitGlyph;

class ExtendedFab : public InteractiveSurface {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    ExtendedFab(char16_t icon, const QString& label, std::function<void()> onPressed,
                QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintBackground(QPainter* painter) override;
    bool event(QEvent* event) override;

private:
    KitGlyph* glyph_;
    ElidedLabel* label_;
};

} // namespace velquin
