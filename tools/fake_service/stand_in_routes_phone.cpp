// The phone: contacts, recents, text messages, the AI numbers, blocked
// numbers, recordings and the calls themselves.
#include "tools/fake_service/stand_in_account_impl.h"

namespace velquin::fake {

namespace {

// Builds the contact afresh from the request, so a field the body leaves out is missing from the
// result instead of kept from an earlier contact. "Ann" and "Lee" give the display name "Ann Lee";
// "Ann" alone gives "Ann", with no trailing space and no last_name key.
Json contactFrom(const Json& body, const std::string& id) {
    const std::string first = body.value("first_name", "");
    const std::string last = body.value("last_name", "");
    Json c = {{"contact_id", id},
              {"display_name", last.empty() ? first : first + " " + last},
              {"first_name", first},
              {"source", "manual"}};
    if (!last.empty()) {
        c["last_name"] = last;
    }
    // The request carries one number but the book stores a list, so it becomes a list of one. A
    // missing, null or plain string value leaves phone_numbers out altogether; the email below
    // follows the same rule.
    if (body.contains("phone_number") && jsonMember(body, "phone_number").is_object()) {
        c["phone_numbers"] = Json::array({jsonMember(body, "phone_number")});
    }
    if (body.contains("email") && jsonMember(body, "email").is_object()) {
        c["emails"] = Json::array({jsonMember(body, "email")});
    }
    return c;
}

} // namespace

void StandInAccount::Impl::installPhone() {
    // Contacts, versioned as the service versions the whole book.
    const auto bookChanged = [this](Json& db) {
        // The version must already be a number in db, since get<int> throws on null. Handlers call
        // this after changing the list and before they read contacts_version, so the answer and
        // the pushed event carry the new number.
        db["contacts_version"] = db["contacts_version"].get<int>() + 1;
        db["contacts_updated_at"] = now();
    };
    route("GET", "/me/contacts", [](const RecordedRequest& r, Json& db) {
        // "updated_since": only the contacts changed after that time (a
        // contact the sample never changed dates from the book's making).
        const std::string since = r.queryValue("updated_since").value_or("");
        Json list = Json::array();
        if (since.empty()) {
            list = db["contacts"];
        } else {
            // Nineteen characters reach to the end of the seconds, which drops fractions and zone:
            // "2024-05-01T10:00:00.900Z" becomes "2024-05-01T10:00:00". In that form comparing the
            // text compares the times, provided both sides are in the same zone.
            const std::string sinceSecond = since.substr(0, 19);
            for (const Json& c : db["contacts"]) {
                // The fallback runs from the contact's last change to its creation, then to the
                // making of the book. With none of them the time is empty, which sorts before any
                // date, so the contact is not listed.
                const std::string at =
                    c.value("updated_at", c.value("created_at", db.value("contacts_made_at", "")));
                if (at.substr(0, 19) > sinceSecond) {
                    list.push_back(c);
                }
            }
        }
        // Paging comes after the filter, so the pages are cut from the matching contacts alone.
        Json out = page(list, r, "contacts", "next_cursor", 500);
        out["version"] = db["contacts_version"];
        // When the book last changed, as the service answers it.
        out["last_updated"] = db["contacts_updated_at"];
        // Clients can read next_cursor as a string on every answer; the empty one stands for no
        // further page.
        if (!out.contains("next_cursor")) {
            out["next_cursor"] = "";
        }
        return ok(out);
    });
    route("GET", "/me/contacts/:id", [](const RecordedRequest& r, Json& db) {
        // Segments count from 1 at "me": in /me/contacts/:id the id is segment 3, and in
        // /me/webrtc/calls/:id it is segment 4.
        Json* c = findBy(db["contacts"], "contact_id", segment(r, 3));
        return c ? ok(*c) : refusal(404, "contact_not_found", "Contact not found");
    });
    route("POST", "/me/contacts", [this, bookChanged](const RecordedRequest& r, Json& db) {
        Json c = contactFrom(r.json(), randomToken("c"));
        c["created_at"] = now();
        c["updated_at"] = now();
        // The list takes its own copy here, so the version added to c further down goes into the
        // answer and not into the stored contact.
        db["contacts"].push_back(c);
        bookChanged(db);
        c["version"] = db["contacts_version"];
        push("contact_created", {{"contact_id", c["contact_id"]}, {"version", db["contacts_version"]}});
        return ScriptedResponse::json(201, c);
    });
    route("PUT", "/me/contacts/:id", [this, bookChanged](const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 3);
        Json* c = findBy(db["contacts"], "contact_id", id);
        if (!c) {
            return refusal(404, "contact_not_found", "Contact not found");
        }
        // A PUT replaces the whole contact: a number or email missing from the body is gone
        // afterwards. The id comes from the path, whatever the body says.
        Json changed = contactFrom(r.json(), id);
        // contactFrom marks its result as "manual" and sets no dates, so the origin and the
        // creation time are carried over from the old entry before that is overwritten.
        changed["source"] = c->value("source", "manual");
        changed["created_at"] = c->value("created_at", now());
        changed["updated_at"] = now();
        *c = changed;
        bookChanged(db);
        changed["version"] = db["contacts_version"];
        push("contact_updated", {{"contact_id", id}, {"version", db["contacts_version"]}});
        return ok(changed);
    });
    route("DELETE", "/me/contacts/:id", [this, bookChanged](const RecordedRequest& r, Json& db) {
        const std::string id = segment(r, 3);
        // An unknown id returns before bookChanged, so a refused delete neither raises the version
        // nor pushes an event.
        if (!eraseBy(db["contacts"], "contact_id", id)) {
            return refusal(404, "contact_not_found", "Contact not found");
        }
        bookChanged(db);
        push("contact_deleted", {{"contact_id", id}, {"version", db["contacts_version"]}});
        return ok({{"version", db["contacts_version"]}});
    });

