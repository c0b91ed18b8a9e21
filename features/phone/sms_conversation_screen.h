#pragma once

// "/sms/:phone": one text thread with one other number. A text is quoted by
// the service, confirmed by the user with its estimated cost, then sent
// once; each sent bubble shows its status, charge and, while unconfirmed, a
// check of its result. Wide phone layouts show it as a pane with its own
// back action.

#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/build/workflow_readiness.h"
#include "features/phone/messages_state.h"
#include "features/phone/sms_thread_rows.h"

#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QToolButton;
class QVariantAnimation;

namespace velquin {

class AppDropdownField;
class PaginatedListView;
class ClockTimer;
namespace jobs {
class PrepaidNotice;
}

// The readiness that may be shown: none while unknown or failed, and while
// a reload runs none unless it belongs to the signed-in user.
std::optional<WorkflowReadiness> shownSmsReadiness(const AsyncValue<WorkflowReadiness>& value,
                                                   const std::optional<QString>& profileUserId);

// What the setup row above the composer says.
enum class SmsSetupRow { checkFailed, checking, senderRequired, finishSetup, chooseSender, oneSender };
SmsSetupRow smsSetupRowOf(const std::optional<WorkflowReadiness>& shown, bool valueFailed);
// Sending waits for setup: no sender number, or texting not ready.
bool smsSetupBlocks(const std::optional<WorkflowReadiness>& shown);
// The number a text goes from: the chosen one when it is a sender, else
// the only sender.
std::optional<QString> smsSenderOf(const WorkflowReadiness& readiness, const std::optional<QString>& chosen);

class SmsConversationScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit SmsConversationScreen(QString phone, std::function<void()> onBack = {},
                                   QWidget* parent = nullptr);
    ~SmsConversationScreen() override;

    const QString& phone() const { return phone_; }
    QPlainTextEdit* composer() const { return composer_; }
    QToolButton* sendButton() const { return send_; }
    PaginatedListView* thread() const { return list_; }
    SmsThreadModel* model() const { return model_; }
    QWidget* setupRow() const { return setup_; }
    AppDropdownField* senderField() const { return senderField_; }
    bool isSending() const { return sending_; }

    void sendMessage();
    void goBack();

protected:
    void build() override;
    void retranslate() override;
    void retheme() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> runSend(QString text);
    void refuseSend(const WorkflowReadiness& readiness, bool hasSender);
    void render();
    void renderSetup();
    void renderComposer();
    void fitComposer();
    void scrollToBottom();
    void call();
    void setFlags(bool sending, bool progress);
    std::optional<QString> profileUserId() const;
    AsyncValue<WorkflowReadiness> readiness() const;

    QString phone_;
    std::function<void()> onBack_;
    std::shared_ptr<MessagesNotifier> notifier_;
    std::optional<QString> selectedSender_;
    // Why the last text could not go, said under the sender list.
    std::optional<QString> senderError_;
    bool sending_ = false;
    bool showProgress_ = false;
    bool threadRequested_ = false;
    bool available_ = true;
    QWidget* header_ = nullptr;
    PaginatedListView* list_ = nullptr;
    SmsThreadModel* model_ = nullptr;
    SmsBubbleDelegate* delegate_ = nullptr;
    QWidget* setup_ = nullptr;
    AppDropdownField* senderField_ = nullptr;
    QWidget* composerBox_ = nullptr;
    QPlainTextEdit* composer_ = nullptr;
    QToolButton* send_ = nullptr;
    QWidget* spinner_ = nullptr;
    jobs::PrepaidNotice* unavailable_ = nullptr;
    ClockTimer* refocusScroll_ = nullptr;
    QPointer<QVariantAnimation> scroll_;
    ProviderSubscription readinessHold_;
    ProviderSubscription errorListen_;
};

// Binds "/sms/:phone".
void registerSmsConversationScreen();

} // namespace velquin
