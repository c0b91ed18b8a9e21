/*
 * Keeps one process-wide memory of tab bar sizes: widths looked up by the list of labels, and a
 * height with its inset for each placement. Restoring fills what is still empty from preferences,
 * the keep calls change memory first and then the store, and the estimate answers from a
 * remembered pair or from fixed numbers. Widths and the bottom pair can reach preferences, while
 * the inline pair lives in memory only.
 */
#include "core/widgets/glass/native_glass.h"

#include "core/storage/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velquin {

QString native_glass::channelName(const QString& viewType, qint64 viewId) {
    return viewType + QLatin1Char('_') + QString::number(viewId);
}

NativeGlassTabBar& NativeGlassTabBar::instance() {
    static NativeGlassTabBar bar;
    return bar;
}

QString NativeGlassTabBar::labelsKey(const QStringList& labels) {
    // JSON keeps the borders between labels that a plain join would lose: A and B as two labels
    // differ from one label "A,B". The same text is the key in the stored map, so another format
    // would orphan stored widths.
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(labels)).toJson(QJsonDocument::Compact));
}

std::optional<qreal> NativeGlassTabBar::ownWidthOf(const QStringList& labels) const {
    if (auto it = ownWidths_.constFind(labelsKey(labels)); it != ownWidths_.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

std::optional<std::pair<qreal, qreal>> NativeGlassTabBar::reported(GlassTabBarPlacement placement) const {
    return placement == GlassTabBarPlacement::bottom ? reportedBottom_ : reportedInline_;
}

void NativeGlassTabBar::restoreReportedHeight(PreferencesStore& prefs) {
    // Only an empty map is filled, so widths kept before the restore win over stored ones.
    if (ownWidths_.isEmpty()) {
        const QVariant stored = prefs.value(native_glass::kOwnWidthsKey);
        if (stored.isValid()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8(), &error);
            if (error.error == QJsonParseError::NoError && doc.isObject()) {
                // Collected aside first, so a stored map without one usable entry changes nothing
                // and emits no signal.
                QHash<QString, qreal> restored;
                const QJsonObject object = doc.object();
                for (auto it = object.begin(); it != object.end(); ++it) {
                    if (it.value().isDouble() && it.value().toDouble() > 0) {
                        restored.insert(it.key(), it.value().toDouble());
                    }
                }
                if (!restored.isEmpty()) {
                    ownWidths_ = std::move(restored);
                    Q_EMIT ownWidthsChanged();
                }
            }
        }
    }
    if (!reportedBottom_) {
        const QVariant height = prefs.value(native_glass::kHeightKey);
        const QVariant inset = prefs.value(native_glass::kInsetKey);
        bool heightOk = false;
        bool insetOk = false;
        const double h = height.toDouble(&heightOk);
        const double i = inset.toDouble(&insetOk);
        // A missing value fails its conversion, so half a pair is never taken.
        if (heightOk && insetOk && h > 0) {
            reportedBottom_ = std::make_pair(h, i);
        }
    }
}

qreal NativeGlassTabBar::estimatedHeight(GlassTabBarPlacement placement, qreal windowBottomInset) const {
    const qreal inset = placement == GlassTabBarPlacement::bottom ? windowBottomInset : 0;
    // The remembered height already contains its inset, so it holds for exactly that inset: 83
    // kept with 34 says nothing about a window with 20.
    if (const auto pair = reported(placement); pair && pair->second == inset) {
        return pair->first;
    }
    return inset + 49 + (placement == GlassTabBarPlacement::inline_ ? 13 : 0);
}

void NativeGlassTabBar::keepOwnWidth(const QStringList& labels, qreal width, PreferencesStore* prefs) {
    const QString key = labelsKey(labels);
    // Measured against the stored width, so small steps cannot creep: after 180, 180.3 is ignored
    // but 180.6 is kept.
    if (auto it = ownWidths_.constFind(key); it != ownWidths_.constEnd() && std::abs(*it - width) < 0.5) {
        return;
    }
    ownWidths_.insert(key, width);
    Q_EMIT ownWidthsChanged();
    if (prefs) {
        QJsonObject object;
        for (auto it = ownWidths_.constBegin(); it != ownWidths_.constEnd(); ++it) {
            object.insert(it.key(), it.value());
        }
        prefs->setValue(native_glass::kOwnWidthsKey,
                        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
}

void NativeGlassTabBar::keepReportedHeight(GlassTabBarPlacement placement, qreal height, qreal inset,
                                           PreferencesStore* prefs) {
    auto& slot = placement == GlassTabBarPlacement::bottom ? reportedBottom_ : reportedInline_;
    const auto pair = std::make_pair(height, inset);
    if (slot == pair) {
        return;
    }
    slot = pair;
    if (placement == GlassTabBarPlacement::bottom && prefs) {
        prefs->setValue(native_glass::kHeightKey, height);
        prefs->setValue(native_glass::kInsetKey, inset);
    }
}

void NativeGlassTabBar::resetForTests() {
    // Preferences stay untouched and no signal is emitted.
    ownWidths_.clear();
    reportedBottom_.reset();
    reportedInline_.reset();
}

} // namespace velquin
