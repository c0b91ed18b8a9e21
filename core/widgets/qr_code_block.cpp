/*
 * Encodes a text, draws its modules as whole blocks of device pixels and paints the result in a
 * rounded, bordered box. The constructor encodes once just for the module count; paintEvent calls
 * render(), which encodes again, and keeps the image for its pixel ratio. A text that cannot be
 * encoded leaves the count at 0 and the image null, so only the empty box is painted.
 */
#include "core/widgets/qr_code_block.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velquin {

namespace {

// libqrencode allocates the code, so its own function has to free it.
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrPtr = std::unique_ptr<QRcode, QrFree>;

QrPtr encode(const QString& content) {
    const QByteArray bytes = content.toUtf8();
    if (bytes.isEmpty()) {
        return nullptr;
    }
    // Null when the library fails, as with a text too long for any version; callers test for it.
    return QrPtr(QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L));
}

// The whole block: a 1-pixel border, the padding, then the code.
constexpr int kBlockSize = QrCodeTokens::kSize + 2 * QrCodeTokens::kBoxPadding + 2;

} // namespace

QrCodeBlock::QrCodeBlock(QString content, QString accessibleLabel, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
    setObjectName(QStringLiteral("qrCodeBlock"));
    if (QrPtr code = encode(content_)) {
        modules_ = code->width;
    }
    setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(accessibleLabel);
    setFixedSize(kBlockSize, kBlockSize);
}

QSize QrCodeBlock::sizeHint() const {
    return {kBlockSize, kBlockSize};
}

QImage QrCodeBlock::render(const QString& content, qreal devicePixelRatio) {
    QrPtr code = encode(content);
    if (!code) {
        return {};
    }
    const qreal ratio = std::max<qreal>(devicePixelRatio, 1);
    const int side = static_cast<int>(std::lround(QrCodeTokens::kSize * ratio));
    const int margin = static_cast<int>(std::ceil(QrCodeTokens::kQuietMargin * ratio));
    const int n = code->width;
    // Whole device pixels per module; what is left widens the quiet margin.
    const int module = std::max(1, (side - 2 * margin) / n);
    const int offset = (side - module * n) / 2;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QrCodeTokens::kLight);
    for (int y = 0; y < n; ++y) {
        const unsigned char* row = code->data + y * n;
        for (int x = 0; x < n; ++x) {
            // One byte per module, row by row. Only the lowest bit means dark; the others tell
            // what part of the code the module belongs to.
            if (row[x] & 1) {
                for (int dy = 0; dy < module; ++dy) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(offset + y * module + dy));
                    std::fill(line + offset + x * module, line + offset + (x + 1) * module,
                              QrCodeTokens::kDark);
                }
            }
        }
    }
    // Makes the painter draw the 300 pixels of a 1.5 ratio as 200 logical ones.
    image.setDevicePixelRatio(ratio);
    return image;
}

void QrCodeBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the 1-pixel border on whole pixels, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, QrCodeTokens::kBoxRadius, QrCodeTokens::kBoxRadius);
    p.fillPath(path, QColor(QrCodeTokens::kLight));
    p.setPen(QPen(AppColors::of(this).border, 1));
    p.drawPath(path);
    const qreal ratio = devicePixelRatioF();
    // Also true after a move to a screen of another ratio, where the old image would be scaled and
    // its modules blurred.
    if (cached_.isNull() || cachedRatio_ != ratio) {
        cached_ = render(content_, ratio);
        cachedRatio_ = ratio;
    }
    if (!cached_.isNull()) {
        // Modules land on device pixels only at a whole-pixel origin.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const int inset = 1 + QrCodeTokens::kBoxPadding;
        p.drawImage(QPoint(inset, inset), cached_);
    }
}

} // namespace velquin
