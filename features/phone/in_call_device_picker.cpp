/*
 * Lists the call's audio devices in a card and passes the user's choice to the callbacks in its
 * params. fillCallDevices() copies devices and selection from the call state into those params,
 * selectDevicesOn() adds the actions, and rebuild() turns the result into rows. The rows look up
 * their callback in params_ when tapped, so setParams() can swap the actions without touching rows
 * whose content is the same. While shown, the picker holds the keyboard through a focus trap and
 * gives it back when hidden. It does not close itself: closing is a request to its owner.
 */
#include "features/phone/in_call_device_picker.h"

#include "core/calling/voip_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/router/modal_focus_trap.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/section_labels.h"
#include "features/phone/in_call_mappings.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

// A label set in from the card's edges as a row's content is: the label
// draws over its whole box, so the space is the box's around it.
QWidget* inset(QWidget* label, int top, int bottom) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(DesignTokens::kSpace16, top, DesignTokens::kSpace16, bottom);
    row->addWidget(label);
    return box;
}

QWidget* sectionHeader(const QString& text) {
    auto* label = new ElidedLabel(text, AppTheme::lightTheme().text.labelMedium, &AppColors::textSecondary);
    label->setHeading(true);
    return inset(label, DesignTokens::kSpace8, DesignTokens::kSpace4);
}

QWidget* emptyText(const QString& text) {
    auto* label = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textSecondary);
    // emptyTexts() finds the label by this name, so the two must change together.
    label->setObjectName(QStringLiteral("inCall.picker.empty"));
    label->setMaxLines(0);
    return inset(label, DesignTokens::kSpace12, DesignTokens::kSpace12);
}

// One device: its icon and name, a check when it is the one in use.
QWidget* deviceRow(char16_t icon, const QString& label, bool selected, std::function<void()> onTap) {
    AppListTileParams p;
    p.icon = icon;
    p.title = label;
    p.selected = selected;
    if (selected) {
        p.trailing = new KitGlyph(icon_glyphs::check, DesignTokens::kIconMedium, roleColor(&AppColors::tint));
    }
    p.onTap = std::move(onTap);
    return new AppListTile(p);
}

} // namespace

// Builds the parts that stay, the header and the scroll area; rebuild() replaces only the list
// inside and the title's text.
InCallDevicePicker::InCallDevicePicker(InCallDevicePickerParams params, QWidget* parent)
    : InCallCard(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("inCall.picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kShadowMargin, kShadowMargin + DesignTokens::kSpace4, kShadowMargin,
                               kShadowMargin + DesignTokens::kSpace8);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace4, 0);
    title_ = new ElidedLabel(QString(), AppTheme::lightTheme().text.titleMedium, &AppColors::textPrimary);
    title_->setHeading(true);
    header->addWidget(title_, 1);
    // Reads params_ at the time of the tap, so a callback brought by a later setParams() is the
    // one that runs.
    close_ = new InCallCloseButton(DesignTokens::kIconLarge, [this] {
        if (params_.onClose) {
            params_.onClose();
        }
    });
    close_->setObjectName(QStringLiteral("inCall.picker.close"));
    header->addWidget(close_);
    column->addLayout(header);
    scroll_ = new QScrollArea;
    // Keeps the list as wide as the viewport, which fits with the horizontal scroll bar being off.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_, 1);
    rebuild();
}

namespace {

// What the rows show of the picker's params: the devices as listed, the
// ones in use, the computer-audio offer.
bool sameRows(const InCallDevicePickerParams& a, const InCallDevicePickerParams& b) {
    // The type counts for outputs because it picks the row's icon; input rows all show the
    // microphone, so id and label are enough there.
    const auto sameOutputs = [](const AudioOutputDevice& x, const AudioOutputDevice& y) {
        return x.id == y.id && x.label == y.label && x.type == y.type;
    };
    const auto sameInputs = [](const AudioInputDevice& x, const AudioInputDevice& y) {
        return x.id == y.id && x.label == y.label;
    };
    // Whether a list is present decides the title and the sections, so absent and empty are
    // different. This check also makes it valid to read b's lists below after testing only a's.
    if (a.outputs.has_value() != b.outputs.has_value() || a.inputs.has_value() != b.inputs.has_value())
        return false;
    // With both ends given, std::equal also finds lists of different length unequal. Order counts
    // too: the same devices listed in another order mean new rows.
    if (a.outputs &&
        !std::equal(a.outputs->begin(), a.outputs->end(), b.outputs->begin(), b.outputs->end(), sameOutputs))
        return false;
    if (a.inputs &&
        !std::equal(a.inputs->begin(), a.inputs->end(), b.inputs->begin(), b.inputs->end(), sameInputs))
        return false;
    // maxHeight is no part of a row but is compared because rebuild() is what applies it. The
    // callbacks are left out: std::function values cannot be compared, and the rows read them
    // afresh anyway.
    return a.selectedOutputId == b.selectedOutputId && a.selectedInputId == b.selectedInputId &&
           a.computerAudioSupported == b.computerAudioSupported &&
           a.computerAudioActive == b.computerAudioActive && a.maxHeight == b.maxHeight;
}

} // namespace

