#pragma once

// The pill that floats over the pages while a credit purchase was opened
// during a call: "Return to call" with the call's running time. One button
// for assistive technology; a press brings the call view back.

#include <QDateTime>
#include <QPushButton>

#include <optional>

namespace velquin {

class ClockTimer;

class ReturnToCallBar : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;
    static constexpr int kMinHeight = 48;
    static constexpr int kSideInset = 16;
    static constexpr int kTopGap = 12;

    explicit ReturnToCallBar(QWidget* parent = nullptr);

    // The ticker runs only while a start time is given.
    void setStartTime(std::optional<QDateTime> start);
    const std::optional<QDateTime>& startTime() const { return start_; }
    bool isTicking() const;
    // The elapsed time as shown; empty before the call has one or when the
    // start lies in the future.
    QString elapsedText() const;
    // The bar's place in a layer of that width below the top inset.
    static QRect placeIn(const QSize& layer, int topInset, int height);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void tick();

    std::optional<QDateTime> start_;
    ClockTimer* ticker_ = nullptr;
    QString shownElapsed_;
};

} // namespace velquin
