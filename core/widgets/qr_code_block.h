#pragma once

// A QR code in its white box: the text encoded by libqrencode (8-bit mode,
// error correction L, the smallest version that holds it), drawn 200 logical
// pixels square with a quiet margin of 10, every module a whole number of
// device pixels so that a camera reads it at any scaling. Assistive
// technology sees one image with the given name.

#include <QImage>
#include <QString>
#include <QWidget>

namespace velquin {

class QrCodeBlock : public QWidget {
    Q_OBJECT
public:
    QrCodeBlock(QString content, QString accessibleLabel, QWidget* parent = nullptr);

    // The modules per side; 0 when the text cannot be encoded.
    int moduleCount() const { return modules_; }
    const QString& content() const { return content_; }

    // The code area alone (dark modules on white, quiet margin included) at
    // the pixel ratio; a null image when the text cannot be encoded.
    static QImage render(const QString& content, qreal devicePixelRatio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString content_;
    int modules_ = 0;
    QImage cached_;
    qreal cachedRatio_ = 0;
};

} // namespace velquin
