#pragma once

// The keypad shown during a call: the keys typed so far above four rows of
// keys, laid out left to right whatever the reading direction, and the
// button that hides it.

#include <QWidget>

#include <functional>

namespace velquin {

class DialKey;
class TextAction;

class InCallKeypad : public QWidget {
    Q_OBJECT
public:
    InCallKeypad(std::function<void(QChar)> onKey, std::function<void()> onHide, QWidget* parent = nullptr);

    void setDigits(const QString& digits);
    const QString& digits() const { return digits_; }
    DialKey* key(QChar character) const;
    TextAction* hideButton() const { return hide_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();
    int digitsHeight() const;

    QString digits_;
    QWidget* line_;
    QList<DialKey*> keys_;
    TextAction* hide_;
};

} // namespace velquin
