#pragma once

// The shape every first-run page shares: a body at most 600 wide that
// scrolls, an intro block, an optional status line, and a bar of actions
// pinned under the body. A busy filled button shows its spinner
// (AuthActionButton) instead of the caption.

#include "core/widgets/elided_label.h"

#include <QList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

class KitGlyph;

// Children stretched to the full width, inset 24 across, topInset above and
// 24 below; the whole at most 600 wide, centred at the top.
class OnboardingScrollBody : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingScrollBody(QList<QWidget*> children, int topInset, QWidget* parent = nullptr);
    QScrollArea* scrollArea() const { return scroll_; }
    QVBoxLayout* column() const { return column_; }

private:
    QScrollArea* scroll_;
    QVBoxLayout* column_;
};

struct OnboardingIntroParams {
    QString title;
    QString subtitle;
    std::optional<QString> extra;
    std::optional<char16_t> icon;
    ThemedColor iconColor;
};

// Icon (40), title as a heading, subtitle and the extra line.
class OnboardingIntro : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingIntro(const OnboardingIntroParams& params, QWidget* parent = nullptr);
    ElidedLabel* title() const { return title_; }
    ElidedLabel* subtitle() const { return subtitle_; }
    ElidedLabel* extra() const { return extra_; }
    KitGlyph* icon() const { return icon_; }

private:
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    ElidedLabel* extra_ = nullptr;
    KitGlyph* icon_ = nullptr;
};

// An icon (20) and a text, announced when shown.
class OnboardingStatusLine : public QWidget {
    Q_OBJECT
public:
    OnboardingStatusLine(const QString& text, char16_t icon, QWidget* parent = nullptr);
    ElidedLabel* text() const { return text_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ElidedLabel* text_;
};

// The actions in a column at most 600 wide, on the surface colour with a
// 1-pixel divider above; stays in place while the body scrolls.
class PinnedActionBar : public QWidget {
    Q_OBJECT
public:
    explicit PinnedActionBar(QList<QWidget*> actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velquin
