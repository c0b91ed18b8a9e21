/*
 * Checks the first-run rules through tables of inputs and expected answers, then the exact text
 * that telemetry sends to the developer log. The rule tests are plain function calls without
 * setup. The telemetry tests share one process-wide FirstRunTelemetry instance and one log writer,
 * so their fixture resets both around each test and gathers the entries in a vector. The last test
 * ties the numeric order of the events to their ids.
 */
#include "features/onboarding/first_run_rules.h"

#include "core/logging/dev_log.h"
#include "features/onboarding/first_run_telemetry.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using Cap = VelquinCapability;

// Both functions run on the same row, so the table also shows that they agree: where needsChoice
// is true, effective is empty. The reverse does not hold, as an empty selection has no primary and
// asks nothing.
TEST(FirstRunRulesTest, PrimaryChoiceCases) {
    struct Row {
        std::vector<Cap> selected;
        std::optional<Cap> primary;
        bool needsChoice;
        std::optional<Cap> effective;
    } rows[] = {
        {{}, std::nullopt, false, std::nullopt},
        {{}, Cap::sms, false, std::nullopt},
        // One selected: never asked, always the primary, whatever was chosen before.
        {{Cap::sms}, std::nullopt, false, Cap::sms},
        {{Cap::sms}, Cap::aiAssistant, false, Cap::sms},
        {{Cap::liveCallNotes}, std::nullopt, false, Cap::calling},
        // Duplicates and live notes collapse to one.
        {{Cap::calling, Cap::liveCallNotes}, std::nullopt, false, Cap::calling},
        {{Cap::calling, Cap::sms}, Cap::liveCallNotes, false, Cap::calling},
        {{Cap::calling, Cap::sms}, Cap::sms, false, Cap::sms},
        {{Cap::calling, Cap::sms}, std::nullopt, true, std::nullopt},
        // A primary that was deselected counts as none.
        {{Cap::aiReceptionist, Cap::sms}, Cap::aiAssistant, true, std::nullopt},
    };
    for (const Row& row : rows) {
        // Names the failing row in the output by its selection size and primary; -1 stands for no
        // primary.
        SCOPED_TRACE(::testing::Message() << "selected " << row.selected.size() << " primary "
                                          << (row.primary ? int(*row.primary) : -1));
        EXPECT_EQ(firstRunNeedsPrimaryChoice(row.selected, row.primary), row.needsChoice);
        EXPECT_EQ(effectiveFirstRunPrimary(row.selected, row.primary), row.effective);
    }
}

// Live call notes share the name of calling but differ in path, description and tone, so their row
// guards against folding them into calling in those lookups.
TEST(FirstRunRulesTest, WorkspacePathsAndCopy) {
    EXPECT_EQ(firstRunWorkspacePath(Cap::liveCallNotes), QStringLiteral("/build/calling?notes=1"));
    EXPECT_EQ(firstRunWorkspacePath(Cap::sms), QStringLiteral("/build/sms"));
    EXPECT_EQ(firstRunWorkspacePath(Cap::recruitingOutreach), QStringLiteral("/build/recruiting_outreach"));

    const AppLocalizations en(l10n::CatalogueLocale::En);
    struct Row {
        Cap capability;
        const char* name;
        // Only the start of each description is compared, so the rest of the English copy can
        // change without touching this table.
        const char* descriptionStart;
        AppIconTone tone;
    } rows[] = {
        {Cap::aiReceptionist, "AI receptionist", "Answer calls", AppIconTone::blue},
        {Cap::aiAssistant, "AI assistant", "Call your assistant", AppIconTone::violet},
        {Cap::liveCallNotes, "Calling", "Stay on the call", AppIconTone::green},
        {Cap::meetingRecorder, "Meeting recorder", "Record meetings", AppIconTone::rose},
        {Cap::recruitingOutreach, "Outgoing AI calls", "Have the AI call", AppIconTone::amber},
        {Cap::calling, "Calling", "Make and take calls", AppIconTone::blue},
        {Cap::sms, "SMS", "Send text messages", AppIconTone::green},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(firstRunCapabilityName(en, row.capability), QString::fromUtf8(row.name));
        EXPECT_TRUE(firstRunCapabilityDescription(en, row.capability)
                        .startsWith(QString::fromUtf8(row.descriptionStart)))
            << row.name;
        EXPECT_EQ(firstRunCapabilityTone(row.capability), row.tone) << row.name;
    }
    const AppLocalizations de(l10n::CatalogueLocale::De);
    EXPECT_EQ(firstRunCapabilityName(de, Cap::liveCallNotes), firstRunCapabilityName(de, Cap::calling));
    // The order is part of the check: the vectors compare element by element, so moving an entry
    // fails as surely as dropping one.
    EXPECT_EQ(firstRunOfferedCapabilities(),
              (std::vector<Cap>{Cap::aiReceptionist, Cap::aiAssistant, Cap::meetingRecorder,
                                Cap::recruitingOutreach, Cap::calling, Cap::sms}));
}

