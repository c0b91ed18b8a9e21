#pragma once

#include "core/models/receptionist_call_result.h"
#include "core/services/receptionist_preview_recovery_store.h"
#include "core/utils/task_scope.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace velquin {

struct PreviewRecoveryState {
    QList<ReceptionistPreviewReference> entries;
    std::optional<ReceptionistPreviewReference> selection;
    std::optional<ReceptionistCallResult> latestResult;
    bool loading = true;
    bool failed = false;
    bool signedOut = false;
    // Grows whenever the app leaves the foreground, so a fresh result check is made.
    int checkKey = 0;

    // Removable: never sent, or its result is final.
    bool canForget() const;
};

// Request id, agent id, creation time and the attempted flag all equal.
bool sameReference(const ReceptionistPreviewReference& a, const ReceptionistPreviewReference& b);

// The records of this device's preview calls for one receptionist, newest
// first. Every load and removal starts a generation; an older answer is dropped.
class PreviewRecoveryController : public QObject {
    Q_OBJECT
public:
    using UserReader = std::function<QCoro::Task<std::optional<QString>>()>;
    PreviewRecoveryController(ReceptionistPreviewRecoveryStore* store, UserReader readUser, QString agentId,
                              QObject* parent = nullptr);
    ~PreviewRecoveryController() override;

    const PreviewRecoveryState& state() const { return state_; }
    const QString& agentId() const { return agentId_; }

    void load(bool keepSelection = false);
    void forget();
    void clear();
    void select(const QString& requestId);
    void setResult(const ReceptionistCallResult& result);
    // A different receptionist starts over; the same one with a new counter reloads.
    void setArguments(const QString& agentId, int previewRuns);
    void signedOut();
    void leftForeground();
    void resumed();

Q_SIGNALS:
    void changed();

private:
    void update(PreviewRecoveryState next);
    QCoro::Task<void> runLoad(quint64 generation, QString agentId, bool keepSelection);
    QCoro::Task<void> runForget(quint64 generation, ReceptionistPreviewReference record,
                                std::optional<ReceptionistCallResult> result);

    ReceptionistPreviewRecoveryStore* store_;
    UserReader readUser_;
    QString agentId_;
    int previewRuns_ = 0;
    quint64 generation_ = 0;
    PreviewRecoveryState state_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    TaskScope tasks_{QStringLiteral("ReceptionistPreviewRecovery")};
};

// "Recent test calls": the card at the end of the receptionist editor.
class ReceptionistPreviewRecoveryPanel : public QWidget {
    Q_OBJECT
public:
    ReceptionistPreviewRecoveryPanel(ReceptionistPreviewRecoveryStore* store,
                                     PreviewRecoveryController::UserReader readUser, QString agentId,
                                     QWidget* parent = nullptr);
    PreviewRecoveryController* controller() const { return controller_; }
    void setArguments(const QString& agentId, int previewRuns) {
        controller_->setArguments(agentId, previewRuns);
    }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    PreviewRecoveryController* controller_;
    QVBoxLayout* layout_;
    QPointer<QWidget> card_;
    // The result check stands for (request id, check key).
    QString checkIdentity_;
};

} // namespace velquin
