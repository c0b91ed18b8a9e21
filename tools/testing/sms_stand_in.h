#pragma once

// The text-message routes of the stand-in service, with state: the
// conversation list, threads paged newest first by an index cursor, the
// price quote, sends keyed by their idempotency key, and the result of each
// send by its request id. A test picks how the quote and the next sends
// answer; everything else follows from what was sent.

#include "tools/fake_service/fake_service.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velquin::testing {

class SmsStandIn {
public:
    using Json = nlohmann::json;
    using Req = fake::RecordedRequest;
    using Resp = fake::ScriptedResponse;

    enum class Quote { priced, refused, malformed };
    enum class Send {
        accepted,     // 200, status "sent", the message's id and this request id
        failedAnswer, // 200, status "failed"
        serverError,  // 500 without a body: the send may or may not have gone out
        refused,      // 402 "insufficient_credits" before admission
        ownErrorBody, // 409 whose body is this very send's receipt, status "sent"
        otherRequest, // 200 naming another request id
        pending,      // 200, status "pending" with the message id
    };

    void install(fake::FakeService& service) {
        service.onHandler("GET", "/api/v1/me/sms", [this](const Req&) {
            std::lock_guard lock(mutex_);
            return Resp::json(200, {{"conversations", conversations_}});
        });
        service.onHandler("POST", "/api/v1/me/sms", [this](const Req& r) { return handleSend(r); });
        service.onHandler("POST", "/api/v1/me/billing/quote", [this](const Req& r) { return quote(r); });
        service.onHandler("GET", "/api/v1/me/sms/requests/:id", [this](const Req& r) { return byId(r); });
        service.onHandler("GET", "/api/v1/me/sms/:id", [this](const Req& r) { return byId(r); });
    }

    // Routes that no longer reach this object: called before it goes while
    // the service may still answer late requests.
    static void uninstall(fake::FakeService& service) {
        service.on("GET", "/api/v1/me/sms", Resp::json(503, Json::object()));
        service.on("POST", "/api/v1/me/sms", Resp::json(503, Json::object()));
        service.on("POST", "/api/v1/me/billing/quote", Resp::json(503, Json::object()));
        service.on("GET", "/api/v1/me/sms/requests/:id", Resp::json(404, Json::object()));
        service.on("GET", "/api/v1/me/sms/:id", Resp::json(404, Json::object()));
    }

    // A send as this stand-in answers it, for a service that does more around it.
    Resp handleSend(const Req& r) { return send(r); }
    // A message that arrives: it joins its thread and leads its conversation.
    void receive(const Json& message) {
        std::lock_guard lock(mutex_);
        const std::string peer = message.value("conversation_phone", "");
        threads_[peer].push_back(message);
        Json row = {{"phone", peer},
                    {"last_message", message.value("body", "")},
                    {"last_message_at", message.value("created_at", "")},
                    {"unread_count", 1}};
        Json kept = Json::array({row});
        for (const Json& c : conversations_) {
            if (c.value("phone", "") != peer) {
                kept.push_back(c);
            }
        }
        conversations_ = std::move(kept);
    }

    // A sent message as the service keeps it: from the number it went out
    // on, at the time it was sent, leading its conversation.
    void markSent(const std::string& peer, const std::string& messageId, const std::string& from,
                  const std::string& at) {
        std::lock_guard lock(mutex_);
        std::string body;
        for (Json& m : threads_[peer]) {
            if (m.value("message_id", "") == messageId) {
                m["from_phone"] = from;
                m["created_at"] = at;
                body = m.value("body", "");
            }
        }
        Json row = {{"phone", peer}, {"last_message", body}, {"last_message_at", at}, {"unread_count", 0}};
        Json kept = Json::array({row});
        for (const Json& c : conversations_) {
            if (c.value("phone", "") != peer) {
                kept.push_back(c);
            }
        }
        conversations_ = std::move(kept);
    }

    // Oldest first, as a thread reads.
    void setThread(const std::string& phone, std::vector<Json> messages) {
        std::lock_guard lock(mutex_);
        threads_[phone] = std::move(messages);
    }
    void setConversations(Json list) {
        std::lock_guard lock(mutex_);
        conversations_ = std::move(list);
    }
    void setQuote(Quote quote, int credits = 2) {
        std::lock_guard lock(mutex_);
        quote_ = quote;
        credits_ = credits;
    }
    // The answers of the next sends in order; then every send is accepted.
    void queueSends(std::vector<Send> sends) {
        std::lock_guard lock(mutex_);
        sends_.assign(sends.begin(), sends.end());
    }
    // Sends answer only after FakeService::releaseStalled.
    void holdSends(bool hold) {
        std::lock_guard lock(mutex_);
        holdSends_ = hold;
    }
    // The idempotency keys of the sends, in order.
    std::vector<std::string> keys() const {
        std::lock_guard lock(mutex_);
        return keys_;
    }
    // The bodies of the quote requests, in order.
    std::vector<Json> quotes() const {
        std::lock_guard lock(mutex_);
        return quotes_;
    }
    // What the request-result query answers for a request (by default the
    // accepted sends, delivered and settled at one credit).
    void setResult(const std::string& requestId, Json result) {
        std::lock_guard lock(mutex_);
        results_[requestId] = std::move(result);
    }

