/*
 * Shows the account's AI model and voice, saves a new choice at once and plays voice samples. The
 * watches on language, profile and catalogue, the saves and the player all write to member fields
 * and then call render(), which builds the body anew from those fields. Because rows and buttons
 * are replaced each time, nothing may rely on a widget from an earlier render. Saving and playing
 * are coroutines that can outlive the page, so they check a QPointer after each wait before they
 * touch a member.
 */
#include "features/settings/ai_voice_settings_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/recovery_views.h"
#include "features/settings/ai_model_pickers.h"
#include "features/settings/ai_voice_constants.h"
#include "features/settings/ai_voice_settings_rules.h"
#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"
#include "features/settings/voice_clip_parts.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AIVoice");
constexpr int kSampleGlyph = 24;
constexpr int kTrailingMark = 20;
// Used for the whole group as soon as one voice has a sample, and by the placeholder rows, so both
// line up alike.
constexpr int kWithSampleIndent = 68;
// The share of the free viewport height left above the selected row when the page scrolls to it.
constexpr qreal kScrollAlignment = 0.3;

// Object names are the link between renders: voiceRow() and sampleButton() find the current
// widgets by them, so both sides must build the name here.
QString rowName(const QString& voiceId) {
    return QStringLiteral("aiVoice.voice.") + voiceId;
}

QString sampleName(const QString& voiceId) {
    return QStringLiteral("aiVoice.sample.") + voiceId;
}

ElidedLabel* intro(const QWidget* context) {
    auto* text = new ElidedLabel(
        AppLocalizations::of(context).settingsAivoicesettingsscreenChooseHowYourAiAssistantSoun(),
        settingsTextTheme(context).bodyMedium, &AppColors::textSecondary);
    text->setMaxLines(0);
    text->setObjectName(QStringLiteral("aiVoice.intro"));
    return text;
}

} // namespace

// An empty base means the build's own sample host; a caller can pass another one.
AIVoiceSettingsScreen::AIVoiceSettingsScreen(QString sampleBase, QWidget* parent)
    : ScreenBase(parent), sampleBase_(sampleBase.isEmpty() ? voiceSampleBase() : std::move(sampleBase)) {
    setObjectName(QStringLiteral("screen.aiVoiceSettings"));
}

AIVoiceSettingsScreen::~AIVoiceSettingsScreen() {
    if (player_) {
        // Cleared before stop(), because a state report from stop() would otherwise render a page
        // that is being destroyed. The callback's QPointer does not help here, as it is still set
        // while this destructor runs.
        player_->onState = nullptr;
        player_->stop();
    }
}

// Null while the page is loading or when the voice is not listed. Look the row up again after a
// render, since each one makes new rows.
AppListTile* AIVoiceSettingsScreen::voiceRow(const QString& voiceId) const {
    return page_ && page_->body() ? page_->body()->findChild<AppListTile*>(rowName(voiceId)) : nullptr;
}

QPushButton* AIVoiceSettingsScreen::sampleButton(const QString& voiceId) const {
    return page_ && page_->body() ? page_->body()->findChild<QPushButton*>(sampleName(voiceId)) : nullptr;
}

AppDropdownField* AIVoiceSettingsScreen::modelField() const {
    return page_ && page_->body()
               ? page_->body()->findChild<AppDropdownField*>(QStringLiteral("aiVoice.model"))
               : nullptr;
}

void AIVoiceSettingsScreen::build() {
    // Comes before the watches, as their callbacks call render(), which does nothing without a
    // page.
    page_ = mountVoicePage(this, l10n().settingsAivoicesettingsscreenAiVoice(), [this] { return !saving_; });
    if (ProviderContainer* c = container()) {
        watch(localeProvider, [this](const AppLocaleState& state) {
            languageTag_ = state.languageTag();
            render();
        });
        watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
            profile_ = value;
            // Only the first profile sets the selection; later reads follow
            // saves this page made itself.
            if (value.value && !takenFromProfile_) {
                // Set before the render() below, which uses this flag to decide between the
                // loading page and the real one.
                takenFromProfile_ = true;
                // A profile without a voice starts on Puck, so a row can be marked as selected.
                selectedVoice_ =
                    value.value->aiVoice.isEmpty() ? QStringLiteral("Puck") : value.value->aiVoice;
                selectedModel_ = value.value->aiModel;
            }
            render();
        });
        watch(aiModelOptionsProvider(kServiceId), [this](const AsyncValue<AIModelsResponse>& value) {
            catalogue_ = value;
            render();
        });
        // Every visit shows a fresh catalogue, read once the page is up.
        QPointer<AIVoiceSettingsScreen> self(this);
        // Runs on the next turn of the event loop. A first read that is still under way is fresh
        // already, so only a catalogue that has settled is invalidated.
        QTimer::singleShot(0, this, [self, c] {
            if (self && !self->catalogue_.isLoading()) {
                c->invalidate(aiModelOptionsProvider(kServiceId));
            }
        });
    }
    render();
}

