/*
 * Animates and paints an emblem of three wobbling rings. A ticker hands elapsed milliseconds to
 * VoiceOrb::onFrame, which passes them with the last stored input level to VoiceOrbMotion::tick.
 * If the resulting phase or drawn amplitude differs from what was last painted, the widget
 * repaints: each ring becomes a closed polygon, then a band, then a fill with a turning colour
 * sweep. readEnvironment starts the ticker when the widget is visible and animations are allowed,
 * and resets the motion's frame time first because the ticker's clock starts over.
 */
#include "features/phone/voice_orb.h"

#include "core/adaptive/media_data.h"
#include "core/widgets/media_watch.h"

#include <QConicalGradient>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velquin {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kSmoothing = 0.45;

QEasingCurve cubic(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

const QEasingCurve& easeInOutCubic() {
    static const QEasingCurve c = cubic({0.645, 0.045}, {0.355, 1.0});
    return c;
}
const QEasingCurve& easeOutCubic() {
    static const QEasingCurve c = cubic({0.215, 0.61}, {0.355, 1.0});
    return c;
}
const QEasingCurve& easeInCubic() {
    static const QEasingCurve c = cubic({0.55, 0.055}, {0.675, 0.19});
    return c;
}
const QEasingCurve& easeInOut() {
    static const QEasingCurve c = cubic({0.42, 0.0}, {0.58, 1.0});
    return c;
}

// One ring's outline is the sum of two sine waves; the harmonics are whole numbers so the outline
// meets itself after a full turn. k scales that sum as a share of the radius, and strokeShare sets
// the line width: 0.056 at size 160 gives 0.38 * 0.056 * 160, about 3.4 pixels.
struct Ring {
    int harmonics[2];
    double weights[2];
    double k;
    double alpha;
    double strokeShare;
};

constexpr Ring kRings[3] = {
    {{3, 5}, {1.0, 0.5}, 0.08, 1.0, 0.056},
    {{4, 7}, {0.8, 0.4}, 0.09, 0.95, 0.04},
    {{3, 6}, {1.0, 0.3}, 0.06, 1.0, 0.022},
};

// Derives each ring's own offset, pace and direction from the shared phase: ring 1 turns against
// the other two. The result moves both the outline's waves and the colour sweep.
double ringPhase(int ring, double p) {
    switch (ring) {
    case 1:
        return 1.2 - 1.25 * p;
    case 2:
        return 2.4 + 0.7 * p;
    default:
        return p;
    }
}

// Frames from a plain timer at the display's usual rate.
class TimerTicker final : public VoiceOrbTicker {
public:
    // The timer belongs to owner, yet its callback captures this ticker. While the owner lives on,
    // a ticker has to be stopped before it is destroyed, as setTicker does.
    explicit TimerTicker(QObject* owner) : timer_(new QTimer(owner)) {
        timer_->setInterval(16);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] {
            // Reports at least 1, since VoiceOrbMotion reads a last tick of 0 as no frame yet and
            // would count the following frame as the first again.
            if (onFrame_) {
                onFrame_(std::max<qint64>(1, clock_.elapsed()));
            }
        });
    }
    void start(std::function<void(qint64)> onFrame) override {
        onFrame_ = std::move(onFrame);
        clock_.start();
        timer_->start();
    }
    void stop() override { timer_->stop(); }
    bool isRunning() const override { return timer_->isActive(); }

private:
    QTimer* timer_;
    QElapsedTimer clock_;
    std::function<void(qint64)> onFrame_;
};

} // namespace

// The values a state settles on, in field order. Idle has a level gain of 0, so sound leaves its
// shape alone; speaking follows a rising level more slowly than listening, with 0.28 s against
// 0.06 s.
VoiceOrbProps VoiceOrbProps::rest(VoiceOrbState state) {
    switch (state) {
    case VoiceOrbState::idle:
        return {0.7, 0.85, 0.0, 0.06, 0.4};
    case VoiceOrbState::listening:
        return {0.7, 0.85, 3.0, 0.06, 0.4};
    case VoiceOrbState::speaking:
        return {1.2, 1.05, 3.0, 0.28, 0.4};
    }
    return {};
}

VoiceOrbProps VoiceOrbProps::lerp(const VoiceOrbProps& a, const VoiceOrbProps& b, double t) {
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.phaseSpeed, b.phaseSpeed), mix(a.baseAmplitude, b.baseAmplitude),
            mix(a.levelGain, b.levelGain), mix(a.levelAttack, b.levelAttack),
            mix(a.levelRelease, b.levelRelease)};
}

