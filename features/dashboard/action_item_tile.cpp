/*
 * Shows one to-do or event as a row that can be opened, ticked, chosen, dragged and deleted.
 * ActionItemTile holds the params and the runs worked out from them; ActionTileRow paints both and
 * turns mouse and keys into calls back to the tile, and ActionTileAccessible offers the same to
 * assistive tools. New params go through setParams, which replaces the row when its arrangement
 * changes and otherwise only refreshes the runs. Deleting asks through confirmDelete and then
 * reaches runDelete, by way of the swipe frame where there is one.
 */
#include "features/dashboard/action_item_tile.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/services/contact_info.h"
#include "core/services/contacts_cache_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/in_window_drag.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/scrolled_accessibility.h"
#include "core/widgets/swipe_to_dismiss_frame.h"
#include "features/dashboard/action_display.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Side of the square at the start of the row. The glyph painted in it is only 24 wide, but the
// whole square takes the click that toggles.
constexpr int kLeading = 48;
constexpr int kGap = 8;
constexpr int kRunGlyph = 16;
constexpr int kRunGap = 12;
constexpr int kRunLineGap = 4;
constexpr int kEndPadding = 16;

// Decides between two catalogue wordings for a recurring event in actionTileRuns.
bool isCjk(const AppLocalizations& t) {
    switch (t.catalogueLocale()) {
    case l10n::CatalogueLocale::Ja:
    case l10n::CatalogueLocale::Ko:
    case l10n::CatalogueLocale::Zh:
    case l10n::CatalogueLocale::ZhHans:
        return true;
    default:
        return false;
    }
}

} // namespace

char16_t actionTileRunGlyph(ActionTileRun::Kind kind) {
    switch (kind) {
    case ActionTileRun::Kind::time:
        return icon_glyphs::clock;
    case ActionTileRun::Kind::due:
        return icon_glyphs::calendarBlank;
    case ActionTileRun::Kind::overdue:
        return icon_glyphs::alertCircleOutline;
    case ActionTileRun::Kind::category:
        return icon_glyphs::formatListBulleted;
    case ActionTileRun::Kind::contact:
        return icon_glyphs::account;
    case ActionTileRun::Kind::recurrence:
        return icon_glyphs::refresh;
    }
    // Reached only by a value outside the enum, since each kind returns above.
    return icon_glyphs::calendarBlank;
}

namespace {

// The painted content of the row, one accessible node.
class ActionTileRow final : public QWidget {
public:
    // The row keeps no copy of the params or runs. It reads them from the tile whenever it paints,
    // measures or handles input, so the tile must ask for an update after changing them. Strong
    // focus comes from a click as well as from Tab.
    explicit ActionTileRow(ActionItemTile* tile) : QWidget(tile), tile_(tile) {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    ActionItemTile* tile() const { return tile_; }
    QRect leadingRect() const {
        // Mirrored by hand, since painting and hit tests work in plain widget coordinates that the
        // layout direction does not flip.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int x = rtl ? width() - DesignTokens::kSpace4 - kLeading : DesignTokens::kSpace4;
        return {x, DesignTokens::kSpace4, kLeading, kLeading};
    }

    // What is left beside the leading square, held at 0 so that a very narrow row gives no
    // negative width.
    int textWidth(int width) const {
        return std::max(0, width - DesignTokens::kSpace4 - kLeading - kGap - kEndPadding);
    }

    // Run boxes laid out from the text's top-start corner; returns the height.
    int layoutRuns(int width, std::vector<QRect>* boxes) const {
        // Measuring and painting share this function, so the height asked for fits the boxes
        // drawn; a null boxes only measures. The boxes count from the start side, and paintEvent
        // mirrors them for right-to-left.
        const AppThemeData* theme = AppTheme::of(this);
        const QFontMetrics runFont(theme ? theme->text.bodySmall.font() : font());
        const QFontMetricsF exact(theme ? theme->text.bodySmall.font() : font());
        // A line is at least as tall as the glyph, even with a small font.
        const int line = std::max(kRunGlyph, runFont.height());
        int x = 0;
        int y = 0;
        bool any = false;
        for (const ActionTileRun& run : tile_->runs()) {
            // Room for the badge ends, one kSpace8 on each side; paintEvent takes the same amount
            // off again before it draws the text.
            const int badgePad = run.kind == ActionTileRun::Kind::overdue ? 2 * DesignTokens::kSpace8 : 0;
            // The exact advance rounded up: a rounded-down one elides the text it measured.
            const int advance = static_cast<int>(std::ceil(exact.horizontalAdvance(run.text)));
            // A run wider than the row is cut to the full width, and paintEvent elides its text.
            const int w = std::min(width, kRunGlyph + DesignTokens::kSpace4 + advance + badgePad);
            if (any && x + kRunGap + w > width) {
                x = 0;
                y += line + kRunLineGap;
            } else if (any) {
                x += kRunGap;
            }
            if (boxes) {
                boxes->push_back(QRect(x, y, w, line));
            }
            x += w;
            any = true;
        }
        // Without runs the height is 0, which callers also read as a sign to drop the gap under
        // the title.
        return any ? y + line : 0;
    }

    // One line only: the title is elided, not wrapped, so this does not depend on the width.
    int titleHeight() const {
        const AppThemeData* theme = AppTheme::of(this);
        return QFontMetrics(theme ? theme->text.titleSmall.font() : font()).height();
    }

    int heightFor(int width) const {
        const int runs = layoutRuns(textWidth(width), nullptr);
        const int text = titleHeight() + (runs > 0 ? DesignTokens::kSpace2 + runs : 0);
        // The tallest of three needs wins: the general minimum, the leading square with its
        // padding, and the text block with its own. Many wrapped runs are what makes a row grow
        // past the first two.
        return std::max({DesignTokens::kMinRowHeight, kLeading + 2 * DesignTokens::kSpace4,
                         text + 2 * DesignTokens::kSpace4 + DesignTokens::kSpace8});
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width); }
    // Before the first layout the width may be tiny, which would wrap the runs into a very tall
    // hint; 320 is the least width measured.
    QSize sizeHint() const override { return {320, heightFor(std::max(width(), 320))}; }
    QSize minimumSizeHint() const override { return {kLeading + 2 * kGap, DesignTokens::kMinRowHeight}; }

