/*
 * Runs a question and answer chat about one conversation. send() checks the question, records it
 * in messages_ and starts ask(), which awaits the service and appends either an answer or an error
 * row. The widgets are a projection of that state: renderMessages() rebuilds all rows from
 * messages_ and sending_, and renderInput() refreshes the composer. sending_ allows one request at
 * a time, so it has to change before the two render calls. Errors keep the question, and sometimes
 * the request id, so a retry can repeat them.
 */
#include "features/conversations/ask_ai_chat_panel.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/auth/browser_opener.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/countries.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/chrome/fab_clearance.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/resource_free_document.h"
#include "features/onboarding/ai_text_failure.h"
#include "features/onboarding/chat_input_limit.h"
#include "features/phone/in_call_side_panel.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Upper limit in pixels for a bubble's width; bubbleFor() also limits it to a share of the list's
// width.
constexpr int kMaxBubble = 560;

// An exception_ptr can't be inspected directly, so it is rethrown to reach the typed failure. The
// pointer must not be null. Any other exception, a missing body or another code gives false.
bool isNoTranscript(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        return body && wire::textAt(*body, "code") == QStringLiteral("NO_TRANSCRIPT");
    } catch (...) {
    }
    return false;
}

// Converts by writing the JSON out as text and parsing it again with Qt. A body that is not an
// object yields an empty map.
QVariantMap variantMapOf(const Json& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body.dump())).toVariant().toMap();
}

// An answer's Markdown: no raw HTML, no images, links only to the web or mail.
class AnswerView : public QTextBrowser {
public:
    explicit AnswerView(const QString& markdown, QWidget* parent = nullptr) : QTextBrowser(parent) {
        // With both kinds of automatic opening off, a click only emits anchorClicked, and the
        // handler below decides whether the link leaves the app.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        // No scroll bars are needed because resizeEvent() makes the widget as tall as its
        // document; the surrounding list does the scrolling.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The document itself refuses resources, or it reads a local file an image names.
        setDocument(new ResourceFreeDocument(this));
        document()->setMarkdown(markdown,
                                QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                QTextDocument::MarkdownNoHTML));
        document()->setDocumentMargin(0);
        connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
            if (isOpenableAnswerLink(url))
                systemBrowserOpener()(url);
        });
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setSizePolicy(p);
    }
    QVariant loadResource(int type, const QUrl& name) override {
        // Images in an answer are never fetched.
        if (type == QTextDocument::ImageResource)
            return {};
        return QTextBrowser::loadResource(type, name);
    }
    // The width comes from the document's ideal width, which lets bubbleFor() keep a short
    // answer's bubble narrow. The 2 extra pixels are the same allowance resizeEvent() adds to the
    // height.
    QSize sizeHint() const override {
        return {int(document()->idealWidth()) + 2, int(document()->size().height()) + 2};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        // The text is wrapped to the new width first, since the document's height depends on it. A
        // narrower view therefore becomes taller.
        document()->setTextWidth(viewport()->width());
        const int h = int(document()->size().height()) + 2;
        // Setting the height triggers another resize event; the comparison ends that cycle once
        // the height fits.
        if (height() != h)
            setFixedHeight(h);
    }
};

// Three dots that pulse one after the other; still at 0.7 without motion.
class TypingDots : public QWidget {
public:
    explicit TypingDots(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(3 * 8 + 2 * 4, 8);
        animation_.setStartValue(0.0);
        animation_.setEndValue(1.0);
        animation_.setDuration(1200);
        animation_.setLoopCount(-1);
        connect(&animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (DesignTokens::motionDuration(this) > 0)
            animation_.start();
        else
            animation_.stop();
    }
    void hideEvent(QHideEvent* event) override {
        animation_.stop();
        QWidget::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor base = AppColors::of(this).textSecondary;
        const bool moving = animation_.state() == QAbstractAnimation::Running;
        const double v = animation_.currentValue().toDouble();
        for (int i = 0; i < 3; ++i) {
            QColor c = base;
            const double opacity =
                moving ? 0.3 + 0.7 * (0.5 + 0.5 * std::sin(2 * M_PI * (v - 0.15 * i))) : 0.7;
            c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0) * base.alphaF()));
            p.setBrush(c);
            p.drawEllipse(QRectF(i * 12, 0, 8, 8));
        }
    }

private:
    QVariantAnimation animation_;
};

} // namespace

