/*
 * Runs the assistant chat screen from a single state value: user actions and finished requests
 * derive a next state, setState stores it, and render pushes it to the row model, the page stack
 * and the composer. Network work runs as coroutines started through startWork, and each one holds
 * a guarded pointer to the screen and tests it after waiting, because the screen may be gone by
 * then. The widgets are null until build has run, so the methods that can be called earlier return
 * at once. Rows are painted by a delegate, and the live controls over them are dropped and made
 * again whenever language, width, direction or row content changes.
 */
#include "features/build/ai_chat_screen.h"

#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/auth/browser_opener.h"
#include "core/constants/icon_glyphs.h"
#include "core/logging/dev_log.h"
#include "core/navigation/external_links.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/utils/uuid.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/chat_composer_parts.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/scroll_glide.h"
#include "features/build/ai_chat_rows.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/onboarding/chat_input_limit.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AIChat");
// Used by the header's back button and by both Escape handlers, so the three ways back share one
// fallback.
const QString kBackLocation = QStringLiteral("/build/ai_assistant");
constexpr int kMaxContent = 752;

} // namespace

// The model is made here, before build, because the list and the delegate both take a raw pointer
// to it.
AiChatScreen::AiChatScreen(QWidget* parent) : ScreenBase(parent), model_(std::make_unique<ChatListModel>()) {
    setObjectName(QStringLiteral("screen.aiChat"));
}

// Members are destroyed before the base class deletes child widgets, so without the explicit
// delete the list would outlive model_. Setting list_ to null first makes the list tests in
// eventFilter and replaceRowControls fail while the views are torn down.
AiChatScreen::~AiChatScreen() {
    // The rows' views go before the model they show, unwatched while they go.
    PaginatedListView* list = std::exchange(list_, nullptr);
    // The box itself is still deleted as a child widget; only eventFilter's interest in it ends
    // here.
    composerBox_ = nullptr;
    delete list;
}

// Throws instead of returning null. The coroutines call it inside their try blocks, so a missing
// container ends in the same failure handling as a failed request.
std::shared_ptr<ApiClient> AiChatScreen::client() const {
    ProviderContainer* c = container();
    if (!c)
        throw std::runtime_error("No service client");
    return c->read(apiClientProvider);
}

// Runs work as a task of this screen. The pointer is tested once, before work begins, and is then
// handed over raw, so work has to keep its own QPointer and test it after every co_await.
template <typename F> void AiChatScreen::startWork(F work) {
    QPointer<AiChatScreen> self(this);
    tasks().start([self, work](TaskScope::Guard) -> QCoro::Task<void> {
        // Nothing starts once the screen has gone.
        if (self)
            co_await work(self.data());
    });
}

bool AiChatScreen::available() const {
    return availableAi_;
}

