// The call's items and the conversation's own actions: fetch, open, toggle,
// delete, copy, share, and the action button of narrow windows.
#include "features/conversations/conversation_detail_screen.h"

#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/desktop/call_share_formatter.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/media/recording_player.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/router/route_table.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/conversations/collected_data_panel.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/conversations_state.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/recording_card.h"
#include "features/conversations/transcript_view.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/quick_actions_fab.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velquin {

namespace {

// The coroutine holds the service for its request's life.
std::shared_ptr<ActionsService> actionsServiceOf(const ScreenBase* screen) {
    // A missing screen, container or service ends in the same exception. The coroutines below
    // therefore call this inside their try block, where it is handled like a failed request.
    ProviderContainer* c = screen ? screen->container() : nullptr;
    std::shared_ptr<ActionsService> service = c ? c->read(actionsServiceProvider) : nullptr;
    if (!service)
        throw std::runtime_error("No actions service");
    return service;
}

// Uses the record's "CallSid" when it has one, and otherwise the conversation's own id.
QString callIdOf(const Json& record, const QString& id) {
    return wire::textAt(record, "CallSid").value_or(id);
}

} // namespace

// Loads the items that belong to this conversation and redraws. A failure is not reported to the
// user, and items already on screen stay.
QCoro::Task<void> ConversationDetailScreen::fetchActions() {
    const QString cid = id();
    // Without an id there is nothing to request, so the items count as loaded at once.
    if (cid.isEmpty()) {
        actionsLoaded_ = true;
        co_return;
    }
    // Only the newest request's answer is applied; an older one that ends later is dropped.
    const quint64 generation = ++actionsGeneration_;
    // The screen can be destroyed while the request runs. After each co_await the code must test
    // this pointer before it touches a member.
    QPointer<ConversationDetailScreen> self(this);
    try {
        std::shared_ptr<ActionsService> service = actionsServiceOf(self);
        std::vector<ActionResponse> items = co_await service->getActionsByConversationId(cid);
        // If request 2 starts while request 1 is waiting, the counter stands at 2; the answer to 1
        // still carries 1 and is dropped here. The pointer is tested first because the counter
        // belongs to the screen.
        if (!self || generation != self->actionsGeneration_)
            co_return;
        self->anchor_->hold();
        self->actions_ = std::move(items);
        self->actionsLoaded_ = true;
        self->render();
    } catch (...) {
        if (!self || generation != self->actionsGeneration_)
            co_return;
        // After a failed first load the items are marked as loaded and drawn once, so the screen
        // does not wait for them forever. After a later failure there is nothing new to draw.
        if (!self->actionsLoaded_) {
            self->actionsLoaded_ = true;
            self->render();
        }
    }
}

// Opens the sheet that fits the item: the calendar sheet for an event, the action sheet for an
// action. Another type does nothing.
void ConversationDetailScreen::openItem(const ActionResponse& item) {
    QPointer<ConversationDetailScreen> self(this);
    if (item.type == QLatin1String("event")) {
        // The item is captured by value, since the reference passed in may not last as long as the
        // sheet stays open.
        tasks().start([self, item](TaskScope::Guard) -> QCoro::Task<void> {
            std::optional<ActionResponse> next = item;
            // A sheet that answers with another event opens again for that one.
            while (self && next) {
                CalendarEventEditorArgs args;
                args.event = *next;
                const std::optional<QVariant> result = co_await showCalendarEventDetailSheet(self, args);
                // Cleared before the result is read, so the loop ends unless the sheet hands back
                // another event.
                next.reset();
                if (!self || !result)
                    co_return;
                // canConvert alone could also accept a type that merely converts, so the exact
                // type is compared as well. Any other result is read as a flag, and true means the
                // items must be fetched again.
                if (result->canConvert<ActionResponse>() &&
                    result->metaType() == QMetaType::fromType<ActionResponse>())
                    next = result->value<ActionResponse>();
                else if (result->toBool())
                    self->startFetchActions();
            }
        });
    } else if (item.isAction()) {
        tasks().start([self, item](TaskScope::Guard) -> QCoro::Task<void> {
            // No answer and false are treated alike: nothing was saved, so nothing is fetched.
            const std::optional<bool> saved = co_await showActionItemDetailSheet(self, item);
            if (self && saved.value_or(false))
                self->startFetchActions();
        });
    }
}

