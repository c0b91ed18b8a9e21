/*
 * Runs one SMS conversation: the thread, the row that says which number texts go out from, and the
 * composer. The messages live in the notifier of messagesProvider, which holds whichever
 * conversation is selected, so render shows them only when that is phone_. build makes the widgets
 * and watches the providers; a change then goes to render, renderSetup or renderComposer, which
 * work out their part afresh from state. Sending is a coroutine that passes a fresh readiness
 * check, a quote and a confirmation, and sending_ bars a second send until it ends.
 */
#include "features/phone/sms_conversation_screen.h"

#include "core/api/api_client.h"
#include "core/calling/outbound_caller_id.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/chat_composer_parts.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/scroll_glide.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/jobs/job_view_parts.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/phone/phone_keypad_request.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

const QString kSetupLocation = QStringLiteral("/build/sms");
constexpr int kRefocusScrollMs = 350;
constexpr int kScrollToNewestMs = 200;

bool smsStageReady(const WorkflowReadiness& r) {
    return r.stage(VelquinCapability::sms) == WorkflowStage::ready;
}

QString senderLabel(const WorkflowNumber& number, const AppLocalizations& t) {
    const QString formatted = PhoneNumberService::formatForDisplayLtr(number.phone);
    return number.label.isEmpty() ? formatted : t.profileNumbersStatusPair(number.label, formatted);
}

// An empty button text makes no button and onPressed is then not used, so callers may pass an
// empty function. The row is the connection's context, so the handler goes away with it.
QWidget* noticeRow(const QString& text, const QString& button, std::function<void()> onPressed,
                   const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label, 1);
    if (!button.isEmpty()) {
        auto* action = new QPushButton(button);
        action->setObjectName(name + QStringLiteral(".action"));
        action->setProperty("variant", QStringLiteral("text"));
        QObject::connect(action, &QPushButton::clicked, row, std::move(onPressed));
        layout->addWidget(action);
    }
    return row;
}

} // namespace

// Decides which readiness may be shown. A failed read shows none and a settled one shows its
// value. A value kept while a new read runs is shown only if it belongs to the current profile;
// without that test the numbers of one account could stand there after a change to another. With
// no profile known yet, a kept value is held back too.
std::optional<WorkflowReadiness> shownSmsReadiness(const AsyncValue<WorkflowReadiness>& value,
                                                   const std::optional<QString>& profileUserId) {
    if (!value.value || value.hasError()) {
        return std::nullopt;
    }
    if (!value.isLoading()) {
        return value.value;
    }
    if (profileUserId && value.value->userId == *profileUserId) {
        return value.value;
    }
    return std::nullopt;
}

// The first match wins. No numbers gives senderRequired whatever the stage; a stage other than
// ready or checking gives finishSetup; after that two numbers give chooseSender and one gives
// oneSender. valueFailed counts only when there is no readiness to show.
SmsSetupRow smsSetupRowOf(const std::optional<WorkflowReadiness>& shown, bool valueFailed) {
    if (!shown) {
        return valueFailed ? SmsSetupRow::checkFailed : SmsSetupRow::checking;
    }
    const std::vector<WorkflowNumber> dids = shown->dids();
    if (dids.empty()) {
        return SmsSetupRow::senderRequired;
    }
    const WorkflowStage stage = shown->stage(VelquinCapability::sms);
    // checking passes as ready does, so the sender row does not turn into the setup notice while a
    // check runs.
    if (stage != WorkflowStage::ready && stage != WorkflowStage::checking) {
        return SmsSetupRow::finishSetup;
    }
    return dids.size() > 1 ? SmsSetupRow::chooseSender : SmsSetupRow::oneSender;
}

// The failure flag makes no difference here: without readiness the row is checking or checkFailed,
// and neither blocks. Send thus stays open while readiness is unknown, and runSend decides on a
// fresh read.
bool smsSetupBlocks(const std::optional<WorkflowReadiness>& shown) {
    const SmsSetupRow row = smsSetupRowOf(shown, false);
    return row == SmsSetupRow::senderRequired || row == SmsSetupRow::finishSetup;
}