// Creates the widgets once, then fills in texts and state. The call to restore comes last because
// it renders at once and so needs every widget in place.
void AiChatScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    clear_ = new QToolButton;
    clear_->setObjectName(QStringLiteral("aiChat.clear"));
    clear_->setAutoRaise(true);
    clear_->setIcon(appIcon(icon_glyphs::deleteBin, &AppColors::textSecondary));
    clear_->setIconSize(QSize(22, 22));
    clear_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    clear_->setFocusPolicy(Qt::StrongFocus);
    connect(clear_, &QToolButton::clicked, this, [this] { clearChat(); });

    column_ = new QWidget;
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
    column->setSpacing(DesignTokens::kSpace8);

    body_ = new QStackedWidget;
    spinnerPage_ = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    auto* spinner = new AuthButtonSpinner(32);
    spinner->setObjectName(QStringLiteral("aiChat.restoring"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage_);

    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("aiChat.list"));
    list_->setReverse(true);
    list_->setPadding(QMargins(16, 16, 16, 16));
    // Older turns come only through the show-earlier control.
    list_->setNearEndDistance(-1);
    list_->setModel(model_.get());
    QListView* view = list_->listView();
    // The rows sit on the page, not on a field.
    setUpPaintedList(view);
    QPalette listPalette = view->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(listPalette);
    // The view is the delegate's parent, so the delegate goes with the list in the destructor,
    // before the model it points to.
    delegate_ = new ChatRowDelegate(model_.get(), view, view);
    view->setItemDelegate(delegate_);
    list_->setLazyRowHeights(delegate_);
    ChatRowActions actions;
    // The actions are copied into the row controls' callback, so those that need the screen go
    // through this guarded pointer. The two that only navigate need no guard.
    QPointer<AiChatScreen> self(this);
    actions.copy = [self](const QString& text) {
        if (!self)
            return;
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        AppNotificationOverlay::show(self, self->l10n().chatAichatscreenMessageCopiedToClipboard(),
                                     {.isSuccess = true, .atBottom = true});
    };
    actions.retry = [self] {
        if (self)
            self->retry();
    };
    actions.plans = [] { AppRouter::instance().go(QStringLiteral("/profile?tab=1")); };
    actions.credits = [] { AppRouter::instance().push(QStringLiteral("/profile?tab=1&buy=credits")); };
    actions.earlier = [self] {
        if (self)
            self->loadOlder();
    };
    actions.openLink = [self](const QUrl& url) {
        if (self)
            self->openLink(url);
    };
    list_->setRowControls([this, actions](const QModelIndex& index, QWidget* parent) {
        return delegate_->controlsFor(index, parent, actions);
    });
    // Live controls are placed for one width and direction: a new one makes them anew.
    view->viewport()->installEventFilter(this);
    // A row that changed (no longer the last, retry now enabled) gets its
    // controls anew; the view makes them again once the change is applied.
    connect(view->model(), &QAbstractItemModel::dataChanged, this,
            [view](const QModelIndex& from, const QModelIndex& to) {
                // The range is inclusive, and its indexes belong to view->model(), which is also
                // where the rows are looked up. Clearing an index widget makes Qt delete the old
                // one, so rows without live controls are skipped.
                for (int row = from.row(); row <= to.row(); ++row) {
                    const QModelIndex index = view->model()->index(row, 0);
                    if (view->indexWidget(index))
                        view->setIndexWidget(index, nullptr);
                }
            });
    body_->addWidget(list_);
    errorPage_ = new QWidget;
    // Starts empty; runRestore replaces the content after each failed load.
    new QVBoxLayout(errorPage_);
    body_->addWidget(errorPage_);
    emptyPage_ = new QWidget;
    emptyPage_->setObjectName(QStringLiteral("aiChat.empty"));
    // renderEmpty casts this layout back to QVBoxLayout, so its type must not change without
    // changing the cast.
    new QVBoxLayout(emptyPage_);
    body_->addWidget(emptyPage_);
    column->addWidget(body_, 1);

    auto* composerContent = new QWidget;
    auto* row = new QHBoxLayout(composerContent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    auto* fieldColumn = new QVBoxLayout;
    composer_ = chatComposerField(QStringLiteral("aiChat.composer"), this);
    composer_->setAutoFillBackground(false);
    installCodePointLimit(composer_);
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("aiChat.counter"));
    counter_->hide();
    fieldColumn->addWidget(composer_);
    fieldColumn->addWidget(counter_, 0, Qt::AlignTrailing);
    row->addLayout(fieldColumn, 1);
    send_ = new ChatSendButton;
    styleChatSendButton(send_, QStringLiteral("aiChat.send"));
    connect(send_, &QToolButton::clicked, this, [this] { send(); });
    row->addWidget(send_, 0, Qt::AlignBottom);
    sendSpinner_ = new AuthButtonSpinner(20);
    sendSpinner_->setObjectName(QStringLiteral("aiChat.sendSpinner"));
    sendSpinner_->hide();
    row->addWidget(sendSpinner_, 0, Qt::AlignBottom | Qt::AlignHCenter);
    auto* glass = new AppGlassContainer({.inset = QMargins(16, 6, 6, 6), .radius = 28});
    glass->setChild(composerContent);
    glass->setRingedField(composer_);
    composerBox_ = glass;
    composerBox_->setObjectName(QStringLiteral("aiChat.composerBox"));
    // The composer reports its height after each layout; nothing is rebuilt for it.
    composerBox_->installEventFilter(this);
    // The bottom keeps the list's side insets.
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 0, 16, 0);
    bottomLayout->setSpacing(0);
    bottomLayout->addWidget(composerBox_);
    // Shares the bottom area with the composer box; renderComposer shows exactly one of the two.
    unavailable_ =
        new jobs::PrepaidNotice(QString(), std::nullopt, nullptr, QStringLiteral("aiChat.unavailableText"));
    unavailable_->setObjectName(QStringLiteral("aiChat.unavailable"));
    unavailable_->hide();
    bottomLayout->addWidget(unavailable_);
    column->addWidget(bottom);
    // Also fires when the code sets or clears the text, so the send button and the counter follow
    // prompts, sent messages and restored text without an extra call.
    connect(composer_, &QPlainTextEdit::textChanged, this, [this] { renderComposer(); });

    auto* content = new ConstrainedContent(column_, kMaxContent, true);
    outer->addWidget(content, 1);
    // Must follow the creation of all widgets, since it goes through retheme and render, which
    // touch the header button, list, pages and composer.
    retranslate();

    // Only a change of this one service leads to a render; other changes in availability leave the
    // value equal and return early.
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& availability) {
        const bool now = availability.isAvailable(QStringLiteral("ai_text"));
        if (now == availableAi_)
            return;
        availableAi_ = now;
        render();
    });
    restore();
}

