#include "tools/fake_service/stand_in_control_server.h"

#include "tools/testing/json_member.h"

namespace velquin::fake {

using testing::jsonMember;

namespace {

ScriptedResponse badRequest(const std::string& why) {
    return ScriptedResponse::json(400, {{"error", why}});
}

// The clock moves on by at most a year at a time.
constexpr long long kMaxClockAdvance = 366LL * 86400;

} // namespace

ControlServer::ControlServer(StandInAccount& account, FakeService& api, int port) : server_(port) {
    using Json = nlohmann::json;
    server_.onHandler("POST", "/control/events", [&account](const RecordedRequest& r) {
        const Json body = r.json();
        // The object check comes first because value() throws on other JSON types. A missing
        // "type" reads as null and is refused along with a non-string one.
        if (!body.is_object() || !body.value("type", Json()).is_string()) {
            return badRequest("an event needs a \"type\"");
        }
        // An incoming call alone is a real one: the far end's offer, which
        // the client can answer.
        if (jsonMember(body, "type") == "webrtc_offer" && !body.contains("data")) {
            try {
                return ScriptedResponse::json(200, {{"call_id", account.ring()}});
            } catch (const std::exception&) {
                // Without a far end: the sample's event, which cannot be answered.
            }
        }
        // A type alone gets the account's own sample of that event.
        const Json data = body.contains("data") ? jsonMember(body, "data")
                                                : StandInAccount::sampleEvent(jsonMember(body, "type"));
        // A "data" that is present but null is pushed as null; the sample is used only where the
        // key is absent.
        const std::string id = account.control().push(jsonMember(body, "type"), data);
        return ScriptedResponse::json(200, {{"id", id}});
    });
    // A call to the client from a number ("from", "name"), as the service offers one.
    server_.onHandler("POST", "/control/calls", [&account](const RecordedRequest& r) {
        const Json body = r.json();
        // A body that is not an object gets both defaults, and an object gets a default for each
        // key it leaves out.
        const std::string from = body.is_object() ? body.value("from", "+14155550177") : "+14155550177";
        const std::string name =
            body.is_object() ? body.value("name", "Charles Wheatstone") : "Charles Wheatstone";
        // Unlike the event route, this one has no sample to fall back on, so a call that cannot be
        // placed answers 503 with the reason.
        try {
            return ScriptedResponse::json(200, {{"call_id", account.ring(from, name)}});
        } catch (const std::exception& e) {
            return ScriptedResponse::json(503, {{"error", e.what()}});
        }
    });
    server_.onHandler("POST", "/control/answers", [&account](const RecordedRequest& r) {
        const Json body = r.json();
        if (!body.is_object() || !body.value("path", Json()).is_string()) {
            return badRequest("an answer needs a \"path\"");
        }
        ControlledAnswer answer;
        // Without an integer status the field stays unset, and the route answers for itself after
        // the delay or the hold.
        if (body.contains("status") && jsonMember(body, "status").is_number_integer()) {
            answer.status = jsonMember(body, "status").get<int>();
        }
        answer.body = body.value("body", Json());
        answer.delayMs = body.value("delay_ms", 0);
        answer.hold = body.value("hold", false);
        answer.times = body.value("times", 0);
        answer.emptied = body.value("emptied", false);
        // A body of {"path": "/me/jobs", "status": 503} becomes a rule for any method, with no
        // delay, no hold and no limit, that answers the default failure body until cleared.
        account.control().answer(body.value("method", "*"), jsonMember(body, "path"), answer);
        return ScriptedResponse::json(200, {{"ok", true}});
    });
    server_.onHandler("POST", "/control/release", [&account](const RecordedRequest& r) {
        const Json body = r.json();
        if (!body.is_object() || !body.value("path", Json()).is_string()) {
            return badRequest("a release needs a \"path\"");
        }
        // The default "*" is compared as text here, so a hold that was set with "GET" has to be
        // released with "GET".
        account.control().release(body.value("method", "*"), jsonMember(body, "path"));
        return ScriptedResponse::json(200, {{"ok", true}});
    });
    // Clearing also lets held requests go on, since clear() opens their gates before it drops the
    // rules.
    server_.onHandler("DELETE", "/control/answers", [&account](const RecordedRequest&) {
        account.control().clear();
        return ScriptedResponse::json(200, {{"ok", true}});
    });
    server_.onHandler("POST", "/control/reset", [&account](const RecordedRequest&) {
        account.reset();
        return ScriptedResponse::json(200, {{"ok", true}});
    });
    server_.onHandler("POST", "/control/tick", [&account](const RecordedRequest&) {
        account.tick();
        return ScriptedResponse::json(200, {{"ok", true}});
    });
    server_.onHandler("POST", "/control/clock", [&account](const RecordedRequest& r) {
        const Json body = r.json();
        const bool shaped = body.is_object() && body.size() == 1 && body.contains("advance_seconds") &&
                            jsonMember(body, "advance_seconds").is_number_integer();
        // A body with the wrong shape, or with further keys, becomes 0 and so fails the same range
        // check as a bad number.
        const long long seconds = shaped ? jsonMember(body, "advance_seconds").get<long long>() : 0;
        // 31622400 seconds, which is 366 days, still passes; 31622401 is refused.
        if (seconds <= 0 || seconds > kMaxClockAdvance) {
            return badRequest("the clock needs {\"advance_seconds\": N}, a whole number from 1 to " +
                              std::to_string(kMaxClockAdvance));
        }
        return ScriptedResponse::json(200, {{"now", account.advanceClock(seconds)}});
    });
    server_.onHandler("POST", "/control/documents", [&account](const RecordedRequest& r) {
        const Json body = r.json();
        const Json review = body.is_object() ? body.value("review", Json()) : Json();
        try {
            // A missing or non-string "review" is passed on as an empty text; the account decides
            // what it takes, and its invalid_argument becomes a 400.
            account.reviewDocumentsAs(review.is_string() ? review.get<std::string>() : "");
        } catch (const std::invalid_argument& e) {
            return badRequest(e.what());
        }
        return ScriptedResponse::json(200, {{"ok", true}});
    });
    server_.onHandler("GET", "/control/state/:id", [&account](const RecordedRequest& r) {
        // The part is the last path segment: "/control/state/jobs" asks for "jobs".
        return ScriptedResponse::json(200, account.state(r.path.substr(r.path.rfind('/') + 1)));
    });
    server_.onHandler("GET", "/control/requests", [&api](const RecordedRequest&) {
        Json out = Json::array();
        // A copy of the list, so requests that arrive during the loop do not disturb it.
        const auto requests = api.requests();
        // With 250 requests the list starts at index 50 and ends with the newest. The comparison
        // keeps the unsigned subtraction from wrapping when there are fewer than 200.
        const size_t from = requests.size() > 200 ? requests.size() - 200 : 0;
        for (size_t i = from; i < requests.size(); ++i) {
            out.push_back({{"method", requests[i].method},
                           {"path", requests[i].path},
                           {"query", requests[i].rawQuery}});
        }
        return ScriptedResponse::json(200, out);
    });
}

} // namespace velquin::fake
