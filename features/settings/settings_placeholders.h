#pragma once

// The pieces a screen lays its loading placeholder out of, in the size and
// shape of the loaded screen: the texts and controls that will appear are
// laid out unseen and skeleton bars stand over them, so nothing moves when
// the data arrives. Callers pass the texts the loaded screen will show
// wherever they are known, so a placeholder wraps like the real content.
//
// Bars sweep only inside a SettingsPlaceholder (one animation for all of
// them); elsewhere they are drawn still. PlaceholderLine is the kit's.

#include "core/theme/app_theme.h"
#include "core/widgets/shimmer.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace velquin {

class MediaWatch;

// The whole placeholder of a screen: one sweep for every bar below, and for
// assistive technology one empty container that says it is loading.
class SettingsPlaceholder : public ShimmerLoading {
    Q_OBJECT
public:
    explicit SettingsPlaceholder(QWidget* child, QWidget* parent = nullptr);
};

// Keeps the room of a real control built as it will appear: the control is
// laid out but never shown, tapped, focused or announced. With showBar, a
// bar of the control's exact size and the given corner radius covers it
// (buttons, drop-down fields, chips); without, the room stays blank (text
// and icon buttons, switches, checkboxes). Radius 12 for controls, 9999 for
// pill-shaped chips.
class PlaceholderSlot : public LayoutGhost {
    Q_OBJECT
public:
    PlaceholderSlot(QWidget* child, qreal radius, bool showBar, QWidget* parent = nullptr);

    QWidget* control() const { return control_; }
    bool showsBar() const { return showBar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* control_;
    bool showBar_;
};

// Rows in a skeleton card (radius 16, no padding), with a hairline between
// each two neighbours that starts dividerIndent from the leading edge (16
// for plain rows, 60 or 68 under rows that start with an icon or avatar).
class PlaceholderGroup : public SkeletonContainer {
    Q_OBJECT
public:
    PlaceholderGroup(const QList<QWidget*>& children, int dividerIndent, QWidget* parent = nullptr);

    int dividerCount() const;
};

// The lines a text will wrap into: as high as the real text in the style
// (the theme's default text style when none is given) at the available
// width, with one bar per line, as long as that line's text and starting
// at the reading direction's start.
class PlaceholderParagraph : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderParagraph(QString text, std::optional<AppTextStyle> style = std::nullopt,
                                  QWidget* parent = nullptr);

    // The bars at the given width, in the widget's coordinates.
    std::vector<QRectF> barsAt(int width) const;
    std::vector<QRectF> bars() const { return barsAt(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The text measured at one width: the bars and the height. Only the
    // rectangles are kept, never the text layout.
    struct Measure {
        int width = -1;
        qreal scale = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        std::vector<QRectF> bars;
        int height = 0;
    };
    const Measure& measured(int width) const;
    qreal scale() const;
    QFont font() const;

    QString text_;
    AppTextStyle style_;
    MediaWatch* media_;
    mutable Measure measure_;
};

// A section title still loading: a title-medium line at 0.4 of the width,
// padded 4 at the start and end and 8 below.
class PlaceholderSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderSectionHeader(QWidget* parent = nullptr);
};

// The room of a switch, with nothing drawn in it.
class PlaceholderSwitchSlot : public PlaceholderSlot {
    Q_OBJECT
public:
    explicit PlaceholderSwitchSlot(QWidget* parent = nullptr);
};

// A list row still loading: at least 56 high, padded 16 across and 12 down,
// its title (title-small) and subtitle (body-small, 2 below) as paragraphs
// taking the free width, then 8 and the trailing piece (a switch slot or an
// empty 20 by 20 box).
class TextRowPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit TextRowPlaceholder(QString title, std::optional<QString> subtitle = std::nullopt,
                                QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

} // namespace velquin