// A pair of equal states falls through to the last line. It arises when a running blend is turned
// back, such as idle to speaking and then idle again.
VoiceOrbTransition voiceOrbTransition(VoiceOrbState from, VoiceOrbState to) {
    using S = VoiceOrbState;
    if (from == S::idle && to == S::listening) {
        return {280, easeInOutCubic()};
    }
    if (from == S::idle && to == S::speaking) {
        return {420, easeOutCubic()};
    }
    if (from == S::listening && to == S::speaking) {
        return {350, easeInOutCubic()};
    }
    if (from == S::speaking && to == S::listening) {
        return {280, easeInOutCubic()};
    }
    if (from == S::speaking && to == S::idle) {
        return {500, easeInCubic()};
    }
    if (from == S::listening && to == S::idle) {
        return {280, easeInOutCubic()};
    }
    return {320, easeInOut()};
}

VoiceOrbMotion::VoiceOrbMotion(VoiceOrbState state, double level)
    : speed_(VoiceOrbProps::rest(state).phaseSpeed), amplitude_(VoiceOrbProps::rest(state).baseAmplitude),
      level_(std::clamp(level, 0.0, 1.0)), from_(state), to_(state), current_(VoiceOrbProps::rest(state)) {}

void VoiceOrbMotion::setState(VoiceOrbState next) {
    if (reduced_) {
        snap(next);
        return;
    }
    if (next == to_) {
        return;
    }
    // A finished blend hands over its target's rest values as the next start. An interrupted one
    // freezes the mix reached so far, which avoids a jump; from_ then keeps the old start state
    // and still helps to choose duration and curve.
    if (progress_ >= 1) {
        snapshot_.reset();
        from_ = to_;
    } else {
        snapshot_ = currentProps();
    }
    to_ = next;
    transitionElapsedUs_ = 0;
    progress_ = 0;
}

void VoiceOrbMotion::setReducedMotion(bool reduced) {
    reduced_ = reduced;
    if (reduced) {
        snap(to_);
    }
}

// Sets at once what tick approaches gradually, as the ticker stands still under reduced motion.
// Level 0 makes drawnAmplitude return the bare base amplitude; the phase is kept, so the rings
// don't jump round.
void VoiceOrbMotion::snap(VoiceOrbState state) {
    from_ = to_ = state;
    snapshot_.reset();
    progress_ = 1;
    current_ = VoiceOrbProps::rest(state);
    speed_ = current_.phaseSpeed;
    amplitude_ = current_.baseAmplitude;
    level_ = 0;
}

VoiceOrbProps VoiceOrbMotion::currentProps() const {
    const VoiceOrbProps from = snapshot_ ? *snapshot_ : VoiceOrbProps::rest(from_);
    return VoiceOrbProps::lerp(from, VoiceOrbProps::rest(to_), progress_);
}

void VoiceOrbMotion::tick(qint64 elapsedMs, double level) {
    // The first frame has no predecessor and counts as 0.016 s. The clamp below turns time running
    // backwards into 0 and cuts a stall of 2 s to a step of 0.1 s.
    double dt = lastTickMs_ == 0 ? kFirstFrameSeconds : (elapsedMs - lastTickMs_) / 1000.0;
    lastTickMs_ = elapsedMs;
    dt = std::clamp(dt, 0.0, kMaxFrameSeconds);

    if (progress_ < 1) {
        transitionElapsedUs_ += static_cast<qint64>(std::llround(dt * 1e6));
        const VoiceOrbTransition spec = voiceOrbTransition(from_, to_);
        const double raw = std::clamp(transitionElapsedUs_ / (spec.durationMs * 1000.0), 0.0, 1.0);
        progress_ = spec.curve.valueForProgress(raw);
        // With from_ equal to to_ the mix has nothing left to interpolate, so the blend ends on
        // the exact rest values.
        if (raw >= 1) {
            from_ = to_;
            snapshot_.reset();
            progress_ = 1;
        }
    }
    current_ = currentProps();
    // The share covered depends on the frame length, so the pace does not hang on the frame rate:
    // 16 ms closes about 3.5 % of the remaining gap, 100 ms about 20 %.
    const double ease = 1 - std::exp(-dt / kSmoothing);
    speed_ += (current_.phaseSpeed - speed_) * ease;
    amplitude_ += (current_.baseAmplitude - amplitude_) * ease;

    const double target = std::clamp(level, 0.0, 1.0);
    // Picks the time constant by direction, attack for a rising level and release for a falling
    // one; the check for 0 below avoids a division by zero.
    const double tau = target > level_ ? current_.levelAttack : current_.levelRelease;
    level_ = tau > 0 ? level_ + (target - level_) * (1 - std::exp(-dt / tau)) : target;

    phase_ += dt * kTwoPi * speed_;
    if (phase_ > kPhaseFoldAbove) {
        phase_ = std::fmod(phase_, kTwoPi);
    }
}

