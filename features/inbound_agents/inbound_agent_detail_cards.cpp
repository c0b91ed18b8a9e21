// The receptionist detail screen's enabled and preview cards, and turning the receptionist on or off.

#include "features/inbound_agents/inbound_agent_detail_parts.h"
#include "features/inbound_agents/inbound_agent_detail_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/models/velquin_capability.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

namespace {

using inbound_agent_detail_parts::kTag;

} // namespace

// Builds the cards that switch the receptionist on or off and offer a preview call, and carries
// out the switch itself. The enabled card needs agent_ to be set, since it reads the record
// straight away. A flip of its switch reaches toggleEnabled, which raises saving_, renders so that
// the switch loses its handler, and talks to the service in a task. Switching on saves the form,
// asks for a quote and waits for a confirmation before the service is told; switching off goes
// straight to the service. After each wait the task checks its guard before touching the screen.
QWidget* InboundAgentDetailScreen::buildEnabledCard() {
    const AppLocalizations t = l10n();
    const InboundAgent& a = *agent_;
    const bool hasNumber = agentHasNumber(a);
    QList<QWidget*> rows;

    AppListTileParams on;
    on.title = t.inboundAgentEnabledTitle();
    // The missing number is tested first, so a record with enabled true and no number still reads
    // as a draft, although its switch shows on.
    if (!hasNumber) {
        on.subtitle = t.inboundAgentDraftNoNumberSubtitle();
    } else if (a.enabled) {
        on.subtitle =
            t.inboundAgentEnabledOnSubtitle(PhoneNumberService::formatForDisplayLtr(a.didPhoneE164));
    } else {
        on.subtitle = t.inboundAgentEnabledOffSubtitle();
    }
    on.switchValue = a.enabled;
    // Without a number, or while a save is running, the switch gets no handler and a flip can't
    // reach toggleEnabled. The call is posted with a zero timer because toggleEnabled renders, and
    // the tile's own signal should have returned by then.
    if (hasNumber && !saving_) {
        on.onSwitchChanged = [this](bool value) {
            // The switch follows the record; it moves when the service agreed.
            QTimer::singleShot(0, this, [this, value] { toggleEnabled(value); });
        };
    }
    enabledRow_ = new AppListTile(on);
    enabledRow_->setObjectName(QStringLiteral("inboundAgentDetail.enabled"));
    rows << enabledRow_;

    if (!hasNumber) {
        auto* holder = new QWidget;
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(DesignTokens::kSpace12, DesignTokens::kSpace12, DesignTokens::kSpace12,
                              DesignTokens::kSpace12);
        h->addStretch(1);
        assign_ = new QPushButton(t.inboundAgentAssignPhoneNumber());
        assign_->setObjectName(QStringLiteral("inboundAgentDetail.assign"));
        assign_->setProperty("variant", QStringLiteral("outlined"));
        assign_->setEnabled(!saving_ && !testing_);
        connect(assign_, &QPushButton::clicked, this, [this] { assignPhoneNumber(); });
        h->addWidget(assign_);
        rows << holder;
    }

    AppListTileParams record;
    record.title = t.inboundAgentRecordCalls();
    // A record without a value here counts as recording: the switch shows on, and only a stored
    // false shows it off.
    record.switchValue = a.recordCalls.value_or(true);
    record.onSwitchChanged = [this](bool value) {
        QTimer::singleShot(0, this, [this, value] {
            if (agent_) {
                set(agent_->copyWith({.recordCalls = value}));
            }
        });
    };
    recordRow_ = new AppListTile(record);
    recordRow_->setObjectName(QStringLiteral("inboundAgentDetail.record"));
    rows << recordRow_;
    return AppCard::group(rows, DesignTokens::kSpace16);
}

// canPreview is read as the card is built, and test() asks it again on the press, so a button
// drawn before the state changed can't start a call.
QWidget* InboundAgentDetailScreen::buildPreviewCard() {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = AppTheme::lightTheme().text;
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                          DesignTokens::kSpace16);
    v->setSpacing(0);
    auto* title =
        new ElidedLabel(t.inboundAgentPreviewReadyTitle(), text.titleMedium, &AppColors::textPrimary);
    title->setMaxLines(0);
    v->addWidget(title);
    v->addSpacing(DesignTokens::kSpace4);
    auto* body =
        new ElidedLabel(t.inboundAgentPreviewReadyBody(), text.bodyMedium, &AppColors::textSecondary);
    body->setMaxLines(0);
    v->addWidget(body);
    v->addSpacing(DesignTokens::kSpace16);
    previewCardButton_ = new QPushButton(t.inboundAgentPreviewCall());
    previewCardButton_->setObjectName(QStringLiteral("inboundAgentDetail.previewCall"));
    previewCardButton_->setProperty("variant", QStringLiteral("filled"));
    previewCardButton_->setIcon(appIcon(icon_glyphs::phone, &AppColors::onTint));
    previewCardButton_->setIconSize(QSize(20, 20));
    previewCardButton_->setMinimumHeight(DesignTokens::kMinTapTarget);
    previewCardButton_->setEnabled(canPreview());
    connect(previewCardButton_, &QPushButton::clicked, this, [this] { test(); });
    v->addWidget(previewCardButton_);
    QWidget* card = AppCard::group({inner}, 0);
    card->setObjectName(QStringLiteral("inbound_agent.first_run_preview"));
    card->setAccessibleName(t.inboundAgentPreviewReadyTitle());
    return card;
}

