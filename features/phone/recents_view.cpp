/*
 * Turns the state of recentsProvider into a scrolling list of calls and leads from a row to a
 * phone call or a text. States pass through recentsListState into the list model; recentsRichRow
 * makes the look of a row, with the contact looked up as the row is painted. Loading and
 * refreshing run in the notifier's task scope, the call dialog in the view's own. build() creates
 * the list and model and, without a container, leaves them null, so later handlers check for that.
 * Two handlers around a row insertion keep a scrolled list still.
 */
#include "features/phone/recents_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/calling/outbound_caller_id.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "features/phone/phone_keypad_request.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace velquin {

namespace {

// The results the dialog can close with: each button passes its own, and showCallConfirmation
// compares the answer with both.
const QString kMessage = QStringLiteral("message");
const QString kCall = QStringLiteral("call");

// The identity of a row for the model, the painted row and the scroll anchor. It must stay the
// same from one state to the next, or rowOfId can't find the anchor again after an insertion.
QString rowId(const CallHistoryItem& call) {
    if (!call.callSessionId.isEmpty()) {
        return call.callSessionId;
    }
    // Rows without an id are told apart by what they show.
    return QStringLiteral("call:%1:%2:%3")
        .arg(call.createdAt.toMSecsSinceEpoch())
        .arg(call.fromPhone, call.toPhone);
}

} // namespace

// Flattens the day groups into one run of rows, each carrying its day label, from which the
// presenter's section callback tells the list where a header belongs.
PagedListState<RecentsRow> recentsListState(const RecentsState& state, const AppLocalizations& l10n,
                                            const QString& localeTag) {
    PagedListState<RecentsRow> out;
    out.items.reserve(state.items.size());
    // Grouping can change the order: today, an older call, today again comes out as today, today,
    // older, so a day has a single header.
    for (auto& [label, calls] : groupedByDate(state.items, l10n, localeTag)) {
        for (CallHistoryItem& call : calls) {
            // The call is moved out of its group, but the label is copied because the group's
            // other calls still need it.
            out.items.push_back(RecentsRow{std::move(call), label});
        }
    }
    out.cursor = state.nextCursor;
    // An error hides the further pages without touching the state, so the list doesn't ask again
    // by itself; they are back once the error is cleared.
    out.hasMore = state.hasMore && !state.error;
    // A state that was never loaded counts as loading even when no request runs yet, so an empty
    // history isn't announced before the first answer.
    out.isLoading = state.isLoading || !state.hasLoadedOnce;
    out.error = state.error;
    return out;
}

// Depends on its arguments alone, so rows can be checked without a view. The caller passes the
// time already formatted and the contact already looked up.
RichRow recentsRichRow(const CallHistoryItem& call, const ContactLookupResult& contact,
                       const AppLocalizations& l10n, const QString& time) {
    RichRow row;
    row.id = rowId(call);
    const QString& number = call.otherPartyNumber();
    // Initials need a matched contact id. A display name without an id, which may be just the
    // number, leaves them empty.
    row.avatar =
        RichRowAvatar{contact.contactId ? avatarInitials(contact.displayName) : QString(), QString()};
    // The name goes through the same isolation as the number, since a display name can itself be a
    // phone number whose digits must keep their order in right-to-left text.
    row.title = contact.displayName.isEmpty() ? PhoneNumberService::ltrIsolateIfNumber(number)
                                              : PhoneNumberService::ltrIsolateIfNumber(contact.displayName);
    QString subtitle = call.isMissed() ? call.statusName(l10n) : call.conversationTypeName(l10n);
    // A call of 125 seconds reads "Outgoing call · 2 min 5 sec"; one of 0 seconds keeps the bare
    // status or kind.
    if (call.durationSeconds > 0) {
        subtitle = l10n.phoneRecentsTypeAndDuration(subtitle, call.formattedDuration(l10n));
    }
    row.subtitle = subtitle;
    // The arrow follows the direction even for a missed call, so an outbound call with that status
    // keeps the outgoing glyph.
    row.subtitleGlyph = call.isInbound() ? icon_glyphs::phoneIncoming : icon_glyphs::phoneOutgoing;
    // A missed call reads in the error colour: name, glyph and subtitle.
    row.subtitleTone = call.isMissed() ? RichRowTone::error : RichRowTone::neutral;
    row.titleTone = row.subtitleTone;
    row.leadingTone = row.subtitleTone;
    row.trailing = RichRowTrailing::time;
    row.trailingText = time;
    return row;
}

