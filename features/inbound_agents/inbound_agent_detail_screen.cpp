/*
 * Keeps one receptionist's record as an edited copy and the page around it in step with that copy.
 * The loaded record arrives through onRecord, which fills agent_ only while it is empty; the
 * sections then change the copy through set(), and isDirty compares its JSON with the snapshot in
 * pristineJson_. render() builds the cards, notices and placeholders anew each time but keeps the
 * sections view and the recovery panel once made, so fields being typed in survive. It does
 * nothing until build() has made content_. A pop guard on the router entry turns leaving with
 * unsaved edits into the discard question.
 */
#include "features/inbound_agents/inbound_agent_detail_screen.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/models/prepaid_refusal.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/onboarding/first_run_telemetry.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

InboundAgentDetailScreen::InboundAgentDetailScreen(InboundAgentDetailArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("screen.inboundAgentDetail"));
}

InboundAgentDetailScreen::~InboundAgentDetailScreen() {
    // An entry of 0 means the screen stands in no route, and build() set no guard for it.
    if (args_.routeEntry) {
        AppRouter::instance().setPopGuard(args_.routeEntry, nullptr);
    }
    // The sections were made with this screen as their host, so they go first, while the record
    // and the other members they may read still exist.
    sections_.clear();
}

// Before the first load this gives a shared empty record, so callers have a valid reference but
// cannot tell it from a real one; hasAgent() does that. The reference points into agent_, so a
// later set() changes what it shows.
const InboundAgent& InboundAgentDetailScreen::agent() const {
    static const InboundAgent none;
    return agent_ ? *agent_ : none;
}

// Takes the whole new record and picks one of two ways to show it. A changed id, on/off state,
// number, recording switch or template goes through a full render, as the cards and their order
// depend on these. Changing the greeting from "Hello" to "Hello!" touches none of them and takes
// the short way.
void InboundAgentDetailScreen::set(InboundAgent agent) {
    // An edit inside the sections leaves the frame around them as it is: the
    // page is not laid out again for a keystroke, and only what shows the
    // record changes in place.
    const bool sameFrame = agent_ && enabledCard_ && save_ && agent.agentId == agent_->agentId &&
                           agent.enabled == agent_->enabled && agent.didPhoneE164 == agent_->didPhoneE164 &&
                           agent.recordCalls == agent_->recordCalls && agent.templateId == agent_->templateId;
    const AppLocalizations t = l10n();
    // Compared here because both ways below move the new record into agent_, after which the old
    // title can no longer be worked out.
    const bool sameTitle = agent_ && agentRowTitle(*agent_, t) == agentRowTitle(agent, t);
    if (!sameFrame) {
        agent_ = std::move(agent);
        render();
        return;
    }
    // The old record is kept so that updateShownSections can hand each section both states to
    // compare.
    const InboundAgent before = std::exchange(*agent_, std::move(agent));
    if (sameTitle) {
        // Typing a character makes the copy dirty and deleting it makes it clean again, so Save
        // has to follow each edit and not just the first.
        save_->setEnabled(!saving_ && !testing_ && isDirty());
    } else {
        renderHeader();
    }
    if (!sectionsView_) {
        ensureSections();
        return;
    }
    // Only the sections whose part of the record changed show it again.
    sectionsView_->refresh(*agent_);
    updateShownSections(&before);
}

std::optional<QString> InboundAgentDetailScreen::fieldError(const QString& fieldId) const {
    for (const auto& [id, message] : fieldErrors_) {
        if (id == fieldId) {
            return message;
        }
    }
    return std::nullopt;
}

// Renders only when an entry was really removed. A section can therefore call this on each
// keystroke without the cards being rebuilt when its field had no error.
void InboundAgentDetailScreen::clearFieldError(const QString& fieldId) {
    const auto before = fieldErrors_.size();
    std::erase_if(fieldErrors_, [&](const auto& entry) { return entry.first == fieldId; });
    if (fieldErrors_.size() != before) {
        render();
    }
}

