/*
 * Draws the Build destination, either as the list of workflows or as the page of one. Provider
 * updates and new inputs are stored in fields, and render reduces them to a comparable View and
 * rebuilds the header and body when that View changed. The busy state bypasses this: setBusy
 * updates the step and audio widgets in place. Taps end in navigate, use, connectSms or
 * startConversation, which run their waiting parts as coroutines in tasks() and check that the
 * screen still stands before touching it again.
 */
#include "features/build/build_screen.h"

#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/models/prepaid_refusal.h"
#include "core/navigation/app_destinations.h"
#include "core/navigation/destination_search.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/focus_rules.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/billing/stripe_switch_campaign.h"
#include "features/build/build_sources.h"
#include "features/build/meeting_audio_setting.h"
#include "features/build/meeting_recorder_launcher.h"
#include "features/build/sms_connection_sheet.h"
#include "features/build/workflow_next_step.h"
#include "features/build/workflow_readiness_provider.h"
#include "features/build/workflow_setup_flow.h"
#include "features/onboarding/first_run_rules.h"
#include "features/permissions/microphone_permission_page.h"
#include "features/phone/phone_keypad_request.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kPaneWidth = 752;
constexpr int kRowDividerIndent = 60;
constexpr int kRowIconSize = 24;
// Names both the duo bar action and the heading's button, so the control has one id in either
// layout.
const QString kChooseWorkflowsId = QStringLiteral("build.chooseWorkflows");
const QString kChooseWorkflowsRoute = QStringLiteral("/onboarding/outcomes?edit=1");

QWidget* column(QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

// The cast is unchecked: pass only widgets made by column(), or others whose layout is a
// QVBoxLayout.
QVBoxLayout* columnOf(QWidget* w) {
    return static_cast<QVBoxLayout*>(w->layout());
}

void showFailure(QWidget* context, const QString& text) {
    AppNotificationOverlay::show(context, text, {.isError = true, .atBottom = true});
}

} // namespace

// Without a capability segment the capability stays empty, which means the list of workflows. The
// billing offer is set for pages too, but only catalogBody reads it.
BuildScreenArgs buildScreenArgs(const RouteState& route) {
    BuildScreenArgs args;
    args.showBillingOffer = true;
    const QString segment = route.pathParameter(QStringLiteral("capability"));
    if (!segment.isEmpty()) {
        args.capability = velquin_capability::fromId(segment);
    }
    // Live call notes as the segment imply the notes form even without the query flag. Such a
    // route keeps liveCallNotes in the arguments, and workspace() later turns it into calling.
    args.liveNotes = route.queryFlag(QStringLiteral("notes")) ||
                     args.capability == std::optional(VelquinCapability::liveCallNotes);
    return args;
}

// Only stores the arguments. The widgets are made in build(), so code that can run earlier has to
// check for them, as render does with column_.
BuildScreen::BuildScreen(BuildScreenArgs args, QWidget* parent) : ScreenBase(parent), args_(args) {
    setObjectName(QStringLiteral("build"));
}

BuildScreen::~BuildScreen() {
    // Ends the subscription that followNumbers may have left open.
    numbers_.close();
}

// Null while the list, the placeholder or a recorder page without a step is shown, because render
// clears step_ before each rebuild.
WorkflowNextStep* BuildScreen::nextStep() const {
    return step_.data();
}

// The workflow whose page is shown, or none for the list. Other methods ask this instead of
// reading args_.capability, which may still hold live call notes.
std::optional<VelquinCapability> BuildScreen::workspace() const {
    if (!args_.capability) {
        return std::nullopt;
    }
    return *args_.capability == VelquinCapability::liveCallNotes ? VelquinCapability::calling
                                                                 : *args_.capability;
}

// Lets a standing screen switch between the list and a workflow's page. Equal inputs change
// nothing. Before build() has run they are only stored, and the first render picks them up.
void BuildScreen::setBuildInputs(const BuildDestinationInputs& inputs) {
    BuildScreenArgs next;
    next.capability = inputs.capability;
    next.liveNotes =
        inputs.liveCallNotes || inputs.capability == std::optional(VelquinCapability::liveCallNotes);
    next.showBillingOffer = inputs.home;
    if (next == args_) {
        return;
    }
    args_ = next;
    if (isBuilt()) {
        // Not forced: arguments that differ but lead to the same View, such as a changed billing
        // offer on a workflow's page, cause no rebuild.
        render(false);
    }
}

