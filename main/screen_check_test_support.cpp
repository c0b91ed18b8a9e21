#include "main/screen_check_test_support.h"

#include "core/models/server_contact.h"
#include "features/auth/device_challenge_args.h"
#include "tools/testing/voice_stand_in.h"

#include <QCoreApplication>

#include <fstream>

namespace velquin::testing {

namespace {

using fake::ScriptedResponse;
using Json = nlohmann::json;

struct Answer {
    std::string method;
    std::string path;
    ScriptedResponse response;
};

// The stand-in's page scripts, and short answers for the rest.
std::vector<Answer> accountAnswers(const std::string& sourceDir) {
    std::vector<Answer> out;
    for (const char* file : {"actions", "contacts", "jobs", "plans", "receptionist", "tool_server"}) {
        std::ifstream in(sourceDir + "/tools/fake_service/" + file + "_routes.json");
        const Json routes = Json::parse(in, nullptr, false);
        if (!routes.is_array())
            throw std::runtime_error(std::string("no page script ") + file);
        for (const Json& r : routes) {
            const std::string path = r.at("path");
            if (path == "/api/v1/me/profile" || path.rfind("/api/v1/auth/", 0) == 0)
                continue;
            out.push_back({r.value("method", "GET"), path,
                           ScriptedResponse::json(r.value("status", 200), r.value("body", Json()))});
        }
    }
    const std::pair<const char*, Json> lists[] = {
        {"/me/job-templates", {{"templates", Json::array()}}},
        {"/me/history", {{"items", Json::array()}}},
        {"/me/call-history", {{"items", Json::array()}}},
        {"/me/ai-numbers", {{"numbers", Json::array()}}},
        {"/me/daily-code", {{"has_secret", true}, {"daily_code", "012345"}}},
        {"/me/billing/wallet", {{"available_credits", 10}, {"revision", 1}}},
        {"/me/ai-models", VoiceStandIn::catalogue()},
        {"/me/sms", {{"conversations", Json::array()}}},
        {"/me/reminders", {{"reminders", Json::array()}}},
        {"/me/numbers/countries", {{"countries", {{{"code", "US"}, {"requires_documents", false}}}}}},
        {"/me/events/search", {{"items", Json::array()}}},
        {"/me/actions/search", {{"items", Json::array()}}},
        {"/me/devices", {{"devices", Json::array()}}},
        {"/me/conversations", {{"items", Json::array()}}},
        {"/me/chats", {{"chats", Json::array()}}},
        {"/me/calendars", {{"calendars", Json::array()}}},
        {"/auth/identities", {{"email_change_available", false}}},
        {"/auth/passkeys", {{"passkeys", Json::array()}}},
        {"/auth/mfa/status", {{"totp_enabled", false}}},
        {"/auth/oauth-grants", {{"grants", Json::array()}}},
        {"/auth/api-keys", {{"keys", Json::array()}}},
        {"/auth/account/deletion-status",
         {{"scheduled_for", "2027-01-01T00:00:00Z"}, {"requested_at", "2026-12-01"}}},
        {"/me/purchases/stripe/payment-methods", {{"methods", Json::array()}}},
        {"/me/purchases/stripe/invoices", {{"invoices", Json::array()}}},
    };
    for (const auto& [path, body] : lists)
        out.push_back({"GET", std::string("/api/v1") + path, ScriptedResponse::json(200, body)});
    out.push_back({"GET", "/api/v1/me/workflows/readiness",
                   ScriptedResponse::json(200, {{"user_id", "u1"},
                                                {"checked_at", "2026-01-15T10:00:00Z"},
                                                {"available_credits", 10},
                                                {"reserved_credits", 0},
                                                {"did_capacity", 1},
                                                {"numbers", Json::array()}})});
    return out;
}

// What keeps the frame signed in, whatever the state.
bool signInRead(const std::string& path) {
    return path == "/api/v1/me/profile" || path.rfind("/api/v1/auth/signin", 0) == 0 ||
           path.rfind("/api/v1/auth/refresh", 0) == 0;
}

ScriptedResponse notFound() {
    return ScriptedResponse::json(404, {{"error", "Not found"}, {"code", "not_found"}});
}

} // namespace

const char* screenStateName(ScreenState state) {
    switch (state) {
    case ScreenState::loaded:
        return "loaded";
    case ScreenState::empty:
        return "empty";
    case ScreenState::loading:
        return "loading";
    case ScreenState::failed:
        return "failed";
    case ScreenState::timedOut:
        return "timed_out";
    }
    return "?";
}

std::string checkoutDir() {
    const QString given = qEnvironmentVariable("VELQUIN_SOURCE_DIR");
    return (given.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../../..") : given)
        .toStdString();
}

Json emptied(const Json& body) {
    if (body.is_array())
        return Json::array();
    if (!body.is_object())
        return body;
    Json out = body;
    for (auto& [key, value] : out.items()) {
        if (value.is_array())
            value = Json::array();
        else if (value.is_object())
            value = emptied(value);
    }
    return out;
}

void serveStandInAccount(fake::FakeService& service, const std::string& sourceDir, QStringList* unanswered) {
    for (Answer& a : accountAnswers(sourceDir))
        service.on(a.method, a.path, std::move(a.response));
    service.onUnmatched([unanswered](const fake::RecordedRequest& r) {
        if (unanswered)
            *unanswered << QString::fromStdString(r.method + " " + r.path);
        return notFound();
    });
}

namespace {

void collectTexts(const Json& body, QSet<QString>& out) {
    if (body.is_string()) {
        out.insert(QString::fromStdString(body.get<std::string>()).trimmed());
    } else if (body.is_structured()) {
        for (const Json& v : body)
            collectTexts(v, out);
    }
}

} // namespace

ScreenCheckAccount::ScreenCheckAccount(fake::FakeService& service, const std::string& sourceDir) {
    texts_ << QStringLiteral("Ada Lovelace") << QStringLiteral("ada@example.com");
    for (Answer& a : accountAnswers(sourceDir)) {
        collectTexts(Json::parse(a.response.body, nullptr, false), texts_);
        service.onHandler(a.method, a.path,
                          [this, loaded = std::move(a.response)](const fake::RecordedRequest& r) {
                              return answer(loaded, r);
                          });
    }
    service.onUnmatched([this](const fake::RecordedRequest& r) {
        {
            std::lock_guard lock(mutex_);
            unanswered_ << QString::fromStdString(r.method + " " + r.path);
        }
        return answer(notFound(), r);
    });
}

QStringList ScreenCheckAccount::unanswered() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}

ScriptedResponse ScreenCheckAccount::answer(const ScriptedResponse& loaded,
                                            const fake::RecordedRequest& request) {
    if (signInRead(request.path))
        return loaded;
    switch (state_.load()) {
    case ScreenState::loaded:
        return loaded;
    case ScreenState::empty: {
        if (request.method != "GET" || loaded.status >= 300)
            return loaded;
        const Json body = Json::parse(loaded.body, nullptr, false);
        return body.is_discarded() ? loaded : ScriptedResponse::json(loaded.status, emptied(body));
    }
    case ScreenState::loading:
    case ScreenState::timedOut: {
        ScriptedResponse held = loaded;
        held.stall = true;
        ++held_;
        return held;
    }
    case ScreenState::failed:
        return ScriptedResponse::json(500, {{"error", "Internal server error"}, {"code", "internal_error"}});
    }
    return loaded;
}

const QStringList& routesWithoutAPage() {
    // Two only redirect; the call marker leaves the page below it in view
    // while the call window, a window of its own, shows the call.
    static const QStringList rows = {QStringLiteral("/permissions"), QStringLiteral("/mcp-servers"),
                                     QStringLiteral("/call")};
    return rows;
}

const std::vector<CheckRoute>& checkRoutes() {
    using Open = CheckRoute::Open;
    auto text = [](const char* t) { return [t] { return QVariant(QString::fromLatin1(t)); }; };
    static const std::vector<CheckRoute> rows = {
        {QStringLiteral("/splash"), QStringLiteral("/splash"), Open::signedOut},
        {QStringLiteral("/login"), QStringLiteral("/login"), Open::signedOut},
        {QStringLiteral("/signup"), QStringLiteral("/signup"), Open::signedOut},
        {QStringLiteral("/verify"), QStringLiteral("/verify"), Open::signedOut, text("ada@example.com")},
        {QStringLiteral("/forgot-password"), QStringLiteral("/forgot-password"), Open::signedOut},
        {QStringLiteral("/reset-password"), QStringLiteral("/reset-password"), Open::signedOut,
         text("ada@example.com")},
        {QStringLiteral("/device-challenge"), QStringLiteral("/device-challenge"), Open::signedOut,
         [] {
             DeviceChallengeArgs args;
             args.challenge.challengeToken = QStringLiteral("challenge-1");
             args.challenge.userId = QStringLiteral("u1");
             args.challenge.emailHint = QStringLiteral("a***@example.com");
             args.challenge.deviceLimit = 2;
             args.challenge.activeCount = 2;
             args.email = QStringLiteral("ada@example.com");
             return QVariant::fromValue(args);
         }},
        {QStringLiteral("/mfa-verify"), QStringLiteral("/mfa-verify"), Open::signedOut,
         [] {
             return QVariant(QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("mfa-1")},
                                         {QStringLiteral("has_passkey"), false}});
         }},
        {QStringLiteral("/onboarding/outcomes"), QStringLiteral("/onboarding/outcomes?edit=1"), Open::push},
        {QStringLiteral("/onboarding/start"), QStringLiteral("/onboarding/start?capability=ai_receptionist"),
         Open::push},
        {QStringLiteral("/onboarding/notifications"), QStringLiteral("/onboarding/notifications"),
         Open::push},
        {QStringLiteral("/onboarding/voicemail"), QStringLiteral("/onboarding/voicemail"), Open::push},
        {QStringLiteral("/onboarding/voice-recognition"), QStringLiteral("/onboarding/voice-recognition"),
         Open::push},
        {QStringLiteral("/legal/consent"), QStringLiteral("/legal/consent"), Open::push},
        {QStringLiteral("/legal/recording-responsibility"), QStringLiteral("/legal/recording-responsibility"),
         Open::push},
        {QStringLiteral("/legal/job-calling"), QStringLiteral("/legal/job-calling"), Open::push},
        {QStringLiteral("/legal/biometric-consent"), QStringLiteral("/legal/biometric-consent"), Open::push},
        {QStringLiteral("/legal/data-export"), QStringLiteral("/legal/data-export"), Open::push},
        {QStringLiteral("/legal/manage-consents"), QStringLiteral("/legal/manage-consents"), Open::push},
        {QStringLiteral("/settings/blocked-numbers"), QStringLiteral("/settings/blocked-numbers"),
         Open::push},
        {QStringLiteral("/settings"), QStringLiteral("/settings"), Open::push},
        {QStringLiteral("/account-deletion"), QStringLiteral("/account-deletion"), Open::push},
        {QStringLiteral("/settings/mfa"), QStringLiteral("/settings/mfa"), Open::push},
        {QStringLiteral("/settings/mfa/setup"), QStringLiteral("/settings/mfa/setup"), Open::push},
        {QStringLiteral("/settings/reminders"), QStringLiteral("/settings/reminders"), Open::push},
        {QStringLiteral("/settings/voicemail"), QStringLiteral("/settings/voicemail"), Open::push},
        {QStringLiteral("/settings/voice-recognition"), QStringLiteral("/settings/voice-recognition"),
         Open::push},
        {QStringLiteral("/settings/recording"), QStringLiteral("/settings/recording"), Open::push},
        {QStringLiteral("/settings/ai-voice"), QStringLiteral("/settings/ai-voice"), Open::push},
        {QStringLiteral("/settings/assistant-tools"), QStringLiteral("/settings/assistant-tools"),
         Open::push},
        {QStringLiteral("/connected-tools"), QStringLiteral("/connected-tools"), Open::push},
        {QStringLiteral("/settings/integrations"), QStringLiteral("/settings/integrations"), Open::push},
        {QStringLiteral("/settings/calendars"), QStringLiteral("/settings/calendars"), Open::push},
        {QStringLiteral("/settings/outlook-calendars"), QStringLiteral("/settings/outlook-calendars"),
         Open::push},
        {QStringLiteral("/settings/change-password"), QStringLiteral("/settings/change-password"),
         Open::push},
        {QStringLiteral("/settings/change-email"), QStringLiteral("/settings/change-email"), Open::push},
        {QStringLiteral("/settings/confirm-email-change"), QStringLiteral("/settings/confirm-email-change"),
         Open::push},
        {QStringLiteral("/settings/passkeys"), QStringLiteral("/settings/passkeys"), Open::push},
        {QStringLiteral("/settings/devices"), QStringLiteral("/settings/devices"), Open::push},
        {QStringLiteral("/settings/developer"), QStringLiteral("/settings/developer"), Open::push},
        {QStringLiteral("/settings/developer/new-key"), QStringLiteral("/settings/developer/new-key"),
         Open::push},
        {QStringLiteral("/settings/security"), QStringLiteral("/settings/security"), Open::push},
        {QStringLiteral("/settings/security/activity"), QStringLiteral("/settings/security/activity"),
         Open::push},
        {QStringLiteral("/settings/billing"), QStringLiteral("/settings/billing"), Open::push},
        {QStringLiteral("/settings/plan-change"), QStringLiteral("/settings/plan-change"), Open::push},
        {QStringLiteral("/settings/restore"), QStringLiteral("/settings/restore"), Open::push},
        {QStringLiteral("/inbound-agents"), QStringLiteral("/inbound-agents"), Open::push},
        {QStringLiteral("/inbound-agents/recording-optouts"),
         QStringLiteral("/inbound-agents/recording-optouts"), Open::push},
        {QStringLiteral("/inbound-agents/:id"), QStringLiteral("/inbound-agents/a1"), Open::push},
        {QStringLiteral("/inbound-agent-templates"), QStringLiteral("/inbound-agent-templates"), Open::push},
        {QStringLiteral("/mcp-marketplace"), QStringLiteral("/mcp-marketplace"), Open::push},
        {QStringLiteral("/settings/notifications"), QStringLiteral("/settings/notifications"), Open::push},
        {QStringLiteral("/settings/device-notifications"), QStringLiteral("/settings/device-notifications"),
         Open::push},
        {QStringLiteral("/settings/language"), QStringLiteral("/settings/language"), Open::push},
        {QStringLiteral("/settings/about"), QStringLiteral("/settings/about"), Open::push},
        {QStringLiteral("/settings/about/licenses"), QStringLiteral("/settings/about/licenses"), Open::push},
        {QStringLiteral("/profile/select-number"), QStringLiteral("/profile/select-number"), Open::push},
        {QStringLiteral("/profile/select-number/requirements/:country"),
         QStringLiteral("/profile/select-number/requirements/US"), Open::push},
        {QStringLiteral("/contacts/add"), QStringLiteral("/contacts/add"), Open::push},
        {QStringLiteral("/contacts/edit"), QStringLiteral("/contacts/edit"), Open::push,
         [] {
             ServerContact contact;
             contact.contactId = QStringLiteral("c1");
             contact.displayName = QStringLiteral("Grace Hopper");
             contact.phoneNumbers.push_back(ContactPhoneNumber{QStringLiteral("+15550100123")});
             return QVariant::fromValue(contact);
         }},
        {QStringLiteral("/jobs"), QStringLiteral("/jobs"), Open::push},
        {QStringLiteral("/job/create"), QStringLiteral("/job/create"), Open::push},
        {QStringLiteral("/job/:id"), QStringLiteral("/job/job-multi"), Open::push, {}, true},
        {QStringLiteral("/job-templates"), QStringLiteral("/job-templates"), Open::push},
        {QStringLiteral("/job-templates/new"), QStringLiteral("/job-templates/new"), Open::push},
        {QStringLiteral("/job-templates/edit/:id"), QStringLiteral("/job-templates/edit/t1"), Open::push},
        {QStringLiteral("/sms/:phone"), QStringLiteral("/sms/%2B15550100123"), Open::push, {}, true},
        {QStringLiteral("/conversation/:id"), QStringLiteral("/conversation/conv-1"), Open::push},
        {QStringLiteral("/actions/edit-categories"), QStringLiteral("/actions/edit-categories"), Open::push},
        {QStringLiteral("/device-management"), QStringLiteral("/device-management"), Open::push},
        {QStringLiteral("/chat"), QStringLiteral("/chat"), Open::push},
        {QStringLiteral("/build"), QStringLiteral("/build"), Open::go},
        {QStringLiteral("/build/:capability"), QStringLiteral("/build/sms"), Open::go},
        {QStringLiteral("/dashboard"), QStringLiteral("/dashboard"), Open::go, {}, true},
        {QStringLiteral("/actions"), QStringLiteral("/actions"), Open::go, {}, true},
        {QStringLiteral("/phone"), QStringLiteral("/phone"), Open::go, {}, true},
        {QStringLiteral("/profile"), QStringLiteral("/profile?tab=1"), Open::go, {}, true},
        {QStringLiteral("/calendar"), QStringLiteral("/calendar"), Open::go},
    };
    return rows;
}

} // namespace velquin::testing
