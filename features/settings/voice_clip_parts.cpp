/*
 * Builds the widgets of the voice pages from plain parameter structs. Each builder copies the
 * callbacks it needs into its signal connections, so the struct may go away once the call returns.
 * Children get object names made from the caller's prefix, and showVoicePlayerPosition later finds
 * the slider and the position label through those names, moving them without a rebuild. The
 * builders return widgets without a parent, which the caller has to place. mountVoicePage fills a
 * screen with a settings page and hands the Escape key to leaveOnEscape.
 */
#include "features/settings/voice_clip_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/navigation/external_links.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_slider.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

constexpr int kIconButton = 40;
constexpr int kRecordButton = 80;
constexpr int kRecordGlyph = 32;

// The button has no text of its own: a glyph widget is centred in it by a layout, and the tooltip
// doubles as the accessible name, so an empty tooltip would leave a screen reader with nothing to
// say.
QPushButton* glyphButton(char16_t glyph, const QString& tooltip, const QString& name, int size, int glyphSize,
                         bool filled) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setProperty("variant", filled ? QStringLiteral("filled") : QStringLiteral("text"));
    button->setFixedSize(size, size);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* mark = new KitGlyph(glyph, glyphSize,
                              filled ? ThemedColor(&AppColors::onTint) : ThemedColor(&AppColors::tint));
    // Mouse events pass through the glyph to the button below, so a press on the drawing counts as
    // a press on the button.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(mark, 0, Qt::AlignCenter);
    return button;
}

ElidedLabel* label(const QString& text, const AppTextStyle& style, AppColorRole color, const QString& name) {
    auto* l = new ElidedLabel(text, style, color);
    l->setMaxLines(0);
    l->setObjectName(name);
    return l;
}

} // namespace

