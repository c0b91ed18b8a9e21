#pragma once

// What the actions page shows while it has nothing and no filter is set: a
// title, a line of explanation and the three ways items come into being,
// in the order of the capabilities the user prefers.

#include "core/models/velquin_capability.h"
#include "core/widgets/screen_base.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace velquin {

class AppListTile;

struct ActionsEmptyGuideParams {
    std::vector<VelquinCapability> order;
    std::function<QCoro::Task<void>()> onRefresh;
    // Talking to the AI (false) or recording a meeting (true).
    std::function<void(bool meetingRecorder)> onQuickAction;
    std::function<void()> onReceptionist;
};

class ActionsEmptyGuide : public ScreenBase {
    Q_OBJECT
public:
    explicit ActionsEmptyGuide(ActionsEmptyGuideParams params, QWidget* parent = nullptr);
    // The rows in their shown order, named "actions.empty." + the wire id.
    QList<AppListTile*> rows() const;

protected:
    void build() override;
    void retranslate() override;

private:
    void rebuild();

    ActionsEmptyGuideParams params_;
    QWidget* content_ = nullptr;
};

} // namespace velquin