    static Json message(const std::string& id, const std::string& peer, const std::string& direction,
                        const std::string& body, const std::string& createdAt,
                        const std::string& status = "sent") {
        const bool out = direction == "outbound";
        return {{"message_id", id},
                {"conversation_phone", peer},
                {"direction", direction},
                {"from_phone", out ? "+15550100999" : peer},
                {"to_phone", out ? peer : "+15550100999"},
                {"body", body},
                {"status", status},
                {"created_at", createdAt}};
    }

private:
    Resp quote(const Req& r) {
        std::lock_guard lock(mutex_);
        quotes_.push_back(r.json());
        switch (quote_) {
        case Quote::refused:
            return Resp::json(402, {{"code", "insufficient_credits"}});
        case Quote::malformed:
            return Resp::json(200, {{"estimated_credits", "two"}});
        case Quote::priced:
            break;
        }
        return Resp::json(200, {{"service", "sms"},
                                {"estimated_credits", credits_},
                                {"minimum_required_credits", credits_},
                                {"price_version", "sms-1"},
                                {"expires_at", "2099-01-01T00:00:00Z"}});
    }

    Resp send(const Req& r) {
        std::lock_guard lock(mutex_);
        const std::string key = r.header("idempotency-key").value_or("");
        keys_.push_back(key);
        const Json body = r.json();
        const std::string to = body.value("to", "");
        const Send mode = sends_.empty() ? Send::accepted : sends_.front();
        if (!sends_.empty()) {
            sends_.pop_front();
        }
        const std::string id = "m-sent-" + std::to_string(keys_.size());
        Json receipt{{"message_id", id},
                     {"request_id", key},
                     {"to", to},
                     {"status", "sent"},
                     {"reservation_id", "res-" + key},
                     {"reserved_credits", credits_},
                     {"maximum_charge_credits", credits_},
                     {"billing_status", "pending"}};
        Resp answer = Resp::json(200, receipt);
        switch (mode) {
        case Send::accepted:
        case Send::pending:
            if (mode == Send::pending) {
                receipt["status"] = "pending";
                answer = Resp::json(200, receipt);
            }
            {
                Json stored = message(id, to, "outbound", body.value("body", ""), "2026-03-02T10:00:00Z",
                                      receipt["status"]);
                stored["request_id"] = key;
                threads_[to].push_back(stored);
                Json result = receipt;
                result["status"] = "delivered";
                result["billing_status"] = "settled";
                result["credits_charged"] = 1;
                results_.emplace(key, result);
            }
            break;
        case Send::failedAnswer:
            receipt["status"] = "failed";
            answer = Resp::json(200, receipt);
            break;
        case Send::serverError:
            answer = Resp::text(500, "");
            break;
        case Send::refused:
            answer = Resp::json(402, {{"code", "insufficient_credits"}});
            break;
        case Send::ownErrorBody:
            answer = Resp::json(409, receipt);
            break;
        case Send::otherRequest:
            receipt["request_id"] = "another-request";
            answer = Resp::json(200, receipt);
            break;
        }
        answer.stall = holdSends_;
        return answer;
    }

    Resp byId(const Req& r) {
        static const std::string requests = "/api/v1/me/sms/requests/";
        static const std::string threads = "/api/v1/me/sms/";
        std::lock_guard lock(mutex_);
        if (r.method == "GET" && r.path.rfind(requests, 0) == 0) {
            const auto it = results_.find(r.path.substr(requests.size()));
            if (it == results_.end()) {
                return Resp::json(404, {{"code", "not_found"}});
            }
            return Resp::json(200, it->second);
        }
        if (r.method == "GET" && r.path.rfind(threads, 0) == 0) {
            const std::vector<Json>& thread = threads_[r.path.substr(threads.size())];
            const size_t limit = std::stoul(r.queryValue("limit").value_or("50"));
            const size_t skip = std::stoul(r.queryValue("cursor").value_or("0"));
            Json page = Json::array();
            // Newest first.
            for (size_t i = skip; i < thread.size() && page.size() < limit; ++i) {
                page.push_back(thread[thread.size() - 1 - i]);
            }
            Json answer{{"messages", page}};
            if (skip + page.size() < thread.size()) {
                answer["next_cursor"] = std::to_string(skip + page.size());
            } else {
                answer["next_cursor"] = nullptr;
            }
            return Resp::json(200, answer);
        }
        return Resp::json(404, {{"code", "not_found"}});
    }

    mutable std::mutex mutex_;
    Json conversations_ = Json::array();
    std::map<std::string, std::vector<Json>> threads_;
    Quote quote_ = Quote::priced;
    int credits_ = 2;
    std::deque<Send> sends_;
    bool holdSends_ = false;
    std::vector<std::string> keys_;
    std::vector<Json> quotes_;
    std::map<std::string, Json> results_;
};

} // namespace velquin::testing
