#include "features/inbound_agents/inbound_agent_detail_screen.h"

#include "core/adaptive/media_data.h"
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/errors/error_utils.h"
#include "core/errors/owner_text_number_refusal.h"
#include "core/logging/dev_log.h"
#include "core/models/prepaid_refusal.h"
#include "core/models/velquin_capability.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_preview_recovery_panel.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "features/inbound_agents/sections/receptionist_sections_view.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/onboarding/first_run_telemetry.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/settings/ai_model_options.h"
#include "l10n/app_localizations.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("inbound_agent_detail_screen");
constexpr int kScrollMs = 220;
constexpr qreal kScrollTargetFraction = 0.2;
// From this width the header's test button carries its label.
constexpr int kLabelledTestWidth = 600;
} // namespace

InboundAgentDetailScreen::InboundAgentDetailScreen(InboundAgentDetailArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("screen.inboundAgentDetail"));
}

InboundAgentDetailScreen::~InboundAgentDetailScreen() {
    if (args_.routeEntry) {
        AppRouter::instance().setPopGuard(args_.routeEntry, nullptr);
    }
    sections_.clear();
}

const InboundAgent& InboundAgentDetailScreen::agent() const {
    static const InboundAgent none;
    return agent_ ? *agent_ : none;
}

void InboundAgentDetailScreen::set(InboundAgent agent) {
    // An edit inside the sections leaves the frame around them as it is: the
    // page is not laid out again for a keystroke, and only what shows the
    // record changes in place.
    const bool sameFrame = agent_ && enabledCard_ && save_ && agent.agentId == agent_->agentId &&
                           agent.enabled == agent_->enabled && agent.didPhoneE164 == agent_->didPhoneE164 &&
                           agent.recordCalls == agent_->recordCalls && agent.templateId == agent_->templateId;
    const AppLocalizations t = l10n();
    const bool sameTitle = agent_ && agentRowTitle(*agent_, t) == agentRowTitle(agent, t);
    if (!sameFrame) {
        agent_ = std::move(agent);
        render();
        return;
    }
    const InboundAgent before = std::exchange(*agent_, std::move(agent));
    if (sameTitle) {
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

void InboundAgentDetailScreen::clearFieldError(const QString& fieldId) {
    const auto before = fieldErrors_.size();
    std::erase_if(fieldErrors_, [&](const auto& entry) { return entry.first == fieldId; });
    if (fieldErrors_.size() != before) {
        render();
    }
}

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
    content_->addStretch(1);
    scroll_ = receptionistPageScroll(column_);
    page_->addWidget(scroll_, 1);

    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, [this] {
        if (isDirty() && !saving_ && !testing_) {
            save();
        }
    });
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { retryLoad(); });

    if (args_.routeEntry) {
        // Every pop (the back button, Escape, the mouse) meets the discard question.
        QPointer<InboundAgentDetailScreen> self(this);
        AppRouter::instance().setPopGuard(args_.routeEntry, [self] {
            if (!self || self->leaving_ || !self->isDirty()) {
                return true;
            }
            QTimer::singleShot(0, self, [self] {
                if (self && !self->leaving_) {
                    self->attemptLeave();
                }
            });
            return false;
        });
    }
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

void InboundAgentDetailScreen::onRecord(const AsyncValue<std::optional<InboundAgent>>& value) {
    record_ = value;
    // Later loads never replace the edited copy.
    if (!agent_ && value.hasData() && value.value->has_value()) {
        agent_ = **value.value;
        markPristine();
    }
    render();
}

void InboundAgentDetailScreen::renderHeader() {
    if (!page_) {
        return;
    }
    const AppLocalizations t = l10n();
    AppPageHeaderParams p;
    p.titleText = agent_ ? agentRowTitle(*agent_, t) : t.inboundAgentDetailTitle();
    // A name written the other way round from the page still starts at the page's leading edge.
    const std::optional<Qt::LayoutDirection> own = firstStrongDirection(p.titleText);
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
        if (!saving_ && !testing_) {
            remove.onPressed = [this] { confirmDelete(); };
        }
        p.overflowActions = {remove};
    } else {
        save_ = nullptr;
        test_ = nullptr;
    }
    auto* header = new AppPageHeader(p);
    replacePageHeader(page_, header_, header);
    header_ = header;
}

