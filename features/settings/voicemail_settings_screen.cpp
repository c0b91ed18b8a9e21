/*
 * Draws the voicemail page from the last profile and service availability it received, and runs
 * the work behind its controls. Provider updates and changes of the busy flags lead to render(),
 * which builds a new page body, so whatever must outlive a redraw is kept in the screen's fields.
 * Public actions start a coroutine through tasks(). Those that change voicemail on the server
 * invalidate profileProvider afterwards, and the watcher set in build() brings the new profile
 * back to render(). Recording, playback and the unsaved clip belong to one VoiceClipSession, which
 * the page asks for its state at each redraw.
 */
#include "features/settings/voicemail_settings_screen.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/auth/auth_exceptions.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/settings/greeting_generation_action.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "features/settings/voice_clip_parts.h"
#include "features/settings/voice_clip_session.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoicemailSettings");

// The object name is what control() searches for, so a label can be found again after the body has
// been rebuilt.
ElidedLabel* text(const QString& value, const AppTextStyle& style, AppColorRole color, const QString& name) {
    auto* label = new ElidedLabel(value, style, color);
    label->setMaxLines(0);
    label->setObjectName(name);
    return label;
}

} // namespace

// The session is a child of the screen, so Qt deletes it together with the screen. follow()
// receives the same two player names that sections() gives to its cards, so a renamed card must be
// renamed here too. The limit message is passed as a callable, so the text is looked up when it is
// needed, in the language then in use.
VoicemailSettingsScreen::VoicemailSettingsScreen(QWidget* parent)
    : ScreenBase(parent), session_(new VoiceClipSession(kRecordingFile, kTag, this)) {
    setObjectName(QStringLiteral("screen.voicemailSettings"));
    session_->follow(
        this, [this] { render(); },
        {QStringLiteral("voicemail.current"), QStringLiteral("voicemail.recorded")},
        [this] { return l10n().settingsVoicerecognitionsettingsscreenMaximumDurationReached15s(); });
    // Shows the same message as the catch in runStopRecording(). That one covers a stop the page
    // awaits, this one a failure the session reports through its callback.
    session_->onStopFailed = [this](std::exception_ptr) {
        AppNotificationOverlay::show(this, l10n().settingsVoicemailsettingsscreenFailedToStopRecording(),
                                     {.isError = true});
    };
}

VoicemailSettingsScreen::~VoicemailSettingsScreen() = default;

bool VoicemailSettingsScreen::recording() const {
    return session_->recording();
}

const std::optional<QString>& VoicemailSettingsScreen::recordedFile() const {
    return session_->clip();
}

// The flag is set before the redraw because the switch, the save button and the greeting action
// read it while they are being built. A control pointer fetched before this call belongs to the
// old body.
void VoicemailSettingsScreen::setBusy(bool busy) {
    busy_ = busy;
    render();
}

QWidget* VoicemailSettingsScreen::pageRoot() const {
    return page_;
}

// page_ has to be set before the watchers are installed, since render() does nothing without it.
// The predicate reads busy_ when it is called, not when the page is mounted.
void VoicemailSettingsScreen::build() {
    page_ = mountVoicePage(this, l10n().settingsVoicemailsettingsscreenEnableVoicemail(),
                           [this] { return !busy_; });
    // Without a container nothing is watched, and the page is drawn from the initial values of
    // profile_ and availability_.
    if (container()) {
        watch(serviceAvailabilityProvider, [this](const ServiceAvailability& value) {
            availability_ = value;
            render();
        });
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_ = value;
            render();
        });
    }
    render();
}

