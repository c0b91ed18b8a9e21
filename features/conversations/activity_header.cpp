/*
 * Shows the view switcher and four tools, and keeps them in step with the config, the window's
 * size class and the width. rebuild() makes the child widgets anew when the view, the language or
 * the compact form changes, refreshTools() only writes config values into the existing ones, and
 * relayout() moves them between one line and two. Button taps look up their callback in the
 * current config, so setConfig() reconnects nothing. In the compact form duoActions() describes
 * the same tools for the tray, and refreshTools() sends that description again after each change.
 */
#include "features/conversations/activity_header.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/tab_order.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace velquin {

namespace {

constexpr int kTool = 48;
constexpr int kToolGap = 4;
// Four tools of 48 and three gaps of 4: 192 + 12 = 204. It has to change along with either size or
// the number of tools.
constexpr int kToolsWidth = 204;
constexpr int kInset = 16;

} // namespace

QString activityViewRoute(int index) {
    switch (index) {
    case 1:
        return QStringLiteral("/actions");
    case 2:
        return QStringLiteral("/calendar");
    // Covers index 0 and any value out of range, so a route always comes back.
    default:
        return QStringLiteral("/dashboard");
    }
}

bool activityHeaderFitsOneLine(std::optional<qreal> neededWidth, qreal endInset, qreal availableWidth) {
    // With a needed width of 400 and an inset of 16 the sum is 620: a width of 620 fits, 619 does
    // not. An unknown needed width counts as not fitting and leads to two lines.
    return neededWidth && *neededWidth + kToolsWidth + endInset <= availableWidth;
}

GlassTabBar* buildActivityViewSwitcher(const QWidget* context, int selectedIndex, QMargins islandPadding) {
    const AppLocalizations t = localizationsOrEnglish(context);
    // The position in this list is the index handed to the callback and on to activityViewRoute(),
    // so both have to keep the same order.
    const QList<GlassTabItem> items = {
        {t.activityViewConversations(), icon_glyphs::forum, QStringLiteral("activity.view.0")},
        {t.activityOutcomes(), icon_glyphs::checkboxMarkedCircleOutline, QStringLiteral("activity.view.1")},
        {t.calendarScreenTitle(), icon_glyphs::calendarBlank, QStringLiteral("activity.view.2")},
    };
    auto* bar = new GlassTabBar(
        items, selectedIndex,
        [selectedIndex](int i) {
            // Compared with the index the bar was built for, not with a live value. This is why
            // setConfig() rebuilds when the selected view changes.
            if (i != selectedIndex)
                AppRouter::instance().go(activityViewRoute(i));
        },
        islandPadding);
    bar->setObjectName(QStringLiteral("activity.switcher"));
    return bar;
}

// ---- ActivityToolButton ----------------------------------------------------

ActivityToolButton::ActivityToolButton(QString id, QWidget* parent) : InteractiveSurface(parent) {
    // The name doubles as the key by which ActivityHeader::tool() finds the button.
    setObjectName(id);
    setFixedSize(kTool, kTool);
    setShapeRadius(kTool / 2.0);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ActivityToolButton::setTool(char16_t glyph, const QString& label, const QString& hint, bool active,
                                 int badge) {
    // The header is set again after every change of its page: a button that
    // looks the same is not repainted, nor with it the list under the glass.
    const bool repaint = glyph_ != glyph || active_ != active || badge_ != badge || toolTip() != label;
    // The comparison above has to come before these assignments, or a new glyph, state or badge
    // would go unnoticed.
    glyph_ = glyph;
    active_ = active;
    badge_ = badge;
    if (accessibleName() != label)
        setAccessibleName(label);
    // setToolTip() sends a change event even for an equal text, so it is called only for a new
    // one.
    if (toolTip() != label)
        setToolTip(label);
    // Read, changed and written back, so that the fields not touched here keep their values.
    SurfaceSemantics s = semantics();
    s.hint = hint;
    s.selected = active;
    setSemantics(s);
    if (repaint)
        update();
}

void ActivityToolButton::paintEvent(QPaintEvent* event) {
    InteractiveSurface::paintEvent(event);
    const AppColors& colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres a 24 pixel glyph in the 48 pixel button: (48 - 24) / 2 = 12.
    const QRectF box(12, 12, 24, 24);
    paintGlyph(&p, box, glyph_, active_ ? colors.tint : colors.textSecondary);
    if (badge_ > 0) {
        const QString text = formatCount(this, badge_);
        QFont font = p.font();
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        // A text 6 wide would need 14 and gets the minimum of 16, which makes the badge a circle;
        // a text 20 wide gets 28. In a button of 48 that wider badge starts at x = 16, or at 4 in
        // a right-to-left layout.
        const qreal w = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(text) + 8);
        const qreal x = layoutDirection() == Qt::RightToLeft ? 4 : width() - w - 4;
        const QRectF pill(x, 4, w, 16);
        QPainterPath path;
        path.addRoundedRect(pill, 8, 8);
        p.fillPath(path, colors.tint);
        p.setPen(colors.onTint);
        p.drawText(pill, Qt::AlignCenter, text);
    }
}

