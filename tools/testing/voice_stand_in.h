#pragma once

// The voice and voicemail routes of the stand-in service, with state: the
// AI model catalogue, the voice-recognition sample, and the voicemail
// greetings. A generate echoes its idempotency key and charges once per key
// (a resend of the same key replays the first answer); the request-status
// route "/me/voicemail/requests/:id" answers from what was generated, and the
// fixed default request from defaultState. Greetings are served by the
// stand-in itself: a short WAV under an ".mp3" name, as the service does.
// It changes the profile of the SettingsStandIn it is given.

#include "tools/fake_service/fake_service.h"
#include "tools/testing/settings_stand_in.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velquin::testing {

class VoiceStandIn {
public:
    using Json = nlohmann::json;
    using Req = fake::RecordedRequest;
    using Resp = fake::ScriptedResponse;

    static constexpr const char* kGreetingPath = "/files/greeting.mp3";
    static constexpr const char* kOwnGreetingPath = "/files/own-greeting.mp3";
    static constexpr const char* kDefaultRequest = "voicemail-default-v1";

    explicit VoiceStandIn(SettingsStandIn& settings) : settings_(settings) {}

    void install(fake::FakeService& service) {
        origin_ = service.origin();
        service.onHandler("GET", "/api/v1/me/ai-models",
                          [](const Req&) { return Resp::json(200, catalogue()); });
        service.onHandler("POST", "/api/v1/me/voicemail/generate",
                          [this](const Req& r) { return generate(r); });
        service.onHandler("GET", "/api/v1/me/voicemail/greeting", [this](const Req&) {
            std::lock_guard lock(settings_.mutex);
            return Resp::json(200, {{"url", settings_.profile.value("voicemail_greeting_url", "")}});
        });
        service.onHandler("GET", "/api/v1/me/voicemail/requests/:id",
                          [this](const Req& r) { return requestState(r); });
        service.onHandler("POST", "/api/v1/me/voicemail/default/recover", [this](const Req& r) {
            Resp answer = Resp::json(200, {{"status", "completed"}});
            answer.headers.push_back({"Idempotency-Key", r.header("idempotency-key").value_or("")});
            setGreeting(false, kGreetingPath);
            return answer;
        });
        service.onHandler("POST", "/api/v1/me/voicemail/upload", [this](const Req& r) {
            if (!carriesWav(r)) {
                return Resp::json(400, {{"code", "invalid_file"}});
            }
            setGreeting(true, kOwnGreetingPath);
            return Resp::json(200, {{"ok", true}});
        });
        service.onHandler("GET", "/api/v1/me/voice-recognition/sample", [this](const Req&) {
            std::lock_guard lock(mutex_);
            return Resp::json(200, {{"url", hasSample_ ? origin_ + kOwnGreetingPath : ""}});
        });
        service.onHandler("POST", "/api/v1/me/voice-recognition/upload", [this](const Req& r) {
            if (!carriesWav(r)) {
                return Resp::json(400, {{"code", "invalid_file"}});
            }
            {
                std::lock_guard lock(mutex_);
                hasSample_ = true;
            }
            // The service marks the account's recognition as trained on its own voice.
            setRecognition(true);
            return Resp::json(200, {{"ok", true}});
        });
        service.onHandler("DELETE", "/api/v1/me/voice-recognition/sample", [this](const Req&) {
            {
                std::lock_guard lock(mutex_);
                hasSample_ = false;
            }
            setRecognition(false);
            return Resp::json(200, {{"ok", true}});
        });
        const std::string wav = toneWav();
        service.on("GET", kGreetingPath, Resp::file(wav, "audio/mpeg"));
        service.on("GET", kOwnGreetingPath, Resp::file(wav, "audio/mpeg"));
    }