// Chooses one of three bodies. An error with no profile gives the recovery view, no profile and no
// error gives the placeholder, and a profile gives the real sections. The value is tested along
// with the error, so a failed re-read that still carries the earlier profile keeps the sections on
// screen.
void VoicemailSettingsScreen::render() {
    if (!page_) {
        // A redraw can be asked for before build() has run, for example by retranslate() or by the
        // session callback set in the constructor.
        return;
    }
    const AppLocalizations t = l10n();
    // Set on every redraw because retranslate() is only a render(), and a new language must reach
    // the title as well.
    page_->setTitle(t.settingsVoicemailsettingsscreenEnableVoicemail());
    // The greeting action keeps its journal state across renders.
    if (action_) {
        // A Qt child is destroyed with its parent, so the action is moved out of the old body
        // before setBody() replaces it. sections() places it in the new body and shows it. In the
        // error and placeholder cases it stays hidden under the screen and waits for the next
        // profile.
        action_->hide();
        action_->setParent(this);
    }
    ProviderContainer* c = container();
    std::optional<BasicProfile> shown = profile_.value;
    QWidget* body = nullptr;
    if (profile_.hasError() && !shown) {
        body = recoverableWhen<BasicProfile>(
            profile_, nullptr, [](const BasicProfile&, QWidget*) { return settingsColumn(); }, {},
            [](QWidget*) { return settingsColumn(); },
            [c] {
                // Retrying only drops the provider's result. The watcher from build() then
                // delivers the new state and causes the redraw.
                if (c) {
                    c->invalidate(profileProvider);
                }
            },
            &AppLocalizations::settingsProfileLoadFailed);
    } else if (!shown) {
        QWidget* column = settingsColumn();
        column->layout()->addWidget(new PlaceholderGroup(
            {new PlaceholderListRow(nullptr, true, new PlaceholderSwitchSlot)}, DesignTokens::kSpace16));
        column->layout()->addWidget(new PlaceholderSectionHeader);
        body = new SettingsPlaceholder(column);
    } else {
        body = sections(*shown);
    }
    page_->setBody(body);
}