// Creates the frame that outlives the rebuilds: the scroll area, its column and the bar actions.
// The column must exist before the watches start, since their callbacks call render, which returns
// at once without it.
void BuildScreen::build() {
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    duoActions_ = new DuoBarActions({}, false, this);

    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    const int bottom = int(DesignTokens::adaptiveBottomPadding(this));
    column_->setContentsMargins(DesignTokens::kSpace16, 6, DesignTokens::kSpace16, bottom);
    column_->setSpacing(0);
    // The stretch stays last and each body is inserted above it at index 0, so short content keeps
    // to the top.
    column_->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* canvas = new ConstrainedContent(content, kPaneWidth);
    canvas->setAutoFillBackground(false);
    scroll_->setWidget(canvas);
    root_->addWidget(scroll_, 1);

    // The whole AsyncValue is kept, not just its value, because currentView has to tell a first
    // load, a reload over an old value and a failure apart.
    watch(profileProvider, [this](const AsyncValue<BasicProfile>& value) {
        profile_ = value;
        render(false);
    });
    watch(workflowReadinessProvider, [this](const AsyncValue<WorkflowReadiness>& value) {
        readiness_ = value;
        render(false);
    });
    // Only the receptionist's status needs the list; the other workspaces never read it.
    watch(buildReceptionistCountProvider, [this](const AsyncValue<int>& value) {
        receptionists_ = value;
        render(false);
    });
    // Forced, so that a view is drawn here even if no provider has reported anything yet.
    render(true);
}

// True while readiness is being read again and the value still held belongs to another user than
// the current profile. With a snapshot of user A and a profile of user B the old stages are hidden
// until the reload ends. An empty user id proves nothing and counts as the same account.
bool BuildScreen::anotherAccount() const {
    if (!readiness_.isLoading() || !readiness_.value || !profile_.value) {
        return false;
    }
    const QString& user = profile_.value->userId;
    return !user.isEmpty() && user != readiness_.value->userId;
}

// Computes the view from the stored fields without touching a widget, so render can compare it
// with the one on screen.
BuildScreen::View BuildScreen::currentView() const {
    const std::optional<VelquinCapability> capability = workspace();
    if (!capability) {
        CatalogView view;
        // A failed profile does not count as loading: the rows then appear with no preference
        // instead of the skeleton staying up.
        view.profileLoading = !profile_.value && !profile_.hasError();
        if (profile_.value) {
            view.preferred = velquin_capability::normalize(profile_.value->preferredCapabilities);
        }
        BuildStatusInputs in;
        in.readiness = readiness_.value;
        in.readinessFailed = readiness_.hasError();
        in.receptionists = receptionists_.value;
        in.receptionistsFailed = receptionists_.hasError();
        // Drops the other account's snapshot along with its failure, so the rows read as pending
        // until the new answer arrives.
        if (anotherAccount()) {
            in.readiness.reset();
            in.readinessFailed = false;
        }
        // The chosen workflows come first in the rows, and catalogBody relies on this when it
        // splits them by the size of preferred.
        for (VelquinCapability c : orderedBuildCapabilities(view.preferred)) {
            view.rows.emplace_back(c, buildCatalogStatus(c, in));
        }
        return view;
    }
    WorkspaceView view;
    view.capability = *capability;
    view.liveNotes = args_.liveNotes;
    const bool recorder = *capability == VelquinCapability::meetingRecorder;
    const bool receptionist = *capability == VelquinCapability::aiReceptionist;
    std::optional<WorkflowStage> knownStage;
    // Tested first, so a failed read shows the failed step on a workflow's page even when an older
    // value is held; the list would go on showing that value.
    if (readiness_.hasError()) {
        view.readiness = WorkspaceView::Readiness::failed;
    } else if (readiness_.value && !(receptionist && receptionists_.isLoading() && !receptionists_.value) &&
               !anotherAccount()) {
        // The receptionist gets here only once its list is no longer on its first load, because
        // its stage depends on whether one exists. If that load failed, the count is taken as 0.
        view.readiness = WorkspaceView::Readiness::step;
        view.snapshot = readiness_.value;
        view.stage =
            readiness_.value->stage(*capability, receptionist && receptionists_.value.value_or(0) > 0);
        // Set in this branch alone, so buildWorkspaceLinks never takes the untouched view.stage of
        // another branch for a known stage.
        knownStage = view.stage;
    } else {
        // The recorder shows no placeholder, since its audio card already stands on the page while
        // readiness is read.
        view.readiness = recorder ? WorkspaceView::Readiness::none : WorkspaceView::Readiness::placeholder;
    }
    view.links = buildWorkspaceLinks(*capability, args_.liveNotes, knownStage, readiness_.hasError());
    if (profile_.value) {
        // Without a profile the recording link keeps no subtitle, as neither switch is known.
        view.recordingStatus = buildRecordingStatus(l10n(), profile_.value->autoRecordingInboundEnabled,
                                                    profile_.value->autoRecordingOutboundEnabled);
    }
    return view;
}