// False until a record has loaded and its snapshot was taken. Comparing content instead of noting
// that an edit happened means "Hello!" changed back to "Hello" counts as clean.
bool InboundAgentDetailScreen::isDirty() const {
    return agent_ && pristineJson_ && agentComparableJson(*agent_) != *pristineJson_;
}

void InboundAgentDetailScreen::markPristine() {
    if (agent_) {
        pristineJson_ = agentComparableJson(*agent_);
    }
}

void InboundAgentDetailScreen::build() {
    loadCalendarSuggestions();
    page_ = new QVBoxLayout(this);
    page_->setContentsMargins(0, 0, 0, 0);
    page_->setSpacing(0);
    renderHeader();

    column_ = new QWidget;
    content_ = new QVBoxLayout(column_);
    content_->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                                 DesignTokens::kSpace24);
    content_->setSpacing(DesignTokens::kSpace16);
    sectionsArea_ = new QWidget;
    auto* sectionsLayout = new QVBoxLayout(sectionsArea_);
    sectionsLayout->setContentsMargins(0, 0, 0, 0);
    sectionsLayout->setSpacing(DesignTokens::kSpace16);
    content_->addWidget(sectionsArea_);
    // The stretch takes up the spare height below, so short content stays at the top of a tall
    // window.
    content_->addStretch(1);
    scroll_ = receptionistPageScroll(column_);
    page_->addWidget(scroll_, 1);

    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    // Limits the shortcut to times when the keyboard is somewhere inside this screen.
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        // The key does not pass through the Save button, so the conditions that disable the button
        // are checked again here.
        if (isDirty() && !saving_ && !testing_) {
            save();
        }
    });
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    // Refreshing loads the record again but leaves unsaved edits alone, since onRecord does not
    // replace an existing copy.
    connect(refreshKey, &QShortcut::activated, this, [this] { retryLoad(); });

    if (args_.routeEntry) {
        // Every pop (the back button, Escape, the mouse) meets the discard question.
        QPointer<InboundAgentDetailScreen> self(this);
        // The guard must answer at once: true lets the pop go on, false stops it. A clean screen,
        // one already leaving or one that is gone lets it through.
        AppRouter::instance().setPopGuard(args_.routeEntry, [self] {
            if (!self || self->leaving_ || !self->isDirty()) {
                return true;
            }
            // The question waits for the next turn of the event loop, so the pop being refused
            // here is finished before a dialog opens. The timer is tied to the screen and is
            // dropped with it.
            QTimer::singleShot(0, self, [self] {
                if (self && !self->leaving_) {
                    self->attemptLeave();
                }
            });
            return false;
        });
    }
    // The watches come after the layout because their callbacks render, and a render without
    // content_ returns without drawing.
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
        previewAvailable_ = a.isAvailable(QStringLiteral("receptionist_preview"));
        receptionistAvailable_ = a.isAvailable(QStringLiteral("receptionist"));
        render();
    });
    // The owner-number check before a save needs the user's numbers loaded,
    // also while the after-the-call row is closed and its section not made.
    watch(registeredNumbersProvider, [](const AsyncValue<RegisteredNumbersData>&) {});
    watch(inboundAgentProvider(args_.agentId),
          [this](const AsyncValue<std::optional<InboundAgent>>& value) { onRecord(value); });
}

// record_ takes each new state, errors included, while agent_ takes just the first record. A load
// that succeeds without a record leaves agent_ empty, which render() shows as not found.
void InboundAgentDetailScreen::onRecord(const AsyncValue<std::optional<InboundAgent>>& value) {
    record_ = value;
    // Later loads never replace the edited copy.
    if (!agent_ && value.hasData() && value.value->has_value()) {
        agent_ = **value.value;
        markPristine();
    }
    render();
}

