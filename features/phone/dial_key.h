#pragma once

// One round key of a dial pad: the character large, its letters small
// beneath, and an optional long-press character.

#include "core/widgets/interactive_surface.h"

#include <QTimer>

#include <functional>
#include <optional>

namespace velquin {

class DialKey : public InteractiveSurface {
    Q_OBJECT
public:
    DialKey(QChar character, QString letters, QWidget* parent = nullptr);

    QChar character() const { return character_; }
    void setDiameter(int diameter);
    void setLettersShown(bool shown);
    void setOnKey(std::function<void(QChar)> onKey);
    // The character a long press types (none: a long press is a press).
    void setLongPress(std::optional<QChar> character);
    // As a long press would.
    void longPress();

    QSize sizeHint() const override { return {diameter_, diameter_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateName();

    QChar character_;
    QString letters_;
    int diameter_ = 64;
    bool lettersShown_ = true;
    std::function<void(QChar)> onKey_;
    std::optional<QChar> longPress_;
    QTimer hold_;
    bool held_ = false;
};

// The table of the phone keys: character and letters.
struct DialKeyFace {
    QChar character;
    const char* letters;
};
extern const DialKeyFace kDialKeys[12];

} // namespace velquin
