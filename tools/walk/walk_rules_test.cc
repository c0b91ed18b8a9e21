/*
 * Tries the rules on hand-built values and checks only whether a finding comes back, not its
 * wording, so messages can change without touching these cases. wideLook builds a Look of the wide
 * layout, and the tests for keyboard, failures, languages and typed text then change the part
 * their rule reads. The press, resource and memory tests pass their own values directly. The
 * catalogue test writes a small file and removes it at its end.
 */
#include "tools/walk/walk_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace velquin::walk {
namespace {

// The keyboard starts in the content with three controls to reach, and failures, texts and fields
// stay empty, so a test sets only what its rule is to judge.
Look wideLook(std::string route, std::vector<std::string> marked, std::set<std::string> shown) {
    Look look;
    look.route = std::move(route);
    look.marked = std::move(marked);
    look.shown = std::move(shown);
    look.railShown = true;
    look.focusPlace = "content";
    look.controls = {"header.back", "list", "save"};
    return look;
}

struct RailCase {
    const char* name;
    Look look;
    bool finding;
};

// In "two destinations at once" the first mark agrees with /dashboard, so only the count of marks
// can catch it. "/settings/security" belongs to no destination, so nav.you passes there.
TEST(WalkRulesTest, TheRailAndThePageAgree) {
    const RailCase cases[] = {
        {"plan marked, plan shown",
         wideLook("/profile", {"nav.you", "nav.profile.plan"}, {"billing.plan_tab"}), false},
        {"plan marked, the overview stays",
         wideLook("/profile", {"nav.you", "nav.profile.plan"}, {"profile.overview"}), true},
        {"overview marked, the plan stays",
         wideLook("/profile?tab=1", {"nav.you", "nav.profile.overview"}, {"billing.plan_tab"}), true},
        {"messages marked, recents shown",
         wideLook("/phone", {"nav.phone", "nav.phone.messages"}, {"phone.recents"}), true},
        {"a text thread opened from Messages",
         wideLook("/phone?sms=%2B14155550123", {"nav.phone", "nav.phone.messages"}, {"sms.conversation"}),
         false},
        {"contacts marked and shown",
         wideLook("/phone", {"nav.phone", "nav.phone.contacts"}, {"phone.contacts"}), false},
        {"the router on the calendar, the rail on Build", wideLook("/calendar", {"nav.build"}, {}), true},
        {"the router on Build's sub-page", wideLook("/build/meeting_recorder", {"nav.build"}, {}), false},
        {"two destinations at once", wideLook("/dashboard", {"nav.activity", "nav.phone"}, {}), true},
        {"a page pushed over a destination", wideLook("/settings/security", {"nav.you"}, {}), false},
        {"the overview marked, its failure view in its place",
         [] {
             // No sub-page is shown, so the failure view may stand for the marked overview.
             Look l = wideLook("/profile", {"nav.you", "nav.profile.overview"}, {});
             l.failures = {{"Couldn’t complete that. Try again.", true}};
             return l;
         }(),
         false},
        {"the plan marked, the overview's failure view beside the overview",
         [] {
             // The same failure excuses nothing here: profile.overview is on show while the rail
             // marks the plan.
             Look l = wideLook("/profile", {"nav.you", "nav.profile.plan"}, {"profile.overview"});
             l.failures = {{"Couldn’t complete that. Try again.", true}};
             return l;
         }(),
         true},
        {"the compact layout has no rail to agree with",
         [] {
             Look l = wideLook("/profile", {"nav.you", "nav.profile.plan"}, {"profile.overview"});
             l.railShown = false;
             return l;
         }(),
         false},
    };
    for (const RailCase& c : cases) {
        EXPECT_EQ(railRule(c.look).has_value(), c.finding) << c.name;
    }
}

TEST(WalkRulesTest, TheKeyboardStaysInTheContent) {
    struct Case {
        const char* place;
        bool controls;
        bool finding;
    } const cases[] = {
        {"content", true, false}, {"titleBar", true, true},        {"none", true, true},
        {"none", false, false},   {"window:appMenu", true, false}, {"inactive", true, false},
    };
    for (const Case& c : cases) {
        Look look = wideLook("/dashboard", {"nav.activity"}, {});
        look.focusPlace = c.place;
        if (!c.controls) {
            // wideLook puts controls in, and "none" passes only when there are none to reach.
            look.controls.clear();
        }
        EXPECT_EQ(keyboardRule(look).has_value(), c.finding) << c.place << " " << c.controls;
    }
}

TEST(WalkRulesTest, AFailureShowsOnlyWhereOneWasMadeAndAlwaysOffersRetry) {
    // Troubles lists made, then settled: {false, true} is the one pair under which a failure that
    // does offer Retry is a finding. The last row shows that made does not excuse a missing Retry.
    struct Case {
        const char* name;
        std::vector<FailureView> failures;
        Troubles troubles;
        bool finding;
    } const cases[] = {
        {"no failure", {}, {false, true}, false},
        {"a failure the walk made", {{"Couldn't load", true}}, {true, true}, false},
        {"a failure while reads answered well", {{"Couldn't load", true}}, {false, true}, true},
        {"a failure on a page still reading", {{"Couldn't load", true}}, {false, false}, false},
        {"a failure with no Retry", {{"Couldn't load", false}}, {true, true}, true},
    };
    for (const Case& c : cases) {
        Look look = wideLook("/dashboard", {"nav.activity"}, {});
        look.failures = c.failures;
        EXPECT_EQ(failureRule(look, c.troubles).has_value(), c.finding) << c.name;
    }
}

TEST(WalkRulesTest, NoTextStaysInTheFormerLanguage) {
    const Catalogue en = {{"retryTitle", "Couldn't load this conversation"},
                          {"retry", "Retry"},
                          {"brand", "Velquin"},
                          {"greeting", "Hello {name}"},
                          {"missingInArabic", "Only in English"},
                          {"ok", "OK"},
                          {"work", "Work"},
                          {"settingsLanguageEnglish", "English"}};
    // okShort has the text that ok had in the former language, so a shown "OK" passes although ok
    // itself is translated. missingInArabic is left out here, which leaves languageRule no new
    // text to hold against the old one.
    const Catalogue ar = {{"retryTitle", "تعذّر تحميل هذه المحادثة"},
                          {"retry", "إعادة المحاولة"},
                          {"brand", "Velquin"},
                          {"greeting", "مرحبا {name}"},
                          {"ok", "حسناً"},
                          {"okShort", "OK"},
                          {"work", "العمل"},
                          {"settingsLanguageEnglish", "الإنجليزية"}};
    struct Case {
        const char* text;
        bool finding;
    } const cases[] = {
        {"Couldn't load this conversation", true}, // the title built in the former language
        {"إعادة المحاولة", false},
        {"Velquin", false},         // a name both share
        {"Hello Ada", false},       // a formatted text is not compared
        {"Only in English", false}, // the new catalogue falls back to it
        {"OK", false},              // another key of the new language says it
        {"12:30", false},
        {"English", false}, // the list of languages names English in English
    };
    for (const Case& c : cases) {
        Look look = wideLook("/dashboard", {"nav.activity"}, {});
        // One text to a Look, because the rule stops at its first finding.
        look.texts = {c.text};
        EXPECT_EQ(languageRule(look, en, ar).has_value(), c.finding) << c.text;
    }
}

TEST(WalkRulesTest, ATypedTextStaysWhereItWasTyped) {
    Look look = wideLook("/phone", {"nav.phone"}, {});
    look.fields = {{"sms.composer", "Hi there"}, {"contacts.search", ""}};
    EXPECT_FALSE(typedTextRule({{"sms.composer", "Hi there"}}, look));
    EXPECT_FALSE(typedTextRule({{"gone.field", "x"}}, look)) << "a field no longer shown is not judged";
    // A field that is present but empty counts as having lost its text, unlike one that is absent.
    EXPECT_TRUE(typedTextRule({{"contacts.search", "Ada"}}, look));
}

TEST(WalkRulesTest, APageSeenBeforeComesBackWithItsContent) {
    EXPECT_FALSE(blankRule("/profile", false, 400)) << "a first visit may read first";
    EXPECT_FALSE(blankRule("/profile", true, kBlankSlackMs));
    EXPECT_TRUE(blankRule("/profile", true, 130));
}

TEST(WalkRulesTest, APressLeadsSomewhere) {
    // The values are route, modal, screen, requests and focusName. The rows after the first change
    // one of the first four each, so a comparison of these dropped from pressRule fails its row.
    const PressTrace before{"/dashboard", "", "a|b", 10, "x"};
    struct Case {
        const char* name;
        PressTrace after;
        bool finding;
    } const cases[] = {
        {"nothing changed", before, true},
        {"another page", {"/actions", "", "a|b", 10, "x"}, false},
        {"a sheet", {"/dashboard", "appBottomSheet Edit", "a|b", 10, "x"}, false},
        {"a toggle's state", {"/dashboard", "", "a|b:checked", 10, "x"}, false},
        {"a request", {"/dashboard", "", "a|b", 11, "x"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pressRule("control", before, c.after).has_value(), c.finding) << c.name;
    }
}

TEST(WalkRulesTest, ACallGivesBackWhatItTook) {
    // pooled stays 0, so without new pooled threads the limits are 74 descriptors and 15 threads.
    const Resources before{70, 13};
    EXPECT_FALSE(callResourcesRule("call 1", before, {70 + kDescriptorSlack, 13 + kThreadSlack}));
    EXPECT_TRUE(callResourcesRule("call 1", before, {85, 13})) << "sockets and eventfds of a call kept";
    EXPECT_TRUE(callResourcesRule("call 1", before, {70, 16})) << "the connection's threads kept";
    EXPECT_FALSE(callResourcesRule("call 1", before, {60, 12}));
    // Qt's pool grew by four threads that end by themselves: no call's.
    EXPECT_FALSE(callResourcesRule("call 1", before, {70 + 8, 17, 4}));
    // Without the pool that is 16 threads against 15, while 78 descriptors stay under their limit
    // of 82.
    EXPECT_TRUE(callResourcesRule("call 1", before, {70 + 8, 13 + kThreadSlack + 1 + 4, 4}))
        << "one past the slack besides the pool";
    // Here 83 descriptors pass the limit of 82 by one, and the threads outside the pool are still
    // 13.
    EXPECT_TRUE(callResourcesRule("call 1", before, {70 + 8 + kDescriptorSlack + 1, 17, 4}));
}

TEST(WalkRulesTest, MemoryHasNoUpwardTrend) {
    // Sixteen samples make the rule skip the first quarter and look at the 12 intervals that end
    // at samples 4 to 15.
    const auto walk = [](long first, long step, auto afterNew) {
        std::vector<MemorySample> out;
        for (int i = 0; i < 16; ++i) {
            out.push_back({first + i * step, afterNew(i)});
        }
        return out;
    };
    const auto never = [](int) { return false; };
    std::vector<MemorySample> flat = walk(80'000, 0, never);
    // The rise of 20'000 to the next sample is twice the slack and passes only because it lies in
    // the skipped quarter.
    flat[0].kb = 60'000; // the warm-up
    EXPECT_FALSE(memoryTrendRule(flat, 10'000));
    // The 12 intervals add up to 24'000, over the slack of 10'000.
    EXPECT_TRUE(memoryTrendRule(walk(80'000, 2'000, never), 10'000)) << "grows with every call";
    // Grows only where the walk came to pages it had not seen: they are kept.
    EXPECT_FALSE(memoryTrendRule(walk(80'000, 2'000, [](int) { return true; }), 10'000));
    std::vector<MemorySample> firstVisits = walk(80'000, 0, never);
    for (int i = 4; i < 16; ++i) {
        // i / 2 rises only at even i: samples 4 and 5 gain 10'000, 6 and 7 gain 15'000. Each step
        // up thus falls on a sample marked afterNew, and the six odd intervals show no growth.
        firstVisits[i].kb += (i / 2) * 5'000;
        firstVisits[i].afterNew = i % 2 == 0;
    }
    EXPECT_FALSE(memoryTrendRule(firstVisits, 10'000)) << "steps up only after something new";
    for (int i = 5; i < 16; i += 2) {
        // Each odd sample now stands 3'000 above the one before it, so the six counted intervals
        // add up to 18'000.
        firstVisits[i].kb += 3'000;
    }
    EXPECT_TRUE(memoryTrendRule(firstVisits, 10'000)) << "and grows again where nothing was new";
    // Three samples give two intervals, fewer than the 4 needed, so growth past a slack of 0 is
    // still not judged.
    EXPECT_FALSE(memoryTrendRule({{1, false}, {2, false}, {3, false}}, 0)) << "too few samples to tell";
}

TEST(WalkRulesTest, ACatalogueIsReadWithoutItsDescriptions) {
    const std::string path = ::testing::TempDir() + "walk_catalogue.json";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // readCatalogue opens the file.
    std::ofstream(path) << R"({"@@locale":"de","retry":"Erneut versuchen","@retry":{"description":"x"}})";
    const Catalogue read = readCatalogue(path);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(read.at("retry"), "Erneut versuchen");
    EXPECT_TRUE(readCatalogue(path + ".missing").empty());
    std::remove(path.c_str());
}

} // namespace
} // namespace velquin::walk
