#pragma once

// "/profile", the fourth destination: the user's header over four tabs on
// compact windows (dial-in numbers, plan, numbers, history), or over two
// sub-pages on wider ones (an overview of all four parts, and the plan).

#include "core/models/basic_profile.h"
#include "core/navigation/adaptive_scaffold_destinations.h"
#include "core/widgets/screen_base.h"
#include "features/profile/profile_tabs.h"

#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QStackedWidget;

namespace velquin {

class ApiClient;
class DailyCodeCache;
class GlassTabBar;
class ProfileUserHeader;

struct ProfileScreenArgs {
    int tab = 0;
    std::optional<QString> purchaseId;
    bool inlineNavigation = false;
};
// The arguments of the location ("tab" 0..3, else 0; "purchase_id" only
// with tab 2).
ProfileScreenArgs profileScreenArgs(const QString& location);

// The numbers and plan contents come from their own features; until they
// register, the placeholder form of each stands in.
using ProfileContentBuilder = std::function<QWidget*(QWidget* context, bool placeholder)>;
void setProfileNumbersBuilder(ProfileContentBuilder builder);
void setProfilePlanBuilder(ProfileContentBuilder builder);
QWidget* buildProfileNumbers(QWidget* context, bool placeholder);
QWidget* buildProfilePlan(QWidget* context, bool placeholder);

class ProfileScreen : public ScreenBase, public ProfileDestination {
    Q_OBJECT
public:
    explicit ProfileScreen(ProfileScreenArgs args = {}, QWidget* parent = nullptr);
    ~ProfileScreen() override;

    // ProfileDestination
    void setProfileInputs(const ProfileDestinationInputs& inputs) override;
    void goToTab(int index) override;
    void refreshCurrentTab() override;
    void openCreditPurchase() override;

    bool isCompact() const { return compact_; }
    int selectedTab() const { return selected_; }
    // The wide sub-page shown: the route's until the first frame, then the rail's.
    int wideSubPage() const;
    GlassTabBar* tabBar() const { return tabBar_; }
    ProfileUserHeader* userHeader() const { return header_; }
    // The rented number to list first ("purchase_id" of the location).
    const std::optional<QString>& purchaseId() const { return args_.purchaseId; }
    QWidget* body() const { return body_; }
    // The edit sheet for the loaded profile; nothing before one.
    void showEditProfileSheet();

protected:
    void build() override;
    void retranslate() override { rebuildPage(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { loading, data, error };
    Mode mode() const;
    void onProfile(const AsyncValue<BasicProfile>& value);
    void rebuildPage();
    QWidget* buildHeader();
    QWidget* buildCompactBody();
    QWidget* buildWideBody();
    QWidget* compactPage(int index, bool placeholder);
    QWidget* overview(bool placeholder);
    QWidget* wideContent(int index, bool placeholder);
    void showWideBody(int index);
    void showWideSubPage();
    void refreshTabData(int index);
    void syncTimeZone(const BasicProfile& profile);
    void uploadAvatar(QString path);
    void removeAvatar();
    using AvatarChange = std::function<QCoro::Task<void>(std::shared_ptr<ApiClient>, CancelTokenPtr)>;
    void changeAvatar(AvatarChange change);
    void setAvatarBusy(bool busy);

    ProfileScreenArgs args_;
    bool inputsSeen_ = false;
    bool compact_ = true;
    int selected_ = 0;
    std::optional<int> wideOverride_;
    int railSubIndex_ = 0;
    AsyncValue<BasicProfile> profile_;
    std::optional<BasicProfile> kept_;
    bool profileSeenAtBuild_ = false;
    std::optional<Mode> shownMode_;
    bool avatarBusy_ = false;
    TimeZoneSync zone_;
    DailyCodeCache* codes_ = nullptr;
    QPointer<QWidget> page_;
    QWidget* body_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QStackedWidget* wideStack_ = nullptr;
    std::array<QPointer<QWidget>, 2> wideBodies_;
    QWidget* capped_ = nullptr; // the width cap around the wide page
    GlassTabBar* tabBar_ = nullptr;
    ProfileUserHeader* header_ = nullptr;
};

// Binds "/profile", the rail's editor and the history detail opener.
void registerProfileScreens();

} // namespace velquin