// Picks one of three bodies: loading or a retry until the first profile is in, loading until the
// catalogue has a value or an error, then the page. A failed catalogue still leads to the page,
// which can offer the fallback voices.
void AIVoiceSettingsScreen::render() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    page_->setTitle(t.settingsAivoicesettingsscreenAiVoice());
    QScrollBar* bar = page_->scrollArea()->verticalScrollBar();
    // Read before the body is replaced and put back after it, so a render in the middle of
    // scrolling, such as a player report, does not send the user to the top.
    const int scrolled = bar->value();
    QWidget* body = nullptr;
    if (!takenFromProfile_) {
        ProviderContainer* c = container();
        // A profile value sets takenFromProfile_ before render() runs, so this branch deals with
        // loading and failure in practice; the builder for a value just returns the loading page
        // too.
        body = recoverableWhen<BasicProfile>(
            profile_, nullptr, [this](const BasicProfile&, QWidget*) { return loadingPage(); }, {},
            [this](QWidget*) { return loadingPage(); },
            [c] {
                if (c) {
                    c->invalidate(profileProvider);
                }
            },
            &AppLocalizations::settingsProfileLoadFailed);
    } else if (!catalogue_.value && !catalogue_.hasError()) {
        body = loadingPage();
    } else {
        body = page();
    }
    page_->setBody(body);
    bar->setValue(scrolled);
}

// Starts with the same intro as page() and copies its outline of field, header and rows, so little
// moves when the content arrives.
QWidget* AIVoiceSettingsScreen::loadingPage() {
    QWidget* column = settingsColumn();
    auto* v = static_cast<QVBoxLayout*>(column->layout());
    v->addWidget(intro(this));
    v->addSpacing(DesignTokens::kSpace16);
    QWidget* skeleton = settingsColumn();
    auto* s = static_cast<QVBoxLayout*>(skeleton->layout());
    s->addWidget(new PlaceholderSlot(new AppDropdownField(l10n().aiVoiceSettingsScreenModelLabel()),
                                     DesignTokens::kSpace12, true));
    s->addSpacing(DesignTokens::kSpace16);
    s->addWidget(new PlaceholderSectionHeader);
    s->addWidget(settingsRowsPlaceholder(8, kWithSampleIndent));
    v->addWidget(new SettingsPlaceholder(skeleton));
    return column;
}

