/*
 * Drives the voice-recognition settings page from the watched profile, the clip session and a few
 * flags of its own. A change in these leads to render(), which builds the body anew. The button
 * handlers start coroutines in the page's task scope; those that write to the service hold the
 * busy flag through runWhileBusy and then invalidate the profile, whose new value comes back
 * through the watch set up in build(). One player serves both the stored sample and the new clip,
 * so storedLoaded_ must say whose length, position and playing state the session reports.
 */
#include "features/settings/voice_recognition_settings_screen.h"

#include "core/api/api_client.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/consents/consent_actions.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "features/settings/voice_clip_parts.h"
#include "features/settings/voice_clip_session.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoiceRecognitionSettings");

} // namespace

// The session is a QObject child of the page, so Qt deletes it with the page and session_ must not
// be deleted by hand.
VoiceRecognitionSettingsScreen::VoiceRecognitionSettingsScreen(QWidget* parent)
    : ScreenBase(parent), session_(new VoiceClipSession(kRecordingFile, kTag, this)) {
    setObjectName(QStringLiteral("screen.voiceRecognitionSettings"));
    // These names must equal the card names given in sections(), because the session finds the
    // player cards by them to move the position. The tie exists before build() runs, so render()
    // has to cope with a null page_.
    session_->follow(
        this, [this] { render(); },
        {QStringLiteral("voiceRecognition.stored"), QStringLiteral("voiceRecognition.new")},
        [this] { return l10n().settingsVoicerecognitionsettingsscreenMaximumDurationReached15s(); });
}

VoiceRecognitionSettingsScreen::~VoiceRecognitionSettingsScreen() = default;

// The body reads busy_ only while it is being built, so the flag needs a render to enable or
// disable the controls.
void VoiceRecognitionSettingsScreen::setBusy(bool busy) {
    busy_ = busy;
    render();
}

// Defined here because the header only forward-declares SettingsPage, and the conversion to
// QWidget* needs the full type. Null until build() has run, in which case control() finds nothing.
QWidget* VoiceRecognitionSettingsScreen::pageRoot() const {
    return page_;
}

// Mounts the page and, when there is a provider container, subscribes to the profile and queues
// the first read of the stored sample. The closing render() shows a body even without a container.
void VoiceRecognitionSettingsScreen::build() {
    page_ = mountVoicePage(this, l10n().settingsVoicerecognitionsettingsscreenVoiceRecognition(),
                           [this] { return !busy_; });
    if (container()) {
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_ = value;
            render();
        });
        QPointer<VoiceRecognitionSettingsScreen> self(this);
        // The zero timer puts the load off until control returns to the event loop, after build()
        // has finished.
        QTimer::singleShot(0, this, [self] {
            if (self) {
                self->tasks().start([s = self.data()](TaskScope::Guard) { return s->loadStoredSample(); });
            }
        });
    }
    render();
}

void VoiceRecognitionSettingsScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsVoicerecognitionsettingsscreenVoiceRecognition());
    ProviderContainer* c = container();
    // sections() needs a real profile, so it is passed as a callback next to a placeholder builder
    // and the text for a failed load. The placeholder repeats the title and purpose of the switch
    // row.
    page_->setBody(profileSettingsBody(
        profile_, c, [this](const BasicProfile& profile) { return sections(profile); },
        [this]() -> QWidget* {
            const AppLocalizations tt = l10n();
            auto* column = settingsColumn();
            column->layout()->addWidget(new PlaceholderGroup(
                {new TextRowPlaceholder(tt.settingsVoicerecognitionsettingsscreenVoiceRecognition(),
                                        tt.voiceRecognitionPurpose(), new PlaceholderSwitchSlot)},
                60));
            return new SettingsPlaceholder(column);
        },
        t.settingsProfileLoadFailed()));
}

