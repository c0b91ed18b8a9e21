/*
 * Builds a page's header as a column: a fixed-height toolbar row, then an optional bottom part,
 * with an overflow button that opens a popup menu. The constructors create the child widgets once;
 * from then on a refresh() in the header and one in the back button re-derive visibility, sizes
 * and texts from the stored parameters and the surroundings. Each event() registers for changes of
 * the surroundings and calls refresh() on them. Header and back button both ask
 * desktopTitleBarShown(), so the leading slot and the button inside it agree. The menu takes the
 * actions as they are when it opens, and closes itself before it runs one.
 */
#include "core/widgets/app_page_header.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/popup_translucency.h"
#include "core/widgets/root_frame.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kLeadingSlot = 56;
constexpr int kMenuMinWidth = 112;
constexpr int kMenuMaxWidth = 280;

// One handler for all back buttons in the process, held in a function-local static so that it
// exists by the first call, whoever makes it. It is empty until one is installed.
AppBackButton::BackHandler& defaultBack() {
    static AppBackButton::BackHandler handler;
    return handler;
}

// An icon button of the header: a round fill at least 48 by 48.
class HeaderIconButton final : public InteractiveSurface {
public:
    HeaderIconButton(char16_t glyph, QWidget* parent) : InteractiveSurface(parent) {
        setShapeRadius(DesignTokens::kCapsuleRadius);
        setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(
            new KitGlyph(
                glyph, DesignTokens::kIconLarge,
                [this](const AppColors& c) { return isEnabled() ? c.textSecondary : c.textDisabled; }, this),
            0, Qt::AlignCenter);
    }
};

// The overflow menu: one 48-high entry per action, destructive ones in the
// error foreground; Up and Down move between the entries, Escape closes.
class OverflowMenu final : public QFrame {
public:
    // The anchor becomes the parent and so the owner, although Qt::Popup makes the menu a window
    // of its own.
    OverflowMenu(const QList<AppHeaderAction>& actions, QWidget* anchor)
        : QFrame(anchor, Qt::Popup | Qt::FramelessWindowHint) {
        // close() then deletes through the event loop, not at once, so a pointer to the menu stays
        // set for a short while after closing.
        setAttribute(Qt::WA_DeleteOnClose);
        shapeTranslucentPopup(this, blends_);
        setObjectName(QStringLiteral("header.overflowMenu"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
        column->setSpacing(0);
        const AppTextTheme& text = AppTheme::lightTheme().text;
        for (const AppHeaderAction& action : actions) {
            auto* entry = new InteractiveSurface(this);
            entry->setFixedHeight(DesignTokens::kMinTapTarget);
            entry->setAccessibleName(action.label);
            SurfaceSemantics s;
            s.role = QAccessible::MenuItem;
            entry->setSemantics(s);
            const bool destructive = action.isDestructive;
            auto* row = new QHBoxLayout(entry);
            row->setContentsMargins(DesignTokens::kSpace12, 0, DesignTokens::kSpace12, 0);
            row->setSpacing(DesignTokens::kSpace12);
            // An icon of 0 means none. No room is kept for it, so that label starts where the
            // icons of other entries start.
            if (action.icon) {
                row->addWidget(new KitGlyph(
                    action.icon, DesignTokens::kIconMedium,
                    [entry, destructive](const AppColors& c) {
                        if (!entry->isEnabled()) {
                            return c.textDisabled;
                        }
                        return destructive ? c.errorForeground : c.textSecondary;
                    },
                    entry));
            }
            auto* label = new ElidedLabel(action.label, text.labelLarge, &AppColors::textPrimary, entry);
            label->setColor([entry, destructive](const AppColors& c) {
                if (!entry->isEnabled()) {
                    return c.textDisabled;
                }
                return destructive ? c.errorForeground : c.textPrimary;
            });
            row->addWidget(label, 1);
            if (action.onPressed) {
                // The entry keeps its own copy of the handler: the header's list of actions may be
                // replaced while this menu is open.
                const std::function<void()> pressed = action.onPressed;
                entry->setOnTap([this, pressed] {
                    // Closed first, so the action runs with the popup already gone. The deletion
                    // is deferred, so this closure and its copy of the handler are still alive for
                    // the next call.
                    close();
                    pressed();
                });
            } else {
                // Shown, never chosen.
                entry->setOnTap([] {});
                // The colour functions above read this state, which turns icon and label to
                // textDisabled even for a destructive action.
                entry->setEnabled(false);
            }
            column->addWidget(entry);
            entries_.append(entry);
        }
    }

    // Takes the first entry that can be chosen. If none can, the focus is left as it is.
    void focusFirst() {
        for (InteractiveSurface* entry : entries_) {
            if (entry->isTappable()) {
                // Shown at once, as a modal's first control: where Enter and
                // the arrows go is visible before the first Down.
                entry->setFocus(Qt::ShortcutFocusReason);
                return;
            }
        }
    }

protected:
    // Sees the keys that the focused entry ignores, since Qt passes an ignored key event on to the
    // parent widget.
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up:
            moveFocus(event->key() == Qt::Key_Down ? 1 : -1);
            return;
        default:
            QFrame::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!blends_) {
            // The mask's edge is hard: the corners' soft pixels take the surface.
            p.fillRect(rect(), c.surfaceRaised);
        }
        p.setPen(QPen(c.border, DesignTokens::kHairline));
        p.setBrush(c.surfaceRaised);
        p.drawPath(shape());
    }

