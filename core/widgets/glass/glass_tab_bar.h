#pragma once

// Tabs as a floating glass island: a fully rounded frosted bar with one cell
// per tab (icon over a short label) that wraps into two columns, or one tab
// per row, when the labels do not fit. The same layout rule sizes the
// compact navigation island.

#include "core/theme/app_theme.h"
#include "core/widgets/interactive_surface.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace velquin {

class GlassPanel;
class MediaWatch;

struct GlassTabItem {
    QString label;
    char16_t icon = 0;
    // The tab's accessible identifier and object name ("nav.build").
    QString id;
};

struct IslandLayout {
    QList<qreal> tabWidths;
    int columns = 1;
    qreal labelHeight = 0;
    int rows(int count) const { return columns > 0 ? (count + columns - 1) / columns : 0; }
    bool operator==(const IslandLayout& other) const = default;
};

// One cell of the island: a capsule that fills with tintSoft when selected.
class GlassIslandTab : public InteractiveSurface {
public:
    GlassIslandTab(const GlassTabItem& item, QWidget* parent = nullptr);
    void setSelected(bool selected, bool animate);
    bool isSelected() const { return selected_; }
    const GlassTabItem& item() const { return item_; }

protected:
    void paintBackground(QPainter* painter) override;
    void paintEvent(QPaintEvent* event) override;

private:
    GlassTabItem item_;
    bool selected_ = false;
    qreal shown_ = 0; // 0 plain .. 1 selected fill
    QPointer<QVariantAnimation> motion_;
};

class GlassIslandTabs : public QWidget {
public:
    static constexpr qreal kOuterPadding = 10; // the island's inner spacing, both sides
    static constexpr qreal kMinCell = 48;
    static constexpr qreal kMinRowHeight = 50;
    static constexpr qreal kRowExtra = 44;

    GlassIslandTabs(QList<GlassTabItem> items, int selectedIndex, std::function<void(int)> onSelected,
                    QWidget* parent = nullptr);

    // The rule on measured label widths (one line each) and the tallest line.
    static IslandLayout layoutFor(const QList<qreal>& labelWidths, qreal labelHeight, qreal availableWidth);
    // Measured with the label style at the context's text scale.
    static IslandLayout layoutFor(const QWidget* context, const QStringList& labels, qreal availableWidth);
    // 10 plus, per label, the larger of 64 and its width plus 24.
    static qreal neededWidth(const QList<qreal>& labelWidths);
    static qreal neededWidth(const QWidget* context, const QStringList& labels);
    static AppTextStyle labelStyle(const QWidget* context);
    // The labels' one-line widths and line height at the context's text scale.
    static QList<qreal> measureLabels(const QWidget* context, const QStringList& labels, qreal* lineHeight);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    int count() const { return static_cast<int>(tabs_.size()); }
    GlassIslandTab* tab(int index) const { return tabs_.value(index); }
    GlassPanel* panel() const { return panel_; }
    QStringList labels() const;
    const IslandLayout& currentLayout() const { return layout_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QList<GlassTabItem> items_;
    QList<GlassIslandTab*> tabs_;
    int selected_;
    std::function<void(int)> onSelected_;
    GlassPanel* panel_;
    IslandLayout layout_;
    MediaWatch* media_;
};

// The entry point of tab bars: on this platform always the drawn island,
// inset by islandPadding (left and right swap under right-to-left).
class GlassTabBar : public QWidget {
public:
    GlassTabBar(QList<GlassTabItem> items, int selectedIndex, std::function<void(int)> onSelected,
                QMargins islandPadding = {}, QWidget* parent = nullptr);

    // The width the bar needs: the padding plus the island's needed width.
    std::optional<qreal> neededWidth() const;
    GlassIslandTabs* island() const { return island_; }
    void setSelectedIndex(int index) { island_->setSelectedIndex(index); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QMargins padding_;
    GlassIslandTabs* island_;
};

// Start 16, top 0, end 16 (plus the status items' clearance), bottom 8.
QMargins glassHeaderPadding(const QWidget* context, bool clearStatusItems = true);

// A header and a tab bar side by side when both fit the width, else the
// header above the tabs.
class GlassTabHeader : public QWidget {
public:
    GlassTabHeader(QWidget* leading, qreal minLeadingWidth, GlassTabBar* tabBar, QWidget* parent = nullptr);
    bool fits(int width) const;
    bool isRow() const { return row_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> leading_;
    qreal minLeading_;
    GlassTabBar* tabBar_;
    bool row_ = false;
};

// Holds a page header's tab bar and can cover it with another control (a
// search field) inside a glass capsule; the covered bar keeps its state.
class GlassTabSlot : public QWidget {
public:
    using Builder = std::function<QWidget*(std::function<void(const QRectF&)> onGlassChanged)>;
    GlassTabSlot(const Builder& builder, QMargins padding = {}, QWidget* parent = nullptr);

    // Covers the bar with child (owned), or uncovers it with null.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    QWidget* tabBar() const { return bar_; }
    QWidget* capsule() const { return capsule_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    QWidget* bar_ = nullptr;
    QPointer<QWidget> child_;
    QPointer<QWidget> capsule_;
    QMargins padding_;
    std::optional<QRectF> glass_;
};

} // namespace velquin