// The chosen number counts only while it is still among the account's numbers, and a lone number
// needs no choice. With B as the one number left, an earlier choice of A gives B; with B and C it
// gives nothing, and the user has to choose.
std::optional<QString> smsSenderOf(const WorkflowReadiness& readiness, const std::optional<QString>& chosen) {
    const std::vector<WorkflowNumber> dids = readiness.dids();
    if (chosen &&
        std::any_of(dids.begin(), dids.end(), [&](const WorkflowNumber& n) { return n.phone == *chosen; })) {
        return chosen;
    }
    if (dids.size() == 1) {
        return dids.front().phone;
    }
    return std::nullopt;
}

// onBack decides how the screen behaves: with it, going back calls it and the background is left
// to the host; without it, the screen fills its own background and goes back through the router.
SmsConversationScreen::SmsConversationScreen(QString phone, std::function<void()> onBack, QWidget* parent)
    : ScreenBase(parent), phone_(std::move(phone)), onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("sms.conversation"));
}

SmsConversationScreen::~SmsConversationScreen() = default;

std::optional<QString> SmsConversationScreen::profileUserId() const {
    ProviderContainer* c = container();
    if (!c) {
        return std::nullopt;
    }
    const AsyncValue<BasicProfile>& profile = c->read(profileProvider);
    return profile.value ? std::optional<QString>(profile.value->userId) : std::nullopt;
}

AsyncValue<WorkflowReadiness> SmsConversationScreen::readiness() const {
    ProviderContainer* c = container();
    return c ? c->read(workflowReadinessProvider) : AsyncValue<WorkflowReadiness>{};
}