// Loading is tested first, so a second press during a running request starts nothing, even if an
// earlier further page had failed.
RecentsRetry recentsRetryStep(const RecentsState& state) {
    if (state.isLoading) {
        return RecentsRetry::none;
    }
    return state.loadMoreFailed ? RecentsRetry::loadMore : RecentsRetry::refresh;
}

RecentsView::RecentsView(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("phone.recents"));
    // Tab and clicks pass the page itself by. Code can still give it the focus, which focusInEvent
    // hands on to the rows.
    setFocusPolicy(Qt::NoFocus);
}

RecentsView::~RecentsView() = default;

// Needs the container to be set beforehand: without one it returns before anything is made, and
// list_, model_ and notifier_ stay null.
void RecentsView::build() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // The call gives the present size class, the callback the later ones. The value is read when
    // the empty state is built.
    compact_ = dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
                   compact_ = next == WindowSizeClass::compact;
               }) == WindowSizeClass::compact;
    notifier_ = recentsProvider.notifier(*c);
    auto* column = new QVBoxLayout(this);
    // Below the glass header of the page, above the navigation island.
    new PageInsets(this, column, 0, 0, DesignTokens::kSpace8);

    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("phone.recents.list"));
    list_->setNearEndDistance(200);
    // Thousands of calls: the first rows show at once, the rest are laid out
    // a batch per turn of the event loop.
    list_->listView()->setLayoutMode(QListView::Batched);
    RichRowDelegate::attach(list_->listView());
    list_->listView()->setAccessibleName(l10n().glassNavigationRailRecents());

    // The callbacks below are kept by the list and the model; this pointer turns null when the
    // view is destroyed, and they test it before use.
    QPointer<RecentsView> self(this);
    PagedListAdapter<RecentsRow>::Presenter presenter;
    // The same id that recentsRichRow puts into the painted row, read back through StableIdRole
    // for the anchor.
    presenter.id = [](const RecentsRow& r) { return rowId(r.call); };
    presenter.section = [](const RecentsRow& r) { return r.section; };
    // Names and times are worked out only for the rows being painted.
    presenter.rich = [self](const RecentsRow& r) {
        const AppLocalizations t = localizationsOrEnglish(self.data());
        ContactLookupResult contact;
        ProviderContainer* pc = self ? self->container() : nullptr;
        // Without a container the lookup result stays blank and the row is titled with its number.
        if (pc) {
            contact = contactsCacheProvider.notifier(*pc)->lookupByPhone(r.call.otherPartyNumber());
        }
        return recentsRichRow(r.call, contact, t, formatClockTime(self.data(), r.call.createdAt));
    };
    model_ = new PagedListAdapter<RecentsRow>(std::move(presenter), this);
    model_->setMessageContext(this);
    // A weak pointer, so that the callbacks kept by the model and the list don't hold the notifier
    // alive.
    std::weak_ptr<RecentsNotifier> weak = notifier_;
    model_->setLoadMore([weak] {
        // The task belongs to the notifier's own scope and takes a raw pointer: a shared one would
        // let the notifier be held by its own task.
        if (auto n = weak.lock())
            n->tasks().start([raw = n.get()](TaskScope::Guard) { return raw->loadMore(); });
    });
    model_->setRetry([self] {
        if (self)
            self->retry();
    });
    list_->setModel(model_);
    list_->setLoadingBuilder([](QWidget* p) {
        GroupedRowsSkeletonSpec spec;
        spec.showSectionTitles = true;
        spec.padding = QMargins(DesignTokens::kSpace16, DesignTokens::kSpace8, DesignTokens::kSpace16, 0);
        return static_cast<QWidget*>(new GroupedRowsSkeleton(spec, p));
    });
    // Retry here and in the model both go through retry(), which picks the page to ask for from
    // the state at the time of the press.
    list_->setErrorBuilder([self](QWidget* p, std::exception_ptr error) {
        return static_cast<QWidget*>(new RecoveryErrorView(
            error,
            [self] {
                if (self)
                    self->retry();
            },
            &AppLocalizations::phoneRecentsLoadFailed, std::nullopt, QMargins(16, 16, 16, 16), p));
    });
    list_->setEmptyBuilder([self](QWidget* p) {
        const AppLocalizations t = localizationsOrEnglish(p);
        EmptyStateParams params;
        params.title = t.phoneRecentsviewNoRecentCalls();
        params.message = t.phoneRecentsviewYourCallHistoryWillAppearHer();
        // The keypad button is offered in the compact size class alone; otherwise the empty state
        // is just title and message.
        if (self && self->compact_) {
            params.actionLabel = t.phoneRecentsOpenKeypad();
            params.actionIcon = icon_glyphs::dialpad;
            params.onAction = [self] {
                if (self && self->container())
                    openPhoneKeypad(*self->container());
            };
        }
        return static_cast<QWidget*>(new EmptyState(params, p));
    });
    list_->setOnRefresh([weak]() -> QCoro::Task<void> {
        // The locked pointer is a local of the coroutine, so the notifier lives until the refresh
        // ends, and the capture isn't read after the wait.
        if (auto n = weak.lock())
            co_await n->refresh();
    });
    const auto open = [self](const QModelIndex& index) {
        if (!self)
            return;
        // The item is looked up at the time of the tap, and an index without an item is ignored.
        if (const RecentsRow* row = self->model_->itemAt(index.row()))
            self->onCallTap(row->call);
    };
    connect(list_->listView(), &QListView::activated, this, open);
    connect(list_->listView(), &QListView::clicked, this, open);
    // The order matters: before the insertion the view still shows the old rows, so the anchor is
    // read then; after it the model knows the new row numbers.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { rememberAnchor(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { restoreAnchor(first, last); });
    column->addWidget(list_);

    watch(recentsProvider, [this](const RecentsState& s) {
        if (model_)
            model_->setState(recentsListState(s, l10n(), localeTagOf(this)));
    });
    // Names follow the contacts; the rows keep their place.
    watch(contactsCacheProvider, [this](const auto&) {
        if (list_)
            list_->listView()->viewport()->update();
    });
}