    // Opens the item, or in selection mode changes whether it is chosen. A missing callback makes
    // it do nothing, so a tap in selection mode does not fall through to onTap.
    void activate() {
        const ActionItemTileParams& p = tile_->params();
        if (p.selectionMode) {
            if (p.onSelectToggle) {
                p.onSelectToggle();
            }
        } else if (p.onTap) {
            p.onTap();
        }
    }
    // Flips the done state of a to-do. In selection mode it does the same as activate, and for an
    // event outside that mode it does nothing, so a click on an event's leading glyph does not
    // open it.
    void toggle() {
        const ActionItemTileParams& p = tile_->params();
        if (p.selectionMode) {
            activate();
        } else if (p.item.isAction() && p.onToggleStatus) {
            p.onToggleStatus();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        const AppThemeData* theme = AppTheme::of(this);
        const ActionItemTileParams& params = tile_->params();
        const ActionResponse& item = params.item;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The chosen rows stay in place as faint ghosts while they are dragged; the opacity covers
        // everything painted below.
        if (params.selectionMode && params.isDragging && params.isSelected) {
            p.setOpacity(0.1);
        }
        // Kept as a path because the focus ring at the end follows the same outline.
        const QPainterPath shape = [&] {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
            return path;
        }();
        // An open or chosen row keeps its tint under the pointer, as the hover colour is only the
        // second choice.
        if (params.isActive || (params.selectionMode && params.isSelected)) {
            p.fillPath(shape, c.tintSoft);
        } else if (underMouse()) {
            p.fillPath(shape, c.surfaceSunken);
        }

        // Leading part: a checkbox, the done toggle or the type glyph.
        const QRect lead = leadingRect();
        const QRectF glyphBox(lead.center().x() - 12, lead.center().y() - 12, 24, 24);
        // Selection mode comes first: the mark then stands for being chosen, and a finished to-do
        // shows its state only through the title.
        if (params.selectionMode) {
            paintGlyph(&p, glyphBox,
                       params.isSelected ? icon_glyphs::checkboxMarkedOutline : icon_glyphs::circleOutline,
                       params.isSelected ? c.tint : c.textTertiary);
        } else if (item.isAction()) {
            paintGlyph(&p, glyphBox,
                       item.isCompleted() ? icon_glyphs::checkCircle : icon_glyphs::checkCircleOutline,
                       item.isCompleted() ? c.success : c.textTertiary);
        } else {
            paintGlyph(&p, glyphBox, icon_glyphs::calendarBlank, c.textTertiary);
        }

        // Title and runs.
        const int tw = textWidth(width());
        // In right-to-left the leading square is on the right, so the text area starts after the
        // end padding on the left. Its width is the same either way.
        const int start = rtl ? kEndPadding : DesignTokens::kSpace4 + kLeading + kGap;
        const int runsHeight = layoutRuns(tw, nullptr);
        const int blockHeight = titleHeight() + (runsHeight > 0 ? DesignTokens::kSpace2 + runsHeight : 0);
        // Centres the title and runs together, but does not let a tall block rise above the top
        // padding.
        int top = std::max(DesignTokens::kSpace4, (height() - blockHeight) / 2);
        QFont titleFont = theme ? theme->text.titleSmall.font() : font();
        titleFont.setStrikeOut(item.isCompleted());
        p.setFont(titleFont);
        p.setPen(item.isCompleted() ? c.textTertiary : c.textPrimary);
        const QRect titleBox(start, top, tw, titleHeight());
        // The layout direction decides the side the title sits on, while its own script decides
        // the reading order, so an Arabic title in an English layout still reads correctly.
        drawTextIn(&p, titleBox, Qt::AlignVCenter | Qt::AlignLeading,
                   QFontMetrics(titleFont).elidedText(item.title, Qt::ElideRight, tw), layoutDirection(),
                   textDirectionIn(item.title, layoutDirection()));
        // The same gap as in blockHeight; a different one here would put the runs off centre.
        top += titleHeight() + DesignTokens::kSpace2;

        std::vector<QRect> boxes;
        // Measured again with the same width, now to collect one box for each run, so index i
        // below fits both lists.
        layoutRuns(tw, &boxes);
        const QFont runFont = theme ? theme->text.bodySmall.font() : font();
        p.setFont(runFont);
        const QFontMetrics fm(runFont);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const ActionTileRun& run = tile_->runs()[i];
            QRect box = boxes[i].translated(0, top);
            // Turns a start-side offset into a real x. With start 16, a width of 200 and a box of
            // 60 at offset 0, right-to-left gives 16 + 200 - 0 - 60 = 156, so the box ends flush
            // with the right edge of the text area.
            box.moveLeft(rtl ? start + tw - box.left() - box.width() : start + box.left());
            QColor glyphColor = c.textTertiary;
            QColor textColor = c.textSecondary;
            // The badge fills the whole box first; then the box shrinks by the padding that
            // layoutRuns added, which leaves glyph and text the width they were measured with.
            if (run.kind == ActionTileRun::Kind::overdue) {
                const CapsuleColors badge = AppStatusBadge::colorsFor(c, c.error, false);
                p.setPen(Qt::NoPen);
                p.setBrush(badge.fill);
                p.drawRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
                glyphColor = textColor = badge.foreground;
                box.adjust(DesignTokens::kSpace8, 0, -DesignTokens::kSpace8, 0);
            } else if (run.attention) {
                glyphColor = textColor = c.warning;
            }
            // QRect::right() is the last pixel inside, left + width - 1, hence the 1 added for
            // right-to-left.
            const QRectF glyph(rtl ? box.right() - kRunGlyph + 1 : box.left(),
                               box.center().y() - kRunGlyph / 2.0, kRunGlyph, kRunGlyph);
            paintGlyph(&p, glyph, actionTileRunGlyph(run.kind), glyphColor);
            const QRect text = rtl ? box.adjusted(0, 0, -(kRunGlyph + DesignTokens::kSpace4), 0)
                                   : box.adjusted(kRunGlyph + DesignTokens::kSpace4, 0, 0, 0);
            p.setPen(textColor);
            drawTextIn(&p, text, Qt::AlignVCenter | Qt::AlignLeading,
                       fm.elidedText(run.text, Qt::ElideRight, text.width()), layoutDirection(),
                       textDirectionIn(run.text, layoutDirection()));
        }
        // The ring is kept for keyboard use; focus gained by a click leaves it out.
        if (hasFocus() && focusVisible_) {
            InteractiveSurface::paintFocusRing(&p, shape, c, MediaData::of(this).highContrast);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // Remembers where the press began, as a toggle needs both press and release on the leading
        // square. QWidget's own handler ignores the press, so it also goes on to the parent.
        pressedLeading_ =
            event->button() == Qt::LeftButton && leadingRect().contains(event->position().toPoint());
        focusVisible_ = false;
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the row cancels the click. One that began on the square and ended on
        // the text, or the other way round, counts as a plain activation.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            if (pressedLeading_ && leadingRect().contains(event->position().toPoint())) {
                toggle();
            } else {
                activate();
            }
        }
        pressedLeading_ = false;
    }
    // Space toggles and Enter opens, matching the two click areas. Delete and Backspace only ask,
    // since requestDelete confirms before anything goes.
    void keyPressEvent(QKeyEvent* event) override {
        focusVisible_ = true;
        switch (event->key()) {
        case Qt::Key_Space:
            toggle();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activate();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            tile_->requestDelete();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        // Only focus that arrives by Tab or Shift+Tab shows the ring at once; otherwise it waits
        // for a key press.
        focusVisible_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        update();
    }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.setLayoutDirection(layoutDirection());
        // The menu runs its own event loop, in which the tile may go away. The guarded pointer is
        // then null and the action does nothing.
        menu.addAction(localizationsOrEnglish(this).commonDelete(), [tile = QPointer(tile_)] {
            if (tile) {
                tile->requestDelete();
            }
        });
        menu.exec(event->globalPos());
    }

private:
    ActionItemTile* tile_;
    // True between a left press on the leading square and the release that ends it.
    bool pressedLeading_ = false;
    // Whether focus was last used from the keyboard, which decides about the ring.
    bool focusVisible_ = false;
};