void InboundAgentDetailScreen::render() {
    if (!content_) {
        return;
    }
    const RebuildFocus::Pass keepFocus(focus_);
    const AppLocalizations t = l10n();
    renderHeader();
    for (QPointer<QWidget>* old : {&placeholder_, &errorPanel_, &enabledCard_, &notice_, &previewCard_}) {
        if (*old) {
            (*old)->hide();
            (*old)->deleteLater();
            *old = nullptr;
        }
    }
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
        if (record_.hasError()) {
            holder = new RecoveryErrorView(
                record_.error, [this] { retryLoad(); }, t.inboundAgentLoadError());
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
                notice_ = nullptr;
            }
            holder = new ReceptionistEditorSkeleton(notices, previewLabel, t.profileAiReceptionistChecking());
        }
        placeholder_ = holder;
        content_->insertWidget(0, holder);
        return;
    }

    if (record_.hasError()) {
        errorPanel_ = new RecoveryErrorView(
            record_.error, [this] { retryLoad(); }, t.inboundAgentLoadError());
        content_->insertWidget(0, errorPanel_);
    }
    ensureSections();
    sectionsArea_->show();
    if (!panel_) {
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
    const int sectionsAt = content_->indexOf(sectionsArea_);
    content_->insertWidget(usesTemplate && !agent_->enabled ? sectionsAt + 1 : sectionsAt, enabledCard_);
}

void InboundAgentDetailScreen::retranslate() {
    // The sections set their own texts again and keep their fields, so what
    // was typed, the focus and the open rows stay.
    render();
}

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

QWidget* InboundAgentDetailScreen::buildEnabledCard() {
    const AppLocalizations t = l10n();
    const InboundAgent& a = *agent_;
    const bool hasNumber = agentHasNumber(a);
    QList<QWidget*> rows;

    AppListTileParams on;
    on.title = t.inboundAgentEnabledTitle();
    if (!hasNumber) {
        on.subtitle = t.inboundAgentDraftNoNumberSubtitle();
    } else if (a.enabled) {
        on.subtitle =
            t.inboundAgentEnabledOnSubtitle(PhoneNumberService::formatForDisplayLtr(a.didPhoneE164));
    } else {
        on.subtitle = t.inboundAgentEnabledOffSubtitle();
    }
    on.switchValue = a.enabled;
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

void InboundAgentDetailScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // The test button's form follows the width.
    const bool wasWide = event->oldSize().width() >= kLabelledTestWidth;
    if (agent_ && wasWide != (event->size().width() >= kLabelledTestWidth)) {
        renderHeader();
    }
}

void InboundAgentDetailScreen::test() {
    ProviderContainer* c = container();
    if (!agent_ || !c || !canPreview() || !validateBeforeSave(false)) {
        return;
    }
    tasks().start([this, c, firstRun = args_.firstRun,
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = ensureMicrophonePermission(MicrophonePermissionContext::phoneCall);
        const bool allowed = co_await std::move(asking);
        if (!guard || !allowed || !agent_) {
            co_return;
        }
        testing_ = true;
        render();
        const InboundAgent copy = *agent_;
        const std::vector<VelquinCapability> capabilities{VelquinCapability::aiReceptionist};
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
            auto calling = voip->makeCall(QStringLiteral("inbound_agent_test"), options);
            co_await std::move(calling);
            if (firstRun) {
                // The engine may end a call that never started without raising.
                if (voip->state().status == VoIPCallStatus::disconnected) {
                    throw CallStateError(QStringLiteral("Receptionist preview did not start"));
                }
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
                showMessage(getPublicErrorMessage(failure, l10n()), true);
            }
        }
        if (guard) {
            testing_ = false;
            ++previewRuns_;
            render();
        }
    });
}

