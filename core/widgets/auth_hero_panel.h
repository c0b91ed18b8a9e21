#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QScrollArea;

namespace velquin {

class ElidedLabel;

// The panel with the product's promise beside the sign-in form on wide
// windows: the logo, a headline and two feature rows, fading in once.
class AuthHeroPanel : public QWidget {
public:
    static constexpr int kFadeMs = 220;

    explicit AuthHeroPanel(QWidget* parent = nullptr);

    // The content's opacity now (1 once the fade has run or was skipped).
    qreal contentOpacity() const;
    bool started() const { return started_; }

protected:
    bool event(QEvent* event) override;

private:
    void start();
    void retranslate();
    void applyInsets();

    QScrollArea* scroll_;
    QWidget* content_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPropertyAnimation* animation_ = nullptr;
    ElidedLabel* headline_;
    ElidedLabel* summariesTitle_;
    ElidedLabel* summariesSubtitle_;
    ElidedLabel* actionsTitle_;
    ElidedLabel* actionsSubtitle_;
    bool started_ = false;
};

} // namespace velquin