// A fresh random id for each new question. A retry may send the earlier id again instead, see
// send().
QString newAskRequestId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Works as an allow list, so file links, custom schemes and relative links, whose scheme is empty,
// are all refused.
bool isOpenableAnswerLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                             scheme == QLatin1String("mailto"));
}

// Only stores the arguments. The widgets appear in build(), which is why the render methods return
// early while their pointers are still null.
AskAiChatPanel::AskAiChatPanel(AskAiChatPanelArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("ask-ai-panel"));
}

AskAiChatPanel::~AskAiChatPanel() = default;

void AskAiChatPanel::build() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    column->setMaximumWidth(720);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16);
    layout->setSpacing(DesignTokens::kSpace8);
    outer->addWidget(column, 1);
    outer->addStretch(0);
    const AppTextTheme& type = settingsTextTheme(this);
    if (args_.showHeader) {
        headerRow_ = new QWidget;
        auto* h = new QHBoxLayout(headerRow_);
        h->setContentsMargins(0, 0, 0, 0);
        title_ = new ElidedLabel(QString(), type.titleMedium, &AppColors::textPrimary);
        setAccessibleRole(title_, QAccessible::Heading);
        h->addWidget(title_, 1);
        // The close button exists only when there is a callback for it. Without one the header row
        // gets a fixed height instead.
        if (args_.onHide) {
            auto* hide = new QToolButton;
            hide->setObjectName(QStringLiteral("ask-ai-hide"));
            hide->setAutoRaise(true);
            hide->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
            hide->setIconSize(QSize(20, 20));
            hide->setFocusPolicy(Qt::StrongFocus);
            connect(hide, &QToolButton::clicked, this, [this] {
                if (args_.onHide)
                    args_.onHide();
            });
            h->addWidget(hide);
        } else {
            headerRow_->setFixedHeight(48);
        }
        layout->addWidget(headerRow_);
    }
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("ask-ai-list"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, args_.showHeader ? 16 : DesignTokens::kSpace16, 0,
                                    DesignTokens::kSpace8);
    listLayout_->setSpacing(DesignTokens::kSpace12);
    empty_ = new ElidedLabel(QString(), type.bodyMedium, &AppColors::textSecondary);
    empty_->setObjectName(QStringLiteral("ask-ai-empty"));
    empty_->setMaxLines(0);
    listLayout_->addWidget(empty_);
    // This stretch must stay the last item: it pushes short chats to the top, and renderMessages()
    // inserts its rows just before it.
    listLayout_->addStretch();
    scroll_->setWidget(list_);
    layout->addWidget(scroll_, 1);

    auto* inputContent = new QWidget;
    auto* inputRow = new QHBoxLayout(inputContent);
    inputRow->setContentsMargins(0, 0, 0, 0);
    inputRow->setSpacing(DesignTokens::kSpace8);
    auto* fieldColumn = new QVBoxLayout;
    field_ = new QPlainTextEdit;
    field_->setObjectName(QStringLiteral("ask-ai-field"));
    field_->setFrameShape(QFrame::NoFrame);
    // Tab leaves the field instead of inserting a tab character, so the send button can be reached
    // from the keyboard.
    field_->setTabChangesFocus(true);
    // The panel sees key presses before the editor does, which lets eventFilter() take Enter
    // before it becomes a line break.
    field_->installEventFilter(this);
    const int line = QFontMetrics(field_->font()).lineSpacing();
    // The height stays between one and four lines plus 12 pixels: a line spacing of 18 gives 30 to
    // 84.
    field_->setMinimumHeight(line + 12);
    field_->setMaximumHeight(line * 4 + 12);
    installCodePointLimit(field_);
    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("ask-ai-counter"));
    counter_->hide();
    fieldColumn->addWidget(field_);
    fieldColumn->addWidget(counter_, 0, Qt::AlignTrailing);
    inputRow->addLayout(fieldColumn, 1);
    send_ = new QToolButton;
    send_->setObjectName(QStringLiteral("ask-ai-send"));
    send_->setIcon(appDirectionalIcon(icon_glyphs::send, &AppColors::tint));
    send_->setIconSize(QSize(20, 20));
    send_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    send_->setFocusPolicy(Qt::StrongFocus);
    connect(send_, &QToolButton::clicked, this, [this] { send(); });
    inputRow->addWidget(send_, 0, Qt::AlignBottom);
    AppCardParams card;
    card.radius = 24;
    card.padding = QMargins(12, 6, 6, 6);
    auto* composer = new AppCard(inputContent, card);
    composer->setObjectName(QStringLiteral("ask-ai-composer"));
    // A floating button stays clear of the composer and its send button.
    keepClearOfFloatingButton(composer);
    layout->addWidget(composer);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] { renderInput(); });
    // Giving focus to the panel puts the cursor straight into the question field.
    setFocusProxy(field_);
    if (args_.autofocus) {
        // The timer is a child of the panel, so closing the panel within the 350 ms also cancels
        // the focus request.
        focusTimer_ = new QTimer(this);
        focusTimer_->setSingleShot(true);
        focusTimer_->setInterval(350);
        connect(focusTimer_, &QTimer::timeout, this, [this] { field_->setFocus(Qt::OtherFocusReason); });
        focusTimer_->start();
    }
    // Fills in all texts and draws the first state. It must come last because it uses the widgets
    // created above.
    retranslate();
}