// Serves both the first build and later language changes. The header gets its title at
// construction, so it is built anew each time, while the other widgets are kept and only given new
// texts.
void AiChatScreen::retranslate() {
    if (!column_)
        return;
    const AppLocalizations t = l10n();
    auto* header = new AppPageHeader({.titleText = t.developerScopeAiChatShort(),
                                      .leading = new AppBackButton({.fallbackLocation = kBackLocation}),
                                      .actions = {clear_}});
    header->setObjectName(QStringLiteral("aiChat.header"));
    auto* outer = static_cast<QVBoxLayout*>(layout());
    if (header_) {
        // The new header took the clear button over already.
        delete outer->replaceWidget(header_, header);
        // replaceWidget takes the old header out of the layout but leaves the widget alive. What
        // is deleted above is only the layout item it returns, so the widget needs its own
        // deletion.
        header_->deleteLater();
    } else {
        outer->insertWidget(0, header);
    }
    header_ = header;
    clear_->setToolTip(t.chatClearChatAction());
    clear_->setAccessibleName(t.chatClearChatAction());
    composer_->setPlaceholderText(t.chatAichatscreenMessageAi());
    composer_->setAccessibleName(t.chatAichatscreenMessageAi());
    list_->listView()->setAccessibleName(t.developerScopeAiChatShort());
    send_->setToolTip(t.commonSend());
    send_->setAccessibleName(t.commonSend());
    unavailable_->setText(t.prepaidServiceUnavailable());
    retheme();
    render();
    // The rows' buttons speak the new language.
    replaceRowControls();
}

void AiChatScreen::retheme() {
    if (!composer_)
        return;
    const AppTextTheme& type = textThemeOf(this);
    setChatComposerType(composer_, type.bodyMedium.font(), 4);
    if (delegate_) {
        // The cache has to be emptied before the new layout pass, because that pass asks the
        // delegate for row sizes and would otherwise get documents made with the old fonts and
        // colours.
        delegate_->clearCache();
        list_->listView()->doItemsLayout();
    }
    renderComposer();
}

void AiChatScreen::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // The flag is set on compact windows too, so a later show never moves the focus there, even if
    // the window has been widened since.
    if (!focusedOnce_ && composer_) {
        focusedOnce_ = true;
        // A compact window keeps the keyboard closed until the user taps the field.
        if (!isCompact(this))
            QTimer::singleShot(0, composer_, [c = QPointer<QPlainTextEdit>(composer_)] {
                // Tested when the timer fires: the field is not visible if the AI service is
                // unavailable, as its box is hidden then.
                if (c && c->isVisible())
                    c->setFocus(Qt::OtherFocusReason);
            });
    }
}