// Runs the header command named by kind; an unknown name does nothing. New actions and events are
// tied to the call through its id and actor, which are read here, before the sheet opens.
void ConversationDetailScreen::handleHeaderAction(const QString& kind) {
    const QString cid = id();
    const QString callId = callIdOf(conversation_, cid);
    const std::optional<QString> actor = wire::textAt(conversation_, "Actor");
    QPointer<ConversationDetailScreen> self(this);
    if (kind == QLatin1String("ask_ai")) {
        enterAskAiMode();
    } else if (kind == QLatin1String("action")) {
        // The sheet's answer is not looked at: the items are fetched again whenever it closes, as
        // for a new event below.
        tasks().start([self, callId, actor](TaskScope::Guard) -> QCoro::Task<void> {
            co_await showActionItemDetailSheet(self, std::nullopt, callId, actor);
            if (self)
                self->startFetchActions();
        });
    } else if (kind == QLatin1String("event")) {
        tasks().start([self, callId, actor](TaskScope::Guard) -> QCoro::Task<void> {
            CalendarEventEditorArgs args;
            args.callSid = callId;
            args.defaultActor = actor;
            co_await showCalendarEventDetailSheet(self, args);
            if (self)
                self->startFetchActions();
        });
    }
}

// Shows the new status first and sends it afterwards, so the list reacts at once; a failure puts
// the old item back and reports the error. The id is taken by value because the coroutine needs it
// after its caller has moved on.
QCoro::Task<void> ConversationDetailScreen::toggleStatus(QString itemId) {
    auto it = std::find_if(actions_.begin(), actions_.end(),
                           [&](const ActionResponse& a) { return a.id == itemId; });
    if (it == actions_.end() || it->type != QLatin1String("action"))
        co_return;
    // A full copy, since the iterator may no longer be valid once the list has been redrawn or
    // replaced during the request.
    const ActionResponse before = *it;
    // Whatever is not "completed" becomes "completed"; only a completed action goes back to
    // "open".
    const QString status =
        before.status == QLatin1String("completed") ? QStringLiteral("open") : QStringLiteral("completed");
    ActionResponse changed = before;
    changed.status = status;
    *it = changed;
    render();
    QPointer<ConversationDetailScreen> self(this);
    try {
        std::shared_ptr<ActionsService> service = actionsServiceOf(self);
        ActionChanges changes;
        changes.status = status;
        co_await service->updateAction(itemId, changes);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return;
        // Searches by id again because a fetch may have replaced the list in the meantime. If the
        // item is gone, nothing is put back.
        for (ActionResponse& a : self->actions_)
            if (a.id == itemId)
                a = before;
        self->render();
        showApiErrorNotification(self, error,
                                 {.fallbackMessage = self->l10n().calendarActionItemUpdateFailed()});
    }
}