    route("GET", "/me/call-history", [](const RecordedRequest& r, Json& db) {
        return ok(page(db["recents"], r, "items", "nextCursor", 30));
    });
    route("GET", "/me/ai-numbers", [](const RecordedRequest&, Json& db) {
        return ok({{"numbers", db["ai_numbers"]}});
    });
    route("GET", "/rate", [](const RecordedRequest& r, Json&) {
        const std::string to = r.queryValue("destination").value_or("");
        // rfind with position 0 tests only the start of the text. "+14155550100" costs 1.5 and
        // "+442071234567" costs 4.0, as does a missing destination.
        return ok({{"credits", to.rfind("+1", 0) == 0 ? 1.5 : 4.0}});
    });
    // Recording a call: the service answers at once and confirms on the
    // stream, as it does once the recorder has really started or stopped.
    route("POST", "/call/record", [this](const RecordedRequest& r, Json& db) {
        const std::string sid = r.json().value("callSid", "");
        if (sid.empty()) {
            return refusal(400, "invalid_request", "callSid is required");
        }
        Json& recordings = db["recordings"];
        // value() throws on anything but an object, so a missing or null entry is turned into an
        // empty object before the lookup.
        if (!recordings.is_object()) {
            recordings = Json::object();
        }
        // Has to be read before the next line overwrites the state. Only a paused call counts as
        // resumed; one that was stopped starts a new recording.
        const bool resumed = recordings.value(sid, "") == "paused";
        db["recordings"][sid] = "recording";
        push("recording_started", {{"rtc_call_id", sid}, {"call_id", sid}});
        return ok({{"callSid", sid}, {"status", resumed ? "recording_resumed" : "recording_started"}});
    });
    // One handler serves both paths. It captures path by value because the loop variable is gone
    // by the time a request arrives.
    for (const std::string path : {"/call/record-pause", "/call/record-stop"}) {
        route("POST", path, [this, path](const RecordedRequest& r, Json& db) {
            const std::string sid = r.json().value("callSid", "");
            const bool pause = path == "/call/record-pause";
            // A paused recording can still be stopped; only a running one pauses.
            const std::string now = db["recordings"].is_object() ? db["recordings"].value(sid, "") : "";
            // A running recording can be paused or stopped, and a paused one only stopped. A call
            // that is unknown or already stopped gets 409 for both requests. Past this check
            // recordings is known to be an object, so the write below can index it.
            if (now != "recording" && (pause || now != "paused")) {
                return refusal(409, "not_recording", "This call is not being recorded");
            }
            db["recordings"][sid] = pause ? "paused" : "stopped";
            // Pausing and stopping push the same event; only the status in the direct answer tells
            // them apart.
            push("recording_stopped", {{"rtc_call_id", sid}, {"call_id", sid}});
            return ok({{"callSid", sid}, {"status", pause ? "paused" : "recording_stopped"}});
        });
    }