// The row read as one node: its title and runs, checked for a done to-do,
// selected when open or chosen, with a "Delete" action beside press.
class ActionTileAccessible final : public QAccessibleWidget {
public:
    explicit ActionTileAccessible(ActionTileRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    // The title and runs are only painted, so there are no children to report and the row is read
    // as a whole.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const ActionItemTile* tile = row()->tile();
        if (t == QAccessible::Name) {
            return tile->params().item.title;
        }
        // The runs are joined in the order painted, so due date, category and contact are heard as
        // they are seen.
        if (t == QAccessible::Description) {
            QStringList parts;
            for (const ActionTileRun& run : tile->runs()) {
                parts << run.text;
            }
            return parts.join(QStringLiteral(", "));
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const ActionItemTileParams& p = row()->tile()->params();
        // Checked means chosen in selection mode and done outside it: a finished to-do that is not
        // chosen reads as unchecked while choosing. An event outside selection mode cannot be
        // checked.
        if (p.selectionMode || p.item.isAction()) {
            s.checkable = true;
            s.checked = p.selectionMode ? p.isSelected : p.item.isCompleted();
        }
        s.selectable = true;
        s.selected = p.isActive || (p.selectionMode && p.isSelected);
        return s;
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        const ActionItemTileParams& p = row()->tile()->params();
        // The same condition under which toggle() acts, so no action is offered that would do
        // nothing for lack of a state to flip.
        if (p.selectionMode || p.item.isAction()) {
            names << toggleAction();
        }
        names << deleteName();
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        // The delete name is already in the user's language and serves as both identifier and
        // label; the base class knows only the standard names.
        return name == deleteName() ? name : QAccessibleWidget::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }
    // Goes through the same methods as mouse and keys, so selection mode and the delete question
    // apply here too.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            row()->activate();
        } else if (name == toggleAction()) {
            row()->toggle();
        } else if (name == deleteName()) {
            row()->tile()->requestDelete();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The cast holds because the constructor takes nothing but an ActionTileRow.
    ActionTileRow* row() const { return static_cast<ActionTileRow*>(widget()); }
    QString deleteName() const { return localizationsOrEnglish(widget()).commonDelete(); }
};

QAccessibleInterface* tileFactory(const QString&, QObject* object) {
    // The class name passed in is of no use: the row declares no Q_OBJECT, so its meta-object is
    // QWidget's. Null for other objects leaves them to another factory.
    if (auto* row = dynamic_cast<ActionTileRow*>(object)) {
        return new ActionTileAccessible(row);
    }
    return nullptr;
}

} // namespace

