/*
 * Shows the conversation list with its recipient field and new-message button, and opens a
 * conversation when a row or a recipient is chosen. Each change of the messages state first
 * updates the record of the last finished read, and then apply turns both into the list state the
 * model shows. Names and times are looked up while a row is painted, so a change of contacts needs
 * just a repaint. Whether the field is open is kept in a shared provider: setRecipientFieldOpen
 * writes there, and the watcher brings field, focus and button into line. The widgets come into
 * being in build, and methods that can run earlier check for them.
 */
#include "features/phone/messages_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "features/phone/phone_keypad_request.h"
#include "features/phone/recipient_search_field.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

// Remembers how the last read ended, so that a reload does not hide the result. An empty result
// means that no read has ended yet. For example, a first read failing with error A gives a record
// holding A, the retry keeps it while loading, and success then replaces it with a record holding
// no error.
std::optional<FinishedRead> nextFinishedRead(const std::optional<FinishedRead>& previous,
                                             const MessagesState& state) {
    if (state.isLoading) {
        return previous;
    }
    // Exception pointers compare by the object they refer to, so a new failure counts as a change
    // even if its text is the same.
    if (!previous || previous->error != state.conversationsError) {
        return FinishedRead{state.conversationsError};
    }
    return previous;
}

// Maps the state to what the list can show: the list comes in one read, so there is no further
// page to ask for.
PagedListState<SMSConversation> conversationsListState(const MessagesState& state,
                                                       const std::optional<FinishedRead>& finished) {
    PagedListState<SMSConversation> out;
    out.items = state.conversations;
    out.hasMore = false;
    // Loading is reported until the first read has ended, and then only without rows. A later
    // reload of an empty list therefore keeps its message instead of going back to the skeleton.
    out.isLoading = !finished && state.conversations.empty();
    // During a load the error comes from the last finished read, so an error view stays up until
    // the retry has its result.
    out.error = state.isLoading ? (finished ? finished->error : nullptr) : state.conversationsError;
    return out;
}

// Builds the row from its arguments alone, without reading a provider, so the caller has to look
// up the contact and format the time.
RichRow conversationRichRow(const SMSConversation& conversation, const ContactLookupResult& contact,
                            const AppLocalizations& l10n, const QString& time) {
    RichRow row;
    row.id = conversation.phone;
    row.avatar =
        RichRowAvatar{contact.contactId ? avatarInitials(contact.displayName) : QString(), QString()};
    // Without a name for the number, the title is the number itself in display form. Initials
    // above depend on the contact id instead, so a name without an id still gets none.
    const QString name = contact.displayName.isEmpty()
                             ? PhoneNumberService::formatForDisplay(conversation.phone)
                             : contact.displayName;
    // Keeps a number reading left to right in a right-to-left window, where its plus sign and
    // digit groups could otherwise change places.
    row.title = PhoneNumberService::ltrIsolateIfNumber(name);
    // The preview reads in its own direction, whatever the window's.
    row.subtitle = QChar(0x2068) + conversation.lastMessage + QChar(0x2069);
    row.trailing = RichRowTrailing::time;
    row.trailingText = time;
    if (conversation.unreadCount > 0) {
        // Unread: the preview in the primary text colour and a dot under the time.
        row.subtitleStrong = true;
        row.trailingDot = RichRowTone::tint;
        // Colour and dot say nothing to a screen reader, so the unread count is spoken between
        // title and preview. Rows without unread messages leave this text unset.
        row.accessibleText =
            QStringList{row.title, l10n.phoneMessagesUnreadA11y(conversation.unreadCount), row.subtitle, time}
                .join(QStringLiteral(", "));
    }
    return row;
}

// Stores the callback and nothing more of the page: list, notifier and button stay null until
// build runs.
MessagesView::MessagesView(OnConversation onConversationSelected, QWidget* parent)
    : ScreenBase(parent), onConversationSelected_(std::move(onConversationSelected)) {
    setObjectName(QStringLiteral("phone.messages"));
    setFocusPolicy(Qt::NoFocus);
}