    // Blocked numbers.
    route("GET", "/me/dnc", [](const RecordedRequest&, Json& db) {
        // The same list goes out under both keys.
        return ok({{"entries", db["dnc"]}, {"numbers", db["dnc"]}});
    });
    route("POST", "/me/dnc", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        Json entry = {
            {"phone", body.value("phone", "")}, {"note", body.value("note", "")}, {"created_at", now()}};
        db["dnc"].push_back(entry);
        return ScriptedResponse::json(201, entry);
    });
    route("DELETE", "/me/dnc/:id", [](const RecordedRequest& r, Json& db) {
        // The phone number serves as the entry's id. The result of the erase is ignored, so
        // unblocking a number that is not on the list also answers ok.
        eraseBy(db["dnc"], "phone", segment(r, 3));
        return ok();
    });

    // Text messages: the stand-in keeps the threads; sends from here arrive
    // as a reply a moment later.
    sms->setConversations(db["sms_conversations"]);
    // Keys are the peers' phone numbers, and each value must be an array, since the conversion to
    // a vector throws on other types.
    for (const auto& [phone, thread] : db["sms_threads"].items()) {
        sms->setThread(phone, thread.get<std::vector<Json>>());
    }
    sms->install(service);
    // A send answers as the stand-in does; the peer writes back a moment later.
    service.onHandler("POST", "/api/v1/me/sms", [this](const RecordedRequest& r) {
        ScriptedResponse answer = sms->handleSend(r);
        // With exceptions turned off, an unreadable body parses to a discarded value. That fails
        // the is_object test below, and the answer goes back to the client untouched.
        const Json receipt = Json::parse(answer.body, nullptr, false);
        // A send can answer 200 and still say "failed" in its receipt. Such a message is not
        // marked as sent, announced, charged or given a reply.
        if (answer.status == 200 && receipt.is_object() && receipt.value("status", "") != "failed") {
            const Json body = r.json();
            sms->markSent(body.value("to", ""), receipt.value("message_id", ""), body.value("from", ""),
                          now());
            push("sms_sent", {{"from", body.value("from", "")},
                              {"to", body.value("to", "")},
                              {"text", body.value("body", "")},
                              {"direction", "outbound"},
                              {"message_id", receipt.value("message_id", "")}});
            // This handler is registered on the service directly and is handed no db, so it takes
            // the mutex itself, and only for the queue and the charge.
            std::lock_guard lock(mutex);
            // Queues the reply for deliverReplies. The roles turn round there: the recipient of
            // this text becomes the sender, and own is the number written back to.
            db["sms_replies"].push_back({{"peer", body.value("to", "")}, {"own", body.value("from", "")}});
            charge(db, 2, "sms_outbound", "Text to " + body.value("to", ""));
        }
        return answer;
    });
}

