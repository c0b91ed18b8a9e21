#include "core/widgets/app_notification_overlay.h"

#include "core/utils/clock.h"

#include <QApplication>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velquin {
namespace {

class NotificationOverlay : public ::testing::Test {
protected:
    NotificationOverlay() : override_(clock_) { window_.resize(1000, 700); }
    ~NotificationOverlay() override {
        clock_.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QList<int> tops() {
        QList<int> out;
        for (QWidget* t : AppNotificationOverlay::toasts()) {
            out << t->y();
        }
        return out;
    }
    static QString text(QWidget* w) {
        return w->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))->text();
    }

    ManualClock clock_;
    ScopedClockOverride override_;
    QWidget window_;
};

TEST_F(NotificationOverlay, ToastsStackAndCloseTheirGapsAsTheyLeave) {
    AppNotificationOverlay::show(&window_, QStringLiteral("one"));
    clock_.advance(1000);
    AppNotificationOverlay::show(&window_, QStringLiteral("two"));
    clock_.advance(1000);
    AppNotificationOverlay::show(&window_, QStringLiteral("three"));
    EXPECT_EQ(tops(), QList<int>({16, 96, 176}));
    EXPECT_EQ(AppNotificationOverlay::toasts()[0]->x(), 1000 - 16 - 380);
    clock_.advance(2000); // the first has lived 4 s
    EXPECT_EQ(tops(), QList<int>({16, 96}));
    EXPECT_EQ(text(AppNotificationOverlay::toasts()[0]), QStringLiteral("two"));
    clock_.advance(1000);
    EXPECT_EQ(tops(), QList<int>({16}));
}

TEST_F(NotificationOverlay, CloseRemovesOneToastAndTheOthersKeepTheirTime) {
    for (const char* m : {"a", "b", "c"}) {
        AppNotificationOverlay::show(&window_, QString::fromLatin1(m));
    }
    auto* close =
        AppNotificationOverlay::toasts()[1]->findChild<QToolButton*>(QStringLiteral("appNotificationClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    close->click(); // a second press has no further effect
    EXPECT_EQ(tops(), QList<int>({16, 96}));
    EXPECT_EQ(text(AppNotificationOverlay::toasts()[1]), QStringLiteral("c"));
    clock_.advance(AppNotificationOverlay::kLifeMs);
    EXPECT_TRUE(AppNotificationOverlay::toasts().isEmpty());
}

TEST_F(NotificationOverlay, ErrorStylingWinsAndPlainMessagesHaveNoIcon) {
    AppNotificationOverlay::show(&window_, QStringLiteral("both"), {.isError = true, .isSuccess = true});
    AppNotificationOverlay::show(&window_, QStringLiteral("plain"));
    const auto toasts = AppNotificationOverlay::toasts();
    EXPECT_EQ(toasts[0]->property("notificationStyle").toString(), QStringLiteral("error"));
    EXPECT_NE(toasts[0]->findChild<QWidget*>(QStringLiteral("appNotificationIcon")), nullptr);
    EXPECT_EQ(toasts[1]->property("notificationStyle").toString(), QStringLiteral("plain"));
    EXPECT_EQ(toasts[1]->findChild<QWidget*>(QStringLiteral("appNotificationIcon")), nullptr);
}

TEST_F(NotificationOverlay, CompactWindowShowsOneBarAtATime) {
    window_.resize(400, 700);
    AppNotificationOverlay::show(&window_, QStringLiteral("first"));
    AppNotificationOverlay::show(&window_, QStringLiteral("second"));
    ASSERT_NE(AppNotificationOverlay::currentBar(), nullptr);
    EXPECT_TRUE(AppNotificationOverlay::toasts().isEmpty());
    EXPECT_EQ(text(AppNotificationOverlay::currentBar()), QStringLiteral("first"));
    EXPECT_EQ(AppNotificationOverlay::queuedBars(), 1);
    clock_.advance(AppNotificationOverlay::kLifeMs);
    ASSERT_NE(AppNotificationOverlay::currentBar(), nullptr);
    EXPECT_EQ(text(AppNotificationOverlay::currentBar()), QStringLiteral("second"));
    clock_.advance(AppNotificationOverlay::kLifeMs);
    EXPECT_EQ(AppNotificationOverlay::currentBar(), nullptr);
}

} // namespace
} // namespace velquin
