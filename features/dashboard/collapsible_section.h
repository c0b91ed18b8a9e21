#pragma once

// A titled, counted block of rows that opens and closes: the past events and
// the completed actions of a category. It holds no state of its own; the
// caller says whether it is open and is told of a tap.

#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class QVBoxLayout;

namespace velquin {

class InteractiveSurface;

struct CollapsibleSectionParams {
    QString title;
    char16_t glyph = 0;
    qint64 count = 0;
    bool isExpanded = false;
    std::function<void()> onToggle;
};

class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChevronMs = 150;
    static constexpr int kSizeMs = 220;

    explicit CollapsibleSection(CollapsibleSectionParams params, QWidget* parent = nullptr);

    // The rows shown while open; the section takes them over.
    void addRow(QWidget* row);
    QWidget* body() const { return body_; }
    InteractiveSurface* header() const { return header_; }

    void setTitle(const QString& title);
    void setCount(qint64 count);
    // Opens or closes with the motion (none under reduced motion).
    void setExpanded(bool expanded);
    bool isExpanded() const { return params_.isExpanded; }
    // 0 closed, 1 open; the chevron's half turn.
    qreal chevronTurn() const { return turn_; }
    // Share of the rows' height shown.
    qreal openFactor() const { return open_; }

private:
    void animate(bool expanded);
    void applyOpen();

    CollapsibleSectionParams params_;
    InteractiveSurface* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    qreal turn_ = 0;
    qreal open_ = 0;
    QVariantAnimation* turnMotion_ = nullptr;
    QVariantAnimation* openMotion_ = nullptr;
};

} // namespace velquin
