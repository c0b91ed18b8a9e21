#pragma once

// Reading the order of painted text from pixels: the ink of a text, column by
// column, compared with a reference rendering of the text alone, left to
// right. A number painted in the wrong order ("1 555-010-0123+" for
// "+1 555-010-0123") puts its glyphs in other columns, which a stored label or
// an accessible name never shows.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace velquin::kit_testing {

// How much ink each column of r holds: the summed difference from the ground.
inline std::vector<double> inkColumns(const QImage& image, QRect r, const QColor& ground) {
    r = r.intersected(image.rect());
    std::vector<double> columns;
    for (int x = r.left(); x <= r.right(); ++x) {
        double ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            ink += std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                   std::abs(c.blue() - ground.blue());
        }
        columns.push_back(ink);
    }
    return columns;
}

// The columns from the first to the last that hold ink, each scaled so the
// whole sums to 1.
inline std::vector<double> inkProfile(std::vector<double> columns) {
    const double floor = 40; // below: anti-aliasing haze, not a glyph
    const auto first = std::find_if(columns.begin(), columns.end(), [&](double v) { return v > floor; });
    const auto last = std::find_if(columns.rbegin(), columns.rend(), [&](double v) { return v > floor; });
    if (first == columns.end()) {
        return {};
    }
    std::vector<double> out(first, last.base());
    double sum = 0;
    for (const double v : out) {
        sum += v;
    }
    for (double& v : out) {
        v /= sum;
    }
    return out;
}

// How alike two profiles are: 1 for the same ink in the same columns, near 0
// for ink in other columns. The shorter is compared at its best offset of up
// to two columns (the same text drawn at another fraction of a pixel).
inline double profileLikeness(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.empty() || b.empty() || std::abs(static_cast<int>(a.size()) - static_cast<int>(b.size())) > 3) {
        return 0;
    }
    double best = 0;
    for (int shift = -2; shift <= 2; ++shift) {
        double diff = 0;
        const int n = static_cast<int>(std::max(a.size(), b.size())) + 2;
        for (int i = -2; i < n; ++i) {
            const int j = i + shift;
            const double va = i >= 0 && i < static_cast<int>(a.size()) ? a[size_t(i)] : 0;
            const double vb = j >= 0 && j < static_cast<int>(b.size()) ? b[size_t(j)] : 0;
            diff += std::abs(va - vb);
        }
        best = std::max(best, 1 - diff / 2);
    }
    return best;
}

// The ink profile of text drawn alone in a direction (left to right unless
// told), in font and ink on ground.
inline std::vector<double> referenceProfile(const QString& text, const QFont& font, const QColor& ink,
                                            const QColor& ground,
                                            Qt::LayoutDirection direction = Qt::LeftToRight) {
    const int width = QFontMetrics(font).horizontalAdvance(text) + 8;
    const int height = QFontMetrics(font).height() + 4;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setLayoutDirection(direction);
        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRect(4, 0, width - 8, height), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter,
                   text);
    }
    return inkProfile(inkColumns(image, image.rect(), ground));
}

} // namespace velquin::kit_testing
