#pragma once

// A thin indeterminate progress line across its width, in the tint colour;
// it runs only while shown.

#include <QWidget>

class QVariantAnimation;

namespace velquin {

class LinearProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgressBar(int thickness = 2, QWidget* parent = nullptr);
    bool isRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* sweep_;
};

} // namespace velquin