// Sends the queued replies, one inbound message for each accepted text, and leaves the queue
// empty.
void StandInAccount::Impl::deliverReplies() {
    Json replies;
    {
        std::lock_guard lock(mutex);
        // Taking the whole queue in one step means no reply is delivered twice, and a text sent
        // during the loop waits for the next run. The lock ends here because the loop takes it
        // again for the previews.
        replies = std::exchange(db["sms_replies"], Json::array());
    }
    for (const Json& reply : replies) {
        const std::string peer = reply.value("peer", "");
        // A text sent without a recipient has nobody to write back.
        if (peer.empty()) {
            continue;
        }
        const std::string id = randomToken("m-reply");
        Json message = testing::SmsStandIn::message(id, peer, "inbound", "Got it, thanks!", now());
        message["to_phone"] = reply.value("own", "");
        // The message goes into its thread, and the preview into db, before the event is pushed. A
        // client that reacts to sms_received at once then finds both.
        sms->receive(message);
        {
            std::lock_guard lock(mutex);
            db["sms_previews"][id] = {{"sender_phone", peer}, {"body", "Got it, thanks!"}};
        }
        push("sms_received", {{"from", peer},
                              {"to", reply.value("own", "")},
                              {"text", "Got it, thanks!"},
                              {"direction", "inbound"},
                              {"message_id", id}});
    }
}

// Starts a recording if the profile asks for it in this direction: "outbound" reads
// auto_recording_outbound_enabled, and a missing setting counts as off. The two locks are taken
// one after the other and never together, so they set no lock order.
void StandInAccount::Impl::recordIfAutomatic(const std::string& callId, const std::string& direction) {
    {
        std::lock_guard lock(settings->mutex);
        if (!settings->profile.value("auto_recording_" + direction + "_enabled", false)) {
            return;
        }
    }
    {
        std::lock_guard lock(mutex);
        // This runs on a call's own thread, and the client may have hung up meanwhile. Hanging up
        // removes the call from active_calls, so an ended call gets no recording.
        if (!db["active_calls"].contains(callId)) {
            return;
        }
        if (!db["recordings"].is_object()) {
            db["recordings"] = Json::object();
        }
        db["recordings"][callId] = "recording";
    }
    push("recording_started", {{"rtc_call_id", callId}, {"call_id", callId}});
}

// Places an incoming call and returns its id. It throws when no far end is configured, where the
// route for outgoing calls answers 503. The offer is made before the lock is taken, so the mutex
// covers only the bookkeeping and the push.
std::string StandInAccount::Impl::ring(const std::string& from, const std::string& name) {
    if (!options.farEnd) {
        throw std::runtime_error("no far end to place the call");
    }
    std::shared_ptr<CallFarEnd> far = options.farEnd();
    const std::string sdp = far->offer();
    std::lock_guard lock(mutex);
    // The service rings the client's own install: the one that signed in or registered last.
    const std::string deviceId = db.value("client_device", std::string("device-stand-in"));
    const std::string callId = randomToken("call-in");
    calls[callId] = far;
    // This entry carries the state of the ringing call. Reading the offer adds "answering", and an
    // accepted answer sets "answered" and adds "answer_sdp". The entry stays after that, so the
    // hangup route also needs active_calls to tell a ringing call from an answered one.
    db["incoming_calls"][callId] = {{"from", from}, {"name", name}, {"sdp", sdp}, {"answered", false}};
    push("webrtc_offer", {{"call_id", callId},
                          {"sdp", sdp},
                          {"caller_number", from},
                          {"caller_name", name},
                          {"device_id", deviceId},
                          {"ice_servers", Json::array()},
                          {"bridge_id", "bridge-" + callId}});
    return callId;
}