// Handles three watched objects: keys in the composer, size and direction of the list's viewport,
// and the height of the composer box. Only the keys are consumed; the other events are observed
// and passed on.
bool AiChatScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == composer_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed even when send declines, so it never adds a line break. With Shift
        // held the test fails and the key goes on to the field.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            return true;
        }
        // Caught here so that Escape leaves the screen while the composer has the focus;
        // keyPressEvent covers presses that reach the screen itself.
        if (key->key() == Qt::Key_Escape) {
            BackNavigation::popOrGo(this, kBackLocation);
            return true;
        }
    }
    if (list_ && watched == list_->listView()->viewport() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange)) {
        // A direction change carries no size, so the pointer stays null and the controls are
        // always replaced. A resize counts only if the width differs: 700x500 to 700x420 does
        // nothing, 700x500 to 640x500 replaces them. The work waits for the next turn of the event
        // loop, outside the viewport's own event.
        const auto* resize = event->type() == QEvent::Resize ? static_cast<QResizeEvent*>(event) : nullptr;
        if (!resize || resize->oldSize().width() != resize->size().width())
            QTimer::singleShot(0, this, [self = QPointer<AiChatScreen>(this)] {
                if (self)
                    self->replaceRowControls();
            });
    }
    // Keeps the last height above zero. renderComposer gives it to the unavailable notice as a
    // minimum, so the bottom area does not shrink when the notice takes the composer's place.
    if (composerBox_ && watched == composerBox_ && event->type() == QEvent::Resize &&
        composerBox_->height() > 0)
        composerHeight_ = composerBox_->height();
    return ScreenBase::eventFilter(watched, event);
}

void AiChatScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        BackNavigation::popOrGo(this, kBackLocation);
        return;
    }
    ScreenBase::keyPressEvent(event);
}

// Drops the live controls of all rows, then has them made again. The loop walks the view's own
// model because indexWidget and setIndexWidget expect its indexes, while the rows are set on
// model_.
void AiChatScreen::replaceRowControls() {
    if (!list_)
        return;
    QListView* view = list_->listView();
    QAbstractItemModel* m = view->model();
    if (!m)
        return;
    for (int row = 0, n = m->rowCount(); row < n; ++row) {
        const QModelIndex index = m->index(row, 0);
        if (view->indexWidget(index))
            view->setIndexWidget(index, nullptr);
    }
    // The same rows again: the view makes the controls of those on screen.
    model_->setRows(chatRowsOf(state_, available()));
}

void AiChatScreen::changeEvent(QEvent* event) {
    ScreenBase::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && list_)
        replaceRowControls();
}

// An equal state is dropped without a render, so callers may pass a state that turns out
// unchanged. Assigning state_ directly skips the render.
void AiChatScreen::setState(AiChatState next) {
    if (next == state_)
        return;
    state_ = std::move(next);
    render();
}

// Brings every visible part in line with state_. The model gets its rows even when another page is
// showing, and the delegate then drops cached documents of messages no longer among them.
void AiChatScreen::render() {
    if (!body_)
        return;
    const std::vector<ChatRow> rows = chatRowsOf(state_, available());
    model_->setRows(rows);
    delegate_->prune(rows);
    // The order of the tests decides the page: restoring wins over everything, messages win over a
    // failed load, and the empty page is left when none applies. So a state with both messages and
    // loadFailed shows the list.
    QWidget* page = emptyPage_;
    if (state_.restoring)
        page = spinnerPage_;
    else if (!state_.messages.empty())
        page = list_;
    else if (state_.loadFailed)
        page = errorPage_;
    if (page == emptyPage_)
        renderEmpty();
    body_->setCurrentWidget(page);
    clear_->setVisible(!state_.messages.empty());
    clear_->setEnabled(!state_.busy());
    renderComposer();
}