void InCallDevicePicker::setParams(InCallDevicePickerParams params) {
    // The call's state comes again and again with the same devices: the rows
    // stand (and keep the keyboard), their actions read the new callbacks.
    const bool same = list_ && sameRows(params_, params);
    // Replaced only after the comparison, which needs the old params, and also when the rows
    // stand, since their actions go through params_.
    params_ = std::move(params);
    if (!same)
        rebuild();
}

void InCallDevicePicker::showEvent(QShowEvent* event) {
    InCallCard::showEvent(event);
    // One trap lives from show to hide; the check keeps a further show event from adding a second.
    if (!trap_) {
        trap_ = new ModalFocusTrap(this, true, [this] {
            if (params_.onClose) {
                params_.onClose();
            }
        });
    }
}

void InCallDevicePicker::hideEvent(QHideEvent* event) {
    InCallCard::hideEvent(event);
    if (trap_) {
        // Released now, so the keyboard is back on the opener as the picker
        // goes; deleted later, as this may run inside the trap's own Escape.
        trap_->release();
        trap_->deleteLater();
        // Cleared so that the next show makes a new trap.
        trap_ = nullptr;
    }
}

QString InCallDevicePicker::title() const {
    return title_->text();
}

void InCallDevicePicker::changeEvent(QEvent* event) {
    InCallCard::changeEvent(event);
    // Every text in the rows is fixed when they are built, so a new language, or a new parent that
    // may bring one, needs a full rebuild.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) {
        rebuild();
    }
}

// Makes a whole new list from params_ and swaps it into the scroll area. Nothing may hold on to a
// row across this call, as the old ones are deleted.
void InCallDevicePicker::rebuild() {
    const AppLocalizations t = localizationsOrEnglish(this);
    const bool outputs = params_.outputs.has_value();
    const bool inputs = params_.inputs.has_value();
    // With one kind of device the title names it and no section headers are needed; with both, the
    // title is general and each section gets its header.
    title_->setText(!outputs  ? t.audioDeviceMicrophone()
                    : !inputs ? t.phoneActivecallviewAudioOutput()
                              : t.phoneActiveCallAudio());
    // Read while the old list is still in place, so that a rebuild does not throw the user back to
    // the top.
    const int scrollValue = list_ ? scroll_->verticalScrollBar()->value() : 0;
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    // The old row goes with the old list, and the new list may not have one.
    computerAudio_ = nullptr;

    // Called only within this rebuild, so it may hold t by reference; the switch callback inside
    // outlives the function and must not use t.
    const auto computerAudioRow = [this, &t] {
        AppListTileParams p;
        p.icon = icon_glyphs::monitor;
        p.title = t.phoneActivecallviewVirtualLoopback();
        p.subtitle = t.phoneActivecallviewMixSystemAudioIntoMic();
        p.switchValue = params_.computerAudioActive;
        // A copy is enough, because a changed computerAudioActive makes sameRows() fail and the
        // row is built anew. With the state off, a tap sets the switch back to off and asks for
        // on; it shows on once new params say so.
        const bool current = params_.computerAudioActive;
        p.onSwitchChanged = [this, current](bool wanted) {
            // The row shows the engine's state; a refused change leaves it as it was.
            if (computerAudio_) {
                computerAudio_->setSwitchValue(current);
            }
            if (params_.onComputerAudioChanged) {
                params_.onComputerAudioChanged(wanted);
            }
        };
        computerAudio_ = new AppListTile(p);
        computerAudio_->setObjectName(QStringLiteral("inCall.picker.computerAudio"));
        if (PaintedSwitch* picture = computerAudio_->toggle()) {
            // Only a picture: the row takes the taps and the focus.
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            picture->setFocusPolicy(Qt::NoFocus);
            // The tile would hand its focus to the switch, which takes none:
            // the Tab key would pass the row by.
            computerAudio_->setFocusProxy(nullptr);
        }
        listLayout_->addWidget(computerAudio_);
    };
    const auto divider = [this] { listLayout_->addWidget(new AppCardDivider(0)); };

    if (outputs) {
        if (inputs) {
            listLayout_->addWidget(sectionHeader(t.phoneActivecallviewAudioOutput()));
        }
        // An empty list still gets its section with a text in it; a list that is not set gets no
        // section at all.
        if (params_.outputs->empty()) {
            listLayout_->addWidget(emptyText(t.phoneActivecallviewNoDevicesFound()));
        }
        for (const AudioOutputDevice& device : *params_.outputs) {
            // Copied because setParams() can replace the device lists while this row stands, which
            // would leave a reference to the device dangling.
            const QString id = device.id;
            listLayout_->addWidget(deviceRow(inCallOutputIcon(device.type), device.label,
                                             params_.selectedOutputId == id, [this, id] {
                                                 if (params_.onOutputSelected) {
                                                     params_.onOutputSelected(id);
                                                 }
                                             }));
        }
    }
    if (inputs) {
        if (outputs) {
            divider();
            listLayout_->addWidget(sectionHeader(t.audioDeviceMicrophone()));
        } else if (params_.computerAudioSupported) {
            computerAudioRow();
            divider();
        }
        if (params_.inputs->empty()) {
            listLayout_->addWidget(emptyText(t.phoneAiconversationviewNoMicrophonesDetected()));
        }
        for (const AudioInputDevice& device : *params_.inputs) {
            // Copied for the same reason as the output's id above.
            const QString id = device.id;
            listLayout_->addWidget(
                deviceRow(icon_glyphs::microphone, device.label, params_.selectedInputId == id, [this, id] {
                    if (params_.onInputSelected) {
                        params_.onInputSelected(id);
                    }
                }));
        }
        if (outputs && params_.computerAudioSupported) {
            divider();
            computerAudioRow();
        }
    }
    // Takes up spare height, so a short list stays at the top instead of spreading its rows.
    listLayout_->addStretch(1);
    // The scroll area deletes the list it held before and takes ownership of the new one.
    scroll_->setWidget(list_);
    // Set only once the new list is in; the scroll bar clamps a value that is too large for a
    // shorter list.
    scroll_->verticalScrollBar()->setValue(scrollValue);
    setMaximumHeight(params_.maxHeight);
    updateGeometry();
}

