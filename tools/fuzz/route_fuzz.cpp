// Locations as the router resolves them: the session redirects, the route
// table's matching and the routes' own redirects, and the extra codec.
//
// Input: one byte of session state, then the location (or, with the codec
// bit set, a JSON extra).
#include "core/router/route_extra_codec.h"
#include "core/router/route_redirect.h"
#include "core/router/route_resolution.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velquin;

namespace {

std::optional<bool> signedInOf(uint8_t bits) {
    switch (bits % 3) {
    case 1:
        return false;
    case 2:
        return true;
    default:
        return std::nullopt;
    }
}

std::optional<PostAuthDestination> pendingOf(uint8_t bits) {
    switch (bits % 6) {
    case 1:
        return PostAuthDestination::login;
    case 2:
        return PostAuthDestination::deviceManagement;
    case 3:
        return PostAuthDestination::legalConsent;
    case 4:
        return PostAuthDestination::firstRun;
    case 5:
        return PostAuthDestination::home;
    default:
        return std::nullopt;
    }
}

void resolve(const QString& location, const RouteResolutionContext& context) {
    const RouteEntry entry = resolveRouteLocation(location, QVariant(), context);
    if (entry.isError) {
        return;
    }
    if (!entry.match || entry.match->chain.empty() || entry.state.matchedPattern != entry.match->pattern()) {
        abort();
    }
    // Signed out, only the public routes are ever reached.
    if (context.signedIn == std::optional<bool>(false) && !isPublicRoute(entry.state.matchedPattern)) {
        abort();
    }
}

void roundTripExtra(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (document.isNull()) {
        return;
    }
    const QVariant value = document.toVariant();
    RouteExtraCodec codec;
    // A stored route's extra read back without its object (a forged reference).
    (void)codec.decode(value);
    const QVariant encoded = codec.encode(value);
    const QVariant decoded = codec.decode(encoded);
    if (RouteExtraCodec::isPlainJson(value) && decoded != value) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t state = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (state & 0x80) {
        roundTripExtra(rest);
        return 0;
    }
    const RouteResolutionContext context{pendingOf(state >> 2), signedInOf(state), 1280};
    resolve(QString::fromUtf8(rest), context);
    return 0;
}
