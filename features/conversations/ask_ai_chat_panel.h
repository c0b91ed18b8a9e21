#pragma once

// Questions to the AI about one conversation, and its answers, as bubbles.
// Nothing is stored: a new panel starts empty. One request runs at a time;
// a retry reuses the request's key only when the failure says the first may
// still have reached the service.

#include "core/widgets/screen_base.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace velquin {

class ElidedLabel;

struct AskAiChatPanelArgs {
    QString conversationId;
    bool isLiveCall = false;
    bool showHeader = false;
    std::function<void()> onHide;
    bool autofocus = false;
};

struct AskAiMessage {
    QString text;
    std::optional<QString> notice;
    bool isUser = false;
    bool isError = false;
    std::optional<QString> retryQuestion;
    std::optional<QString> retryRequestId;
    bool operator==(const AskAiMessage&) const = default;
};

// A new request id: a random UUID v4 in its 36-character form.
QString newAskRequestId();
// Answer links open only for these schemes.
bool isOpenableAnswerLink(const QUrl& url);

class AskAiChatPanel : public ScreenBase {
    Q_OBJECT
public:
    explicit AskAiChatPanel(AskAiChatPanelArgs args, QWidget* parent = nullptr);
    ~AskAiChatPanel() override;

    const std::vector<AskAiMessage>& messages() const { return messages_; }
    bool isSending() const { return sending_; }
    QPlainTextEdit* field() const { return field_; }
    QToolButton* sendButton() const { return send_; }
    void setConversationId(const QString& id);
    // Sends the field's question, or retries the error row at index.
    void send(std::optional<int> retryRow = std::nullopt);
    // The widget of message i in the list (null when not shown).
    QWidget* messageWidget(int index) const;
    QString emptyText() const;

protected:
    void build() override;
    void retranslate() override;
    void retheme() override { renderMessages(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> ask(QString question, QString requestId, bool reusedKey);
    void renderMessages();
    void renderInput();
    void scrollToBottom();
    QWidget* bubbleFor(const AskAiMessage& message, int index, bool newestAnswer);

    AskAiChatPanelArgs args_;
    std::vector<AskAiMessage> messages_;
    bool sending_ = false;
    QWidget* headerRow_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    ElidedLabel* empty_ = nullptr;
    QPlainTextEdit* field_ = nullptr;
    QLabel* counter_ = nullptr;
    QToolButton* send_ = nullptr;
    QPointer<QTimer> focusTimer_;
    std::vector<QWidget*> rows_;
};

// The in-call views' side pane.
void registerAskAiChatPanel();

} // namespace velquin
