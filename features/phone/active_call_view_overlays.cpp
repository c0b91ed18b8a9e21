/*
 * Opening the picker sets a flag and starts an application-wide event filter, and closing it by a
 * tap outside, Escape or its own close callback comes back through the same setter. The refresh
 * methods bring the widgets in line with the flags and the call state, while one placement method
 * stacks the picker and the notice over the body on each resize. Recording and computer audio run
 * as tasks that hold the engine and a weak pointer to the view, and their outcome ends up as a
 * notice.
 */
#include "features/phone/active_call_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/calling/voip_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "features/phone/active_call_rules.h"
#include "features/phone/in_call_device_picker.h"
#include "features/phone/in_call_recording_guards.h"
#include "features/phone/in_call_side_panel.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The call view's overlays and guarded actions: the device picker, the
// notice card, the Ask AI side, and recording behind the user's consent.

namespace velquin {

namespace {

// Space kept free below the overlays, measured up from the bottom of the body.
constexpr int kOverlayLift = 112;
constexpr int kOverlayMaxWidth = 440;

} // namespace

// Hides the picker instead of deleting it, so the next opening reuses the widget with new
// parameters. It sets no geometry; that is left to placeOverlays.
void ActiveCallView::refreshPicker() {
    if (!body_) {
        return;
    }
    const bool show = pickerOpen_ && isConnected();
    if (!show) {
        if (picker_) {
            picker_->hide();
        }
        return;
    }
    InCallDevicePickerParams p;
    fillCallDevices(p, state_, true, true);
    p.maxHeight = activeCallPickerMaxHeight(body_->height());
    // The engine is looked up when a device is chosen, not captured here, so the picker holds no
    // engine of its own. All parameters must be filled in before the move below.
    selectDevicesOn(
        p, [this] { return engine(); }, [this] { setPickerOpen(false); });
    p.onComputerAudioChanged = [this](bool wanted) { setLoopbackGuarded(wanted); };
    p.onClose = [this] { setPickerOpen(false); };
    if (!picker_) {
        picker_ = new InCallDevicePicker(std::move(p), body_);
    } else {
        picker_->setParams(std::move(p));
    }
    picker_->show();
    picker_->raise();
}

void ActiveCallView::refreshSide() {
    if (!side_) {
        return;
    }
    // The side needs a connected call, an expanded window, a non-empty conversation id and a chat
    // panel to show. The id is dereferenced further down on the strength of this check.
    const bool applies = isConnected() && windowSizeClassOf(this) >= WindowSizeClass::expanded &&
                         !state_.activeConversationId.value_or(QString()).isEmpty() && hasAskAiChatPanel();
    divider_->setVisible(applies);
    side_->setVisible(applies);
    auto* row = static_cast<QHBoxLayout*>(phonePage_->layout());
    if (!applies) {
        row->setStretchFactor(body_, 1);
        return;
    }
    const QPalette::ColorRole role = QPalette::Window;
    QPalette pal = divider_->palette();
    pal.setColor(role, AppColors::of(this).border);
    divider_->setPalette(pal);
    fillAskAiSide(
        side_, rail_, sidePanel_, paneCollapsed_, *state_.activeConversationId,
        [this] {
            paneCollapsed_ = false;
            refreshSide();
        },
        [this] {
            paneCollapsed_ = true;
            // Queued, so the side is refilled only after the panel's own handler has returned. The
            // call is dropped if the view is destroyed first.
            QMetaObject::invokeMethod(
                this, [this] { refreshSide(); }, Qt::QueuedConnection);
        });
    if (paneCollapsed_) {
        row->setStretchFactor(body_, 1);
        row->setStretchFactor(side_, 0);
        return;
    }
    // Open, the side takes two fifths of the row: of 1000 pixels about 600 go to the call and 400
    // to the chat, size limits aside. Collapsed, it gets no stretch and keeps its own width.
    row->setStretchFactor(body_, 3);
    row->setStretchFactor(side_, 2);
}

// Does nothing until body_ and scroll_ exist. The content layout, transcript block and banner
// scroll are used without a check, so they must exist by then too.
void ActiveCallView::placeOverlays() {
    if (!body_ || !scroll_) {
        return;
    }
    const int w = body_->width();
    // The shadow margin is added on both sides after the limit. In a body 400 wide the card gets
    // 368, which leaves 16 at each side, and only the shadow reaches further out.
    const int width = std::min(kOverlayMaxWidth, std::max(0, w - 32)) + 2 * InCallCard::kShadowMargin;
    const int left = (w - width) / 2;
    int bottom = body_->height() - kOverlayLift + InCallCard::kShadowMargin;
    if (picker_ && picker_->isVisible()) {
        const int h = std::min(picker_->sizeHint().height(), activeCallPickerMaxHeight(body_->height()));
        picker_->setGeometry(left, bottom - h, width, h);
        // The notice then sits on top of the picker. With a picker 300 high its lower edge moves
        // up by 300; a hidden picker takes no room.
        bottom -= h;
        picker_->raise();
    }
    if (noticeCard_ && noticeCard_->isVisible()) {
        const int h = noticeCard_->heightForWidth(width) > 0 ? noticeCard_->heightForWidth(width)
                                                             : noticeCard_->sizeHint().height();
        noticeCard_->setGeometry(left, bottom - h, width, h);
        noticeCard_->raise();
    }
    // Content at most 600 wide; the transcript block after the room and the text scale.
    const int margin = activeCallSideMargin(scroll_->viewport()->width());
    contentLayout_->setContentsMargins(margin, 0, margin, DesignTokens::kSpace16);
    content_->setMinimumHeight(scroll_->viewport()->height());
    const int blockHeight = activeCallTranscriptHeight(scroll_->viewport()->height(), textScaleOf(this));
    transcriptBlock_->setFixedHeight(blockHeight);
    // The banner may fill at most 60 percent of the block, 180 of 300 for example, so the
    // transcript keeps the rest.
    bannerScroll_->setMaximumHeight(static_cast<int>(blockHeight * 0.6));
}

void ActiveCallView::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    placeOverlays();
}

