/*
 * Opens dialogs as modal routes and gives them their frame, placement and entry fade.
 * showAppDialogValue wraps the caller's child in an AppDialogFrame, hands it to openAppModal with
 * a callback that places it, and suspends until the modal ends. closeAppModal works from the other
 * side: it finds the host from a widget inside the dialog and ends the modal with a value, which
 * the waiting coroutine returns.
 */
#include "core/widgets/app_dialog.h"

#include "core/logging/dev_log.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/scrolled_accessibility.h"

#include <QAccessibleWidget>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace velquin {

QCoro::Task<std::optional<QVariant>> openAppModal(QWidget* context, QWidget* content, ModalRequest request) {
    ModalHost* view = ModalHost::of(context);
    if (!view) {
        devLog(QStringLiteral("A modal was asked for in a window without a modal host"),
               QStringLiteral("Kit"));
        // The content is owned from the call on, so with no host to take it over it is deleted
        // here, and a pointer the caller kept to it dangles.
        delete content;
        co_return std::nullopt;
    }
    request.opener = context;
    auto task = view->showModal(content, std::move(request));
    std::optional<QVariant> value = co_await task;
    co_return value;
}

bool closeAppModal(const QWidget* from, const QVariant& value) {
    ModalHost* view = ModalHost::of(from);
    return view && view->closeModalOf(from, value);
}

namespace {

// The frame reads as a dialog named by its title (the heading inside it,
// as shown now) and described by its message, so a reader announces more
// than "dialog" when it opens.
class DialogFrameAccessible final : public QAccessibleWidget {
public:
    explicit DialogFrameAccessible(AppDialogFrame* frame) : QAccessibleWidget(frame, QAccessible::Dialog) {}

    QString text(QAccessible::Text t) const override {
        QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty())
            return own;
        const auto* frame = static_cast<const AppDialogFrame*>(widget());
        if (t == QAccessible::Name) {
            // findChildren walks depth first in child order, so the first visible heading wins.
            // Visibility is judged relative to the frame, so a title is found even while the frame
            // itself is hidden.
            for (QWidget* w : frame->findChildren<QWidget*>()) {
                QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
                if (node && node->role() == QAccessible::Heading && w->isVisibleTo(frame))
                    return node->text(QAccessible::Name);
            }
            return frame->child()->accessibleName();
        }
        if (t == QAccessible::Description) {
            if (auto* message = frame->findChild<QLabel*>(QStringLiteral("appDialogMessage")))
                return message->text();
        }
        return {};
    }
};

QAccessibleInterface* dialogFrameFactory(const QString&, QObject* object) {
    // AppDialogFrame declares no Q_OBJECT, so the class name passed in cannot identify it and the
    // cast decides.
    if (auto* frame = dynamic_cast<AppDialogFrame*>(object))
        return new DialogFrameAccessible(frame);
    return nullptr;
}

} // namespace

AppDialogFrame::AppDialogFrame(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    // The static initialiser runs once per process, so later frames do not register the factory
    // again.
    static const bool installed = [] {
        installAccessibleFactory(dialogFrameFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("appDialog"));
    auto* column = new QVBoxLayout(this);
    const int pad = ModalTokens::kDialogPadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(0);
    column->addWidget(child);
    // A child may ask for less than the dialogs' widest.
    child->setMaximumWidth(std::min(child->maximumWidth(), ModalTokens::kDialogMaxWidth));
    setFocusProxy(child);
}

QRect AppDialogFrame::placeIn(const QRect& area) const {
    const int inset = ModalTokens::kDialogInset;
    const QRect inner = area.adjusted(inset, inset, -inset, -inset);
    // The constructor has already capped the child's maximum. At 520 the frame wants 520 + 48 =
    // 568; an area 240 wide leaves only 240 - 48 = 192. An area smaller than its insets would give
    // negative sizes, so width and height stop at 0.
    const int width =
        std::max(0, std::min(inner.width(), child_->maximumWidth() + 2 * ModalTokens::kDialogPadding));
    const int wanted = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    const int height = std::max(0, std::min(inner.height(), wanted));
    QRect r(0, 0, width, height);
    r.moveCenter(area.center());
    return r;
}

void AppDialogFrame::paintEvent(QPaintEvent*) {
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.surfaceRaised);
    const qreal r = ModalTokens::kDialogRadius;
    // Half a pixel in, the 1-pixel pen covers whole pixels and stays inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void AppDialogFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A frame that is hidden and shown again does not fade a second time.
    if (entered_) {
        return;
    }
    entered_ = true;
    playDialogEntry(this);
}

void playDialogEntry(QWidget* dialog) {
    const int ms = DesignTokens::motionDuration(dialog, ModalTokens::kDialogEnterMs);
    if (ms <= 0) {
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(dialog);
    dialog->setGraphicsEffect(effect);
    // The widget owns the effect and the effect owns the animation, so destroying the dialog in
    // mid-fade takes both along.
    auto* anim = new QPropertyAnimation(effect, "opacity", effect);
    anim->setDuration(ms);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    QPointer<QWidget> target(dialog);
    // Queued: dropping the effect deletes the animation that is finishing.
    QObject::connect(
        anim, &QPropertyAnimation::finished, dialog,
        [target] {
            if (target) {
                target->setGraphicsEffect(nullptr);
            }
        },
        Qt::QueuedConnection);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<std::optional<QVariant>> showAppDialogValue(QWidget* context, QWidget* child,
                                                        AppDialogOptions options) {
    auto* frame = new AppDialogFrame(child);
    ModalRequest request;
    request.kind = ModalKind::dialog;
    request.barrierDismissible = options.barrierDismissible;
    QPointer<AppDialogFrame> guard(frame);
    // The callback can outlive the frame, for instance when openAppModal deletes it for want of a
    // host; the guarded pointer then yields an empty rectangle.
    request.placement = [guard](const QRect& area) { return guard ? guard->placeIn(area) : QRect(); };
    auto task = openAppModal(context, frame, std::move(request));
    std::optional<QVariant> value = co_await task;
    co_return value;
}

} // namespace velquin
