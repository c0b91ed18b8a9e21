#pragma once

// The one list row: leading icon or content, title and subtitle (or a
// loading line while the subtitle is fetched), and one trailing part
// (custom content, a switch, an external-link mark or a chevron).

#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/painted_switch.h"

#include <QMargins>
#include <QPointer>

#include <optional>

class QHBoxLayout;

namespace velquin {

class KitGlyph;

struct AppListTileParams {
    std::optional<char16_t> icon;
    // The leading icon's colour; textSecondary when absent.
    ThemedColor iconColor;
    // Leading content; wins over icon. The row takes ownership.
    QWidget* leading = nullptr;
    QString title;
    // Line limit of the title (with an ellipsis); 0 wraps it freely.
    int titleMaxLines = 1;
    std::optional<QString> subtitle;
    // Line limit of the subtitle (with an ellipsis); it wraps freely when absent.
    std::optional<int> subtitleMaxLines;
    ThemedColor subtitleColor;
    // Shown as a loading line while there is no subtitle.
    std::optional<QString> pendingSubtitle;
    // Trailing content; wins over every other trailing part. The row takes ownership.
    QWidget* trailing = nullptr;
    std::optional<bool> switchValue;
    std::function<void(bool)> onSwitchChanged;
    bool showChevron = false;
    bool opensExternally = false;
    std::function<void()> onTap;
    bool selected = false;
    bool enabled = true;
    QMargins padding{DesignTokens::kSpace16, DesignTokens::kSpace12, DesignTokens::kSpace16,
                     DesignTokens::kSpace12};
};

// A row of an edge-to-edge sheet or pane: its fill runs to the edges, its
// content stands at the sheet's content inset, like the fields beside it.
AppListTileParams atSheetRowInset(AppListTileParams params);

class AppListTile : public InteractiveSurface {
    Q_OBJECT
public:
    enum class Trailing { none, custom, toggle, external, chevron };

    explicit AppListTile(AppListTileParams params = {}, QWidget* parent = nullptr);

    // Rebuilds the row's parts from new values.
    void setParams(AppListTileParams params);
    const AppListTileParams& params() const { return params_; }
    // Shows a new switch value in place (no rebuild).
    void setSwitchValue(bool on);

    // The trailing part in force: the first of custom, switch, external mark, chevron.
    static Trailing trailingFor(const AppListTileParams& params);
    Trailing trailing() const { return trailingFor(params_); }
    // Whether the switch reacts (the row is enabled and has a handler).
    bool switchReacts() const;

    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }
    PaintedSwitch* toggle() const { return switch_; }
    QWidget* pendingLine() const { return pending_; }

    QSize minimumSizeHint() const override;

protected:
    void paintBackground(QPainter* painter) override;
    bool event(QEvent* event) override;

private:
    void rebuild();
    void updateSemantics();
    void flipSwitch();
    void nameSwitch();

    AppListTileParams params_;
    QHBoxLayout* row_;
    QPointer<ElidedLabel> title_;
    QPointer<ElidedLabel> subtitle_;
    QPointer<QWidget> pending_;
    QPointer<PaintedSwitch> switch_;
    QList<QPointer<QWidget>> parts_;
};

} // namespace velquin