// Order matters: the list, the setup row and the composer must all stand before retranslate is
// called, because it fills them and runs the three render methods.
void SmsConversationScreen::build() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    notifier_ = messagesProvider.notifier(*c);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!onBack_) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
    }

    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("sms.thread"));
    list_->setReverse(true);
    PagedListAdapter<SmsThreadRow>::Presenter presenter;
    // A message with a request id is known by that, another by its message id. The prefixes keep
    // the two kinds apart: request 5 and message 5 become r:5 and m:5, not one row.
    presenter.id = [](const SmsThreadRow& r) {
        return r.message.requestId ? QStringLiteral("r:") + *r.message.requestId
                                   : QStringLiteral("m:") + r.message.messageId;
    };
    presenter.text = [](const SmsThreadRow& r) {
        return ListRowText{r.message.body, r.separator.value_or(QString()), QString()};
    };
    model_ = new SmsThreadModel(std::move(presenter), this);
    model_->setMessageContext(this);
    QPointer<SmsConversationScreen> self(this);
    // The list's callbacks hold the screen weakly and copy the notifier pointer and the phone into
    // the task, so the task does not need the screen once it runs.
    model_->setLoadMore([self] {
        if (!self || !self->notifier_)
            return;
        MessagesNotifier* n = self->notifier_.get();
        const std::optional<QString> selected = n->state().selectedPhone;
        if (selected)
            n->tasks().start([n, p = *selected](TaskScope::Guard) { return n->loadMessages(p, true); });
    });
    model_->setRetry([self] {
        if (!self || !self->notifier_)
            return;
        MessagesNotifier* n = self->notifier_.get();
        // With messages already there, the failed load is taken to be that of an older page, which
        // is asked for again; with none, the thread is loaded from its start.
        const bool older = !n->state().messages.empty();
        n->tasks().start(
            [n, p = self->phone_, older](TaskScope::Guard) { return n->loadMessages(p, older); });
    });
    list_->setModel(model_);
    delegate_ = new SmsBubbleDelegate(model_, list_->listView(), list_);
    list_->listView()->setItemDelegate(delegate_);
    list_->setLazyRowHeights(delegate_);
    list_->listView()->setAccessibleName(phone_);
    list_->setLoadingBuilder([](QWidget* p) {
        auto* skeleton = new SmsThreadSkeleton(p);
        skeleton->setObjectName(QStringLiteral("sms.thread.skeleton"));
        return static_cast<QWidget*>(skeleton);
    });
    list_->setErrorBuilder([self](QWidget* p, std::exception_ptr error) {
        auto* view = new RecoveryErrorView(
            error,
            [self] {
                if (self && self->notifier_) {
                    MessagesNotifier* n = self->notifier_.get();
                    n->tasks().start(
                        [n, ph = self->phone_](TaskScope::Guard) { return n->loadMessages(ph); });
                }
            },
            &AppLocalizations::dashboardConversationdetailscreenFailedToLoadConversation, std::nullopt,
            QMargins(16, 16, 16, 16), p);
        view->setObjectName(QStringLiteral("sms.thread.error"));
        return static_cast<QWidget*>(view);
    });
    list_->setEmptyBuilder([](QWidget* p) {
        auto* label =
            new QLabel(localizationsOrEnglish(p).phoneSmsconversationscreenNoMessagesYetTypeBelowToStar(), p);
        label->setObjectName(QStringLiteral("sms.thread.empty"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        return static_cast<QWidget*>(label);
    });
    list_->setRowControls([self](const QModelIndex& index, QWidget* parent) -> QWidget* {
        if (!self)
            return nullptr;
        return self->delegate_->controlsFor(index, parent, [self](const SMSMessage& m) {
            if (!self || !self->notifier_)
                return;
            MessagesNotifier* n = self->notifier_.get();
            n->tasks().start([n, m](TaskScope::Guard) { return n->checkMessageStatus(m); });
        });
    });
    // A row whose message changed (a check answered, a charge settled) gets
    // its controls anew, placed for its new notes. The rows as the view has
    // them: the thread is shown reversed, newest at the bottom.
    QListView* view = list_->listView();
    connect(view->model(), &QAbstractItemModel::dataChanged, this,
            [view](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row) {
                    const QModelIndex index = view->model()->index(row, 0);
                    if (view->indexWidget(index))
                        view->setIndexWidget(index, nullptr);
                }
            });
    outer->addWidget(list_, 1);

    setup_ = new QWidget;
    setup_->setObjectName(QStringLiteral("sms.setup"));
    auto* setupLayout = new QVBoxLayout(setup_);
    setupLayout->setContentsMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
    outer->addWidget(setup_);

    // The pill holds the text alone; the round send button stands beside it.
    auto* composerRow = new QWidget;
    auto* row = new QHBoxLayout(composerRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    composer_ = chatComposerField(QStringLiteral("sms.composer"), this);
    auto* glass = new AppGlassContainer({.inset = QMargins(16, 6, 16, 6), .radius = 28});
    glass->setObjectName(QStringLiteral("sms.composerField"));
    glass->setChild(composer_);
    glass->setRingedField(composer_);
    row->addWidget(glass, 1);
    send_ = new ChatSendButton;
    styleChatSendButton(send_, QStringLiteral("sms.send"));
    connect(send_, &QToolButton::clicked, this, [this] { sendMessage(); });
    // Bottom alignment keeps the button beside the last line when the field grows to several
    // lines.
    row->addWidget(send_, 0, Qt::AlignBottom);
    spinner_ = new AuthButtonSpinner(20);
    spinner_->setObjectName(QStringLiteral("sms.sendProgress"));
    spinner_->hide();
    row->addWidget(spinner_, 0, Qt::AlignBottom | Qt::AlignHCenter);
    composerBox_ = composerRow;
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16,
                                     DesignTokens::kSpace8);
    bottomLayout->addWidget(composerBox_);
    unavailable_ =
        new jobs::PrepaidNotice(QString(), std::nullopt, nullptr, QStringLiteral("sms.unavailableText"));
    unavailable_->setObjectName(QStringLiteral("sms.unavailable"));
    unavailable_->hide();
    bottomLayout->addWidget(unavailable_);
    outer->addWidget(bottom);
    // Both depend on the text: its line count sets the height, and Send is enabled only when it is
    // not blank.
    connect(composer_, &QPlainTextEdit::textChanged, this, [this] {
        fitComposer();
        renderComposer();
    });

    // Scrolls a second time, a while after the composer takes focus, to the end as it is by then,
    // in case the list's size or content changed after the first scroll.
    refocusScroll_ = new ClockTimer(this);
    refocusScroll_->setSingleShot(true);
    refocusScroll_->setInterval(kRefocusScrollMs);
    connect(refocusScroll_, &ClockTimer::timeout, this, [this] { scrollToBottom(); });

    retranslate();

    available_ = c->read(serviceAvailabilityProvider).isAvailable(QStringLiteral("sms"));
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
        available_ = a.isAvailable(QStringLiteral("sms"));
        renderComposer();
    });
    watch(messagesProvider, [this](const MessagesState&) { render(); });
    // A changed contact can change the name in the header, so the header is built anew. A call
    // that comes while build is still running is passed over, since retranslate has just read the
    // contacts.
    watch(contactsCacheProvider, [this](const auto&) {
        if (isBuilt())
            retranslate();
    });
    watch(workflowReadinessProvider, [this](const AsyncValue<WorkflowReadiness>&) {
        renderSetup();
        renderComposer();
    });
    watch(profileProvider, [this](const AsyncValue<BasicProfile>&) { renderSetup(); });
    errorListen_ = ApiErrorListen(*c).listenForStateErrors(messagesProvider, this,
                                                           [](const MessagesState& s) { return s.error; });

    // The thread is asked for once the screen is up.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->notifier_)
            return;
        // Set before the request, because from here on render goes by the notifier's own loading
        // flag. Until now the skeleton stood in, so that the empty notice did not show for a
        // thread nobody had asked for yet.
        self->threadRequested_ = true;
        MessagesNotifier* n = self->notifier_.get();
        n->tasks().start([n, p = self->phone_](TaskScope::Guard) { return n->selectConversation(p); });
        self->render();
    });
    // The composer is hidden when texting is not available, and then gets no focus.
    QTimer::singleShot(0, composer_, [box = QPointer<QPlainTextEdit>(composer_)] {
        if (box && box->isVisible())
            box->setFocus(Qt::OtherFocusReason);
    });
}