// The parameters are in milliseconds, while the slider and the seek callback work in whole
// seconds. An empty onPlay disables the play button as well as the slider, and zeroes both times
// whatever durationMs and positionMs hold.
QWidget* voicePlayerCard(const VoicePlayerCardParams& p) {
    const AppLocalizations t = AppLocalizations::of(p.context);
    auto* row = new QWidget;
    row->setObjectName(p.name);
    const AppTextTheme& type = settingsTextTheme(p.context);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(DesignTokens::kSpace8, DesignTokens::kSpace12, DesignTokens::kSpace8,
                          DesignTokens::kSpace12);
    h->setSpacing(DesignTokens::kSpace8);
    if (p.loading) {
        // The spinner takes the place of the play button, so a loading card has no ".play" child
        // to find.
        auto* box = new QWidget;
        box->setFixedSize(kIconButton + DesignTokens::kSpace8, kIconButton + DesignTokens::kSpace8);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new AuthButtonSpinner(DesignTokens::kSpace24), 0, Qt::AlignCenter);
        h->addWidget(box);
    } else {
        // A card that is marked as playing but has no onPlay still shows the play glyph, since its
        // button could not pause anything.
        const bool pausing = p.playing && p.onPlay;
        auto* play =
            glyphButton(pausing ? icon_glyphs::pause : icon_glyphs::play,
                        pausing ? t.phoneAiConversationPause() : t.commonPlay(),
                        p.name + QStringLiteral(".play"), kIconButton, DesignTokens::kSpace24, false);
        play->setEnabled(p.onPlay && p.playEnabled);
        // The connection outlives p, which is only a reference, so the lambda holds its own copy
        // of the callback.
        std::function<void()> onPlay = p.onPlay;
        QObject::connect(play, &QPushButton::clicked, play, [onPlay] {
            if (onPlay) {
                onPlay();
            }
        });
        h->addWidget(play);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(DesignTokens::kSpace4);
    if (p.title) {
        lines->addWidget(
            label(*p.title, type.titleSmall, &AppColors::textPrimary, p.name + QStringLiteral(".title")));
    }
    // The division drops the rest of a second: 61900 ms gives a slider that ends at 61. It happens
    // before the narrowing to int, while the value is still 64 bits wide.
    const int durationS = p.onPlay ? static_cast<int>(p.durationMs / 1000) : 0;
    const qint64 positionMs = p.onPlay ? p.positionMs : 0;
    auto* slider = new AppSlider;
    slider->setObjectName(p.name + QStringLiteral(".slider"));
    slider->setRange(0, durationS, 1);
    slider->setPageStep(1);
    slider->setValueText([](int seconds) { return formatTimer(seconds); });
    // The range has to be set first. A position past the end stays on the last second: 12900 ms of
    // a 12000 ms clip gives 12. std::clamp needs durationS to be 0 or more.
    slider->setValue(std::clamp(static_cast<int>(positionMs / 1000), 0, durationS));
    slider->setEnabled(p.onPlay != nullptr);
    slider->setAccessibleName(p.title.value_or(t.commonPlay()));
    std::function<void(int)> onSeek = p.onSeek;
    // isSliderDown covers a drag and hasFocus covers the keyboard, where the handle is never held
    // down. The focus test also means that code which sets the value of a focused slider would
    // seek, unless it blocks the signal as showVoicePlayerPosition does.
    QObject::connect(slider, &QSlider::valueChanged, slider, [slider, onSeek](int seconds) {
        // Only the user's moves seek; the shown position moves the slider too.
        if (onSeek && (slider->isSliderDown() || slider->hasFocus())) {
            onSeek(seconds);
        }
    });
    lines->addWidget(slider);
    auto* timeRow = new QWidget;
    auto* times = new QHBoxLayout(timeRow);
    times->setContentsMargins(0, 0, 0, 0);
    auto* at = label(formatTimer(positionMs / 1000), type.bodySmall, &AppColors::textSecondary,
                     p.name + QStringLiteral(".position"));
    auto* total = label(formatTimer(durationS), type.bodySmall, &AppColors::textSecondary,
                        p.name + QStringLiteral(".duration"));
    times->addWidget(at);
    times->addStretch(1);
    times->addWidget(total);
    // The slider says it already.
    hideChildrenFromAccessibility(timeRow);
    lines->addWidget(timeRow);
    h->addLayout(lines, 1);
    // The button exists only when there is a callback, which is why the lambda below calls
    // onDelete without testing it.
    if (p.onDelete) {
        auto* remove =
            glyphButton(icon_glyphs::deleteBin, p.deleteTooltip, p.name + QStringLiteral(".delete"),
                        kIconButton, DesignTokens::kSpace24, false);
        remove->setEnabled(p.deleteEnabled);
        std::function<void()> onDelete = p.onDelete;
        QObject::connect(remove, &QPushButton::clicked, remove, [onDelete] { onDelete(); });
        h->addWidget(remove);
    }
    return AppCard::group({row}, DesignTokens::kSpace16);
}

// The name must be the same prefix the card was built with. Without a root or a matching child
// nothing happens, so a position that arrives while no card is shown does no harm.
void showVoicePlayerPosition(QWidget* root, const QString& name, qint64 positionMs) {
    if (!root) {
        return;
    }
    if (auto* slider = root->findChild<QSlider*>(name + QStringLiteral(".slider"))) {
        // While the user holds the handle the slider is left where it is, but the label below goes
        // on following the playback.
        if (!slider->isSliderDown()) {
            // Without the blocker a focused slider would take this for the user's move, and each
            // position report would seek the player back to the second it had just reached.
            const QSignalBlocker quiet(slider);
            // The maximum is the one the card was built with. Until a rebuild brings in the
            // duration it is 0, and the slider stays at the start.
            slider->setValue(std::clamp(static_cast<int>(positionMs / 1000), 0, slider->maximum()));
        }
    }
    if (auto* at = root->findChild<ElidedLabel*>(name + QStringLiteral(".position"))) {
        at->setText(formatTimer(positionMs / 1000));
    }
}