    // The shape follows rect(), so the popup has to be cut again at every new size, or its outline
    // would keep the old one.
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        cutPopupToShape(this, shape(), blends_);
    }

private:
    // Walks around the list from the focused entry and stops at the first that can be chosen. With
    // three entries, Down from 2 gives 3 % 3 = 0. Up from 0 gives -1, which C++ leaves negative
    // after the remainder, so adding n before the second remainder makes it 2. The last round
    // comes back to the starting entry, so a sole usable entry keeps the focus. An empty list
    // never enters the loop, which also avoids dividing by zero.
    void moveFocus(int step) {
        const qsizetype n = entries_.size();
        qsizetype at = -1;
        for (qsizetype i = 0; i < n; ++i) {
            if (entries_[i]->hasFocus()) {
                at = i;
            }
        }
        for (qsizetype k = 1; k <= n; ++k) {
            const qsizetype i = ((at + step * k) % n + n) % n;
            if (entries_[i]->isTappable()) {
                entries_[i]->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }

    // The half-pixel inset puts the outline on pixel centres: a menu 200 wide gets a path from 0.5
    // to 199.5. Painting and cutting both use this path, so the border and the cut corners match.
    QPainterPath shape() const {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), DesignTokens::kInkRadius,
                            DesignTokens::kInkRadius);
        return path;
    }

    // Asked once per menu, before the constructor's body runs, so that setup, painting and cutting
    // all follow the same answer.
    const bool blends_ = translucentPopupsBlend();
    QList<InteractiveSurface*> entries_;
};

} // namespace

// Every class but compact counts: in the tests a window 390 wide has no title bar, while 700 and
// 900 have one.
bool desktopTitleBarShown(const QWidget* context) {
    return windowSizeClassOf(context) != WindowSizeClass::compact;
}

// ---- AppBackButton ----

void AppBackButton::setDefaultBackHandler(BackHandler handler) {
    defaultBack() = std::move(handler);
}

AppBackButton::AppBackButton(AppBackButtonParams params, QWidget* parent)
    : InteractiveSurface(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("header.back"));
    setShapeRadius(DesignTokens::kCapsuleRadius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    glyph_ = new KitGlyph(
        params_.icon.value_or(icon_glyphs::arrowLeft), DesignTokens::kIconLarge,
        [this](const AppColors& c) { return isEnabled() ? c.textPrimary : c.textDisabled; }, this);
    // Only the default arrow gets a mirrored counterpart. An icon given by the caller is left
    // without one.
    if (!params_.icon) {
        glyph_->setMirroredGlyph(icon_glyphs::arrowRight);
    }
    box->addWidget(glyph_, 0, Qt::AlignCenter);
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    setSemantics(s);
    setOnTap([this] { press(); });
    setEnabled(params_.enabled);
    // Comes last because it uses glyph_. It gives the button its size and texts before any event
    // has arrived.
    refresh();
}

