/*
 * Turns the address of a profile picture into a checked source, loads and decodes it, and puts it
 * on an avatar. showProfileAvatar() has the address checked, then looks in the cache of decoded
 * images, and starts an asynchronous load only on a miss. That load runs in the TaskScope of an
 * AvatarBinding, a child of the avatar, which ties it to the widget's life. Cache and HTTP client
 * are shared through one LoaderState that has no lock, so callers must stay on one thread.
 */
#include "core/services/profile_avatar_image_provider.h"

#include "core/api/http_client.h"
#include "core/utils/task_scope.h"
#include "core/widgets/contact_avatar.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

namespace velquin {

namespace {

const QString kAssetScheme = QStringLiteral("asset://");
const QString kAssetFolder = QStringLiteral("assets/");
constexpr int kCacheKilobytes = 16 * 1024;
constexpr int kDecodeLimitMegabytes = 64;

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A static setting of QImageReader, so it holds for the whole process. It bounds the decoded
    // size, not the file size: 8000 by 8000 pixels at 4 bytes each need about 244 MB and give a
    // null image, however small the file.
    reader.setAllocationLimit(kDecodeLimitMegabytes);
    return reader.read();
}

// The loads of one avatar: gone with the avatar, replaced by the next address.
class AvatarBinding final : public QObject {
public:
    AvatarBinding(ContactAvatar* avatar, QString address) : QObject(avatar), address_(std::move(address)) {
        setObjectName(QStringLiteral("profileAvatarBinding"));
    }
    const QString& address() const { return address_; }
    TaskScope scope{QStringLiteral("ProfileAvatar")};

private:
    QString address_;
};

} // namespace

std::optional<ProfileAvatarSource> profileAvatarImageProvider(const QString& address) {
    if (address.isEmpty()) {
        return std::nullopt;
    }
    if (address.startsWith(kAssetScheme)) {
        const QString path = address.mid(kAssetScheme.size());
        // Only a plain path inside the packaged assets: no climbing out with
        // "..", no doubled or trailing separators, no other resource root.
        if (!path.startsWith(kAssetFolder) || path.contains(QLatin1Char('\\')) ||
            QDir::cleanPath(path) != path) {
            return std::nullopt;
        }
        return ProfileAvatarSource{ProfileAvatarSource::Kind::asset, QStringLiteral(":/") + path};
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebAddress(url)) {
        return std::nullopt;
    }
    return ProfileAvatarSource{ProfileAvatarSource::Kind::network, url.toString(QUrl::FullyEncoded)};
}

namespace {

struct LoaderState {
    // The static state outlives the application object that owns the client; QPointer turns null
    // when the client is destroyed instead of dangling.
    QPointer<http::HttpClient> client;
    QCache<QString, QImage> cache{kCacheKilobytes};
};

LoaderState& loaderState() {
    static LoaderState state;
    return state;
}

http::HttpClient& plainClient() {
    LoaderState& s = loaderState();
    if (!s.client) {
        // Parented to the application: it goes before the application does.
        s.client = new http::HttpClient(QUrl(), QCoreApplication::instance());
    }
    return *s.client;
}

} // namespace

ProfileAvatarLoader& ProfileAvatarLoader::instance() {
    static ProfileAvatarLoader loader;
    return loader;
}

// Returns a copy, which shares its pixels, because a later insert may evict and delete the cached
// object.
std::optional<QImage> ProfileAvatarLoader::cached(const QString& location) const {
    if (const QImage* image = loaderState().cache.object(location)) {
        return *image;
    }
    return std::nullopt;
}

void ProfileAvatarLoader::clearCache() {
    loaderState().cache.clear();
}

QCoro::Task<QImage> ProfileAvatarLoader::load(ProfileAvatarSource source, CancelTokenPtr cancel) {
    if (std::optional<QImage> hit = cached(source.location)) {
        co_return *hit;
    }
    QImage image;
    if (source.kind == ProfileAvatarSource::Kind::asset) {
        image = QImage(source.location);
    } else {
        http::Request request;
        request.path = source.location;
        request.responseType = http::ResponseType::Bytes;
        request.receiveTimeoutMs = 30000;
        http::Response response;
        try {
            response = co_await plainClient().fetch(std::move(request), cancel);
        } catch (const http::HttpFailure&) {
            co_return QImage();
        }
        // A redirect may only lead to another web address.
        if (!isWebAddress(response.url) && response.url.isValid() && !response.url.isEmpty()) {
            co_return QImage();
        }
        if (response.bytes.size() > kMaxBytes) {
            co_return QImage();
        }
        image = decode(response.bytes);
    }
    // Failures are not cached, so a later load of the same address tries again.
    if (!image.isNull()) {
        // The cost is in kilobytes, like the cache limit. A 4 by 4 image of 64 bytes divides to 0
        // and is raised to 1, so tiny pictures count too; a 512 by 512 one at 4 bytes a pixel
        // costs 1024, and sixteen of those fill the cache.
        const int kilobytes = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        // QCache owns this copy and deletes it at once if its cost exceeds the whole limit; the
        // image returned below stays valid either way.
        loaderState().cache.insert(source.location, new QImage(image), kilobytes);
    }
    co_return image;
}

void showProfileAvatar(ContactAvatar* avatar, const QString& address) {
    if (!avatar) {
        return;
    }
    auto* previous = avatar->findChild<AvatarBinding*>(QString(), Qt::FindDirectChildrenOnly);
    if (previous && previous->address() == address) {
        return;
    }
    delete previous; // cancels its load
    const std::optional<ProfileAvatarSource> source = profileAvatarImageProvider(address);
    if (!source) {
        avatar->setImage(QImage());
        return;
    }
    if (std::optional<QImage> hit = ProfileAvatarLoader::instance().cached(source->location)) {
        avatar->setImage(*hit);
        new AvatarBinding(avatar, address);
        return;
    }
    // Clears the former picture, so it does not stand in for the new address during the load.
    avatar->setImage(QImage());
    auto* binding = new AvatarBinding(avatar, address);
    const QPointer<ContactAvatar> target(avatar);
    binding->scope.start([target, src = *source](TaskScope::Guard guard) -> QCoro::Task<void> {
        const ProfileAvatarSource where = src;
        QImage image = co_await ProfileAvatarLoader::instance().load(where, guard.token());
        // The avatar may have gone during the await, so guard and pointer are both checked before
        // it is touched.
        if (!guard || !target) {
            co_return;
        }
        target->setImage(std::move(image));
    });
}

} // namespace velquin
