#pragma once

// The animated emblem of a call with the AI: three thin rings whose outlines
// wobble like standing waves, turn their colour sweep, move faster while the
// AI speaks and swell with the audio level. VoiceOrbMotion is its animation
// state, advanced by a frame ticker; VoiceOrb draws it.

#include <QColor>
#include <QEasingCurve>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QElapsedTimer;
class QTimer;

namespace velquin {

class MediaWatch;

enum class VoiceOrbState { idle, listening, speaking };

struct VoiceOrbProps {
    double phaseSpeed = 0.7; // cycles per second
    double baseAmplitude = 0.85;
    double levelGain = 0;
    double levelAttack = 0.06; // seconds
    double levelRelease = 0.4;

    static VoiceOrbProps rest(VoiceOrbState state);
    static VoiceOrbProps lerp(const VoiceOrbProps& a, const VoiceOrbProps& b, double t);
    bool operator==(const VoiceOrbProps&) const = default;
};

struct VoiceOrbTransition {
    int durationMs = 320;
    QEasingCurve curve;
};
VoiceOrbTransition voiceOrbTransition(VoiceOrbState from, VoiceOrbState to);

class VoiceOrbMotion {
public:
    static constexpr double kFirstFrameSeconds = 0.016;
    static constexpr double kMaxFrameSeconds = 0.1;
    static constexpr double kPhaseFoldAbove = 1000000;

    explicit VoiceOrbMotion(VoiceOrbState state = VoiceOrbState::idle, double level = 0);

    // A new target state: a blend from the current shape (none under reduced motion).
    void setState(VoiceOrbState state);
    void setReducedMotion(bool reduced);
    bool reducedMotion() const { return reduced_; }
    // The ticker started again: its next frame counts as the first.
    void restartTicker() { lastTickMs_ = 0; }
    // One display frame at the ticker's elapsed time; level is the input level.
    void tick(qint64 elapsedMs, double level);

    double phase() const { return phase_; }
    double speed() const { return speed_; }
    double amplitude() const { return amplitude_; }
    double level() const { return level_; }
    double progress() const { return progress_; }
    VoiceOrbState fromState() const { return from_; }
    VoiceOrbState toState() const { return to_; }
    VoiceOrbProps currentProps() const;
    // The amplitude drawn: levels up to 0.004 add nothing, from 0.04 the full gain.
    double drawnAmplitude() const;

private:
    void snap(VoiceOrbState state);

    bool reduced_ = false;
    double phase_ = 0;
    qint64 lastTickMs_ = 0;
    double speed_ = 0.7;
    double amplitude_ = 0.85;
    double level_ = 0;
    VoiceOrbState from_ = VoiceOrbState::idle;
    VoiceOrbState to_ = VoiceOrbState::idle;
    qint64 transitionElapsedUs_ = 0;
    double progress_ = 1;
    std::optional<VoiceOrbProps> snapshot_;
    VoiceOrbProps current_ = VoiceOrbProps::rest(VoiceOrbState::idle);
};

// The base colour, a lighter and a darker shade of it, the lighter again and the base.
std::array<QColor, 5> voiceOrbHues(const QColor& color);
// Ring 0, 1 or 2 of an orb drawn in a square of side size.
QPainterPath voiceOrbRingPath(qreal size, int ring, double phase, double amplitude);
// The area a stroke of width along the closed ring covers, as one path.
QPainterPath voiceOrbRingBand(const QPainterPath& ring, qreal width);
// Draws the three rings into painter, in a square of side size at the origin.
void paintVoiceOrb(QPainter& painter, qreal size, double phase, double amplitude,
                   const std::array<QColor, 5>& hues);

// The display frames the orb animates on: the time since the ticker started.
class VoiceOrbTicker {
public:
    virtual ~VoiceOrbTicker() = default;
    virtual void start(std::function<void(qint64 elapsedMs)> onFrame) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

class VoiceOrb : public QWidget {
    Q_OBJECT
public:
    explicit VoiceOrb(qreal size, QWidget* parent = nullptr);
    ~VoiceOrb() override;

    void setSize(qreal size);
    void setState(VoiceOrbState state);
    void setLevel(double level);
    void setColor(const QColor& color);
    // Tests drive the frames themselves.
    void setTicker(std::unique_ptr<VoiceOrbTicker> ticker);

    const VoiceOrbMotion& motion() const { return motion_; }
    bool tickerRunning() const;
    // Frames drawn since the orb was made.
    int paints() const { return paints_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readEnvironment();
    void onFrame(qint64 elapsedMs);

    qreal size_;
    double inputLevel_ = 0;
    QColor color_;
    std::array<QColor, 5> hues_;
    VoiceOrbMotion motion_;
    std::unique_ptr<VoiceOrbTicker> ticker_;
    MediaWatch* media_ = nullptr;
    double paintedPhase_ = -1;
    double paintedAmplitude_ = -1;
    int paints_ = 0;
};

} // namespace velquin
