/*
 * Draws the recorder's permission block and carries out the repairs it offers. Two watched
 * providers fill microphone_ and audio_, setParams() brings the caller's part, and each change
 * leads to render(), which derives RecorderControlsValues and rebuilds the body from them. Repairs
 * end by invalidating the providers, so a new state arrives through the watches.
 * showRecorderAccess() wraps the same block in a dialog that yields the setting to start with. The
 * block's own tasks test a QPointer after waiting, since the widget can be destroyed meanwhile and
 * no member may be touched then.
 */
#include "features/build/recorder_controls.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/utils/task_scope.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/build/workflow_setup_flow.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {

constexpr int kDialogWidth = 400;
constexpr int kSpinnerSize = 16;

// Holder of the replaceable opener, created on first use. It starts empty, and perform() then
// falls back to openPlatformSettings().
RecorderSettingsOpener& settingsOpener() {
    static RecorderSettingsOpener opener;
    return opener;
}

// The privacy page is a Windows settings address: elsewhere nothing opens it.
bool openPlatformSettings(const QUrl& url) {
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(url);
#else
    (void)url;
    return false;
#endif
}

QPushButton* button(const QString& text, const char* variant, const QString& name) {
    auto* b = new QPushButton(text);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setObjectName(name);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setMinimumHeight(DesignTokens::kMinTapTarget);
    return b;
}

// A button at the start edge of its own row.
QWidget* atStart(QWidget* child) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    layout->addStretch(1);
    return row;
}

} // namespace

void setRecorderSettingsOpener(RecorderSettingsOpener opener) {
    settingsOpener() = std::move(opener);
}

// Derives what the block shows and what a start would use, from the arguments alone. An AsyncValue
// can carry an earlier value while it loads, so the readiness flags also ask for isLoading() to be
// false: a microphone once allowed is not ready during a new check.
RecorderControlsValues recorderControlsValues(const AsyncValue<RecorderMicrophone>& microphone,
                                              const AsyncValue<RecorderComputerAudio>& audio,
                                              const AsyncValue<bool>& computerAudio, bool showComputerAudio) {
    RecorderControlsValues v;
    v.microphone = microphone.value;
    v.audio = audio.value;
    v.microphoneReady = !microphone.isLoading() && v.microphone == RecorderMicrophone::allowed;
    v.computerAudioAvailable = !audio.isLoading() && (v.audio == RecorderComputerAudio::available ||
                                                      v.audio == RecorderComputerAudio::picker);
    v.switchValue = v.computerAudioAvailable && computerAudio.value.value_or(false);
    // A settled check without usable sound forces false, even over a saved true. While the check
    // runs, or when sound is usable, a loaded choice is passed on, so true stays true. If that
    // choice is not loaded either, startSetting stays unset and onStart receives no setting.
    if (!audio.isLoading() && !v.computerAudioAvailable) {
        v.startSetting = false;
    } else if (computerAudio.hasData()) {
        v.startSetting = computerAudio.value;
    }
    // Marks the case where computer audio was wanted but cannot be had, and no switch is there to
    // show it. With the choice true, sound unavailable and showComputerAudio false, it is true. An
    // unset startSetting does not equal false, so a setting still open does not count.
    v.microphoneOnly = !showComputerAudio && v.startSetting == false && computerAudio.value == true;
    // Apart from the allowed microphone, this asks whether the checks are settled without errors,
    // not whether sound is usable: an unavailable device still counts as set up.
    v.setUp = v.microphoneReady && !microphone.hasError() && !audio.isLoading() && !audio.hasError() &&
              !computerAudio.hasError();
    return v;
}

// No label means no button: there is nothing to do while the state loads or once access is
// allowed. A failed check or one without a value offers a retry. The label for denied matches the
// branch of perform() that opens the settings page.
std::optional<QString> recorderMicrophoneActionLabel(const AppLocalizations& t,
                                                     const AsyncValue<RecorderMicrophone>& microphone) {
    if (microphone.isLoading()) {
        return std::nullopt;
    }
    if (microphone.hasError() || !microphone.value) {
        return t.commonRetry();
    }
    switch (*microphone.value) {
    case RecorderMicrophone::allowed:
        return std::nullopt;
    case RecorderMicrophone::undetermined:
        return t.recorderGrantAccess();
    case RecorderMicrophone::denied:
        return t.commonOpenSettings();
    case RecorderMicrophone::restricted:
    case RecorderMicrophone::unavailable:
        return t.commonRetry();
    }
    return std::nullopt;
}