// Row heights worked out with the old theme's fonts no longer hold, so they are dropped before the
// list is laid out again.
void SmsConversationScreen::retheme() {
    if (!delegate_)
        return;
    delegate_->clearHeights();
    list_->listView()->doItemsLayout();
}

// Sets the texts for the current language and makes a new header. It also runs when the contacts
// change, because the header's name comes from them, and it ends with the three render methods
// since their parts carry texts too. Before build it does nothing.
void SmsConversationScreen::retranslate() {
    if (!composer_) {
        return;
    }
    // The bubbles' notes speak the new language.
    delegate_->clearHeights();
    list_->listView()->doItemsLayout();
    const AppLocalizations t = l10n();
    ContactLookupResult contact;
    if (ProviderContainer* c = container()) {
        contact = contactsCacheProvider.notifier(*c)->lookupByPhone(phone_);
    }
    // A known contact shows its name with the number under it. An unknown one shows the formatted
    // number as the name and no second line; a contact with an empty name shows the number in both
    // places.
    const bool known = contact.contactId.has_value();
    const QString formatted =
        phone_.isEmpty() ? t.phoneUnknownCaller() : PhoneNumberService::formatForDisplay(phone_);
    const QString name = known && !contact.displayName.isEmpty() ? contact.displayName : formatted;

    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(DesignTokens::kSpace8);
    titleRow->addWidget(new ContactAvatar(known ? name : phone_, 36));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    // The kit's label: the name starts beside the avatar in either direction,
    // and a long one is shortened.
    auto* nameLabel = new ElidedLabel(PhoneNumberService::ltrIsolateIfNumber(name),
                                      jobs::textTheme(this).titleMedium, &AppColors::textPrimary);
    nameLabel->setObjectName(QStringLiteral("sms.header.name"));
    names->addWidget(nameLabel);
    if (known) {
        auto* number = new PhoneNumberText(formatted);
        number->setObjectName(QStringLiteral("sms.header.number"));
        names->addWidget(number);
    }
    titleRow->addLayout(names, 1);
    auto* callButton = new QToolButton;
    callButton->setObjectName(QStringLiteral("sms.call"));
    callButton->setIcon(appIcon(icon_glyphs::phone));
    callButton->setIconSize(QSize(22, 22));
    callButton->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    callButton->setAutoRaise(true);
    callButton->setToolTip(t.commonCall());
    callButton->setAccessibleName(t.commonCall());
    connect(callButton, &QToolButton::clicked, this, [this] { call(); });
    QPointer<SmsConversationScreen> self(this);
    auto* header = new AppPageHeader({.title = title,
                                      .leading = new AppBackButton({.onPressed =
                                                                        [self] {
                                                                            if (self)
                                                                                self->goBack();
                                                                        },
                                                                    .deferToTitleBar = false}),
                                      .actions = {callButton},
                                      .localBack = onBack_ != nullptr});
    header->setObjectName(QStringLiteral("sms.header"));
    auto* outer = static_cast<QVBoxLayout*>(layout());
    if (header_) {
        // replaceWidget hands back the old layout item, which is the caller's to delete. The old
        // header itself goes later, as one of its own buttons may still be handling a click.
        delete outer->replaceWidget(header_, header);
        header_->deleteLater();
    } else {
        outer->insertWidget(0, header);
    }
    header_ = header;
    composer_->setPlaceholderText(t.phoneSmsconversationscreenTypeAMessage());
    composer_->setAccessibleName(t.phoneSmsconversationscreenTypeAMessage());
    setChatComposerType(composer_, jobs::textTheme(this).bodyMedium.font(), 5);
    fitComposer();
    send_->setToolTip(t.commonSend());
    send_->setAccessibleName(t.commonSend());
    unavailable_->setText(t.phoneMessagesSmsUnavailable());
    QWidget::setTabOrder(composer_, send_);
    render();
    renderSetup();
    renderComposer();
}

