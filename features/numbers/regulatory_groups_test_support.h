/*
 * Keeps requirement groups in a map under the idempotency key of the request that made them, so a
 * repeated POST finds its group instead of making another. answer() takes each request, changes
 * the group's operation and status, and builds the reply from the stored group. A reply has status
 * 200 once the group is final and 202 while it is still open. Tests read the counters and first
 * bodies afterwards to see what was really sent.
 */
#pragma once

// The service's requirement groups for tests: a group is unknown until its
// form is posted, then "created"/"unapproved" until resumed (completed,
// "pending-approval") or cancelled. Answers echo the idempotency key and
// the protocol header, as the service does. Install with
// service.onUnmatched([&](auto& r) { return groups.answer(r); }).

#include "tools/fake_service/fake_service.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace velquin::testing {

class RegulatoryGroupsStandIn {
public:
    static constexpr const char* kGroups = "/api/v1/me/numbers/requirement-groups";

    // Holds the lock for the whole request, so the change and the reply built from it belong
    // together. The helpers it calls, reply and final, must not lock again because std::mutex is
    // not recursive.
    fake::ScriptedResponse answer(const fake::RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const std::string key = r.header("idempotency-key").value_or("");
        const std::string groups = kGroups;
        // The group must already exist, because at() throws for an unknown id. Each caller
        // therefore checks for the group or creates it first.
        const auto reply = [&](int status, const std::string& id) {
            const Group& g = groups_.at(id);
            nlohmann::json body = {{"request_id", id},
                                   {"country", g.country},
                                   {"phone_number_type", "local"},
                                   {"operation", g.operation},
                                   {"status", g.status}};
            if (g.operation == "completed") {
                body["updated_at"] = "2026-01-15T12:00:00Z";
            }
            fake::ScriptedResponse out = fake::ScriptedResponse::json(status, body);
            out.headers = {{"X-Regulatory-Submission-Protocol", "journal-v1"}, {"Idempotency-Key", key}};
            return out;
        };
        if (r.method == "GET" && r.path == groups && r.queryValue("request_id")) {
            const std::string id = *r.queryValue("request_id");
            if (!groups_.count(id)) {
                fake::ScriptedResponse out =
                    fake::ScriptedResponse::json(404, {{"code", "regulatory_submission_not_found"}});
                out.headers = {{"X-Regulatory-Submission-Protocol", "journal-v1"}, {"Idempotency-Key", key}};
                return out;
            }
            return reply(final(id) ? 200 : 202, id);
        }
        if (r.method == "POST" && r.path == groups) {
            // Counts repeats as well, so a form sent twice under one key gives posts() 2 but
            // groups() 1 and a single entry in bodies().
            ++posts_;
            if (!groups_.count(key)) {
                const nlohmann::json body = r.json();
                groups_[key] = Group{body.value("country", std::string()), "created", "unapproved"};
                bodies_.push_back(body);
            }
            return reply(final(key) ? 200 : 202, key);
        }
        // The key from the header must also stand in the path. If the two differ, no branch
        // matches and the request ends at the 404 below.
        const std::string prefix = groups + "/" + key + "/";
        if (r.method == "POST" && groups_.count(key) && r.path == prefix + "resume") {
            ++resumes_;
            groups_[key].operation = "completed";
            groups_[key].status = "pending-approval";
            return reply(200, key);
        }
        // Cancelling a form that never arrived is recorded as cancelled too.
        if (r.method == "POST" && r.path == prefix + "cancel") {
            if (!groups_.count(key)) {
                // No body was ever posted for this key, so the country can only come from the
                // query.
                groups_[key] = Group{r.queryValue("country").value_or(""), "cancelled", "cancelled"};
            }
            groups_[key].operation = "cancelled";
            groups_[key].status = "cancelled";
            return reply(200, key);
        }
        return fake::ScriptedResponse::json(404, {{"code", "unexpected"}});
    }

    int posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    int resumes() {
        std::lock_guard lock(mutex_);
        return resumes_;
    }
    // The forms as they were first posted.
    std::vector<nlohmann::json> bodies() {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    // Includes groups that exist only because an unknown key was cancelled, so this can be higher
    // than the number of forms posted.
    size_t groups() {
        std::lock_guard lock(mutex_);
        return groups_.size();
    }

private:
    struct Group {
        std::string country;
        std::string operation;
        std::string status;
    };
    // Called with the lock held and for an existing id. A fresh group is "created" and so not
    // final, which gives 202; after a resume it is "completed" with "pending-approval", which is
    // final and gives 200.
    bool final(const std::string& id) const {
        const Group& g = groups_.at(id);
        return g.operation == "cancelled" || (g.operation == "completed" && g.status != "unknown");
    }

    std::mutex mutex_;
    std::map<std::string, Group> groups_;
    std::vector<nlohmann::json> bodies_;
    int posts_ = 0;
    int resumes_ = 0;
};

} // namespace velquin::testing
