#pragma once

// The banner of a second call that rings during a call: the caller, whether
// it rings or was silenced, and Decline, Silence and End and accept. At most
// one banner exists; it draws only while the call state still names its
// call, and slides in from above (compact windows) or from the end side.

#include "core/widgets/screen_base.h"

#include <QPointer>

#include <functional>
#include <optional>

class QPushButton;
class QVariantAnimation;

namespace velquin {

class ElidedLabel;
class FrostedBackdrop;

class SecondaryBannerCard : public ScreenBase {
    Q_OBJECT
public:
    static constexpr int kMotionMs = 220;
    static constexpr int kWideWidth = 380;

    SecondaryBannerCard(QString callId, std::function<void()> onDecline, std::function<void()> onEndAndAccept,
                        std::function<void()> onQuiet, QWidget* parent = nullptr);

    const QString& callId() const { return callId_; }
    // Whether the call state still names this banner's call.
    bool drawsCall() const { return drawn_; }
    bool isCompactForm() const { return compact_; }
    // 0 hidden to 1 in place.
    qreal progress() const { return progress_; }
    QString callerText() const;
    QString statusText() const;
    QPushButton* declineButton() const { return decline_; }
    QPushButton* quietButton() const { return quiet_; }
    QPushButton* endAndAcceptButton() const { return endAndAccept_; }
    // Its place at rest in the host.
    QRect restingGeometry() const;
    QCoro::Task<void> animateOut();

protected:
    void build() override;
    void retranslate() override { refresh(); }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void refresh();
    void place();
    void run(bool forward);

    QString callId_;
    std::function<void()> onDecline_, onEndAndAccept_, onQuiet_;
    std::optional<QString> callerName_;
    QString callerNumber_;
    bool quieted_ = false;
    bool drawn_ = false;
    bool compact_ = false;
    bool started_ = false;
    qreal progress_ = 0;
    QPointer<QVariantAnimation> motion_;
    QWidget* card_ = nullptr;
    ElidedLabel* caller_ = nullptr;
    ElidedLabel* status_ = nullptr;
    QPushButton* decline_ = nullptr;
    QPushButton* quiet_ = nullptr;
    QPushButton* endAndAccept_ = nullptr;
    FrostedBackdrop* backdrop_ = nullptr;
};

class SecondaryIncomingCallOverlay {
public:
    // Nothing when a banner for the call is up; another call's banner is
    // replaced at once. Without a place to show it now, one more try after
    // the next frame, then the banner is skipped.
    static void show(QWidget* context, const QString& callId, std::function<void()> onDecline,
                     std::function<void()> onEndAndAccept, std::function<void()> onQuiet);
    static QCoro::Task<void> dismiss(bool animate = true);
    static SecondaryBannerCard* current();
    static std::optional<QString> currentCallId();
    // The call layer's overlay, or null when it is not mounted.
    static void setCallLayerResolver(std::function<QWidget*()> resolver);
    // The call layer, else the context's window.
    static QWidget* resolveOverlay(QWidget* context);
};

} // namespace velquin
