/*
 * Judges plain values taken from a running program, one rule per function, and answers the first
 * breach met as a Finding that names the rule and describes the case. The rules keep no state and
 * none needs another to have run; the rail functions share the kSubPages table. railRule maps the
 * route to a destination before it compares marks and pages, while languageRule sets shown texts
 * against two catalogues of the kind readCatalogue returns.
 */
#include "tools/walk/walk_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace velquin::walk {
namespace {

std::string pathOf(const std::string& route) {
    return route.substr(0, route.find('?'));
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The destination whose own page a path is; empty for a page pushed over one.
std::string destinationOf(const std::string& path) {
    // rfind at position 0 is a prefix test; the closing slash keeps a path such as "/builder" out.
    if (path == "/build" || path.rfind("/build/", 0) == 0) {
        return "nav.build";
    }
    if (path == "/dashboard" || path == "/actions" || path == "/calendar") {
        return "nav.activity";
    }
    if (path == "/phone") {
        return "nav.phone";
    }
    if (path == "/profile") {
        return "nav.you";
    }
    return {};
}

struct SubPage {
    const char* entry;
    const char* destination;
    const char* page;
    // A page opened from it in its place (a text thread from Messages).
    const char* within = nullptr;
};
// A sub-entry of the rail and the page it shows inside its destination.
constexpr SubPage kSubPages[] = {
    {"nav.profile.overview", "nav.you", "profile.overview"},
    {"nav.profile.plan", "nav.you", "billing.plan_tab"},
    {"nav.phone.recents", "nav.phone", "phone.recents"},
    {"nav.phone.contacts", "nav.phone", "phone.contacts"},
    {"nav.phone.messages", "nav.phone", "phone.messages", "sms.conversation"},
};

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& s : list) {
        out += (out.empty() ? "" : ", ") + s;
    }
    return out.empty() ? "none" : out;
}

// Texts that stand in their own language whatever the language shown: the
// list of languages writes each in its own words.
bool ownWords(const std::string& key) {
    return key == "settingsLanguageEnglish";
}

bool hasPlaceholder(const std::string& text) {
    return text.find('{') != std::string::npos;
}

// Digits, punctuation and space only: the same in every language.
bool languageFree(const std::string& text) {
    // The range test runs first, so a byte of a non-ASCII letter makes the text count as language;
    // "12:30" does not. The unsigned type keeps isalpha defined for every byte.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x80 && !std::isalpha(c); });
}

} // namespace

std::optional<Finding> railRule(const Look& look) {
    if (!look.railShown) {
        return std::nullopt;
    }
    std::vector<std::string> destinations;
    for (const std::string& entry : look.marked) {
        if (entry == "nav.build" || entry == "nav.activity" || entry == "nav.phone" || entry == "nav.you") {
            destinations.push_back(entry);
        }
    }
    // Asked before the route is looked at, so two marks are a finding even on a page pushed over a
    // destination.
    if (destinations.size() > 1) {
        return Finding{"rail", "the rail marks " + joined(destinations) + " at once"};
    }
    const std::string path = pathOf(look.route);
    const std::string own = destinationOf(path);
    // empty() must come before front(), which is undefined on an empty vector. At "/calendar", own
    // is nav.activity, so a rail marking nav.build, or no destination, is a finding.
    if (!own.empty() && (destinations.empty() || destinations.front() != own)) {
        return Finding{"rail", "the router is at " + look.route + " (" + own + ") but the rail marks " +
                                   joined(destinations)};
    }
    if (own.empty()) {
        return std::nullopt;
    }
    // Within the destination, the page shown is the marked sub-entry's, or
    // the failure view that stands in its place while no other one shows
    // (whether that failure may stand is the failure rule's to judge).
    const bool anySubPageShown =
        std::any_of(std::begin(kSubPages), std::end(kSubPages),
                    [&](const SubPage& s) { return s.destination == own && look.shown.count(s.page) > 0; });
    for (const SubPage& sub : kSubPages) {
        if (sub.destination != own) {
            continue;
        }
        const bool marked = has(look.marked, sub.entry);
        const bool shown = look.shown.count(sub.page) > 0;
        // A marked entry without its page is excused if the page opened in its place is shown, or
        // if a failure view stands and no page in the destination's rows does. The null test on
        // within must come first, since count would build a std::string from the pointer.
        if (marked && !shown && !(sub.within && look.shown.count(sub.within)) &&
            !(!anySubPageShown && !look.failures.empty())) {
            return Finding{"rail", std::string("the rail marks ") + sub.entry + " but its page " + sub.page +
                                       " is not shown (at " + look.route + ")"};
        }
        // A page shown without its mark counts only when a sibling entry is marked, so a rail that
        // marks just the destination passes. With the plan marked and the overview shown, the
        // overview's row comes first and is reported here.
        if (!marked && shown) {
            for (const SubPage& other : kSubPages) {
                if (other.destination == own && has(look.marked, other.entry)) {
                    return Finding{"rail", std::string("the page ") + sub.page +
                                               " shows while the rail marks " + other.entry + " (at " +
                                               look.route + ")"};
                }
            }
        }
    }
    return std::nullopt;
}

