/*
 * Registers the HTTP routes of one subscription group on a fake service and answers them from
 * bodies and queues a test sets beforehand. The constructor installs handlers that hold this
 * object, so it has to stay alive for as long as the service can call them. The setters of bodies
 * and queues change the script, and the handlers read it and use up queued answers, under one
 * mutex. When a queue runs empty, its route goes back to a default answer. The routes of a change
 * attempt are added by setAttempt, which has to run before the client reads that attempt.
 */
#pragma once

// One plan group of the stand-in service: its change options, previews that
// hand out fresh quote ids, scripted confirmations (a 402 payment answer
// included), change attempts whose state advances with each read, the
// provider-switch continue, the numbers to keep, and the account's numbers.
// The handlers run on the service's thread; the script is guarded.

#include "tools/fake_service/fake_service.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace velquin::testing {

class PlanGroupService {
public:
    PlanGroupService(fake::FakeService& service, std::string group)
        : service_(service), group_(std::move(group)) {
        const std::string base = "/api/v1/me/subscription/" + group_;
        service_.onHandler("GET", base + "/change-options", [this](const fake::RecordedRequest&) {
            std::lock_guard lock(mutex_);
            return fake::ScriptedResponse::json(200, options_);
        });
        service_.onHandler("POST", base + "/change/preview", [this](const fake::RecordedRequest&) {
            std::lock_guard lock(mutex_);
            // Queued refusals go out first, one a request, and use up no quote number: with one
            // refusal queued, the first request gets it and the second gets "quote-1".
            if (!previewRefusals_.empty()) {
                fake::ScriptedResponse r = previewRefusals_.front();
                previewRefusals_.pop_front();
                return r;
            }
            // The id goes into a copy, so preview_ stays as the test set it and the next request
            // starts from the same body.
            nlohmann::json preview = preview_;
            preview["quote_id"] = "quote-" + std::to_string(++quotes_);
            return fake::ScriptedResponse::json(200, preview);
        });
        service_.onHandler("POST", base + "/change", [this](const fake::RecordedRequest&) {
            std::lock_guard lock(mutex_);
            return next(confirms_, fake::ScriptedResponse::json(200, {{"state", "applied"}}));
        });
        // Undo and resume answer with fixed bodies and read no shared state, so neither takes the
        // lock.
        service_.onHandler("POST", base + "/change/undo", [this](const fake::RecordedRequest&) {
            return fake::ScriptedResponse::json(200, {{"state", "released"}});
        });
        service_.onHandler("POST", base + "/resume", [this](const fake::RecordedRequest&) {
            return fake::ScriptedResponse::json(200, {{"state", "resumed"}});
        });
        service_.onHandler("GET", "/api/v1/me/numbers", [this](const fake::RecordedRequest&) {
            std::lock_guard lock(mutex_);
            return fake::ScriptedResponse::json(200, numbers_);
        });
        service_.onHandler("POST", "/api/v1/me/numbers/keep", [this](const fake::RecordedRequest& request) {
            std::lock_guard lock(mutex_);
            const nlohmann::json body = request.json();
            // value() throws on JSON that is no object, so such a body counts as having no ids.
            // With nothing scripted the count goes back: two ids give "keep": 2.
            const auto ids = body.is_object() ? body.value("assignment_ids", nlohmann::json::array())
                                              : nlohmann::json::array();
            return next(keeps_, fake::ScriptedResponse::json(200, {{"keep", ids.size()}}));
        });
    }

    // Answers of the attempt's reads, in order; the last one repeats.
    void setAttempt(const std::string& attemptId, std::vector<nlohmann::json> states) {
        // Needs no lock: group_ does not change after construction and the queues are not touched.
        // For group "bundle" and attempt "a1" the reads go to ".../bundle/change/a1" and the
        // continue to ".../bundle/change/a1/continue".
        const std::string path = "/api/v1/me/subscription/" + group_ + "/change/" + attemptId;
        std::vector<fake::ScriptedResponse> answers;
        for (const auto& s : states) {
            answers.push_back(fake::ScriptedResponse::json(200, s));
        }
        service_.onSequence("GET", path, std::move(answers));
        service_.onSequence("POST", path + "/continue",
                            {fake::ScriptedResponse::json(
                                200, {{"state", "checkout"}, {"url", "https://checkout.stripe.com/c/pay"}})});
    }
    void setOptions(nlohmann::json options) {
        std::lock_guard lock(mutex_);
        options_ = std::move(options);
    }
    // Without "quote_id": each preview gets a new one.
    void setPreview(nlohmann::json preview) {
        std::lock_guard lock(mutex_);
        preview_ = std::move(preview);
    }
    void refuseNextPreview(fake::ScriptedResponse refusal) {
        std::lock_guard lock(mutex_);
        previewRefusals_.push_back(std::move(refusal));
    }
    // Answers of the confirmations, in order; afterwards "applied".
    void scriptConfirms(std::vector<fake::ScriptedResponse> answers) {
        std::lock_guard lock(mutex_);
        // Drops answers left from an earlier call, whereas refuseNextPreview adds to its queue.
        confirms_.assign(answers.begin(), answers.end());
    }
    void scriptKeeps(std::vector<fake::ScriptedResponse> answers) {
        std::lock_guard lock(mutex_);
        keeps_.assign(answers.begin(), answers.end());
    }
    void setNumbers(nlohmann::json answer) {
        std::lock_guard lock(mutex_);
        numbers_ = std::move(answer);
    }
    // The suffix brings its own leading slash, as in path("/change/preview").
    std::string path(const std::string& suffix) const { return "/api/v1/me/subscription/" + group_ + suffix; }

private:
    // Takes the front answer off the queue, or gives fallback when none is left. It does not lock:
    // the caller already holds mutex_, which cannot be locked twice by one thread.
    static fake::ScriptedResponse next(std::deque<fake::ScriptedResponse>& queue,
                                       fake::ScriptedResponse fallback) {
        if (queue.empty()) {
            return fallback;
        }
        fake::ScriptedResponse r = queue.front();
        queue.pop_front();
        return r;
    }

    fake::FakeService& service_;
    std::string group_;
    std::mutex mutex_;
    nlohmann::json options_ = {{"group", "bundle"}, {"options", nlohmann::json::array()}};
    nlohmann::json preview_ = nlohmann::json::object();
    nlohmann::json numbers_ = {{"registered_numbers", nlohmann::json::array()}};
    std::deque<fake::ScriptedResponse> previewRefusals_;
    std::deque<fake::ScriptedResponse> confirms_;
    std::deque<fake::ScriptedResponse> keeps_;
    // Runs on for the life of the object; setPreview does not reset it, so no id is given twice.
    int quotes_ = 0;
};

} // namespace velquin::testing