// Rebuilds the header and body from the current fields. Callers may call it after any change,
// because an unchanged view returns early and leaves widgets, scroll position and focus alone.
void BuildScreen::render(bool force) {
    if (!column_) {
        return;
    }
    View view = currentView();
    if (!force && shown_ && *shown_ == view) {
        return;
    }
    // Another view of the destination: a workflow's page, or the list again.
    const auto workflowOf = [](const View& v) -> std::optional<VelquinCapability> {
        if (const auto* workspaceView = std::get_if<WorkspaceView>(&v))
            return workspaceView->capability;
        return std::nullopt;
    };
    // Must be read before shown_ is overwritten below, since it names the page being left.
    const std::optional<VelquinCapability> left = shown_ ? workflowOf(*shown_) : std::nullopt;
    // False on the first render, when nothing was shown before, so the keyboard focus is not moved
    // then.
    const bool moved = shown_ && left != workflowOf(view);
    // Also read later by setBusy, which needs the view that the current widgets were built from.
    shown_ = view;
    ++builds_;
    // Opened before the old widgets are retired and closed when render returns, so the focus moves
    // further down fall within this pass.
    RebuildFocus::Pass keepFocus(focus_);
    if (body_) {
        retireWidget(body_);
    }
    // The old step belongs to the retired body. workspaceBody sets a new one if the page has a
    // step.
    step_ = nullptr;
    renderHeader();
    if (const auto* catalog = std::get_if<CatalogView>(&view)) {
        followNumbers(false);
        body_ = catalogBody(*catalog);
    } else {
        const auto& workspaceView = std::get<WorkspaceView>(view);
        // The registered numbers matter only while the step is about getting one, so the
        // subscription lasts as long as one of these two stages is shown.
        followNumbers(workspaceView.readiness == WorkspaceView::Readiness::step &&
                      (workspaceView.stage == WorkflowStage::number ||
                       workspaceView.stage == WorkflowStage::numberPending));
        body_ = workspaceBody(workspaceView);
    }
    column_->insertWidget(0, body_);
    // The keyboard goes to the page's first control, or back to the row of
    // the workflow left, not to a control of the old view's name.
    const auto* workspaceView = std::get_if<WorkspaceView>(&view);
    // A page that has neither a snapshot nor a failure: the placeholder, or a recorder page still
    // without its step.
    const bool checking = workspaceView && !workspaceView->snapshot &&
                          workspaceView->readiness != WorkspaceView::Readiness::failed;
    if (moved) {
        openedOn_.clear();
        if (left && !workflowOf(view)) {
            // Matches the object name that workflowRow gives the row. Coming back from the text
            // message page, for example, the focus goes to the text message row.
            focus_.moveTo(nullptr, QStringLiteral("build.workflow.") + velquin_capability::wireId(*left));
        } else if (QWidget* first = pageStart()) {
            // Read before the focus moves, because afterwards the screen itself no longer holds
            // it.
            const bool parked = QApplication::focusWidget() == this;
            focus_.moveTo(first);
            // Opened while its readiness is read: the keyboard moves on to
            // the page's start once it stands, unless the user moved it.
            if (checking && parked)
                openedOn_ = first->objectName();
        }
    } else if (!openedOn_.isEmpty() && !checking) {
        // The check has ended. The focus moves on only if it still rests on the control where the
        // page opened and a snapshot arrived; after a failure it stays. The name is cleared in
        // both cases, so this happens once for each opening.
        if (workspaceView && workspaceView->snapshot && focus_.pendingControl() == openedOn_)
            focus_.moveTo(pageStart());
        openedOn_.clear();
    }
}

QWidget* BuildScreen::pageStart() {
    // The body's first control, else the header's back control while the
    // body has none (a workflow page whose step is still being checked).
    if (QWidget* first = body_ ? firstFocusableControl(body_) : nullptr)
        return first;
    return header_ ? firstFocusableControl(header_) : nullptr;
}

