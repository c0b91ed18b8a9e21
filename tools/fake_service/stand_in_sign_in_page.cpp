// The browser sign-in page of the account's tool servers and of its
// calendar and notes providers (Google, Microsoft, Notion), served at the
// stand-in's own address: the name with "Allow" and "Deny" for one issued
// state. Allow gives the one-time code the client completes the sign-in
// with, through the app's return link or typed in; Deny spends the state, so
// the server keeps needing its sign-in and the provider stays disconnected.

#include "tools/fake_service/stand_in_account_impl.h"

#include <openssl/rand.h>

#include <map>
#include <optional>
#include <stdexcept>

namespace velquin::fake {

namespace {

constexpr const char* kPagePath = "/oauth/authorize";
// The client's return link: its deep-link scheme (the build's default) and
// the return page, whose fragment carries the code and the state.
constexpr const char* kReturnLink = "velquin://app/settings/integration-return.html";
// The calendar and notes providers by the names their states are kept under.
const std::map<std::string, std::string> kProviderBrands = {
    {"google", "Google"}, {"outlook", "Microsoft"}, {"notion", "Notion"}};

std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string formDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// One field of an "application/x-www-form-urlencoded" body ("" when absent).
std::string formField(const std::string& body, const std::string& name) {
    size_t at = 0;
    while (at <= body.size()) {
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (formDecode(pair.substr(0, eq)) == name) {
            return eq == std::string::npos ? std::string() : formDecode(pair.substr(eq + 1));
        }
        at = end + 1;
    }
    return {};
}

// Sixteen characters of the base32 alphabet, as the client's code field takes them.
std::string oneTimeCode() {
    unsigned char raw[10];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        throw std::runtime_error("no random bytes");
    }
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char byte : raw) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out += alphabet[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    return out;
}

ScriptedResponse page(int status, const std::string& title, const std::string& body) {
    ScriptedResponse answer;
    answer.status = status;
    answer.contentType = "text/html; charset=utf-8";
    answer.body = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                  "<title>" +
                  title +
                  "</title><style>"
                  "body{font-family:system-ui,sans-serif;margin:0;background:#f4f5f7;color:#1b1d21}"
                  "main{max-width:26rem;margin:4rem auto;padding:2rem;background:#fff;border-radius:12px}"
                  "h1{font-size:1.4rem;margin:0 0 1rem}p{line-height:1.5}"
                  "button,a.button{font:inherit;padding:.6rem 1.4rem;border-radius:8px;margin-right:.5rem;"
                  "border:1px solid #2f5bd3;cursor:pointer;text-decoration:none;display:inline-block}"
                  ".allow,a.button{background:#2f5bd3;color:#fff}.deny{background:#fff;color:#2f5bd3}"
                  "code{font-size:1.3rem;letter-spacing:.1em}"
                  "</style></head><body><main>" +
                  body + "</main></body></html>\n";
    // Nothing runs on the page, nothing frames it, and it is never kept.
    answer.headers = {{"Content-Security-Policy",
                       "default-src 'none'; style-src 'unsafe-inline'; "
                       "form-action 'self'; frame-ancestors 'none'; base-uri 'none'"},
                      {"X-Frame-Options", "DENY"},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Referrer-Policy", "no-referrer"},
                      {"Cache-Control", "no-store"}};
    return answer;
}

ScriptedResponse notValid() {
    return page(400, "Sign-in link not valid",
                "<h1>This sign-in link is not valid</h1><p>It was already used or never issued. Start the "
                "sign-in again from Velquin.</p>");
}

} // namespace

std::string StandInAccount::Impl::signInAddress(const std::string& state) const {
    return origin + kPagePath + "?state=" + state;
}

void StandInAccount::Impl::installSignInPage() {
    // The name of what a state signs in (a tool server, or a calendar and
    // notes provider), while its page has not been answered.
    const auto subjectOf = [this](const std::string& state) -> std::optional<std::string> {
        const auto owner = integrations->stateOwners.find(state);
        if (state.empty() || owner == integrations->stateOwners.end() ||
            integrations->issuedCodes.count(state)) {
            return std::nullopt;
        }
        const std::string& who = owner->second;
        if (who.rfind("mcp:", 0) != 0) {
            const auto brand = kProviderBrands.find(who);
            return brand == kProviderBrands.end() ? std::nullopt : std::optional<std::string>(brand->second);
        }
        const Json* server = findBy(integrations->mcpServers, "ServerId", who.substr(4));
        if (!server) {
            return std::nullopt;
        }
        const std::string name = server->value("Name", "");
        return name.empty() ? server->value("URL", "") : name;
    };
    service.onHandler("GET", kPagePath, [this, subjectOf](const RecordedRequest& r) {
        const std::string state = r.queryValue("state").value_or("");
        std::scoped_lock lock(mutex, integrations->mutex);
        const std::optional<std::string> subject = subjectOf(state);
        if (!subject) {
            return notValid();
        }
        const std::string name = escapeHtml(*subject);
        const std::string email = escapeHtml(db["profile"].value("email", ""));
        return page(200, "Sign in to " + name,
                    "<h1>Sign in to " + name + "</h1><p>Velquin asks to use " + name + " for " + email +
                        ".</p><form method=\"post\" action=\"" + kPagePath +
                        "\"><input type=\"hidden\" name=\"state\" value=\"" + escapeHtml(state) +
                        "\"><button class=\"allow\" type=\"submit\" name=\"decision\" value=\"allow\">Allow"
                        "</button><button class=\"deny\" type=\"submit\" name=\"decision\" value=\"deny\">"
                        "Deny</button></form>");
    });
    service.onHandler("POST", kPagePath, [this, subjectOf](const RecordedRequest& r) {
        const std::string state = formField(r.body, "state");
        const std::string decision = formField(r.body, "decision");
        std::scoped_lock lock(mutex, integrations->mutex);
        const std::optional<std::string> subject = subjectOf(state);
        if (!subject || (decision != "allow" && decision != "deny")) {
            return notValid();
        }
        const std::string name = escapeHtml(*subject);
        if (decision == "deny") {
            integrations->stateOwners.erase(state);
            return page(200, "Sign-in refused",
                        "<h1>Sign-in refused</h1><p>Velquin was not given access to " + name +
                            ". You can close this page.</p>");
        }
        const std::string code = oneTimeCode();
        integrations->issuedCodes[state] = code;
        const std::string link = std::string(kReturnLink) + "#code=" + code + "&state=" + state;
        return page(200, "Signed in to " + name,
                    "<h1>Signed in to " + name +
                        "</h1><p>Go back to Velquin to finish.</p><p><a class=\"button\" "
                        "href=\"" +
                        escapeHtml(link) +
                        "\">Open Velquin</a></p><p>If Velquin is still waiting, enter this code there:</p>"
                        "<p><code>" +
                        code + "</code></p>");
    });
}

} // namespace velquin::fake