// A deferred button asks for no room at all. AppPageHeader::isLeadingShown() also relies on this
// zero width.
QSize AppBackButton::sizeHint() const {
    if (deferred_) {
        return {0, 0};
    }
    return {DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget};
}

// The button's own onPressed wins over the shared handler, and the two are never both called. A
// disabled or deferred button does nothing, even if a tap still gets here.
void AppBackButton::press() {
    if (!params_.enabled || deferred_) {
        return;
    }
    if (params_.onPressed) {
        // The copy keeps the function alive while it runs, even if going back deletes this button
        // and its params_ with it.
        const std::function<void()> pressed = params_.onPressed;
        pressed();
        return;
    }
    if (const BackHandler& back = defaultBack()) {
        back(this, params_.fallbackLocation, params_.result);
    }
}

// The button is often built without a parent, so its window is known only from these events on.
// Reparenting can also bring it into another window, hence the new registration each time.
bool AppBackButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::Show:
        // The window's size class decides whether the title bar shows a back button.
        dependOnWindowSizeClass(this, [this](WindowSizeClass) { refresh(); });
        refresh();
        break;
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
        refresh();
        break;
    default:
        break;
    }
    return InteractiveSurface::event(event);
}

void AppBackButton::refresh() {
    QString tip = params_.tooltip.value_or(QString());
    // Only an absent tooltip takes the catalogue's text; one that is given but empty stays empty.
    // The same text serves as the accessible name.
    if (!params_.tooltip) {
        tip = AppLocalizations::of(this).commonBack();
    }
    setToolTip(tip);
    setAccessibleName(tip);
    const bool deferred = params_.deferToTitleBar && desktopTitleBarShown(this);
    if (deferred != deferred_) {
        // Must be set before sizeHint() is read below, which answers from this flag.
        deferred_ = deferred;
        glyph_->setVisible(!deferred_);
        // Without this, Tab would stop at a box that shows nothing.
        setFocusPolicy(deferred_ ? Qt::NoFocus : Qt::StrongFocus);
        setFixedSize(sizeHint());
        updateGeometry();
    } else {
        setFixedSize(sizeHint());
    }
}

// ---- AppPageHeader ----

AppPageHeader::AppPageHeader(AppPageHeaderParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    // Mouse events the header leaves unhandled are not passed up to its parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    toolbar_ = new QWidget(this);
    toolbar_->setFixedHeight(DesignTokens::kToolbarHeight);
    bar_ = new QHBoxLayout(toolbar_);
    bar_->setSpacing(0);
    column_->addWidget(toolbar_);

    leadingSlot_ = new QWidget(toolbar_);
    leadingSlot_->setFixedWidth(kLeadingSlot);
    auto* slotBox = new QHBoxLayout(leadingSlot_);
    slotBox->setContentsMargins(0, 0, 0, 0);
    if (params_.leading) {
        leading_ = params_.leading;
    } else {
        // Shown only when the header shows leading content, which under a
        // title bar is exactly when a local back button was asked for.
        AppBackButtonParams back;
        // With localBack the button shows in every window class. Without it, the button empties
        // itself in the same windows in which refresh() hides the slot.
        back.deferToTitleBar = !params_.localBack;
        leading_ = new AppBackButton(back);
    }
    // The header now owns the leading widget, its own or the caller's. A back button built just
    // above had no window to ask; the change of parent makes it refresh inside this one.
    leading_->setParent(leadingSlot_);
    slotBox->addWidget(leading_, 0, Qt::AlignCenter);
    bar_->addWidget(leadingSlot_);
    bar_->addSpacing(DesignTokens::kSpace16);

    QWidget* title = params_.title;
    if (!title) {
        title = new ElidedLabel(params_.titleText, AppTheme::lightTheme().text.titleLarge,
                                &AppColors::textPrimary);
        static_cast<ElidedLabel*>(title)->setHeading(true);
    }
    title->setParent(toolbar_);
    // The stretch of 1 gives the title all the free width, which pushes the actions to the
    // toolbar's end.
    bar_->addWidget(title, 1, Qt::AlignVCenter);
    bar_->addSpacing(DesignTokens::kSpace16);

    for (QWidget* action : params_.actions) {
        action->setParent(toolbar_);
        bar_->addWidget(action, 0, Qt::AlignVCenter);
    }
    // Keeps the end of the toolbar clear of the status band and stays its last item. It must exist
    // before addOverflowButton(), which inserts in front of it.
    endSpace_ = new QWidget(toolbar_);
    endSpace_->setFixedWidth(0);
    bar_->addWidget(endSpace_);
    if (!params_.overflowActions.isEmpty()) {
        addOverflowButton();
    }

    if (params_.bottom) {
        params_.bottom->setParent(this);
        column_->addWidget(params_.bottom);
    }
    refresh();
}