// The list carries its heading inside the body and has no page header, so there the old header is
// retired and none replaces it. A workflow's page gets a new header with a back control.
void BuildScreen::renderHeader() {
    const AppLocalizations t = l10n();
    if (header_) {
        retireWidget(header_);
    }
    if (!workspace()) {
        setObjectName(QStringLiteral("build"));
        DuoBarAction choose;
        choose.icon = icon_glyphs::playlistCheck;
        choose.label = t.buildChooseWorkflowsTooltip();
        choose.hint = choose.label;
        choose.id = kChooseWorkflowsId;
        choose.onPressed = [this] { chooseWorkflows(); };
        duoActions_->setActions({choose});
        return;
    }
    setObjectName(QStringLiteral("build.workspace"));
    // Takes the choose action off the bar, which would otherwise stay from the list.
    duoActions_->setActions({});
    AppPageHeaderParams params;
    params.titleText = firstRunCapabilityName(t, *workspace());
    params.leading = new AppBackButton(AppBackButtonParams{.fallbackLocation = QStringLiteral("/build")});
    params.leading->setObjectName(QStringLiteral("build.workspace.back"));
    auto* header = new AppPageHeader(params);
    header->setObjectName(QStringLiteral("build.workspace.header"));
    header_ = header;
    // Index 0 puts the header above the scroll area, so it does not scroll with the body.
    root_->insertWidget(0, header);
}

void BuildScreen::chooseWorkflows() {
    // Pushed and not replaced, so going back from the chooser returns to this screen.
    AppRouter::instance().push(kChooseWorkflowsRoute);
}

AppListTile* BuildScreen::workflowRow(VelquinCapability capability, BuildCatalogStatus status) {
    const AppLocalizations t = l10n();
    AppListTileParams params;
    params.leading =
        new KitGlyph(capabilityIcon(capability), kRowIconSize, firstRunCapabilityColor(capability));
    params.title = firstRunCapabilityName(t, capability);
    params.subtitle = buildCatalogStatusText(t, status);
    // A pending status has no text, and the row gets the checking line as its pending subtitle
    // instead.
    if (!params.subtitle) {
        params.pendingSubtitle = t.workflowChecking();
    }
    params.showChevron = true;
    const QString id = velquin_capability::wireId(capability);
    // Captures just the id, by value, so the handler does not depend on this screen still
    // existing.
    params.onTap = [id] { AppRouter::instance().go(QStringLiteral("/build/") + id); };
    auto* row = new AppListTile(params);
    row->setObjectName(QStringLiteral("build.workflow.") + id);
    return row;
}

// Builds the list from top to bottom: search, heading, billing offer, then the skeleton or the
// rows. It returns early in two places, so anything meant for every form of the list has to be
// added before them.
QWidget* BuildScreen::catalogBody(const CatalogView& view) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    QWidget* body = column();
    QVBoxLayout* layout = columnOf(body);

    layout->addWidget(new AppDestinationSearch(AppRouter::instance()));
    layout->addSpacing(DesignTokens::kSpace12);
    auto* headingRow = new QWidget;
    auto* row = new QHBoxLayout(headingRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* heading = new ElidedLabel(t.navigationBuild(), text.headlineSmall, &AppColors::textPrimary);
    heading->setObjectName(QStringLiteral("build.heading"));
    heading->setHeading(true);
    row->addWidget(heading, 1);
    // Where there is a duo bar, it already carries this action from renderHeader.
    if (!hasDuoBar(this)) {
        auto* choose = new QToolButton;
        choose->setObjectName(kChooseWorkflowsId);
        choose->setIcon(appIcon(icon_glyphs::playlistCheck, &AppColors::textSecondary));
        choose->setIconSize(QSize(DesignTokens::kIconLarge, DesignTokens::kIconLarge));
        choose->setAutoRaise(true);
        choose->setToolTip(t.buildChooseWorkflowsTooltip());
        choose->setAccessibleName(t.buildChooseWorkflowsTooltip());
        choose->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        choose->setFocusPolicy(Qt::StrongFocus);
        connect(choose, &QToolButton::clicked, this, [this] { chooseWorkflows(); });
        row->addWidget(choose);
    }
    layout->addWidget(headingRow);
    layout->addSpacing(DesignTokens::kSpace16 + DesignTokens::kSpace4);
    if (args_.showBillingOffer) {
        // An offer widget that still exists is used again instead of being built anew. Adding it
        // to this layout takes it away from its former parent, and changing parents hides a
        // widget, hence the show() below.
        if (!billingOffer_) {
            billingOffer_ = column();
            billingOffer_->setObjectName(QStringLiteral("build.billingOffer"));
            columnOf(billingOffer_)->addWidget(new StripeSwitchCampaign([] {
                AppRouter::instance().go(QStringLiteral("/profile?tab=1"));
            }));
        }
        layout->addWidget(billingOffer_);
        billingOffer_->show();
    }

    // Until the profile is known the rows cannot be divided into chosen and other ones, so the
    // skeleton takes their place. Its single group of six matches the six workflows on offer.
    if (view.profileLoading) {
        GroupedRowsSkeletonSpec spec;
        spec.groupRowCounts = {6};
        spec.leadingDiameter = kRowIconSize;
        spec.dividerIndent = kRowDividerIndent;
        auto* placeholder = new GroupedRowsSkeleton(spec);
        placeholder->setObjectName(QStringLiteral("build.placeholder"));
        placeholder->setAccessibleName(t.workflowChecking());
        hideChildrenFromAccessibility(placeholder, true);
        layout->addWidget(placeholder);
        return body;
    }
    // Takes a range, so the same code makes one card of all the rows or a card for each side of
    // the split.
    auto card = [&](auto begin, auto end, const char* name) {
        QList<QWidget*> rows;
        for (auto it = begin; it != end; ++it) {
            rows.append(workflowRow(it->first, it->second));
        }
        AppCard* grouped = AppCard::group(rows, kRowDividerIndent);
        grouped->setObjectName(QLatin1String(name));
        return grouped;
    };
    if (view.preferred.empty()) {
        layout->addWidget(card(view.rows.begin(), view.rows.end(), "build.workflows"));
        return body;
    }
    // With two of six workflows chosen, rows 0 and 1 go to the first card and the other four to
    // the second. With all six chosen the split is the end, and the second section is left out.
    const auto split = view.rows.begin() + qsizetype(view.preferred.size());
    layout->addWidget(new AppSectionHeader(t.buildYourWorkflows()));
    layout->addWidget(card(view.rows.begin(), split, "build.yourWorkflows"));
    if (split != view.rows.end()) {
        layout->addSpacing(DesignTokens::kSpace24);
        layout->addWidget(new AppSectionHeader(t.buildOtherWorkflows()));
        layout->addWidget(card(split, view.rows.end(), "build.otherWorkflows"));
    }
    return body;
}

