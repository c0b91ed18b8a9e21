#pragma once

// The header row of the three activity pages: the view switcher, then the
// page's shortcut, search, filter and more tools. Compact windows show the
// switcher alone and hand the tools to the island's tray.

#include "core/widgets/chrome/duo_bar_action.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/screen_base.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;

namespace velquin {

class DuoBarActions;
class GlassTabBar;
class GlassTabSlot;

// The route of each view: "/dashboard", "/actions", "/calendar".
QString activityViewRoute(int index);

// Whether tools and switcher share one line: the switcher's needed width
// plus 204 for the tools plus the end inset fits the width.
bool activityHeaderFitsOneLine(std::optional<qreal> neededWidth, qreal endInset, qreal availableWidth);

// The three-way switcher; choosing another view replaces the location with
// its route, choosing the shown one does nothing.
GlassTabBar* buildActivityViewSwitcher(const QWidget* context, int selectedIndex,
                                       QMargins islandPadding = {});

struct ActivityHeaderConfig {
    int selectedView = 0;
    std::function<void()> onSearch;
    std::function<void()> onShortcut;
    char16_t shortcutIcon = 0;
    QString shortcutTooltip;
    std::optional<QString> shortcutHint;
    bool shortcutActive = false;
    std::function<void()> onFilter;
    QList<GlassMenuItem> moreItems;
    std::function<void(const QString& id)> onMoreSelected;
    int filterCount = 0;
    bool searchActive = false;
};

// A 48 by 48 tool with a tinted state and an optional count badge.
class ActivityToolButton : public InteractiveSurface {
    Q_OBJECT
public:
    ActivityToolButton(QString id, QWidget* parent = nullptr);
    void setTool(char16_t glyph, const QString& label, const QString& hint, bool active, int badge);
    int badge() const { return badge_; }
    bool isActive() const { return active_; }
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t glyph_ = 0;
    bool active_ = false;
    int badge_ = 0;
};

class ActivityHeader : public ScreenBase {
    Q_OBJECT
public:
    explicit ActivityHeader(ActivityHeaderConfig config, QWidget* parent = nullptr);

    void setConfig(ActivityHeaderConfig config);
    // Shown in the switcher's place while set (an open search field); null
    // brings the switcher back.
    void setSearchField(QWidget* field);

    bool isCompactForm() const { return compact_; }
    bool isOneLine() const { return oneLine_; }
    GlassTabSlot* slot() const { return slot_; }
    ActivityToolButton* tool(const QString& id) const;
    DuoBarActions* published() const { return published_; }

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool followSizeClass();
    void setCompact(bool compact);
    void rebuild();
    void refreshTools();
    void relayout();
    DuoBarActionList duoActions() const;
    void openMore();

    ActivityHeaderConfig config_;
    bool compact_ = false;
    bool oneLine_ = true;
    QBoxLayout* column_ = nullptr;
    GlassTabSlot* slot_ = nullptr;
    QWidget* tools_ = nullptr;
    ActivityToolButton* shortcut_ = nullptr;
    ActivityToolButton* search_ = nullptr;
    ActivityToolButton* filter_ = nullptr;
    ActivityToolButton* more_ = nullptr;
    DuoBarActions* published_ = nullptr;
    QPointer<QWidget> searchField_;
};

} // namespace velquin