// Turns the smoothed level into a share of the gain. When listening at level 0.022 the share is
// 0.018 / 0.036 = 0.5, which adds 0.5 * 3.0 = 1.5 to the amplitude.
double VoiceOrbMotion::drawnAmplitude() const {
    const double n = std::clamp((level_ - 0.004) / 0.036, 0.0, 1.0);
    return amplitude_ + n * current_.levelGain;
}

// The first and last hue are equal so the conical sweep closes without a seam. The limits keep the
// lightness valid: white would otherwise ask for 1.14.
std::array<QColor, 5> voiceOrbHues(const QColor& color) {
    const QColor hsl = color.toHsl();
    const auto withLightness = [&hsl](double l) {
        QColor c = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(l), hsl.alphaF());
        return c;
    };
    const double l = hsl.lightnessF();
    const QColor lighter = withLightness(std::min(l + 0.14, 1.0));
    const QColor darker = withLightness(std::max(l - 0.12, 0.0));
    return {color, lighter, darker, lighter, color};
}

// Places 181 points two degrees apart, the last falling on the first. The two waves take phi with
// opposite signs and so travel against each other, which changes the outline instead of merely
// turning it. ring indexes kRings directly and must be 0, 1 or 2.
QPainterPath voiceOrbRingPath(qreal size, int ring, double phase, double amplitude) {
    const Ring& r = kRings[ring];
    const double c = size / 2;
    const double radius = 0.31 * size;
    const double phi = ringPhase(ring, phase);
    QPainterPath path;
    for (int i = 0; i <= 180; ++i) {
        const double theta = i / 180.0 * kTwoPi;
        const double s = r.weights[0] * std::sin(r.harmonics[0] * theta + phi) +
                         r.weights[1] * std::sin(r.harmonics[1] * theta - phi);
        const double rr = radius + r.k * amplitude * radius * s;
        const QPointF p(c + rr * std::cos(theta), c + rr * std::sin(theta));
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath voiceOrbRingBand(const QPainterPath& ring, qreal width) {
    // The ring's vertices without the closing one.
    std::vector<QPointF> points;
    points.reserve(static_cast<size_t>(ring.elementCount()));
    for (int i = 0; i < ring.elementCount(); ++i) {
        points.push_back(ring.elementAt(i));
    }
    if (points.size() > 1 && points.back() == points.front()) {
        points.pop_back();
    }
    const size_t n = points.size();
    QPainterPath band;
    band.setFillRule(Qt::WindingFill);
    if (n < 3) {
        return band;
    }
    // Each vertex moves along the mean of its two segments' normals, by the
    // half width over the cosine between them (a mitred offset).
    std::vector<QPointF> outer(n);
    std::vector<QPointF> inner(n);
    const auto normal = [&](size_t from, size_t to) {
        const QPointF d = points[to] - points[from];
        const qreal length = std::hypot(d.x(), d.y());
        return length > 0 ? QPointF(d.y() / length, -d.x() / length) : QPointF();
    };
    const qreal half = width / 2;
    for (size_t i = 0; i < n; ++i) {
        const QPointF a = normal((i + n - 1) % n, i);
        const QPointF b = normal(i, (i + 1) % n);
        QPointF m = a + b;
        const qreal length = std::hypot(m.x(), m.y());
        m = length > 0 ? m / length : b;
        const qreal cosine = QPointF::dotProduct(m, b);
        // The floor of 0.5 limits a sharp corner's reach to the full width; a cosine near 0 would
        // throw the point far out.
        const qreal reach = half / std::max<qreal>(cosine, 0.5);
        outer[i] = points[i] + m * reach;
        inner[i] = points[i] - m * reach;
    }
    band.moveTo(outer[0]);
    for (size_t i = 1; i < n; ++i) {
        band.lineTo(outer[i]);
    }
    band.closeSubpath();
    // The inner outline runs backwards, so under the winding fill it cancels the outer one and
    // leaves the middle of the ring open.
    band.moveTo(inner[n - 1]);
    // The unsigned index is tested before it is decremented, so the body runs from n - 2 down to
    // 0.
    for (size_t i = n - 1; i-- > 0;) {
        band.lineTo(inner[i]);
    }
    band.closeSubpath();
    return band;
}

void paintVoiceOrb(QPainter& painter, qreal size, double phase, double amplitude,
                   const std::array<QColor, 5>& hues) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size / 2, size / 2);
    static constexpr double kStops[5] = {0, 0.3, 0.55, 0.8, 1.0};
    for (int ring = 0; ring < 3; ++ring) {
        const Ring& r = kRings[ring];
        const double phi = ringPhase(ring, phase);
        // Qt's sweep runs counter-clockwise from its start angle in degrees.
        QConicalGradient sweep(centre, -phi * 180 / std::numbers::pi);
        for (int i = 0; i < 5; ++i) {
            QColor c = hues[static_cast<size_t>(i)];
            c.setAlphaF(static_cast<float>(c.alphaF() * r.alpha));
            sweep.setColorAt(kStops[i], c);
        }
        // Filled as a band: the same pixels as a stroke of the ring, without
        // the stroker's round joins at each of its 180 corners.
        painter.fillPath(
            voiceOrbRingBand(voiceOrbRingPath(size, ring, phase, amplitude), 0.38 * r.strokeShare * size),
            QBrush(sweep));
    }
}