// A false showBack wins over everything, localBack and a custom leading widget included.
bool AppPageHeader::showsLeading(bool showBack, bool localBack, const QWidget* context) {
    if (!showBack) {
        return false;
    }
    if (localBack) {
        return true;
    }
    return !desktopTitleBarShown(context);
}

// The condition is the exact opposite of showsLeading(), so the two must change together. Lines
// under the title start at 56 + 16 = 72 when the leading slot shows, else at 16.
int AppPageHeader::metadataStartInset(const QWidget* context, bool showBack, bool localBack) {
    if (!showBack || (!localBack && desktopTitleBarShown(context))) {
        return DesignTokens::kSpace16;
    }
    return kLeadingSlot + DesignTokens::kSpace16;
}

int AppPageHeader::preferredHeight() const {
    if (!params_.bottom) {
        return DesignTokens::kToolbarHeight;
    }
    const QWidget* b = params_.bottom;
    // A plain widget without a layout has a size hint of -1, so its limits decide: a fixed height
    // of 48 makes both limits 48 and the header 56 + 48 = 104. The top inset is not part of this
    // height; callers add it.
    const int preferred = std::clamp(b->sizeHint().height(), b->minimumHeight(), b->maximumHeight());
    return DesignTokens::kToolbarHeight + std::max(0, preferred);
}

QSize AppPageHeader::sizeHint() const {
    return {QWidget::sizeHint().width(), preferredHeight() + topInset_};
}

// A width of 0 lets a layout make the header as narrow as it needs.
QSize AppPageHeader::minimumSizeHint() const {
    return {0, preferredHeight() + topInset_};
}

// isHidden() reports only an explicit hide, so the answer also holds before the window is shown.
// The width check leaves out a deferred back button.
bool AppPageHeader::isLeadingShown() const {
    return !leadingSlot_->isHidden() && leading_ && !leading_->isHidden() && leading_->sizeHint().width() > 0;
}

int AppPageHeader::endItemCount() const {
    return static_cast<int>(params_.actions.size()) + (overflow_ ? 1 : 0) + (endSpace_->width() > 0 ? 1 : 0);
}

// Sets no texts: refresh() fills in the tooltip and the accessible name, so it has to run after
// this.
void AppPageHeader::addOverflowButton() {
    auto* more = new HeaderIconButton(icon_glyphs::dotsVertical, toolbar_);
    more->setObjectName(QStringLiteral("header.more"));
    more->setOnTap([this] { openOverflowMenu(); });
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    s.expanded = false;
    more->setSemantics(s);
    overflow_ = more;
    // Before the status band's space, at the toolbar's end.
    bar_->insertWidget(bar_->indexOf(endSpace_), more, 0, Qt::AlignVCenter);
}

void AppPageHeader::setOverflowActions(QList<AppHeaderAction> actions) {
    params_.overflowActions = std::move(actions);
    if (params_.overflowActions.isEmpty()) {
        if (menu_) {
            menu_->close();
        }
        // Deleting at once clears overflow_, so endItemCount() is right immediately. With no
        // button this deletes null, which does nothing.
        delete overflow_.data();
        return;
    }
    if (!overflow_) {
        addOverflowButton();
        refresh();
    }
}

