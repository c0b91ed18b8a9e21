#pragma once

// A titled panel that opens and closes its body in place: a full-width
// header row (optional leading glyph, the title, a chevron that turns as the
// panel opens) over a body that is laid out only while open. The header is
// one button for assistive technology that reports the expanded state, and
// Enter or Space toggles it.

#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QMargins>
#include <QPointer>

#include <optional>

class QVariantAnimation;

namespace velquin {

class KitGlyph;

struct ExpansionPanelParams {
    QString title;
    // The title's and the chevron's colour; textPrimary when absent.
    ThemedColor titleColor;
    std::optional<char16_t> leadingIcon;
    // Around the header's content; the body keeps no inset of its own.
    QMargins headerPadding{DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                           DesignTokens::kSpace12};
    // Between the header and the open body.
    int bodySpacing = 0;
    bool initiallyExpanded = false;
};

class ExpansionPanel : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of body.
    explicit ExpansionPanel(QWidget* body, ExpansionPanelParams params = {}, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!expanded_); }
    void setTitle(const QString& title);

    InteractiveSurface* header() const { return header_; }
    ElidedLabel* titleLabel() const { return title_; }
    QWidget* body() const { return body_; }
    // The chevron's turn, 0 closed .. 1 open (it moves when motion is allowed).
    qreal turn() const { return turn_; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void applySemantics();
    void setTurn(qreal turn);

    ExpansionPanelParams params_;
    bool expanded_;
    qreal turn_;
    InteractiveSurface* header_;
    ElidedLabel* title_;
    KitGlyph* chevron_;
    QPointer<QWidget> body_;
    QWidget* bodyBox_ = nullptr;
    QPointer<QVariantAnimation> motion_;
};

} // namespace velquin
