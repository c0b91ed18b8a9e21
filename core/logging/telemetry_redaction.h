#pragma once

#include "core/logging/telemetry_auth.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace velquin {

// Scheme, host, port and path of a URI reference; query, fragment and user
// information never survive. None when the value is empty or no URI.
std::optional<QString> redactTelemetryUrl(const QString& value);

// Addresses, e-mail addresses, three-part tokens, bearer values and
// credential assignments replaced by markers.
QString redactTelemetryText(const QString& text);

// Every text in a JSON value passed through redactTelemetryText, and every
// scalar under a credential-like key (password, token, secret, ...) replaced.
Json redactTelemetryJson(const Json& value);
bool isCredentialKey(const QString& key);

// Crash events (events as crash-reporting JSON documents).
inline constexpr const char* kTagAuthEpoch = "velquin.telemetry_auth_epoch";
inline constexpr const char* kTagCaptureUser = "velquin.telemetry_capture_user";

bool isAnonymousCrashEvent(const Json& event);
Json sanitizeAnonymousSentryEvent(const Json& event);
Json bindSentryEventToAuthenticatedSession(const Json& event, const TelemetryAuthSnapshot& snapshot);
std::optional<TelemetryAuthSnapshot> sentryEventCaptureSnapshot(const Json& event);

// The breadcrumb list of an event, whichever of the two list forms it uses.
Json eventBreadcrumbList(const Json& event);

} // namespace velquin
