// Properties of reading what the service hands the media call: any JSON is
// read without a crash; a TURN address keeps the server's host and carries
// exactly the given user and credential; a STUN address carries no user; a
// candidate's m-line index stays in range; an answer is only ever an answer;
// the Opus format read from an answer carries only plain parameter names.
#include "core/calling/call_signalling.h"
#include "core/utils/json.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velquin;

namespace {

void checkServers(const Json& list) {
    for (const IceServer& server : iceServersFrom(list)) {
        for (const QString& url : server.urls) {
            if (const std::optional<QString> stun = stunServerUri(url)) {
                const QUrl parsed(*stun, QUrl::StrictMode);
                if (!parsed.isValid() || parsed.scheme() != QLatin1String("stun") ||
                    !parsed.userInfo().isEmpty() || parsed.host().isEmpty() || !parsed.path().isEmpty()) {
                    abort();
                }
            }
            if (const std::optional<QString> turn = turnServerUri(url, server.username, server.credential)) {
                const QUrl parsed(*turn, QUrl::StrictMode);
                if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.path().isEmpty() ||
                    parsed.userName(QUrl::FullyDecoded) != server.username ||
                    parsed.password(QUrl::FullyDecoded) != server.credential ||
                    !url.contains(parsed.host(QUrl::FullyEncoded), Qt::CaseInsensitive)) {
                    abort();
                }
            }
        }
    }
}

// The sender's caps take the parameters as field names and values: a name
// is always a plain token, a value never splits the parameter list.
void checkOpusFormat(const QString& sdp) {
    const std::optional<OpusFormat> format = opusFormatIn(sdp);
    if (!format) {
        return;
    }
    if (format->payload < 0 || format->payload > 127 || format->mline < 0) {
        abort();
    }
    for (const auto& [name, value] : format->parameters) {
        if (name.isEmpty() || !name.front().isLetter() || name.front().unicode() > 127 ||
            value.contains(QLatin1Char(';')) || value.contains(QLatin1Char(' '))) {
            abort();
        }
        for (const QChar c : name) {
            if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-')) {
                abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json value;
    try {
        value = wire::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    checkServers(value);
    if (value.is_object()) {
        if (const Json* servers = wire::find(value, "ice_servers")) {
            checkServers(*servers);
        }
        if (const std::optional<SessionDescription> answer = remoteAnswerFrom(value)) {
            if (answer->type != QLatin1String("answer") || answer->sdp.isEmpty()) {
                abort();
            }
            if (maskIcePassword(answer->sdp).contains(QLatin1String("a=ice-pwd:")) &&
                !maskIcePassword(answer->sdp).contains(QLatin1String("a=ice-pwd:***"))) {
                abort();
            }
            checkOpusFormat(answer->sdp);
        }
        const IceCandidate candidate = serverIceCandidateFrom(value);
        if (candidate.sdpMLineIndex && (*candidate.sdpMLineIndex < 0 || *candidate.sdpMLineIndex > 1024)) {
            abort();
        }
    }
    return 0;
}
