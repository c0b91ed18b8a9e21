// The theme itself: the type scale and the colour roles the blocks draw with.

#include "tools/kit_preview/gallery.h"

#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// Paints one colour role as a small bordered box, used by the builder below to list the theme. The
// builder reads the theme once, then adds a label for each text style and a grid of swatches with
// their names. Colours are copied into the swatches and label palettes, so a theme change shows
// only after the page is built again.
class Swatch : public QWidget {
public:
    Swatch(QColor fill, QColor border, QWidget* parent) : QWidget(parent), fill_(fill), border_(border) {
        setFixedSize(48, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border_, 1));
        p.setBrush(fill_);
        // A pen 1 wide is centred on the outline, so the box is drawn half a pixel inside: 48 by
        // 32 becomes 47 by 31 starting at 0.5. Without this, half of the border would fall outside
        // the widget and be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    QColor fill_, border_;
};

void buildFoundation(QWidget* page) {
    // Dereferenced at once, so the page must already be able to reach a theme. The references are
    // used only while building.
    const AppThemeData& theme = *AppTheme::of(page);
    const AppColors& c = *theme.colors;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);

    const std::pair<const char*, AppTextStyle> styles[] = {
        {"displaySmall", theme.text.displaySmall}, {"headlineMedium", theme.text.headlineMedium},
        {"titleLarge", theme.text.titleLarge},     {"titleMedium", theme.text.titleMedium},
        {"bodyLarge", theme.text.bodyLarge},       {"bodyMedium", theme.text.bodyMedium},
        {"bodySmall", theme.text.bodySmall},       {"labelLarge", theme.text.labelLarge},
        {"labelSmall", theme.text.labelSmall},
    };
    for (const auto& [name, style] : styles) {
        auto* label = new QLabel(QString::fromLatin1(name), page);
        // Ties the label's font to the style and the text scale, where a font set directly would
        // stay at one size.
        followTextScale(label, style);
        // palette() gives a read-only reference, so a copy is changed and set back.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, c.textPrimary);
        label->setPalette(palette);
        column->addWidget(label);
    }

    // The order here is the order on the page, four to a row; a new role needs only a new entry.
    const std::pair<const char*, QColor> roles[] = {
        {"background", c.background},
        {"surface", c.surface},
        {"surfaceRaised", c.surfaceRaised},
        {"surfaceSunken", c.surfaceSunken},
        {"tint", c.tint},
        {"tintSoft", c.tintSoft},
        {"success", c.success},
        {"warning", c.warning},
        {"error", c.error},
        {"destructive", c.destructive},
        {"textPrimary", c.textPrimary},
        {"textSecondary", c.textSecondary},
    };
    auto* grid = new QGridLayout;
    int index = 0;
    for (const auto& [name, color] : roles) {
        auto* label = new QLabel(QString::fromLatin1(name), page);
        followTextScale(label, theme.text.labelSmall);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, c.textSecondary);
        label->setPalette(palette);
        // Each group of four takes two grid rows, swatches above names. Index 5 puts its swatch in
        // row 2, column 1 and its name in row 3, column 1; the twelve roles fill six rows.
        grid->addWidget(new Swatch(color, c.border, page), (index / 4) * 2, index % 4);
        grid->addWidget(label, (index / 4) * 2 + 1, index % 4);
        ++index;
    }
    column->addLayout(grid);
    // Takes the height left over, so the labels and swatches are not spread apart on a tall page.
    column->addStretch();
}

const SectionRegistration foundation{QStringLiteral("foundation"), buildFoundation};

} // namespace
} // namespace velquin::kit_preview