// The notice is stored even before the body exists. An empty one takes the card away, which is how
// both callbacks below dismiss it.
void ActiveCallView::showNotice(std::optional<InCallNotice> notice) {
    notice_ = std::move(notice);
    if (!body_) {
        return;
    }
    const bool shown = showInCallNotice(
        noticeCard_, notice_, body_, [this] { showNotice(std::nullopt); },
        [this] {
            ProviderContainer* c = container();
            detach(InCallRecordingGuards::openScreenRecordingSettings(c));
            showNotice(std::nullopt);
        });
    if (shown) {
        placeOverlays();
    }
}

void ActiveCallView::setPickerOpen(bool open) {
    // An unchanged value must stop here, so that the filter is installed and removed once per
    // opening.
    if (open == pickerOpen_) {
        return;
    }
    pickerOpen_ = open;
    if (open) {
        qApp->installEventFilter(this);
        if (auto v = engine()) {
            refreshCallDevices(v, true, true);
        }
    } else {
        qApp->removeEventFilter(this);
    }
    if (paneDecided_) {
        refresh();
    }
}

// While the picker is open this sees events of the whole application, so presses are narrowed to
// widgets inside this view. Closing does not consume the press: it still reaches the control under
// the pointer.
bool ActiveCallView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && pickerOpen_) {
        auto* w = qobject_cast<QWidget*>(watched);
        // A tap outside the picker and its button closes it.
        if (w && isAncestorOf(w) && !(picker_ && (picker_ == w || picker_->isAncestorOf(w))) &&
            !(audio_ == w || audio_->isAncestorOf(w))) {
            setPickerOpen(false);
        }
    }
    if ((watched == body_ || (scroll_ && watched == scroll_->viewport())) &&
        event->type() == QEvent::Resize) {
        placeOverlays();
    }
    return ScreenBase::eventFilter(watched, event);
}

void ActiveCallView::keyPressEvent(QKeyEvent* event) {
    // One Escape closes one layer: with both open, the first closes the picker and the second the
    // keypad.
    if (event->key() == Qt::Key_Escape && pickerOpen_) {
        setPickerOpen(false);
        event->accept();
        return;
    }
    // The keypad closes as the picker does, the keyboard back on its toggle.
    if (event->key() == Qt::Key_Escape && keypadShown_) {
        setKeypadShown(false);
        if (keypadToggle_ && keypadToggle_->isVisible())
            keypadToggle_->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

QCoro::Task<bool> ActiveCallView::requestRecordingConsent() {
    return consent_.request();
}

void ActiveCallView::startRecordingGuarded() {
    std::shared_ptr<VoIPService> v = engine();
    if (!v) {
        return;
    }
    QPointer<ActiveCallView> self(this);
    ProviderContainer* c = container();
    tasks().start([self, v, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto run = InCallRecordingGuards::startRecording(v, c, consentThrough(self));
        const InCallGuardOutcome outcome = co_await run;
        // The view may have gone while the consent or the engine was awaited, so both are checked
        // before it is touched.
        if (guard && self) {
            self->showGuardOutcome(outcome, GuardedAction::recording);
        }
    });
}

void ActiveCallView::setLoopbackGuarded(bool enable) {
    std::shared_ptr<VoIPService> v = engine();
    if (!v) {
        return;
    }
    QPointer<ActiveCallView> self(this);
    ProviderContainer* c = container();
    tasks().start([self, v, c, enable](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto run = InCallRecordingGuards::setLoopback(enable, v, c, consentThrough(self));
        const InCallGuardOutcome outcome = co_await run;
        if (guard && self) {
            // The action follows the direction of the switch, so the notice speaks of what was
            // tried.
            self->showGuardOutcome(outcome, enable ? GuardedAction::enableComputerAudio
                                                   : GuardedAction::disableComputerAudio);
        }
    });
}

void ActiveCallView::showGuardOutcome(InCallGuardOutcome outcome, GuardedAction action) {
    std::optional<QString> code;
    if (auto v = engine()) {
        code = v->lastRecordingStartFailure();
    }
    // An outcome without a notice leaves a card that is already showing in place.
    if (auto notice = guardOutcomeNotice(l10n(), outcome, action, code)) {
        showNotice(std::move(notice));
    }
}

} // namespace velquin