// Builds the runs in the order they are shown: when, category, contact, recurrence. Texts are
// fixed at the time of the call, so a new language, contact name or day needs a new call.
std::vector<ActionTileRun> actionTileRuns(const QWidget* context, const ActionResponse& item,
                                          bool showCategory, bool showContact,
                                          const std::function<QString(const QString&)>& contactName,
                                          const QDateTime& now) {
    std::vector<ActionTileRun> runs;
    const AppLocalizations t = localizationsOrEnglish(context);
    // A missing event time and a 0 both count as no time, and the row then has no time run.
    if (!item.isAction() && item.eventTime.value_or(0) > 0) {
        if (const auto when = item.eventDateTime()) {
            runs.push_back({ActionTileRun::Kind::time, formatOutcomeWhen(context, *when, now)});
        }
    }
    if (item.isAction() && item.dueDate) {
        const QString due = actionRowDueText(context, item, now);
        // A late to-do gets the overdue run in place of the due one. The third value of the due
        // run is its attention flag, which paints it in the warning colour if it falls today and
        // is not done.
        if (item.isOverdue(now)) {
            runs.push_back({ActionTileRun::Kind::overdue, due});
        } else {
            runs.push_back({ActionTileRun::Kind::due, due, item.isDueToday(now) && !item.isCompleted()});
        }
    }
    if (showCategory && !item.category.isEmpty()) {
        runs.push_back({ActionTileRun::Kind::category, categoryDisplayName(item.category, t)});
    }
    // The actor is dereferenced below, so a missing one has to count as personal. Without a
    // contactName function the raw actor is shown.
    if (showContact && !isPersonalActor(item.actor)) {
        runs.push_back({ActionTileRun::Kind::contact, contactName ? contactName(*item.actor) : *item.actor});
    }
    if (!item.isAction() && item.isRecurring) {
        const QString repeats = isCjk(t) ? t.dashboardCalendareventdetailsheetRepeatTitle()
                                         : t.dashboardCalendareventdetailsheetRepeatsLabel();
        // An empty recurrence text is treated like a missing one, as it would leave a glyph with
        // nothing beside it.
        runs.push_back({ActionTileRun::Kind::recurrence,
                        item.recurrenceDisplay && !item.recurrenceDisplay->isEmpty() ? *item.recurrenceDisplay
                                                                                     : repeats});
    }
    return runs;
}