// Needs a loaded profile, and a catalogue that has either a value or an error. The model field
// depends on a resolved option, but the voice list is built without one too.
QWidget* AIVoiceSettingsScreen::page() {
    const AppLocalizations t = l10n();
    const AIVoicePageChoice choice = aiVoicePageChoice(catalogue_.value, selectedModel_, languageTag_);
    const QString languageName = aiVoiceLanguageName(languageTag_);
    QWidget* column = settingsColumn();
    auto* v = static_cast<QVBoxLayout*>(column->layout());
    v->addWidget(intro(this));

    // Without an option there is no model to show in a field. The retry appears only after a
    // failure, as asking again would not help a catalogue that was read and has no match.
    if (!catalogue_.value || !choice.option) {
        if (catalogue_.hasError()) {
            v->addSpacing(DesignTokens::kSpace12);
            v->addWidget(new AIModelOptionsRetry(kServiceId));
        }
    } else {
        v->addSpacing(DesignTokens::kSpace16);
        auto* field = new AppDropdownField(t.aiVoiceSettingsScreenModelLabel());
        field->setObjectName(QStringLiteral("aiVoice.model"));
        std::vector<AppDropdownEntry> entries;
        for (const AIModelOption& option : catalogue_.value->options) {
            entries.push_back({option.model, option.isDefault ? t.aiVoiceSettingsScreenModelDefaultOption(
                                                                    option.displayName)
                                                              : option.displayName});
        }
        // Selects the resolved model and not selectedModel_, so an empty choice or one no longer
        // offered shows the model that stands in for it.
        field->setEntries(std::move(entries), choice.option->model);
        field->setEnabled(!saving_);
        // The callback keeps its own copy of the catalogue, so a pick is looked up in the list the
        // user saw even if catalogue_ has been replaced since.
        const AIModelsResponse shown = *catalogue_.value;
        field->setOnChanged([this, shown](const QString& model) {
            if (std::optional<AIModelOption> option = shown.option(model)) {
                saveModel(*option);
            }
        });
        v->addWidget(field);
        if (choice.option->holdCreditsPerMinute > 0) {
            v->addSpacing(DesignTokens::kSpace4);
            auto* cost = new ElidedLabel(t.aiVoiceSettingsScreenModelCreditsPerMinute(
                                             static_cast<int>(choice.option->holdCreditsPerMinute)),
                                         settingsTextTheme(this).bodySmall, &AppColors::textSecondary);
            cost->setObjectName(QStringLiteral("aiVoice.cost"));
            v->addWidget(padded(cost, {DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0}));
        }
    }

    v->addSpacing(DesignTokens::kSpace16);
    if (choice.voices.empty()) {
        auto* none = new ElidedLabel(t.aiVoiceSettingsScreenNoVoices(), settingsTextTheme(this).bodyMedium,
                                     &AppColors::textSecondary);
        none->setMaxLines(0);
        none->setObjectName(QStringLiteral("aiVoice.noVoices"));
        v->addWidget(none);
    } else {
        // The indent is one value for the whole group, so a single voice with a sample decides it
        // for all rows.
        const bool anySample =
            std::any_of(choice.voices.begin(), choice.voices.end(),
                        [this](const auto& voice) { return voice.sampleUrl(sampleBase_).has_value(); });
        QList<QWidget*> rows;
        for (const AIVoiceOption& voice : choice.voices) {
            rows << voiceRowFor(voice, choice.defaultVoice, choice.recommendedVoice, languageName);
        }
        v->addWidget(AppCard::group(rows, anySample ? kWithSampleIndent : DesignTokens::kSpace16));
    }
    scheduleScrollToSelection();
    return column;
}

// Builds one row from the current state. The playing mark, the spinner and the check are not
// updated in place; a change shows up because render() calls this again.
QWidget* AIVoiceSettingsScreen::voiceRowFor(const AIVoiceOption& voice, const QString& defaultVoice,
                                            const std::optional<QString>& recommended,
                                            const QString& languageName) {
    const AppLocalizations t = l10n();
    const bool selected = voice.name == selectedVoice_;
    const bool playing = playingVoice_ == voice.name;
    // A model save sets savingVoice_ as well, so the spinner then stands on the row of the voice
    // that goes with the new model.
    const bool pending = savingVoice_ == voice.name;
    const QString display = voice.displayName.isEmpty() ? voice.name : voice.displayName;
    AppListTileParams p;
    p.title = display;
    // The recommendation comes before the default badge when one voice is both. Without a
    // recommendation the comparison is false for every name.
    if (recommended == voice.name) {
        p.subtitle = t.aiVoiceSettingsScreenRecommendedForLanguage(languageName);
    } else if (voice.name == defaultVoice) {
        p.subtitle = t.aiVoiceSettingsScreenDefaultBadge();
    }
    const bool hasSample = voice.sampleUrl(sampleBase_).has_value();
    if (hasSample) {
        auto* button = new QPushButton;
        button->setObjectName(sampleName(voice.name));
        button->setProperty("variant", QStringLiteral("text"));
        button->setFixedSize(DesignTokens::kSpace24 + DesignTokens::kSpace16,
                             DesignTokens::kSpace24 + DesignTokens::kSpace16);
        const QString tip = playing ? t.aiVoicePreviewStop() : t.aiVoicePreviewPlay(display);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        auto* glyphLayout = new QHBoxLayout(button);
        glyphLayout->setContentsMargins(0, 0, 0, 0);
        auto* glyph =
            new KitGlyph(playing ? icon_glyphs::stop : icon_glyphs::play, kSampleGlyph,
                         playing ? ThemedColor(&AppColors::tint) : ThemedColor(&AppColors::textSecondary));
        // The glyph covers part of the button, so it has to let clicks through to it.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyphLayout->addWidget(glyph, 0, Qt::AlignCenter);
        // The voice is captured by value, because the list it came from is a local of page() and
        // is gone by the time of a click.
        QObject::connect(button, &QPushButton::clicked, this, [this, voice] {
            tasks().start([this, voice](TaskScope::Guard) { return toggleSample(voice); });
        });
        p.leading = button;
        p.padding.setLeft(DesignTokens::kSpace4);
    }
    // The spinner takes the place of the check, so a selected row that is being saved again shows
    // only the spinner.
    if (pending) {
        p.trailing = new AuthButtonSpinner(kTrailingMark);
    } else if (selected) {
        p.trailing = new KitGlyph(icon_glyphs::check, kTrailingMark, &AppColors::tint);
    }
    p.selected = selected;
    p.enabled = !saving_;
    p.onTap = [this, voice] {
        // Asked again at tap time, since the row's enabled state dates from the last render.
        if (!saving_) {
            saveVoice(voice);
        }
    };
    auto* row = new AppListTile(p);
    row->setObjectName(rowName(voice.name));
    // The voices are one group of exclusive choices.
    SurfaceSemantics s;
    s.role = QAccessible::RadioButton;
    s.toggled = selected;
    s.selected = selected;
    row->setSemantics(s);
    return row;
}