// Turns the notifier's state into the list's. Items are filled in only for this screen's phone, so
// messages of another conversation that is still selected do not appear under this header.
void SmsConversationScreen::render() {
    if (!model_ || !notifier_) {
        return;
    }
    const MessagesState& s = notifier_->state();
    const bool mine = s.selectedPhone == phone_;
    PagedListState<SmsThreadRow> state;
    if (mine) {
        state.items = smsThreadRows(s.messages, Clock::instance().now(), l10n(), localeTagOf(this));
    }
    // Covers two waits: the time before the thread has been asked for, and a load with no messages
    // yet. A load that finds messages already there keeps them in view.
    const bool skeleton = (!threadRequested_ && !mine) || (s.isLoadingMessages && s.messages.empty());
    // The error gives way while a new load runs, so a retry shows as loading. hasMore goes false
    // with the error, so that the list does not go on asking for more; messages already loaded
    // stay.
    if (mine && s.messagesError && !s.isLoadingMessages) {
        state.error = s.messagesError;
        state.hasMore = false;
    } else {
        state.hasMore = mine && s.hasMoreMessages;
        state.isLoading = skeleton || (mine && s.isLoadingMessages);
    }
    model_->setState(state);
}

// Throws the setup row away and builds the one that fits the current readiness. The choice and its
// error outlast the rebuild because they are kept in selectedSender_ and senderError_, not in the
// widgets.
void SmsConversationScreen::renderSetup() {
    if (!setup_) {
        return;
    }
    const AppLocalizations t = l10n();
    const AsyncValue<WorkflowReadiness> value = readiness();
    const std::optional<WorkflowReadiness> shown = shownSmsReadiness(value, profileUserId());
    const SmsSetupRow kind = smsSetupRowOf(shown, value.hasError());
    QLayout* layout = setup_->layout();
    // A rebuild keeps the keyboard on the sender list.
    const bool senderFocused = senderField_ && senderField_->comboBox()->hasFocus();
    // hide takes the old row off the screen at once. The deletion waits for the event loop,
    // because a rebuild can be started from the old row's own button, as Retry may do by
    // invalidating the provider.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    senderField_ = nullptr;
    QPointer<SmsConversationScreen> self(this);
    const auto openSetup = [] { AppRouter::instance().push(kSetupLocation); };
    switch (kind) {
    case SmsSetupRow::checkFailed:
        layout->addWidget(noticeRow(
            t.phoneSmsSetupCheckFailed(), t.commonRetry(),
            [self] {
                if (self && self->container())
                    self->container()->invalidate(workflowReadinessProvider);
            },
            QStringLiteral("sms.setup.failed")));
        break;
    case SmsSetupRow::checking:
        layout->addWidget(
            noticeRow(t.workflowChecking(), QString(), {}, QStringLiteral("sms.setup.checking")));
        break;
    case SmsSetupRow::senderRequired:
        layout->addWidget(noticeRow(t.workflowSmsSenderRequired(), t.phoneSmsSetUpTexting(), openSetup,
                                    QStringLiteral("sms.setup.senderRequired")));
        break;
    case SmsSetupRow::finishSetup:
        layout->addWidget(noticeRow(t.phoneSmsFinishSetup(), t.phoneSmsSetUpTexting(), openSetup,
                                    QStringLiteral("sms.setup.finish")));
        break;
    case SmsSetupRow::chooseSender: {
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
        senderField_ = new AppDropdownField(t.workflowSmsSender());
        senderField_->setObjectName(QStringLiteral("sms.setup.sender"));
        std::vector<AppDropdownEntry> entries;
        for (const WorkflowNumber& n : shown->dids()) {
            entries.push_back({n.phone, senderLabel(n, t)});
        }
        // smsSenderOf returns the choice itself only if that number is still there; otherwise the
        // field shows none. selectedSender_ is left as it is.
        const bool chosen = selectedSender_ && smsSenderOf(*shown, selectedSender_) == selectedSender_;
        senderField_->setEntries(entries, chosen ? *selectedSender_ : QString());
        senderField_->setError(senderError_);
        senderField_->setOnChanged([self](const QString& value) {
            if (!self)
                return;
            // The error is cleared both here and in the field: a later rebuild would bring it back
            // from senderError_.
            self->selectedSender_ = value;
            self->senderError_.reset();
            if (self->senderField_)
                self->senderField_->setError(std::nullopt);
        });
        // Locked during a send, since runSend reads selectedSender_ only after its first wait and
        // must find the choice made before Send was pressed.
        senderField_->setEnabled(!sending_);
        row->addWidget(senderField_);
        layout->addWidget(holder);
        if (senderFocused) {
            senderField_->setFocus(Qt::OtherFocusReason);
        }
        break;
    }
    case SmsSetupRow::oneSender: {
        const WorkflowNumber n = shown->dids().front();
        const QString number = PhoneNumberService::formatForDisplayLtr(n.phone);
        layout->addWidget(noticeRow(n.label.isEmpty() ? t.phoneSmsFromNumber(number)
                                                      : t.phoneSmsFromSender(number, n.label),
                                    QString(), {}, QStringLiteral("sms.setup.from")));
        break;
    }
    }
}