ActionDeleteTexts actionDeleteTexts(const AppLocalizations& t, const ActionResponse& item) {
    const bool action = item.isAction();
    return {t.actionItemTileDeleteItem(action ? QStringLiteral("action") : QStringLiteral("event")),
            t.actionItemTileDeleteConfirmation(item.title),
            action ? t.actionItemDeleteConfirmAction() : t.dashboardCalendareventdetailsheetDeleteEvent()};
}

ActionItemTile::ActionItemTile(ActionItemTileParams params, QWidget* parent)
    : ScreenBase(parent), params_(std::move(params)) {
    // Runs once per process, with the first tile made. A static local is enough, because the
    // factory serves all rows.
    static const bool installed = [] {
        installAccessibleFactory(tileFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // No margins or spacing: heightForWidth passes on the row's own height, which holds only if
    // the layout adds nothing.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

ActionItemTile::~ActionItemTile() {
    // The row still exists here, since child widgets are deleted later by the base destructor. The
    // source has to go now because its callbacks use this tile.
    if (params_.drag && row_) {
        params_.drag->removeSource(row_);
    }
}

void ActionItemTile::build() {
    rebuild();
    // A contact saved later names the contact run.
    watch(contactsCacheProvider, [this](const ContactsCacheState&) { refreshRuns(); });
}

void ActionItemTile::retranslate() {
    // The runs hold finished text, so a new language means working them out again.
    refreshRuns();
}

void ActionItemTile::setParams(ActionItemTileParams params) {
    // The params that decide whether there is a swipe frame and a drag source. A change in any
    // other, such as the title or the count, keeps the row with its focus.
    const bool arrangement = params.selectionMode != params_.selectionMode ||
                             params.isSelected != params_.isSelected || params.drag != params_.drag;
    // Must come before params_ is replaced, while it still names the old drag object, and before
    // rebuild deletes the registered row.
    if (params_.drag && row_ && arrangement) {
        params_.drag->removeSource(row_);
    }
    params_ = std::move(params);
    if (arrangement || !row_) {
        rebuild();
    } else {
        refreshRuns();
    }
    // An unselected row makes room while others are dragged.
    setVisible(!(params_.selectionMode && params_.isDragging && !params_.isSelected));
}

void ActionItemTile::rebuild() {
    // Read before the row is deleted, so that a keyboard user keeps the place in the list.
    const bool hadFocus = row_ && row_->hasFocus();
    // The frame owns the row when there is one.
    if (frame_) {
        delete frame_;
    } else {
        delete row_;
    }
    // Both are cleared at once, because the frame is not made in each case below and requestDelete
    // tells the cases apart by it.
    frame_ = nullptr;
    row_ = nullptr;
    auto* row = new ActionTileRow(this);
    row_ = row;
    QWidget* top = row;
    // Only a chosen row in selection mode goes without the frame, which leaves its sideways
    // movement to dragging.
    if (!(params_.selectionMode && params_.isSelected)) {
        // The frame first waits for the answer from confirmDismiss and uses onDismissed for the
        // delete itself, so runDelete does not ask again.
        frame_ = new SwipeToDismissFrame(row,
                                         {.id = params_.item.id,
                                          .confirmDismiss = [this]() { return confirmDelete(); },
                                          .onDismissed = [this] { runDelete(); },
                                          .glyph = icon_glyphs::deleteBin},
                                         this);
        top = frame_;
    }
    layout()->addWidget(top);
    // The callbacks read params_ when they are called, not now. A new selectedCount causes no
    // rebuild, yet the next drag image shows it.
    if (params_.selectionMode && params_.drag) {
        params_.drag->addSource(
            row, {.payload = [this] { return DragPayload{.ids = {params_.item.id}}; },
                  .image = [this] { return dragImage(params_.isSelected ? params_.selectedCount : 1); }});
    }
    // Needed after row_ is set, as it also gives the new row its accessible name.
    refreshRuns();
    if (hadFocus) {
        row_->setFocus();
    }
}

void ActionItemTile::refreshRuns() {
    // Without a container there is no contacts service, and the actor is shown as stored.
    std::shared_ptr<ContactsCacheService> contacts;
    if (ProviderContainer* c = container()) {
        contacts = contactsCacheProvider.notifier(*c);
    }
    auto name = [contacts](const QString& actor) {
        return contacts ? getContactInfo(actor, *contacts).displayName : actor;
    };
    runs_ = actionTileRuns(this, params_.item, params_.showCategory, params_.showContact, name);
    // Null when called before the first rebuild; the runs are still stored for the row to read
    // later.
    if (row_) {
        row_->setAccessibleName(params_.item.title);
        row_->updateGeometry();
        row_->update();
    }
    // More or fewer runs can change the height, so both the row and the tile tell their layouts to
    // measure again.
    updateGeometry();
}

int ActionItemTile::heightForWidth(int width) const {
    // The cast holds because rebuild is the one place that sets row_ to a widget. Before that the
    // minimum height stands in.
    return row_ ? static_cast<ActionTileRow*>(row_)->heightFor(width) : DesignTokens::kMinRowHeight;
}

QSize ActionItemTile::sizeHint() const {
    return {320, heightForWidth(std::max(width(), 320))};
}

void ActionItemTile::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // sizeHint depends on the current width, so after a resize the old hint may no longer fit: a
    // narrower tile can wrap its runs.
    updateGeometry();
}

QCoro::Task<bool> ActionItemTile::confirmDelete() {
    // The texts are made before the wait and live in the coroutine, so the question keeps its
    // wording if the params change meanwhile. The answer is only returned; deleting is left to the
    // caller.
    const ActionDeleteTexts texts = actionDeleteTexts(l10n(), params_.item);
    auto asking = showAppConfirmDialog(this, texts.title, texts.message, texts.confirm, true);
    co_return co_await asking;
}

void ActionItemTile::requestDelete() {
    // The frame runs the same question and delete through its callbacks, so asking here as well
    // would ask twice.
    if (frame_) {
        frame_->requestDismiss();
        return;
    }
    // In multi-select mode there is no frame: ask, then delete in place.
    tasks().start([this](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = confirmDelete();
        const bool confirmed = co_await asking;
        // The guard is tested after the wait, before the tile is used again, as the dialog may
        // stay open for a long time.
        if (guard && confirmed) {
            runDelete();
        }
    });
}

void ActionItemTile::runDelete() {
    if (!params_.onDelete) {
        return;
    }
    // A copy, because setParams may replace params_ while the delete is still running.
    std::function<QCoro::Task<void>()> onDelete = params_.onDelete;
    tasks().start([this, onDelete](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto deleting = onDelete();
            co_await deleting;
        } catch (...) {
            // Kept beyond the handler, so that the guard can be checked before the message is
            // shown on this tile.
            failure = std::current_exception();
        }
        if (failure && guard) {
            showApiErrorNotification(this, failure);
        }
    });
}

QPixmap ActionItemTile::dragImage(int count) const {
    const QWidget* win = window();
    // Never wider than the row itself (beside a side rail it is far narrower).
    const int cardWidth = qRound(std::min(qRound((win ? win->width() : width()) * 0.85), width()) * 0.95);
    const int rowHeight = qRound(heightForWidth(cardWidth) * 0.95);
    return dragFeedbackImage(this, row_ ? row_->grab() : QPixmap(), QSize(cardWidth, rowHeight), count);
}

int dragFeedbackMargin() {
    // Transparent space around the card. The badge and the count pill stick out over its corners
    // and the shadow falls below it, so without this they would be cut off.
    return DesignTokens::kSpace12 + 16;
}

QPixmap dragFeedbackImage(const QWidget* context, const QPixmap& content, QSize card, int count) {
    const int margin = dragFeedbackMargin();
    const qreal dpr = context->devicePixelRatioF();
    // The pixmap is sized in device pixels, and the ratio set next lets the painter go on in
    // logical ones. At a ratio of 2 a card of 380 takes 760 pixels, plus the margins.
    QPixmap image(QSize(card.width() + 2 * margin, card.height() + 2 * margin) * dpr);
    image.setDevicePixelRatio(dpr);
    // A new pixmap holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const AppColors& c = AppColors::of(context);
    const QRectF box(margin, margin, card.width(), card.height());
    p.setPen(Qt::NoPen);
    p.setBrush(c.shadow);
    // The shadow is the card's own shape moved 4 down; the card painted over it leaves only the
    // lower edge visible.
    p.drawRoundedRect(box.translated(0, 4), DesignTokens::kCardRadius, DesignTokens::kCardRadius);
    p.setBrush(c.surfaceRaised);
    p.drawRoundedRect(box, DesignTokens::kCardRadius, DesignTokens::kCardRadius);
    // A null content, as dragImage passes without a row, leaves the card blank.
    if (!content.isNull()) {
        QPainterPath clip;
        clip.addRoundedRect(box, DesignTokens::kCardRadius, DesignTokens::kCardRadius);
        // The clip rounds the corners of the picture, and restore lifts it again, because the
        // badge and pill lie partly outside the card.
        p.save();
        p.setClipPath(clip);
        // Drawn into a rectangle, so a row picture of another size is scaled to the card.
        p.drawPixmap(box.toRect(), content);
        p.restore();
    }
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    // The drag badge over the top-start corner.
    const qreal badge = 32;
    const QRectF badgeBox(rtl ? box.right() + DesignTokens::kSpace12 - badge
                              : box.left() - DesignTokens::kSpace12,
                          box.top() - DesignTokens::kSpace12, badge, badge);
    p.setPen(QPen(c.surface, 2));
    p.setBrush(c.tint);
    p.drawEllipse(badgeBox);
    // An inset of 6 on each side leaves a glyph of 20 in the badge of 32.
    paintGlyph(&p, badgeBox.adjusted(6, 6, -6, -6), icon_glyphs::layers, c.onTint);
    // A single item needs no number, so the pill starts at 2.
    if (count > 1) {
        const QString text = localizationsOrEnglish(context).actionItemTileSelectedCount(count);
        const QFontMetricsF fm(context->font());
        // At least as wide as it is high, so a short text gets a circle: 10 + 12 = 22 becomes 28,
        // while a text of 40 gives 52.
        const qreal w = std::max<qreal>(28, std::ceil(fm.horizontalAdvance(text)) + 12);
        // Sits on the top corner opposite the badge and swaps sides with it in right-to-left.
        const QRectF pill(rtl ? box.left() - DesignTokens::kSpace8 : box.right() + DesignTokens::kSpace8 - w,
                          box.top() - DesignTokens::kSpace8, w, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(c.tint);
        p.drawRoundedRect(pill, 14, 14);
        p.setPen(c.onTint);
        p.setFont(context->font());
        p.drawText(pill, Qt::AlignCenter, text);
    }
    return image;
}

} // namespace velquin
