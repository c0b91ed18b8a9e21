#pragma once

// A capsule with a label, an optional icon, selection and remove button; and
// a small capsule that states a status in a colour.

#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QPointer>

#include <optional>

class QHBoxLayout;

namespace velquin {

class KitGlyph;

// Fill, 1-pixel outline and foreground of a capsule.
struct CapsuleColors {
    QColor fill;
    QColor outline;
    QColor foreground;
    QColor dot; // the status badge's dot
    bool operator==(const CapsuleColors& other) const = default;
};

// Whether a colour is dark by the usual luminance estimate (text on it is
// then drawn light).
bool isDarkColor(const QColor& color);

struct AppChipParams {
    QString label;
    std::optional<char16_t> icon;
    // Accent colour; tint when absent.
    ThemedColor color;
    bool selected = false;
    std::function<void()> onTap;
    std::function<void()> onRemove;
    std::optional<QString> semanticLabel;
};

class AppChip : public QWidget {
    Q_OBJECT
public:
    explicit AppChip(AppChipParams params = {}, QWidget* parent = nullptr);

    static CapsuleColors colorsFor(const AppColors& roles, bool selected, std::optional<QColor> accent);

    void setParams(AppChipParams params);
    const AppChipParams& params() const { return params_; }
    void setSelected(bool selected);
    CapsuleColors currentColors() const;

    InteractiveSurface* capsule() const { return capsule_; }
    InteractiveSurface* removeButton() const { return remove_; }

protected:
    bool event(QEvent* event) override;
    // The touch area around the capsule is the capsule's.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void refreshTexts();
    // Hands a press of the touch area to the capsule, at the capsule's nearest point.
    void toCapsule(QMouseEvent* event);

    AppChipParams params_;
    InteractiveSurface* capsule_;
    QHBoxLayout* row_;
    QPointer<InteractiveSurface> remove_;
    QList<QPointer<QWidget>> parts_;
    bool forwarding_ = false;
};

struct AppStatusBadgeParams {
    QString label;
    // The status colour (ignored when neutral).
    ThemedColor color;
    std::optional<char16_t> icon;
    bool neutral = false;
};

class AppStatusBadge : public QWidget {
    Q_OBJECT
public:
    explicit AppStatusBadge(AppStatusBadgeParams params = {}, QWidget* parent = nullptr);

    static CapsuleColors colorsFor(const AppColors& roles, const QColor& color, bool neutral);
    CapsuleColors currentColors() const;
    void setParams(AppStatusBadgeParams params);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font() const;
    // The width of the dot or icon before the label.
    int mark() const;
    // The status's words, moved toward the strongest ink only as far as they
    // read on what p has painted under textBox.
    QColor readableInk(QPainter& p, const CapsuleColors& c, const QRect& textBox) const;

    AppStatusBadgeParams params_;
    MediaWatch* media_;
};

} // namespace velquin