void AppPageHeader::openOverflowMenu() {
    // One menu at a time: menu_ clears itself when the old menu is destroyed.
    if (!overflow_ || menu_) {
        return;
    }
    auto* menu = new OverflowMenu(params_.overflowActions, this);
    menu_ = menu;
    menu->setLayoutDirection(layoutDirection());
    const QSize hint = menu->sizeHint();
    // A hint of 90 becomes 112, and one of 400 becomes 280, where long labels are shortened.
    const int width = std::clamp(hint.width(), kMenuMinWidth, kMenuMaxWidth);
    menu->resize(width, hint.height());
    // Under the button, its end edge on the button's end edge, inside the window.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect button(overflow_->mapToGlobal(QPoint(0, 0)), overflow_->size());
    const QRect under = popupUnder(button, QSize(width, hint.height()), popupBounds(overflow_), !rtl);
    menu->move(popupPlaceFor(overflow_, under).topLeft());
    SurfaceSemantics s = overflow_->semantics();
    s.expanded = true;
    overflow_->setSemantics(s);
    // The menu may outlive the header's members: it goes with the header's
    // children, after the header's own destructor has run.
    connect(menu, &QObject::destroyed, overflow_, [button = overflow_] {
        // The pointer is checked because the button may be gone before its menu, as when
        // setOverflowActions() empties the list.
        if (button) {
            SurfaceSemantics closed = button->semantics();
            closed.expanded = false;
            button->setSemantics(closed);
        }
    });
    menu->show();
    menu->focusFirst();
}

bool AppPageHeader::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::Show:
        dependOnWindowSizeClass(this, [this](WindowSizeClass) { refresh(); });
        MediaData::dependAt(this, typeid(AppPageHeader), [this] { refresh(); });
        StatusBandScope::depend(this, [this] { refresh(); });
        refresh();
        break;
    case QEvent::LayoutDirectionChange:
        refresh();
        break;
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
        refresh();
        break;
    default:
        break;
    }
    // A page left or covered by another takes its open menu with it: its
    // entries act on a page no longer shown.
    if (event->type() == QEvent::Hide && menu_) {
        menu_->close();
    }
    // The toasts stand below the header's tools, wherever it now ends.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::Resize ||
        event->type() == QEvent::Move)
        AppNotificationOverlay::headersChanged();
    return QWidget::event(event);
}

void AppPageHeader::refresh() {
    leadingSlot_->setVisible(showsLeading(params_.showBack, params_.localBack, this));
    const int end = qRound(StatusBand::endClearanceOf(this));
    // A clearance of 90 makes the space 90 wide, and endItemCount() then counts it as one item. At
    // zero or less it is hidden and not counted.
    endSpace_->setFixedWidth(std::max(0, end));
    endSpace_->setVisible(end > 0);
    // The end margin is written for left-to-right and converted for the current direction, so a
    // change of direction has to refresh.
    bar_->setContentsMargins(visualMargins(QMargins(0, 0, DesignTokens::kSpace8, 0), layoutDirection()));
    // Only a primary header makes room for the window's top padding; any other starts at its own
    // top edge.
    const int inset = params_.primary ? qRound(MediaData::of(this).padding.top()) : 0;
    if (inset != topInset_) {
        topInset_ = inset;
        column_->setContentsMargins(0, topInset_, 0, 0);
    }
    if (overflow_) {
        const QString more = AppLocalizations::of(this).commonMore();
        overflow_->setToolTip(more);
        overflow_->setAccessibleName(more);
    }
    // The height is fixed, so it must be set again after each change: toolbar 56, bottom 48 and
    // inset 24 give 128. The resize this causes only notifies the toasts and does not come back
    // here.
    setFixedHeight(preferredHeight() + topInset_);
    updateGeometry();
}

void AppPageHeader::paintEvent(QPaintEvent*) {
    if (params_.glass) {
        return; // content scrolls under a transparent header
    }
    QPainter p(this);
    // Fills the top inset too, so nothing shows through above the toolbar.
    p.fillRect(rect(), AppColors::of(this).background);
}

void AppPageHeader::mousePressEvent(QMouseEvent* event) {
    // Taps on the header never reach what lies beneath it.
    event->accept();
}

} // namespace velquin