RecorderControls::RecorderControls(RecorderControlsParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("recorder.controls"));
}

// May be called before build(): render() returns without root_, and build() draws the stored
// parameters later.
void RecorderControls::setParams(RecorderControlsParams params) {
    params_ = std::move(params);
    render();
}

RecorderControlsValues RecorderControls::values() const {
    return recorderControlsValues(microphone_, audio_, params_.computerAudio, params_.showComputerAudio);
}

void RecorderControls::build() {
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    watch(recorderMicrophoneProvider, [this](const AsyncValue<RecorderMicrophone>& value) {
        microphone_ = value;
        render();
    });
    watch(recorderComputerAudioProvider, [this](const AsyncValue<RecorderComputerAudio>& value) {
        audio_ = value;
        render();
    });
    render();
}

// Rebuilds the entire body from the current state; no row is updated in place. Pointers to widgets
// of an earlier body must therefore not be kept across a call.
void RecorderControls::render() {
    if (!root_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    const RecorderControlsValues v = values();
    // Spans the swap: made while the old body is still there, it ends with this function, after
    // the new one has been added.
    RebuildFocus::Pass keepFocus(focus_);
    if (body_) {
        retireWidget(body_);
    }
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new ElidedLabel(t.recorderSystemPermissions(), text.titleMedium, &AppColors::textPrimary);
    header->setObjectName(QStringLiteral("recorder.header"));
    header->setHeading(true);
    column->addWidget(header);
    column->addWidget(microphoneRow(v));
    if (params_.showComputerAudio) {
        column->addWidget(computerAudioPart(v));
    }
    if (params_.captureFailed) {
        auto* failed = new ElidedLabel(t.recorderCaptureFailed(), text.bodyMedium, &AppColors::error);
        failed->setObjectName(QStringLiteral("recorder.captureFailed"));
        failed->setMaxLines(0);
        column->addSpacing(DesignTokens::kSpace8);
        column->addWidget(failed);
    }
    if (!params_.hideStart) {
        column->addSpacing(DesignTokens::kSpace16);
        column->addWidget(startPart(v));
    }
    body_ = body;
    root_->addWidget(body);
}

// Fills the trailing place with the ready mark, a spinner during a check, or the action button. A
// new check replaces the button with the spinner, while a subtitle from the earlier value can
// remain.
QWidget* RecorderControls::microphoneRow(const RecorderControlsValues& v) {
    const AppLocalizations t = l10n();
    AppListTileParams p;
    p.title = t.voipServiceMicrophoneFallback();
    if (v.microphone == RecorderMicrophone::restricted) {
        p.subtitle = t.recorderMicRestricted();
    } else if (v.microphone == RecorderMicrophone::unavailable) {
        p.subtitle = t.recorderMicrophoneUnavailable();
    }
    p.padding = QMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
    if (v.microphoneReady) {
        auto* mark = new KitGlyph(icon_glyphs::checkCircle, DesignTokens::kIconMedium, &AppColors::success);
        mark->setObjectName(QStringLiteral("recorder.microphone.ready"));
        mark->setAccessibleName(t.workflowReady());
        p.trailing = mark;
    } else if (microphone_.isLoading()) {
        auto* spinner = new AuthButtonSpinner(kSpinnerSize);
        spinner->setObjectName(QStringLiteral("recorder.microphone.checking"));
        spinner->setAccessibleName(t.workflowChecking());
        p.trailing = spinner;
    } else if (const std::optional<QString> label = recorderMicrophoneActionLabel(t, microphone_)) {
        QPushButton* action = button(*label, "text", QStringLiteral("recorder.microphone.action"));
        // busy_ is set for the length of perform(), which renders on both edges, so the button is
        // off while its action runs.
        action->setEnabled(!busy_);
        connect(action, &QPushButton::clicked, this, [this] { runMicrophoneAction(); });
        p.trailing = action;
    }
    auto* row = new AppListTile(p);
    row->setObjectName(QStringLiteral("recorder.microphone"));
    return row;
}

QWidget* RecorderControls::computerAudioPart(const RecorderControlsValues& v) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    AppListTileParams p;
    p.title = t.recorderComputerAudio();
    if (v.audio == RecorderComputerAudio::unavailable) {
        p.subtitle = t.phoneActivecallviewNoDevicesFound();
    }
    p.padding = QMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
    p.switchValue = v.switchValue;
    // Three things have to hold: someone takes the change, the sound can be captured, and the
    // choice is loaded. Without a user, MeetingAudioSetting passes no callback, which keeps the
    // switch disabled even though the choice is a settled false.
    p.enabled = params_.onComputerAudioChanged && v.computerAudioAvailable && params_.computerAudio.hasData();
    p.onSwitchChanged = [this](bool on) { changeComputerAudio(on); };
    auto* row = new AppListTile(p);
    row->setObjectName(QStringLiteral("recorder.computerAudio"));
    column->addWidget(row);

    // This retry asks the platform about the sound again; the one further down reads the saved
    // choice again through the caller.
    if (audio_.hasError() || v.audio == RecorderComputerAudio::unavailable) {
        QPushButton* retry = button(t.commonRetry(), "text", QStringLiteral("recorder.computerAudio.retry"));
        connect(retry, &QPushButton::clicked, this, [this] {
            if (ProviderContainer* c = container()) {
                c->invalidate(recorderComputerAudioProvider);
            }
        });
        column->addWidget(atStart(retry));
    }
    if (params_.computerAudio.hasError() && v.computerAudioAvailable) {
        auto* failed =
            new ElidedLabel(t.recorderComputerAudioReadFailed(), text.bodyMedium, &AppColors::textSecondary);
        failed->setObjectName(QStringLiteral("recorder.computerAudio.readFailed"));
        failed->setMaxLines(0);
        column->addWidget(failed);
        column->addSpacing(DesignTokens::kSpace8);
        QPushButton* retry =
            button(t.commonRetry(), "outlined", QStringLiteral("recorder.computerAudio.retryRead"));
        retry->setEnabled(static_cast<bool>(params_.onRetryComputerAudio));
        connect(retry, &QPushButton::clicked, this, [this] {
            if (params_.onRetryComputerAudio) {
                params_.onRetryComputerAudio();
            }
        });
        column->addWidget(atStart(retry));
    }
    return part;
}