// Builds the body for a known profile. The greeting part has three cases: a greeting and no
// waiting clip shows the current player, a greeting with a waiting clip shows only the preview
// further down, and no greeting shows the default greeting's status line.
QWidget* VoicemailSettingsScreen::sections(const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // Either sign is enough: a custom greeting counts even when the profile has no url for it.
    const bool hasGreeting = profile.customVoicemail || !profile.voicemailGreetingUrl.isEmpty();
    // A clip counts only while voicemail is on, because the preview is drawn in the part that
    // needs the switch on. With a clip waiting and the switch off, this is false and the current
    // greeting's player comes back.
    const bool showsNewRecording = session_->clip().has_value() && profile.voicemailEnabled;

    // An unavailable service adds a notice but blocks nothing here. The switch below depends on
    // busy_ alone.
    if (!availability_.isAvailable(QStringLiteral("voicemail"))) {
        column->addWidget(new jobs::PrepaidNotice(t.prepaidServiceUnavailable()));
        column->addSpacing(DesignTokens::kSpace16);
    }

    AppListTileParams p;
    p.title = t.settingsVoicemailsettingsscreenEnableVoicemail();
    p.switchValue = profile.voicemailEnabled;
    p.enabled = !busy_;
    // Copied because the callback runs after this method has returned and must not hold on to the
    // profile reference.
    const bool on = profile.voicemailEnabled;
    // With voicemail on, a tap arrives as value = false. The row is set back to true, false is
    // sent to the server, and the row shows off once the re-read profile is drawn. If the request
    // fails, the row already shows the truth.
    p.onSwitchChanged = [this, on](bool value) {
        // The switch shows the profile only: put it back until the re-read.
        if (AppListTile* row = control<AppListTile>(QStringLiteral("voicemail.switch"))) {
            row->setSwitchValue(on);
        }
        toggleVoicemail(value);
    };
    auto* toggle = new AppListTile(p);
    toggle->setObjectName(QStringLiteral("voicemail.switch"));
    column->addWidget(AppCard::group({toggle}, DesignTokens::kSpace16));

    column->addSpacing(DesignTokens::kSpace24);
    column->addWidget(new AppSectionHeader(t.settingsVoicemailsettingsscreenCurrentGreeting()));
    if (hasGreeting && !showsNewRecording) {
        column->addWidget(greetingPlayer(
            profile.customVoicemail ? t.voicemailGreetingCustom() : t.voicemailGreetingDefault(),
            QStringLiteral("voicemail.current"), [this] { playCurrentGreeting(); }, !recording()));
    } else if (!hasGreeting) {
        column->addWidget(defaultGreetingStatus());
    }

    GreetingGenerationParams params;
    params.label = t.voicemailSettingsScreenResetToDefaultTooltip();
    // Generation is closed while other work runs and while the microphone is recording.
    params.enabled = !busy_ && !recording();
    params.available = availability_.isAvailable(QStringLiteral("greeting"));
    ProviderContainer* c = container();
    std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
    // The id comes from the action, so a retry can carry the id of the first attempt and be
    // recognised as the same request. The captured pointer keeps the client alive for as long as
    // the callback is held.
    params.send = [api](QString id) -> QCoro::Task<Json> {
        auto sending = api->generateVoicemailGreeting(id);
        co_return co_await std::move(sending);
    };
    params.check = [api](QString id) -> QCoro::Task<Json> {
        auto reading = api->getVoicemailGreetingRequest(id);
        co_return co_await std::move(reading);
    };
    QPointer<VoicemailSettingsScreen> self(this);
    // The result can arrive after the page is closed. The profile is invalidated in either case,
    // since other readers need the new data too, while the message needs a living screen.
    params.onFinished = [self, c](const Json& result) {
        if (c) {
            c->invalidate(profileProvider);
        }
        if (self) {
            const AppLocalizations tt = self->l10n();
            // A superseded request also ends here as finished, but it gets its own text instead of
            // the one saying that the greeting was reset.
            AppNotificationOverlay::show(self,
                                         wire::textAt(result, "status") == QLatin1String("superseded")
                                             ? tt.prepaidGreetingSuperseded()
                                             : tt.settingsVoicemailsettingsscreenResetToSystemGreeting());
        }
    };
    // Both flags are set so that the save button can tell the two kinds of work apart. During
    // generation busy_ and actionBusy_ are true, so the button is disabled without showing a save.
    // During an upload only busy_ is true, and the button shows saving.
    params.onBusyChanged = [self](bool value) {
        if (self) {
            self->actionBusy_ = value;
            self->busy_ = value;
            self->render();
        }
    };
    // The action is created once and afterwards only given new parameters, which refreshes its
    // translated label, its availability and its callbacks without touching the request it is
    // following.
    if (!action_) {
        action_ = new GreetingGenerationAction(std::move(params));
    } else {
        action_->setParams(std::move(params));
    }
    column->addSpacing(DesignTokens::kSpace12);
    column->addWidget(padded(action_, {DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0}));
    // Undoes the hide() in render(), now that the action has its place in the new body.
    action_->show();

    // Turning voicemail off removes the whole recording part, but the switch, the greeting and the
    // restore action stay.
    if (profile.voicemailEnabled) {
        column->addSpacing(DesignTokens::kSpace24);
        column->addWidget(new AppSectionHeader(t.settingsVoicemailsettingsscreenRecordNewGreeting()));
        if (showsNewRecording) {
            column->addWidget(greetingPlayer(
                t.settingsVoicerecognitionsettingsscreenPreviewRecording(),
                QStringLiteral("voicemail.recorded"), [this] { playRecordedFile(); }, true));
            column->addSpacing(DesignTokens::kSpace12);
            column->addWidget(voiceClipChoice({.context = this,
                                               .name = QStringLiteral("voicemail"),
                                               .saveLabel = t.settingsVoicemailsettingsscreenSaveGreeting(),
                                               .enabled = !busy_,
                                               .saving = busy_ && !actionBusy_,
                                               .onDiscard = [this] { discardRecording(); },
                                               .onSave = [this] { saveRecording(); }}));
        } else {
            VoiceRecordControlsParams controls;
            controls.context = this;
            controls.name = QStringLiteral("voicemail.record");
            controls.recording = recording();
            // The press asks the session for its state at that moment, so it doesn't depend on
            // what was true when the button was drawn.
            controls.onPress = [this] {
                if (recording()) {
                    stopRecording();
                } else {
                    startRecording();
                }
            };
            column->addWidget(AppCard::group({voiceRecordControls(controls)}, DesignTokens::kSpace16));
        }
    }
    return body;
}