// Rebuilds the page from nothing on each render that shows it, which lets the prompts follow the
// current language and availability.
void AiChatScreen::renderEmpty() {
    const AppLocalizations t = l10n();
    QLayout* layout = emptyPage_->layout();
    // takeAt hands the item to the caller but not the widget inside it, so both are deleted.
    // Spacing and stretch items have no widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto* v = static_cast<QVBoxLayout*>(layout);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(8);
    v->addStretch(1);
    auto* heading = new ElidedLabel(t.chatAichatscreenHowCanIHelpYouToday(), textThemeOf(this).titleLarge,
                                    &AppColors::textPrimary);
    heading->setObjectName(QStringLiteral("aiChat.emptyHeading"));
    heading->setMaxLines(0);
    setAccessibleRole(heading, QAccessible::Heading);
    v->addWidget(heading);
    // Prompts appear once the service is available and then stay. If it goes away later they
    // remain, disabled; if it was never available, only the heading shows. The flag is written
    // straight into state_, since setState would call render again from within render.
    const bool on = available();
    if (on)
        state_.promptsShown = true;
    if (!on && !state_.promptsShown)
        return;
    v->addSpacing(8);
    for (const QString& prompt : {t.aiChatPromptCreateTaskTomorrow(), t.aiChatPromptSearchMyEmails(),
                                  t.aiChatPromptWhatMeetingsToday(), t.aiChatPromptAddEventAt3pm()}) {
        auto* button = new QPushButton(prompt);
        button->setObjectName(QStringLiteral("aiChat.prompt"));
        button->setMinimumHeight(DesignTokens::kMinTapTarget);
        button->setEnabled(on);
        // The prompt is captured by copy, because the list the loop runs over is gone when the
        // button is pressed.
        connect(button, &QPushButton::clicked, this, [this, prompt] { usePrompt(prompt); });
        v->addWidget(button);
    }
}

// Can run on every keystroke, so it only adjusts existing widgets and builds none.
void AiChatScreen::renderComposer() {
    if (!composer_)
        return;
    const AppLocalizations t = l10n();
    const bool on = available();
    composerBox_->setVisible(on);
    unavailable_->setVisible(!on);
    // Until the composer box has been laid out once there is no remembered height, and the notice
    // keeps its natural size.
    if (!on && composerHeight_)
        unavailable_->setMinimumHeight(*composerHeight_);
    send_->setEnabled(canSendChatMessage(state_, composer_->toPlainText(), on));
    // The spinner takes the send button's place while a reply is awaited, so one of them is shown
    // at a time.
    send_->setVisible(!state_.replying);
    sendSpinner_->setVisible(state_.replying);
    const std::optional<ChatInputCounter> counter = chatInputCounter(composer_->toPlainText(), t);
    counter_->setVisible(counter.has_value());
    if (counter) {
        counter_->setText(counter->text);
        counter_->setAccessibleName(counter->accessibleText);
        QPalette p = counter_->palette();
        const AppColors& c = colors();
        p.setColor(QPalette::WindowText, counter->atLimit ? c.error : c.textSecondary);
        counter_->setPalette(p);
        counter_->setFont(textThemeOf(this).bodySmall.font());
    }
}

// Only fills the field and puts the cursor at the end; the user can still edit the prompt before
// sending it.
void AiChatScreen::usePrompt(const QString& text) {
    if (!available())
        return;
    composer_->setPlainText(text);
    composer_->moveCursor(QTextCursor::End);
    composer_->setFocus(Qt::OtherFocusReason);
}

// Called by build and by the error page's retry. The restoring flag is set before the work starts,
// so the spinner page shows at once and the earlier failure is cleared.
void AiChatScreen::restore() {
    AiChatState next = state_;
    next.restoring = true;
    next.loadFailed = false;
    setState(next);
    startWork([](AiChatScreen* self) { return self->runRestore(); });
}

