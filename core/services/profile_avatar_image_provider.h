#pragma once

#include "core/utils/cancel_token.h"

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

class ContactAvatar;

// Where a profile picture comes from: a packaged image (a resource path under
// ":/assets/") or an http or https address.
struct ProfileAvatarSource {
    enum class Kind { asset, network };
    Kind kind = Kind::network;
    QString location;
    bool operator==(const ProfileAvatarSource& other) const = default;
};

// The source of a profile picture's address, or nothing: for the empty text;
// for "asset://" followed by a path outside the packaged assets (or one that
// climbs out of them); and for every address that is not http or https
// (file:, qrc:, data: and the like never load, the avatar shows initials).
std::optional<ProfileAvatarSource> profileAvatarImageProvider(const QString& address);

// Loads and decodes profile pictures through the HTTP client, keeping the
// decoded images by address. Its client carries none of the service's
// headers: a picture's host is not the service and never sees the session.
class ProfileAvatarLoader {
public:
    static ProfileAvatarLoader& instance();

    // The decoded image; a null image when the load fails, is cancelled or
    // does not decode.
    QCoro::Task<QImage> load(ProfileAvatarSource source, CancelTokenPtr cancel);
    std::optional<QImage> cached(const QString& location) const;
    void clearCache();

    // Answers larger than this are refused (a picture is small).
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
};

// Shows the picture at address on the avatar once it has loaded; until then,
// and when the address is refused or the load fails, the avatar shows its
// initials. A later call replaces the earlier one; the load is cancelled
// when the avatar is destroyed.
void showProfileAvatar(ContactAvatar* avatar, const QString& address);

} // namespace velquin
