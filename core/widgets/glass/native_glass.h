#pragma once

// The module's side of the native glass views (tab bar, segmented group,
// button, plain panel) that a platform with native glass would embed. This
// desktop platform has none: the selection values are false, so no view and
// no channel is ever created here. What every platform keeps are the tab
// bar's remembered sizes, read once at start-up.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace velquin {

class PreferencesStore;

enum class GlassTabBarPlacement { bottom, inline_ };

namespace native_glass {
inline const QString kTabBarViewType = QStringLiteral("velquin/native_tab_bar");
inline const QString kGroupViewType = QStringLiteral("velquin/native_glass_rail");
inline const QString kButtonViewType = QStringLiteral("velquin/native_glass_button");
inline const QString kPanelViewType = QStringLiteral("velquin/native_glass_panel");
inline const QString kOwnWidthsKey = QStringLiteral("native_tab_bar_own_widths");
inline const QString kHeightKey = QStringLiteral("native_tab_bar_height");
inline const QString kInsetKey = QStringLiteral("native_tab_bar_inset");

// The method channel of a view: its type, an underscore and the view's id.
QString channelName(const QString& viewType, qint64 viewId);
} // namespace native_glass

// The native tab bar's process-wide remembered sizes.
class NativeGlassTabBar : public QObject {
    Q_OBJECT
public:
    static NativeGlassTabBar& instance();

    // Labels key (the JSON array of the labels) to the bar's own width.
    const QHash<QString, qreal>& ownWidths() const { return ownWidths_; }
    static QString labelsKey(const QStringList& labels);
    std::optional<qreal> ownWidthOf(const QStringList& labels) const;

    // (height, bottom inset) last reported for the placement.
    std::optional<std::pair<qreal, qreal>> reported(GlassTabBarPlacement placement) const;

    // Reads what an earlier run remembered, once, at start-up.
    void restoreReportedHeight(PreferencesStore& prefs);
    // The bar's height for a window with that bottom inset.
    qreal estimatedHeight(GlassTabBarPlacement placement, qreal windowBottomInset) const;

    // Remembers a width for the labels (ignored within half a pixel) and
    // writes the whole map to prefs when given.
    void keepOwnWidth(const QStringList& labels, qreal width, PreferencesStore* prefs);
    void keepReportedHeight(GlassTabBarPlacement placement, qreal height, qreal inset,
                            PreferencesStore* prefs);

    void resetForTests();

Q_SIGNALS:
    void ownWidthsChanged();

private:
    QHash<QString, qreal> ownWidths_;
    std::optional<std::pair<qreal, qreal>> reportedBottom_;
    std::optional<std::pair<qreal, qreal>> reportedInline_;
};

} // namespace velquin