// ---- ActivityHeader --------------------------------------------------------

ActivityHeader::ActivityHeader(ActivityHeaderConfig config, QWidget* parent)
    : ScreenBase(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("activity.header"));
    // config_ is already filled at this point, which building relies on, since rebuild() reads it.
    ensureBuilt();
}

void ActivityHeader::build() {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, DesignTokens::kSpace8, 0, DesignTokens::kSpace8);
    column_->setSpacing(kToolGap);
    // Has to be known before rebuild(), which chooses the margins and the tray actions by it.
    compact_ = followSizeClass();
    rebuild();
    // Tab follows the lines: on one line the switcher, then the tools; on
    // two, the tools' line first. The compact form keeps only the switcher.
    setTabBlocks(this, [this] {
        // Reads the members when it runs instead of capturing the widgets, since a rebuild
        // replaces both.
        return oneLine_ ? QList<QWidget*>{slot_, tools_} : QList<QWidget*>{tools_, slot_};
    });
}

bool ActivityHeader::followSizeClass() {
    return dependOnWindowSizeClass(this, [this](WindowSizeClass next) {
               setCompact(next == WindowSizeClass::compact);
           }) == WindowSizeClass::compact;
}

void ActivityHeader::setCompact(bool compact) {
    // event() comes through here on every show, so an unchanged form must not cost a rebuild.
    if (compact != compact_) {
        compact_ = compact;
        rebuild();
    }
}

bool ActivityHeader::event(QEvent* e) {
    const bool handled = ScreenBase::event(e);
    // Built before the page stood in the window: the size class and the
    // bar's tray come within reach only once it is placed and shown.
    if (column_ && (e->type() == QEvent::ParentChange || e->type() == QEvent::Show)) {
        // Comes before the check of published_, because a change of form creates or deletes that
        // object.
        setCompact(followSizeClass());
        if (published_)
            published_->resolve();
    }
    return handled;
}

void ActivityHeader::retranslate() {
    rebuild();
}