QCoro::Task<void> AiChatScreen::runRestore() {
    QPointer<AiChatScreen> self(this);
    const AppLocalizations t = l10n();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiClient> api = client();
        const std::optional<QString> chatId = co_await api->getLatestChatId();
        std::optional<ChatTurnsPage> page;
        // With no earlier chat the second request is skipped, and chatRestored gets neither an id
        // nor a page.
        if (chatId && self)
            page = co_await api->getChatTurns(*chatId);
        if (!self)
            co_return;
        self->setState(chatRestored(self->state_, chatId, std::move(page), t));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    devError(QStringLiteral("Failed to load the AI chat"), kTag, LogError::of(failure));
    if (!self)
        co_return;
    // The error view is put in place before the state changes, so the page is ready when render
    // switches to it. The previous attempt's view is removed first, or repeated failures would
    // pile up.
    auto* layout = errorPage_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    auto* view = new RecoveryErrorView(
        failure,
        [self] {
            // A press while other work is running is ignored, so a second restore does not start
            // beside it.
            if (self && !self->state_.busy())
                self->restore();
        },
        &AppLocalizations::aiChatLoadFailed);
    layout->addWidget(view);
    setState(chatRestoreFailed(state_));
}

void AiChatScreen::send() {
    if (!composer_)
        return;
    const QString text = composer_->toPlainText().trimmed();
    // Tested again here because Enter reaches this method without passing through the send button
    // and its enabled state.
    if (!canSendChatMessage(state_, text, available()))
        return;
    // The next state is worked out before the field is cleared. Clearing fires textChanged, which
    // renders the composer while state_ is still the old one; setState then renders it again.
    AiChatState next = chatSent(state_, text);
    composer_->clear();
    setState(std::move(next));
    startWork([text](AiChatScreen* self) { return self->requestReply(text, std::nullopt); });
}

void AiChatScreen::retry() {
    if (!state_.pendingText || state_.busy() || !available())
        return;
    // The text and key are copied out before setState replaces the state that holds them. Passing
    // the stored key on makes the request repeat the earlier key instead of getting a new one.
    const QString text = *state_.pendingText;
    const std::optional<QString> key = state_.repeatKey;
    AiChatState next = chatRetrying(state_);
    next.replying = true;
    setState(std::move(next));
    startWork([text, key](AiChatScreen* self) { return self->requestReply(text, key); });
}

// Sends one message and applies the answer or the failure. The arguments are taken by value so
// that the coroutine owns them across the wait. Without a repeatKey a new UUID is made; either way
// the key goes to chatFailed with the text.
QCoro::Task<void> AiChatScreen::requestReply(QString text, std::optional<QString> repeatKey) {
    QPointer<AiChatScreen> self(this);
    const QString key = repeatKey.value_or(uuidV4());
    const bool reused = repeatKey.has_value();
    const AppLocalizations t = l10n();
    // retry has already set the flag and skips this. For a message from send it is set here if
    // chatSent has not done so.
    if (!state_.replying) {
        AiChatState next = state_;
        next.replying = true;
        setState(std::move(next));
    }
    scrollToBottom();
    const QString chatId = state_.chatId.value_or(QString());
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiClient> api = client();
        const Json answer = co_await api->chat(text, chatId, key);
        if (!self)
            co_return;
        // Built on the state as it is now, not on a copy from before the wait, so changes made
        // meanwhile, such as older turns loaded, are not overwritten.
        ChatAnswerEffects effects = chatAnswered(self->state_, answer, text, t);
        if (effects.invalidateSubscriptions && self->container())
            self->container()->invalidate(subscriptionsProvider);
        self->setState(std::move(effects.state));
        self->scrollToBottom();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    devError(QStringLiteral("Failed to get AI chat response"), kTag, LogError::of(failure));
    if (!self)
        co_return;
    const AiTextFailure classified =
        AiTextFailure::of(failure, t, reused, t.aiChatErrorFailedToGetResponse());
    // Whether the composer is empty is read after the wait, as the user may have typed in the
    // meantime. The field is changed only if the result carries a text for it.
    ChatFailureEffects effects =
        chatFailed(state_, classified, text, key, composer_->toPlainText().isEmpty(), t);
    setState(std::move(effects.state));
    if (effects.composerText) {
        composer_->setPlainText(*effects.composerText);
        composer_->moveCursor(QTextCursor::End);
        composer_->setFocus(Qt::OtherFocusReason);
    }
    scrollToBottom();
}