// Direct children are enough, as the tiles sit right in the list's layout. The empty texts lie one
// box deeper, so emptyTexts() searches all levels.
QList<AppListTile*> InCallDevicePicker::rows() const {
    return list_ ? list_->findChildren<AppListTile*>(QString(), Qt::FindDirectChildrenOnly)
                 : QList<AppListTile*>{};
}

QStringList InCallDevicePicker::emptyTexts() const {
    QStringList out;
    if (!list_) {
        return out;
    }
    for (auto* label : list_->findChildren<ElidedLabel*>(QStringLiteral("inCall.picker.empty"))) {
        out << label->text();
    }
    return out;
}

// The 48 stands for the close button's fixed height in the header. The total is capped: with a
// maxHeight of 300 and a list of 500 the hint is 300, and the list scrolls.
QSize InCallDevicePicker::sizeHint() const {
    const int header = 48 + DesignTokens::kSpace4;
    const int content = list_ ? list_->sizeHint().height() : 0;
    const int height =
        std::min(params_.maxHeight, header + content + 2 * kShadowMargin + DesignTokens::kSpace8);
    return {400, height};
}

// Fills only the parts asked for and leaves the others in p as they were, so a list not set before
// stays unset and the picker shows no section for it.
void fillCallDevices(InCallDevicePickerParams& p, const VoIPState& state, bool withOutputs, bool withInputs) {
    if (withOutputs) {
        std::vector<AudioOutputDevice> outputs;
        for (const AudioOutputDevice& d : state.audioOutputDevices) {
            // The receiver is left out in AI and recording calls: of a receiver and a speaker,
            // only the speaker is listed there. Other calls list every output.
            if (!(state.isAIOrRecordingCall && d.type == AudioOutputType::receiver)) {
                outputs.push_back(d);
            }
        }
        p.outputs = outputs;
        p.selectedOutputId = state.selectedAudioOutputId;
    }
    if (withInputs) {
        p.inputs = state.audioInputDevices;
        p.selectedInputId = state.selectedAudioInputId;
        // Set only together with the inputs, since rebuild() offers the computer-audio row only in
        // their section.
        p.computerAudioSupported = state.loopbackSupported;
    }
    p.computerAudioActive = state.isLoopbackActive;
}

// Sets the two selection callbacks and leaves the rest of p alone. The engine is asked for at each
// tap, not kept, so a tap uses the service there is at that time, or none. close is called without
// a check and must not be empty.
void selectDevicesOn(InCallDevicePickerParams& p, std::function<std::shared_ptr<VoIPService>()> engine,
                     std::function<void()> close) {
    p.onOutputSelected = [engine, close](const QString& id) {
        if (auto v = engine()) {
            // The task holds its own shared pointer, which keeps the service alive until the
            // selection is through.
            v->tasks().start([v, id](TaskScope::Guard) { return v->selectAudioOutput(id); });
        }
        // Runs whether or not there is a service, and does not wait for the selection to finish.
        close();
    };
    p.onInputSelected = [engine, close](const QString& id) {
        if (auto v = engine()) {
            v->tasks().start([v, id](TaskScope::Guard) { return v->selectAudioInput(id); });
        }
        close();
    };
}

// Refreshes the lists one after the other, outputs first, without making the caller wait. voip is
// used at once and must not be null.
void refreshCallDevices(const std::shared_ptr<VoIPService>& voip, bool outputs, bool inputs) {
    voip->tasks().start([v = voip, inputs, outputs](TaskScope::Guard guard) -> QCoro::Task<void> {
        if (outputs) {
            auto o = v->refreshAudioOutputDevices();
            co_await o;
            // The scope may have ended during the wait, and then the inputs are not refreshed. The
            // second wait needs no such check, as nothing follows it.
            if (!guard) {
                co_return;
            }
        }
        if (inputs) {
            auto i = v->refreshAudioInputDevices();
            co_await i;
        }
    });
}

} // namespace velquin