MessagesView::~MessagesView() = default;

// Creates the widgets first and starts the watches after them, because the watchers use the list,
// the model and the availability. Without a container it stops at once and the members stay null.
void MessagesView::build() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    notifier_ = messagesProvider.notifier(*c);
    // A field left open by an earlier page does not come back open.
    phoneRecipientFieldOpenProvider.update(*c, [](bool) { return false; });
    auto* column = new QVBoxLayout(this);
    new PageInsets(this, column, 0, 0, DesignTokens::kSpace8);
    column->setSpacing(DesignTokens::kSpace8);
    fieldSlot_ = new QWidget;
    fieldSlot_->setObjectName(QStringLiteral("phone.messages.fieldSlot"));
    auto* slot = new QVBoxLayout(fieldSlot_);
    slot->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    // Stays hidden while it holds no field, so that it takes no room or spacing above the list.
    fieldSlot_->hide();
    column->addWidget(fieldSlot_);

    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("phone.messages.list"));
    RichRowDelegate::attach(list_->listView());
    // The page shows below the last row, as it does behind the rows.
    list_->listView()->viewport()->setAutoFillBackground(false);
    list_->listView()->setAccessibleName(l10n().glassNavigationRailMessages());
    // Becomes null when the view is destroyed, which the callbacks below test before they use it.
    QPointer<MessagesView> self(this);
    PagedListAdapter<SMSConversation>::Presenter presenter;
    // The phone number identifies a row, so a conversation that moves to the top is still the same
    // row.
    presenter.id = [](const SMSConversation& conversation) { return conversation.phone; };
    // Names and times only for the rows being painted.
    presenter.rich = [self](const SMSConversation& conversation) {
        const AppLocalizations t = localizationsOrEnglish(self.data());
        ContactLookupResult contact;
        if (ProviderContainer* pc = self ? self->container() : nullptr) {
            contact = contactsCacheProvider.notifier(*pc)->lookupByPhone(conversation.phone);
        }
        return conversationRichRow(conversation, contact, t,
                                   formatRelativeListTime(self.data(), conversation.lastMessageAt));
    };
    model_ = new PagedListAdapter<SMSConversation>(std::move(presenter), this);
    model_->setMessageContext(this);
    model_->setRetry([self] {
        if (self)
            self->retry();
    });
    list_->setModel(model_);
    list_->setLoadingBuilder([](QWidget* p) {
        GroupedRowsSkeletonSpec spec;
        spec.padding = QMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, 0);
        auto* skeleton = new GroupedRowsSkeleton(spec, p);
        skeleton->setObjectName(QStringLiteral("phone.messages.skeleton"));
        return static_cast<QWidget*>(skeleton);
    });
    list_->setErrorBuilder([self](QWidget* p, std::exception_ptr error) {
        auto* view = new RecoveryErrorView(
            error,
            [self] {
                if (self)
                    self->retry();
            },
            &AppLocalizations::phoneMessagesLoadFailed, std::nullopt, QMargins(16, 16, 16, 16), p);
        view->setObjectName(QStringLiteral("phone.messages.error"));
        return static_cast<QWidget*>(view);
    });
    list_->setEmptyBuilder([self](QWidget* p) {
        const AppLocalizations t = localizationsOrEnglish(p);
        EmptyStateParams params;
        params.title = t.phoneSmsconversationscreenNoMessagesYetTypeBelowToStar();
        // Availability is read when the placeholder is built, not here, where available_ has not
        // been set yet.
        params.message = self && !self->available_ ? t.phoneMessagesSmsUnavailable()
                                                   : t.phoneMessagesviewStartAConversationByTappingT();
        auto* empty = new EmptyState(params, p);
        empty->setObjectName(QStringLiteral("phone.messages.empty"));
        return static_cast<QWidget*>(empty);
    });
    // The list's callback does not keep the notifier alive by itself. Once a refresh has started,
    // n holds it until the refresh ends.
    std::weak_ptr<MessagesNotifier> weak = notifier_;
    list_->setOnRefresh([weak]() -> QCoro::Task<void> {
        if (auto n = weak.lock())
            co_await n->refresh();
    });
    const auto open = [self](const QModelIndex& index) {
        if (!self)
            return;
        // The row may be gone by the time the signal is handled, so a null item is passed over.
        if (const SMSConversation* row = self->model_->itemAt(index.row()))
            self->openConversation(row->phone);
    };
    connect(list_->listView(), &QListView::activated, this, open);
    connect(list_->listView(), &QListView::clicked, this, open);
    column->addWidget(list_, 1);

    // Read before the watch starts, so that its comparison has a true starting value.
    available_ = c->read(serviceAvailabilityProvider).isAvailable(QStringLiteral("sms"));
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& availability) {
        const bool now = availability.isAvailable(QStringLiteral("sms"));
        // The provider covers other services as well, and a change that leaves texting as it was
        // must not rebuild the button.
        if (now != available_) {
            available_ = now;
            rebuildFab();
            apply();
        }
    });
    watch(messagesProvider, [this](const MessagesState& s) {
        // Must come before apply, which reads finished_. In the other order the list would show
        // the result of the read before.
        finished_ = nextFinishedRead(finished_, s);
        apply();
    });
    // The model is left alone: repainting asks the presenter again, and that looks up the new
    // names.
    watch(contactsCacheProvider, [this](const auto&) {
        if (list_)
            list_->listView()->viewport()->update();
    });
    watch(phoneRecipientFieldOpenProvider, [this](bool open) { showRecipientField(open); });
    watch(phoneNewMessageRequestProvider, [self](bool asked) {
        if (!asked || !self)
            return;
        // Taken after the current change has settled.
        QTimer::singleShot(0, self.data(), [self] {
            // The view can lose its container between the request and this later turn of the event
            // loop.
            if (!self || !self->container())
                return;
            // The request is used up here, so that the next one is a change again. The false value
            // comes back to this watcher and ends at its first test.
            phoneNewMessageRequestProvider.update(*self->container(), [](bool) { return false; });
            self->setRecipientFieldOpen(true);
        });
    });
    // Comes last because the button depends on both the list and the availability.
    rebuildFab();
}