// The dereferences below rely on hasOlder being true only when both the chat id and the cursor are
// set. The loadingOlder flag is set before the request starts, so a second press returns here and
// does not fetch the same page twice.
void AiChatScreen::loadOlder() {
    if (!state_.hasOlder() || state_.loadingOlder)
        return;
    const QString chatId = *state_.chatId;
    const QString cursor = *state_.nextCursor;
    AiChatState next = state_;
    next.loadingOlder = true;
    setState(std::move(next));
    startWork([chatId, cursor](AiChatScreen* self) { return self->runOlder(chatId, cursor); });
}

QCoro::Task<void> AiChatScreen::runOlder(QString chatId, QString cursor) {
    QPointer<AiChatScreen> self(this);
    const AppLocalizations t = l10n();
    std::exception_ptr failure;
    try {
        const std::shared_ptr<ApiClient> api = client();
        const ChatTurnsPage page = co_await api->getChatTurns(chatId, cursor);
        if (!self)
            co_return;
        // The id the page was requested for goes along with it, as the state may belong to another
        // chat by now.
        self->setState(chatOlderLoaded(self->state_, chatId, page, t));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    devError(QStringLiteral("Failed to load earlier AI chat turns"), kTag, LogError::of(failure));
    // If the screen now shows a different chat or none, the failure is only logged: the state is
    // left alone and no message appears.
    if (!self || state_.chatId != chatId)
        co_return;
    setState(chatOlderFailed(state_, chatId));
    AppNotificationOverlay::show(this, t.aiChatEarlierLoadFailed(), {.isError = true, .atBottom = true});
}

void AiChatScreen::clearChat() {
    if (state_.busy())
        return;
    startWork([](AiChatScreen* self) { return self->runClear(); });
}

QCoro::Task<void> AiChatScreen::runClear() {
    QPointer<AiChatScreen> self(this);
    const AppLocalizations t = l10n();
    const bool confirmed = co_await showAppConfirmDialog(this, t.chatAichatscreenClearChat(),
                                                         t.chatAichatscreenThisWillClearAllMessagesInTh(),
                                                         t.chatClearChatAction(), true);
    // Busy is tested a second time because other work may have begun while the dialog was open.
    if (!self || !confirmed || state_.busy())
        co_return;
    // A chat without an id has nothing to delete on the service, so it goes straight to the local
    // clearing at the end.
    if (const std::optional<QString> chatId = state_.chatId) {
        AiChatState next = state_;
        next.clearing = true;
        setState(std::move(next));
        std::exception_ptr failure;
        try {
            const std::shared_ptr<ApiClient> api = client();
            co_await api->deleteChat(*chatId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            devError(QStringLiteral("Failed to delete the AI chat"), kTag, LogError::of(failure));
            // Starts from the current state and resets only the clearing flag, so the messages
            // stay on screen when the deletion fails.
            AiChatState kept = state_;
            kept.clearing = false;
            setState(std::move(kept));
            AppNotificationOverlay::show(this, t.aiChatClearFailed(), {.isError = true, .atBottom = true});
            co_return;
        }
    }
    // Reached only when there was no chat id or the deletion succeeded, so the messages do not
    // vanish while the service still has them.
    setState(chatCleared(state_));
}

// Runs 100 ms later, so that rows set just before can be laid out and the scroll bar has its new
// range. The list is tested at that point, as another page may be showing by then.
void AiChatScreen::scrollToBottom() {
    QPointer<AiChatScreen> self(this);
    QTimer::singleShot(100, this, [self] {
        if (!self || !self->list_ || !self->list_->isVisible())
            return;
        glideToEnd(self->list_->listView()->verticalScrollBar(), DesignTokens::motionDuration(self),
                   self->scroll_);
    });
}

void AiChatScreen::openLink(const QUrl& url) {
    // Only the web and mail; a reply's file: or javascript: link opens nothing.
    if (isOpenableAnswerLink(url) && opener_)
        opener_(url);
}

// Has to run before anything navigates to /chat. The builder makes a fresh screen each time, and
// its messages come back through restore, not from an earlier screen.
void registerAiChatScreen() {
    bindRouteBuilder(QStringLiteral("/chat"), [](const RouteState&) { return new AiChatScreen; });
}

} // namespace velquin