void AskAiChatPanel::retranslate() {
    if (!field_)
        return;
    const AppLocalizations t = l10n();
    // Null when the panel was built without a header.
    if (title_)
        title_->setText(t.dashboardAskaichatpanelAskAi2());
    // The button has no member of its own, so it is found by object name; the name must match the
    // one set in build().
    if (QToolButton* hide = findChild<QToolButton*>(QStringLiteral("ask-ai-hide"))) {
        hide->setToolTip(t.askAiHidePanel());
        hide->setAccessibleName(t.askAiHidePanel());
    }
    send_->setToolTip(t.askAiSendQuestion());
    send_->setAccessibleName(t.askAiSendQuestion());
    renderInput();
    renderMessages();
}

QString AskAiChatPanel::emptyText() const {
    const AppLocalizations t = l10n();
    if (args_.conversationId.isEmpty())
        return t.dashboardAskaichatpanelAvailableShortly();
    return args_.isLiveCall ? t.dashboardAskaichatpanelAskAboutCall()
                            : t.dashboardAskaichatpanelAskAboutConversation();
}

// Messages already shown are kept. A request that is already running continues with the id that
// ask() copied when it began.
void AskAiChatPanel::setConversationId(const QString& id) {
    args_.conversationId = id;
    renderInput();
    renderMessages();
}

// Safe to call at any time after a state change, and it runs on each edit of the field. It only
// reads the text and never writes it, so it can't trigger itself through textChanged.
void AskAiChatPanel::renderInput() {
    if (!field_)
        return;
    const AppLocalizations t = l10n();
    const bool hasId = !args_.conversationId.isEmpty();
    // The field stays usable while an answer is pending, so the next question can be typed; only
    // the send button is blocked by sending_.
    field_->setEnabled(hasId);
    field_->setPlaceholderText(!hasId             ? t.dashboardAskaichatpanelHintWaiting()
                               : args_.isLiveCall ? t.dashboardAskaichatpanelHintCall()
                                                  : t.dashboardAskaichatpanelHintConversation());
    send_->setEnabled(hasId && !sending_);
    const std::optional<ChatInputCounter> counter = chatInputCounter(field_->toPlainText(), t);
    // Without a counter value the label is hidden and its old text is left alone.
    counter_->setVisible(counter.has_value());
    if (counter) {
        counter_->setText(counter->text);
        counter_->setAccessibleName(counter->accessibleText);
        QPalette p = counter_->palette();
        const AppColors& c = AppColors::of(this);
        p.setColor(QPalette::WindowText, counter->atLimit ? c.error : c.textSecondary);
        counter_->setPalette(p);
        counter_->setFont(settingsTextTheme(this).bodySmall.font());
    }
}

bool AskAiChatPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter sends; Shift+Enter adds a line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            // The key is consumed even when send() declines, so Enter on an empty field adds no
            // blank line.
            return true;
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