void InboundAgentDetailScreen::toggleEnabled(bool on) {
    ProviderContainer* c = container();
    // A flip that can't be acted on still renders, so that the switch goes back to what the record
    // says instead of staying where the user put it.
    if (!agent_ || !c || saving_) {
        render();
        return;
    }
    // Only switching on is validated, with activating set; a receptionist with incomplete fields
    // can still be switched off. A failed check has already rendered and shown its message inside
    // validateBeforeSave.
    if (on && !validateBeforeSave(true)) {
        return;
    }
    // Raised before the task starts, so a second flip in the meantime ends at the check above.
    // Each way out of the task that still has a screen must lower it again, or the switch, Save
    // and Back stay disabled.
    saving_ = true;
    render();
    tasks().start([this, c, on, copy = *agent_,
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        const QString id = copy.agentId;
        // Once its work ends the switch takes the keyboard back, wherever
        // the rebuilds and the confirmation left it parked on the screen.
        const auto keyboardBackToSwitch = [this] {
            QPointer<InboundAgentDetailScreen> self(this);
            // Posted so that enabledRow_ is read after the caller's render, when it names the new
            // row and not the one replaced.
            QTimer::singleShot(0, this, [self] {
                if (!self || !self->enabledRow_)
                    return;
                QWidget* toggle = self->enabledRow_->toggle();
                if (!toggle || !toggle->isEnabled())
                    return;
                // The switch takes the focus only if it rests on the screen itself; a user who has
                // moved on to a field keeps their place.
                if (QApplication::focusWidget() == self.data())
                    toggle->setFocus(Qt::OtherFocusReason);
                // Switched on, a template-made receptionist's card moves from the page's
                // end to its top: the page follows the switch that has the keyboard, as
                // it follows Tab.
                if (QApplication::focusWidget() == toggle) {
                    // Pending layout requests are carried out now, because the scroll needs the
                    // row's new position and not the one before the rebuild.
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                    scrollFieldIntoView(self->enabledRow_);
                }
            });
        };
        try {
            if (on) {
                // Sent with enabled false, so the edits are stored before the quote is asked for,
                // without switching anything on. If the user then declines, the edits stay saved
                // and the receptionist is left off.
                const Json saved =
                    co_await api->updateInboundAgent(id, copy.copyWith({.enabled = false}).toUpdateText());
                if (!guard) {
                    co_return;
                }
                agent_ = InboundAgent::fromJson(saved);
                markPristine();
                render();
                const Json answer = co_await api->getReceptionistActivationQuote(id);
                if (!guard) {
                    co_return;
                }
                const ActivationQuote quote = readActivationQuote(answer);
                // When credits are needed, this attempt ends after the setup, whatever came of it:
                // saving_ is lowered and the user has to flip the switch again.
                if (quote.needsCredits) {
                    // The setup bar there leads back to this editor, where it can be switched on.
                    auto setup =
                        openWorkflowSetup(this, c, VelquinCapability::aiReceptionist,
                                          QStringLiteral("/profile?tab=1"), WorkflowSetupReturnTo::opener);
                    co_await std::move(setup);
                    if (guard) {
                        saving_ = false;
                        render();
                    }
                    co_return;
                }
                const AppLocalizations t = l10n();
                auto asking = showAppConfirmDialog(this, t.inboundAgentActivateTitle(),
                                                   t.workflowActivationQuote(quote.minimumCredits),
                                                   t.workflowActivateReceptionist());
                const bool confirmed = co_await std::move(asking);
                if (!guard) {
                    co_return;
                }
                if (!confirmed) {
                    saving_ = false;
                    render();
                    keyboardBackToSwitch();
                    co_return;
                }
            }
            co_await api->setInboundAgentEnabled(id, on);
            if (guard && agent_) {
                // Only the enabled flag is changed on the current record. Switching off sent no
                // edits, so markPristine is left out there.
                agent_ = agent_->copyWith({.enabled = on});
                if (on) {
                    markPristine();
                }
            }
            c->invalidate(inboundAgentsProvider);
            c->invalidate(inboundAgentProvider(id));
            c->invalidate(workflowReadinessProvider);
            if (guard) {
                saving_ = false;
                render();
                keyboardBackToSwitch();
            }
        } catch (...) {
            // A failure at any step lands here, from the first save to the final call. agent_
            // keeps the enabled value it had, so the render puts the switch back.
            const std::exception_ptr failure = std::current_exception();
            devError(QStringLiteral("Receptionist activation failed"), kTag, LogError::of(failure));
            if (guard) {
                saving_ = false;
                render();
                keyboardBackToSwitch();
                showApiErrorNotification(this, failure);
            }
        }
    });
}

} // namespace velquin
