/*
 * Checks the catalogue lookups through tables of inputs and expected results, then the reading of
 * OAuth grants from JSON. The readiness snapshots start from one answer in which every service is
 * ready, and a test changes a single thing in a copy, so that the status it expects has one cause.
 * Failure messages carry the capability, route or row name where a loop would otherwise hide which
 * entry broke.
 */
#include "features/build/build_catalog.h"

#include "features/build/build_sources.h"
#include "features/build/workflow_test_support.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The stand-in's answer with every service ready.
struct ReadyAnswer : testing::WorkflowScreenTest {
    using WorkflowScreenTest::readyAnswer;
};

using Cap = VelquinCapability;
using Link = BuildLink;
using Status = BuildCatalogStatus;

Json readyJson() {
    // Callable without a fixture object because the using-declaration in ReadyAnswer makes the
    // base's static function public there.
    Json answer = ReadyAnswer::readyAnswer();
    // A fixed time keeps the answer the same on every run.
    answer["checked_at"] = "2026-05-16T10:00:00Z";
    return answer;
}

WorkflowReadiness readyEverywhere() {
    // Goes through the JSON parser instead of filling the fields by hand, so the snapshot has the
    // form that the parser produces.
    return WorkflowReadiness::fromJson(readyJson(), false);
}

// The first row has no preference and gives the plain offered order. The second passes its two
// choices in reverse, which shows that the offered order wins over the order of choosing. The
// third passes calling twice over, once as live call notes, and expects it once.
TEST(BuildCatalogTest, PreferredWorkflowsComeFirstInTheOfferedOrder) {
    struct Row {
        std::vector<Cap> preferred;
        std::vector<Cap> expected;
    } rows[] = {
        {{},
         {Cap::aiReceptionist, Cap::aiAssistant, Cap::meetingRecorder, Cap::recruitingOutreach, Cap::calling,
          Cap::sms}},
        {{Cap::sms, Cap::aiReceptionist},
         {Cap::aiReceptionist, Cap::sms, Cap::aiAssistant, Cap::meetingRecorder, Cap::recruitingOutreach,
          Cap::calling}},
        // Live call notes read as calling and never stand on their own.
        {{Cap::liveCallNotes, Cap::calling},
         {Cap::calling, Cap::aiReceptionist, Cap::aiAssistant, Cap::meetingRecorder, Cap::recruitingOutreach,
          Cap::sms}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(orderedBuildCapabilities(row.preferred), row.expected);
    }
}

// Calling and live call notes have separate rows with equal routes, which pins the folding of one
// into the other. An empty task marks the workspaces whose ready action starts a conversation.
TEST(BuildCatalogTest, TaskAndHistoryRoutesAndWhatReplacesTheLocation) {
    struct Row {
        Cap capability;
        std::optional<QString> task;
        QString history;
    } rows[] = {
        {Cap::aiReceptionist, QStringLiteral("/inbound-agents"),
         QStringLiteral("/dashboard?source=inbound_ai_answered")},
        {Cap::aiAssistant, std::nullopt, QStringLiteral("/dashboard?source=ai_talk")},
        {Cap::meetingRecorder, std::nullopt, QStringLiteral("/dashboard?source=voice_notes")},
        {Cap::recruitingOutreach, QStringLiteral("/job/create"),
         QStringLiteral("/dashboard?source=job_calls")},
        {Cap::calling, QStringLiteral("/phone"), QStringLiteral("/dashboard")},
        {Cap::liveCallNotes, QStringLiteral("/phone"), QStringLiteral("/dashboard")},
        {Cap::sms, QStringLiteral("/phone?tab=messages"), QStringLiteral("/phone?tab=messages")},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(buildTaskPath(row.capability), row.task)
            << velquin_capability::wireId(row.capability).toStdString();
        // For text messages this is the same route as the task, so a change to just one of the two
        // shows up here.
        EXPECT_EQ(buildHistoryPath(row.capability), row.history);
    }
    for (const char* route :
         {"/dashboard", "/dashboard?source=ai_talk", "/phone", "/phone?tab=messages", "/profile?tab=2"}) {
        // The profile is in this list only with a query; the bare path is in the list below, so
        // the question mark in the prefix is covered from both sides.
        EXPECT_TRUE(buildLinkReplacesLocation(QString::fromLatin1(route))) << route;
    }
    for (const char* route : {"/profile", "/settings/recording", "/inbound-agents", "/chat"}) {
        EXPECT_FALSE(buildLinkReplacesLocation(QString::fromLatin1(route))) << route;
    }
}

// The receptionist rows go through the conditions of its management link: ready, another stage,
// unknown, and unknown after a failure. The last two differ in the failed flag alone. The two
// calling rows likewise differ only in liveNotes, which removes the recording link.
TEST(BuildCatalogTest, LinksOfEachWorkspaceInOrder) {
    struct Row {
        Cap capability;
        bool liveNotes;
        std::optional<WorkflowStage> stage;
        bool failed;
        std::vector<Link> links;
    } rows[] = {
        {Cap::aiReceptionist,
         false,
         WorkflowStage::ready,
         false,
         {Link::preview, Link::recordingOptOuts, Link::integrations, Link::numbers, Link::history}},
        {Cap::aiReceptionist,
         false,
         WorkflowStage::configure,
         false,
         {Link::preview, Link::manageReceptionists, Link::recordingOptOuts, Link::integrations, Link::numbers,
          Link::history}},
        // Not known yet: no management link; a failed read shows it.
        {Cap::aiReceptionist,
         false,
         std::nullopt,
         false,
         {Link::preview, Link::recordingOptOuts, Link::integrations, Link::numbers, Link::history}},
        {Cap::aiReceptionist,
         false,
         std::nullopt,
         true,
         {Link::preview, Link::manageReceptionists, Link::recordingOptOuts, Link::integrations, Link::numbers,
          Link::history}},
        {Cap::aiAssistant,
         false,
         WorkflowStage::ready,
         false,
         {Link::chat, Link::integrations, Link::history}},
        {Cap::meetingRecorder, false, WorkflowStage::ready, false, {Link::history}},
        {Cap::recruitingOutreach,
         false,
         WorkflowStage::credits,
         false,
         {Link::jobs, Link::jobTemplates, Link::integrations, Link::history}},
        {Cap::calling, false, WorkflowStage::ready, false, {Link::recording, Link::numbers, Link::history}},
        // The notes form carries the recording link in its own card.
        {Cap::calling, true, WorkflowStage::ready, false, {Link::numbers, Link::history}},
        {Cap::sms, false, WorkflowStage::number, false, {Link::smsConnect, Link::numbers, Link::history}},
    };
    for (const Row& row : rows) {
        // Comparing whole vectors checks the order and the absence of extra links as well as the
        // presence of the expected ones.
        EXPECT_EQ(buildWorkspaceLinks(row.capability, row.liveNotes, row.stage, row.failed), row.links)
            << velquin_capability::wireId(row.capability).toStdString();
    }
    // The history route follows the capability, so it is checked with one whose dashboard filter
    // is its own; the recording and numbers routes are the same for every workspace.
    EXPECT_EQ(buildLinkRoute(Cap::aiAssistant, Link::history), QStringLiteral("/dashboard?source=ai_talk"));
    EXPECT_EQ(buildLinkRoute(Cap::calling, Link::recording), QStringLiteral("/settings/recording"));
    EXPECT_EQ(buildLinkRoute(Cap::sms, Link::numbers), QStringLiteral("/profile?tab=2"));
    // These check readiness before they lead anywhere.
    EXPECT_EQ(buildLinkRoute(Cap::aiAssistant, Link::chat), std::nullopt);
    EXPECT_EQ(buildLinkRoute(Cap::sms, Link::smsConnect), std::nullopt);
}

// The snapshots below are copies of the ready one, so changing one leaves the rows that use the
// others untouched.
TEST(BuildCatalogTest, CatalogueStatusFromReadinessAndTheReceptionistList) {
    const WorkflowReadiness ready = readyEverywhere();
    WorkflowReadiness noNumber = ready;
    // Everything else stays ready, so the stage can only ask for a number, which the catalogue
    // shows as needing setup.
    noNumber.numbers.clear();
    WorkflowReadiness ineligible = ready;
    // Eligibility is changed on the parsed snapshot, while the switched-off service below is
    // changed in the JSON before parsing. The two look alike but end in different statuses:
    // checking here, unavailable there.
    ineligible.serviceEligibility[QStringLiteral("sms")] =
        WorkflowEligibility{false, QStringLiteral("region")};
    Json closedAnswer = readyJson();
    closedAnswer["service_availability"]["sms"] = false;
    const WorkflowReadiness closed = WorkflowReadiness::fromJson(closedAnswer, false);
    struct Row {
        const char* name;
        Cap capability;
        // The rows fill this by position: readiness, its failed flag, the list size, its failed
        // flag. Reordering the fields of BuildStatusInputs would change what the rows mean, and
        // the compiler might not object.
        BuildStatusInputs in;
        Status expected;
    } rows[] = {
        {"loading", Cap::sms, {}, Status::pending},
        {"failed", Cap::sms, {std::nullopt, true, std::nullopt, false}, Status::failed},
        {"ready", Cap::sms, {ready, false, std::nullopt, false}, Status::ready},
        {"needs a number", Cap::sms, {noNumber, false, std::nullopt, false}, Status::needsSetup},
        {"switched off", Cap::sms, {closed, false, std::nullopt, false}, Status::unavailable},
        // Nothing yields a subscription stage: an ineligible service is not confirmed.
        {"ineligible", Cap::sms, {ineligible, false, std::nullopt, false}, Status::checking},
        {"receptionist list loading",
         Cap::aiReceptionist,
         {ready, false, std::nullopt, false},
         Status::pending},
        {"receptionist list failed", Cap::aiReceptionist, {ready, false, std::nullopt, true}, Status::failed},
        {"no receptionist yet", Cap::aiReceptionist, {ready, false, 0, false}, Status::needsSetup},
        {"one receptionist", Cap::aiReceptionist, {ready, false, 1, false}, Status::ready},
        // A read that failed after an earlier one keeps the old value.
        {"old value kept", Cap::calling, {ready, true, std::nullopt, false}, Status::ready},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(buildCatalogStatus(row.capability, row.in), row.expected) << row.name;
    }
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Pending has no text of its own, which is the signal for the row to show its loading line.
    EXPECT_EQ(buildCatalogStatusText(en, Status::pending), std::nullopt);
    EXPECT_EQ(buildCatalogStatusText(en, Status::failed), en.workflowCheckFailedTitle());
    EXPECT_EQ(buildCatalogStatusText(en, Status::checking), en.workflowNotConfirmedTitle());
    EXPECT_EQ(buildCatalogStatusText(en, Status::needsSetup), en.workflowNeedsSetup());
}

// Live call notes must give the calling description. The four pairs of switch values cover every
// branch of the recording subtitle, including the one with both off.
TEST(BuildCatalogTest, DescriptionsAndRecordingStatus) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    EXPECT_EQ(buildWorkspaceDescription(en, Cap::liveCallNotes), en.buildWorkspaceDescriptionCalling());
    EXPECT_EQ(buildWorkspaceDescription(en, Cap::sms), en.buildWorkspaceDescriptionSms());
    EXPECT_EQ(buildRecordingStatus(en, true, true), en.settingsSubtitleRecordingAll());
    EXPECT_EQ(buildRecordingStatus(en, true, false), en.settingsSubtitleRecordingInbound());
    EXPECT_EQ(buildRecordingStatus(en, false, true), en.settingsSubtitleRecordingOutbound());
    EXPECT_EQ(buildRecordingStatus(en, false, false), en.workflowNotesOff());
}