// Calls: the service's far end answers the client's offer; without one the
// call is refused as the service refuses a call it cannot carry.
void StandInAccount::Impl::installCalls() {
    route("GET", "/me/webrtc/ice-servers", [](const RecordedRequest&, Json&) {
        return ok({{"ice_servers", Json::array()}});
    });
    route("POST", "/me/webrtc/calls", [this](const RecordedRequest& r, Json& db) {
        if (!options.farEnd) {
            return refusal(503, "media_unavailable", "Calls are not available right now");
        }
        const Json body = r.json();
        const std::string callId = nextId("call");
        std::shared_ptr<CallFarEnd> far = options.farEnd();
        Json answer = {{"call_id", callId},
                       {"reservation_id", "res-" + callId},
                       {"reserved_credits", 30},
                       {"max_duration_seconds", 1800},
                       {"deadline", isoTime(clockNow() + 1800)},
                       {"sdp_type", "answer"}};
        // The far end must accept the offer before the call is entered anywhere. If it throws,
        // nothing is left behind in calls or active_calls.
        try {
            answer["sdp"] = far->answer(body.value("sdp", ""));
        } catch (const std::exception& e) {
            return refusal(502, "media_failed", e.what());
        }
        calls[callId] = far;
        db["active_calls"][callId] = {{"destination", body.value("destination", "")},
                                      {"started", static_cast<long long>(clockNow())}};
        // A receptionist's test call saves its result under the request's key.
        const std::string requestId = r.header("idempotency-key").value_or("");
        // Without a key there is nothing to file the result under, so the call then runs like any
        // other and leaves no preview.
        if (body.value("destination", "") == "inbound_agent_test" && !requestId.empty()) {
            db["previews"][requestId] = {{"call_id", callId},
                                         {"agent_id", body.value("inbound_agent_id", "")},
                                         {"reservation_id", "res-" + callId},
                                         {"deadline", answer["deadline"]},
                                         {"revision", 1},
                                         {"state", "pending"}};
            // Links the call back to its result, so that hanging up can find the preview and
            // complete it.
            db["active_calls"][callId]["preview"] = requestId;
        }
        // The service's candidates follow its answer on the stream; a phone
        // call then rings and its callee picks up.
        const bool phone = body.value("destination", "").rfind('+', 0) == 0;
        // The thread holds its own shared pointer to the far end. A hangup can erase the call from
        // calls while candidates are still being sent, and the object must outlive that.
        callThreads.emplace_back([this, far, callId, phone] {
            for (const CallFarEnd::Candidate& c : far->candidates()) {
                push("webrtc_ice", {{"call_id", callId},
                                    {"candidate", c.line},
                                    {"sdp_mline_index", c.mline},
                                    {"sdp_mid", nullptr}});
            }
            if (!phone) {
                return;
            }
            for (const char* event : {"call_ringing", "call_connected"}) {
                std::unique_lock lock(tickMutex);
                // Each step waits 800 ms, so the call rings after about 0.8 seconds and connects
                // after about 1.6. Setting stopping cuts the wait short, and the remaining events
                // are not sent.
                if (tickCv.wait_for(lock, std::chrono::milliseconds(800), [this] { return stopping; })) {
                    return;
                }
                // Released before the push so that tickMutex is held only for the wait.
                lock.unlock();
                push(event, {{"call_id", callId}});
            }
            recordIfAutomatic(callId, "outbound");
        });
        return ok(answer);
    });
    route("POST", "/me/webrtc/calls/:id/ice", [this](const RecordedRequest& r, Json&) {
        const auto it = calls.find(segment(r, 4));
        const Json body = r.json();
        // A candidate for an unknown or ended call is dropped and still answered with ok, as is
        // one whose candidate is null or missing.
        if (it != calls.end() && body.value("candidate", Json()).is_string()) {
            const Json& mline = body.value("sdp_mline_index", Json());
            it->second->addCandidate(mline.is_number_unsigned() ? mline.get<unsigned>() : 0u,
                                     jsonMember(body, "candidate").get<std::string>());
        }
        return ok();
    });
    route("POST", "/me/webrtc/calls/:id/hangup", [this](const RecordedRequest& r, Json& db) {
        const std::string callId = segment(r, 4);
        // Erasing both lets go of the far end and tells whether the call was still there. A second
        // hangup finds nothing, so it adds no recents row, charges nothing and answers ok.
        const bool known = calls.erase(callId) > 0;
        // The ended call heads the recents, and the stream says it ended.
        const auto recordEnded = [&](const Json& row, const std::string& startTime) {
            // Newest first. The stored row stays without call_id and start_time, which are added
            // only to the copy that goes out as the event.
            db["recents"].insert(db["recents"].begin(), row);
            Json event = row;
            event["call_id"] = callId;
            event["start_time"] = startTime;
            push("call_ended", event);
        };
        // An incoming call hung up before an answer was taken is its caller's
        // call, not a call since 1970. Hung up by a client that had read its
        // offer to answer it, the answer failed there: a failed call. Hung up
        // unread, it was declined: a missed one.
        const Json& incoming = db["incoming_calls"];
        const Json ringing = incoming.is_object() ? incoming.value(callId, Json()) : Json();
        // Still in calls, not yet active and with an entry in incoming_calls: together these mean
        // it rang and no answer was accepted. An outgoing call fails the test because it is active
        // from the start.
        if (known && !db["active_calls"].contains(callId) && ringing.is_object()) {
            recordEnded({{"call_session_id", "cs-" + callId},
                         {"from_phone", ringing.value("from", "")},
                         {"to_phone", "+14155550100"},
                         {"direction", "inbound"},
                         {"conversation_type", "inbound_call"},
                         {"duration_seconds", 0},
                         {"status", ringing.value("answering", false) ? "failed" : "missed"},
                         {"created_at", now()}},
                        now());
            return ok();
        }
        if (known) {
            const Json call = db["active_calls"].value(callId, Json::object());
            // A call without a start time counts as 0 seconds. The length also sets the charge
            // below, by started minutes: 60 seconds give (60 + 59) / 60 = 1, 61 seconds give 2,
            // and 0 seconds give 0.
            const long long seconds = clockNow() - call.value("started", clockNow());
            db["active_calls"].erase(callId);
            // The test call's result is final once the call is over.
            const std::string preview = call.value("preview", "");
            if (!preview.empty() && db["previews"].contains(preview)) {
                Json& p = db["previews"][preview];
                p["state"] = "completed";
                p["revision"] = 2;
                p["seconds"] = seconds;
            }
            // Only answered incoming calls store a direction, so a missing one means outgoing. For
            // an incoming call "destination" holds the caller's number, which is why the two phone
            // fields swap.
            const bool inbound = call.value("direction", "") == "inbound";
            Json row = {{"call_session_id", "cs-" + callId},
                        {"from_phone", inbound ? call.value("destination", "") : "+14155550100"},
                        {"to_phone", inbound ? "+14155550100" : call.value("destination", "")},
                        {"direction", inbound ? "inbound" : "outbound"},
                        {"conversation_type", inbound ? "inbound_call" : "outbound_call"},
                        {"duration_seconds", seconds},
                        {"status", "completed"},
                        {"created_at", now()}};
            // A started minute is a minute.
            charge(db, 3 * ((seconds + 59) / 60), "outbound_calls",
                   "Call to " + call.value("destination", ""));
            // The start is worked out backwards from the length, as the entry in active_calls is
            // already erased.
            recordEnded(row, isoTime(clockNow() - seconds));
        }
        return ok();
    });
    route("POST", "/me/webrtc/calls/:id/dtmf", [](const RecordedRequest&, Json&) { return ok(); });
    // An incoming call: the offer waits for the client, which answers it;
    // the far end's candidates follow on the stream, then the call connects.
    route("GET", "/me/webrtc/calls/:id/offer", [this](const RecordedRequest& r, Json& db) {
        const std::string callId = segment(r, 4);
        const Json call = db["incoming_calls"].value(callId, Json());
        // An unknown call and an answered one look the same to the client: no offer waits. Until
        // it is answered, the offer can be read repeatedly and stays the same.
        if (!call.is_object() || call.value("answered", false)) {
            return refusal(404, "offer_not_found", "No offer is waiting");
        }
        // Read again only by a client that answers the call.
        db["incoming_calls"][callId]["answering"] = true;
        return ok({{"call_id", callId},
                   {"sdp_type", "offer"},
                   {"sdp", jsonMember(call, "sdp")},
                   {"caller_number", jsonMember(call, "from")},
                   {"reservation_id", "res-" + callId},
                   {"reserved_credits", 30},
                   {"max_duration_seconds", 1800},
                   {"deadline", isoTime(clockNow() + 1800)}});
    });
    route("POST", "/me/webrtc/calls/:id/answer", [this](const RecordedRequest& r, Json& db) {
        const std::string callId = segment(r, 4);
        const auto it = calls.find(callId);
        Json& incoming = db["incoming_calls"];
        // The first test catches a call already hung up, the second an outgoing call, which has an
        // entry in calls but never an offer to answer.
        if (it == calls.end() || !incoming.contains(callId)) {
            return refusal(404, "call_not_found", "Call not found");
        }
        if (incoming[callId].value("answered", false)) {
            return refusal(409, "call_already_answered", "This call was already answered");
        }
        const Json body = r.json();
        if (body.value("sdp_type", "") != "answer" || body.value("sdp", "").empty()) {
            return refusal(400, "invalid_answer", "An answer SDP is required");
        }
        try {
            // The far end takes the answer before any state changes. If it throws, the call still
            // counts as ringing, so the client can try again or hang up.
            it->second->acceptAnswer(jsonMember(body, "sdp").get<std::string>());
        } catch (const std::exception& e) {
            return refusal(502, "media_failed", e.what());
        }
        incoming[callId]["answered"] = true;
        incoming[callId]["answer_sdp"] = jsonMember(body, "sdp");
        // From here on the call counts as connected: hanging up now records it as completed with
        // its length, no longer as missed or failed.
        db["active_calls"][callId] = {{"destination", incoming[callId]["from"]},
                                      {"direction", "inbound"},
                                      {"started", static_cast<long long>(clockNow())}};
        std::shared_ptr<CallFarEnd> far = it->second;
        // No ringing steps here, since the client has already picked up: call_connected follows
        // directly after the candidates, and automatic recording after that.
        callThreads.emplace_back([this, far, callId] {
            for (const CallFarEnd::Candidate& c : far->candidates()) {
                push("webrtc_ice", {{"call_id", callId},
                                    {"candidate", c.line},
                                    {"sdp_mline_index", c.mline},
                                    {"sdp_mid", nullptr}});
            }
            push("call_connected", {{"call_id", callId}});
            recordIfAutomatic(callId, "inbound");
        });
        return ok({{"call_id", callId}, {"status", "answered"}});
    });
    // Asking the AI into a call, or out of it.
    route("POST", "/me/calls/:id/ai/:id", [this](const RecordedRequest& r, Json&) {
        // Both parameters are called :id in the route, so they are told apart by position: in
        // /me/calls/call-1/ai/add segment 3 is the call and segment 5 the action.
        const std::string callId = segment(r, 3);
        // The AI's joining and leaving, and the call's phase that follows.
        if (segment(r, 5) == "add") {
            // The order is mirrored. On joining, the AI is announced before the phase changes; on
            // leaving, the phase changes first. Any action other than "add" counts as leaving.
            push("ai_added_to_call", {{"call_id", callId}, {"ai_call_id", "ai-" + callId}});
            push("call_phase_changed", {{"call_id", callId}, {"phase", "owner+ai"}});
        } else {
            push("call_phase_changed", {{"call_id", callId}, {"phase", "owner"}});
            push("ai_dropped_from_call", {{"call_id", callId}});
        }
        return ok({{"call_id", callId}, {"status", "ok"}});
    });
}

} // namespace velquin::fake