// Works out the composer from available_, the two flags, the text and readiness, so it has to run
// after a change to one of them. Send needs text that is not blank, no send under way and no
// blocking setup row.
void SmsConversationScreen::renderComposer() {
    if (!composer_) {
        return;
    }
    composerBox_->setVisible(available_);
    unavailable_->setVisible(!available_);
    const bool blocking = smsSetupBlocks(shownSmsReadiness(readiness(), profileUserId()));
    send_->setEnabled(!composer_->toPlainText().trimmed().isEmpty() && !sending_ && !blocking);
    send_->setVisible(!showProgress_);
    spinner_->setVisible(showProgress_);
    if (senderField_) {
        senderField_->setEnabled(!sending_);
    }
}

// sending locks Send and the sender list; progress swaps the button for the spinner. They differ
// while the confirmation is open: the send is still under way, but nothing is being waited for
// except the user.
void SmsConversationScreen::setFlags(bool sending, bool progress) {
    sending_ = sending;
    showProgress_ = progress;
    renderComposer();
}

void SmsConversationScreen::sendMessage() {
    const QString text = composer_ ? composer_->toPlainText().trimmed() : QString();
    if (text.isEmpty() || sending_) {
        return;
    }
    // Set before the task starts, so a second press finds sending_ true and returns.
    setFlags(true, true);
    tasks().start([this, text](TaskScope::Guard) { return runSend(text); });
}