// Without retryRow the question comes from the field; with it, from the error row at that index in
// messages_. It does nothing while a request is running, without a conversation id, or when the
// question is empty or over the limit.
void AskAiChatPanel::send(std::optional<int> retryRow) {
    if (sending_ || args_.conversationId.isEmpty())
        return;
    QString question;
    QString requestId;
    bool reused = false;
    if (retryRow) {
        if (*retryRow < 0 || *retryRow >= int(messages_.size()) ||
            !messages_[size_t(*retryRow)].retryQuestion)
            return;
        const AskAiMessage& row = messages_[size_t(*retryRow)];
        // Copied out of the row because the erase below removes that very element, after which the
        // reference is no longer usable.
        question = *row.retryQuestion;
        // An id kept by the failed attempt is sent again; otherwise the retry gets a new one.
        // ask() passes the distinction on when it words a further failure.
        reused = row.retryRequestId.has_value();
        requestId = reused ? *row.retryRequestId : newAskRequestId();
    } else {
        question = field_->toPlainText().trimmed();
        requestId = newAskRequestId();
    }
    if (question.isEmpty() || chatInputLength(question) > kChatInputLimit)
        return;
    if (retryRow) {
        // Removes all error rows for the same question, not just the clicked one. The question's
        // own bubble stays, so a retry adds no second copy. Rows without a retryQuestion never
        // match.
        std::erase_if(messages_,
                      [&](const AskAiMessage& m) { return m.isError && m.retryQuestion == question; });
    } else {
        messages_.push_back({question, std::nullopt, true});
        field_->clear();
    }
    // Set before rendering, so the waiting row appears and the send and retry buttons are drawn
    // disabled.
    sending_ = true;
    renderMessages();
    renderInput();
    scrollToBottom();
    QPointer<AskAiChatPanel> self(this);
    tasks().start([self, question, requestId, reused](TaskScope::Guard) -> QCoro::Task<void> {
        // The panel may already be gone when the task gets to run.
        if (self)
            co_await self->ask(question, requestId, reused);
    });
}

// The strings are taken by value because the coroutine outlives the call that starts it, and
// references could dangle across the await. Each path on which the panel survives ends by adding
// one row and clearing sending_.
QCoro::Task<void> AskAiChatPanel::ask(QString question, QString requestId, bool reusedKey) {
    QPointer<AskAiChatPanel> self(this);
    const AppLocalizations t = l10n();
    // The id and the live flag are copied before the await, so a later setConversationId() can't
    // change what this request was about.
    const QString id = args_.conversationId;
    const bool live = args_.isLiveCall;
    ProviderContainer* c = container();
    std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
    try {
        // A missing client is thrown so that it takes the same route as a failed request and ends
        // as an error row.
        if (!api)
            throw std::runtime_error("No service client");
        const Json body = co_await api->askConversation(id, question, requestId);
        // The panel can be destroyed during the await. From here on members are reached through
        // self, and only after this check.
        if (!self)
            co_return;
        // A missing answer and one made of blanks both end up empty here and are treated as a
        // failure below.
        const QString answer = wire::textAt(body, "answer").value_or(QString()).trimmed();
        const std::optional<QString> notice = fundedResultNotice(variantMapOf(body), t);
        if (answer.isEmpty())
            self->messages_.push_back(
                {t.dashboardAskaichatpanelFailedToGetAnswer(), notice, false, true, question, std::nullopt});
        else
            self->messages_.push_back({answer, notice, false, false});
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A failed request also resumes after the await, so the same check is needed on this path.
        if (!self)
            co_return;
        AskAiMessage row;
        row.isError = true;
        if (isNoTranscript(error)) {
            row.text = live ? t.askAiNoTranscriptLive() : t.askAiNoTranscript();
            // For a live call the question can be tried again; otherwise the row has no retry
            // button.
            if (live)
                row.retryQuestion = question;
        } else {
            const AiTextFailure failure =
                AiTextFailure::of(error, t, reusedKey, t.dashboardAskaichatpanelFailedToGetAnswer());
            row.text = failure.message;
            const bool tooLong = failure.kind == AiTextFailureKind::tooLong;
            // An overlong question would fail again unchanged, so it gets no retry and goes back
            // for editing instead.
            if (!tooLong)
                row.retryQuestion = question;
            // Keeping the id makes the retry repeat this request under the same id instead of
            // starting a new one.
            if (failure.keepRepeatKey)
                row.retryRequestId = requestId;
            if (tooLong) {
                // The question goes back to the field, unless the user already typed anew.
                for (auto it = self->messages_.rbegin(); it != self->messages_.rend(); ++it) {
                    if (it->isUser && it->text == question) {
                        // A reverse iterator's base() lies one element further on, so
                        // next(it).base() is the matched element: for a match at index 1,
                        // it.base() is index 2 and next(it).base() is index 1. The loop must stop
                        // here because the erase invalidates the iterators.
                        self->messages_.erase(std::next(it).base());
                        break;
                    }
                }
                if (self->field_->toPlainText().isEmpty()) {
                    self->field_->setPlainText(question);
                    self->field_->moveCursor(QTextCursor::End);
                }
            }
        }
        // Added after the removal above, so the error takes its place at the end of the list.
        self->messages_.push_back(std::move(row));
    }
    // Cleared before rendering, or the waiting row would be drawn again and the buttons would stay
    // disabled.
    self->sending_ = false;
    self->renderMessages();
    self->renderInput();
    self->scrollToBottom();
}

