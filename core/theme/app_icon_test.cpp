/*
 * Checks that icons and labels take their colour from the theme in force, that directional icons
 * mirror, and that kept glyphs match plain text drawing. The tests render to images and compare
 * pixels: exact colours for roles, alpha for shapes. They change application-wide state, the theme
 * and the layout direction, so each change has to be undone before the next test.
 */
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace velquin;

namespace {

// The opaque colours of an image (anti-aliased edges included).
std::set<QRgb> opaqueColours(const QImage& image) {
    std::set<QRgb> out;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Edge pixels are blends with the background; only full coverage shows the role's
            // exact colour.
            if (qAlpha(p) == 255) {
                out.insert(p);
            }
        }
    }
    return out;
}

// Pixels whose coverage differs clearly between two images of one size
// (a glyph drawn mirrored is not rasterised to the exact mirror image).
int differingPixels(const QImage& a, const QImage& b) {
    // Only alpha is compared, so both images need a transparent ground. The loops run over the
    // size of a, and b must have the same.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int out = 0;
    for (int r = 0; r < x.height(); ++r) {
        for (int c = 0; c < x.width(); ++c) {
            // The comparison adds 0 or 1. A step of 96 out of 255 passes over small rasterising
            // differences at the edges but counts a stroke that is present in one image only.
            out += std::abs(qAlpha(x.pixel(c, r)) - qAlpha(y.pixel(c, r))) > 96;
        }
    }
    return out;
}

class AppIconTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. Without the font paintGlyph draws nothing, and
    // each test would fail for a reason that has nothing to do with what it checks.
    void SetUp() override { ASSERT_FALSE(icon_glyphs::ensureIconFontLoaded().isEmpty()); }
    void TearDown() override { AppTheme::applyToApplication(AppTheme::lightTheme()); }
};

TEST_F(AppIconTest, TheLabelPaintsTheGlyphInItsRoleAndFollowsTheTheme) {
    QWidget window;
    window.resize(120, 60);
    auto* row = new QHBoxLayout(&window);
    auto* warning = new AppIconLabel(icon_glyphs::alertCircleOutline, &AppColors::errorForeground, 40);
    row->addWidget(warning);
    EXPECT_EQ(warning->sizeHint(), QSize(40, 40));
    // The theme goes on the window and not on the label, so the label has to find it through its
    // parent.
    AppTheme::apply(&window, AppTheme::lightTheme());
    window.show();
    QApplication::processEvents();
    const auto light = opaqueColours(warning->grab().toImage());
    EXPECT_TRUE(light.count(AppColors::light().errorForeground.rgb()));
    warning->setEnabled(false);
    EXPECT_TRUE(opaqueColours(warning->grab().toImage()).count(AppColors::light().textDisabled.rgb()));
    // Enabled again, or the dark image below would show textDisabled instead of the role.
    warning->setEnabled(true);

    AppTheme::apply(&window, AppTheme::darkTheme());
    QApplication::processEvents();
    const auto dark = opaqueColours(warning->grab().toImage());
    EXPECT_TRUE(dark.count(AppColors::dark().errorForeground.rgb()));
    // The light colour must be gone as well, which shows that the label kept nothing from its
    // first paint.
    EXPECT_FALSE(dark.count(AppColors::light().errorForeground.rgb()));
}

TEST_F(AppIconTest, TheIconDrawsInItsRoleAndInTextDisabledWhenDisabled) {
    // The same icon object is used under both themes below, so a colour fixed at creation would
    // show up.
    const QIcon icon = appIcon(icon_glyphs::close, &AppColors::textSecondary);
    ASSERT_FALSE(icon.isNull());
    AppTheme::applyToApplication(AppTheme::lightTheme());
    EXPECT_TRUE(opaqueColours(icon.pixmap(32, 32).toImage()).count(AppColors::light().textSecondary.rgb()));
    EXPECT_TRUE(opaqueColours(icon.pixmap(32, 32, QIcon::Disabled).toImage())
                    .count(AppColors::light().textDisabled.rgb()));
    // The role is read when drawn: the same icon follows the application's theme.
    AppTheme::applyToApplication(AppTheme::darkTheme());
    const QImage dark = icon.pixmap(32, 32).toImage();
    EXPECT_FALSE(opaqueColours(dark).count(AppColors::light().textSecondary.rgb()));
    int lit = 0;
    for (int y = 0; y < dark.height(); ++y) {
        for (int x = 0; x < dark.width(); ++x) {
            // The dark textSecondary is 0xCCFFFFFF, whose alpha of 204 is never opaque, so
            // opaqueColours cannot find it. Counting bright pixels above half coverage does.
            lit += qAlpha(dark.pixel(x, y)) > 128 && qRed(dark.pixel(x, y)) > 200;
        }
    }
    EXPECT_GT(lit, 20); // light strokes for the dark theme
}