// Passes the notifier's present state to the model together with finished_, so callers must bring
// finished_ up to date first.
void MessagesView::apply() {
    if (model_ && notifier_) {
        model_->setState(conversationsListState(notifier_->state(), finished_));
    }
}

bool MessagesView::smsAvailable() const {
    return available_;
}

// The button is rebuilt because its label is fixed when it is made. Row texts are made while
// painting, so a repaint is enough for them.
void MessagesView::retranslate() {
    if (!list_) {
        return;
    }
    list_->listView()->setAccessibleName(l10n().glassNavigationRailMessages());
    rebuildFab();
    apply();
    list_->listView()->viewport()->update();
}

// Does nothing while a load is running, so repeated presses do not start a second one. The task
// runs in the notifier's own scope, not in the view's.
void MessagesView::retry() {
    if (!notifier_ || notifier_->state().isLoading) {
        return;
    }
    MessagesNotifier* n = notifier_.get();
    n->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
}

// A host that gave a callback decides where the conversation opens; without one the route is
// pushed. The number is escaped for the path, so "+15550100123" becomes "%2B15550100123".
void MessagesView::openConversation(const QString& phone) {
    if (onConversationSelected_) {
        onConversationSelected_(phone);
        return;
    }
    AppRouter::instance().push(QStringLiteral("/sms/") + QString::fromLatin1(QUrl::toPercentEncoding(phone)));
}

// Writes to the provider and touches no widget. The change comes back through the watcher, so a
// change made elsewhere takes the same path as one made here.
void MessagesView::setRecipientFieldOpen(bool open) {
    if (ProviderContainer* c = container()) {
        phoneRecipientFieldOpenProvider.update(*c, [open](bool) { return open; });
    }
}

