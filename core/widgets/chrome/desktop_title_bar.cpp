/*
 * Paints the window's own title bar, passes its presses on as window requests, and gives a
 * frameless window resizable edges. Requests from the caption buttons and the empty bar go through
 * a TitleBarWindow, either handed in or made here for the window the bar stands in. The bar keeps
 * the maximised state in a flag that sets the middle button's glyph, name and action together. For
 * a window it looked up itself, an event filter on the top-level widget keeps that flag current;
 * with a window handed in, the onWindow calls do so. WindowEdgeResizer works apart from the bar,
 * through an application-wide filter.
 */
#include "core/widgets/chrome/desktop_title_bar.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_page_header.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWindow>

namespace velquin {

namespace {

// Each smaller box is centred in its button: (36 - 30) / 2 leaves 3 pixels around the hover fill
// and (36 - 22) / 2 leaves 7 around the icon.
constexpr int kButtonBox = 36;
constexpr int kHoverBox = 30;
constexpr qreal kHoverRadius = 8;
constexpr int kButtonIcon = 22;
constexpr int kCaptionIcon = 16;

// Rises steeply and then settles slowly. The segment starts at (0, 0) by itself and has to end at
// (1, 1) for the curve to be a valid easing.
QEasingCurve titleBarCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.16, 1.0), QPointF(0.3, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Turns any widget into a TitleBarWindow by looking up its top-level window afresh on each call,
// so the widget may be moved to another window in between. Once the widget is gone, the queries
// answer false and the commands do nothing.
class WidgetWindow final : public TitleBarWindow {
public:
    explicit WidgetWindow(QWidget* widget) : widget_(widget) {}
    bool isMaximized() const override { return top() && top()->isMaximized(); }
    bool isMinimized() const override { return top() && top()->isMinimized(); }
    void maximize() override {
        if (QWidget* w = top())
            w->showMaximized();
    }
    void unmaximize() override {
        if (QWidget* w = top())
            w->showNormal();
    }
    void minimize() override {
        if (QWidget* w = top())
            w->showMinimized();
    }
    // The same call as unmaximize(): showNormal() drops the minimised and the maximised state
    // alike.
    void restore() override {
        if (QWidget* w = top())
            w->showNormal();
    }
    // QWidget::close() sends a close event, which the window may refuse or turn into hiding.
    void close() override {
        if (QWidget* w = top())
            w->close();
    }
    void startMove() override {
        QWidget* w = top();
        // The handle is null until the native window exists; before that there is nothing to move.
        if (w && w->windowHandle()) {
            w->windowHandle()->startSystemMove();
        }
    }

private:
    // A widget without a parent is its own window, so this is null only when the widget itself is
    // gone.
    QWidget* top() const { return widget_ ? widget_->window() : nullptr; }
    QPointer<QWidget> widget_;
};

} // namespace

// The result watches the widget without owning it, and may outlive it.
std::unique_ptr<TitleBarWindow> titleBarWindowOf(QWidget* widget) {
    return std::make_unique<WidgetWindow>(widget);
}

// ---- TitleBarButton -----------------------------------------------------------

TitleBarButton::TitleBarButton(char16_t glyph, QString label, QWidget* parent)
    : InteractiveSurface(parent), glyph_(glyph), animation_(new QVariantAnimation(this)) {
    setFixedSize(kButtonBox, kButtonBox);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setShapeRadius(kHoverRadius);
    animation_->setEasingCurve(titleBarCurve());
    // The animation writes hover_ and nothing else, and paintEvent() reads only that, so a running
    // fade and a jump without motion paint the same way.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toReal();
        update();
    });
    setLabel(label);
}

// The label is never painted; it is only what a screen reader says.
void TitleBarButton::setLabel(const QString& label) {
    setAccessibleName(label);
}

void TitleBarButton::setGlyph(char16_t glyph) {
    glyph_ = glyph;
    update();
}

// Fades from the present level, not from the far end: if the pointer leaves when hover_ is 0.4,
// the fill goes from 0.4 to 0 without a flash. The running animation is stopped first, so it
// cannot write over the new level.
void TitleBarButton::animateHover(qreal to) {
    animation_->stop();
    const int ms = DesignTokens::motionDuration(this, kMotionMs);
    // With no duration to run, the level lands at once and no animation starts.
    if (ms <= 0) {
        hover_ = to;
        update();
        return;
    }
    animation_->setDuration(ms);
    animation_->setStartValue(hover_);
    animation_->setEndValue(to);
    animation_->start();
}

void TitleBarButton::enterEvent(QEnterEvent* event) {
    InteractiveSurface::enterEvent(event);
    animateHover(1);
}