// Removes the item from the list before the service answers, and restores the list if the request
// fails. For a repeating event the user first chooses how much of the series to delete.
QCoro::Task<void> ConversationDetailScreen::deleteItem(QString itemId) {
    auto it = std::find_if(actions_.begin(), actions_.end(),
                           [&](const ActionResponse& a) { return a.id == itemId; });
    if (it == actions_.end())
        co_return;
    const ActionResponse item = *it;
    QPointer<ConversationDetailScreen> self(this);
    std::optional<QString> scope;
    // Actions and single events skip the dialog and leave the scope empty.
    if (!item.isAction() && item.isRecurring) {
        const std::optional<RecurrenceEditScope> chosen = co_await RecurrenceEditDialog::showDelete(this);
        // Closing the dialog without a choice cancels the deletion; nothing has been changed up to
        // this point.
        if (!self || !chosen)
            co_return;
        scope = recurrenceEditScopeWire(*chosen);
    }
    // Taken after the dialog, so it includes what a fetch may have changed while the dialog was
    // open.
    const std::vector<ActionResponse> copy = self->actions_;
    std::erase_if(self->actions_, [&](const ActionResponse& a) { return a.id == itemId; });
    self->render();
    try {
        std::shared_ptr<ActionsService> service = actionsServiceOf(self);
        if (item.isAction()) {
            co_await service->deleteAction(itemId);
        } else {
            const QStringList deleted = co_await service->deleteEvent(itemId, scope);
            // One deletion can cover several events of a series. If the service names three ids,
            // the one asked for has already left the list and the other two are removed here. A
            // single id needs no second redraw.
            if (self && deleted.size() > 1) {
                std::erase_if(self->actions_,
                              [&](const ActionResponse& a) { return deleted.contains(a.id); });
                self->render();
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self)
            co_return;
        // Restoring the whole list brings the item back at its old position.
        self->actions_ = copy;
        self->render();
        const AppLocalizations t = self->l10n();
        // The message prefix depends on the kind of item, so the user can tell which deletion
        // failed.
        showApiErrorNotification(self, error,
                                 {.prefix = item.isAction() ? t.conversationDetailDeleteActionItemFailed()
                                                            : t.conversationDetailDeleteEventFailed()});
    }
}

// Asks for confirmation, deletes through the list's notifier, and then leaves the screen. The
// screen is left only after the deletion has succeeded; a failure keeps it open and shows a
// notification.
QCoro::Task<void> ConversationDetailScreen::deleteConversation() {
    const QString cid = id();
    if (cid.isEmpty())
        co_return;
    QPointer<ConversationDetailScreen> self(this);
    const AppLocalizations t = l10n();
    const bool confirmed = co_await showAppConfirmDialog(this, t.dashboardScreenDeleteConversationTitle(),
                                                         t.dashboardScreenDeleteConversationMessage(),
                                                         t.dashboardScreenDeleteConversationConfirm(), true);
    if (!confirmed || !self)
        co_return;
    // The container is looked up after the dialog, when the screen is known to exist still.
    ProviderContainer* c = container();
    if (!c)
        co_return;
    // The shared pointer lives in the coroutine, so the notifier stays alive through the request
    // even if the screen goes away.
    std::shared_ptr<ConversationsNotifier> list = conversationsProvider.notifier(*c);
    try {
        co_await list->deleteConversation(cid);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // With the screen gone there is no place to show the error, so it is dropped.
        if (self)
            showApiErrorNotification(
                self, error,
                {.prefix = self->l10n().dashboardScreenDeleteConversationFailed(), .atBottom = true});
        co_return;
    }
    if (!self)
        co_return;
    // An embedded screen shows the selected conversation, so the selection is cleared once that
    // conversation no longer exists.
    if (ProviderContainer* pc = self->container(); pc && self->args_.embedded)
        selectedConversationProvider.set(*pc, std::nullopt);
    // A given callback decides what happens next; going back is the fallback, with the dashboard
    // as the target.
    if (self->args_.onDeleted)
        self->args_.onDeleted();
    else
        BackNavigation::popOrGo(self, QStringLiteral("/dashboard"));
}

void ConversationDetailScreen::copyConversation() {
    const AppLocalizations t = l10n();
    const CallShareFormatter::Input input{actions_, conversation_,
                                          t.dashboardConversationDetailCallSummaryFallback()};
    try {
        // A refusal is turned into an exception, so it ends in the same error message as a failure
        // thrown by the formatter.
        if (!CallShareFormatter::copyAsRichText(input, t))
            throw std::runtime_error("clipboard refused the conversation");
        AppNotificationOverlay::show(this, t.dashboardConversationDetailScreenCopiedPaste());
    } catch (...) {
        showApiErrorNotification(this, std::current_exception(),
                                 {.prefix = t.dashboardConversationdetailscreenFailedToCopy()});
    }
}

void ConversationDetailScreen::shareConversation() {
    // The desktop has no share sheet: the plain text goes to the clipboard.
    const AppLocalizations t = l10n();
    const CallShareFormatter::Input input{actions_, conversation_,
                                          t.dashboardConversationDetailCallSummaryFallback()};
    try {
        // The button's rectangle in screen coordinates, or an empty one when there is no button.
        // The callback below ignores it, since the clipboard needs no position.
        const QRect anchor =
            shareButton_ ? QRect(shareButton_->mapToGlobal(QPoint()), shareButton_->size()) : QRect();
        CallShareFormatter::shareAsText(input, t, anchor,
                                        [](const QString& text, const QString&, const QRect&) {
                                            QClipboard* clipboard = QGuiApplication::clipboard();
                                            if (!clipboard)
                                                throw std::runtime_error("no clipboard");
                                            clipboard->setText(text);
                                        });
        AppNotificationOverlay::show(this, t.dashboardConversationDetailScreenCopiedPaste());
    } catch (...) {
        showApiErrorNotification(this, std::current_exception(),
                                 {.prefix = t.dashboardConversationdetailscreenFailedToShare()});
    }
}

// Shows the floating button in narrow windows while the content view is open, and hides it
// otherwise. The button is made on first need and then kept, so later calls only move, show or
// hide it.
void ConversationDetailScreen::placeFab() {
    const bool wanted = !isExpandedOrLarger(this) && view_ == View::content;
    if (!wanted) {
        if (fab_)
            fab_->hide();
        return;
    }
    if (!fab_) {
        // The button's callbacks hold a guarded pointer and do nothing once the screen is gone.
        QPointer<ConversationDetailScreen> self(this);
        QuickActionsFabOptions options;
        options.callSid = callIdOf(conversation_, id());
        options.defaultActor = wire::textAt(conversation_, "Actor");
        options.onCreated = [self](std::optional<QVariant>) {
            if (self)
                self->startFetchActions();
        };
        options.onAskAi = [self] {
            if (self)
                self->enterAskAiMode();
        };
        options.scrollArea = scroll_;
        ActionsFabInputs in = quickActionsFabInputs(this, container(), std::move(options));
        auto* fab = new ActionsFab(std::move(in), this);
        fab->setObjectName(QStringLiteral("actions-fab"));
        fab_ = fab;
    }
    const QSize size = fab_->sizeHint();
    // The button sits in the bottom corner at the end of the reading direction: right normally,
    // left in right-to-left layouts. With a width of 400, a button 56 wide and a margin of 16, x
    // is 328, or 16 from right to left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? DesignTokens::kSpace16 : width() - size.width() - DesignTokens::kSpace16;
    fab_->setGeometry(x, height() - size.height() - DesignTokens::kSpace16, size.width(), size.height());
    fab_->show();
    // Raised so that sibling widgets do not cover it.
    fab_->raise();
}

// Sets the height of a spacer to the part of the screen's bottom that a floating button takes up,
// so the button does not hide the column's end. The height is 0 when no button lies over the
// column.
void ConversationDetailScreen::keepFloatingButtonCorner() {
    if (!buttonRoom_ || !column_)
        return;
    // The screen's own button counts first, if visible. Otherwise the nearest enclosing scaffold
    // supplies one, and the search stops there even if it has none.
    QWidget* button = fab_ && fab_->isVisible() ? fab_.data() : nullptr;
    for (QWidget* up = parentWidget(); up && !button; up = up->parentWidget()) {
        if (auto* scaffold = qobject_cast<AdaptiveScaffold*>(up)) {
            button = scaffold->fab();
            break;
        }
    }
    // The event filter follows the button: it is taken off the old one before the new one gets it,
    // so a button no longer followed causes no further work here.
    if (button != followedButton_) {
        if (followedButton_)
            followedButton_->removeEventFilter(this);
        followedButton_ = button;
        if (button)
            button->installEventFilter(this);
    }
    int room = 0;
    if (button && button->isVisible() && isVisible()) {
        // Both rectangles are brought into this screen's coordinates, because the button may
        // belong to a scaffold further up.
        const QRect at(mapFromGlobal(button->mapToGlobal(QPoint(0, 0))), button->size());
        const QRect column(mapFromGlobal(column_->mapToGlobal(QPoint(0, 0))), column_->size());
        const bool overColumn = at.left() <= column.right() && at.right() >= column.left();
        // The button must overlap the column sideways and the screen vertically. In a screen 800
        // high with the button's top at 720, the room is 80 plus the spacing.
        if (overColumn && at.top() < height() && at.bottom() >= 0)
            room = height() - at.top() + DesignTokens::kSpace12;
    }
    // Setting the height only when it differs avoids a needless layout pass, which could send
    // further move and resize events.
    if (buttonRoom_->height() != room)
        buttonRoom_->setFixedHeight(room);
}

// Watches the followed button and works out the room again when it moves, resizes, appears or
// disappears.
bool ConversationDetailScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == followedButton_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            keepFloatingButtonCorner();
            break;
        case QEvent::Show:
        case QEvent::Hide: {
            keepFloatingButtonCorner();
            // A window's button is made anew for another place: look again once it stands.
            QPointer<ConversationDetailScreen> self(this);
            // Naming this as the context cancels the delayed call if the screen is destroyed
            // first.
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->keepFloatingButtonCorner();
            });
            break;
        }
        default:
            break;
        }
    }
    // The event is passed on in each case, so watching the button does not keep it from handling
    // its own events.
    return ScreenBase::eventFilter(watched, event);
}

} // namespace velquin
