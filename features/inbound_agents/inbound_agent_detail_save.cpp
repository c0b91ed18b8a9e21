// The receptionist detail screen's checks, save, leaving and deletion.

#include "features/inbound_agents/inbound_agent_detail_parts.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"

#include "core/adaptive/media_data.h"
#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/owner_text_number_refusal.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/navigation/external_links.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/root_frame.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/settings/ai_model_options.h"
#include "l10n/app_localizations.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <utility>

namespace velquin {

namespace {

using inbound_agent_detail_parts::kTag;

// Checks the form, saves it, leaves the screen and deletes the receptionist. validateBeforeSave is
// the common gate for saving, testing, assigning a number and switching on; it fills fieldErrors_
// and leads the user to the first problem. save() and confirmDelete() run their requests in tasks,
// refresh what other screens hold, and on success end in leaveScreen, which attemptLeave also uses
// once unsaved edits are given up. saving_ blocks a second save and leaving, and leaving_ blocks a
// second departure.
constexpr int kScrollMs = 220;
// Share of the viewport's height left above a field that is scrolled to.
constexpr qreal kScrollTargetFraction = 0.2;

} // namespace

// Needs agent_ to be set; the callers check it first. numbers stays empty when the registered
// numbers aren't loaded, which is not the same as a loaded list with none in it.
bool InboundAgentDetailScreen::validateBeforeSave(bool activating) {
    std::optional<std::vector<ProfileRegisteredNumber>> numbers;
    if (ProviderContainer* c = container()) {
        const AsyncValue<RegisteredNumbersData>& loaded = c->read(registeredNumbersProvider);
        if (loaded.value) {
            numbers = loaded.value->registeredNumbers;
        }
    }
    // The whole list is replaced, so errors already put right disappear on this render even when
    // the check passes. With two errors both are kept, but only the first gives the message and
    // the place to scroll to.
    fieldErrors_ = collectAgentErrors(*agent_, l10n(), activating, numbers);
    render();
    if (fieldErrors_.empty()) {
        return true;
    }
    showMessage(fieldErrors_.front().second, true);
    const QString first = fieldErrors_.front().first;
    revealField(first);
    // Posted, because the section just revealed may have to make and lay out its fields before a
    // position can be measured.
    QTimer::singleShot(0, this, [this, first] { scrollToField(first); });
    return false;
}

void InboundAgentDetailScreen::revealField(const QString& fieldId) {
    // By the field's id: a closed row's section may not have made its fields yet.
    if (sectionsView_) {
        sectionsView_->reveal(setupSectionEditorId(setupSectionForField(fieldId)));
    }
}

void InboundAgentDetailScreen::scrollToField(const QString& fieldId) {
    QWidget* target = nullptr;
    for (auto& [id, section] : sections_) {
        if ((target = section->field(fieldId))) {
            break;
        }
    }
    // An unknown field, or one that is still hidden, has no place to scroll to, so the request is
    // dropped.
    if (!target || !target->isVisible()) {
        return;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int y = target->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    // A field at y 1000 in a viewport 600 high gives 1000 - 120 = 880. One at y 50 gives -70,
    // which the clamp raises to the bar's minimum.
    const int goal = std::clamp(y - static_cast<int>(scroll_->viewport()->height() * kScrollTargetFraction),
                                bar->minimum(), bar->maximum());
    if (MediaData::of(this).disableAnimations) {
        // Reduced motion: straight there.
        bar->setValue(goal);
        return;
    }
    auto* motion = new QPropertyAnimation(bar, "value", this);
    motion->setDuration(kScrollMs);
    motion->setEasingCurve(QEasingCurve::OutCubic);
    motion->setEndValue(goal);
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void InboundAgentDetailScreen::save() {
    ProviderContainer* c = container();
    if (!agent_ || !c || saving_ || !validateBeforeSave(false)) {
        return;
    }
    saving_ = true;
    render();
    // The service client's entry lives as long as the container.
    tasks().start([this, c, life = c->elementFor(apiClientProvider).lifeToken(), copy = *agent_,
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Kept for later so that the life check below comes first for a success and a failure
        // alike.
        std::exception_ptr failure;
        try {
            co_await api->updateInboundAgent(copy.agentId, copy.toUpdateText());
        } catch (...) {
            failure = std::current_exception();
        }
        if (life.expired()) {
            // Signed out or shut down while the save was under way: nothing left to refresh.
            co_return;
        }
        if (!failure) {
            // Done before the guard is asked: the service has the change, so the list must show it
            // even if this screen has closed.
            c->invalidate(inboundAgentProvider(copy.agentId));
            c->invalidate(inboundAgentsProvider);
            c->invalidateFamily(inboundAgentByDIDProvider);
            if (!guard) {
                co_return;
            }
            saving_ = false;
            markPristine();
            showMessage(l10n().inboundAgentSavedSnack(), false);
            leaveScreen();
            co_return;
        }
        devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
        if (!guard) {
            co_return;
        }
        invalidateAIModelOptionsOnRefusal(*c, failure);
        if (isOwnerTextNumberRefusal(failure)) {
            // The service refused a number the local check let through, so the loaded list is
            // dropped and a later check can work on a new one. The old smsPhone error is erased
            // first, so the field carries one message and not two.
            c->invalidate(registeredNumbersProvider);
            std::erase_if(fieldErrors_, [](const auto& e) { return e.first == QLatin1String("smsPhone"); });
            fieldErrors_.emplace_back(QStringLiteral("smsPhone"),
                                      l10n().inboundAgentOutcomeSmsPhoneNotVerified());
            revealField(QStringLiteral("smsPhone"));
        }
        saving_ = false;
        render();
        showMessage(getPublicErrorMessage(failure, l10n()), true);
    });
}

void InboundAgentDetailScreen::attemptLeave() {
    if (saving_ || leaving_) {
        return;
    }
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        if (isDirty()) {
            const AppLocalizations t = l10n();
            auto asking =
                showAppConfirmDialog(this, t.inboundAgentDiscardTitle(), t.inboundAgentDiscardBody(),
                                     t.commonDiscard(), true, t.inboundAgentDiscardKeepEditing());
            const bool discard = co_await std::move(asking);
            if (!guard || !discard) {
                co_return;
            }
        }
        leaveScreen();
    });
}

void InboundAgentDetailScreen::leaveScreen() {
    leaving_ = true;
    QPointer<InboundAgentDetailScreen> self(this);
    // Navigation is posted so that the calling task can finish before the screen is taken away.
    // leaving_ is already up, so another press on Back in that gap does nothing.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            BackNavigation::popOrGo(self, QStringLiteral("/inbound-agents"));
        }
    });
}

void InboundAgentDetailScreen::confirmDelete() {
    ProviderContainer* c = container();
    if (!agent_ || !c) {
        return;
    }
    const bool hasNumber = agentHasNumber(*agent_);
    tasks().start([this, c, hasNumber,
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        const AppLocalizations t = l10n();
        auto asking =
            showAppConfirmDialog(this, t.inboundAgentDeleteTitle(),
                                 hasNumber ? t.inboundAgentDeleteBody() : t.inboundAgentDeleteBodyNoNumber(),
                                 t.inboundAgentDelete(), true);
        const bool confirmed = co_await std::move(asking);
        if (!guard || !confirmed) {
            co_return;
        }
        std::exception_ptr failure;
        try {
            co_await api->deleteInboundAgent(args_.agentId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            c->invalidate(inboundAgentsProvider);
            c->invalidateFamily(inboundAgentByDIDProvider);
            if (guard) {
                // Goes straight to leaveScreen and not through attemptLeave, so unsaved edits to a
                // deleted receptionist don't raise the discard question.
                leaveScreen();
            }
            co_return;
        }
        devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
        if (guard) {
            showMessage(getPublicErrorMessage(failure, l10n()), true);
        }
    });
}

} // namespace velquin