void TitleBarButton::leaveEvent(QEvent* event) {
    InteractiveSurface::leaveEvent(event);
    animateHover(0);
}

void TitleBarButton::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // For the 36 pixel button this is the square from 3 to 33 each way; the fill and the focus
    // ring share it.
    const QRectF box((width() - kHoverBox) / 2.0, (height() - kHoverBox) / 2.0, kHoverBox, kHoverBox);
    if (hover_ > 0) {
        QColor fill = colors.hoverFill;
        // Scales the theme's own alpha instead of replacing it: a fill with alpha 0.1 is drawn at
        // 0.05 when hover_ is 0.5.
        fill.setAlphaF(static_cast<float>(fill.alphaF() * hover_));
        QPainterPath path;
        path.addRoundedRect(box, kHoverRadius, kHoverRadius);
        p.fillPath(path, fill);
    }
    if (isFocusVisible()) {
        QPainterPath ring;
        ring.addRoundedRect(box, kHoverRadius, kHoverRadius);
        paintFocusRing(&p, ring, colors, highContrast());
    }
    const QRectF icon((width() - kButtonIcon) / 2.0, (height() - kButtonIcon) / 2.0, kButtonIcon,
                      kButtonIcon);
    paintGlyph(&p, icon, shownGlyph(), colors.textSecondary);
}

// A mirrored_ of 0 means the glyph has no direction. The Back button has both, so it shows
// chevronLeft in left-to-right layout and chevronRight in right-to-left; the sidebar button shows
// glyph_ in both.
char16_t TitleBarButton::shownGlyph() const {
    return mirrored_ && layoutDirection() == Qt::RightToLeft ? mirrored_ : glyph_;
}

void TitleBarButton::setMirroredGlyph(char16_t glyph) {
    mirrored_ = glyph;
    update();
}

// ---- CaptionButton ---------------------------------------------------------------

CaptionButton::CaptionButton(char16_t glyph, bool destructive, QWidget* parent)
    : InteractiveSurface(parent), glyph_(glyph), destructive_(destructive) {
    // Only the width is fixed; the height grows with the row, which has no vertical margins, so
    // the button fills the bar.
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFocusPolicy(Qt::NoFocus);
}

// The policy is set after the base call, so that whatever focus policy the base picks for a
// surface with a tap does not last. Swapping the two lines could make the button a Tab stop.
void CaptionButton::setOnTap(std::function<void()> onTap) {
    InteractiveSurface::setOnTap(std::move(onTap));
    setFocusPolicy(Qt::NoFocus);
}

void CaptionButton::changeEvent(QEvent* event) {
    InteractiveSurface::changeEvent(event);
    // As the system's own caption buttons: pressed, never a Tab stop.
    if (event->type() == QEvent::EnabledChange)
        setFocusPolicy(Qt::NoFocus);
}

void CaptionButton::setGlyph(char16_t glyph) {
    glyph_ = glyph;
    update();
}

// At rest only the glyph is drawn and the bar's background shows through. The destructive button
// also switches its glyph to onSolid while filled, since textPrimary is meant for the plain
// background.
void CaptionButton::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppColors::of(this);
    QPainter p(this);
    QColor glyph = colors.textPrimary;
    if (isHovered() || isPressed()) {
        if (destructive_) {
            QColor fill = colors.destructive;
            if (isPressed()) {
                fill.setAlphaF(0.8f);
            }
            p.fillRect(rect(), fill);
            glyph = colors.onSolid;
        } else {
            p.fillRect(rect(), InteractiveSurface::stateFill(colors, isHovered(), isPressed()));
        }
    }
    const QRectF icon((width() - kCaptionIcon) / 2.0, (height() - kCaptionIcon) / 2.0, kCaptionIcon,
                      kCaptionIcon);
    paintGlyph(&p, icon, glyph_, glyph);
}

// ---- DesktopTitleBar ---------------------------------------------------------------

