/*
 * Builds preset Qt widgets and layouts and keeps one layout's margins in step with the space its
 * page leaves free. Labels and scroll areas come back without a parent, so the caller has to place
 * them. In PageInsets, construction and the owner's show and reparent events lead to follow(),
 * which registers for media changes and then applies the margins.
 */
#include "features/profile/profile_blocks.h"

#include "core/adaptive/media_data.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/glass/glass_header_page.h"

#include <QEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <typeindex>

namespace velquin {

QToolButton* profileIconButton(char16_t glyph, AppColorRole role, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(appIcon(glyph, role));
    button->setIconSize(QSize(DesignTokens::kIconLarge, DesignTokens::kIconLarge));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    // A QToolButton takes focus by Tab only; this adds focus by click.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

const AppTextTheme& profileText() {
    return AppTheme::lightTheme().text;
}

ElidedLabel* profileLabel(const QString& text, const AppTextStyle& style, AppColorRole role, int maxLines) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(maxLines);
    return label;
}

// The tone is resolved when the colours are passed in, so one ThemedColor serves both themes: a
// background lightness of 0.1 picks the dark variant, 0.5 or more the light one.
ThemedColor iconTone(AppIconTone tone) {
    return [tone](const AppColors& c) {
        return c.background.lightnessF() < 0.5 ? appIconToneDark(tone) : appIconToneLight(tone);
    };
}

// The layout is installed on owner, which must not have one already, since Qt refuses a second.
QVBoxLayout* plainColumn(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

PageInsets::PageInsets(QWidget* owner, QLayout* layout, int start, int end, int extraTop, bool bottom)
    : QObject(owner), owner_(owner), layout_(layout), start_(start), end_(end), extraTop_(extraTop),
      bottom_(bottom) {
    owner->installEventFilter(this);
    follow();
}

void PageInsets::follow() {
    // The callback may outlive this object, so it holds a QPointer and does nothing once that is
    // null.
    QPointer<PageInsets> self(this);
    MediaData::dependAt(owner_, std::type_index(typeid(PageInsets)), [self] {
        if (self) {
            self->apply();
        }
    });
    apply();
}

void PageInsets::apply() {
    const int top = int(GlassHeaderPage::topInset(owner_)) + extraTop_;
    const int bottom = bottom_ ? int(DesignTokens::adaptiveBottomPadding(owner_)) : 0;
    const QMargins next(start_, top, end_, bottom);
    // Repeated show events mostly find the same margins; skipping the write spares a new layout
    // pass.
    if (layout_->contentsMargins() != next) {
        layout_->setContentsMargins(next);
    }
}

bool PageInsets::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        follow();
    }
    // The base returns false, so the owner still receives the event.
    return QObject::eventFilter(watched, event);
}

QScrollArea* profileScrollColumn(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    // The area itself takes no keyboard stop: focus moves through its controls.
    area->setFocusPolicy(Qt::NoFocus);
    content->setAutoFillBackground(false);
    // The area takes ownership and moves content under its viewport; that ParentChange makes a
    // PageInsets on content measure again.
    area->setWidget(content);
    return area;
}

} // namespace velquin
