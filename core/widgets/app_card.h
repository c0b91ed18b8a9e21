#pragma once

// The bordered rounded surface of settings and detail pages, and its grouped
// form that stacks rows with dividers.

#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QMargins>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace velquin {

struct AppCardParams {
    QMargins padding{16, 16, 16, 16};
    QMargins margin;
    qreal radius = 16;
    // Makes the whole card tappable.
    std::function<void()> onTap;
    // The fill; surface when absent.
    ThemedColor color;
    // The outline and its width; a 1-pixel line in border when absent,
    // none with a width of 0.
    ThemedColor outline;
    int outlineWidth = 1;
    // A fixed width of the card (the margin comes on top).
    std::optional<int> width;
};

class AppCard : public InteractiveSurface {
    Q_OBJECT
public:
    explicit AppCard(QWidget* child = nullptr, AppCardParams params = {}, QWidget* parent = nullptr);

    // A card of radius 16 without padding whose rows are stacked full width,
    // with a divider before every row but the first, starting dividerIndent
    // from the start edge.
    static AppCard* group(const QList<QWidget*>& rows, int dividerIndent, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    // Replaces the content (the former content is deleted).
    void setChild(QWidget* child);
    // Hands the content back unparented, without deleting it.
    QWidget* takeChild();
    const AppCardParams& params() const { return params_; }
    void setParams(AppCardParams params);

    QColor fillColor() const;
    QColor outlineColor() const;

protected:
    void paintBackground(QPainter* painter) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();
    QPainterPath cardPath() const;

    AppCardParams params_;
    QPointer<QWidget> child_;
    QVBoxLayout* layout_;
};

// The line between two rows of a group.
class AppCardDivider : public QWidget {
    Q_OBJECT
public:
    explicit AppCardDivider(int indent, QWidget* parent = nullptr);
    // The rows stacked full width in a new widget, a divider of the indent
    // before every row but the first.
    static QWidget* divided(const QList<QWidget*>& rows, int indent);
    int indent() const { return indent_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int indent_;
    MediaWatch* media_;
};

} // namespace velquin
