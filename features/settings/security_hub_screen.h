#pragma once

#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"

namespace velquin {

class AppListTile;
class SettingsPage;

// An e-mail change is offered only when the service said exactly yes: not
// while it is asked, not after the question failed.
bool emailChangeOffered(const AsyncValue<bool>& availability);

// "/settings/security": the sign-in methods and the access to the account,
// one tile per page, each pushed over the hub.
class SecurityHubScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit SecurityHubScreen(QWidget* parent = nullptr);

    AppListTile* emailTile() const { return email_; }
    QList<AppListTile*> tiles() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();

    SettingsPage* page_ = nullptr;
    AppListTile* email_ = nullptr;
    AsyncValue<bool> availability_;
};

} // namespace velquin