// Sends in four steps, each waiting on the one before: fresh readiness, the quote, the user's
// confirmation, the send itself. The screen can be destroyed during each wait, so self is tested
// afterwards, before a member is touched. While the screen lives, each way out clears the flags;
// otherwise Send would stay disabled.
QCoro::Task<void> SmsConversationScreen::runSend(QString text) {
    QPointer<SmsConversationScreen> self(this);
    ProviderContainer* c = container();
    std::exception_ptr failure;
    try {
        // Without this the future could answer from the value read earlier, with numbers or a
        // stage that no longer hold.
        c->invalidate(workflowReadinessProvider);
        auto fresh = workflowReadinessProvider.future(*c);
        const WorkflowReadiness readiness = co_await std::move(fresh);
        if (!self) {
            co_return;
        }
        const std::optional<QString> sender = smsSenderOf(readiness, selectedSender_);
        if (!sender || !smsStageReady(readiness)) {
            // The text stays in the composer; the reason is said here, where
            // the setup row offers what to do.
            setFlags(false, false);
            refuseSend(readiness, sender.has_value());
            co_return;
        }
        std::shared_ptr<ApiClient> api = c->read(apiClientProvider);
        // Asked for the same sender, text and recipient that are sent later, so the figure the
        // user confirms belongs to this message.
        auto quoting = api->getSMSQuote(*sender, text, phone_, tasks().token());
        const Json quote = co_await std::move(quoting);
        if (!self) {
            co_return;
        }
        // A code that is not empty is taken as a refusal: the failure notice is shown and the
        // confirmation is not reached.
        const std::optional<QString> code = wire::text(wire::find(quote, "code"));
        if (code && !code->isEmpty()) {
            AppNotificationOverlay::show(this, l10n().phoneSmsconversationscreenFailedToSendMessage(),
                                         {.isError = true});
            setFlags(false, false);
            co_return;
        }
        // Without a figure the user is not asked: a missing or non-numeric estimate throws, and
        // the handler at the end reports it and frees the composer.
        const Json* estimate = wire::find(quote, "estimated_credits");
        if (!estimate || !estimate->is_number()) {
            throw FormatException(QStringLiteral("Unconfirmed SMS quote"));
        }
        // The spinner stops while the user decides; sending_ stays on, so a second send cannot
        // start behind the dialog.
        setFlags(true, false);
        const AppLocalizations t = l10n();
        auto asking =
            showAppConfirmDialog(this, t.phoneSmsConfirmTitle(),
                                 t.phoneSmsConfirmBody(PhoneNumberService::formatForDisplayLtr(*sender),
                                                       PhoneNumberService::formatForDisplayLtr(phone_),
                                                       formatCredits(this, qint64(estimate->get<double>()))),
                                 t.phoneSmsSendText());
        const bool confirmed = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (!confirmed) {
            setFlags(false, false);
            co_return;
        }
        // The readiness read for another account sends nothing.
        if (profileUserId() != readiness.userId) {
            setFlags(false, false);
            co_return;
        }
        setFlags(true, true);
        MessagesNotifier* n = notifier_.get();
        auto sending = n->sendMessage(phone_, text, *sender);
        const SMSSendOutcome outcome = co_await std::move(sending);
        if (!self) {
            co_return;
        }
        composer_->clear();
        setFlags(false, false);
        // The next text is typed where this one was: the confirmation and
        // the disabled Send button left the keyboard on no control.
        if (QWidget* focused = window()->focusWidget(); !focused || focused == send_ ||
                                                        !isAncestorOf(focused) || !focused->isVisible() ||
                                                        !(focused->focusPolicy() & Qt::TabFocus))
            composer_->setFocus(Qt::OtherFocusReason);
        if (outcome == SMSSendOutcome::unknown) {
            AppNotificationOverlay::show(this, l10n().prepaidSMSUnknown());
        } else if (outcome == SMSSendOutcome::failed) {
            // When the state carries an error, errorListen_ is there to report it; a notice here
            // as well would say it twice.
            if (!n->state().error)
                AppNotificationOverlay::show(this, l10n().phoneSmsconversationscreenFailedToSendMessage(),
                                             {.isError = true});
        } else {
            // Waits one turn of the event loop, so that the list can take in the new row before
            // its end is looked for.
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->scrollToBottom();
            });
        }
        co_return;
    } catch (...) {
        // Kept and reported after the handler. If the screen is gone by then there is nowhere to
        // show it, and it is dropped.
        failure = std::current_exception();
    }
    if (self) {
        showApiErrorNotification(this, failure);
        setFlags(false, false);
    }
}