// Reads the same table as railRule, so a new row there is listed here too. A Look whose shown set
// leaves out one of these names makes railRule take that page for hidden.
std::vector<std::string> railPages() {
    std::vector<std::string> out;
    for (const SubPage& sub : kSubPages) {
        out.emplace_back(sub.page);
        if (sub.within) {
            out.emplace_back(sub.within);
        }
    }
    return out;
}

std::optional<Finding> keyboardRule(const Look& look) {
    if (look.focusPlace == "titleBar") {
        return Finding{"keyboard",
                       "the keyboard is in the title bar (" + look.focusName + ") at " + look.route};
    }
    if (look.focusPlace == "none" && !look.controls.empty()) {
        std::vector<std::string> some(look.controls.begin(),
                                      look.controls.begin() + std::min<size_t>(look.controls.size(), 6));
        return Finding{"keyboard", "the keyboard is nowhere while " + std::to_string(look.controls.size()) +
                                       " controls stand (" + joined(some) + ") at " + look.route +
                                       (look.modal.empty() ? "" : " under " + look.modal)};
    }
    return std::nullopt;
}

std::optional<Finding> failureRule(const Look& look, const Troubles& troubles) {
    // Runs before troubles is consulted: even a failure the walk caused must offer Retry.
    for (const FailureView& f : look.failures) {
        if (!f.retry) {
            return Finding{"failure", "\"" + f.title + "\" at " + look.route + " offers no Retry"};
        }
    }
    if (!look.failures.empty() && troubles.settled && !troubles.made) {
        return Finding{"failure", "\"" + look.failures.front().title + "\" shows at " + look.route +
                                      " although the account answered every read well"};
    }
    return std::nullopt;
}

std::optional<Finding> languageRule(const Look& look, const Catalogue& before, const Catalogue& after) {
    // Holds the new texts under whatever key. A shown text found here is right for the new
    // language, even if the former one used it for another key.
    std::set<std::string> now;
    for (const auto& [key, text] : after) {
        now.insert(text);
    }
    // Look gives texts without keys, so the former catalogue is turned round. Two keys may share a
    // text, hence the vector.
    std::map<std::string, std::vector<std::string>> keysOf;
    for (const auto& [key, text] : before) {
        if (!hasPlaceholder(text)) {
            keysOf[text].push_back(key);
        }
    }
    for (const std::string& text : look.texts) {
        if (text.size() < 2 || languageFree(text) || now.count(text)) {
            continue;
        }
        const auto found = keysOf.find(text);
        if (found == keysOf.end()) {
            continue;
        }
        // Each key of the text gets its turn, since one may be exempt or untranslated while the
        // next has a new text.
        for (const std::string& key : found->second) {
            if (ownWords(key)) {
                continue;
            }
            const auto translated = after.find(key);
            if (translated != after.end() && !translated->second.empty() && translated->second != text &&
                !hasPlaceholder(translated->second)) {
                return Finding{"language", "\"" + text + "\" (" + key + ") stays in the former language at " +
                                               look.route + " where the catalogue has \"" +
                                               translated->second + "\""};
            }
        }
    }
    return std::nullopt;
}