TEST(BuildSourcesTest, GrantsReadTheirNameFlagAndShape) {
    // The first grant has an empty name and falls back to its client id. The second keeps the
    // markup in its name as plain characters, and its flag is the string "true" and not a boolean.
    const std::vector<OAuthGrant> grants = oauthGrantsFromJson(Json{
        {"grants",
         Json::array({{{"client_id", "c-1"}, {"client_name", ""}, {"sms_only", true}},
                      {{"client_id", "c-2"}, {"client_name", "Desk <b>App</b>"}, {"sms_only", "true"}}})}});
    // An assertion that stops the test, because the lines below index both elements and would read
    // past the end of a shorter list.
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(grants[0].displayName(), QStringLiteral("c-1"));
    EXPECT_TRUE(grants[0].smsOnly);
    EXPECT_EQ(grants[1].displayName(), QStringLiteral("Desk <b>App</b>"));
    // Only the JSON boolean counts.
    EXPECT_FALSE(grants[1].smsOnly);
    // A missing list and a null one both mean no grants, but an entry that is not an object throws
    // instead of being skipped.
    EXPECT_TRUE(oauthGrantsFromJson(Json::object()).empty());
    EXPECT_TRUE(oauthGrantsFromJson(Json{{"grants", nullptr}}).empty());
    EXPECT_THROW(oauthGrantsFromJson(Json{{"grants", Json::array({1})}}), std::exception);
}

} // namespace
} // namespace velquin