// A directional icon is the plain one mirrored in right to left: by the
// painted widget's direction, else by the application's for a pixmap.
TEST_F(AppIconTest, ADirectionalIconMirrorsInRightToLeft) {
    const QIcon plain = appIcon(icon_glyphs::send);
    const QIcon directional = appDirectionalIcon(icon_glyphs::send);
    const QImage ltr = plain.pixmap(32, 32).toImage();
    // Measures how far the glyph is from its own mirror image, as a yardstick for the checks
    // below. With a symmetric glyph those would pass even if nothing were mirrored.
    const int asymmetric = differingPixels(ltr, ltr.mirrored(true, false));
    ASSERT_GT(asymmetric, 40) << "the glyph is not symmetric";
    // In left to right both icons take the same drawing path, so the images must be identical. The
    // mirrored case allows an eighth of the yardstick: with 200 differing pixels, fewer than 25.
    EXPECT_EQ(directional.pixmap(32, 32).toImage(), ltr);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    EXPECT_LT(differingPixels(directional.pixmap(32, 32).toImage(), ltr.mirrored(true, false)),
              asymmetric / 8);
    EXPECT_EQ(plain.pixmap(32, 32).toImage(), ltr);
    // TearDown restores the theme but not the direction, so it is reset here. The canvas below
    // also needs it: with the application back in left to right, only the widget's own direction
    // can mirror the icon.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);

    // Painting from a paint event makes the widget itself the painter's device, which is the case
    // where the engine asks the widget for its direction. QIcon::pixmap would test the
    // application's direction again.
    struct Canvas : QWidget {
        QIcon icon;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            icon.paint(&p, rect());
        }
    };
    Canvas canvas;
    canvas.icon = directional;
    canvas.resize(32, 32);
    // Keeps the ground transparent, so that the alpha shows the glyph alone; on an opaque ground
    // each pixel would read 255 and no difference could be seen.
    canvas.setAttribute(Qt::WA_TranslucentBackground);
    const QImage widgetLtr = canvas.grab().toImage();
    EXPECT_GT(differingPixels(widgetLtr, widgetLtr.mirrored(true, false)), 40);
    canvas.setLayoutDirection(Qt::RightToLeft);
    EXPECT_LT(differingPixels(canvas.grab().toImage(), widgetLtr.mirrored(true, false)), asymmetric / 8);
}

// Glyphs are shaped once per size and kept: each paint draws what drawText
// draws in the icon font, in either direction and at fractional boxes.
TEST_F(AppIconTest, AKeptGlyphPaintsWhatDrawTextPaints) {
    // A plain box, one at a fractional position, and one wider than high, where the height sets
    // the glyph size. The sizes are 24, 18 and 20 pixels, so each box needs its own kept entry.
    const QRectF boxes[] = {QRectF(4, 4, 24, 24), QRectF(2.5, 3.25, 18, 18), QRectF(0, 0, 40, 20)};
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const char16_t glyph : {icon_glyphs::send, icon_glyphs::phone, icon_glyphs::chevronRight}) {
            for (const QRectF& box : boxes) {
                // Both ways start from a fresh transparent image and use the same direction, so
                // any difference comes from the drawing itself.
                const auto paint = [&](bool kept) {
                    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    QPainter p(&image);
                    p.setLayoutDirection(direction);
                    if (kept) {
                        paintGlyph(&p, box, glyph, Qt::darkBlue);
                    } else {
                        QFont font(icon_glyphs::ensureIconFontLoaded());
                        // Has to follow the size rule of paintGlyph, or the two would differ in
                        // scale.
                        font.setPixelSize(qRound(std::min(box.width(), box.height())));
                        p.setRenderHint(QPainter::Antialiasing);
                        p.setRenderHint(QPainter::TextAntialiasing);
                        p.setFont(font);
                        p.setPen(QColor(Qt::darkBlue));
                        p.drawText(box, Qt::AlignCenter, icon_glyphs::glyph(glyph));
                    }
                    return image;
                };
                const QImage expected = paint(false);
                QImage blank(expected.size(), expected.format());
                blank.fill(Qt::transparent);
                // Guards the comparison: two empty images would be equal too.
                ASSERT_GT(differingPixels(expected, blank), 8) << "nothing drawn";
                // The first pass may still have to shape the glyph, the second finds it kept. Both
                // must match drawText pixel for pixel, so reuse may not shift or alter the glyph.
                for (int pass = 0; pass < 2; ++pass) {
                    EXPECT_EQ(paint(true), expected)
                        << int(glyph) << " in " << box.width() << "x" << box.height()
                        << (direction == Qt::RightToLeft ? ", right to left" : "") << ", pass " << pass;
                }
            }
        }
    }
}

} // namespace
