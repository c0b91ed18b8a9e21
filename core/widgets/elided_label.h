#pragma once

// A text in a style of the text theme that shortens itself with an ellipsis
// when its box is too narrow (or, with a line limit, too short), lays out
// right to left under a right-to-left direction, and keeps the full text as
// its accessible name and, while shortened, as its tool tip.

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace velquin {

class MediaWatch;

// A colour taken from the roles of the theme in force when it is drawn.
using ThemedColor = std::function<QColor(const AppColors&)>;

// The style's font at the window's text scale.
QFont scaledFont(const AppTextStyle& style, qreal textScale);
// The text scale of the window metrics the widget sees.
qreal textScaleOf(const QWidget* context);
// Gives a plain Qt widget (a label, button or editor) the style's font at
// the window's text scale, now and whenever that scale changes. Not for a
// widget that follows the metrics itself.
void followTextScale(QWidget* widget, const AppTextStyle& style);

// The height of one line of the style at the text scale: the style's line
// height, never less than the font's own.
int textLineHeight(const AppTextStyle& style, qreal textScale);

// One line of a wrapped text: where it starts in the text, how many
// characters it holds, and how wide its text is (trailing spaces left out).
struct WrappedTextLine {
    int start = 0;
    int length = 0;
    qreal width = 0;
};
// The lines a wrapping ElidedLabel breaks the text into at the width (at
// most maxLines of them; 0: all).
std::vector<WrappedTextLine> wrapTextLines(const QString& text, const QFont& font, int width,
                                           Qt::LayoutDirection direction, int maxLines = 0);

class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    ElidedLabel(const QString& text, const AppTextStyle& style, AppColorRole role, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setTextStyle(const AppTextStyle& style);
    const AppTextStyle& textStyle() const { return style_; }
    // The colour, read from the roles of the theme nearest the label on
    // every paint (so it follows a theme change).
    void setColorRole(AppColorRole role);
    void setColor(ThemedColor color);
    QColor currentColor() const;
    // 1 (the default): one line. 0: wraps without a limit. n: at most n lines.
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // Qt::AlignLeading by default; the line is vertically centred.
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // Read as a heading instead of plain text.
    void setHeading(bool heading);
    bool isHeading() const { return heading_; }

    // Whether the text is shortened at the current width.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        QString text;
        bool elided = false;
    };
    QFont font() const;
    int lineHeight() const;
    // The lines at a width; the last two widths asked for are kept until
    // the text, its style or the direction change.
    const std::vector<Line>& layoutLines(int width) const;
    std::vector<Line> computeLines(int width) const;
    void forgetLayout() const;
    void textChanged();
    void refreshToolTip();

    QString text_;
    AppTextStyle style_;
    ThemedColor color_;
    int maxLines_ = 1;
    bool heading_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    MediaWatch* media_ = nullptr;
    struct CachedLines {
        int width = -1;
        std::vector<Line> lines;
    };
    mutable CachedLines cached_[2];
    mutable int nextCached_ = 0;
    mutable int naturalWidth_ = -1;
};

} // namespace velquin