// Shown while a stage is being worked out. The disabled button is the part that is announced; the
// shimmering lines below it only fill the space of the coming step.
QWidget* BuildScreen::checkingPlaceholder(VelquinCapability capability) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    QWidget* box = column();
    box->setObjectName(QStringLiteral("build.workspace.checking"));
    auto* button = new QPushButton(t.workflowChecking());
    button->setObjectName(QStringLiteral("build.workspace.checkingButton"));
    button->setProperty("variant", QStringLiteral("filled"));
    button->setEnabled(false);
    button->setMinimumHeight(DesignTokens::kMinTapTarget);
    columnOf(box)->addWidget(button);
    QWidget* ghosts = column();
    // The receptionist's placeholder leaves this line out and goes straight to the setup heading.
    if (capability != VelquinCapability::aiReceptionist) {
        columnOf(ghosts)->addSpacing(DesignTokens::kSpace8);
        auto* ready = new ElidedLabel(t.workflowReadyBody(), text.bodySmall, &AppColors::textSecondary);
        ready->setMaxLines(0);
        columnOf(ghosts)->addWidget(ready);
    }
    columnOf(ghosts)->addSpacing(DesignTokens::kSpace8);
    columnOf(ghosts)->addWidget(
        new ElidedLabel(t.workflowSetup(), text.titleSmall, &AppColors::textSecondary));
    auto* shimmer = new ShimmerLoading(ghosts);
    // The button above says it for assistive technology.
    hideChildrenFromAccessibility(shimmer);
    columnOf(box)->addWidget(shimmer);
    return box;
}

