#pragma once

// The recording of a conversation: play or pause, its title, a slider in
// whole seconds over its length, and the position and length as timers.

#include <QWidget>

class QSlider;
class QToolButton;

namespace velquin {

class ElidedLabel;

// "0:59 of 3:10" and the slider's whole seconds: microseconds are cut, never rounded up.
qint64 wholeSeconds(qint64 ms);

class RecordingCard : public QWidget {
    Q_OBJECT
public:
    explicit RecordingCard(QWidget* parent = nullptr);

    void setPlaying(bool playing);
    void setPositionMs(qint64 ms);
    void setDurationMs(qint64 ms);
    bool isPlaying() const { return playing_; }
    QSlider* slider() const { return slider_; }
    QToolButton* playButton() const { return play_; }
    QString positionText() const;
    QString lengthText() const;

signals:
    void playPressed();
    void seekRequested(qint64 seconds);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QToolButton* play_;
    ElidedLabel* title_;
    QSlider* slider_;
    ElidedLabel* position_;
    ElidedLabel* length_;
    bool playing_ = false;
    qint64 positionMs_ = 0;
    qint64 durationMs_ = 0;
    bool updating_ = false;
};

} // namespace velquin
