#pragma once

#include "core/utils/json.h"
#include "core/widgets/screen_base.h"
#include "features/settings/greeting_request_store.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace velquin {

class AppLocalizations;
class AuthActionButton;

enum class GreetingAction { generate, retry, check, dismiss };

struct GreetingGenerationParams {
    QString label;
    bool enabled = true;
    bool available = true;
    GreetingSubmission::Send send;
    GreetingSubmission::Send check;
    // Applies a final result; awaited before the journal entry goes.
    std::function<QCoro::Task<void>(Json)> onGenerated;
    std::function<void(const Json&)> onFinished;
    std::function<void(bool)> onBusyChanged;
    // The journal; the process's shared one when not given.
    std::shared_ptr<GreetingRequestStore> store;
    // The signed-in user; the session's when not given.
    GreetingSubmission::UserIdReader userId;
};

// The paid AI greeting: generate one, or look up, retry or dismiss the
// request the journal still holds. It never starts a second paid request
// while one is open.
class GreetingGenerationAction : public ScreenBase {
    Q_OBJECT
public:
    explicit GreetingGenerationAction(GreetingGenerationParams params, QWidget* parent = nullptr);

    // The host's inputs change (enabled, available); the journal stays.
    void setParams(GreetingGenerationParams params);
    void setInputs(const QString& label, bool enabled, bool available);

    bool loading() const { return loading_; }
    bool running() const { return running_; }
    bool needsNewRequest() const { return needsNewRequest_; }
    const std::optional<QString>& requestState() const { return requestState_; }
    const std::optional<QString>& notice() const { return notice_; }
    const std::optional<PendingGreetingRequest>& pending() const;

    // Buttons by name: "generate", "check", "retry", "dismiss", "load"; null when not shown.
    AuthActionButton* button(const QString& name) const;
    // The error line's text; empty without one.
    QString errorLine() const;

    void generate(bool retry);
    void check();
    void dismiss();
    void load();

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QCoro::Task<void> runLoad();
    QCoro::Task<void> run(GreetingAction action, std::function<QCoro::Task<void>()> body);
    QCoro::Task<void> generateBody(bool retry, std::shared_ptr<std::optional<Json>> finished);
    QCoro::Task<void> checkBody();
    QCoro::Task<void> dismissBody();

    GreetingGenerationParams params_;
    std::unique_ptr<GreetingSubmission> submission_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
    bool loading_ = true;
    bool running_ = false;
    std::optional<GreetingAction> current_;
    bool needsNewRequest_ = false;
    std::exception_ptr error_;
    std::optional<QString> requestState_;
    std::optional<QString> notice_;
};

// The sentence for a failure, never one that repeats the service's own wording.
QString greetingErrorText(std::exception_ptr error, const AppLocalizations& l10n);

} // namespace velquin