// Builds one link in two steps: the switch gives it a title and a name, and the chain below gives
// it a tap handler. The name becomes the object name, so it has to differ between the links of one
// card.
QWidget* BuildScreen::linkRow(VelquinCapability capability, BuildLink link,
                              const std::optional<QString>& recordingStatus) {
    const AppLocalizations t = l10n();
    AppListTileParams params;
    params.showChevron = true;
    QString name;
    switch (link) {
    case BuildLink::preview:
        params.title = t.workflowPreview();
        params.subtitle = t.workflowPreviewBody();
        name = QStringLiteral("preview");
        break;
    case BuildLink::manageReceptionists:
        params.title = t.workflowManageReceptionists();
        name = QStringLiteral("receptionists");
        break;
    case BuildLink::recordingOptOuts:
        params.title = t.inboundAgentsManageRecordingOptOuts();
        name = QStringLiteral("recordingOptOuts");
        break;
    case BuildLink::integrations:
        params.title = t.inboundAgentsManageMcpServers();
        name = QStringLiteral("integrations");
        break;
    case BuildLink::numbers:
        params.title = t.workflowManageNumber();
        name = QStringLiteral("numbers");
        break;
    case BuildLink::history:
        params.title = t.workflowHistory();
        name = QStringLiteral("history");
        break;
    case BuildLink::chat:
        params.title = t.workflowChat();
        name = QStringLiteral("chat");
        break;
    case BuildLink::jobs:
        params.title = t.actionsViewModeJobs();
        name = QStringLiteral("jobs");
        break;
    case BuildLink::jobTemplates:
        params.title = t.jobsManageTemplates();
        name = QStringLiteral("jobTemplates");
        break;
    case BuildLink::recording:
        params.title = t.settingsRecordingsettingsscreenCallRecording();
        params.subtitle = recordingStatus;
        name = QStringLiteral("recording");
        break;
    case BuildLink::smsConnect:
        params.title = t.workflowSmsConnect();
        params.subtitle = t.workflowSmsOnly();
        name = QStringLiteral("smsConnect");
        break;
    }
    // The handlers may run when the screen is gone; the pointer turns null then and the tap does
    // nothing.
    QPointer<BuildScreen> self(this);
    // Chat and the text message connection come first because buildLinkRoute has no route for
    // them. Without these branches their rows would have no handler at all.
    if (link == BuildLink::chat) {
        params.onTap = [self] {
            if (self) {
                // Checks the assistant's readiness for the given service and opens the chat only
                // if that passes.
                self->use(VelquinCapability::aiAssistant, QStringLiteral("/chat"), QStringLiteral("ai_text"));
            }
        };
    } else if (link == BuildLink::smsConnect) {
        params.onTap = [self] {
            if (self) {
                self->connectSms();
            }
        };
    } else if (const std::optional<QString> route = buildLinkRoute(capability, link)) {
        // The route is copied into the handler, as the optional ends with this statement.
        params.onTap = [self, target = *route] {
            if (self) {
                self->navigate(target);
            }
        };
    }
    auto* row = new AppListTile(params);
    row->setObjectName(QStringLiteral("build.link.") + name);
    return row;
}

QWidget* BuildScreen::workspaceBody(const WorkspaceView& view) {
    const AppLocalizations t = l10n();
    const AppTextTheme& text = textThemeOf(this);
    QWidget* body = column();
    QVBoxLayout* layout = columnOf(body);

    layout->addSpacing(DesignTokens::kSpace8);
    auto* description = new ElidedLabel(buildWorkspaceDescription(t, view.capability), text.bodyLarge,
                                        &AppColors::textSecondary);
    description->setObjectName(QStringLiteral("build.workspace.description"));
    description->setMaxLines(0);
    layout->addWidget(description);
    layout->addSpacing(DesignTokens::kSpace16);

    // In the notes form buildWorkspaceLinks leaves the recording link out of the links card, so
    // the link shows once, up here.
    if (view.capability == VelquinCapability::calling && view.liveNotes) {
        AppCard* notes = AppCard::group(
            {linkRow(view.capability, BuildLink::recording, view.recordingStatus)}, DesignTokens::kSpace16);
        notes->setObjectName(QStringLiteral("build.workspace.notesCard"));
        layout->addWidget(notes);
        layout->addSpacing(DesignTokens::kSpace16);
    }

    // Forgets the setting of the retired body, so that setBusy does not reach for it on the page
    // of another workflow.
    audio_ = nullptr;
    if (view.capability == VelquinCapability::meetingRecorder) {
        auto* setting = new MeetingAudioSetting(meetingAudioParams(view));
        setting->setContainer(container());
        AppCard* card = AppCard::group({setting}, DesignTokens::kSpace16);
        card->setObjectName(QStringLiteral("build.workspace.meetingAudio"));
        audio_ = setting;
        layout->addWidget(card);
        layout->addSpacing(DesignTokens::kSpace16);
    }

    switch (view.readiness) {
    case WorkspaceView::Readiness::none:
        break;
    case WorkspaceView::Readiness::placeholder:
        layout->addWidget(checkingPlaceholder(view.capability));
        break;
    case WorkspaceView::Readiness::failed:
    case WorkspaceView::Readiness::step: {
        WorkflowNextStepParams params;
        params.capability = view.capability;
        params.failed = view.readiness == WorkspaceView::Readiness::failed;
        // No stage was worked out after a failure, so checking is passed together with the failed
        // flag.
        params.stage = params.failed ? WorkflowStage::checking : view.stage;
        params.readiness = view.snapshot;
        // A rebuild while a conversation is starting creates a new step, which has to begin busy
        // like the one it replaces.
        params.busy = busy_;
        QPointer<BuildScreen> self(this);
        const VelquinCapability capability = view.capability;
        params.onReady = [self, capability] {
            // For the assistant the task path is empty, and use then starts a call instead of
            // opening a page.
            if (self) {
                self->use(capability, buildTaskPath(capability));
            }
        };
        // Opening a step waits on other work, so it runs as a task. The capability and route are
        // captured by value because the coroutine can outlast both this function and the tap.
        params.onStep = [self, capability](const QString& route) {
            if (!self || !self->container()) {
                return;
            }
            ProviderContainer* c = self->container();
            self->tasks().start([self, c, capability, route](TaskScope::Guard) -> QCoro::Task<void> {
                auto step = openWorkflowStep(self, c, capability, route);
                co_await std::move(step);
            });
        };
        auto* step = new WorkflowNextStep(std::move(params));
        step->setContainer(container());
        // Kept so that setBusy can update this widget without rebuilding the page.
        step_ = step;
        layout->addWidget(step);
        break;
    }
    }

    QList<QWidget*> links;
    // Never an empty card: the links of every workspace end with history.
    for (BuildLink link : view.links) {
        links.append(linkRow(view.capability, link, view.recordingStatus));
    }
    layout->addSpacing(DesignTokens::kSpace24);
    AppCard* card = AppCard::group(links, DesignTokens::kSpace16);
    card->setObjectName(QStringLiteral("build.workspace.links"));
    layout->addWidget(card);
    return body;
}