// Builds the body for one profile. Switch off: the switch alone. On with a held sample and no
// clip: switch, stored card, record controls. On with a clip: switch, preview and the save or
// discard choice, with the stored card hidden even if a sample is held.
QWidget* VoiceRecognitionSettingsScreen::sections(const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    // Relies on settingsColumn() using a QVBoxLayout, since the static_cast checks nothing at run
    // time.
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    const bool on = profile.voiceRecognitionEnabled;
    const bool held = profile.customVoiceRecognition;
    const bool recording = session_->recording();
    const std::optional<QString> clip = session_->clip();

    AppListTileParams p;
    p.title = t.settingsVoicerecognitionsettingsscreenVoiceRecognition();
    p.subtitle = on && held ? t.voiceRecognitionPurposeWithSample() : t.voiceRecognitionPurpose();
    p.switchValue = on;
    p.enabled = !busy_;
    // The row is looked up by name when the switch moves, because each render creates a new one.
    // The captured value is the profile state at render time.
    p.onSwitchChanged = [this, on](bool value) {
        // The switch follows the re-read profile only.
        if (auto* row = control<AppListTile>(QStringLiteral("voiceRecognition.switch"))) {
            row->setSwitchValue(on);
        }
        tasks().start([this, value](TaskScope::Guard) { return changeSwitch(value); });
    };
    auto* toggle = new AppListTile(p);
    toggle->setObjectName(QStringLiteral("voiceRecognition.switch"));
    column->addWidget(AppCard::group({toggle}, DesignTokens::kSpace16));
    if (!on) {
        return body;
    }

    if (held && !clip) {
        column->addSpacing(DesignTokens::kSpace24);
        column->addWidget(new AppSectionHeader(t.settingsVoicerecognitionsettingsscreenCurrentVoiceSample()));
        VoicePlayerCardParams stored;
        stored.context = this;
        stored.name = QStringLiteral("voiceRecognition.stored");
        stored.loading = loadingSample_;
        // The session does not know which audio it holds, so its values count for this card only
        // while storedLoaded_ is true. With a 12000 ms clip in the player and storedLoaded_ false,
        // this card gets length 0 and position 0.
        stored.playing = session_->playing() && storedLoaded_;
        stored.durationMs = storedLoaded_ ? session_->durationMs() : 0;
        stored.positionMs = storedLoaded_ ? session_->positionMs() : 0;
        stored.onPlay = [this] { playStoredSample(); };
        stored.playEnabled = !recording;
        stored.onSeek = [this](int seconds) { session_->seekSeconds(seconds); };
        stored.onDelete = [this] { deleteSample(); };
        stored.deleteTooltip = t.voiceRecognitionDeleteSampleConfirm();
        stored.deleteEnabled = !busy_ && !recording;
        column->addWidget(voicePlayerCard(stored));
    }
    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(
        new AppSectionHeader(held ? t.voiceRecognitionRecordNew() : t.voiceRecognitionRecordFirst()));
    if (clip) {
        VoicePlayerCardParams fresh;
        fresh.context = this;
        fresh.name = QStringLiteral("voiceRecognition.new");
        fresh.title = t.settingsVoicerecognitionsettingsscreenPreviewRecording();
        // The mirror image of the stored card: the session's values belong to the clip only while
        // storedLoaded_ is false.
        fresh.playing = session_->playing() && !storedLoaded_;
        fresh.durationMs = storedLoaded_ ? 0 : session_->durationMs();
        fresh.positionMs = storedLoaded_ ? 0 : session_->positionMs();
        // The flag is cleared before playback starts, so that renders caused by the session
        // already credit the playing state to this card.
        fresh.onPlay = [this] {
            storedLoaded_ = false;
            tasks().start([this](TaskScope::Guard) { return session_->playClip(); });
        };
        fresh.onSeek = [this](int seconds) { session_->seekSeconds(seconds); };
        column->addWidget(voicePlayerCard(fresh));
        column->addSpacing(DesignTokens::kSpace16);
        column->addWidget(voiceClipChoice({.context = this,
                                           .name = QStringLiteral("voiceRecognition"),
                                           .saveLabel = t.settingsVoicerecognitionsettingsscreenSaveSample(),
                                           .enabled = !busy_,
                                           .saving = busy_,
                                           .onDiscard = [this] { session_->discardClip(); },
                                           .onSave = [this] { saveRecording(); }}));
    } else {
        VoiceRecordControlsParams controls;
        controls.context = this;
        controls.name = QStringLiteral("voiceRecognition.record");
        controls.recording = recording;
        controls.prompt = t.settingsVoiceRecognitionSayPrompt();
        // Asks the session at the moment of the press instead of using the value captured at
        // render, so one button both starts and stops.
        controls.onPress = [this] {
            if (session_->recording()) {
                stopRecording();
            } else {
                startRecording();
            }
        };
        column->addWidget(AppCard::group({voiceRecordControls(controls)}, DesignTokens::kSpace16));
    }
    return body;
}

