#pragma once

// "/settings/plan-change": the change options of both plan groups, one
// button per offered change, each opening the plan change sheet; the outcome
// of the last flow below them. It stands where the plan tab will open the
// sheets from.

#include "core/widgets/screen_base.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/plan_tile_decision.h"

class QVBoxLayout;

namespace velquin {

class RoleLabel;

// The decision a tile would make of one option, by its action alone.
std::optional<PlanTileDecision> decisionForOption(const ChangeOption& option);

class PlanChangeTestPage : public ScreenBase {
    Q_OBJECT
public:
    explicit PlanChangeTestPage(QWidget* parent = nullptr);

protected:
    void build() override;
    void retranslate() override {}

private:
    QCoro::Task<void> load();
    QCoro::Task<void> open(QString group, ChangeOption option);

    QVBoxLayout* options_ = nullptr;
    RoleLabel* outcome_ = nullptr;
};

void registerPlanChangeTestPage();

} // namespace velquin