// Shared by workspaceBody and setBusy, so that a new setting and an updated one follow the same
// rule: the start control shows only when the stage is ready and nothing is starting. The ready
// note does not depend on busy and stays during a start.
MeetingAudioSettingParams BuildScreen::meetingAudioParams(const WorkspaceView& view) {
    MeetingAudioSettingParams params;
    const bool ready = view.readiness == WorkspaceView::Readiness::step && view.stage == WorkflowStage::ready;
    if (ready) {
        params.note = l10n().workflowReadyBody();
    }
    params.showStart = ready && !busy_;
    QPointer<BuildScreen> self(this);
    params.onStart = [self](std::optional<bool> computerAudio) {
        if (self) {
            self->startConversation(true, computerAudio);
        }
    };
    return params;
}

// Can be called on every rebuild: an open subscription is kept rather than doubled, and false
// closes it. Without a container nothing opens, and the next rebuild tries again.
void BuildScreen::followNumbers(bool follow) {
    if (!follow) {
        numbers_.close();
        return;
    }
    if (!numbers_.isOpen() && container()) {
        // The callback ignores the values; what counts is that the provider has a listener while a
        // number step is shown.
        numbers_ = container()->listen(registeredNumbersProvider, nullptr, [](const auto&) {});
    }
}

// Changes the existing widgets directly, because currentView leaves busy_ out and render would see
// no difference. A body built later reads busy_ for itself.
void BuildScreen::setBusy(bool busy) {
    busy_ = busy;
    if (step_) {
        // Starts from the widget's present parameters, so its handlers and stage are kept and only
        // the flag changes.
        WorkflowNextStepParams params = step_->params();
        params.busy = busy;
        step_->setParams(std::move(params));
    }
    if (audio_ && shown_) {
        if (const auto* workspaceView = std::get_if<WorkspaceView>(&*shown_)) {
            audio_->setParams(meetingAudioParams(*workspaceView));
        }
    }
}

// Checks readiness and then either opens the route or, without one, starts a call with the
// assistant. The recorder is sent off before the check and ignores the route and the service.
void BuildScreen::use(VelquinCapability capability, std::optional<QString> route,
                      std::optional<QString> service) {
    if (capability == VelquinCapability::meetingRecorder) {
        // The recorder's start checks readiness itself.
        startConversation(true, std::nullopt);
        return;
    }
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    QPointer<BuildScreen> self(this);
    tasks().start([self, c, capability, route, service](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto check = checkWorkflowReady(self, c, capability, service);
        const bool ready = co_await std::move(check);
        // The screen may have closed during the check, so the guard and the pointer are tested
        // before anything is opened. A check that did not pass ends here too.
        if (!guard || !self || !ready) {
            co_return;
        }
        if (route) {
            self->navigate(*route);
        } else {
            self->startConversation(false);
        }
    });
}