// Fetches the sample's address and loads it into the player without playing it. Runs once after
// the page is built and again from runPlayStored() when nothing usable is loaded. An answer with
// no usable address loads nothing and shows no error.
QCoro::Task<void> VoiceRecognitionSettingsScreen::loadStoredSample() {
    QPointer<VoiceRecognitionSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    loadingSample_ = true;
    render();
    // The shared pointer keeps the client alive across the awaits, even if the page goes away
    // meanwhile.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto reading = api->getVoiceRecognitionSample();
        const Json answer = co_await std::move(reading);
        if (const auto url = wire::nonEmpty(wire::textAt(answer, "url")); url && self) {
            auto loading = session_->loadUrl(*url);
            co_await std::move(loading);
            // The page may have been deleted during the load, so self is tested again before a
            // member is written. Set only after loadUrl() succeeded; a throw skips it.
            if (self) {
                storedLoaded_ = true;
            }
        }
    } catch (...) {
        // A sample that cannot be read now is read again on play.
    }
    // Reached after success and failure alike, so the loading state cannot stay on while the page
    // lives.
    if (self) {
        loadingSample_ = false;
        render();
    }
}

// Switching on asks for the biometric consent first; switching off asks for confirmation only if
// the profile holds a sample. Refusal, or a page gone during the question, ends the call before
// any write. The busy flag is raised only after the question.
QCoro::Task<void> VoiceRecognitionSettingsScreen::changeSwitch(bool value) {
    QPointer<VoiceRecognitionSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c || busy_) {
        co_return;
    }
    if (value) {
        auto consent = ensureBiometricConsent(this, *c);
        const bool accepted = co_await std::move(consent);
        if (!accepted || !self) {
            co_return;
        }
    } else if (profile_.value && profile_.value->customVoiceRecognition) {
        const AppLocalizations t = l10n();
        auto asking =
            showAppConfirmDialog(this, t.voiceRecognitionDisableTitle(), t.voiceRecognitionDisableBody(),
                                 t.voiceRecognitionDisableConfirm(), true);
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !self) {
            co_return;
        }
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    auto saving = runWhileBusy(
        this, [this](bool on) { setBusy(on); },
        [api, c, value]() -> QCoro::Task<void> {
            if (!value) {
                // The sample goes before the switch, whatever the profile says.
                auto deleting = api->deleteVoiceRecognitionSample();
                // A failed delete throws out of the lambda here, so the profile is not updated and
                // the switch stays on.
                co_await std::move(deleting);
            }
            auto update = api->updateProfile(Json{{"voice_recognition_enabled", value}});
            co_await std::move(update);
            // Reached only when every write went through; the re-read profile is what then moves
            // the switch.
            c->invalidate(profileProvider);
        });
    co_await std::move(saving);
}

void VoiceRecognitionSettingsScreen::startRecording() {
    tasks().start([this](TaskScope::Guard) { return runStartRecording(); });
}

// Hands the player over to the new recording: with storedLoaded_ cleared, a later play of the
// stored sample loads it again.
QCoro::Task<void> VoiceRecognitionSettingsScreen::runStartRecording() {
    storedLoaded_ = false;
    co_await session_->startRecordingFor(
        this, l10n().settingsVoicerecognitionsettingsscreenFailedToStartRecording());
}

void VoiceRecognitionSettingsScreen::stopRecording() {
    tasks().start([this](TaskScope::Guard) { return runStopRecording(); });
}

// The result is not returned here: a kept clip shows up through the session's change callback,
// which renders the preview in place of the record controls.
QCoro::Task<void> VoiceRecognitionSettingsScreen::runStopRecording() {
    try {
        auto stopping = session_->stopRecording();
        co_await std::move(stopping);
    } catch (...) {
        // Logged by the session.
    }
}

void VoiceRecognitionSettingsScreen::saveRecording() {
    tasks().start([this](TaskScope::Guard) { return runSave(); });
}