DesktopTitleBar::DesktopTitleBar(DesktopTitleBarActions actions, std::unique_ptr<TitleBarWindow> window,
                                 QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), window_(std::move(window)) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(kHeight);
    // ownWindow_ records that the bar looked up its window itself. Only then does it filter that
    // window's events; a window handed in has to report its changes through the onWindow methods.
    if (!window_) {
        window_ = titleBarWindowOf(this);
        ownWindow_ = true;
    }
    auto* row = new QHBoxLayout(this);
    // Only the start has a margin, so the close button reaches the very corner of the window.
    row->setContentsMargins(DesignTokens::kSpace8, 0, 0, 0);
    row->setSpacing(0);
    // The buttons are made without parent or label: addWidget() below hands them to the bar, and
    // retranslate() at the end names them.
    sidebar_ = new TitleBarButton(icon_glyphs::sidebar, QString());
    sidebar_->setObjectName(QStringLiteral("titleBar.sidebar"));
    sidebar_->setOnTap([this] {
        // Either action may be left empty; the tap then does nothing.
        if (actions_.onToggleSidebar)
            actions_.onToggleSidebar();
    });
    back_ = new TitleBarButton(icon_glyphs::chevronLeft, QString());
    back_->setMirroredGlyph(icon_glyphs::chevronRight); // back points to the reading start
    back_->setObjectName(QStringLiteral("titleBar.back"));
    back_->setOnTap([this] {
        if (actions_.onBack)
            actions_.onBack();
    });
    row->addWidget(sidebar_, 0, Qt::AlignVCenter);
    row->addSpacing(DesignTokens::kSpace4);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    // The stretch keeps the two groups apart and leaves the empty stretch of bar that takes the
    // moving press and the double-click.
    row->addStretch(1);

    minimize_ = new CaptionButton(icon_glyphs::windowMinimize, false);
    minimize_->setObjectName(QStringLiteral("titleBar.minimize"));
    minimize_->setOnTap([this] {
        if (ops().isMinimized()) {
            ops().restore();
        } else {
            ops().minimize();
        }
    });
    maximize_ = new CaptionButton(icon_glyphs::windowMaximize, false);
    maximize_->setObjectName(QStringLiteral("titleBar.maximize"));
    maximize_->setOnTap([this] {
        // Goes by the flag that also chose the glyph and the name, so a click does what the button
        // shows.
        if (maximized_) {
            ops().unmaximize();
        } else {
            ops().maximize();
        }
    });
    close_ = new CaptionButton(icon_glyphs::windowClose, true);
    close_->setObjectName(QStringLiteral("titleBar.close"));
    // The root's close handling decides (hiding to the tray).
    close_->setOnTap([this] { ops().close(); });
    row->addWidget(minimize_);
    row->addWidget(maximize_);
    row->addWidget(close_);
    // Both calls write to the buttons, so they must come after all five have been made.
    retranslate();
    readMaximized();
}

DesktopTitleBar::~DesktopTitleBar() {
    if (watched_) {
        watched_->removeEventFilter(this);
    }
}

bool DesktopTitleBar::shouldShow(const QWidget* context) {
    return desktopTitleBarShown(context);
}

// The constructor fills window_ when none is given, so the reference is valid for the bar's whole
// life.
TitleBarWindow& DesktopTitleBar::ops() {
    return *window_;
}

void DesktopTitleBar::setSidebarCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    retranslate();
}

void DesktopTitleBar::readMaximized() {
    setMaximized(ops().isMaximized());
}

// Sets flag, glyph and name in one place; changing maximized_ elsewhere would leave the button
// showing one action and doing another.
void DesktopTitleBar::setMaximized(bool maximized) {
    maximized_ = maximized;
    maximize_->setGlyph(maximized ? icon_glyphs::windowRestore : icon_glyphs::windowMaximize);
    retranslate();
}

void DesktopTitleBar::onWindowMaximized() {
    setMaximized(true);
}

void DesktopTitleBar::onWindowUnmaximized() {
    setMaximized(false);
}

// A window can come back from minimised either maximised or at normal size, so the state is asked
// for and not assumed.
void DesktopTitleBar::onWindowRestored() {
    readMaximized();
}

// Asks the window itself, unlike the middle button, so a double-click goes the right way even
// before the flag has caught up.
void DesktopTitleBar::toggleMaximized() {
    if (ops().isMaximized()) {
        ops().unmaximize();
    } else {
        ops().maximize();
    }
}

// Fetches the strings anew each time, so it serves a new language, a new parent and a change of
// either flag. Two names depend on a flag: the sidebar button's and the middle button's.
void DesktopTitleBar::retranslate() {
    const AppLocalizations c = localizationsOrEnglish(this);
    sidebar_->setLabel(collapsed_ ? c.glassNavigationRailExpandSidebar()
                                  : c.glassNavigationRailCollapseSidebar());
    back_->setLabel(c.commonBack());
    minimize_->setAccessibleName(c.titleBarMinimize());
    maximize_->setAccessibleName(maximized_ ? c.titleBarRestore() : c.titleBarMaximize());
    close_->setAccessibleName(c.commonClose());
}

void DesktopTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).background);
}

