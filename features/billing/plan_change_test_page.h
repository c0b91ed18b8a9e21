#pragma once

// "/settings/plan-change": the change options of both plan groups, one
// button per plan whose tile starts a change, each opening the plan change
// sheet (and the provider switch when the change needs one); the outcome of
// the last flow below them. It stands where the plan tab will open the
// sheets from.

#include "core/widgets/screen_base.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/plan_tile_decision.h"

class QVBoxLayout;

namespace velquin {

class RoleLabel;

class PlanChangeTestPage : public ScreenBase {
    Q_OBJECT
public:
    explicit PlanChangeTestPage(QWidget* parent = nullptr);

protected:
    void build() override;
    void retranslate() override {}

private:
    QCoro::Task<void> load();
    QCoro::Task<void> open(QString group, PlanTileDecision decision);

    QVBoxLayout* options_ = nullptr;
    RoleLabel* outcome_ = nullptr;
};

void registerPlanChangeTestPage();

} // namespace velquin
