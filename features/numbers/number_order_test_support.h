#pragma once

// The service's number pages for tests: an account with two free slots and
// no numbers, the United States without documents, one number to find, and
// the order service. An order is unknown until posted under its key, then
// answers with its purchase (pending once when asked, then acquired).
// Answers echo the idempotency key and the protocol header, as the service
// does. Install the order service with
// service.onUnmatched([&](auto& r) { return orders.answer(r); }).

#include "core/utils/uuid.h"
#include "tools/fake_service/fake_service.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velquin::testing {

inline void serveEmptyNumberAccount(fake::FakeService& service) {
    service.on("GET", "/api/v1/me/numbers",
               fake::ScriptedResponse::json(200, {{"user_id", "u1"},
                                                  {"did_limit", 2},
                                                  {"did_orderable_slots", 2},
                                                  {"registered_numbers", nlohmann::json::array()}}));
    service.on("GET", "/api/v1/me/numbers/countries",
               fake::ScriptedResponse::json(
                   200, {{"countries", {{{"code", "US"}, {"requires_documents", false}}}}}));
}

inline void serveNumberSearch(fake::FakeService& service, const std::string& phone) {
    service.on("GET", "/api/v1/me/numbers/available",
               fake::ScriptedResponse::json(
                   200, {{"numbers", {{{"phone_number", phone}, {"city", "Oakland"}}}}, {"total", 1}}));
}

class NumberOrderStandIn {
public:
    explicit NumberOrderStandIn(std::string phone, bool firstAnswerPending = false)
        : phone_(std::move(phone)), firstPending_(firstAnswerPending) {}

    fake::ScriptedResponse answer(const fake::RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const std::string key = r.header("idempotency-key").value_or("");
        const std::vector<std::pair<std::string, std::string>> headers = {
            {"X-Number-Order-Protocol", "prepaid-v1"}, {"Idempotency-Key", key}};
        const bool isStatus = r.method == "GET" && r.path.rfind("/api/v1/me/numbers/orders/", 0) == 0;
        if (r.method == "POST" && r.path == "/api/v1/me/numbers/order") {
            ++posts_;
            if (ordered_.insert(key).second) {
                purchases_[key] = uuidV7().toStdString();
            }
        } else if (!isStatus) {
            return fake::ScriptedResponse::json(404, {{"code", "unexpected"}});
        } else if (ordered_.count(key) == 0) {
            auto none = fake::ScriptedResponse::json(404, {{"code", "number_order_not_found"}});
            none.headers = headers;
            return none;
        }
        const bool pending = firstPending_ && answers_++ == 0;
        auto out =
            fake::ScriptedResponse::json(pending ? 202 : 200, {{"request_id", key},
                                                               {"phone_number", phone_},
                                                               {"purchase_id", purchases_[key]},
                                                               {"status", pending ? "pending" : "acquired"},
                                                               {"code", pending ? "order_preparing" : ""},
                                                               {"start_before", "2026-01-15T12:30:00Z"},
                                                               {"replayed", false}});
        out.headers = headers;
        return out;
    }

    void setFirstAnswerPending(bool pending) {
        std::lock_guard lock(mutex_);
        firstPending_ = pending;
    }
    // As if the order had been posted (by an earlier run of the client).
    void markOrdered(const std::string& key) {
        std::lock_guard lock(mutex_);
        if (ordered_.insert(key).second) {
            purchases_[key] = uuidV7().toStdString();
        }
    }
    void reset() {
        std::lock_guard lock(mutex_);
        ordered_.clear();
        purchases_.clear();
        posts_ = answers_ = 0;
    }

    int posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::set<std::string> orderedKeys() const {
        std::lock_guard lock(mutex_);
        return ordered_;
    }
    std::string purchaseOf(const std::string& key) const {
        std::lock_guard lock(mutex_);
        const auto it = purchases_.find(key);
        return it == purchases_.end() ? std::string() : it->second;
    }

private:
    const std::string phone_;
    bool firstPending_;
    mutable std::mutex mutex_;
    std::set<std::string> ordered_;
    std::map<std::string, std::string> purchases_;
    int posts_ = 0;
    int answers_ = 0;
};

} // namespace velquin::testing
