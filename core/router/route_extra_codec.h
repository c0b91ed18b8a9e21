#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <list>
#include <optional>
#include <unordered_map>

namespace velquin {

// The router's extra codec: plain JSON values travel by value ({"json": v}),
// every other object by a reference into a bounded process-local table
// ({"ref": "e7"}), so objects survive the trip without being serialised.
class RouteExtraCodec {
public:
    static constexpr int kMaxReferences = 64;
    static constexpr int kMaxDepth = 32;

    // None for no extra (an invalid variant).
    QVariant encode(const QVariant& extra);
    QVariant decode(const QVariant& encoded) const;

    static bool isPlainJson(const QVariant& value, int depth = 0);
    int referenceCount() const { return static_cast<int>(order_.size()); }

private:
    // Identity of an object: a QObject's address, else the variant's storage
    // (copies of one variant share it when held out of line; equal but
    // separate values never do).
    static const void* identityOf(const QVariant& value);

    struct Entry {
        QString key;
        QVariant object;
    };
    std::list<Entry> order_; // oldest first
    QHash<QString, std::list<Entry>::iterator> byKey_;
    std::unordered_map<const void*, QString> byIdentity_;
    quint64 counter_ = 0;
};

// Readers of a route's extra.
template <typename T> std::optional<T> routeExtraOf(const QVariant& extra) {
    if (extra.isValid() && extra.metaType() == QMetaType::fromType<T>()) {
        return extra.value<T>();
    }
    return std::nullopt;
}

// The text under key when the extra is a map and that entry is a text; else "".
QString routeExtraText(const QVariant& extra, const QString& key);

struct MfaRouteExtra {
    QString challengeToken;
    bool hasPasskey = false;
    bool operator==(const MfaRouteExtra& other) const = default;
};
std::optional<MfaRouteExtra> mfaRouteExtra(const QVariant& extra);

} // namespace velquin