void InboundAgentDetailScreen::render() {
    if (!content_) {
        return;
    }
    // Made before any old row is taken down and alive until the function returns, so it spans both
    // the old rows and the new ones.
    const RebuildFocus::Pass keepFocus(focus_);
    const AppLocalizations t = l10n();
    renderHeader();
    // A render can be started by a control inside one of these cards, such as the on/off switch,
    // so deleting at once could destroy the sender of the running signal. Hiding takes the card
    // off the page until the deferred delete runs.
    for (QPointer<QWidget>* old : {&placeholder_, &errorPanel_, &enabledCard_, &notice_, &previewCard_}) {
        if (*old) {
            (*old)->hide();
            (*old)->deleteLater();
            *old = nullptr;
        }
    }
    // These point into the cards just given up. Left as they were, the accessors would hand out
    // dead rows, and a receptionist that has gained a number would still seem to have an assign
    // button.
    enabledRow_ = nullptr;
    recordRow_ = nullptr;
    assign_ = nullptr;
    previewCardButton_ = nullptr;
    if (!previewAvailable_ || !receptionistAvailable_) {
        notice_ = new jobs::PrepaidNotice(t.prepaidServiceUnavailable());
        notice_->setObjectName(QStringLiteral("inboundAgentDetail.unavailable"));
        content_->insertWidget(0, notice_);
    }

    if (!agent_) {
        sectionsArea_->hide();
        QWidget* holder = nullptr;
        // The error is tested before the data; what is left after both is a load still running,
        // shown as the outline.
        if (record_.hasError()) {
            holder = new RecoveryErrorView(
                record_.error, [this] { retryLoad(); }, &AppLocalizations::inboundAgentLoadError);
        } else if (record_.hasData()) {
            auto* missing = new ElidedLabel(t.inboundAgentNotFound(), AppTheme::lightTheme().text.bodyLarge,
                                            &AppColors::textSecondary);
            missing->setMaxLines(0);
            holder = missing;
        } else {
            std::optional<QString> previewLabel;
            if (args_.firstRun || args_.preview) {
                previewLabel = t.inboundAgentPreviewCall();
            }
            // The notice stands above the outline as it is.
            QList<QWidget*> notices;
            if (notice_) {
                content_->removeWidget(notice_);
                notices << notice_;
                // The skeleton takes the notice over and it goes with placeholder_ on the next
                // render. unavailableNotice() is therefore null while the outline shows.
                notice_ = nullptr;
            }
            holder = new ReceptionistEditorSkeleton(notices, previewLabel, t.profileAiReceptionistChecking());
        }
        placeholder_ = holder;
        content_->insertWidget(0, holder);
        return;
    }

    // A reload that failed after the record was loaded: the error stands at the top and the edited
    // copy stays usable below it.
    if (record_.hasError()) {
        errorPanel_ = new RecoveryErrorView(
            record_.error, [this] { retryLoad(); }, &AppLocalizations::inboundAgentLoadError);
        content_->insertWidget(0, errorPanel_);
    }
    ensureSections();
    sectionsArea_->show();
    if (!panel_) {
        // The callback holds the tokens themselves and not the screen, so it does not depend on
        // the screen when it runs later. Without a container it reports no user.
        std::shared_ptr<AuthTokens> tokens = container() ? container()->read(authTokensProvider) : nullptr;
        panel_ = new ReceptionistPreviewRecoveryPanel(
            &receptionistPreviewRecoveryStore(),
            [tokens]() -> QCoro::Task<std::optional<QString>> {
                if (!tokens) {
                    co_return std::nullopt;
                }
                co_return co_await tokens->getUserId();
            },
            agent_->agentId);
        content_->insertWidget(content_->indexOf(sectionsArea_) + 1, panel_);
    }
    panel_->setArguments(agent_->agentId, previewRuns_);
    if (args_.firstRun || args_.preview) {
        previewCard_ = buildPreviewCard();
        content_->insertWidget(content_->indexOf(sectionsArea_), previewCard_);
    }
    enabledCard_ = buildEnabledCard();
    // The on/off card leads once a template-made receptionist answers calls, and closes its draft.
    const bool usesTemplate = agent_->templateId && !agent_->templateId->isEmpty();
    // Read after the preview card went in, so the shift is counted. With the preview card at 0 and
    // the sections at 1, inserting at 1 puts the on/off card between them; inserting at 2 puts it
    // after the sections and ahead of the recovery panel.
    const int sectionsAt = content_->indexOf(sectionsArea_);
    content_->insertWidget(usesTemplate && !agent_->enabled ? sectionsAt + 1 : sectionsAt, enabledCard_);
}

