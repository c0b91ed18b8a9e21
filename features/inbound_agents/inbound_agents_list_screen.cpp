/*
 * Lists the user's receptionists with a switch on each row, and offers adding one from a template.
 * build() makes the lasting frame and watches service availability and the agent list; a change in
 * either runs render(), which replaces the whole body. Switching a row off calls the service
 * directly, while switching it on opens the editor. rowStates_ carries the unconfirmed switch
 * values from one rebuild to the next. Refreshing only invalidates the provider, and the new list
 * comes back through the watch.
 */
#include "features/inbound_agents/inbound_agents_list_screen.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_messages.h"
#include "core/logging/dev_log.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "features/inbound_agents/inbound_agent_list_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/receptionist_page.h"
#include "features/inbound_agents/receptionist_skeletons.h"
#include "l10n/app_localizations.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace velquin {

namespace {
const QString kTag = QStringLiteral("inbound_agents_list_screen");
// Room under the last row for the floating add button.
constexpr int kAddButtonRoom = 68;
} // namespace

InboundAgentsListScreen::InboundAgentsListScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("screen.inboundAgents"));
}

// Looks only in the current body, so rows of a replaced body that still await deletion are not
// returned. Empty before the first render().
QList<AppListTile*> InboundAgentsListScreen::rows() const {
    return body_ ? body_->findChildren<AppListTile*>() : QList<AppListTile*>();
}

// render() needs bodyHost_ and add_, so both are made before the watches and the closing
// retranslate() that call it.
void InboundAgentsListScreen::build() {
    page_ = new QVBoxLayout(this);
    page_->setContentsMargins(0, 0, 0, 0);
    page_->setSpacing(0);
    buildHeader();

    auto* column = new QWidget;
    bodyHost_ = new QVBoxLayout(column);
    bodyHost_->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16, 0);
    bodyHost_->setSpacing(0);
    // The stretch stays last, because render() inserts each body at index 0; it keeps short
    // content at the top.
    bodyHost_->addStretch(1);
    scroll_ = receptionistPageScroll(column);
    page_->addWidget(scroll_, 1);

    // A child of the screen and not of the scrolled column, so it stays in place while the rows
    // move. Its label is empty until retranslate() sets it.
    add_ = new ExtendedFab(
        icon_glyphs::plus, QString(), [this] { openTemplates(); }, this);
    add_->setObjectName(QStringLiteral("inboundAgents.add"));
    add_->hide();

    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { reload(); });

    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
        available_ = a.isAvailable(QStringLiteral("receptionist"));
        render();
    });
    // The whole AsyncValue is kept, not just the list, so that render() can tell a first load or
    // failure from one that still has rows to show.
    watch(inboundAgentsProvider, [this](const AsyncValue<std::vector<InboundAgent>>& v) {
        agents_ = v;
        render();
    });
    retranslate();
}

void InboundAgentsListScreen::buildHeader() {
    const AppLocalizations t = l10n();
    AppPageHeaderParams p;
    p.titleText = t.inboundAgentsTitle();
    p.leading = new AppBackButton({.fallbackLocation = QStringLiteral("/build/ai_receptionist")});
    p.overflowActions = {
        {t.inboundAgentsManageRecordingOptOuts(), 0,
         [] { AppRouter::instance().push(QStringLiteral("/inbound-agents/recording-optouts")); }},
        {t.inboundAgentsManageMcpServers(), 0,
         [] { AppRouter::instance().push(QStringLiteral("/settings/integrations")); }},
    };
    auto* header = new AppPageHeader(p);
    // header_ must still point to the old header here; it is updated only after the swap.
    replacePageHeader(page_, header_, header);
    header_ = header;
}

void InboundAgentsListScreen::retranslate() {
    // Without a page there is nothing to translate yet; build() calls this again at its end.
    if (!page_) {
        return;
    }
    buildHeader();
    const AppLocalizations t = l10n();
    add_->setLabel(t.inboundAgentsAddFromTemplate());
    render();
}

