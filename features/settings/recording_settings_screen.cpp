/*
 * Shows the two automatic recording switches and saves a change to the profile. The watched
 * profile is the only source of the switch positions: a flip is put back at once, passes through
 * handleToggle() and updateSetting(), and becomes visible when the invalidated profile has been
 * read again. Switching on is gated by workflow readiness and then by the recording consent, while
 * switching off goes straight to the save. saving_ is shared by both rows, so one running save
 * disables the pair.
 */
#include "features/settings/recording_settings_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/consents/consent_actions.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("RecordingSettings");

// One slot for the whole program, created on first use, so a registration works even during static
// initialisation. It holds an empty function until then.
MeetingAudioSettingBuilder& meetingAudioBuilder() {
    static MeetingAudioSettingBuilder builder;
    return builder;
}

QString rowName(const QString& key) {
    return QStringLiteral("recording.") + key;
}

} // namespace

// Replaces any earlier builder. A page already on screen is not redrawn; it picks the builder up
// the next time its sections are built.
void registerMeetingAudioSettingBuilder(MeetingAudioSettingBuilder builder) {
    meetingAudioBuilder() = std::move(builder);
}

RecordingSettingsScreen::RecordingSettingsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.recordingSettings"));
}

// Null before build(), and also while the placeholder or the load error stands in for the
// switches.
AppListTile* RecordingSettingsScreen::row(const QString& key) const {
    return page_ && page_->body() ? page_->body()->findChild<AppListTile*>(rowName(key)) : nullptr;
}

void RecordingSettingsScreen::build() {
    page_ = new SettingsPage({.title = l10n().settingsRecordingsettingsscreenCallRecording()});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
    if (container()) {
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_ = value;
            render();
        });
    }
    // Draws the page even without a container, when no profile is watched.
    render();
}

// Rebuilds the body from profile_ and saving_. The helper receives one builder for a loaded
// profile, one for the placeholder and the text for a failed load.
void RecordingSettingsScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsRecordingsettingsscreenCallRecording());
    ProviderContainer* c = container();
    page_->setBody(profileSettingsBody(
        profile_, c, [this](const BasicProfile& profile) { return sections(profile); },
        []() -> QWidget* {
            auto* column = settingsColumn();
            column->layout()->addWidget(new PlaceholderSectionHeader);
            QList<QWidget*> rows;
            // Two placeholder rows, matching the inbound and outbound switches that take their
            // place.
            for (int i = 0; i < 2; ++i) {
                rows << new PlaceholderListRow(nullptr, true, new PlaceholderSwitchSlot);
            }
            column->layout()->addWidget(new PlaceholderGroup(rows, DesignTokens::kSpace16));
            return new SettingsPlaceholder(column);
        },
        t.settingsProfileLoadFailed()));
}

QWidget* RecordingSettingsScreen::sections(const BasicProfile& profile) {
    const AppLocalizations t = l10n();
    QWidget* body = settingsColumn();
    auto* column = static_cast<QVBoxLayout*>(body->layout());
    // Makes one switch row. The value on is fixed when the row is built, so the callback knows
    // which position to return to.
    auto switchRow = [this](const QString& key, bool on, const QString& title) {
        AppListTileParams p;
        p.title = title;
        p.switchValue = on;
        p.enabled = !saving_;
        p.onSwitchChanged = [this, key, on](bool value) {
            // The switch shows the profile only: put it back until the
            // re-read profile carries the change.
            if (AppListTile* r = row(key)) {
                // With the profile off, a tap reports true: the switch goes back to false here,
                // and handleToggle() receives true.
                r->setSwitchValue(on);
            }
            tasks().start([this, key, value](TaskScope::Guard) { return handleToggle(key, value); });
        };
        // From here on this local hides the row() method; the callback above still means the
        // method.
        auto* row = new AppListTile(p);
        row->setObjectName(rowName(key));
        return row;
    };
    column->addWidget(new AppSectionHeader(t.recordingSettingsAutoSection()));
    column->addWidget(AppCard::group(
        {switchRow(kInboundKey, profile.autoRecordingInboundEnabled, t.settingsSubtitleRecordingInbound()),
         switchRow(kOutboundKey, profile.autoRecordingOutboundEnabled,
                   t.settingsSubtitleRecordingOutbound())},
        DesignTokens::kSpace16));
    column->addWidget(new AppSectionFooter(t.settingsRecordingsettingsscreenWhenEnabledCallsWillPlayARec()));
    column->addWidget(new AppSectionFooter(t.settingsRecordingsettingsscreenNoteRecordingCallsMayBeSubje()));
    if (const MeetingAudioSettingBuilder& builder = meetingAudioBuilder()) {
        // A builder may return null. The header is added only after a card exists, so no empty
        // section appears.
        if (QWidget* card = builder()) {
            column->addSpacing(DesignTokens::kSpace24);
            column->addWidget(new AppSectionHeader(t.recordingSettingsMeetingSection()));
            column->addWidget(AppCard::group({card}, DesignTokens::kSpace16));
        }
    }
    return body;
}

