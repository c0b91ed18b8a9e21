#include "core/widgets/app_notification_overlay.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/utils/clock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <deque>
#include <vector>

namespace velquin {

namespace {

// Bottom clearance of the compact bar above the navigation island.
constexpr int kIslandFootprint = 84;
constexpr int kBarGap = 8;
constexpr int kIconSize = 20;

class NotificationCard : public QFrame {
public:
    NotificationCard(QWidget* host, const QString& message, AppNotificationFlags flags, bool closable)
        : QFrame(host), timer_(this) {
        setObjectName(QStringLiteral("appNotification"));
        setProperty("notificationStyle", flags.isError     ? QStringLiteral("error")
                                         : flags.isSuccess ? QStringLiteral("success")
                                                           : QStringLiteral("plain"));
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        setMinimumHeight(56);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, closable ? 4 : 16, 6);
        row->setSpacing(0);
        if (flags.isError || flags.isSuccess) {
            auto* icon = flags.isError ? new AppIconLabel(icon_glyphs::alertCircleOutline,
                                                          &AppColors::errorForeground, kIconSize, this)
                                       : new AppIconLabel(icon_glyphs::checkCircleOutline,
                                                          &AppColors::successForeground, kIconSize, this);
            icon->setObjectName(QStringLiteral("appNotificationIcon"));
            row->addWidget(icon);
            row->addSpacing(12);
        }
        label_ = new QLabel(message, this);
        label_->setObjectName(QStringLiteral("appNotificationMessage"));
        label_->setWordWrap(true);
        label_->setAccessibleName(message);
        row->addWidget(label_, 1);
        if (closable) {
            row->addSpacing(4);
            auto* close = new QToolButton(this);
            close->setObjectName(QStringLiteral("appNotificationClose"));
            close->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
            close->setIconSize(QSize(kIconSize, kIconSize));
            close->setAutoRaise(true);
            close->setToolTip(QCoreApplication::translate("QPlatformTheme", "Close"));
            QObject::connect(close, &QToolButton::clicked, this, [this] { dismiss(); });
            row->addWidget(close);
        }
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &ClockTimer::timeout, this, [this] { dismiss(); });
    }

    void start(std::function<void(NotificationCard*)> onGone) {
        onGone_ = std::move(onGone);
        QFrame::show();
        raise();
        timer_.start(AppNotificationOverlay::kLifeMs);
    }

    void dismiss() {
        if (dismissed_) {
            return;
        }
        dismissed_ = true;
        timer_.stop();
        hide();
        if (onGone_) {
            onGone_(this);
        }
        deleteLater();
    }

private:
    QLabel* label_ = nullptr;
    ClockTimer timer_;
    std::function<void(NotificationCard*)> onGone_;
    bool dismissed_ = false;
};

std::vector<QPointer<NotificationCard>>& entries() {
    static std::vector<QPointer<NotificationCard>> list;
    return list;
}

struct PendingBar {
    QPointer<QWidget> host;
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

void repositionAll() {
    auto& list = entries();
    std::erase_if(list, [](const QPointer<NotificationCard>& p) { return p.isNull(); });
    for (size_t i = 0; i < list.size(); ++i) {
        NotificationCard* card = list[i];
        QWidget* host = card->parentWidget();
        const int x =
            host->width() - AppNotificationOverlay::kToastMargin - AppNotificationOverlay::kToastWidth;
        card->setGeometry(x,
                          static_cast<int>(i) * AppNotificationOverlay::kToastStep +
                              AppNotificationOverlay::kToastMargin,
                          AppNotificationOverlay::kToastWidth, card->sizeHint().height());
    }
}

void showNextBar() {
    auto& queue = barQueue();
    while (!shownBar() && !queue.empty()) {
        PendingBar next = queue.front();
        queue.pop_front();
        if (!next.host) {
            continue;
        }
        auto* bar = new NotificationCard(next.host, next.message, next.flags, false);
        const int width = next.host->width() - 2 * AppNotificationOverlay::kToastMargin;
        const int height =
            bar->heightForWidth(width) > 0 ? bar->heightForWidth(width) : bar->sizeHint().height();
        bar->setGeometry(AppNotificationOverlay::kToastMargin,
                         next.host->height() - kIslandFootprint - kBarGap - height, width, height);
        shownBar() = bar;
        bar->start([](NotificationCard*) {
            shownBar() = nullptr;
            showNextBar();
        });
    }
}

} // namespace

void AppNotificationOverlay::show(QWidget* context, const QString& message, AppNotificationFlags flags) {
    if (!context) {
        return;
    }
    if (flags.isError) {
        flags.isSuccess = false;
    }
    QWidget* host = context->window();
    if (host->width() < kCompactWidth) {
        barQueue().push_back(PendingBar{host, message, flags});
        showNextBar();
        return;
    }
    auto* card = new NotificationCard(host, message, flags, true);
    entries().emplace_back(card);
    repositionAll();
    card->start([](NotificationCard* gone) {
        std::erase_if(entries(),
                      [gone](const QPointer<NotificationCard>& p) { return p == gone || p.isNull(); });
        repositionAll();
    });
}

QList<QWidget*> AppNotificationOverlay::toasts() {
    QList<QWidget*> out;
    for (const auto& p : entries()) {
        if (p) {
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