void InboundAgentsListScreen::reload() {
    if (ProviderContainer* c = container()) {
        c->invalidate(inboundAgentsProvider);
    }
}

// False during a first load, after a failure without data, and for an empty list, whose empty
// state has an add button of its own. It stays true during a reload that keeps the old list.
bool InboundAgentsListScreen::showAdd() const {
    return available_ && agents_.value && !agents_.value->empty();
}

void InboundAgentsListScreen::openTemplates() {
    AppRouter::instance().push(QStringLiteral("/inbound-agent-templates"));
}

void InboundAgentsListScreen::render() {
    if (!bodyHost_) {
        return;
    }
    // A switch flipped from the keyboard is built anew with its row: the
    // keyboard goes to the new row's switch (once it may be operated again).
    const RebuildFocus::Pass keepFocus(focus_);
    const AppLocalizations t = l10n();
    auto* area = new QWidget;
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(DesignTokens::kSpace16);
    // The skeleton and the error view appear only when there is no list to show, so a reload or a
    // failed one that still holds a value leaves the rows in place.
    const bool firstLoad = agents_.isLoading() && !agents_.value;
    if (firstLoad) {
        auto* skeleton = new ReceptionistRowsSkeleton(4);
        skeleton->setAccessibleName(t.profileAiReceptionistChecking());
        layout->addWidget(skeleton);
    } else if (agents_.hasError() && !agents_.value) {
        layout->addWidget(new RecoveryErrorView(
            agents_.error, [this] { reload(); }, &AppLocalizations::inboundAgentsLoadError));
    } else if (agents_.value && agents_.value->empty()) {
        EmptyStateParams empty;
        empty.title = t.inboundAgentsEmptyHeadline();
        if (available_) {
            empty.message = t.inboundAgentsEmptyBody();
            empty.actionLabel = t.inboundAgentsAddFromTemplate();
            empty.actionIcon = icon_glyphs::plus;
            empty.onAction = [this] { openTemplates(); };
        } else {
            empty.message = t.prepaidServiceUnavailable();
        }
        layout->addWidget(new EmptyState(empty));
    } else if (agents_.value) {
        QList<QWidget*> tiles;
        // Filled only from the agents in the list, so the state of a receptionist that is gone is
        // dropped when this replaces rowStates_.
        QHash<QString, RowState> kept;
        for (const InboundAgent& agent : *agents_.value) {
            RowState state = rowStates_.value(agent.agentId);
            // A new record from the service shows its own value.
            if (!state.busy && state.shown && *state.shown != agent) {
                // After a successful switch-off the pending value false stays until a differing
                // record arrives; from then on the record's own flag is shown. While the request
                // runs the pending value is kept.
                state.pendingEnabled.reset();
            }
            state.shown = agent;
            kept.insert(agent.agentId, state);

            AppListTileParams p;
            p.title = agentRowTitle(agent, t);
            p.subtitle = agentRowSubtitle(agent, t);
            p.switchValue = state.pendingEnabled.value_or(agent.enabled);
            // Without a handler while busy, a second request for the same row cannot start before
            // the first has ended.
            if (agentHasNumber(agent) && !state.busy) {
                // The agent is captured by value, since a reload replaces the list it came from.
                p.onSwitchChanged = [this, agent](bool on) { onSwitchChanged(agent, on); };
            }
            const QString location = agentLocation(agent.agentId);
            p.onTap = [location] { AppRouter::instance().push(location); };
            auto* tile = new AppListTile(p);
            tile->setObjectName(QStringLiteral("inboundAgents.row.") + agent.agentId);
            if (tile->toggle()) {
                tile->toggle()->setAccessibleName(t.inboundAgentsActiveSwitchLabel(p.title));
            }
            tiles << tile;
        }
        rowStates_ = kept;
        layout->addWidget(AppCard::group(tiles, DesignTokens::kSpace16));
    }
    // The floating button stands above the window's inset and the island, so the last row clears both.
    const int room = showAdd() ? kAddButtonRoom + int(DesignTokens::fabBottomOffset(this)) : 0;
    layout->addSpacing(DesignTokens::kSpace24 + room);
    if (body_) {
        // This may run from a handler of a widget in the old body, so that body is deleted later;
        // hiding it at once keeps the two from showing together.
        body_->hide();
        body_->deleteLater();
    }
    body_ = area;
    bodyHost_->insertWidget(0, area);
    add_->setVisible(showAdd());
    placeAddButton();
}

