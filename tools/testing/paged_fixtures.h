#pragma once

#include "tools/fake_service/fake_service.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velquin::testing {

// n activity items as the service writes them: ids "<prefix>1".."<prefix>n",
// actions and events in turn, creation times a minute apart.
inline nlohmann::json makeActionItems(int n, const std::string& prefix = "item-",
                                      long long firstEpoch = 1767225600) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = 1; i <= n; ++i) {
        const bool event = i % 2 == 0;
        nlohmann::json item{{"type", event ? "event" : "action"},
                            {"id", prefix + std::to_string(i)},
                            {"title", "Item " + std::to_string(i)},
                            {"category", i % 3 == 0 ? "Uncategorized" : "Work"},
                            {"status", event ? nlohmann::json(nullptr) : nlohmann::json("open")},
                            {"created_at", "2026-01-01T00:00:00Z"},
                            {"call_sid", "CA" + std::to_string(i)},
                            {"actor", "Personal"}};
        if (event) {
            item["event_time"] = firstEpoch + 60LL * i;
        }
        items.push_back(std::move(item));
    }
    return items;
}

struct PagedFixtureOptions {
    int pageSize = 20;
    // The member the page's entries go in.
    std::string itemsKey = "items";
    // Also write "has_more" (the categorized feed reads it).
    bool hasMoreFlag = false;
};

// A stand-in route that serves a fixture in pages: the "cursor" query names
// the offset of the page ("" or none is the first), the answer's
// "next_cursor" the next one, absent after the last page. A cursor that is
// no offset into the fixture answers 400.
inline fake::Handler pagedFixture(nlohmann::json items, PagedFixtureOptions options = {}) {
    auto all = std::make_shared<const nlohmann::json>(std::move(items));
    return [all, options](const fake::RecordedRequest& request) {
        size_t offset = 0;
        const std::string cursor = request.queryValue("cursor").value_or("");
        if (!cursor.empty()) {
            if (cursor.find_first_not_of("0123456789") != std::string::npos ||
                std::stoull(cursor) > all->size()) {
                return fake::ScriptedResponse::json(400, {{"error", "bad cursor"}});
            }
            offset = std::stoull(cursor);
        }
        const size_t end = std::min(all->size(), offset + static_cast<size_t>(options.pageSize));
        nlohmann::json page = nlohmann::json::array();
        for (size_t i = offset; i < end; ++i) {
            page.push_back((*all)[i]);
        }
        nlohmann::json body{{options.itemsKey, std::move(page)}};
        if (end < all->size()) {
            body["next_cursor"] = std::to_string(end);
        }
        if (options.hasMoreFlag) {
            body["has_more"] = end < all->size();
        }
        return fake::ScriptedResponse::json(200, body);
    };
}

// An assistant chat of n turns ("question i" / "answer i", oldest first) as
// the service pages it: the first page holds the newest pageSize turns, in
// order, and "next_cursor" leads to the older ones. The cursor is opaque
// ("older-" and the count served); an unknown one answers 404.
inline fake::Handler chatTurnsFixture(int n, int pageSize = 20) {
    return [n, pageSize](const fake::RecordedRequest& request) {
        int served = 0;
        const std::string cursor = request.queryValue("cursor").value_or("");
        if (!cursor.empty()) {
            const std::string prefix = "older-";
            if (cursor.rfind(prefix, 0) != 0 || cursor.size() == prefix.size() ||
                cursor.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
                return fake::ScriptedResponse::json(404, {{"code", "CURSOR_NOT_FOUND"}});
            }
            served = std::stoi(cursor.substr(prefix.size()));
        }
        const int last = n - served;
        const int first = std::max(1, last - pageSize + 1);
        nlohmann::json turns = nlohmann::json::array();
        for (int i = first; i <= last; ++i) {
            turns.push_back({{"message", "question " + std::to_string(i)},
                             {"reply", "answer " + std::to_string(i)},
                             {"partial", false},
                             {"stop_reason", nullptr}});
        }
        nlohmann::json body{{"turns", std::move(turns)}};
        if (first > 1) {
            body["next_cursor"] = "older-" + std::to_string(served + (last - first + 1));
        }
        return fake::ScriptedResponse::json(200, body);
    };
}

} // namespace velquin::testing
