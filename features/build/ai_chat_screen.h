#pragma once

// "/chat": the text chat with the user's assistant. The latest chat reopens
// with its recent turns; older turns page in on request; one reply is asked
// at a time, and a failure offers what to do next. Nothing is stored here:
// the chat lives on the service.

#include "core/auth/browser_opener.h"
#include "core/widgets/screen_base.h"
#include "features/build/ai_chat_state.h"

#include <QPointer>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace velquin {

class ApiClient;
class AppPageHeader;
class ChatListModel;
class ChatRowDelegate;
class PaginatedListView;
namespace jobs {
class PrepaidNotice;
}

class AiChatScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit AiChatScreen(QWidget* parent = nullptr);
    ~AiChatScreen() override;

    const AiChatState& state() const { return state_; }
    QPlainTextEdit* composer() const { return composer_; }
    QToolButton* sendButton() const { return send_; }
    QToolButton* clearButton() const { return clear_; }
    PaginatedListView* list() const { return list_; }
    ChatListModel* model() const { return model_.get(); }
    // The composer's last laid-out height (kept without a rebuild).
    std::optional<int> composerHeight() const { return composerHeight_; }

    void send();
    void retry();
    void loadOlder();
    void clearChat();
    void restore();
    // Puts a starter prompt into the composer without sending it.
    void usePrompt(const QString& text);
    // Where a reply's allowed links go (the system browser unless replaced).
    void setLinkOpener(BrowserOpener opener) { opener_ = std::move(opener); }

protected:
    void build() override;
    void retranslate() override;
    void retheme() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> runRestore();
    QCoro::Task<void> requestReply(QString text, std::optional<QString> repeatKey);
    QCoro::Task<void> runOlder(QString chatId, QString cursor);
    QCoro::Task<void> runClear();
    void setState(AiChatState next);
    void render();
    void renderComposer();
    void renderEmpty();
    void scrollToBottom();
    void replaceRowControls();
    std::shared_ptr<ApiClient> client() const;
    template <typename F> void startWork(F work);
    void openLink(const QUrl& url);
    bool available() const;

    AiChatState state_;
    bool availableAi_ = true;
    std::optional<int> composerHeight_;
    std::unique_ptr<ChatListModel> model_;
    ChatRowDelegate* delegate_ = nullptr;
    QWidget* column_ = nullptr;
    AppPageHeader* header_ = nullptr;
    QToolButton* clear_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    PaginatedListView* list_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* composerBox_ = nullptr;
    QPlainTextEdit* composer_ = nullptr;
    QLabel* counter_ = nullptr;
    QToolButton* send_ = nullptr;
    QWidget* sendSpinner_ = nullptr;
    jobs::PrepaidNotice* unavailable_ = nullptr;
    QPointer<QVariantAnimation> scroll_;
    bool focusedOnce_ = false;
    BrowserOpener opener_ = systemBrowserOpener();
};

void registerAiChatScreen();

} // namespace velquin
