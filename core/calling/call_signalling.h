#pragma once

// What the service hands the media call: ICE servers, its answer to an
// offer and its ICE candidates, read into the engine's own values. Nothing
// here touches the media stack, so the readers can be checked on any input.

#include "core/calling/media_engine.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>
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

} // namespace velquin
