#pragma once

// What the service hands the media call: ICE servers, its answer to an
// offer and its ICE candidates, read into the engine's own values. Nothing
// here touches the media stack, so the readers can be checked on any input.

#include "core/calling/media_engine.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace velquin {

// The entries of "ice_servers" that name at least one address ("urls", a
// text or a list of texts); other entries and values are skipped.
std::vector<IceServer> iceServersFrom(const Json& list);

// The service's answer to our offer: "sdp" (not empty) with "sdp_type"
// "answer" or absent; none otherwise.
std::optional<SessionDescription> remoteAnswerFrom(const Json& answer);

// A "webrtc_ice" event's candidate; the m-line index only within 0 to 1024.
IceCandidate serverIceCandidateFrom(const Json& event);

// The address as the media stack takes it: "stun://host[:port]" for a STUN
// address, "turn[s]://user:credential@host[:port][?transport=udp|tcp]" with
// the user and credential percent-encoded for a TURN address. None for any
// other scheme, or when the host part is not a plain host (with "@", "/",
// spaces or an unknown query), so the service's text cannot move the
// credentials to another host.
std::optional<QString> stunServerUri(const QString& url);
std::optional<QString> turnServerUri(const QString& url, const QString& username, const QString& credential);

// The SDP with its ICE password masked, for the log.
QString maskIcePassword(QString sdp);

// How a description carries Opus: the section (m-line index) of the first
// audio section in use that lists Opus at 48 kHz, the first such payload
// number in the section's order of preference, and that payload's "a=fmtp"
// parameters in the order written. Parameters whose name or value could not
// be carried as they stand are left out.
struct OpusFormat {
    int mline = 0;
    int payload = 0;
    std::vector<std::pair<QString, QString>> parameters;
    bool operator==(const OpusFormat&) const = default;
};
std::optional<OpusFormat> opusFormatIn(const QString& sdp);

} // namespace velquin
