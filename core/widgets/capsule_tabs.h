#pragma once

// A capsule-shaped segmented choice between a few tabs. The owner keeps the
// selection: a tap reports the index, setSelectedIndex shows it.

#include "core/widgets/interactive_surface.h"

#include <QMargins>

class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace velquin {

class AppCard;
class ElidedLabel;
class MediaWatch;

struct AppCapsuleTab {
    QString label;
    // The tab's object name ("billing.cadence.monthly").
    QString identifier;
};

class AppCapsuleTabs : public QWidget {
    Q_OBJECT
public:
    AppCapsuleTabs(QList<AppCapsuleTab> tabs, int selectedIndex, std::function<void(int)> onSelected,
                   QMargins padding = {}, QWidget* parent = nullptr);

    // Whether the tabs scroll instead of sharing the width: the text scale
    // turns 14 pixels into more than 18.
    static bool scrollsAt(qreal textScale);
    bool isScrolling() const { return scrolling_; }

    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    InteractiveSurface* tab(int index) const;
    int count() const { return static_cast<int>(tabs_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    QList<AppCapsuleTab> specs_;
    QList<InteractiveSurface*> tabs_;
    int selected_;
    std::function<void(int)> onSelected_;
    AppCard* card_;
    QWidget* strip_;
    QHBoxLayout* stripLayout_;
    QScrollArea* scroller_ = nullptr;
    bool scrolling_ = false;
    bool laidOut_ = false;
    MediaWatch* media_;
};

} // namespace velquin
