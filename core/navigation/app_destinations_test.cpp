/*
 * Pins down the go-to table and the two functions that work on it, without any widgets. The first
 * test builds the table from the English catalogue and spot-checks rows by position, so inserting
 * or moving an entry shows up as a wrong row. The second feeds that table to matchDestinations and
 * compares the labels that come back. The third checks destinationOpeningFor on bare paths,
 * independent of the table.
 */
#include "core/navigation/app_destinations.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

AppLocalizations english() {
    return AppLocalizations(l10n::CatalogueLocale::En);
}

// Keeps order and duplicates, so a comparison also proves table order and that two rows sharing a
// label both survive.
std::vector<QString> labelsOf(const std::vector<AppDestination>& d) {
    std::vector<QString> out;
    for (const auto& x : d)
        out.push_back(x.label);
    return out;
}

TEST(AppDestinationsTest, TheTableHoldsThe39PlacesInOrder) {
    const auto d = appDestinations(english());
    // An assertion rather than an expectation, because the loop below indexes up to d[38] and must
    // not run on a shorter table.
    ASSERT_EQ(d.size(), 39u);
    struct Row {
        // The place counted from 1, so row 39 is read from d[38].
        size_t n;
        const char* label;
        const char* location;
        const char* path;
    } rows[] = {
        {1, "Activity", "Activity", "/dashboard"},
        {3, "Calendar", "Activity", "/calendar"},
        {7, "AI receptionist", "Build", "/build/ai_receptionist"},
        {10, "Outgoing AI calls", "Build", "/build/recruiting_outreach"},
        {12, "SMS", "Build", "/build/sms"},
        {13, "Outgoing AI calls", "Build \u203A Outgoing AI calls", "/jobs"},
        {17, "Receptionist templates", "Build \u203A AI receptionist", "/inbound-agent-templates"},
        {19, "Add integration", "Integrations", "/mcp-marketplace"},
        {21, "Plan", "You", "/profile?tab=1"},
        {24, "What you use Velquin for", "Settings", "/onboarding/outcomes?edit=1"},
        {33, "Devices", "Settings \u203A Security", "/settings/devices"},
        {36, "Change password", "Settings \u203A Security", "/settings/change-password"},
        {39, "About", "Settings", "/settings/about"},
    };
    for (const Row& r : rows) {
        const AppDestination& got = d[r.n - 1];
        EXPECT_EQ(got.label, QString::fromUtf8(r.label)) << r.n;
        EXPECT_EQ(got.location, QString::fromUtf8(r.location)) << r.n;
        EXPECT_EQ(got.path, QString::fromLatin1(r.path)) << r.n;
    }
    // Arabic takes the calendar screen's title for row 3.
    const AppLocalizations ar(l10n::CatalogueLocale::Ar);
    EXPECT_EQ(appDestinations(ar)[2].label, ar.calendarScreenTitle());
}

TEST(AppDestinationsTest, SearchMatchesLabelsOnlyBySubstringInTableOrder) {
    const auto d = appDestinations(english());
    EXPECT_EQ(matchDestinations(d, QString()).size(), 39u);
    EXPECT_EQ(matchDestinations(d, QStringLiteral("   ")).size(), 39u);
    EXPECT_EQ(labelsOf(matchDestinations(d, QStringLiteral("SET"))),
              std::vector<QString>{QStringLiteral("Settings")})
        << "the many rows located in Settings do not match";
    EXPECT_EQ(labelsOf(matchDestinations(d, QStringLiteral("  security "))),
              std::vector<QString>{QStringLiteral("Security")});
    // The match is a plain substring, not a word: "ai" also finds Voicemail and Change email.
    // Outgoing AI calls comes twice because rows 10 and 13 share that label but open
    // /build/recruiting_outreach and /jobs.
    const std::vector<QString> ai = labelsOf(matchDestinations(d, QStringLiteral("ai")));
    const std::vector<QString> expected = {
        QStringLiteral("AI receptionist"),   QStringLiteral("AI assistant"),
        QStringLiteral("Outgoing AI calls"), QStringLiteral("Outgoing AI calls"),
        QStringLiteral("AI receptionists"),  QStringLiteral("AI chat"),
        QStringLiteral("Voicemail"),         QStringLiteral("AI voice"),
        QStringLiteral("Change email")};
    EXPECT_EQ(ai, expected);
    EXPECT_TRUE(matchDestinations(d, QStringLiteral("/settings")).empty()) << "paths are not searched";
}

TEST(AppDestinationsTest, DestinationsOfTheFrameReplaceTheLocationOthersArePushed) {
    // The query does not affect the decision, as both forms of /profile show, but a deeper path
    // does: /profile replaces the location while /profile/select-number is pushed.
    struct Case {
        const char* path;
        DestinationOpening opening;
    } cases[] = {
        {"/build", DestinationOpening::go},
        {"/build/sms", DestinationOpening::go},
        {"/dashboard", DestinationOpening::go},
        {"/calendar", DestinationOpening::go},
        {"/profile", DestinationOpening::go},
        {"/profile?tab=1", DestinationOpening::go},
        {"/profile/select-number", DestinationOpening::push},
        {"/settings/devices", DestinationOpening::push},
        {"/onboarding/outcomes?edit=1", DestinationOpening::push},
        {"/phone/x", DestinationOpening::push},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(destinationOpeningFor(QString::fromLatin1(c.path)), c.opening) << c.path;
    }
}

} // namespace