// The lines the developer log receives, as written.
class FirstRunTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override {
        FirstRunTelemetry::instance().resetForTests();
        // The writer captures the fixture, so TearDown has to replace it before this object is
        // destroyed; a later log line would otherwise write into a dead vector.
        setLocalDevLogWriter([this](const LocalLogEntry& e) { entries.push_back(e); });
    }
    void TearDown() override {
        setLocalDevLogWriter({});
        FirstRunTelemetry::instance().resetForTests();
    }
    std::vector<LocalLogEntry> entries;
};

TEST_F(FirstRunTelemetryTest, PayloadsAsLoggedText) {
    // An unset variant is written as null, while an unset attempt id, an empty selection and a
    // missing primary leave their fields out. The count is taken after collapsing: the last row
    // passes four capabilities, two of them reading as calling, and logs selected_count=3.
    struct Row {
        FirstRunEvent event;
        std::optional<Cap> primary;
        std::vector<Cap> selected;
        const char* line;
    } rows[] = {
        {FirstRunEvent::outcomesViewed,
         std::nullopt,
         {},
         "first_run.outcomes_viewed | event=first_run.outcomes_viewed; first_run_variant=null; "
         "flow_version=1; "
         "selected_count=0;"},
        {FirstRunEvent::startViewed,
         Cap::liveCallNotes,
         {},
         "first_run.start_viewed | event=first_run.start_viewed; first_run_variant=null; flow_version=1; "
         "selected_count=0; primary_capability_id=calling;"},
        // Offered order, not the order given; live notes count as calling once.
        {FirstRunEvent::outcomesSubmitted,
         Cap::sms,
         {Cap::sms, Cap::aiReceptionist, Cap::liveCallNotes, Cap::calling},
         "first_run.outcomes_submitted | event=first_run.outcomes_submitted; first_run_variant=null; "
         "flow_version=1; selected_count=3; capability_ids=ai_receptionist,calling,sms; "
         "primary_capability_id=sms;"},
    };
    for (const Row& row : rows) {
        // Entries gather across rows, so they are cleared to make the count below belong to this
        // record call alone.
        entries.clear();
        FirstRunTelemetry::record(row.event, row.primary, row.selected);
        // Has to stop the test on failure, because front() on an empty vector is undefined.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().line, QString::fromUtf8(row.line));
        EXPECT_EQ(entries.front().loggerName, QStringLiteral("FirstRun"));
    }
}

TEST_F(FirstRunTelemetryTest, TheResolversValuesJoinEveryEventOnceSet) {
    // Variant and attempt id live in the shared instance, so record adds them without being given
    // them. The reset in TearDown keeps them from leaking into the other telemetry tests.
    FirstRunTelemetry::instance().setCurrentVariant(QStringLiteral("question"));
    FirstRunTelemetry::instance().ensureAttemptId(QStringLiteral("attempt-1"));
    FirstRunTelemetry::record(FirstRunEvent::tryNow, Cap::aiReceptionist, {Cap::aiReceptionist});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().line,
              QStringLiteral("first_run.try_now | event=first_run.try_now; first_run_variant=question; "
                             "first_run_attempt_id=attempt-1; flow_version=1; selected_count=1; "
                             "capability_ids=ai_receptionist; primary_capability_id=ai_receptionist;"));
}

TEST(FirstRunEventTest, WireIdsInOrder) {
    const char* ids[] = {"outcomes_viewed",
                         "outcomes_submitted",
                         "outcomes_skipped",
                         "primary_viewed",
                         "start_viewed",
                         "try_now",
                         "setup_later",
                         "first_result_started",
                         "first_result_failed",
                         "first_result_shown",
                         "preference_save_failed",
                         "completion_save_failed",
                         "notifications_prompted",
                         "notifications_granted",
                         "notifications_declined"};
    // The index is cast straight to the enum, so the ids above must follow the order of the
    // enumerators, counted from 0. Adding an event means extending both the list and this bound.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(firstRunEventId(static_cast<FirstRunEvent>(i)),
                  QStringLiteral("first_run.") + QLatin1String(ids[i]));
    }
}

} // namespace
} // namespace velquin