void InboundAgentDetailScreen::retranslate() {
    // The sections set their own texts again and keep their fields, so what
    // was typed, the focus and the open rows stay.
    render();
}

// Needs agent_ to be set. The view and its sections are made on the first call; later calls only
// pass the current record on. An id without a factory, or whose factory returns nothing, gets no
// section.
void InboundAgentDetailScreen::ensureSections() {
    if (!sectionsView_) {
        // A template-made receptionist gets the guided rows; the choice holds for the screen's life.
        const bool usesTemplate = agent_->templateId && !agent_->templateId->isEmpty();
        sectionsView_ = new ReceptionistSectionsView(usesTemplate);
        sectionsView_->setOnShown([this] {
            if (agent_) {
                updateShownSections();
            }
        });
        sectionsArea_->layout()->addWidget(sectionsView_);
        for (const QString& id : inboundAgentSectionIds()) {
            if (const InboundAgentSectionFactory* make = inboundAgentSectionFactory(id)) {
                if (std::unique_ptr<InboundAgentSection> section = (*make)(*this)) {
                    sectionsView_->addSection(id, section->widget());
                    sections_.emplace_back(id, std::move(section));
                }
            }
        }
    }
    sectionsView_->refresh(*agent_);
    updateShownSections();
}

void InboundAgentDetailScreen::updateShownSections(const InboundAgent* before) {
    // A section in a closed row waits: it makes its fields, or catches up, when the row opens.
    for (auto& [id, section] : sections_) {
        if (sectionsView_->isShowing(id)) {
            // A section shown for the first time has no earlier state to compare with, so it gets
            // the full update even when this call comes from an edit.
            const bool first = !sectionsMade_.contains(id);
            if (before && !first) {
                section->edited(*before, *agent_);
            } else {
                section->update(*agent_);
            }
            if (first) {
                sectionsMade_.insert(id);
                if (sectionsView_->isGuided()) {
                    sectionsView_->followRow(id);
                }
            }
        }
    }
}

// Returns without a result: the new load reaches the screen through the watch on the same
// provider, which calls onRecord.
void InboundAgentDetailScreen::retryLoad() {
    if (ProviderContainer* c = container()) {
        c->invalidate(inboundAgentProvider(args_.agentId));
    }
}

void InboundAgentDetailScreen::showMessage(const QString& text, bool error) {
    AppNotificationOverlay::show(this, text, {.isError = error, .isSuccess = !error, .atBottom = true});
}

void InboundAgentDetailScreen::loadCalendarSuggestions() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    tasks().start([this, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        // One after the other; a failed request counts as no calendars.
        Json lists[3];
        for (int i = 0; i < 3; ++i) {
            try {
                auto asking = i == 0   ? api->getCalendars(guard.token())
                              : i == 1 ? api->listGoogleCalendars(guard.token())
                                       : api->listOutlookCalendars(guard.token());
                lists[i] = co_await std::move(asking);
            } catch (...) {
                lists[i] = nullptr;
            }
            // The screen may have gone while the request ran, so its members are not touched
            // before this check. The lists belong to the coroutine and can be written either way.
            if (!guard) {
                co_return;
            }
        }
        calendarSuggestions_ = calendarSuggestionsFrom(lists[0], lists[1], lists[2]);
        // Without a record there are no sections to show the suggestions in; they are kept and the
        // render after the load brings them in.
        if (agent_) {
            render();
        }
    });
}

} // namespace velquin