QCoro::Task<void> RecordingSettingsScreen::handleToggle(QString key, bool value) {
    QPointer<RecordingSettingsScreen> self(this);
    ProviderContainer* c = container();
    // Covers calls that do not come from a switch, such as a direct one, which the disabled rows
    // cannot stop.
    if (!c || saving_) {
        co_return;
    }
    if (!value) {
        co_await updateSetting(key, false);
        co_return;
    }
    std::optional<WorkflowReadiness> readiness;
    try {
        // Discards the cached readiness, so the decision rests on a fresh read and not on the
        // state before a recent setup.
        c->invalidate(workflowReadinessProvider);
        auto reading = workflowReadinessProvider.future(*c);
        readiness = co_await std::move(reading);
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // readiness holds a value here, since the failure path has already returned.
    if (readiness->stage(VelquinCapability::meetingRecorder, false, QStringLiteral("recording")) !=
        WorkflowStage::ready) {
        const AppLocalizations t = l10n();
        auto asking =
            showAppConfirmDialog(this, t.recordingSettingsSetupTitle(), t.recordingSettingsSetupBody(),
                                 t.recordingSettingsSetupAction(), false, t.biometricConsentDecline());
        const bool setUp = co_await std::move(asking);
        if (setUp && self) {
            AppRouter::instance().push(QStringLiteral("/build/meeting_recorder"));
        }
        // Ends the attempt whichever way the dialog was answered. After setting up the recorder,
        // the user flips the switch again.
        co_return;
    }
    // Asked last, so nobody is asked for consent to a recording that could not run yet.
    auto consent = ensureRecordingResponsibilityAccepted(this, *c);
    const bool accepted = co_await std::move(consent);
    if (!accepted || !self) {
        co_return;
    }
    co_await updateSetting(key, true);
}

QCoro::Task<void> RecordingSettingsScreen::updateSetting(QString key, bool value) {
    QPointer<RecordingSettingsScreen> self(this);
    ProviderContainer* c = container();
    if (!c) {
        co_return;
    }
    // Set and drawn before the request goes out, so both rows are disabled for as long as it runs.
    saving_ = true;
    render();
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    std::shared_ptr<PreferencesStore> prefs = c->read(preferencesProvider);
    try {
        // Sends just the changed key, for example auto_recording_inbound_enabled with true, and
        // leaves the other switch out of the request.
        auto update = api->updateProfile(Json{{key.toStdString(), value}});
        co_await std::move(update);
        // Reading the profile again moves the switch, through the watch set up in build(). The
        // local copy is written only after the service has accepted the update, so a refusal keeps
        // nothing.
        c->invalidate(profileProvider);
        prefs->setValue(key, value);
        devLog(QStringLiteral("Recording setting cached locally"), kTag,
               {.payload = {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}}});
    } catch (...) {
        if (self) {
            showApiErrorNotification(this, std::current_exception());
        }
    }
    // Runs after success and failure. The switch may still show the old position at this point,
    // until the new profile arrives.
    if (self) {
        saving_ = false;
        render();
    }
}

} // namespace velquin
