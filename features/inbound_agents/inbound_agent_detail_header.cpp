// The receptionist detail screen's header and its test call.

#include "features/inbound_agents/inbound_agent_detail_parts.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"

#include "core/api/api_client.h"
#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/models/velquin_capability.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/phone/phone_keypad_request.h"
#include "features/settings/ai_model_options.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

namespace {

using inbound_agent_detail_parts::kTag;

// From this width the header's test button carries its label.
constexpr int kLabelledTestWidth = 600;

} // namespace

// Draws the page's header and runs the test call started from it or from the preview card.
// renderHeader makes a new header each time and swaps it in, so button state follows saving_,
// testing_ and isDirty at the last render. resizeEvent asks for a new one when the width crosses
// the point where the test button changes form. test() checks the record, gets microphone
// permission, saves, and then places the call; testing_ is up from the permission until the
// attempt ends, and keeps Save and Delete from starting.
void InboundAgentDetailScreen::renderHeader() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    AppPageHeaderParams p;
    p.titleText = agent_ ? agentRowTitle(*agent_, t) : t.inboundAgentDetailTitle();
    // A name written the other way round from the page still starts at the page's leading edge.
    const std::optional<Qt::LayoutDirection> own = firstStrongDirection(p.titleText);
    // For example, an Arabic name on a left-to-right page gives RightToLeft here, so the title
    // gets its own label aligned left. AlignAbsolute keeps Qt from mirroring that side. A title
    // with no direction found, or with the page's own, uses the plain text.
    if (own && *own != layoutDirection()) {
        auto* title =
            new ElidedLabel(p.titleText, AppTheme::lightTheme().text.titleLarge, &AppColors::textPrimary);
        title->setHeading(true);
        title->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                            (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        p.title = title;
    }
    p.leading = new AppBackButton({.onPressed = [this] { attemptLeave(); }, .enabled = !saving_});
    if (agent_) {
        save_ = new QPushButton(t.commonSave());
        save_->setObjectName(QStringLiteral("inboundAgentDetail.save"));
        save_->setProperty("variant", QStringLiteral("filled"));
        save_->setEnabled(!saving_ && !testing_ && isDirty());
        connect(save_, &QPushButton::clicked, this, [this] { save(); });
        // At 600 pixels the button has its label, at 599 only the phone glyph. The glyph needs the
        // icon font, and since it says nothing to a screen reader the accessible name is set as
        // well.
        const bool wide = width() >= kLabelledTestWidth;
        test_ = new QPushButton(wide ? t.inboundAgentTest() : QString());
        test_->setObjectName(QStringLiteral("inboundAgentDetail.test"));
        test_->setProperty("variant", QStringLiteral("outlined"));
        if (wide) {
            test_->setToolTip(t.inboundAgentTestTooltip());
        } else {
            QFont icons(icon_glyphs::ensureIconFontLoaded());
            icons.setPixelSize(20);
            test_->setFont(icons);
            test_->setText(icon_glyphs::glyph(icon_glyphs::phone));
            test_->setToolTip(t.inboundAgentTest());
            test_->setAccessibleName(t.inboundAgentTest());
        }
        test_->setEnabled(canPreview());
        connect(test_, &QPushButton::clicked, this, [this] { test(); });
        p.actions = {test_, save_};
        AppHeaderAction remove{t.inboundAgentDelete(), icon_glyphs::deleteBin, nullptr, true};
        // Without onPressed the entry has nothing to run, so a deletion can't begin in the middle
        // of a save or a test call.
        if (!saving_ && !testing_) {
            remove.onPressed = [this] { confirmDelete(); };
        }
        p.overflowActions = {remove};
    } else {
        // Cleared because the old buttons belong to the header about to be replaced; other code
        // must not reach them through these pointers.
        save_ = nullptr;
        test_ = nullptr;
    }
    auto* header = new AppPageHeader(p);
    replacePageHeader(page_, header_, header);
    header_ = header;
}

void InboundAgentDetailScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // The test button's form follows the width.
    const bool wasWide = event->oldSize().width() >= kLabelledTestWidth;
    // Only a crossing matters: 590 to 620 makes a new header, 620 to 700 doesn't. A first resize
    // with an invalid old size of -1 counts as narrow.
    if (agent_ && wasWide != (event->size().width() >= kLabelledTestWidth)) {
        renderHeader();
    }
}

void InboundAgentDetailScreen::test() {
    ProviderContainer* c = container();
    if (!agent_ || !c || !canPreview() || !validateBeforeSave(false)) {
        return;
    }
    // firstRun and window are copied in, because they are needed after the screen may be gone. The
    // QPointer turns null if the window goes too.
    tasks().start([this, c, firstRun = args_.firstRun, window = QPointer<QWidget>(window()),
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = ensureMicrophonePermission(MicrophonePermissionContext::phoneCall);
        const bool allowed = co_await std::move(asking);
        // agent_ may have changed or gone during the permission request. testing_ is raised after
        // it, so a refusal leaves nothing to undo.
        if (!guard || !allowed || !agent_) {
            co_return;
        }
        testing_ = true;
        render();
        // Taken after the permission, so the save carries edits made up to that point; the call
        // below passes only the id, not the edits.
        const InboundAgent copy = *agent_;
        const std::vector<VelquinCapability> capabilities{VelquinCapability::aiReceptionist};
        // Past the save, a failure is the call's: it reads as the keypad's does.
        bool calling = false;
        try {
            co_await api->updateInboundAgent(copy.agentId, copy.toUpdateText());
            c->invalidate(inboundAgentProvider(copy.agentId));
            c->invalidate(inboundAgentsProvider);
            if (!guard) {
                co_return;
            }
            markPristine();
            MakeCallOptions options;
            options.inboundAgentId = copy.agentId;
            if (firstRun) {
                options.postCallHandoff = FirstResultHandoff::aiReceptionist;
            }
            options.surfaceStartupErrors = true;
            std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(*c);
            // Set just before the call, so it splits the failures: a refused save gives the
            // service's public message, a failed call the call-start message.
            calling = true;
            auto placing = voip->makeCall(QStringLiteral("inbound_agent_test"), options);
            co_await std::move(placing);
            if (firstRun) {
                FirstRunTelemetry::record(FirstRunEvent::firstResultStarted,
                                          VelquinCapability::aiReceptionist, capabilities);
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
            if (guard) {
                invalidateAIModelOptionsOnRefusal(*c, failure);
            }
            if (firstRun) {
                FirstRunTelemetry::record(FirstRunEvent::firstResultFailed, VelquinCapability::aiReceptionist,
                                          capabilities);
            }
            // The calling engine's refusal reporter shows prepaid refusals.
            if (guard && callStartErrorNeedsOwnMessage(failure)) {
                showMessage(calling ? l10n().workflowCallStartFailed()
                                    : getPublicErrorMessage(failure, l10n()),
                            true);
            } else if (calling && window && callStartErrorNeedsOwnMessage(failure)) {
                // The screen went while the call started: the window still says so.
                showCallStartFailure(window);
            }
        }
        // Reached after success and failure alike. previewRuns_ therefore counts attempts that got
        // as far as the save, failed ones included, and not completed calls.
        if (guard) {
            testing_ = false;
            ++previewRuns_;
            render();
        }
    });
}

} // namespace velquin