void ActivityHeader::rebuild() {
    if (!column_)
        return;
    // An open search field has to outlive the old slot, which would take its child along when
    // deleted. It is detached here and placed in the new slot near the end.
    QWidget* field = searchField_;
    if (slot_ && field && slot_->child() == field)
        field->setParent(nullptr);
    // Deleting layout items leaves their widgets alive, so the slot and the tools are removed
    // separately below.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (auto* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0))
                delete inner;
        }
        delete item;
    }
    // A rebuild can start from a tap inside one of these widgets, so they are deleted only once
    // control is back in the event loop. Hiding them keeps the old row from showing until then.
    for (QWidget* old : {static_cast<QWidget*>(slot_), tools_}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    slot_ = nullptr;
    tools_ = nullptr;
    delete published_;
    published_ = nullptr;
    const int selected = config_.selectedView;
    // The side inset lies inside the bar in the compact form and on the slot's margins in the wide
    // one, never on both.
    const QMargins island = compact_ ? QMargins(kInset, 0, kInset, 0) : QMargins();
    slot_ = new GlassTabSlot(
        [this, selected, island](std::function<void(const QRectF&)>) -> QWidget* {
            return buildActivityViewSwitcher(this, selected, island);
        },
        compact_ ? QMargins(0, 0, 0, 0) : QMargins(kInset, 0, DesignTokens::kSpace8, 0));
    tools_ = new QWidget(this); // hidden child while compact
    tools_->setObjectName(QStringLiteral("activity.tools"));
    auto* row = new QHBoxLayout(tools_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kToolGap);
    shortcut_ = new ActivityToolButton(QStringLiteral("activity.shortcut"));
    search_ = new ActivityToolButton(QStringLiteral("activity.search"));
    filter_ = new ActivityToolButton(QStringLiteral("activity.filter"));
    more_ = new ActivityToolButton(QStringLiteral("activity.more"));
    // addWidget() makes tools_ the parent of each button, so they are deleted together with it at
    // the next rebuild.
    for (ActivityToolButton* b : {shortcut_, search_, filter_, more_})
        row->addWidget(b);
    QPointer<ActivityHeader> self(this);
    // Each runs a copy of the callback: the call hands the header its next
    // config, which replaces the callback while it runs.
    const auto tapCalls = [self](std::function<void()> ActivityHeaderConfig::*callback) {
        // Holds the position of the callback in the config, not the callback itself, so a tap
        // after setConfig() runs the new one. An empty callback is skipped.
        return [self, callback] {
            if (!self)
                return;
            if (const std::function<void()> run = self->config_.*callback)
                run();
        };
    };
    shortcut_->setOnTap(tapCalls(&ActivityHeaderConfig::onShortcut));
    search_->setOnTap(tapCalls(&ActivityHeaderConfig::onSearch));
    filter_->setOnTap(tapCalls(&ActivityHeaderConfig::onFilter));
    more_->setOnTap([self] {
        if (self)
            self->openMore();
    });
    // The column gets the slot alone, and relayout() leaves this form untouched. The hidden
    // buttons still exist, so refreshTools() and tool() work in both forms.
    if (compact_) {
        tools_->hide();
        published_ = new DuoBarActions(duoActions(), true, this);
        column_->addWidget(slot_);
    }
    // Runs after the buttons and published_ exist, as it fills both.
    refreshTools();
    if (field)
        slot_->setChild(field);
    oneLine_ = !oneLine_; // forces the first layout
    relayout();
}

void ActivityHeader::relayout() {
    if (compact_ || !slot_)
        return;
    // Without a bar of this type, or one that knows its width, needed stays empty and the two-line
    // form is chosen.
    auto* bar = dynamic_cast<GlassTabBar*>(slot_->tabBar());
    const std::optional<qreal> needed = bar ? bar->neededWidth() : std::nullopt;
    const bool one = activityHeaderFitsOneLine(needed, kInset, width());
    // Most resizes do not change the number of lines and end here. An empty column means that a
    // rebuild has just cleared it, so the lines have to be laid out even if the form is the same.
    if (one == oneLine_ && column_->count() > 0)
        return;
    oneLine_ = one;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (auto* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0))
                delete inner;
        }
        delete item;
    }
    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, kInset, 0);
    first->setSpacing(0);
    if (one) {
        first->addWidget(slot_, 1);
        first->addWidget(tools_);
        column_->addLayout(first);
    } else {
        first->setContentsMargins(kInset, 0, kInset, 0);
        first->addStretch(1);
        first->addWidget(tools_);
        column_->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setContentsMargins(0, 0, kInset, 0);
        second->addWidget(slot_, 0, Qt::AlignLeading);
        second->addStretch(1);
        // The slot's own margins in the wide form are 16 and 8, so a bar that needs 400 gets a
        // slot of 424.
        if (needed)
            slot_->setFixedWidth(static_cast<int>(*needed) + kInset + DesignTokens::kSpace8);
        column_->addLayout(second);
    }
    // Lifts the fixed width left by the two-line form; otherwise the slot could not stretch across
    // the shared line.
    if (one) {
        slot_->setMinimumWidth(0);
        slot_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    tools_->show();
}

void ActivityHeader::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // Moving widgets between lines inside the resize would resize again.
    QPointer<ActivityHeader> self(this);
    // Each queued call reads the width valid when it runs, so after a burst of resizes the later
    // calls usually find nothing to change.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->relayout();
    });
}