// Both player cards read the one session, which has a single playing state, duration and position.
// That works because sections() draws at most one of them at a time. Only the current greeting can
// show loading, as its url must first be fetched.
QWidget* VoicemailSettingsScreen::greetingPlayer(const QString& title, const QString& name,
                                                 std::function<void()> play, bool enabled) {
    VoicePlayerCardParams p;
    p.context = this;
    p.name = name;
    p.title = title;
    p.loading = greetingLoading_ && name == QLatin1String("voicemail.current");
    p.playing = session_->playing();
    p.durationMs = session_->durationMs();
    p.positionMs = session_->positionMs();
    p.onPlay = std::move(play);
    p.playEnabled = enabled;
    p.onSeek = [this](int seconds) { session_->seekSeconds(seconds); };
    return voicePlayerCard(p);
}

// Turns defaultState_ into a sentence. No value means that nobody has looked it up on this page
// yet, "not_found" comes from a 404, and "recovered" is set here after a successful recovery. Any
// state not listed, "pending" among them, reads as still in progress.
QWidget* VoicemailSettingsScreen::defaultGreetingStatus() {
    const AppLocalizations t = l10n();
    auto* box = settingsColumn();
    auto* v = static_cast<QVBoxLayout*>(box->layout());
    v->setSpacing(DesignTokens::kSpace8);
    QString body;
    if (!defaultState_) {
        body = t.voicemailDefaultGreetingBody();
    } else if (*defaultState_ == QLatin1String("output_saved")) {
        body = t.prepaidGreetingSaved();
    } else if (*defaultState_ == QLatin1String("recovered")) {
        body = t.voicemailDefaultGreetingApplied();
    } else if (*defaultState_ == QLatin1String("not_found")) {
        body = t.voicemailDefaultGreetingNotFound();
    } else if (*defaultState_ == QLatin1String("interrupted") ||
               *defaultState_ == QLatin1String("rejected")) {
        body = t.prepaidProcessingInterrupted();
    } else {
        body = t.prepaidGreetingPending();
    }
    v->addWidget(text(body, settingsTextTheme(this).bodyMedium, &AppColors::textSecondary,
                      QStringLiteral("voicemail.defaultStatus")));
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* checkButton =
        new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("voicemail.defaultCheck"));
    checkButton->setObjectName(QStringLiteral("voicemail.defaultCheck"));
    checkButton->setLabel(t.numberOrderCheck());
    checkButton->setEnabled(!defaultBusy_);
    QObject::connect(checkButton, &QPushButton::clicked, this, [this] { checkDefaultGreeting(); });
    h->addWidget(checkButton);
    // An empty optional compares unequal to the text, so no separate check is needed. Recovery is
    // offered in this state alone, and runRecoverDefault() applies the same condition again.
    if (defaultState_ == QLatin1String("output_saved")) {
        auto* retry =
            new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("voicemail.defaultRecover"));
        retry->setObjectName(QStringLiteral("voicemail.defaultRecover"));
        retry->setLabel(t.prepaidGreetingRetry());
        retry->setEnabled(!defaultBusy_);
        QObject::connect(retry, &QPushButton::clicked, this, [this] { recoverDefaultGreeting(); });
        h->addWidget(retry);
    }
    h->addStretch(1);
    v->addWidget(row);
    return padded(box, {DesignTokens::kSpace4, 0, DesignTokens::kSpace4, 0});
}