void InboundAgentDetailScreen::retryLoad() {
    if (ProviderContainer* c = container()) {
        c->invalidate(inboundAgentProvider(args_.agentId));
    }
}

void InboundAgentDetailScreen::showMessage(const QString& text, bool error) {
    AppNotificationOverlay::show(this, text, {.isError = error, .isSuccess = !error, .atBottom = true});
}

bool InboundAgentDetailScreen::validateBeforeSave(bool activating) {
    std::optional<std::vector<ProfileRegisteredNumber>> numbers;
    if (ProviderContainer* c = container()) {
        const AsyncValue<RegisteredNumbersData>& loaded = c->read(registeredNumbersProvider);
        if (loaded.value) {
            numbers = loaded.value->registeredNumbers;
        }
    }
    fieldErrors_ = collectAgentErrors(*agent_, l10n(), activating, numbers);
    render();
    if (fieldErrors_.empty()) {
        return true;
    }
    showMessage(fieldErrors_.front().second, true);
    const QString first = fieldErrors_.front().first;
    revealField(first);
    QTimer::singleShot(0, this, [this, first] { scrollToField(first); });
    return false;
}

void InboundAgentDetailScreen::revealField(const QString& fieldId) {
    // By the field's id: a closed row's section may not have made its fields yet.
    if (sectionsView_) {
        sectionsView_->reveal(setupSectionEditorId(setupSectionForField(fieldId)));
    }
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
            if (!guard) {
                co_return;
            }
        }
        calendarSuggestions_ = calendarSuggestionsFrom(lists[0], lists[1], lists[2]);
        if (agent_) {
            render();
        }
    });
}

void InboundAgentDetailScreen::scrollToField(const QString& fieldId) {
    QWidget* target = nullptr;
    for (auto& [id, section] : sections_) {
        if ((target = section->field(fieldId))) {
            break;
        }
    }
    if (!target || !target->isVisible()) {
        return;
    }
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int y = target->mapTo(scroll_->widget(), QPoint(0, 0)).y();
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

void InboundAgentDetailScreen::toggleEnabled(bool on) {
    ProviderContainer* c = container();
    if (!agent_ || !c || saving_) {
        render();
        return;
    }
    if (on && !validateBeforeSave(true)) {
        return;
    }
    saving_ = true;
    render();
    tasks().start([this, c, on, copy = *agent_,
                   api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        const QString id = copy.agentId;
        try {
            if (on) {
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
                    co_return;
                }
            }
            co_await api->setInboundAgentEnabled(id, on);
            if (guard && agent_) {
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
            }
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            devError(QStringLiteral("Receptionist activation failed"), kTag, LogError::of(failure));
            if (guard) {
                saving_ = false;
                render();
                showApiErrorNotification(this, failure);
            }
        }
    });
}

void InboundAgentDetailScreen::assignPhoneNumber() {
    ProviderContainer* c = container();
    if (!agent_ || !c) {
        return;
    }
    tasks().start([this, c, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Readiness is read fresh each time; holding it keeps it loaded while we wait.
        auto freshReadiness = [c]() -> QCoro::Task<WorkflowReadiness> {
            ProviderSubscription hold = c->listen(workflowReadinessProvider, nullptr, [](const auto&) {});
            c->invalidate(workflowReadinessProvider);
            auto waiting = workflowReadinessProvider.future(*c);
            co_return co_await std::move(waiting);
        };
        try {
            WorkflowReadiness readiness = co_await freshReadiness();
            if (!guard) {
                co_return;
            }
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
            if (!guard || !chosen || !agent_ || !validateBeforeSave(false)) {
                co_return;
            }
            saving_ = true;
            render();
            const InboundAgent copy = agent_->copyWith({.didPhoneE164 = *chosen});
            const Json saved = co_await api->updateInboundAgent(copy.agentId, copy.toUpdateText());
            if (!guard) {
                co_return;
            }
            agent_ = InboundAgent::fromJson(saved);
            saving_ = false;
            fieldErrors_.clear();
            markPristine();
            c->invalidate(inboundAgentProvider(copy.agentId));
            c->invalidate(inboundAgentsProvider);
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
