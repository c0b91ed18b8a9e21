#pragma once

#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QScrollArea;

namespace velquin {

class RoleLabel;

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
    void changeEvent(QEvent* event) override;

private:
    void start();
    void retranslate();
    void applyInsets();

    QScrollArea* scroll_;
    QWidget* content_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    QPropertyAnimation* animation_ = nullptr;
    RoleLabel* headline_;
    RoleLabel* summariesTitle_;
    RoleLabel* summariesSubtitle_;
    RoleLabel* actionsTitle_;
    RoleLabel* actionsSubtitle_;
    bool started_ = false;
};

} // namespace velquin