// Text messages at "/phone?tab=messages" replace the location and nothing waits for them.
// "/settings/integrations" is pushed, and the code after it runs once that page closes.
void BuildScreen::navigate(const QString& route) {
    if (buildLinkReplacesLocation(route)) {
        AppRouter::instance().go(route);
        return;
    }
    ProviderContainer* c = container();
    QPointer<BuildScreen> self(this);
    tasks().start([self, c, route](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto pushed = AppRouter::instance().pushForResult(route);
        co_await std::move(pushed);
        if (guard && self && c) {
            // The pushed page may have changed what readiness depends on, so it is read again,
            // which reaches render through the watch.
            c->invalidate(workflowReadinessProvider);
        }
    });
}

// Starts a meeting recording or a call with the assistant, one at a time: a second request while
// busy_ is set is dropped.
void BuildScreen::startConversation(bool recorder, std::optional<bool> computerAudio) {
    ProviderContainer* c = container();
    if (busy_ || !c) {
        return;
    }
    // Set before the task begins, so a second tap cannot slip in while the first is waiting. Each
    // path that finds the screen still standing has to reach setBusy(false) at the end.
    setBusy(true);
    QPointer<BuildScreen> self(this);
    // The window is taken now, as the screen can no longer be asked for it once it is gone. It is
    // a guarded pointer because the window may close as well.
    tasks().start([self, c, recorder, computerAudio,
                   window = QPointer<QWidget>(window())](TaskScope::Guard guard) -> QCoro::Task<void> {
        // Holds an exception past the try block, so that the code after it can report the failure
        // and still clear the busy state.
        std::exception_ptr failure;
        try {
            if (recorder) {
                // The launcher reports its own failures.
                auto starting = startMeetingRecorder(self, c, computerAudio);
                co_await std::move(starting);
            } else {
                // The coroutine shares ownership of the service, so the service stays alive until
                // the call has started or failed.
                std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(*c);
                auto microphone = ensureMicrophonePermission(MicrophonePermissionContext::aiCall);
                const bool allowed = co_await std::move(microphone);
                // The permission prompt can stay open for long, so the screen is checked again
                // before a call begins. A refusal skips the call without counting as a failure
                // here.
                if (allowed && guard && self) {
                    MakeCallOptions options;
                    options.surfaceStartupErrors = true;
                    auto call = voip->makeCall(QStringLiteral("ai"), options);
                    co_await std::move(call);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard || !self) {
            // The screen went while the call started: the window still says so.
            if (!recorder && failure && callStartErrorNeedsOwnMessage(failure)) {
                showCallStartFailure(window);
            }
            co_return;
        }
        // Errors that callStartErrorNeedsOwnMessage turns down get no message from here. The
        // wording depends on whether a recording or a call was being started.
        if (failure && callStartErrorNeedsOwnMessage(failure)) {
            const AppLocalizations t = self->l10n();
            showFailure(self, recorder ? t.workflowRecordingStartFailed() : t.workflowCallStartFailed());
        }
        // Reached after success, a refused microphone and a failure alike, so the controls come
        // back in each case.
        self->setBusy(false);
    });
}

void BuildScreen::connectSms() {
    ProviderContainer* c = container();
    if (!c) {
        return;
    }
    QPointer<BuildScreen> self(this);
    tasks().start([self, c](TaskScope::Guard guard) -> QCoro::Task<void> {
        bool failed = false;
        try {
            // Discards the held answer before asking for it, so the choice below rests on a new
            // read and not on the snapshot behind the current page.
            c->invalidate(workflowReadinessProvider);
            auto read = workflowReadinessProvider.future(*c);
            const WorkflowReadiness readiness = co_await std::move(read);
            if (!guard || !self) {
                co_return;
            }
            const WorkflowStage stage = readiness.stage(VelquinCapability::sms);
            // A ready service goes on to the connection sheet. Any other stage opens the next step
            // sheet with the same snapshot that the stage came from, so the two agree.
            if (stage == WorkflowStage::ready) {
                auto sheet = showSMSConnectionSheet(self);
                co_await std::move(sheet);
            } else {
                auto sheet = showWorkflowNextStepSheet(self, VelquinCapability::sms, stage, readiness);
                co_await std::move(sheet);
            }
        } catch (...) {
            // Covers the read and both sheets, so a failure in any of them ends in the same
            // message, provided the screen still stands.
            failed = true;
        }
        if (failed && guard && self) {
            showFailure(self, self->l10n().workflowCheckFailed());
        }
    });
}

void registerBuildScreens() {
    // Makes a new screen from the route each time the builder runs. Later changes of the
    // destination can reach a standing screen through setBuildInputs instead.
    bindRouteBuilder(QStringLiteral("/build"),
                     [](const RouteState& route) { return new BuildScreen(buildScreenArgs(route)); });
}

} // namespace velquin