// Rebuilds the rows at once from the calls already held, so new day labels don't wait for the
// network.
void RecentsView::retranslate() {
    if (!model_ || !notifier_) {
        return;
    }
    model_->setState(recentsListState(notifier_->state(), l10n(), localeTagOf(this)));
    list_->listView()->setAccessibleName(l10n().glassNavigationRailRecents());
    // The first run after build() is no change of language, so it sets the flag and asks for
    // nothing. Runs before build() return above and don't count.
    if (!dependenciesSeen_) {
        dependenciesSeen_ = true;
        return;
    }
    // Day labels and times follow the language: read the first page again.
    std::weak_ptr<RecentsNotifier> weak = notifier_;
    // Queued, so the refresh starts from the event loop and not inside the retranslation; it is
    // dropped if the view is destroyed before its turn.
    QMetaObject::invokeMethod(
        this,
        [weak] {
            if (auto n = weak.lock())
                n->tasks().start([raw = n.get()](TaskScope::Guard) { return raw->refresh(); });
        },
        Qt::QueuedConnection);
}

void RecentsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && list_) {
        list_->refresh();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

void RecentsView::retry() {
    if (!notifier_) {
        return;
    }
    RecentsNotifier* n = notifier_.get();
    switch (recentsRetryStep(n->state())) {
    case RecentsRetry::none:
        break;
    case RecentsRetry::loadMore:
        n->tasks().start([n](TaskScope::Guard) { return n->loadMore(); });
        break;
    case RecentsRetry::refresh:
        n->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
        break;
    }
}

void RecentsView::onCallTap(const CallHistoryItem& call) {
    const AppLocalizations t = l10n();
    // A copy, since the call belongs to a model row that may be replaced while the dialog is open.
    const QString number = call.otherPartyNumber();
    if (number.isEmpty()) {
        AppNotificationOverlay::show(this, t.phoneRecentsviewNoPhoneNumberAvailable());
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    // Takes the numbers as they stand and doesn't wait for them, so a tap during loading ends in
    // the notice below.
    const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
    // Stays empty while the numbers are loading or failed, which is different from a loaded list
    // with no entries; the message function receives that difference.
    std::optional<std::vector<ProfileRegisteredNumber>> known;
    bool eligible = false;
    // Data that is being reloaded, or came with an error, doesn't count as known, even if a value
    // is held.
    if (numbers.hasData() && !numbers.hasError() && !numbers.isLoading()) {
        known = numbers.value->registeredNumbers;
        eligible = std::any_of(known->begin(), known->end(),
                               [](const ProfileRegisteredNumber& n) { return n.isOutboundEligible(); });
    }
    if (!eligible) {
        AppNotificationOverlay::show(
            this, noSelectableCallerIdMessage(t.prepaidCallerIdNoneEligible(), known,
                                              t.phoneRecentsviewPleaseVerifyANumberForOutbou()));
        return;
    }
    // Runs in the view's scope, with its own copy of the number because this method returns while
    // the dialog is still open.
    tasks().start([this, number](TaskScope::Guard) { return showCallConfirmation(number); });
}

// Builds the dialog, waits for its answer and acts on it. The number is taken by value so that it
// lives in the coroutine across the wait.
QCoro::Task<void> RecentsView::showCallConfirmation(QString number) {
    QPointer<RecentsView> self(this);
    const AppLocalizations t = l10n();
    ContactLookupResult contact;
    if (ProviderContainer* c = container()) {
        contact = contactsCacheProvider.notifier(*c)->lookupByPhone(number);
    }
    // For display alone: the call and the conversation route below use the number as it came.
    const QString formatted = PhoneNumberService::formatForDisplay(number);
    // Both a contact and a name are needed for the two-line heading; otherwise the title is the
    // number and a second line would repeat it.
    const bool named = contact.contactId.has_value() && !contact.displayName.isEmpty();

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("phone.recents.callDialog"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace8);
    column->addWidget(
        dialogTitle(named ? contact.displayName : PhoneNumberService::ltrIsolateIfNumber(formatted)));
    if (named) {
        auto* line = new PhoneNumberText(formatted);
        line->setObjectName(QStringLiteral("phone.recents.callDialog.number"));
        column->addWidget(line);
    }
    column->addSpacing(DesignTokens::kSpace16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(DesignTokens::kSpace12);
    QPushButton* first = nullptr;
    // Until the conversation screen exists a row offers only the call.
    if (routeHasScreen(QStringLiteral("/sms/x"), QStringLiteral("/sms/:phone"))) {
        auto* message = new QPushButton(t.commonMessage());
        message->setObjectName(QStringLiteral("phone.recents.callDialog.message"));
        message->setProperty("variant", QStringLiteral("outlined"));
        connect(message, &QPushButton::clicked, body, [body] { closeAppModal(body, kMessage); });
        buttons->addWidget(message, 1);
        first = message;
    }
    auto* callButton = new QPushButton(t.commonCall());
    callButton->setObjectName(QStringLiteral("phone.recents.callDialog.call"));
    callButton->setProperty("variant", QStringLiteral("filled"));
    callButton->setAutoDefault(true);
    connect(callButton, &QPushButton::clicked, body, [body] { closeAppModal(body, kCall); });
    buttons->addWidget(callButton, 1);
    // This gives both buttons the body as parent. It must come before setTabOrder, which needs its
    // widgets in the same window.
    column->addLayout(buttons);
    if (first) {
        QWidget::setTabOrder(first, callButton);
    }
    // Call has the focus from the start, though Message comes before it in the Tab order.
    callButton->setFocus(Qt::OtherFocusReason);

    auto shown = showAppDialog<QString>(this, body);
    const std::optional<QString> choice = co_await shown;
    // The view may be gone after the wait, so this is tested before any member is used. A dialog
    // dismissed with Escape gives no choice and ends here.
    if (!self || !choice) {
        co_return;
    }
    if (*choice == kMessage) {
        // The plus sign is encoded to keep the number one literal path segment: +15550101001
        // becomes %2B15550101001.
        AppRouter::instance().push(QStringLiteral("/sms/") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(number)));
    } else if (*choice == kCall) {
        callNumber(number);
    }
}

void RecentsView::callNumber(const QString& number) {
    if (ProviderContainer* c = container()) {
        startPhoneCall(*c, number, this);
    }
}

// The first half of the pair: notes a row by id, since its row number is about to change. At the
// very top nothing is noted, so a new call comes into view.
void RecentsView::rememberAnchor() {
    anchorId_.clear();
    QListView* view = list_ ? list_->listView() : nullptr;
    if (!view || view->verticalScrollBar()->value() <= 0) {
        return;
    }
    // The first row in view keeps its place on screen.
    const QModelIndex index = view->indexAt(QPoint(view->viewport()->width() / 2, 0));
    // A point between rows gives no index; then there is no anchor and the position is left alone.
    if (index.isValid()) {
        anchorId_ = index.data(PagedListModel::StableIdRole).toString();
    }
}

// The second half: moves the scroll bar by the height of the rows that came in above the anchor.
// With no spacing, one new row of height 72 above a list scrolled to 300 gives a target of 372.
void RecentsView::restoreAnchor(int first, int last) {
    if (anchorId_.isEmpty() || !list_) {
        return;
    }
    const int anchorRow = model_->rowOfId(anchorId_);
    // Used up here, so that a later insertion can't act on an old anchor.
    anchorId_.clear();
    // The anchor's row is its number after the insertion, so rows that start behind it lie below
    // and move nothing on screen. A vanished anchor gives a negative row.
    if (anchorRow < 0 || first > anchorRow) {
        return;
    }
    QListView* view = list_->listView();
    int delta = 0;
    for (int row = first; row <= last; ++row) {
        delta += view->sizeHintForRow(row) + view->spacing() * 2;
    }
    if (delta == 0) {
        return;
    }
    // The scroll range grows with the next layout of the view.
    QPointer<QListView> guard(view);
    // Worked out now, from the position before the new layout, and applied in the queued step.
    const int target = view->verticalScrollBar()->value() + delta;
    QMetaObject::invokeMethod(
        view,
        [guard, target] {
            if (!guard)
                return;
            // Laying out first brings the range up to date; with the old maximum the clamp could
            // cut the target short near the end of the list.
            guard->doItemsLayout();
            QScrollBar* bar = guard->verticalScrollBar();
            bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
        },
        Qt::QueuedConnection);
}

void RecentsView::focusInEvent(QFocusEvent* event) {
    // The focus given to the page goes on to its rows. Not a focus proxy:
    // the page would stand in the Tab chain where it was made, ahead of the
    // panes read before it, and hand Tab to rows a placeholder hides.
    ScreenBase::focusInEvent(event);
    // While a placeholder hides the rows the focus stays on the page, where F5 still works.
    if (list_ && list_->listView()->isVisible())
        list_->listView()->setFocus(event->reason());
}

} // namespace velquin