// Says why runSend stopped. With several numbers and none chosen the error goes onto the sender
// list; no number at all asks for one; what remains is a setup that is not finished. Two numbers,
// no choice and an unready stage thus ask for the choice first.
void SmsConversationScreen::refuseSend(const WorkflowReadiness& readiness, bool hasSender) {
    const AppLocalizations t = l10n();
    if (!hasSender && readiness.dids().size() > 1) {
        senderError_ = t.phoneSmsChooseSender();
        renderSetup();
        // renderSetup picks the row by itself and may have settled on one without a sender list,
        // such as finishSetup.
        if (senderField_) {
            senderField_->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    AppNotificationOverlay::show(
        this, readiness.dids().empty() ? t.workflowSmsSenderRequired() : t.phoneSmsFinishSetup(),
        {.isError = true});
}

// Glides to the newest message. A hidden list is left alone, and one already at its end only has a
// leftover glide stopped.
void SmsConversationScreen::scrollToBottom() {
    if (!list_ || !list_->isVisible()) {
        return;
    }
    // The reversed list's newest end is its bottom.
    QScrollBar* bar = list_->listView()->verticalScrollBar();
    if (bar->value() == bar->maximum()) {
        if (scroll_)
            scroll_->stop();
        return;
    }
    glideToEnd(bar, DesignTokens::motionDuration(this, kScrollToNewestMs), scroll_);
}

// Starts a call to this number if one of the registered numbers may be used for calling out. While
// those have not been read, eligible stays false and no call is made; known then stays unset,
// which sets that case apart from a list with no fitting number when the message is chosen.
void SmsConversationScreen::call() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    const AppLocalizations t = l10n();
    const AsyncValue<RegisteredNumbersData> numbers = c->read(registeredNumbersProvider);
    std::optional<std::vector<ProfileRegisteredNumber>> known;
    bool eligible = false;
    if (numbers.hasData()) {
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
    startPhoneCall(*c, phone_, this);
}

// The conversation is closed in the notifier before the screen is left. onBack_ comes last because
// it may delete this screen, and nothing here is touched after it.
void SmsConversationScreen::goBack() {
    if (notifier_) {
        notifier_->closeConversation();
    }
    if (onBack_) {
        onBack_();
        return;
    }
    BackNavigation::popOrGo(this, QStringLiteral("/phone"));
}

// F5 loads the thread again from its start, and the key goes no further.
void SmsConversationScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5 && notifier_) {
        MessagesNotifier* n = notifier_.get();
        n->tasks().start([n, p = phone_](TaskScope::Guard) { return n->loadMessages(p); });
        return;
    }
    ScreenBase::keyPressEvent(event);
}

// One line of text is one line high; the field grows with its text up to
// five lines, then scrolls.
void SmsConversationScreen::fitComposer() {
    if (!composer_) {
        return;
    }
    const int line = QFontMetrics(composer_->font()).lineSpacing();
    // A plain text document gives its height in lines, not pixels, with wrapped lines counted. At
    // a line spacing of 20 an empty field is 20 + 12 = 32 high, three lines give 72, and nine are
    // held at five, 112.
    const int lines = std::clamp(int(std::ceil(composer_->document()->size().height())), 1, 5);
    const int height = lines * line + 12;
    // Setting the height resizes the field, and the resize leads back here through eventFilter;
    // this test ends the round once the height fits. Unequal limits mean the height is not fixed
    // yet, so it is set even if it happens to agree.
    if (composer_->height() != height || composer_->minimumHeight() != composer_->maximumHeight()) {
        composer_->setFixedHeight(height);
    }
}

bool SmsConversationScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == composer_ && event->type() == QEvent::Resize) {
        // The text wraps anew at the new width.
        QTimer::singleShot(0, this, [this] { fitComposer(); });
    }
    // Goes to the newest message at once and again when refocusScroll_ fires 350 ms later.
    if (watched == composer_ && event->type() == QEvent::FocusIn) {
        scrollToBottom();
        refocusScroll_->start();
    }
    return ScreenBase::eventFilter(watched, event);
}

// Opened through this route, the screen gets no onBack and so goes back through the router; the
// phone is taken from the path.
void registerSmsConversationScreen() {
    bindRouteBuilder(QStringLiteral("/sms/:phone"), [](const RouteState& route) {
        return new SmsConversationScreen(route.pathParameter(QStringLiteral("phone")));
    });
}

} // namespace velquin
