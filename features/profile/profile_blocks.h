#pragma once

// Small pieces the profile page's sections share: the round icon button,
// the column that starts below the glass header and ends above the
// navigation island, and a text in a style of the theme.

#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"

#include <QMargins>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;

namespace velquin {

// A 48 by 48 icon button whose tool tip is its accessible name.
QToolButton* profileIconButton(char16_t glyph, AppColorRole role, const QString& tooltip,
                               QWidget* parent = nullptr);

// The text styles of the theme (one scale for both brightnesses).
const AppTextTheme& profileText();

// A label of a theme style and colour role that wraps when maxLines is 0.
ElidedLabel* profileLabel(const QString& text, const AppTextStyle& style, AppColorRole role,
                          int maxLines = 1);

// An icon tone for the brightness of the theme it is drawn in.
ThemedColor iconTone(AppIconTone tone);

// A plain column without margins or spacing.
QVBoxLayout* plainColumn(QWidget* owner, int spacing = 0);

// Keeps a layout's margins at the given start and end, the glass header's
// top inset plus extraTop above and the navigation island's clearance below.
class PageInsets : public QObject {
public:
    PageInsets(QWidget* owner, QLayout* layout, int start, int end, int extraTop, bool bottom = true);
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* owner_;
    QLayout* layout_;
    int start_, end_, extraTop_;
    bool bottom_;
};

// A vertical scroll area over a column, transparent, no frame, no
// horizontal bar; the column's margins follow PageInsets.
QScrollArea* profileScrollColumn(QWidget* content);

} // namespace velquin
