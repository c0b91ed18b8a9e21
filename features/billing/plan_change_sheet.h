#pragma once

// The plan change sheet: the preview of a change, its confirmation and the
// wait for its outcome, over the plan tab. The plan tab (and, until it calls
// it, the plan change test page) opens it with showPlanChangeSheet.

#include "core/widgets/modal_host.h"
#include "features/billing/plan_change_flow.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace velquin {

class AuthActionButton;
class LegalLinksFooter;
class RoleLabel;

class PlanChangeSheet : public QWidget, public ModalDismissGuard {
    Q_OBJECT
public:
    PlanChangeSheet(ProviderContainer& container, PlanChangeSheetArgs args, AppLocalizations catalogue,
                    QString tag, QWidget* parent = nullptr);
    ~PlanChangeSheet() override;

    PlanChangeFlow& flow() { return *flow_; }
    // Whether the barrier, a drag or Escape may close it now.
    bool mayDismiss() const override { return !flow_->state().busy; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void deliver();
    bool isTopModal() const;
    QCoro::Task<std::optional<QStringList>> pickNumbers(std::vector<NumberKeepCandidate> candidates,
                                                        std::optional<qint64> keep);

    AppLocalizations catalogue_;
    QString tag_;
    PlanChangeFlow* flow_;
    std::optional<PlanChangeFlowResult> pending_;
    QMetaObject::Connection focusWatch_;

    RoleLabel* title_;
    QToolButton* close_;
    QProgressBar* progress_;
    RoleLabel* message_;
    RoleLabel* notice_;
    RoleLabel* refusal_;
    QWidget* lines_;
    QWidget* details_;
    AuthActionButton* detailsToggle_;
    AuthActionButton* primary_;
    // The primary button went with the keyboard; where Qt passed it then.
    bool primaryAway_ = false;
    QPointer<QWidget> primaryPassedTo_;
    AuthActionButton* secondary_;
    AuthActionButton* keep_;
    LegalLinksFooter* legal_;
    bool shown_ = false;
};

// Opens the sheet (at most 90 % of the window high, its own close control)
// for a tile's decision; completes with the result it closed itself with, or
// none when the user closed it.
QCoro::Task<std::optional<PlanChangeFlowResult>> showPlanChangeSheet(QWidget* context,
                                                                     PlanChangeSheetArgs args);

// The picker of the numbers to keep: the ids ticked, in the candidates'
// order; none when closed. keep: how many the new plan keeps, none when not known.
QCoro::Task<std::optional<QStringList>> showNumberKeepSheet(QWidget* context,
                                                            std::vector<NumberKeepCandidate> candidates,
                                                            std::optional<qint64> keep);

} // namespace velquin