std::optional<Finding> typedTextRule(const std::map<std::string, std::string>& typed, const Look& look) {
    for (const auto& [name, text] : typed) {
        const auto field = look.fields.find(name);
        if (field != look.fields.end() && field->second != text) {
            return Finding{"typed text", "the field " + name + " held \"" + text + "\" and now holds \"" +
                                             field->second + "\" at " + look.route};
        }
    }
    return std::nullopt;
}

std::optional<Finding> blankRule(const std::string& route, bool seenBefore, int longestBlankMs) {
    if (seenBefore && longestBlankMs > kBlankSlackMs) {
        return Finding{"blank return", route + ", seen before, showed an empty page for " +
                                           std::to_string(longestBlankMs) + " ms on its return"};
    }
    return std::nullopt;
}

std::optional<Finding> pressRule(const std::string& control, const PressTrace& before,
                                 const PressTrace& after) {
    // One differing value is enough to pass, a moved focus included.
    if (before.route == after.route && before.modal == after.modal && before.screen == after.screen &&
        before.requests == after.requests && before.focusName == after.focusName) {
        return Finding{"press", "pressing " + control + " at " + before.route +
                                    " changed nothing: no page, surface, request or state"};
    }
    return std::nullopt;
}

std::optional<Finding> callResourcesRule(const std::string& call, const Resources& before,
                                         const Resources& after) {
    // Each thread the pool gained raises the descriptor limit; a pool that shrank must not lower
    // it, hence the 0. From 70 descriptors with four more pooled threads the limit is 70 + 4 + 4 *
    // 2 = 82.
    const int morePooled = std::max(0, after.pooled - before.pooled);
    // Threads are compared with the pooled ones taken off both sides, so 13 growing to 17 with
    // four newly pooled is no growth.
    if (after.descriptors > before.descriptors + kDescriptorSlack + morePooled * kDescriptorsAPooledThread ||
        after.threads - after.pooled > before.threads - before.pooled + kThreadSlack) {
        return Finding{"call resources",
                       call + " kept what it took: descriptors " + std::to_string(before.descriptors) +
                           " -> " + std::to_string(after.descriptors) + ", threads " +
                           std::to_string(before.threads) + " -> " + std::to_string(after.threads)};
    }
    return std::nullopt;
}

std::optional<Finding> memoryTrendRule(const std::vector<MemorySample>& samples, long slackKb) {
    long grown = 0;
    int intervals = 0;
    // Starting at 1 or later keeps samples[i - 1] in range, even for an empty list. With 16
    // samples the first interval taken is from sample 3 to sample 4.
    for (size_t i = std::max<size_t>(samples.size() / 4, 1); i < samples.size(); ++i) {
        if (!samples[i].afterNew) {
            // The sum is signed, so memory given back offsets earlier growth.
            grown += samples[i].kb - samples[i - 1].kb;
            ++intervals;
        }
    }
    // Five samples, none of them after something new, are the fewest that give 4 intervals.
    if (intervals < 4 || grown <= slackKb) {
        return std::nullopt;
    }
    std::string series;
    for (const MemorySample& sample : samples) {
        series +=
            (series.empty() ? "" : " ") + std::to_string(sample.kb / 1024) + (sample.afterNew ? "*" : "");
    }
    return Finding{"memory", "resident memory grew by " + std::to_string(grown / 1024) + " MB over " +
                                 std::to_string(intervals) +
                                 " stretches of the walk that saw nothing new (MB after each call, * after "
                                 "something new: " +
                                 series + ")"};
}

Catalogue readCatalogue(const std::string& path) {
    std::ifstream in(path);
    // With exceptions off, a missing or malformed file yields a discarded value, which is no
    // object, so the caller gets an empty catalogue.
    const nlohmann::json file = nlohmann::json::parse(in, nullptr, false);
    Catalogue out;
    if (!file.is_object()) {
        return out;
    }
    for (const auto& [key, value] : file.items()) {
        // The '@' test also drops "@@locale", whose value is a string and would pass as a text.
        // front() needs the test for an empty key before it.
        if (!key.empty() && key.front() != '@' && value.is_string()) {
            out[key] = value.get<std::string>();
        }
    }
    return out;
}

} // namespace velquin::walk
