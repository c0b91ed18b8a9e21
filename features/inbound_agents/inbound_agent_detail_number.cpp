// Assigning a phone number to the receptionist.

#include "features/inbound_agents/inbound_agent_detail_parts.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/models/velquin_capability.h"
#include "core/services/phone_number_service.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/settings/ai_model_options.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

namespace {

using inbound_agent_detail_parts::kTag;

} // namespace

// Gives the receptionist a phone number, from checking the account to storing the choice. It reads
// readiness, sends the user through setup when there is no capacity or no number, offers what
// assignableNumbers leaves in a sheet, and saves the whole record with the number chosen.
// Everything runs in one task, with the guard checked before the screen is used again, since setup
// and the sheet can stay open for long. saving_ is raised only for the final save, so giving up
// earlier leaves nothing to undo.
void InboundAgentDetailScreen::assignPhoneNumber() {
    ProviderContainer* c = container();
    if (!agent_ || !c) {
        return;
    }
    tasks().start([this, c, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Readiness is read fresh each time; holding it keeps it loaded while we wait.
        auto freshReadiness = [c]() -> QCoro::Task<WorkflowReadiness> {
            ProviderSubscription hold = c->listen(workflowReadinessProvider, nullptr, [](const auto&) {});
            // The old value is dropped before the future is taken, so the wait is for a new load;
            // otherwise a number added during setup could be missed.
            c->invalidate(workflowReadinessProvider);
            auto waiting = workflowReadinessProvider.future(*c);
            co_return co_await std::move(waiting);
        };
        try {
            WorkflowReadiness readiness = co_await freshReadiness();
            if (!guard) {
                co_return;
            }
            // The task doesn't look at how setup ended; it reads readiness again and stops without
            // a message if capacity is still zero. A user who gains capacity here but still has no
            // number goes on to the second setup below.
            if (readiness.didCapacity == 0) {
                auto setup =
                    openWorkflowSetup(this, c, VelquinCapability::aiReceptionist,
                                      QStringLiteral("/profile?tab=1"), WorkflowSetupReturnTo::opener);
                co_await std::move(setup);
                if (!guard) {
                    co_return;
                }
                readiness = co_await freshReadiness();
                if (!guard || readiness.didCapacity == 0) {
                    co_return;
                }
            }
            if (readiness.dids().empty()) {
                auto setup = openWorkflowSetup(this, c, VelquinCapability::aiReceptionist,
                                               QStringLiteral("/profile/select-number"),
                                               WorkflowSetupReturnTo::opener);
                co_await std::move(setup);
                if (!guard) {
                    co_return;
                }
                readiness = co_await freshReadiness();
                if (!guard || readiness.dids().empty()) {
                    co_return;
                }
            }
            std::vector<InboundAgent> agents;
            {
                // Loaded anew so that a number given to another receptionist a moment ago is seen;
                // the inner scope lets the subscription go once the list is in.
                ProviderSubscription hold = c->listen(inboundAgentsProvider, nullptr, [](const auto&) {});
                c->invalidate(inboundAgentsProvider);
                auto listing = inboundAgentsProvider.future(*c);
                agents = co_await std::move(listing);
            }
            if (!guard || !agent_) {
                co_return;
            }
            QStringList ready;
            for (const WorkflowNumber& n : readiness.dids()) {
                ready << n.phone;
            }
            const QStringList candidates = assignableNumbers(ready, agents, agent_->agentId);
            const AppLocalizations t = l10n();
            if (candidates.isEmpty()) {
                showMessage(t.workflowNumberAssigned(), false);
                co_return;
            }
            auto* list = new QWidget;
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            for (const QString& phone : candidates) {
                AppListTileParams p;
                p.icon = icon_glyphs::phone;
                p.title = PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(phone));
                // Parameters are set twice because the tap handler needs the row it belongs to:
                // closeAppModal gets that row, and phone as the sheet's result.
                auto* row = new AppListTile(p);
                row->setObjectName(QStringLiteral("inboundAgentDetail.number.") + phone);
                p.onTap = [row, phone] { closeAppModal(row, phone); };
                row->setParams(p);
                rows->addWidget(row);
            }
            auto picking = showAppBottomSheet<QString>(this, list,
                                                       {.title = t.inboundAgentTemplateClonePickerDidHint(),
                                                        .maxHeightFactor = 0.55,
                                                        .edgeToEdge = true});
            const std::optional<QString> chosen = co_await std::move(picking);
            // A sheet closed without a choice gives an empty value and ends here. Validation comes
            // before the save because the update sends the whole record, with edits made elsewhere
            // on the screen, and not just the number.
            if (!guard || !chosen || !agent_ || !validateBeforeSave(false)) {
                co_return;
            }
            saving_ = true;
            render();
            // agent_ keeps its old number until the service answers, so a failure has nothing to
            // roll back.
            const InboundAgent copy = agent_->copyWith({.didPhoneE164 = *chosen});
            const Json saved = co_await api->updateInboundAgent(copy.agentId, copy.toUpdateText());
            if (!guard) {
                co_return;
            }
            // The service's answer becomes the record. markPristine must follow it, so that it
            // works on the answer and not on the record before; old field errors go for the same
            // reason.
            agent_ = InboundAgent::fromJson(saved);
            saving_ = false;
            fieldErrors_.clear();
            markPristine();
            c->invalidate(inboundAgentProvider(copy.agentId));
            c->invalidate(inboundAgentsProvider);
            // Lookups by number are dropped as a whole family, since both the old number and the
            // new one can now give a different receptionist.
            c->invalidateFamily(inboundAgentByDIDProvider);
            render();
            showMessage(l10n().inboundAgentSavedSnack(), false);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
            if (guard) {
                invalidateAIModelOptionsOnRefusal(*c, failure);
                saving_ = false;
                render();
                showMessage(getPublicErrorMessage(failure, l10n()), true);
            }
        }
    });
}

} // namespace velquin