// The add button is in no layout, so every resize has to place it again.
void InboundAgentsListScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    placeAddButton();
}

void InboundAgentsListScreen::placeAddButton() {
    // A resize can arrive before build() has made the button.
    if (!add_) {
        return;
    }
    const int margin = DesignTokens::kSpace16;
    // The width is capped to the window less a margin on each side, so a long label cannot push
    // the button out.
    const QSize size = add_->sizeHint().boundedTo(QSize(width() - 2 * margin, ExtendedFab::kHeight));
    const int bottom = height() - size.height() - int(DesignTokens::fabBottomOffset(this)) - margin;
    // The end corner: right in left-to-right windows, left in right-to-left ones.
    const int x = isRightToLeft() ? margin : width() - margin - size.width();
    // In a very low window the computed top would be negative; 0 keeps the button's upper edge
    // visible.
    add_->setGeometry(QRect(QPoint(x, std::max(0, bottom)), size));
    add_->raise();
}

void InboundAgentsListScreen::onSwitchChanged(const InboundAgent& agent, bool on) {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    const QString id = agent.agentId;
    if (on) {
        // Activation happens in the editor; the row keeps the service's value meanwhile.
        QMetaObject::invokeMethod(
            this, [this] { render(); }, Qt::QueuedConnection);
        // Waits until the editor closes, then reloads so that the row shows what was saved there.
        // It captures the container and not the screen.
        tasks().start([c, location = agentLocation(id)](TaskScope::Guard) -> QCoro::Task<void> {
            auto editing = AppRouter::instance().pushForResult(location);
            co_await std::move(editing);
            c->invalidate(inboundAgentsProvider);
        });
        return;
    }
    RowState& state = rowStates_[id];
    state.busy = true;
    // The row shows off at once, before the service has answered.
    state.pendingEnabled = false;
    // Queued, because this call comes from a switch inside the body that render() replaces.
    QMetaObject::invokeMethod(
        this, [this] { render(); }, Qt::QueuedConnection);
    tasks().start(
        [this, c, id, api = c->read(apiClientProvider)](TaskScope::Guard guard) -> QCoro::Task<void> {
            std::exception_ptr failure;
            try {
                co_await api->setInboundAgentEnabled(id, false);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) {
                // Comes before the guard check, so the list is refreshed even when the screen has
                // gone; past that check the screen's members may be used.
                c->invalidate(inboundAgentsProvider);
                if (guard) {
                    // pendingEnabled is left at false on purpose: clearing it here would flip the
                    // switch back to on until the reloaded record arrives.
                    rowStates_[id].busy = false;
                    render();
                }
                co_return;
            }
            // Logged even when the screen has gone, as this needs none of its members.
            devError(QStringLiteral("Request failed"), kTag, LogError::of(failure));
            if (!guard) {
                co_return;
            }
            // Looked up again, because render() replaces rowStates_ while the request runs and a
            // reference taken earlier would no longer be valid.
            RowState& s = rowStates_[id];
            s.busy = false;
            // With no pending value the switch returns to the service's own value, and the notice
            // below tells the user why.
            s.pendingEnabled.reset();
            render();
            AppNotificationOverlay::show(this, getPublicErrorMessage(failure, l10n()),
                                         {.isError = true, .atBottom = true});
        });
}

} // namespace velquin
