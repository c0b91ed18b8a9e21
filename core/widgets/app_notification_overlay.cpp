#include "core/widgets/app_notification_overlay.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/role_label.h"
#include "core/widgets/tab_order.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsOpacityEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <deque>
#include <stdexcept>
#include <vector>

namespace velquin {

namespace {

// Set while a toast copies what lies behind it: toasts then draw nothing.
bool& grabbingBackdrop() {
    static bool grabbing = false;
    return grabbing;
}

// What the host shows in the area, blurred (Gaussian, the toast's sigma).
QImage blurredBackdrop(QWidget* host, const QRect& area) {
    if (area.isEmpty()) {
        return {};
    }
    grabbingBackdrop() = true;
    const QPixmap behind = host->grab(area);
    grabbingBackdrop() = false;
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(behind);
    auto* blur = new QGraphicsBlurEffect;
    // The blur radius of the effect spans about two standard deviations.
    blur->setBlurRadius(2 * ToastTokens::kBlurSigma);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QImage out(behind.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(behind.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    scene.render(&p, QRectF(), QRectF(QPointF(), QSizeF(area.size())));
    return out;
}

class NotificationCard : public QWidget {
public:
    enum class Form { toast, bar };

    NotificationCard(QWidget* host, const QString& message, AppNotificationFlags flags, Form form)
        : QWidget(host), form_(form), isError_(flags.isError), timer_(this) {
        setObjectName(QStringLiteral("appNotification"));
        setProperty("notificationStyle", flags.isError     ? QStringLiteral("error")
                                         : flags.isSuccess ? QStringLiteral("success")
                                                           : QStringLiteral("plain"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAccessibleRole(this, QAccessible::AlertMessage);
        setAccessibleName(message);
        setMinimumHeight(form == Form::toast ? ToastTokens::kMinHeight : 0);
        auto* row = new QHBoxLayout(this);
        if (form == Form::toast) {
            row->setContentsMargins(16, 6, 4, 6);
        } else {
            row->setContentsMargins(16, 14, 16, 14);
        }
        row->setSpacing(0);
        if (flags.isError || flags.isSuccess) {
            auto* icon = flags.isError
                             ? new AppIconLabel(icon_glyphs::alertCircleOutline, &AppColors::errorForeground,
                                                ToastTokens::kIconSize, this)
                             : new AppIconLabel(icon_glyphs::checkCircleOutline,
                                                &AppColors::successForeground, ToastTokens::kIconSize, this);
            icon->setObjectName(QStringLiteral("appNotificationIcon"));
            row->addWidget(icon);
            row->addSpacing(ToastTokens::kIconGap);
        }
        label_ = new RoleLabel(message, &AppTextTheme::bodyMedium, &AppColors::textPrimary, this);
        label_->setObjectName(QStringLiteral("appNotificationMessage"));
        label_->setWordWrap(true);
        row->addWidget(label_, 1);
        if (form == Form::toast) {
            row->addSpacing(4);
            auto* close = new QToolButton(this);
            close->setObjectName(QStringLiteral("appNotificationClose"));
            close->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
            close->setIconSize(QSize(ToastTokens::kIconSize, ToastTokens::kIconSize));
            close->setAutoRaise(true);
            close->setFixedSize(40, 40);
            const QString tip = localizationsOrEnglish(host).commonClose();
            close->setToolTip(tip);
            close->setAccessibleName(tip);
            QObject::connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
            row->addWidget(close);
            // Made after the page, it would be the window's last stop.
            setTabPlaceByPosition(close, this);
        }
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &ClockTimer::timeout, this, [this] { dismiss(); });
        opacity_ = new QGraphicsOpacityEffect(this);
        opacity_->setOpacity(1.0);
        setGraphicsEffect(opacity_);
    }

    bool leaving() const { return dismissed_; }
    int restingHeight(int width) const {
        const int h = heightForWidth(width);
        return std::max(minimumHeight(), h > 0 ? h : sizeHint().height());
    }

    // Places the card at rest (no motion) and copies its backdrop.
    void placeAt(const QRect& rest) {
        delete restack_;
        rest_ = rest;
        current_ = rest;
        apply();
        refreshBackdrop();
    }
    // Moves the resting place over the restack motion.
    void moveTo(const QRect& rest) {
        if (rest == rest_) {
            return;
        }
        const QRect from = current_;
        rest_ = rest;
        delete restack_;
        restack_ = new QVariantAnimation(this);
        restack_->setDuration(ToastTokens::kRestackMs);
        restack_->setEasingCurve(QEasingCurve::OutCubic);
        restack_->setStartValue(from);
        restack_->setEndValue(rest);
        QObject::connect(restack_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            current_ = v.toRect();
            apply();
        });
        QObject::connect(restack_, &QVariantAnimation::finished, this, [this] {
            current_ = rest_;
            apply();
            refreshBackdrop();
        });
        restack_->start();
    }
    QRect restingRect() const { return rest_; }
    // The control the user pressed to raise the message: kept clear of it.
    void setRaiser(QWidget* control) { raiser_ = control; }
    QWidget* raiser() const { return raiser_.data(); }

    void start(std::function<void(NotificationCard*)> onGone) {
        onGone_ = std::move(onGone);
        QWidget::show();
        raise();
        announceAlert(this);
        timer_.start(ToastTokens::kLifeMs);
        run(true, nullptr);
    }

    void dismiss() {
        if (dismissed_) {
            return;
        }
        dismissed_ = true;
        timer_.stop();
        run(false, [this] {
            hide();
            if (onGone_) {
                onGone_(this);
            }
            deleteLater();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (grabbingBackdrop()) {
            return;
        }
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, ToastTokens::kRadius, ToastTokens::kRadius);
        p.setClipPath(shape);
        if (!backdrop_.isNull()) {
            p.drawImage(QPointF(0, 0), backdrop_);
        }
        QColor fill = c.surfaceRaised;
        if (form_ == Form::toast) {
            fill.setAlphaF(ToastTokens::kFillOpacity);
        }
        p.fillRect(rect(), fill);
        p.setClipping(false);
        QColor border = c.borderStrong;
        if (form_ == Form::toast && isError_) {
            border = c.error;
            border.setAlphaF(ToastTokens::kErrorBorderOpacity);
        }
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

private:
    // Slide from one width to the right and fade, forwards or back.
    void run(bool forward, std::function<void()> done) {
        const int ms = DesignTokens::motionDuration(this, ToastTokens::kMotionMs);
        delete motion_;
        motion_ = nullptr;
        if (ms <= 0) {
            progress_ = forward ? 1.0 : 0.0;
            apply();
            if (done) {
                done();
            }
            return;
        }
        motion_ = new QVariantAnimation(this);
        motion_->setDuration(static_cast<int>(ms * (forward ? 1.0 - progress_ : progress_)));
        motion_->setStartValue(progress_);
        motion_->setEndValue(forward ? 1.0 : 0.0);
        QObject::connect(motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            progress_ = v.toReal();
            apply();
        });
        if (done) {
            QObject::connect(motion_, &QVariantAnimation::finished, this, std::move(done));
        }
        if (!forward || progress_ == 0.0) {
            apply();
        }
        motion_->start();
    }

    void apply() {
        const QRect base = current_;
        const qreal slide = 1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
        // In from the edge it stands at: the left one in a right-to-left window.
        const int side = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft ? -1 : 1;
        const int dx = form_ == Form::toast ? side * static_cast<int>(slide * base.width()) : 0;
        setGeometry(base.translated(dx, 0));
        opacity_->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress_));
    }

    void refreshBackdrop() {
        QWidget* host = parentWidget();
        if (form_ != Form::toast || !host || !host->isVisible()) {
            return;
        }
        backdrop_ = blurredBackdrop(host, rest_);
        update();
    }

    Form form_;
    bool isError_;
    RoleLabel* label_ = nullptr;
    ClockTimer timer_;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QPointer<QVariantAnimation> motion_;
    QPointer<QVariantAnimation> restack_;
    qreal progress_ = 0;
    // Where it rests, and where it is on the way there while the stack moves.
    QRect rest_;
    QRect current_;
    QImage backdrop_;
    std::function<void(NotificationCard*)> onGone_;
    QPointer<QWidget> raiser_;
    bool dismissed_ = false;
};

constexpr const char* kOverlayHostProperty = "velquinNotificationHost";

// Live toasts, oldest first, the leaving ones among them until they are gone.
std::vector<QPointer<NotificationCard>>& entries() {
    static std::vector<QPointer<NotificationCard>> list;
    return list;
}

struct PendingBar {
    QPointer<QWidget> host;
    QPointer<QWidget> context;
    QPointer<QWidget> raiser;
    QString message;
    AppNotificationFlags flags;
};

QPointer<NotificationCard>& shownBar() {
    static QPointer<NotificationCard> bar;
    return bar;
}

std::deque<PendingBar>& barQueue() {
    static std::deque<PendingBar> queue;
    return queue;
}

// Where the window's own title bar ends (0 without one): toasts stay below
// it, clear of the caption buttons.
int titleBarBottom(const QWidget* host) {
    for (const DesktopTitleBar* bar : host->findChildren<DesktopTitleBar*>()) {
        if (bar->isVisible()) {
            return bar->mapTo(host, QPoint(0, bar->height())).y();
        }
    }
    return 0;
}

// Where the page headers above the toasts' column end (0 without one): a
// toast stands over the content, clear of a header's tools.
int headersBottom(const QWidget* host, int left, int right) {
    int bottom = 0;
    for (QWidget* w : host->findChildren<QWidget*>()) {
        // A glass page's header, or the kit's page header of a plain page.
        const auto* page = dynamic_cast<const GlassHeaderPage*>(w);
        QWidget* header = page ? page->header() : qobject_cast<AppPageHeader*>(w);
        if (!header || !header->isVisible() || (page && !page->isVisible())) {
            continue;
        }
        const QRect r(header->mapTo(host, QPoint(0, 0)), header->size());
        if (r.right() >= left && r.left() <= right) {
            bottom = std::max(bottom, r.bottom() + 1);
        }
    }
    return bottom;
}

// What a message never stands over: the floating buttons and main actions
// shown in host and the control that raised it, each where it shows (a
// button scrolled out of its area takes no room).
QList<QRect> keptClear(const QWidget* host, const NotificationCard* card) {
    QList<QRect> out;
    const auto add = [&](const QWidget* w) {
        if (!w || w == host || !w->isVisible() || !host->isAncestorOf(w)) {
            return;
        }
        QRect shown(w->mapTo(host, QPoint(0, 0)), w->size());
        for (const QWidget* up = w->parentWidget(); up && up != host; up = up->parentWidget()) {
            shown &= QRect(up->mapTo(host, QPoint(0, 0)), up->size());
        }
        if (!shown.isEmpty()) {
            out << shown;
        }
    };
    const auto inNotice = [host](const QWidget* w) {
        for (; w && w != host; w = w->parentWidget()) {
            if (dynamic_cast<const NotificationCard*>(w)) {
                return true;
            }
        }
        return false;
    };
    for (const QWidget* w : host->findChildren<QWidget*>()) {
        if (AppNotificationOverlay::keptClearOfNotices(w) && !inNotice(w)) {
            add(w);
        }
    }
    add(card->raiser());
    return out;
}

// rect moved past every rect of clear it meets, gap apart: down for a
// toast, up for a bar; where that leaves the host, the other way, and
// where both do, as it was.
QRect clearOf(const QRect& rect, const QList<QRect>& clear, const QWidget* host, bool up, int gap) {
    const auto moved = [&](bool upward) {
        QRect r = rect;
        for (qsizetype pass = 0; pass <= clear.size(); ++pass) {
            bool again = false;
            for (const QRect& c : clear) {
                if (!r.intersects(c.adjusted(-gap, -gap, gap, gap))) {
                    continue;
                }
                if (upward) {
                    r.moveBottom(c.top() - gap - 1);
                } else {
                    r.moveTop(c.bottom() + gap + 1);
                }
                again = true;
            }
            if (!again) {
                break;
            }
        }
        return r;
    };
    const auto inside = [host](const QRect& r) { return r.top() >= 0 && r.bottom() < host->height(); };
    if (const QRect first = moved(up); inside(first)) {
        return first;
    }
    if (const QRect other = moved(!up); inside(other)) {
        return other;
    }
    return rect;
}

QRect toastRect(NotificationCard* card, int position) {
    const QWidget* host = card->parentWidget();
    // At the end of the reading direction, 16 from the edge: in a
    // right-to-left window the rail and the profile stand at the right, so
    // the toasts stand at the left, over the content.
    const bool rtl = host->layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? ToastTokens::kMargin : host->width() - ToastTokens::kMargin - ToastTokens::kWidth;
    const int top = std::max(titleBarBottom(host), headersBottom(host, x, x + ToastTokens::kWidth - 1));
    QRect rect(x, top + position * ToastTokens::kStep + ToastTokens::kMargin, ToastTokens::kWidth,
               card->restingHeight(ToastTokens::kWidth));
    // Below the one before it, which may have stepped past a control.
    constexpr int kGap = ToastTokens::kStep - ToastTokens::kMinHeight;
    const auto& list = entries();
    if (position > 0 && position <= static_cast<int>(list.size())) {
        const NotificationCard* before = list[static_cast<size_t>(position) - 1];
        if (before && before != card && before->parentWidget() == host) {
            rect.moveTop(std::max(rect.top(), before->restingRect().bottom() + 1 + kGap));
        }
    }
    return clearOf(rect, keptClear(host, card), host, false, ToastTokens::kMargin);
}

void repositionAll() {
    auto& list = entries();
    std::erase_if(list, [](const QPointer<NotificationCard>& p) { return p.isNull(); });
    for (size_t i = 0; i < list.size(); ++i) {
        list[i]->moveTo(toastRect(list[i], static_cast<int>(i)));
    }
}

// Above the island and the bottom padding, 16 from either side of the
// content: beside a side rail (a wide window's bar), never over it.
QRect barRect(NotificationCard* bar, const QWidget* place) {
    const QWidget* host = bar->parentWidget();
    int left = ToastTokens::kMargin;
    int right = host->width() - ToastTokens::kMargin;
    for (const GlassNavigationRail* rail : host->findChildren<GlassNavigationRail*>()) {
        if (!rail->isVisible()) {
            continue;
        }
        const QRect r(rail->mapTo(host, QPoint(0, 0)), rail->size());
        if (r.center().x() < host->width() / 2) {
            left = std::max(left, r.right() + 1 + ToastTokens::kMargin);
        } else {
            right = std::min(right, r.left() - ToastTokens::kMargin);
        }
    }
    const int width = std::max(right - left, 0);
    const int height = bar->restingHeight(width);
    const qreal bottom = MediaData::of(place).viewPadding.bottom() + DesignTokens::islandFootprint(place) +
                         ToastTokens::kBarGap;
    const QRect rect(left, host->height() - static_cast<int>(bottom) - height, width, height);
    return clearOf(rect, keptClear(host, bar), host, true, ToastTokens::kBarGap);
}

// The widget the shown bar was asked for from (its metrics place the bar).
QPointer<QWidget>& barPlace() {
    static QPointer<QWidget> place;
    return place;
}

// Keeps the toasts at the right edge, and the bar at the bottom, while their window is resized.
class HostWatch : public QObject {
public:
    explicit HostWatch(QWidget* host) : QObject(host) {
        setObjectName(kName);
        host->installEventFilter(this);
    }
    static void ensure(QWidget* host) {
        if (!host->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) {
            new HostWatch(host);
        }
    }
    static inline const QString kName = QStringLiteral("velquinToastHostWatch");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            auto& list = entries();
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i] && list[i]->parentWidget() == watched) {
                    list[i]->placeAt(toastRect(list[i], static_cast<int>(i)));
                }
            }
            if (NotificationCard* bar = shownBar(); bar && bar->parentWidget() == watched) {
                bar->placeAt(barRect(bar, barPlace() ? barPlace().data() : bar->parentWidget()));
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// While toasts show, a floating button or main action that shows, hides,
// changes its enabled state or its place (a page rebuilt under a toast)
// has the toasts take their places again, clear of it.
class KeptClearWatch : public QObject {
public:
    static void ensure() {
        if (!instance()) {
            instance() = new KeptClearWatch;
            qApp->installEventFilter(instance());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::EnabledChange:
        case QEvent::Move:
        case QEvent::Resize:
            break;
        default:
            return false;
        }
        if (std::none_of(entries().begin(), entries().end(), [](const auto& p) { return !p.isNull(); })) {
            qApp->removeEventFilter(this);
            instance() = nullptr;
            deleteLater();
            return false;
        }
        const auto* w = watched->isWidgetType() ? static_cast<const QWidget*>(watched) : nullptr;
        // Disabled now, it was kept clear until this change.
        if (w && (AppNotificationOverlay::keptClearOfNotices(w) ||
                  (qobject_cast<const QAbstractButton*>(w) &&
                   w->property("variant").toString() == QLatin1String("filled")))) {
            AppNotificationOverlay::headersChanged();
        }
        return false;
    }

private:
    static QPointer<KeptClearWatch>& instance() {
        static QPointer<KeptClearWatch> watch;
        return watch;
    }
};

// The control a message comes from: the context when it is one, else the
// control that holds the focus (the one just pressed). A page or a list is
// no such control: a message may stand over part of it.
QWidget* raisingControl(QWidget* host, QWidget* context) {
    const auto control = [host](QWidget* w) {
        return w && w != host && !w->isWindow() && host->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus &&
               w->height() <= 2 * ToastTokens::kStep && w->width() <= host->width() / 2;
    };
    if (control(context)) {
        return context;
    }
    QWidget* focus = QApplication::focusWidget();
    return control(focus) ? focus : nullptr;
}

void showNextBar() {
    auto& queue = barQueue();
    while (!shownBar() && !queue.empty()) {
        PendingBar next = queue.front();
        queue.pop_front();
        if (!next.host) {
            continue;
        }
        auto* bar = new NotificationCard(next.host, next.message, next.flags, NotificationCard::Form::bar);
        bar->setRaiser(next.raiser);
        barPlace() = next.context ? next.context.data() : next.host.data();
        bar->placeAt(barRect(bar, barPlace()));
        shownBar() = bar;
        bar->start([](NotificationCard*) {
            shownBar() = nullptr;
            showNextBar();
        });
    }
}

} // namespace

bool AppNotificationOverlay::keptClearOfNotices(const QWidget* w) {
    if (qobject_cast<const ExtendedFab*>(w) || qobject_cast<const ActionsFab*>(w) ||
        dynamic_cast<const GlassFab*>(w)) {
        return true;
    }
    return qobject_cast<const QAbstractButton*>(w) && w->isEnabled() &&
           w->property("variant").toString() == QLatin1String("filled");
}

void AppNotificationOverlay::setOverlayHost(QWidget* host) {
    host->setProperty(kOverlayHostProperty, true);
}

void AppNotificationOverlay::raiseNotices(QWidget* host) {
    for (QWidget* card :
         host->findChildren<QWidget*>(QStringLiteral("appNotification"), Qt::FindDirectChildrenOnly))
        card->raise();
}

void AppNotificationOverlay::show(QWidget* context, const QString& message, AppNotificationFlags flags) {
    if (!context) {
        return;
    }
    if (flags.isError) {
        flags.isSuccess = false;
    }
    // The nearest overlay of the context, else its window.
    QWidget* host = context->window();
    for (QWidget* up = context; up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        if (up->property(kOverlayHostProperty).toBool()) {
            host = up;
            break;
        }
    }
    QWidget* raiser = raisingControl(host, context);
    // The form is chosen per message; shown ones keep theirs.
    if (flags.atBottom || windowSizeClassOf(context) == WindowSizeClass::compact) {
        HostWatch::ensure(host);
        barQueue().push_back(PendingBar{host, context, raiser, message, flags});
        showNextBar();
        return;
    }
    HostWatch::ensure(host);
    std::erase_if(entries(), [](const QPointer<NotificationCard>& p) { return p.isNull(); });
    auto* card = new NotificationCard(host, message, flags, NotificationCard::Form::toast);
    card->setRaiser(raiser);
    entries().emplace_back(card);
    card->placeAt(toastRect(card, static_cast<int>(entries().size()) - 1));
    repositionAll();
    KeptClearWatch::ensure();
    card->start([](NotificationCard* gone) {
        std::erase_if(entries(),
                      [gone](const QPointer<NotificationCard>& p) { return p == gone || p.isNull(); });
        repositionAll();
    });
}

void AppNotificationOverlay::headersChanged() {
    // One pass for a burst of changes (a page rebuilding its header).
    static bool queued = false;
    if (queued || entries().empty()) {
        return;
    }
    queued = true;
    QTimer::singleShot(0, qApp, [] {
        queued = false;
        repositionAll();
    });
}

QList<QWidget*> AppNotificationOverlay::toasts() {
    QList<QWidget*> out;
    for (const auto& p : entries()) {
        if (p && !p->leaving()) {
            out << p.data();
        }
    }
    return out;
}

QWidget* AppNotificationOverlay::currentBar() {
    return shownBar().data();
}

int AppNotificationOverlay::queuedBars() {
    return static_cast<int>(barQueue().size());
}

} // namespace velquin