// The bar tracks no movement itself; from here the window manager follows the pointer. Other
// buttons take the base class's path.
void DesktopTitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ops().startMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DesktopTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        toggleMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// By now the bar stands in the window it will appear in, so this is where the filter is first
// installed.
void DesktopTitleBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown again after a compact spell: the window may have changed meanwhile.
    watchWindow();
    readMaximized();
}

bool DesktopTitleBar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) {
        retranslate();
        // A new parent may mean another top-level window, whose state must be followed from here
        // on.
        if (event->type() == QEvent::ParentChange) {
            watchWindow();
        }
    }
    return handled;
}

void DesktopTitleBar::watchWindow() {
    if (!ownWindow_) {
        return;
    }
    QWidget* top = QWidget::window();
    // The bar is its own window while it has no parent; that is not the window to follow, and
    // watching the same one twice is needless.
    if (top == watched_ || top == this) {
        return;
    }
    // Without this, state changes in the window the bar has left would still reach its filter.
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    watched_ = top;
    top->installEventFilter(this);
}

bool DesktopTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // The event arrives after the change, so windowState() is the new state and oldState() the
        // one before. Normal to maximised takes the first branch, maximised to normal the second,
        // and minimised to normal the last, which reads the state again.
        const Qt::WindowStates now = watched_->windowState();
        if (now & Qt::WindowMaximized) {
            onWindowMaximized();
        } else if (change->oldState() & Qt::WindowMaximized) {
            onWindowUnmaximized();
        } else {
            onWindowRestored();
        }
    }
    // The filter only listens; the window still gets the event.
    return false;
}

// ---- WindowEdgeResizer ---------------------------------------------------------------

WindowEdgeResizer::WindowEdgeResizer(QWidget* window) : QObject(window), window_(window) {
    // Mouse events go to the child widget under the pointer, so a filter on the window alone would
    // miss an edge that a child covers. The application's filter sees them first.
    qApp->installEventFilter(this);
}

WindowEdgeResizer::~WindowEdgeResizer() {
    if (cursorSet_ && window_) {
        window_->unsetCursor();
    }
}

// Each side takes exactly grip pixels. In a window 1000 wide with a grip of 6, x from 0 to 5 is
// the left edge and x from 994 to 999 the right one. A point near two sides gets both flags, which
// is how corners arise.
Qt::Edges WindowEdgeResizer::edgesAt(const QSize& window, const QPoint& at, int grip) {
    Qt::Edges edges;
    if (at.x() < grip)
        edges |= Qt::LeftEdge;
    if (at.x() >= window.width() - grip)
        edges |= Qt::RightEdge;
    if (at.y() < grip)
        edges |= Qt::TopEdge;
    if (at.y() >= window.height() - grip)
        edges |= Qt::BottomEdge;
    return edges;
}

bool WindowEdgeResizer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // This runs for every event in the application, so the types it does not need leave first.
    if (!window_ || (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    // Leaves out receivers that are not widgets, widgets of other windows such as dialogs, and a
    // maximised or full-screen window, which has no edges to pull.
    if (!widget || widget->window() != window_ || window_->isMaximized() || window_->isFullScreen()) {
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event's own position is relative to whichever child receives it, so the global one is
    // mapped into the window.
    const QPoint at = window_->mapFromGlobal(mouse->globalPosition().toPoint());
    const Qt::Edges edges = edgesAt(window_->size(), at);
    // Only a move with no button held changes the cursor; during a drag it stays as it is.
    if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
        if (!edges) {
            // The flag makes sure only a cursor set here is taken away, and only once.
            if (cursorSet_) {
                window_->unsetCursor();
                cursorSet_ = false;
            }
            return false;
        }
        // Opposite corners share a diagonal: top left and bottom right lie along one, top right
        // and bottom left along the other. A single left or right edge keeps the horizontal shape
        // set below.
        const bool diagonalDown =
            edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        const bool diagonalUp =
            edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge);
        Qt::CursorShape shape = Qt::SizeHorCursor;
        if (diagonalDown) {
            shape = Qt::SizeFDiagCursor;
        } else if (diagonalUp) {
            shape = Qt::SizeBDiagCursor;
        } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
            shape = Qt::SizeVerCursor;
        }
        window_->setCursor(shape);
        cursorSet_ = true;
        return false;
    }
    // The press is consumed, so nothing under the edge reacts to it: where the title bar lies
    // along the window's top, its first 6 pixels resize rather than move. Without a native handle
    // the press goes through as usual.
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges &&
        window_->windowHandle()) {
        window_->windowHandle()->startSystemResize(edges);
        return true;
    }
    return false;
}

} // namespace velquin