void AIVoiceSettingsScreen::scheduleScrollToSelection() {
    // The flag is not cleared again, so the page scrolls to the selection once. Later renders
    // leave the position to the user.
    if (scrollScheduled_) {
        return;
    }
    scrollScheduled_ = true;
    QPointer<AIVoiceSettingsScreen> self(this);
    // Waits for the event loop, as the new rows have no final position until they are laid out.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->page_) {
            return;
        }
        AppListTile* row = self->voiceRow(self->selectedVoice_);
        QScrollArea* area = self->page_->scrollArea();
        // The selected voice may be missing from the list, for instance when the model does not
        // offer it; the page then stays where it is.
        if (!row || !area->widget()) {
            return;
        }
        const int top = row->mapTo(area->widget(), QPoint(0, 0)).y();
        // With a viewport of 600 and a row of 60 the free room is 540, of which 162 goes above the
        // row. A row at 900 gives a target of 738, while one at 100 gives -62 and is clamped to
        // the top.
        const int room = area->viewport()->height() - row->height();
        QScrollBar* bar = area->verticalScrollBar();
        const int target =
            std::clamp(top - static_cast<int>(room * kScrollAlignment), bar->minimum(), bar->maximum());
        const int duration = DesignTokens::motionDuration(self);
        // Without motion the bar jumps to the target and no animation object is made.
        if (duration <= 0) {
            bar->setValue(target);
            return;
        }
        // No start value is set, so it runs from the bar's current position. It belongs to the bar
        // and deletes itself when it stops.
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(duration);
        animation->setEasingCurve(DesignTokens::kMotionEasing);
        animation->setEndValue(target);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Sends the model unchanged with the new voice, as both are saved together. The message is built
// now, in the language shown at the time of the tap.
void AIVoiceSettingsScreen::saveVoice(const AIVoiceOption& voice) {
    if (voice.name == selectedVoice_) {
        return;
    }
    const QString display = voice.displayName.isEmpty() ? voice.name : voice.displayName;
    tasks().start([this, message = l10n().aiVoiceSettingsScreenVoiceSetTo(display), model = selectedModel_,
                   name = voice.name](TaskScope::Guard) { return saveSelection(message, model, name); });
}

void AIVoiceSettingsScreen::saveModel(const AIModelOption& option) {
    // Compares with the stored id, not the one shown. While the stored id is empty, a pick saves
    // the option's own id.
    if (option.model == selectedModel_) {
        return;
    }
    // The current voice goes through the new option's reconcileVoice, and the result is sent in
    // the same request, so model and voice change together.
    const QString voice = option.reconcileVoice(selectedVoice_);
    tasks().start([this, message = l10n().aiVoiceSettingsScreenModelSetTo(option.displayName),
                   model = option.model,
                   voice](TaskScope::Guard) { return saveSelection(message, model, voice); });
}

