/*
 * Packs a route's extra into a small map and unpacks it again. Plain JSON-like values are placed
 * in the map itself; anything else is kept in a table of at most 64 entries and represented by a
 * key. A list holds the entries in order of encoding, with one index by key and one by object
 * identity beside it, so an insertion or removal has to update all three. The free functions at
 * the end read typed fields out of an extra.
 */
#include "core/router/route_extra_codec.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace velquin {

namespace {
const QString kJson = QStringLiteral("json");
const QString kRef = QStringLiteral("ref");

bool isNumberType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
} // namespace

bool RouteExtraCodec::isPlainJson(const QVariant& value, int depth) {
    // The outermost value has depth 0, so a number inside 32 nested lists still passes and one
    // inside 33 does not.
    if (depth > kMaxDepth) {
        return false;
    }
    if (!value.isValid() || value.metaType().id() == QMetaType::Nullptr) {
        return true;
    }
    const int id = value.metaType().id();
    if (id == QMetaType::Bool || id == QMetaType::QString) {
        return true;
    }
    if (isNumberType(id)) {
        // JSON has no NaN or infinity; one such number anywhere makes the whole extra go by
        // reference.
        return std::isfinite(value.toDouble());
    }
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
        for (const QVariant& v : value.toList()) {
            if (!isPlainJson(v, depth + 1)) {
                return false;
            }
        }
        return true;
    }
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) {
        // Keys of these maps are always texts.
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!isPlainJson(it.value(), depth + 1)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

const void* RouteExtraCodec::identityOf(const QVariant& value) {
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        return value.value<QObject*>();
    }
    return value.constData();
}

QVariant RouteExtraCodec::encode(const QVariant& extra) {
    if (!extra.isValid()) {
        return {};
    }
    if (isPlainJson(extra)) {
        return QVariantMap{{kJson, extra}};
    }
    QString key;
    // An object found in the table keeps its key and only moves to the newest place.
    if (auto found = byIdentity_.find(identityOf(extra)); found != byIdentity_.end()) {
        key = found->second;
    } else {
        key = QStringLiteral("e%1").arg(counter_++);
    }
    // Re-insert as the most recent entry. The identity is taken from the
    // stored copy: for values held inline that is the table's own node, so a
    // caller's temporary can never alias another entry.
    if (auto it = byKey_.find(key); it != byKey_.end()) {
        // The identity is read from the stored object, so it must be erased while the list node
        // still exists.
        byIdentity_.erase(identityOf(it.value()->object));
        order_.erase(it.value());
        byKey_.erase(it);
    }
    order_.push_back({key, extra});
    byKey_.insert(key, std::prev(order_.end()));
    byIdentity_[identityOf(order_.back().object)] = key;
    while (static_cast<int>(order_.size()) > kMaxReferences) {
        // With 64 entries held, a 65th new object pushes out the one encoded longest ago, and its
        // key then decodes to an invalid variant.
        const Entry& oldest = order_.front();
        byIdentity_.erase(identityOf(oldest.object));
        byKey_.remove(oldest.key);
        order_.pop_front();
    }
    return QVariantMap{{kRef, key}};
}

QVariant RouteExtraCodec::decode(const QVariant& encoded) const {
    if (encoded.metaType().id() != QMetaType::QVariantMap) {
        return {};
    }
    const QVariantMap map = encoded.toMap();
    if (map.contains(kJson)) {
        return map.value(kJson);
    }
    const QVariant ref = map.value(kRef);
    if (ref.metaType().id() == QMetaType::QString) {
        // A lookup does not refresh the entry; only encoding moves it away from eviction.
        if (auto it = byKey_.find(ref.toString()); it != byKey_.end()) {
            return it.value()->object;
        }
    }
    return {};
}

QString routeExtraText(const QVariant& extra, const QString& key) {
    const int id = extra.metaType().id();
    if (id != QMetaType::QVariantMap && id != QMetaType::QVariantHash) {
        return {};
    }
    const QVariant v = extra.toMap().value(key);
    return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

std::optional<MfaRouteExtra> mfaRouteExtra(const QVariant& extra) {
    const int id = extra.metaType().id();
    if (id != QMetaType::QVariantMap && id != QMetaType::QVariantHash) {
        return std::nullopt;
    }
    const QVariantMap map = extra.toMap();
    const QVariant token = map.value(QStringLiteral("challenge_token"));
    if (token.metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    const QVariant passkey = map.value(QStringLiteral("has_passkey"));
    // Only a real bool counts: a text "true" or the number 1 reads as no passkey, while a missing
    // token text rejects the whole extra.
    return MfaRouteExtra{token.toString(), passkey.metaType().id() == QMetaType::Bool && passkey.toBool()};
}

} // namespace velquin