// One button serves both to start and to stop: recording only picks the glyph, the tooltip and the
// hint, and onPress has to decide which of the two is meant.
QWidget* voiceRecordControls(const VoiceRecordControlsParams& p) {
    const AppLocalizations t = AppLocalizations::of(p.context);
    auto* box = new QWidget;
    const AppTextTheme& type = settingsTextTheme(p.context);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                          DesignTokens::kSpace16);
    v->setSpacing(0);
    auto* button = glyphButton(p.recording ? icon_glyphs::stop : icon_glyphs::microphone,
                               p.recording ? t.settingsRecordStop() : t.onboardingVoicemailTapToRecord(),
                               p.name, kRecordButton, kRecordGlyph, true);
    std::function<void()> onPress = p.onPress;
    QObject::connect(button, &QPushButton::clicked, button, [onPress] {
        if (onPress) {
            onPress();
        }
    });
    v->addWidget(button, 0, Qt::AlignHCenter);
    v->addSpacing(DesignTokens::kSpace12);
    auto* hint = label(p.recording ? t.settingsRecordingInProgress() : t.settingsRecordLimitHint(),
                       type.bodyMedium, &AppColors::textSecondary, p.name + QStringLiteral(".hint"));
    hint->setAlignment(Qt::AlignHCenter);
    v->addWidget(hint);
    if (p.micOff) {
        v->addSpacing(DesignTokens::kSpace8);
        auto* off = label(t.onboardingRecorderMicOff(), type.bodySmall, &AppColors::error,
                          p.name + QStringLiteral(".micOff"));
        off->setAlignment(Qt::AlignHCenter);
        v->addWidget(off);
        // This runs each time the controls are built with micOff set, so a rebuild in that state
        // announces the message again.
        announceAlert(off);
    }
    if (p.prompt) {
        v->addSpacing(DesignTokens::kSpace16);
        auto* prompt =
            label(*p.prompt, type.bodyMedium, &AppColors::textPrimary, p.name + QStringLiteral(".prompt"));
        prompt->setAlignment(Qt::AlignHCenter);
        v->addWidget(prompt);
    }
    return box;
}

// Both callbacks are connected as they are, without the empty test that onPlay and onPress get, so
// both must be set: calling an empty std::function throws.
QWidget* voiceClipChoice(const VoiceClipChoiceParams& p) {
    const AppLocalizations t = AppLocalizations::of(p.context);
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(DesignTokens::kSpace12);
    const QString discardName = p.name + QStringLiteral(".discard");
    auto* discard = new AuthActionButton(AuthActionButton::Kind::outlined, discardName);
    discard->setObjectName(discardName);
    discard->setLabel(t.commonDiscard());
    discard->setEnabled(p.enabled);
    QObject::connect(discard, &QPushButton::clicked, discard, p.onDiscard);
    const QString saveName = p.name + QStringLiteral(".save");
    auto* save = new AuthActionButton(AuthActionButton::Kind::filled, saveName);
    save->setObjectName(saveName);
    save->setLabel(p.saveLabel);
    // saving marks only the save button. To lock discard during a save the caller has to pass
    // enabled as false too.
    save->setBusy(p.saving);
    save->setEnabled(p.enabled);
    QObject::connect(save, &QPushButton::clicked, save, p.onSave);
    h->addWidget(discard, 1);
    h->addWidget(save, 1);
    return row;
}

// mayLeave is asked at each press, so its answer can change while the page is open; an empty one
// always allows leaving. leave must be set. Call this once per page, because Qt treats two active
// shortcuts on the same key as ambiguous and does not emit activated for them.
void leaveOnEscape(QWidget* page, std::function<bool()> mayLeave, std::function<void()> leave) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // The shortcut works while the focus is on the page or on one of its children, and not from
    // elsewhere in the window.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page,
                     [mayLeave = std::move(mayLeave), leave = std::move(leave)] {
                         if (!mayLeave || mayLeave()) {
                             leave();
                         }
                     });
}

// screen must not have a layout yet, as Qt refuses to install a second one. The shortcut is a
// child of screen, so the bare pointer in its lambda cannot outlive the widget it names.
SettingsPage* mountVoicePage(QWidget* screen, const QString& title, std::function<bool()> mayLeave) {
    auto* page = new SettingsPage({.title = title});
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    leaveOnEscape(screen, std::move(mayLeave), [screen] { BackNavigation::popOrGo(screen); });
    return page;
}

} // namespace velquin
