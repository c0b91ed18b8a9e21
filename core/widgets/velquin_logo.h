#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace velquin {

// The product logo: the packaged vector image for the brightness of the theme
// around it, in a box of the given width and the logo's own proportions.
class VelquinLogo : public QWidget {
public:
    // width : height of the drawing (174 : 167).
    static constexpr double kAspectRatio = 1.0419161676646707;
    static inline const QString kDarkAsset = QStringLiteral(":/assets/brand/velquin_logo.svg");
    static inline const QString kLightAsset = QStringLiteral(":/assets/brand/velquin_logo_light.svg");

    explicit VelquinLogo(qreal width, QWidget* parent = nullptr);
    ~VelquinLogo() override;

    qreal logoWidth() const { return width_; }
    qreal logoHeight() const { return width_ / kAspectRatio; }
    // The asset drawn for the theme nearest the logo.
    QString assetPath() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal width_;
    QSvgRenderer* renderer_;
    QString loaded_;
};

} // namespace velquin
