#pragma once

// "/build", the first destination: the catalogue of the six workflows with
// their readiness, or ("/build/<capability>") one workflow's workspace with
// what it does, the next step or its start, and the links that belong to it.

#include "core/models/basic_profile.h"
#include "core/navigation/adaptive_scaffold_destinations.h"
#include "core/router/route_table.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/build/build_catalog.h"
#include "features/build/workflow_readiness.h"

#include <QPointer>

#include <optional>
#include <variant>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class DuoBarActions;
class MeetingAudioSetting;
struct MeetingAudioSettingParams;
class WorkflowNextStep;

struct BuildScreenArgs {
    // None: the catalogue.
    std::optional<VelquinCapability> capability;
    bool showBillingOffer = false;
    // The calling workspace on its live call notes.
    bool liveNotes = false;
    bool operator==(const BuildScreenArgs&) const = default;
};
// From "/build" or "/build/<id>" ("notes=1" selects the notes); an id that
// names no capability gives the catalogue.
BuildScreenArgs buildScreenArgs(const RouteState& route);

class BuildScreen : public ScreenBase, public BuildDestination {
    Q_OBJECT
public:
    explicit BuildScreen(BuildScreenArgs args = {}, QWidget* parent = nullptr);
    ~BuildScreen() override;

    // BuildDestination
    void setBuildInputs(const BuildDestinationInputs& inputs) override;

    const BuildScreenArgs& args() const { return args_; }
    // The capability as its workspace shows it (live call notes as calling).
    std::optional<VelquinCapability> workspace() const;
    bool busy() const { return busy_; }
    // The workspace's next step, when it shows one.
    WorkflowNextStep* nextStep() const;
    // Times the body was laid out anew.
    int builds() const { return builds_; }

    // The ready action: checks readiness, then starts a call or opens the route.
    void use(VelquinCapability capability, std::optional<QString> route, std::optional<QString> service = {});
    // Goes to a destination, or pushes the route and reads readiness again on return.
    void navigate(const QString& route);
    // The recorder goes through the meeting recorder launcher (with the card's setting).
    void startConversation(bool recorder, std::optional<bool> computerAudio = std::nullopt);
    void connectSms();

protected:
    void build() override;
    void retranslate() override { render(true); }
    void retheme() override { render(true); }

private:
    struct CatalogView {
        bool profileLoading = false;
        std::vector<VelquinCapability> preferred;
        std::vector<std::pair<VelquinCapability, BuildCatalogStatus>> rows;
        bool operator==(const CatalogView&) const = default;
    };
    struct WorkspaceView {
        VelquinCapability capability = VelquinCapability::calling;
        bool liveNotes = false;
        enum class Readiness { placeholder, failed, step, none } readiness = Readiness::placeholder;
        WorkflowStage stage = WorkflowStage::checking;
        std::optional<WorkflowReadiness> snapshot;
        std::vector<BuildLink> links;
        std::optional<QString> recordingStatus;
        bool operator==(const WorkspaceView&) const = default;
    };
    using View = std::variant<CatalogView, WorkspaceView>;

    View currentView() const;
    bool anotherAccount() const;
    void render(bool force);
    void renderHeader();
    QWidget* catalogBody(const CatalogView& view);
    QWidget* workspaceBody(const WorkspaceView& view);
    AppListTile* workflowRow(VelquinCapability capability, BuildCatalogStatus status);
    QWidget* linkRow(VelquinCapability capability, BuildLink link,
                     const std::optional<QString>& recordingStatus);
    QWidget* checkingPlaceholder(VelquinCapability capability);
    // Where the keyboard starts on the view shown.
    QWidget* pageStart();
    MeetingAudioSettingParams meetingAudioParams(const WorkspaceView& view);
    void followNumbers(bool follow);
    void setBusy(bool busy);
    void chooseWorkflows();

    BuildScreenArgs args_;
    AsyncValue<BasicProfile> profile_;
    AsyncValue<WorkflowReadiness> readiness_;
    AsyncValue<int> receptionists_;
    bool busy_ = false;
    std::optional<View> shown_;
    int builds_ = 0;
    ProviderSubscription numbers_;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> header_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> body_;
    RebuildFocus focus_{this};
    // The control a workflow page opened on while it was being checked.
    QString openedOn_;
    QPointer<WorkflowNextStep> step_;
    QPointer<MeetingAudioSetting> audio_;
    // The billing offer's holder, kept across redraws (the offer follows the
    // account and its own state; the holder keeps its visibility).
    QPointer<QWidget> billingOffer_;
    DuoBarActions* duoActions_ = nullptr;
};

// Binds "/build" (and so the rail's first destination) to BuildScreen.
void registerBuildScreens();

} // namespace velquin
