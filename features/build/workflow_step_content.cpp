/*
 * Turns a workflow stage and an optional readiness snapshot into the texts, action, route and
 * checklist of the next step. workflowStepContent puts the result together: the title, body and
 * label come from one switch each over the stage, and the presence of a route decides what the
 * action does. The stage is taken as given and never worked out again from the snapshot, which
 * only feeds the credits body, the checklist and the country names. The functions keep no state,
 * so the same input and catalogue give the same content.
 */
#include "features/build/workflow_step_content.h"

#include "core/i18n/countries.h"
#include "l10n/app_localizations.h"

#include <QStringList>

namespace velquin {

namespace {

// None means that the step shows no body. The switch has no default label, so a compiler that
// checks enum coverage can point out a stage added later; the return at the end serves only values
// outside the listed ones.
std::optional<QString> stageBody(const AppLocalizations& c, VelquinCapability capability, WorkflowStage stage,
                                 const std::optional<WorkflowReadiness>& readiness) {
    switch (stage) {
    case WorkflowStage::unavailable:
        return c.workflowUnavailableBody();
    case WorkflowStage::checking:
        return c.workflowCheckingBody();
    case WorkflowStage::coverage:
        return c.workflowCoverageBody();
    case WorkflowStage::number:
        return c.workflowNumberBody();
    case WorkflowStage::numberPending:
        return c.workflowNumberPendingBody();
    case WorkflowStage::numberReview:
        return c.workflowNumberReviewBody();
    case WorkflowStage::callerId:
        return c.workflowCallerBody();
    case WorkflowStage::subscription:
        return c.workflowSubscriptionBody();
    // Only the reserved amount is looked at: 0 available and 1 reserved gives the reserved text,
    // while 0 reserved or no snapshot gives the plain one. The test for a snapshot has to come
    // first, as it guards the access.
    case WorkflowStage::credits:
        // Credits held by running calls read differently from none at all.
        return readiness && readiness->reservedCredits >= 1 ? c.workflowCreditsReservedBody()
                                                            : c.workflowCreditsBody();
    case WorkflowStage::configure:
        return c.workflowConfigureReceptionistBody();
    case WorkflowStage::ready:
        if (capability == VelquinCapability::aiReceptionist) {
            return std::nullopt;
        }
        return c.workflowReadyBody();
    }
    return std::nullopt;
}

// The label has to fit what workflowStageRoute opens for the same stage, so change the two
// together. number and numberPending, for instance, open one page under different labels.
QString stageActionLabel(const AppLocalizations& c, VelquinCapability capability, WorkflowStage stage) {
    switch (stage) {
    case WorkflowStage::unavailable:
    case WorkflowStage::checking:
        return c.commonRetry();
    case WorkflowStage::coverage:
    case WorkflowStage::subscription:
        return c.workflowChoosePlan();
    case WorkflowStage::number:
        return c.workflowGetNumber();
    case WorkflowStage::numberPending:
        return c.workflowViewOrder();
    case WorkflowStage::numberReview:
        return c.workflowManageNumber();
    case WorkflowStage::callerId:
        return c.workflowVerifyNumber();
    case WorkflowStage::credits:
        return c.workflowAddCredits();
    // The button repeats the stage's title; there is no separate label text for it.
    case WorkflowStage::configure:
        return c.workflowConfigureReceptionistTitle();
    case WorkflowStage::ready:
        return workflowReadyActionLabel(c, capability);
    }
    // Retry fits the default action, which is what a stage with neither a route nor the ready
    // action ends up with.
    return c.commonRetry();
}

} // namespace

// failed changes the title of checking only. With credits and failed set, the title stays the
// credits title, although workflowStepContent then leaves out the body.
QString workflowStageTitle(WorkflowStage stage, const AppLocalizations& c, bool failed) {
    switch (stage) {
    case WorkflowStage::unavailable:
        return c.workflowUnavailable();
    case WorkflowStage::checking:
        return failed ? c.workflowCheckFailedTitle() : c.workflowNotConfirmedTitle();
    case WorkflowStage::coverage:
        return c.workflowCoverageTitle();
    case WorkflowStage::number:
        return c.workflowNumberTitle();
    case WorkflowStage::numberPending:
        return c.workflowNumberPendingTitle();
    case WorkflowStage::numberReview:
        return c.workflowNumberReviewTitle();
    case WorkflowStage::callerId:
        return c.workflowCallerTitle();
    case WorkflowStage::subscription:
        return c.workflowSubscriptionTitle();
    case WorkflowStage::credits:
        return c.workflowCreditsTitle();
    case WorkflowStage::configure:
        return c.workflowConfigureReceptionistTitle();
    case WorkflowStage::ready:
        return c.workflowReady();
    }
    return c.workflowNotConfirmedTitle();
}

// Whether a route is returned also picks the action in workflowStepContent, so giving a stage a
// route here turns its button from retry or ready into navigation.
std::optional<QString> workflowStageRoute(WorkflowStage stage) {
    switch (stage) {
    case WorkflowStage::coverage:
    case WorkflowStage::subscription:
        return QStringLiteral("/profile?tab=1");
    case WorkflowStage::number:
    case WorkflowStage::numberPending:
        return QStringLiteral("/profile/select-number");
    case WorkflowStage::numberReview:
    case WorkflowStage::callerId:
        return QStringLiteral("/profile?tab=2");
    case WorkflowStage::credits:
        return QStringLiteral("/profile?tab=1&buy=credits");
    case WorkflowStage::configure:
        return QStringLiteral("/inbound-agent-templates");
    // Named one by one rather than under a default, so that a new stage is not silently treated as
    // having no route.
    case WorkflowStage::unavailable:
    case WorkflowStage::checking:
    case WorkflowStage::ready:
        break;
    }
    return std::nullopt;
}

// Live call notes share the label of calling, in line with the setup memory, which keeps them as
// calling.
QString workflowReadyActionLabel(const AppLocalizations& c, VelquinCapability capability) {
    switch (capability) {
    case VelquinCapability::aiReceptionist:
        return c.workflowManageReceptionists();
    case VelquinCapability::aiAssistant:
        return c.workflowSpeak();
    case VelquinCapability::liveCallNotes:
    case VelquinCapability::calling:
        return c.workflowMakeCall();
    case VelquinCapability::meetingRecorder:
        return c.actionsEmptyGuideRecord();
    case VelquinCapability::recruitingOutreach:
        return c.workflowCreateCampaign();
    case VelquinCapability::sms:
        return c.workflowSendMessage();
    }
    return c.workflowMakeCall();
}

std::vector<WorkflowChecklistRow> workflowSetupChecklist(const AppLocalizations& c,
                                                         VelquinCapability capability, WorkflowStage stage,
                                                         const WorkflowReadiness& readiness) {
    // The two groups do not overlap, and aiAssistant, liveCallNotes and meetingRecorder belong to
    // neither, so their list is the credits row alone. The receptionist has the longest list with
    // four rows.
    const bool numbered =
        capability == VelquinCapability::aiReceptionist || capability == VelquinCapability::sms;
    const bool calls =
        capability == VelquinCapability::calling || capability == VelquinCapability::recruitingOutreach;
    std::vector<WorkflowChecklistRow> rows;
    if (numbered) {
        rows.push_back({c.workflowCoverageStep(), readiness.didCapacity > 0});
        rows.push_back({c.workflowNumberStep(), !readiness.dids().empty()});
    }
    if (calls) {
        rows.push_back({c.workflowCallerStep(), !readiness.callers().empty()});
    }
    // Reserved credits do not count: 0 available and 5 reserved leaves this row open.
    rows.push_back({c.workflowCreditsStep(), readiness.availableCredits > 0});
    if (capability == VelquinCapability::aiReceptionist) {
        // Read from the stage, not the snapshot, so this row stays open at every stage before
        // ready, even when the rows above it are done.
        rows.push_back({c.workflowConfigurationStep(), stage == WorkflowStage::ready});
    }
    return rows;
}

WorkflowStepContent workflowStepContent(const AppLocalizations& c, VelquinCapability capability,
                                        WorkflowStage stage,
                                        const std::optional<WorkflowReadiness>& readiness, bool failed) {
    WorkflowStepContent out;
    out.title = workflowStageTitle(stage, c, failed);
    // After a failed read the title alone tells what happened; body stays none.
    if (!failed) {
        out.body = stageBody(c, capability, stage, readiness);
    }
    out.actionLabel = stageActionLabel(c, capability, stage);
    // A route wins, then ready; unavailable and checking match neither branch and keep the default
    // retry with an empty route.
    if (const std::optional<QString> route = workflowStageRoute(stage)) {
        out.action = WorkflowStepContent::Action::route;
        out.route = *route;
    } else if (stage == WorkflowStage::ready) {
        out.action = WorkflowStepContent::Action::ready;
    }
    // At these two stages the list is left out even if a snapshot is there, so no row is shown as
    // done or open before readiness is settled.
    if (readiness && stage != WorkflowStage::unavailable && stage != WorkflowStage::checking) {
        out.checklist = workflowSetupChecklist(c, capability, stage, *readiness);
    }
    // The names keep the snapshot's order and follow the catalogue's language: US and DE become
    // "Vereinigte Staaten, Deutschland" in German. With no countries the field stays none instead
    // of holding an empty string, so its presence alone tells whether there is something to show.
    if (stage == WorkflowStage::coverage && readiness && !readiness->numberCountries.isEmpty()) {
        QStringList names;
        for (const QString& code : readiness->numberCountries) {
            names << countryName(c, code);
        }
        out.countries = names.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace velquin