// Uploads the clip, then switches the feature on, so the profile is not changed if the upload
// fails. Does nothing without a container or clip, or while another call is running.
QCoro::Task<void> VoiceRecognitionSettingsScreen::runSave() {
    ProviderContainer* c = container();
    const std::optional<QString> clip = session_->clip();
    if (!c || !clip || busy_) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    // A refused consent returns normally and runWhileBusy then reports success, so this flag tells
    // a finished upload from a refusal. It is shared because the lambda runs as its own coroutine.
    auto uploaded = std::make_shared<bool>(false);
    QPointer<VoiceRecognitionSettingsScreen> self(this);
    auto saving = runWhileBusy(
        this, [this](bool on) { setBusy(on); },
        [self, api, c, path = *clip, uploaded]() -> QCoro::Task<void> {
            // Unlike in changeSwitch(), the consent is asked with the busy flag already held, so
            // the save button is disabled meanwhile.
            auto consent = ensureBiometricConsent(self, *c);
            if (!co_await std::move(consent) || !self) {
                co_return;
            }
            auto uploading = api->uploadVoiceRecognitionSample(path);
            co_await std::move(uploading);
            auto update = api->updateProfile(Json{{"voice_recognition_enabled", true}});
            co_await std::move(update);
            c->invalidate(profileProvider);
            *uploaded = true;
        });
    if (co_await std::move(saving) && *uploaded) {
        AppNotificationOverlay::show(
            this, l10n().settingsVoicerecognitionsettingsscreenVoiceSampleSavedSuccessfully(),
            {.isSuccess = true});
        // Only a completed save drops the clip; after a refusal or failure it stays for another
        // try.
        session_->discardClip();
    }
}

void VoiceRecognitionSettingsScreen::deleteSample() {
    tasks().start([this](TaskScope::Guard) { return runDelete(); });
}

// Removes the stored sample after a confirmation and leaves the switch setting alone. The profile
// is invalidated so that its re-read value decides whether the stored card still appears.
QCoro::Task<void> VoiceRecognitionSettingsScreen::runDelete() {
    QPointer<VoiceRecognitionSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c || busy_) {
        co_return;
    }
    const AppLocalizations t = l10n();
    auto asking = showAppConfirmDialog(this, t.settingsVoicerecognitionsettingsscreenDeleteVoiceSample(),
                                       t.settingsVoicerecognitionsettingsscreenThisWillRemoveYourVoiceSampl(),
                                       t.voiceRecognitionDeleteSampleConfirm(), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    auto deleting = runWhileBusy(
        this, [this](bool on) { setBusy(on); },
        [api, c]() -> QCoro::Task<void> {
            auto call = api->deleteVoiceRecognitionSample();
            co_await std::move(call);
            c->invalidate(profileProvider);
        });
    if (co_await std::move(deleting)) {
        // The player may still hold the deleted audio, so it is stopped and no longer counted as
        // the stored sample.
        session_->stopPlayback();
        storedLoaded_ = false;
        AppNotificationOverlay::show(this, l10n().settingsVoicerecognitionsettingsscreenVoiceSampleDeleted());
    }
}

void VoiceRecognitionSettingsScreen::playStoredSample() {
    tasks().start([this](TaskScope::Guard) { return runPlayStored(); });
}

// Acts as play and pause in one. Without a held sample it only shows a notice; while playing it
// pauses; otherwise it loads the sample if needed and plays it.
QCoro::Task<void> VoiceRecognitionSettingsScreen::runPlayStored() {
    if (!profile_.value || !profile_.value->customVoiceRecognition) {
        AppNotificationOverlay::show(this,
                                     l10n().settingsVoicerecognitionsettingsscreenNoVoiceSampleRecordedYet());
        co_return;
    }
    if (session_->playing()) {
        session_->pause();
        co_return;
    }
    QPointer<VoiceRecognitionSettingsScreen> self(this);
    // The source is checked as well as the flag, because hasSource() is false while the session's
    // length is 0.
    if (!storedLoaded_ || !session_->hasSource()) {
        auto loading = loadStoredSample();
        co_await std::move(loading);
        // loadStoredSample() swallows its errors, so the flag is the only sign that it failed.
        if (!self || !storedLoaded_) {
            co_return;
        }
    }
    session_->play();
}

// Must run before the route is opened; each visit then builds a fresh page with its own session.
void registerVoiceRecognitionSettingsScreen() {
    bindRouteBuilder(QStringLiteral("/settings/voice-recognition"),
                     [](const RouteState&) { return new VoiceRecognitionSettingsScreen; });
}

} // namespace velquin