// Indexes match messages_. While an answer is pending, one index past the last message gives the
// waiting row.
QWidget* AskAiChatPanel::messageWidget(int index) const {
    return index >= 0 && index < int(rows_.size()) ? rows_[size_t(index)] : nullptr;
}

// Builds one complete row without inserting it; renderMessages() places it. The index is the
// message's position in messages_ and is what the retry button passes to send().
QWidget* AskAiChatPanel::bubbleFor(const AskAiMessage& m, int index, bool newestAnswer) {
    const AppLocalizations t = l10n();
    const AppTextTheme& type = settingsTextTheme(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // Four fifths of the list's width, within limits: a viewport of 600 gives 480, one of 1000
    // gives the cap of 560, and anything under 200 counts as 200 and gives 160.
    const int maxWidth = std::min(kMaxBubble, int(std::max(scroll_->viewport()->width(), 200) * 0.8));
    // Errors span the full row without a bubble or a copy button, so they return before the card
    // is set up.
    if (m.isError) {
        row->setObjectName(QStringLiteral("ask-ai-error"));
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        if (m.notice)
            v->addWidget(new ElidedLabel(*m.notice, type.bodySmall, &AppColors::textSecondary));
        auto* line = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(appIcon(icon_glyphs::alertCircleOutline, &AppColors::error).pixmap(20, 20));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new ElidedLabel(m.text, type.bodyMedium, &AppColors::textPrimary);
        text->setMaxLines(0);
        line->addWidget(text, 1);
        v->addLayout(line);
        if (m.retryQuestion) {
            auto* retry = new QPushButton(t.commonRetry());
            retry->setObjectName(QStringLiteral("ask-ai-retry"));
            retry->setFlat(true);
            retry->setEnabled(!sending_);
            // The captured index stays valid because every change to messages_ is followed by a
            // rebuild that replaces this button.
            connect(retry, &QPushButton::clicked, this, [this, index] { send(index); });
            v->addWidget(retry, 0, Qt::AlignLeading);
        }
        box->setAccessibleName(m.text);
        h->addWidget(box, 1);
        return row;
    }
    const AppColors& c = AppColors::of(this);
    const AppThemeData* theme = AppTheme::of(this);
    // Without a theme the light colors are used.
    const bool dark = theme && theme->brightness == Brightness::dark;
    AppCardParams card;
    card.radius = 18;
    card.padding = QMargins(14, 10, 14, 10);
    QWidget* content = nullptr;
    if (m.isUser) {
        row->setObjectName(QStringLiteral("ask-ai-question"));
        auto* text = new ElidedLabel(m.text, type.bodyMedium, &AppColors::textPrimary);
        text->setMaxLines(0);

        content = text;
        card.color = [dark](const AppColors& colors) {
            return dark ? colors.tintSoft : colors.surfaceTinted;
        };
        card.outlineWidth = 0;
    } else {
        row->setObjectName(QStringLiteral("ask-ai-answer"));
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        if (m.notice)
            v->addWidget(new ElidedLabel(*m.notice, type.bodySmall, &AppColors::textSecondary));
        auto* answer = new AnswerView(m.text);
        answer->setObjectName(QStringLiteral("ask-ai-answer-text"));
        answer->setFont(type.bodyMedium.font());
        QPalette p = answer->palette();
        p.setColor(QPalette::Text, c.textPrimary);
        p.setColor(QPalette::Link, c.accent);
        answer->setPalette(p);
        // The 28 pixels are the card's left and right padding of 14 each, so a bubble limit of 480
        // leaves 452 for the text.
        answer->setMaximumWidth(maxWidth - 28);
        // The minimum is the text's ideal width up to that limit, so a short answer is not
        // squeezed and a long one wraps.
        answer->setMinimumWidth(std::min(maxWidth - 28, answer->sizeHint().width()));
        v->addWidget(answer);
        content = box;
        box->setAccessibleName(m.text);
        if (newestAnswer) {
            // Only the newest answer is announced.
            box->setProperty("liveRegion", true);
            QAccessibleEvent alert(box, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
    }
    auto* bubble = new AppCard(content, card);
    bubble->setMaximumWidth(maxWidth);
    const bool atEnd = m.isUser != rtl;
    if (atEnd)
        h->addStretch(1);
    h->addWidget(bubble);
    if (!m.isUser) {
        auto* copy = new QToolButton;
        copy->setObjectName(QStringLiteral("ask-ai-copy"));
        copy->setAutoRaise(true);
        copy->setIcon(appIcon(icon_glyphs::contentCopy, &AppColors::textSecondary));
        copy->setToolTip(t.askAiCopyAnswer());
        copy->setAccessibleName(t.askAiCopyAnswer());
        copy->setFocusPolicy(Qt::StrongFocus);
        // A copy, because the click can come after messages_ has changed. The clipboard receives
        // the Markdown source, not the formatted text.
        const QString source = m.text;
        connect(copy, &QToolButton::clicked, this, [this, source] {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(source);
            AppNotificationOverlay::show(this, l10n().dashboardAskaichatpanelMessageCopiedToClipboard());
        });
        h->addWidget(copy, 0, Qt::AlignBottom);
    }
    if (!atEnd)
        h->addStretch(1);
    return row;
}

// Discards all rows and builds them anew from messages_, so callers only change the state and then
// call this. Does nothing before build().
void AskAiChatPanel::renderMessages() {
    if (!listLayout_)
        return;
    for (QWidget* w : rows_)
        w->deleteLater();
    rows_.clear();
    // The hint is also hidden while a request is running, when the waiting row is shown.
    const bool empty = messages_.empty() && !sending_;
    empty_->setVisible(empty);
    empty_->setText(emptyText());
    // Stays -1 when there are only questions and errors, so no row is then marked as the newest
    // answer.
    int newest = -1;
    for (int i = int(messages_.size()) - 1; i >= 0; --i)
        if (!messages_[size_t(i)].isUser && !messages_[size_t(i)].isError) {
            newest = i;
            break;
        }
    // This is the position of the closing stretch. Old rows awaiting deletion still count, which
    // does no harm: with the hint, two old rows and the stretch, count is 4 and new rows start at
    // 3.
    int at = listLayout_->count() - 1;
    for (int i = 0; i < int(messages_.size()); ++i) {
        QWidget* w = bubbleFor(messages_[size_t(i)], i, i == newest);
        listLayout_->insertWidget(at++, w);
        rows_.push_back(w);
    }
    if (sending_) {
        auto* pending = new ElidedLabel(QStringLiteral("• • •"), settingsTextTheme(this).titleMedium,
                                        &AppColors::textSecondary);
        pending->setObjectName(QStringLiteral("ask-ai-pending"));
        pending->setAccessibleName(l10n().askAiAnswering());
        AppCardParams card;
        card.radius = 18;
        card.padding = QMargins(14, 6, 14, 6);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new AppCard(pending, card));
        h->addStretch(1);
        listLayout_->insertWidget(at, row);
        // Tracked like a message row, so the next rebuild removes it.
        rows_.push_back(row);
    }
}

// The scroll bar's maximum includes the new rows only after they have been laid out, so the jump
// is delayed instead of made at once. With the panel as context object, the timer is dropped if
// the panel is destroyed first.
void AskAiChatPanel::scrollToBottom() {
    QPointer<AskAiChatPanel> self(this);
    QTimer::singleShot(100, this, [self] {
        if (!self || !self->scroll_)
            return;
        QScrollBar* bar = self->scroll_->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

// Lets other code open the panel through a factory without knowing this class. Panels made this
// way are always in live call mode and have no parent, so the caller has to take ownership.
void registerAskAiChatPanel() {
    setAskAiChatPanelFactory([](const AskAiPanelRequest& request) -> QWidget* {
        AskAiChatPanelArgs args;
        args.conversationId = request.conversationId;
        args.isLiveCall = true;
        args.showHeader = request.showHeader;
        args.onHide = request.onHide;
        args.autofocus = request.autofocus;
        return new AskAiChatPanel(std::move(args));
    });
}

} // namespace velquin