// The strings are taken by value, since the coroutine goes on after the lambda that started it has
// returned. The selection changes only once the service has accepted it.
QCoro::Task<void> AIVoiceSettingsScreen::saveSelection(QString message, QString model, QString voice) {
    QPointer<AIVoiceSettingsScreen> self(this);
    ProviderContainer* c = container();
    // One save at a time: a second one started before the first ends is dropped, not queued.
    if (!c || saving_) {
        co_return;
    }
    // Both fields are set before render(), so the rows are disabled and the spinner shows before
    // the request starts.
    saving_ = true;
    savingVoice_ = voice;
    render();
    // Shared ownership keeps the client and the preferences alive across the wait, even if the
    // page is closed meanwhile.
    std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
    std::shared_ptr<PreferencesStore> prefs = c->read(preferencesProvider);
    try {
        auto update =
            api->updateProfile(Json{{"ai_model", model.toStdString()}, {"ai_voice", voice.toStdString()}});
        co_await std::move(update);
        // Done without asking for self: the service has stored the choice, so the local copy and
        // the catalogues must follow even when the page is gone.
        prefs->setValue(kVoicePreference, voice);
        c->invalidate(profileProvider);
        c->invalidateFamily(aiModelOptionsProvider);
        // Members may be touched only if the page survived the wait.
        if (self) {
            selectedModel_ = model;
            selectedVoice_ = voice;
            AppNotificationOverlay::show(this, message);
        }
        devLog(QStringLiteral("AI selection saved"), kTag,
               {.payload = {{QStringLiteral("model"), model}, {QStringLiteral("voice"), voice}}});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        devLog(QStringLiteral("Failed to save AI selection"), kTag,
               {.payload = {{QStringLiteral("error"), LogError::of(error).text}}});
        // The selection fields were not changed, so the render below puts the model field and the
        // rows back to the previous choice.
        if (self) {
            invalidateAIModelOptionsOnRefusal(*c, error);
            ++failedSaves_;
            showApiErrorNotification(this, error);
        }
    }
    // Success and failure both pass here, so the page cannot stay locked after a save.
    if (self) {
        saving_ = false;
        savingVoice_.reset();
        render();
    }
}

QCoro::Task<void> AIVoiceSettingsScreen::toggleSample(AIVoiceOption voice) {
    const std::optional<QString> url = voice.sampleUrl(sampleBase_);
    if (!url) {
        co_return;
    }
    QPointer<AIVoiceSettingsScreen> self(this);
    const QString display = voice.displayName.isEmpty() ? voice.name : voice.displayName;
    try {
        // Made on the first tap and reused, so a visit without playback creates no player.
        if (!player_) {
            player_ = makeRecordingPlayer();
            if (!player_) {
                throw std::runtime_error("no audio player");
            }
            // Holds a QPointer and not this, so a late report finds null once the page is gone.
            player_->onState = [self](RecordingPlayerState state) {
                if (self) {
                    self->onPlayerState(state);
                }
            };
        }
        // A tap on the voice that is playing stops it. While that voice is still loading, playing
        // is false and the tap starts the load again.
        if (playingVoice_ == voice.name && player_->state().playing) {
            player_->stop();
            playingVoice_.reset();
            render();
            co_return;
        }
        player_->stop();
        // Set before the load, so the button shows the stop mark at once and the check after the
        // wait has something to compare with.
        playingVoice_ = voice.name;
        render();
        devLog(QStringLiteral("Playing voice sample"), kTag,
               {.payload = {{QStringLiteral("voice"), voice.name}, {QStringLiteral("url"), *url}}});
        // Samples are public files: https only, never with the session.
        if (!isPlayableRecordingUrl(*url)) {
            throw std::runtime_error("refused sample address");
        }
        auto loading = player_->load(*url);
        co_await std::move(loading);
        // Another sample may have been tapped during the load. Tap Puck, then Kore: when Puck's
        // load ends playingVoice_ is "Kore", so Puck returns without playing.
        if (!self || playingVoice_ != voice.name) {
            co_return;
        }
        player_->play();
    } catch (...) {
        // A missing player, a refused address and a failed load all end here, and the user gets
        // one message for the three.
        devLog(QStringLiteral("Failed to play voice sample"), kTag,
               {.payload = {{QStringLiteral("error"), LogError::of(std::current_exception()).text}}});
        if (self) {
            playingVoice_.reset();
            render();
            AppNotificationOverlay::show(this, l10n().aiVoiceSettingsScreenSampleNotAvailable(display),
                                         {.isError = true});
        }
    }
}

// Only the end of a sample clears the mark. Other reports, such as a pause or loading, leave
// playingVoice_ as it is and just render.
void AIVoiceSettingsScreen::onPlayerState(RecordingPlayerState state) {
    if (state.processing == PlayerProcessing::completed) {
        playingVoice_.reset();
    }
    render();
}

void registerAIVoiceSettingsScreen() {
    // The page is made without a sample base, so it uses the build's host.
    bindRouteBuilder(QStringLiteral("/settings/ai-voice"),
                     [](const RouteState&) { return new AIVoiceSettingsScreen; });
}

} // namespace velquin
