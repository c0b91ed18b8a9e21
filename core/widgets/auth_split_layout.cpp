/*
 * Frames one form widget and rebuilds everything around it when the window crosses the expanded
 * size class. event() subscribes to the size class and the media data, then calls rebuild() if
 * needed, which replaces header and body and ends in applyInsets(). The form and the screen's own
 * header parts outlive a rebuild: they are moved to this widget before the old header and body are
 * deleted, so that order must hold.
 */
#include "core/widgets/auth_split_layout.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/root_frame.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

// The flat (unfrosted) card the wide form stands in.
class FormCard : public QWidget {
public:
    explicit FormCard(QWidget* content, QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("auth.form.card"));
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(SignInTokens::cardPadding, SignInTokens::cardPadding, SignInTokens::cardPadding,
                              SignInTokens::cardPadding);
        l->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surface);
        // Pulled in by half a pixel so the 1-pixel stroke, centred on the path, fills whole
        // pixels: in a card 200 wide the left edge runs at 0.5 and the stroke covers 0 to 1.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SignInTokens::cardRadius,
                          SignInTokens::cardRadius);
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) {
            update();
        }
    }
};

} // namespace

AuthSplitLayout::AuthSplitLayout(QWidget* child, std::optional<AppPageHeaderParams> header,
                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), child_(child), headerParams_(std::move(header)), onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("auth.split"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    if (child_) {
        child_->setParent(this);
        // Kept out of sight until rebuild() gives it a place; because this hide is explicit,
        // rebuild() must call show() itself.
        child_->hide();
    }
}

bool AuthSplitLayout::event(QEvent* event) {
    if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
        event->type() == QEvent::Show) {
        const WindowSizeClass now = dependOnWindowSizeClass(this, [this](WindowSizeClass size) {
            if ((size >= WindowSizeClass::expanded) != wide_ || !built_) {
                rebuild(size >= WindowSizeClass::expanded);
            }
        });
        MediaData::depend(this, [this] { applyInsets(); });
        // built_ is needed for the first pass: in a narrow window both sides of the comparison are
        // false, and nothing would be built. Moving from compact to medium, or from expanded to
        // wide, changes neither side and keeps the present widgets.
        if (!built_ || (now >= WindowSizeClass::expanded) != wide_) {
            rebuild(now >= WindowSizeClass::expanded);
        }
    }
    return QWidget::event(event);
}

void AuthSplitLayout::rebuild(bool wide) {
    built_ = true;
    wide_ = wide;
    // The form itself survives the switch (its typed text and focus stay).
    if (child_) {
        child_->setParent(this);
    }
    keepHeaderParts();
    delete header_;
    delete body_;
    // A plain pointer into the deleted body, unlike the QPointers, which clear themselves. While
    // it is null, eventFilter() and applyInsets() skip their work.
    scroll_ = nullptr;

    if (headerParams_) {
        // Changed as a copy, so a return to the narrow form finds the screen's own primary and
        // glass values again. The back button goes into the copy as well; keepHeaderParts()
        // therefore does not carry it over, and a wide rebuild that needs one makes a new one.
        AppPageHeaderParams params = *headerParams_;
        if (wide) {
            params.primary = false;
            params.glass = false;
            if (!params.leading && onBack_) {
                const AppBackButtonParams back{.fallbackLocation = QStringLiteral("/login"),
                                               .onPressed = onBack_,
                                               .deferToTitleBar = true,
                                               .enabled = true};
                params.leading = new AppBackButton(back);
            }
        }
        header_ = new AppPageHeader(params);
        column_->addWidget(header_);
    }

    auto* scroll = new QScrollArea;
    // No Tab stop of its own: it follows the focus through the form's controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    QWidget* form = child_ ? child_.data() : new QWidget;
    card_ = nullptr;
    if (wide) {
        card_ = new ConstrainedContent(new FormCard(form), SignInTokens::formMaxWidth);
        boxLayout->addStretch(1);
        boxLayout->addWidget(card_);
        boxLayout->addStretch(1);
        scroll_ = scroll;
        body_ = scroll;
    } else {
        boxLayout->addWidget(new ConstrainedContent(form, SignInTokens::formMaxWidth));
        boxLayout->addStretch(1);
        // The narrow body is a background around the scroll area, while the wide one is the scroll
        // area itself. applyInsets() relies on this when it puts the side insets on body_.
        body_ = new GradientBackground(scroll);
        scroll_ = scroll;
    }
    form->show();
    scroll->setWidget(box);
    // A card that needs more room (a longer language) asks the shell for it.
    box->installEventFilter(this);
    updateGeometry();
    column_->addWidget(body_, 1);
    applyInsets();
}

bool AuthSplitLayout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && scroll_ && watched == scroll_->widget())
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

QSize AuthSplitLayout::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    // A scroll area does not pass its content's minimum width up, so the card's is brought in
    // here: a card needing 400 with a side padding of 32 asks for 464. The height is left alone,
    // since the form scrolls.
    if (wide_ && card_)
        hint.setWidth(
            std::max(hint.width(), card_->minimumSizeHint().width() + 2 * SignInTokens::wideSidePadding));
    return hint;
}

void AuthSplitLayout::keepHeaderParts() {
    if (!headerParams_ || !header_) {
        return;
    }
    QList<QWidget*> parts = headerParams_->actions;
    parts << headerParams_->title << headerParams_->leading << headerParams_->bottom;
    for (QWidget* part : parts) {
        if (part) {
            part->setParent(this);
            // Hidden by the move only: the next header's layout shows it again.
            part->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        }
    }
}

void AuthSplitLayout::applyInsets() {
    if (!scroll_) {
        return;
    }
    const MediaData m = MediaData::of(this);
    const int bottomInset = qRound(m.viewInsets.bottom());
    if (wide_) {
        setContentsMargins(0, qRound(m.padding.top()), 0, 0);
        scroll_->widget()->layout()->setContentsMargins(
            SignInTokens::wideSidePadding, SignInTokens::wideVerticalPadding, SignInTokens::wideSidePadding,
            SignInTokens::wideVerticalPadding + bottomInset);
    } else {
        // Clears the top inset that the wide form may have left on this widget, which, unlike the
        // body, is not replaced by a rebuild.
        setContentsMargins(0, 0, 0, 0);
        body_->setContentsMargins(qRound(m.padding.left()), 0, qRound(m.padding.right()), 0);
        scroll_->widget()->layout()->setContentsMargins(
            SignInTokens::narrowSidePadding, SignInTokens::narrowVerticalPadding,
            SignInTokens::narrowSidePadding, SignInTokens::narrowVerticalPadding + bottomInset);
    }
}

} // namespace velquin