QWidget* RecorderControls::startPart(const RecorderControlsValues& v) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    auto* part = new QWidget;
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace8);
    // microphoneOnly comes first: after a capture failure with sound now unavailable, a start
    // would go without it, and the label says so instead of offering a retry.
    const QString label = v.microphoneOnly        ? t.recorderMicrophoneOnly()
                          : params_.captureFailed ? t.commonRetry()
                                                  : t.actionsEmptyGuideRecord();
    QPushButton* start = button(label, "filled", QStringLiteral("recorder.start"));
    start->setEnabled(v.microphoneReady && params_.onStart);
    const std::optional<bool> setting = v.startSetting;
    connect(start, &QPushButton::clicked, this, [this, setting] {
        if (params_.onStart) {
            params_.onStart(setting);
        }
    });
    column->addWidget(start);
    // A second way on after a capture failure: the button above repeats the start with its
    // setting, this one passes false. When the first already stands for microphone only, a second
    // would do the same.
    if (params_.captureFailed && !v.microphoneOnly) {
        QPushButton* without =
            button(t.recorderMicrophoneOnly(), "text", QStringLiteral("recorder.microphoneOnly"));
        without->setEnabled(v.microphoneReady);
        connect(without, &QPushButton::clicked, this, [this] {
            if (params_.onStart) {
                params_.onStart(false);
            }
        });
        column->addWidget(without);
    }
    if (params_.note && v.setUp) {
        auto* note = new ElidedLabel(*params_.note, text.bodySmall, &AppColors::textSecondary);
        note->setObjectName(QStringLiteral("recorder.note"));
        note->setMaxLines(0);
        column->addWidget(note);
    }
    return part;
}

void RecorderControls::runMicrophoneAction() {
    if (busy_) {
        return;
    }
    // The action is the one for what this build showed.
    const std::optional<RecorderMicrophone> shown = microphone_.value;
    tasks().start([this, shown](TaskScope::Guard) { return perform(shown); });
}

