#pragma once

// The transcript as one painted column: speech bubbles under their speaker
// labels, the user's side at the end edge, tool activity rows between the
// turns. Text layouts are cached per row and width, and only the rows in
// the exposed band are painted, so a two-hour call stays cheap to scroll.

#include "features/conversations/transcript_rules.h"

#include <QPointer>
#include <QRect>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollBar;

namespace velquin {

struct TranscriptViewInputs {
    std::vector<TranscriptRow> rows;
    // Digits of the user's default AI number (empty when unknown).
    QString aiNumberDigits;
    // A number's display name: the contact, else the number formatted.
    std::function<QString(const QString&)> lookup;
    // A recording is there and the player is ready: bubbles with an offset play.
    bool seekable = false;
};

class TranscriptView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxBubbleWidth = 560;
    static constexpr int kRowGap = 16;

    explicit TranscriptView(QWidget* parent = nullptr);
    ~TranscriptView() override;

    void setInputs(TranscriptViewInputs inputs);
    // The stored turn being played (outlined), none when nothing plays.
    void setCurrentIndex(std::optional<int> index);
    std::optional<int> currentIndex() const { return current_; }

    int rowCount() const { return int(rows_.size()); }
    // The bubble of stored turn i in this widget's coordinates; empty when it is not shown.
    QRect bubbleRectForIndex(int index) const;
    QString labelAt(int row) const;
    bool isUserSideAt(int row) const;
    QRect bubbleRectAt(int row) const;
    QWidget* activityWidgetAt(int row) const;
    // What a screen reader says of row i: speaker, text and offset.
    QString accessibleTextAt(int row) const;
    bool isSeekableAt(int row) const;
    void playRow(int row);
    // The row that has the keyboard focus, -1 for none.
    int focusedRow() const { return focused_; }
    void setFocusedRow(int row);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A seekable bubble was pressed (or Enter on it): play from seconds.
    void playFromRequested(qint64 seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row;
    void relayout(int width) const;
    void syncActivityWidgets();
    int rowAt(const QPoint& point) const;
    bool rowSeekable(const Row& row) const;

    TranscriptViewInputs inputs_;
    std::vector<std::unique_ptr<Row>> rows_;
    mutable int laidOutWidth_ = -1;
    mutable int height_ = 0;
    std::optional<int> current_;
    int focused_ = -1;
    QPointer<QScrollBar> scrollFollowed_;
};

} // namespace velquin