void VoicemailSettingsScreen::toggleVoicemail(bool value) {
    tasks().start([this, value](TaskScope::Guard) { return runToggle(value); });
}

// A call made while busy is dropped, not queued.
QCoro::Task<void> VoicemailSettingsScreen::runToggle(bool value) {
    ProviderContainer* c = container();
    if (!c || busy_) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    // The profile is invalidated only after the update has been answered, so the re-read can see
    // the new value. When the update throws, that line is skipped and the page keeps the profile
    // it has.
    auto saving = runWhileBusy(
        this, [this](bool on) { setBusy(on); },
        [api, c, value]() -> QCoro::Task<void> {
            auto update = api->updateProfile(Json{{"voicemail_enabled", value}});
            co_await std::move(update);
            c->invalidate(profileProvider);
        });
    co_await std::move(saving);
}

void VoicemailSettingsScreen::startRecording() {
    tasks().start([this](TaskScope::Guard) { return runStartRecording(); });
}

// The session is given the page and the failure text, so a recorder that can't start is reported
// from there and needs no catch here.
QCoro::Task<void> VoicemailSettingsScreen::runStartRecording() {
    co_await session_->startRecordingFor(
        this, l10n().settingsVoicerecognitionsettingsscreenFailedToStartRecording());
}

void VoicemailSettingsScreen::stopRecording() {
    tasks().start([this](TaskScope::Guard) { return runStopRecording(); });
}

// The screen may be closed while the stop is awaited, so the guard pointer is checked before the
// failure is shown.
QCoro::Task<void> VoicemailSettingsScreen::runStopRecording() {
    QPointer<VoicemailSettingsScreen> self(this);
    try {
        auto stopping = session_->stopRecording();
        co_await std::move(stopping);
    } catch (...) {
        if (self) {
            AppNotificationOverlay::show(this, l10n().settingsVoicemailsettingsscreenFailedToStopRecording(),
                                         {.isError = true});
        }
    }
}

void VoicemailSettingsScreen::playRecordedFile() {
    tasks().start([this](TaskScope::Guard) { return session_->playClip(); });
}

void VoicemailSettingsScreen::discardRecording() {
    session_->discardClip();
}

void VoicemailSettingsScreen::saveRecording() {
    tasks().start([this](TaskScope::Guard) { return runSave(); });
}

// Uploads the waiting clip. The path is copied before the first suspension, so the upload keeps
// its file name even if the session's clip changes meanwhile.
QCoro::Task<void> VoicemailSettingsScreen::runSave() {
    ProviderContainer* c = container();
    const std::optional<QString> clip = session_->clip();
    if (!c || !clip || busy_) {
        co_return;
    }
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    auto saving = runWhileBusy(
        this, [this](bool on) { setBusy(on); },
        [api, c, path = *clip]() -> QCoro::Task<void> {
            auto uploading = api->uploadVoicemailGreeting(path);
            co_await std::move(uploading);
            c->invalidate(profileProvider);
        });
    // The clip is dropped only when the upload worked, so after a failure the preview stays and
    // can be saved again. Dropping it also lets sections() show the current greeting once the new
    // profile arrives.
    if (co_await std::move(saving)) {
        session_->discardClip();
        AppNotificationOverlay::show(
            this, l10n().settingsVoicemailsettingsscreenGreetingUpdatedSuccessfully(), {.isSuccess = true});
    }
}

void VoicemailSettingsScreen::playCurrentGreeting() {
    tasks().start([this](TaskScope::Guard) { return runPlayCurrent(); });
}