// Runs the repair for the given state. Denied opens the settings page, restricted goes straight to
// the new reading, and each other state, including none, runs a microphone test. The test's result
// is dropped because the providers are read again at the end, after success and failure alike.
QCoro::Task<void> RecorderControls::perform(std::optional<RecorderMicrophone> microphone) {
    QPointer<RecorderControls> self(this);
    ProviderContainer* c = container();
    if (busy_ || !c) {
        co_return;
    }
    // Set before the first wait, so a second click meets the test above; render() then shows the
    // button disabled.
    busy_ = true;
    render();
    bool failed = false;
    try {
        if (microphone == RecorderMicrophone::denied) {
            const QUrl address(QStringLiteral("ms-settings:privacy-microphone"));
            const RecorderSettingsOpener& custom = settingsOpener();
            const bool opened = custom ? custom(address) : openPlatformSettings(address);
            if (!opened) {
                throw std::logic_error("Settings unavailable");
            }
        } else if (microphone != RecorderMicrophone::restricted) {
            std::shared_ptr<RecorderPlatformAccess> access = c->read(recorderPlatformAccessProvider);
            auto test = access->testMicrophone();
            (void)co_await std::move(test);
        }
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        AppNotificationOverlay::show(this, l10n().workflowCheckFailed(), {.isError = true, .atBottom = true});
    }
    busy_ = false;
    render();
    rereadBoth();
}

void RecorderControls::rereadBoth() {
    if (ProviderContainer* c = container()) {
        c->invalidate(recorderMicrophoneProvider);
        c->invalidate(recorderComputerAudioProvider);
    }
}

void RecorderControls::changeComputerAudio(bool on) {
    tasks().start([this, on](TaskScope::Guard) { return switchTo(on); });
}

QCoro::Task<void> RecorderControls::switchTo(bool on) {
    QPointer<RecorderControls> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // The change passes only on a fresh answer that the sound can be captured.
    bool available = false;
    try {
        c->invalidate(recorderComputerAudioProvider);
        auto fresh = recorderComputerAudioProvider.future(*c);
        available = co_await std::move(fresh) == RecorderComputerAudio::available;
    } catch (...) {
        available = false;
    }
    if (!self) {
        co_return;
    }
    // The callback is looked up after the wait, since setParams() may have replaced or removed it
    // meanwhile.
    if (available && params_.onComputerAudioChanged) {
        params_.onComputerAudioChanged(on);
    } else {
        // The switch shows the setting again, not the dropped change.
        render();
    }
}

// Shows the block in a dialog and returns the setting to start with, or none when it is dismissed.
// computerAudio is the setting being launched, and a changed answer, such as false for true, is
// only returned and not saved here.
QCoro::Task<std::optional<bool>> showRecorderAccess(QWidget* context, ProviderContainer* container,
                                                    bool computerAudio, bool captureFailed) {
    ProviderContainer* c = container ? container : workflowContainerNear(context);
    if (c) {
        // Drops earlier answers, so that the dialog checks access anew instead of repeating a
        // state the user may have changed.
        c->invalidate(recorderMicrophoneProvider);
        c->invalidate(recorderComputerAudioProvider);
    }
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("recorder.access"));
    body->setAccessibleName(t.actionsEmptyGuideRecord());
    body->setMaximumWidth(kDialogWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(dialogTitle(t.actionsEmptyGuideRecord(), body));
    column->addSpacing(DesignTokens::kSpace16);

    RecorderControlsParams params;
    params.computerAudio = AsyncValue<bool>::data(computerAudio);
    params.showComputerAudio = false;
    params.captureFailed = captureFailed;
    // Created with empty parameters because onStart needs the pointer to it; the real ones follow
    // through setParams().
    auto* controls = new RecorderControls(RecorderControlsParams{});
    controls->setContainer(c);
    params.onStart = [controls](std::optional<bool> setting) {
        // computerAudio is settled data here, so startSetting has a value: the requested setting,
        // or false once the check finds no usable sound.
        closeAppModal(controls, setting ? QVariant(*setting) : QVariant());
    };
    controls->setParams(std::move(params));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The dialog's surface shows through: the scroll area paints no field of its own.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(controls);
    controls->setAutoFillBackground(false); // setWidget turns it on
    column->addWidget(scroll, 1);
    column->addSpacing(DesignTokens::kSpace24);

    auto* actions = new DialogActionRow(body);
    auto* cancel = new MutedTextButton(t.commonCancel());
    cancel->setObjectName(QStringLiteral("recorder.access.cancel"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel); });
    actions->addButton(cancel);
    column->addWidget(actions);
    // Focus given to the body goes to cancel, which stays in place while render() replaces the
    // buttons inside controls.
    body->setFocusProxy(cancel);

    auto shown = showAppDialog<bool>(context, body);
    co_return co_await std::move(shown);
}

} // namespace velquin