    // Generates answer with this status and body until reset (0: normal).
    void failGenerates(int status, Json body = Json::object()) {
        std::lock_guard lock(mutex_);
        failStatus_ = status;
        failBody_ = std::move(body);
    }
    // The state of the default request; empty: it is not known (404).
    void setDefaultState(std::string state) {
        std::lock_guard lock(mutex_);
        defaultState_ = std::move(state);
    }
    // How many greetings were charged, one per key.
    int charges() const {
        std::lock_guard lock(mutex_);
        return int(charged_.size());
    }
    // The idempotency key of every generate, in order.
    std::vector<std::string> generateKeys() const {
        std::lock_guard lock(mutex_);
        return keys_;
    }

    static Json catalogue() {
        const Json voices = {{{"name", "Puck"}, {"display_name", "Puck"}, {"sample", true}},
                             {{"name", "Kore"}, {"display_name", "Kore"}, {"sample", true}},
                             {{"name", "Charon"}, {"display_name", "Charon"}, {"sample", true}}};
        return {{"service", "ai_live"},
                {"selected", "gemini-live"},
                {"options",
                 {{{"model", "gemini-live"},
                   {"display_name", "Gemini Live"},
                   {"provider", "gemini"},
                   {"default", true},
                   {"default_voice", "Kore"},
                   {"hold_credits_per_minute", 2},
                   {"voices", voices}},
                  {{"model", "gpt-live"},
                   {"display_name", "GPT Live"},
                   {"provider", "openai"},
                   {"voices", {{{"name", "alloy"}, {"display_name", "Alloy"}}, {{"name", "echo"}}}}}}}};
    }

    // One second of a 440 Hz tone, mono 16 kHz 16-bit.
    static std::string toneWav() {
        constexpr int rate = 16000;
        std::string data;
        for (int i = 0; i < rate; ++i) {
            const auto sample = int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
            data.push_back(char(sample & 0xff));
            data.push_back(char((sample >> 8) & 0xff));
        }
        auto u32 = [](uint32_t v) {
            return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
        };
        auto u16 = [](uint16_t v) { return std::string{char(v & 0xff), char(v >> 8)}; };
        return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
               u32(rate * 2) + u16(2) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
    }

private:
    static bool carriesWav(const Req& r) {
        // The recorded body of a form is a summary of its parts.
        return r.body.find("\"name\":\"file\"") != std::string::npos &&
               r.body.find("RIFF") != std::string::npos;
    }

    void setRecognition(bool custom) {
        std::lock_guard lock(settings_.mutex);
        settings_.profile["custom_voice_recognition"] = custom;
    }

    void setGreeting(bool custom, const char* path) {
        std::lock_guard lock(settings_.mutex);
        settings_.profile["custom_voicemail"] = custom;
        settings_.profile["voicemail_greeting_url"] = origin_ + path;
    }

    Resp generate(const Req& r) {
        const std::string key = r.header("idempotency-key").value_or("");
        {
            std::lock_guard lock(mutex_);
            keys_.push_back(key);
            if (failStatus_ != 0) {
                return Resp::json(failStatus_, failBody_);
            }
            charged_.insert({key, int(charged_.size()) + 1});
        }
        setGreeting(false, kGreetingPath);
        Resp answer = Resp::json(200, {{"status", "generated"}, {"url", origin_ + kGreetingPath}});
        answer.headers.push_back({"Idempotency-Key", key});
        return answer;
    }

    Resp requestState(const Req& r) {
        const std::string id = r.path.substr(r.path.rfind('/') + 1);
        std::lock_guard lock(mutex_);
        if (id == kDefaultRequest && !defaultState_.empty()) {
            return Resp::json(200, {{"request_id", id}, {"state", defaultState_}});
        }
        if (id != kDefaultRequest && charged_.count(id) != 0) {
            return Resp::json(200, {{"request_id", id}, {"state", "completed"}});
        }
        return Resp::json(404, {{"code", "greeting_request_not_found"}});
    }

    SettingsStandIn& settings_;
    std::string origin_;
    mutable std::mutex mutex_;
    std::map<std::string, int> charged_;
    std::vector<std::string> keys_;
    int failStatus_ = 0;
    Json failBody_ = Json::object();
    std::string defaultState_;
    bool hasSample_ = false;
};

} // namespace velquin::testing