// Works as a toggle: while something is playing, a press stops it and asks the server for nothing.
// Otherwise the greeting's url is fetched anew for each playback and not taken from the profile.
QCoro::Task<void> VoicemailSettingsScreen::runPlayCurrent() {
    QPointer<VoicemailSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    if (session_->playing()) {
        session_->stopPlayback();
        co_return;
    }
    greetingLoading_ = true;
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto reading = api->getVoicemailGreeting();
        const Json answer = co_await std::move(reading);
        const std::optional<QString> url = wire::nonEmpty(wire::textAt(answer, "url"));
        if (!url) {
            throw UserFacingException(l10n().settingsVoicemailsettingsscreenNoGreetingFound());
        }
        if (!self) {
            co_return;
        }
        // The loading mark covers the lookup of the url only. It is cleared before playback, whose
        // progress comes from the session.
        greetingLoading_ = false;
        render();
        // Greetings come over https only, and never carry the session.
        auto playing = session_->playUrl(*url);
        co_await std::move(playing);
    } catch (...) {
        // Failures of the lookup and of the playback both end here, so the loading mark is cleared
        // again in case the lookup was the one that failed.
        if (self) {
            greetingLoading_ = false;
            render();
            showApiErrorNotification(this, std::current_exception());
        }
    }
}

void VoicemailSettingsScreen::checkDefaultGreeting() {
    tasks().start([this](TaskScope::Guard) { return runCheckDefault(); });
}

// Asks the server how the default greeting's request stands. It has its own flag, defaultBusy_, so
// a lookup disables the two buttons beside the status line and leaves the rest of the page usable.
QCoro::Task<void> VoicemailSettingsScreen::runCheckDefault() {
    QPointer<VoicemailSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c || defaultBusy_) {
        co_return;
    }
    defaultBusy_ = true;
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        // The default greeting is always looked up under one fixed id, so the page has no id to
        // remember between visits.
        auto reading = api->getVoicemailGreetingRequest(ApiClient::defaultGreetingRequestId);
        const Json answer = co_await std::move(reading);
        if (self) {
            // An answer without a state is taken as still pending.
            defaultState_ = wire::textAt(answer, "state").value_or(QStringLiteral("pending"));
        }
    } catch (const http::HttpFailure& failure) {
        if (self) {
            // A 404 is a valid answer here, meaning that no such request exists, so it becomes a
            // state and not an error message. Any other status is shown as an error and leaves the
            // last known state in place.
            if (failure.statusCode() == 404) {
                defaultState_ = QStringLiteral("not_found");
            } else {
                showApiErrorNotification(this, std::current_exception());
            }
        }
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
    // Reached after success and after a handled failure alike, so the buttons come back in both
    // cases.
    if (self) {
        defaultBusy_ = false;
        render();
    }
}

void VoicemailSettingsScreen::recoverDefaultGreeting() {
    tasks().start([this](TaskScope::Guard) { return runRecoverDefault(); });
}

// Applies a greeting that the server has already saved. The state is checked again because this
// method can also be called without the button, which is drawn only for "output_saved".
QCoro::Task<void> VoicemailSettingsScreen::runRecoverDefault() {
    QPointer<VoicemailSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c || defaultBusy_ || defaultState_ != QLatin1String("output_saved")) {
        co_return;
    }
    defaultBusy_ = true;
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    try {
        auto recovering = api->recoverDefaultVoicemailGreeting();
        co_await std::move(recovering);
        // Done before the screen is checked, so the profile is read again even when the page was
        // closed during the request.
        c->invalidate(profileProvider);
        if (self) {
            defaultState_ = QStringLiteral("recovered");
            AppNotificationOverlay::show(this, l10n().voicemailDefaultGreetingApplied(), {.isSuccess = true});
        }
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
    if (self) {
        defaultBusy_ = false;
        render();
    }
}

// Each visit to the route gets a new screen, so the default greeting's state starts out unknown
// every time.
void registerVoicemailSettingsScreen() {
    bindRouteBuilder(QStringLiteral("/settings/voicemail"),
                     [](const RouteState&) { return new VoicemailSettingsScreen; });
}

} // namespace velquin
