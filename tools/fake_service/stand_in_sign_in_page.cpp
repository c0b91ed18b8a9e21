// The sign-in page's answers: plain HTML with nothing that runs, every
// name and state written as text.
#include "tools/fake_service/stand_in_sign_in_page.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace velquin::fake {

namespace {

// The client's return link: its deep-link scheme (the build's default) and
// the return page, whose fragment carries the code and the state.
constexpr const char* kReturnLink = "velquin://app/settings/integration-return.html";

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

} // namespace

ScriptedResponse signInNotValid() {
    return page(400, "Sign-in link not valid",
                "<h1>This sign-in link is not valid</h1><p>It was already used or never issued. Start the "
                "sign-in again from Velquin.</p>");
}

ScriptedResponse signInPrompt(const std::string& subject, const std::string& account,
                              const std::string& state) {
    const std::string name = escapeHtml(subject);
    return page(200, "Sign in to " + name,
                "<h1>Sign in to " + name + "</h1><p>Velquin asks to use " + name + " for " +
                    escapeHtml(account) + ".</p><form method=\"post\" action=\"" + kSignInPagePath +
                    "\"><input type=\"hidden\" name=\"state\" value=\"" + escapeHtml(state) +
                    "\"><button class=\"allow\" type=\"submit\" name=\"decision\" value=\"allow\">Allow"
                    "</button><button class=\"deny\" type=\"submit\" name=\"decision\" value=\"deny\">"
                    "Deny</button></form>");
}

ScriptedResponse signInRefused(const std::string& subject) {
    return page(200, "Sign-in refused",
                "<h1>Sign-in refused</h1><p>Velquin was not given access to " + escapeHtml(subject) +
                    ". You can close this page.</p>");
}

ScriptedResponse signInAllowed(const std::string& subject, const std::string& code,
                               const std::string& state) {
    const std::string name = escapeHtml(subject);
    const std::string link = std::string(kReturnLink) + "#code=" + code + "&state=" + state;
    return page(200, "Signed in to " + name,
                "<h1>Signed in to " + name +
                    "</h1><p>Go back to Velquin to finish.</p><p><a class=\"button\" "
                    "href=\"" +
                    escapeHtml(link) +
                    "\">Open Velquin</a></p><p>If Velquin is still waiting, enter this code there:</p>"
                    "<p><code>" +
                    escapeHtml(code) + "</code></p>");
}

std::string signInFormField(const std::string& body, const std::string& name) {
    return formField(body, name);
}

std::string signInCode() {
    return oneTimeCode();
}

} // namespace velquin::fake