VoiceOrb::VoiceOrb(qreal size, QWidget* parent)
    : QWidget(parent), size_(size), color_(Qt::gray), hues_(voiceOrbHues(color_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A picture: the call's texts say what goes on.
    setAccessibleName(QString());
    ticker_ = std::make_unique<TimerTicker>(this);
    media_ = new MediaWatch(this, [this] { readEnvironment(); });
    setFixedSize(sizeHint());
}

VoiceOrb::~VoiceOrb() = default;

QSize VoiceOrb::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void VoiceOrb::setSize(qreal size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    setFixedSize(sizeHint());
    update();
}

void VoiceOrb::setState(VoiceOrbState state) {
    // Read before setState overwrites it. Under reduced motion no frame follows to show the new
    // state, so a change requests its own repaint.
    const VoiceOrbState before = motion_.toState();
    motion_.setState(state);
    if (motion_.reducedMotion() && before != state) {
        update();
    }
}

void VoiceOrb::setLevel(double level) {
    inputLevel_ = level;
}

void VoiceOrb::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    hues_ = voiceOrbHues(color);
    // onFrame compares phase and amplitude, not colours, so the repaint has to be requested here.
    update();
}

void VoiceOrb::setTicker(std::unique_ptr<VoiceOrbTicker> ticker) {
    if (ticker_) {
        ticker_->stop();
    }
    ticker_ = std::move(ticker);
    readEnvironment();
}

bool VoiceOrb::tickerRunning() const {
    return ticker_ && ticker_->isRunning();
}

void VoiceOrb::readEnvironment() {
    const bool reduced = MediaData::of(this).disableAnimations;
    motion_.setReducedMotion(reduced);
    const bool shouldRun = !reduced && isVisible();
    if (!ticker_) {
        return;
    }
    if (shouldRun && !ticker_->isRunning()) {
        // Has to come before start: the clock counts from zero again, and the old last tick would
        // make the first frames look like time running backwards.
        motion_.restartTicker();
        ticker_->start([this](qint64 elapsedMs) { onFrame(elapsedMs); });
    } else if (!shouldRun && ticker_->isRunning()) {
        ticker_->stop();
    }
    if (reduced) {
        update();
    }
}

void VoiceOrb::onFrame(qint64 elapsedMs) {
    motion_.tick(elapsedMs, inputLevel_);
    if (isVisible() && (motion_.phase() != paintedPhase_ || motion_.drawnAmplitude() != paintedAmplitude_)) {
        update();
    }
}

void VoiceOrb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    readEnvironment();
}

void VoiceOrb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (ticker_ && ticker_->isRunning()) {
        ticker_->stop();
    }
}

void VoiceOrb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Recorded here so that onFrame compares with what was really drawn, whichever event caused
    // the painting.
    paintedPhase_ = motion_.phase();
    paintedAmplitude_ = motion_.drawnAmplitude();
    paintVoiceOrb(painter, size_, paintedPhase_, paintedAmplitude_, hues_);
    ++paints_;
}

} // namespace velquin