void ActivityHeader::setConfig(ActivityHeaderConfig config) {
    // Has to be compared before config_ is overwritten by the move.
    const bool viewChanged = config.selectedView != config_.selectedView;
    config_ = std::move(config);
    // rebuild() refreshes the tools itself, so this path can return right away.
    if (viewChanged) {
        rebuild();
        return;
    }
    refreshTools();
}

void ActivityHeader::refreshTools() {
    if (!shortcut_)
        return;
    const AppLocalizations t = l10n();
    shortcut_->setTool(config_.shortcutIcon, config_.shortcutTooltip,
                       config_.shortcutHint.value_or(QString()), config_.shortcutActive, 0);
    search_->setTool(icon_glyphs::magnify, t.activitySearch(), {}, config_.searchActive, 0);
    filter_->setTool(icon_glyphs::filter, t.activityFilter(), {}, config_.filterCount >= 1,
                     config_.filterCount);
    more_->setTool(icon_glyphs::dotsHorizontal, t.activityMore(), {}, false, 0);
    // The actions carry copies of the callbacks and values, so the tray has to be given a new list
    // after every config change.
    if (published_)
        published_->setActions(duoActions());
}

// The ids equal the object names of the buttons, so a tool has the same name in both forms.
DuoBarActionList ActivityHeader::duoActions() const {
    const AppLocalizations t = l10n();
    DuoBarActionList actions;
    DuoBarAction shortcut;
    shortcut.id = QStringLiteral("activity.shortcut");
    shortcut.icon = config_.shortcutIcon;
    shortcut.label = config_.shortcutTooltip;
    shortcut.hint = config_.shortcutHint.value_or(QString());
    shortcut.active = config_.shortcutActive;
    shortcut.onPressed = config_.onShortcut;
    actions.push_back(shortcut);
    DuoBarAction search;
    search.id = QStringLiteral("activity.search");
    search.icon = icon_glyphs::magnify;
    search.label = t.activitySearch();
    search.active = config_.searchActive;
    search.closesTray = true;
    search.onPressed = config_.onSearch;
    actions.push_back(search);
    DuoBarAction filter;
    filter.id = QStringLiteral("activity.filter");
    filter.icon = icon_glyphs::filter;
    filter.label = t.activityFilter();
    filter.active = config_.filterCount > 0;
    filter.badgeCount = config_.filterCount;
    filter.onPressed = config_.onFilter;
    actions.push_back(filter);
    DuoBarAction more;
    more.id = QStringLiteral("activity.more");
    more.icon = icon_glyphs::dotsHorizontal;
    more.label = t.activityMore();
    // This entry opens a menu, so it has items and a selection callback in place of onPressed.
    more.menu = config_.moreItems;
    more.onMenuSelected = config_.onMoreSelected;
    actions.push_back(more);
    return actions;
}

void ActivityHeader::openMore() {
    if (config_.moreItems.isEmpty())
        return;
    QMenu* menu = buildMaterialMenu(config_.moreItems, this);
    // Each opening makes its own menu, which would otherwise pile up as children of the header.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(200);
    menu->setMaximumWidth(320);
    QPointer<ActivityHeader> self(this);
    // The action's data holds the id of the chosen item. The callback is taken from the config
    // valid at the time of the choice, not at the time of opening.
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        if (self && self->config_.onMoreSelected)
            self->config_.onMoreSelected(action->data().toString());
    });
    popupMenuUnder(menu, more_);
}

void ActivityHeader::setSearchField(QWidget* field) {
    // Kept even when there is no slot yet, so that rebuild() can place it. The guarded pointer
    // turns null if the field is deleted elsewhere.
    searchField_ = field;
    if (slot_)
        slot_->setChild(field);
}

// Returns null for an unknown id.
ActivityToolButton* ActivityHeader::tool(const QString& id) const {
    for (ActivityToolButton* b : {shortcut_, search_, filter_, more_}) {
        if (b && b->objectName() == id)
            return b;
    }
    return nullptr;
}

} // namespace velquin
