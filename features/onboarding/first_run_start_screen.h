#pragma once

// "/onboarding/start?capability=<id>": the last first-run page. It
// introduces the chosen workflow, marks the first run completed and opens
// that workflow's workspace (set up now) or the Build home (later).

#include "core/models/velquin_capability.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"

namespace velquin {

class AuthActionButton;

class FirstRunStartScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit FirstRunStartScreen(VelquinCapability capability, QWidget* parent = nullptr);

    VelquinCapability capability() const { return capability_; }
    bool busy() const { return busy_; }
    // Set up now (true) or later (false).
    void finish(bool now);

protected:
    void build() override;
    void retranslate() override { render(); }
    void retheme() override { render(); }

private:
    void render();
    void setBusy(bool busy);

    VelquinCapability capability_;
    bool busy_ = false;
    QPointer<QWidget> page_;
    RebuildFocus focus_{this};
};

} // namespace velquin
