#pragma once

// What the program walk judges after every step: plain values the walk reads
// from the running program (through its automation plugin and /proc), and
// one judge per rule that answers a finding or nothing. The judges take no
// program, so each is tried on its own cases.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velquin::walk {

struct Finding {
    std::string rule;
    std::string what;
};

// A failure view a page shows, and whether it offers its Retry.
struct FailureView {
    std::string title;
    bool retry = false;
};

// The program as it stands after a step.
struct Look {
    // The router's last location, path and query.
    std::string route;
    // Rail entries painted as the current one ("nav.you", "nav.profile.plan", ...).
    std::vector<std::string> marked;
    // Of the pages the rules ask about, those shown.
    std::set<std::string> shown;
    // The rail stands beside the page (the wide layout).
    bool railShown = false;
    // Where the keyboard is: "content", "titleBar", "none" or "window:<name>".
    std::string focusPlace;
    std::string focusName;
    // Controls the keyboard can reach in the window's content, by name.
    std::vector<std::string> controls;
    // A sheet or dialog over the page ("" for none).
    std::string modal;
    std::vector<FailureView> failures;
    // Every text the windows show, as a screen reader reads them.
    std::vector<std::string> texts;
    // Editable fields with a name, and what they hold.
    std::map<std::string, std::string> fields;
};

// The rail entry marked and the page shown agree, and both agree with the
// router's location.
std::optional<Finding> railRule(const Look& look);
// The pages railRule asks about, by object name.
std::vector<std::string> railPages();

// The keyboard is in the window's content (or on the sheet over it), never in
// the title bar and never nowhere, unless there is nothing to reach.
std::optional<Finding> keyboardRule(const Look& look);

// What the walk did to the account's answers since the page was entered.
struct Troubles {
    // A failure or delay the walk asked of the account stands or may still
    // be taken by a read.
    bool made = false;
    // The page's route was entered after the account answered well again,
    // and has stood long enough to have read.
    bool settled = false;
};

// A page whose reads the account answered well shows no failure; a failure
// shown offers its Retry.
std::optional<Finding> failureRule(const Look& look, const Troubles& troubles);

// A catalogue: key -> text, for one language.
using Catalogue = std::map<std::string, std::string>;

// After a change from one language to another, no text shown is the former
// language's where the catalogue has the new one. Only texts without
// placeholders are compared, and never one that both languages share.
std::optional<Finding> languageRule(const Look& look, const Catalogue& before, const Catalogue& after);

// A text typed into a field stays there over a step that neither sent nor
// discarded it (a theme, a text scale, an event, an answer that failed).
std::optional<Finding> typedTextRule(const std::map<std::string, std::string>& typed, const Look& look);

// A page seen before shows its last content at once when it comes back:
// its content area is empty no longer than a frame (with some slack for a
// loaded machine).
inline constexpr int kBlankSlackMs = 100;
std::optional<Finding> blankRule(const std::string& route, bool seenBefore, int longestBlankMs);

// What a press could change: the screen, a surface over it, a request, a
// toggle's state.
struct PressTrace {
    std::string route;
    std::string modal;
    // The names and states of the controls shown, and the texts shown.
    std::string screen;
    int requests = 0;
    std::string focusName;
};
// A pressed enabled control leads somewhere.
std::optional<Finding> pressRule(const std::string& control, const PressTrace& before,
                                 const PressTrace& after);

// Open descriptors and threads of the program; of the threads, those of Qt's
// global pool ("Thread (pooled)"), which end by themselves after half a
// minute idle and are no call's.
struct Resources {
    int descriptors = 0;
    int threads = 0;
    int pooled = 0;
};
// A pooled thread may hold this many descriptors (its wake-up pipe and the like).
inline constexpr int kDescriptorsAPooledThread = 2;
// How far above its level before a call the program may stand once the
// call's clean-up is done (a pooled connection, a timer's thread).
inline constexpr int kDescriptorSlack = 4;
inline constexpr int kThreadSlack = 2;
std::optional<Finding> callResourcesRule(const std::string& call, const Resources& before,
                                         const Resources& after);

// Resident memory sampled at even points of the walk (after each call).
struct MemorySample {
    long kb = 0;
    // Since the sample before, the walk saw a page, sheet or language it had
    // not seen before: what that keeps (a page kept for its return, its
    // caches) is no trend.
    bool afterNew = false;
};
// Resident memory has no upward trend: after the first quarter (which warms
// the caches), what it grew by between samples with nothing new seen in
// between adds up to no more than `slackKb`. Judged from 4 such intervals on.
std::optional<Finding> memoryTrendRule(const std::vector<MemorySample>& samples, long slackKb);

// The texts of a catalogue file (`{"key": "text", "@key": {...}}`); empty
// when the file cannot be read.
Catalogue readCatalogue(const std::string& path);

} // namespace velquin::walk
