/*
 * Draws the splash look: a logo and a spinning ring, centred as a pair by equal stretches above
 * and below them. The ring turns only while it is shown, because the show event starts a timer
 * whose ticks advance the angle and ask for a repaint, and the hide event stops that timer.
 */
#include "features/auth/splash_view.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/velquin_logo.h"

#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kLogoSize = 96;
constexpr int kRingSize = 32;
constexpr int kRingStroke = 3;
constexpr int kRingFrameMs = 16;

// The indeterminate progress ring in the theme's tint, read by assistive
// technology as a live progress indicator.
class SplashProgress : public QWidget {
public:
    explicit SplashProgress(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("splash.progress"));
        setFixedSize(kRingSize, kRingSize);
        setAccessibleRole(this, QAccessible::ProgressBar);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::of(this).tint, kRingStroke, Qt::SolidLine, Qt::RoundCap));
        // The pen is centred on the arc, so half its width falls outside the box: insetting by 3
        // leaves a 26 px box, and the 1.5 px overhang is not clipped.
        const QRectF box = QRectF(rect()).adjusted(kRingStroke, kRingStroke, -kRingStroke, -kRingStroke);
        // drawArc counts sixteenths of a degree anticlockwise, so the negated angle turns
        // clockwise: at 90 the start is -1440.
        p.drawArc(box, -angle_ * 16, 270 * 16);
    }
    void showEvent(QShowEvent*) override {
        timer_ = startTimer(kRingFrameMs);
        announceAlert(this);
    }
    void hideEvent(QHideEvent*) override {
        killTimer(timer_);
        timer_ = 0;
    }
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() == timer_) {
            // 6 degrees per 16 ms tick gives 60 ticks, about 0.96 s, a turn.
            angle_ = (angle_ + 6) % 360;
            update();
        }
    }

private:
    int angle_ = 0;
    int timer_ = 0;
};

} // namespace

SplashView::SplashView(QWidget* parent) : QWidget(parent) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(DesignTokens::kSpace24);
    column->addStretch(1);
    column->addWidget(new VelquinLogo(kLogoSize), 0, Qt::AlignHCenter);
    progress_ = new SplashProgress;
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new GradientBackground(content));
}

} // namespace velquin
