/*
 * Rings an item view from a transparent child widget laid over it. An event filter on the view
 * drives it: focus, size, show and enabled changes decide anew whether the ring shows and where. A
 * named child marks a view that has its ring, and a dynamic property marks one that refuses it.
 */
#include "core/widgets/list_focus_ring.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/interactive_surface.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace velquin {

namespace {

// Lies over the view's whole box, above the viewport, and takes no input.
class ListFocusRing final : public QWidget {
public:
    explicit ListFocusRing(QAbstractItemView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("appListFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_) {
            switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::EnabledChange:
                follow();
                break;
            case QEvent::ChildAdded:
                // Rows' own widgets and a late scroll bar stay under it.
                if (isVisible())
                    raise();
                break;
            default:
                break;
            }
        }
        // The base answers false, so the view still handles the events watched here.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPainterPath shape;
        const qreal radius = DesignTokens::kInkRadius;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        InteractiveSurface::paintFocusRing(&p, shape, AppColors::of(view_),
                                           MediaData::of(view_).highContrast);
    }

private:
    void follow() {
        // Qt keeps the keyboard mark on the window, not on the focused widget, so both are asked.
        const bool shown = view_->hasFocus() && view_->window()->testAttribute(Qt::WA_KeyboardFocusChange);
        if (shown) {
            // The ring is the view's child, so the view's own rect fits without mapping and takes
            // in the scroll bars that the viewport's would miss.
            setGeometry(view_->rect());
            raise();
        }
        setVisible(shown);
    }

    QAbstractItemView* view_;
};

} // namespace

namespace {
constexpr const char* kOwnRing = "appListOwnFocusRing";
}

void ensureListFocusRing(QAbstractItemView* view) {
    // Direct children only: the ring of a view nested inside this one does not count as its own.
    if (!view || view->property(kOwnRing).toBool() ||
        view->findChild<QWidget*>(QStringLiteral("appListFocusRing"), Qt::FindDirectChildrenOnly))
        return;
    new ListFocusRing(view);
}

void dropListFocusRing(QAbstractItemView* view) {
    // The property outlives the ring, so a later ensureListFocusRing() does not bring it back.
    view->setProperty(kOwnRing, true);
    delete view->findChild<QWidget*>(QStringLiteral("appListFocusRing"), Qt::FindDirectChildrenOnly);
}

} // namespace velquin