void MessagesView::showRecipientField(bool open) {
    if (!fieldSlot_ || open == fieldOpen_) {
        return;
    }
    // Set before the two calls below, since syncOwnField and rebuildFab both read it.
    fieldOpen_ = open;
    syncOwnField();
    // The field that had the focus is going away, so the keyboard goes back to the rows.
    if (!open && list_) {
        list_->listView()->setFocus(Qt::OtherFocusReason);
    }
    rebuildFab();
}

// Moves the field between this page and a host header. fieldOpen_ does not change, so an open
// field stays open and the button needs no rebuild.
void MessagesView::setShowInlineNavigation(bool inlineNavigation) {
    if (inlineNavigation == showInlineNavigation_) {
        return;
    }
    showInlineNavigation_ = inlineNavigation;
    syncOwnField();
}

// The field stands here only while open and no host header shows it.
void MessagesView::syncOwnField() {
    if (!fieldSlot_) {
        return;
    }
    const bool shown = fieldOpen_ && !showInlineNavigation_;
    // The field's existence is the record of what is shown now, so a repeated call neither makes a
    // second field nor removes one twice.
    if (shown == bool(field_)) {
        return;
    }
    if (shown) {
        QPointer<MessagesView> self(this);
        field_ = new RecipientSearchField(
            [self](const QString& phone) {
                if (!self)
                    return;
                // The field closes before the conversation opens.
                self->setRecipientFieldOpen(false);
                self->openConversation(phone);
            },
            [self] {
                if (self)
                    self->setRecipientFieldOpen(false);
            });
        field_->setContainer(container());
        fieldSlot_->layout()->addWidget(field_);
        fieldSlot_->show();
        field_->show();
    } else {
        field_->hide();
        // Closing can come from one of the field's own callbacks, which is still running then, so
        // the object must not be destroyed until control returns to the event loop.
        field_->deleteLater();
        field_ = nullptr;
        fieldSlot_->hide();
    }
}

// Replaces the button whenever glyph, label or availability changes. The button is put aside with
// deleteLater because its own click can lead here through the provider.
void MessagesView::rebuildFab() {
    if (fab_) {
        fab_->hide();
        fab_->deleteLater();
        fab_ = nullptr;
    }
    // Without the messaging service there is nothing to start, so the old button goes and no new
    // one comes.
    if (!available_ || !list_) {
        return;
    }
    const AppLocalizations t = l10n();
    QPointer<MessagesView> self(this);
    fab_ = new GlassFab(fieldOpen_ ? icon_glyphs::close : icon_glyphs::message,
                        fieldOpen_ ? t.commonClose() : t.notificationNewMessageTitle(), [self] {
                            if (self)
                                self->setRecipientFieldOpen(!self->fieldOpen_);
                        });
    // The button belongs to no layout: it floats over the list, so it has to be placed, shown and
    // raised by hand.
    fab_->setParent(this);
    fab_->setObjectName(QStringLiteral("phone.messages.fab"));
    placeFab();
    fab_->show();
    fab_->raise();
}

void MessagesView::placeFab() {
    if (fab_)
        fab_->placeAtEndCorner();
}

// No layout moves the button, so it is placed anew after each change of size.
void MessagesView::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    placeFab();
}

// Escape is taken only while the field is open. Otherwise it goes on to the base like other keys,
// so that an outer screen can still use it.
void MessagesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && list_) {
        list_->refresh();
        return;
    }
    if (event->key() == Qt::Key_Escape && fieldOpen_) {
        setRecipientFieldOpen(false);
        return;
    }
    ScreenBase::keyPressEvent(event);
}

void MessagesView::focusInEvent(QFocusEvent* event) {
    // The focus given to the page goes on to its rows. Not a focus proxy:
    // the page would stand in the Tab chain where it was made, ahead of the
    // panes read before it, and hand Tab to rows a placeholder hides.
    ScreenBase::focusInEvent(event);
    // While a placeholder covers the rows the focus stays on the page. The reason is passed on, so
    // the list can tell Tab from a click.
    if (list_ && list_->listView()->isVisible())
        list_->listView()->setFocus(event->reason());
}

} // namespace velquin
