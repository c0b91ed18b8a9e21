/*
 * Checks the geometry of a shown window and reports each failure with the element and its measured
 * pixels. The rules look at single widgets (cut text, a place outside the window, insets), at
 * pairs (overlapping controls, neighbours, a control over text) and at scrolled positions. Boxes
 * are compared in window coordinates, mostly by their visible part. scrollEndRules and
 * listPageRules move scroll bars, run events and set the old value again, so they walk guarded
 * widget lists; listPageRules repeats elidedTextRules and neighbourRules at each page it turns to.
 */
#include "tools/testing/screen_layout_rules.h"

#include "tools/testing/screen_rule_parts.h"
#include "tools/testing/screen_text_rules.h"

#include "tools/testing/accessible_tree.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/router/router_view.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/auth/auth_action_button.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>

namespace velquin::testing {

using namespace parts;

namespace {

// Whether the widget's box lies inside each parent up to the window; a
// scroll area's viewport clips by design and ends the walk.
bool clippedByParent(const QWidget* w) {
    // box is moved into the coordinates of each parent in turn and is not trimmed on the way, so
    // the original extent is held against every ancestor. A widget at x 90 and 30 wide spans 90 to
    // 119 and reaches past a parent 100 wide.
    QRect box = w->rect();
    const QWidget* at = w;
    while (at->parentWidget() && !at->isWindow()) {
        box.translate(at->pos());
        const QWidget* parent = at->parentWidget();
        if (isViewport(parent))
            return false;
        if (!parent->rect().contains(box))
            return true;
        at = parent;
    }
    return false;
}

// Each kind of widget has its own measure of fit, and kinds without a branch are passed over. A
// text gives at most one line: its parents are looked at only when it fits its own box.
QStringList cutTextsIn(const QList<QWidget*>& widgets) {
    QStringList out;
    for (QWidget* w : widgets) {
        if (!w->isVisible() || w->width() <= 0 || fadedOut(w))
            continue;
        QString text;
        bool cut = false;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            text = label->text();
            // Markup is skipped because the plain font metrics below would measure its tags as
            // text.
            if (text.isEmpty() || Qt::mightBeRichText(text))
                continue;
            const QRect box = label->contentsRect();
            const QFontMetrics fm(label->font());
            // A wrapping label trades width for height, so its height is what counts. Without
            // wrapping the whole text needs one line: an advance of 120 in a contents box 118 wide
            // is cut.
            if (label->wordWrap())
                cut = label->height() < label->heightForWidth(label->width());
            else
                cut = box.width() < fm.horizontalAdvance(text) || box.height() < fm.height();
        } else if (const auto* elided = qobject_cast<const ElidedLabel*>(w)) {
            // Shortening with an ellipsis is the label's way; a line cut in height is not.
            text = elided->text();
            if (text.isEmpty())
                continue;
            const int needed = elided->hasHeightForWidth() ? elided->heightForWidth(elided->width())
                                                           : elided->sizeHint().height();
            // The last line's leading below its glyphs may go.
            const qreal scale = textScaleOf(elided);
            const int glyphs = QFontMetrics(scaledFont(elided->textStyle(), scale)).height();
            // With 60 pixels needed, a line height of 24 and glyphs 19 high, the leading is 5: a
            // label 55 high passes and one 54 high is cut. The lower bound of 0 covers a font
            // taller than its line height, which would otherwise raise the demand.
            const int leading =
                std::max(0, static_cast<int>(elided->textStyle().lineHeight() * scale) - glyphs);
            cut = elided->height() < needed - leading;
            if (cut)
                text += QStringLiteral(" (%1 of %2 pixels high)").arg(elided->height()).arg(needed);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            // The text it draws now (shortened with an ellipsis, if it does so)
            // in the room the style leaves it.
            text = button->text();
            if (text.isEmpty())
                continue;
            const QFontMetrics fm(button->font());
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            // The style adds its frame and padding to the text and icon, so the width must hold
            // those too. The height is held against the font alone: a button flatter than the
            // style would make it passes while one line of text fits.
            const QSize needed =
                button->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                                  QSize(fm.horizontalAdvance(text) + iconWidth,
                                                        std::max(fm.height(), button->iconSize().height())),
                                                  button);
            cut = button->width() < needed.width() || button->height() < fm.height();
        } else if (const auto* field = dynamic_cast<const AppInputDecorator*>(w)) {
            // A field's outline and its text inside it.
            text = field->decoration().label;
            // bottom() is the last row inside the box, so in a field 56 high a bottom of 55 fits
            // and 56 does not.
            cut = field->box().bottom() >= field->height();
        } else if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            // An empty field shows its placeholder, so that is what gets named. The width is not
            // measured, since a line edit scrolls a long text sideways.
            text = line->text().isEmpty() ? line->placeholderText() : line->text();
            if (text.isEmpty())
                continue;
            cut = line->contentsRect().height() < QFontMetrics(line->font()).height();
        } else {
            continue;
        }
        if (glyphsOnly(text))
            continue;
        if (cut) {
            // layoutRules splits these lines at the closing quote and the space after it, so both
            // messages must keep the shape of class name, quoted text, then the complaint.
            out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text +
                       QStringLiteral("' does not fit its box");
        } else if (clippedByParent(w)) {
            out << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" '") + text +
                       QStringLiteral("' reaches past its parent");
        }
    }
    return out;
}

// Inside a notice of the notification overlay.
bool inNotice(const QWidget* w) {
    // Starts at the widget itself and includes the window before stopping, so a notice that is a
    // window of its own is recognised too.
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (at->objectName().startsWith(QLatin1String("appNotification")) ||
            QLatin1String(at->metaObject()->className()).contains(QLatin1String("Notification")))
            return true;
        if (at->isWindow())
            break;
    }
    return false;
}

bool inLayout(const QLayout* layout, const QWidget* w) {
    // A null layout ends the loop at once, which lets the recursion pass on item->layout()
    // unchecked for items that hold a widget or a spacer. Nested layouts are searched, but not the
    // layouts of child widgets.
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || inLayout(item->layout(), w))
            return true;
    }
    return false;
}

// A control that floats over the page (placed by hand, in no layout) above
// a list that scrolls: the list scrolls its rows out from under it.
bool floatsOverScrollingList(const QWidget* floating, const QWidget* listed) {
    const QWidget* parent = floating->parentWidget();
    if (!parent || inLayout(parent->layout(), floating))
        return false;
    // The area must not hold the floating control, or both would scroll together, and it must have
    // some range, or the row could not be moved out from under it.
    const QAbstractScrollArea* area = scrolledBy(listed);
    return area && !area->isAncestorOf(floating) && area->verticalScrollBar()->maximum() > 0;
}

// What a user can press or type into.
bool isControl(const QWidget* w) {
    // Scroll areas are ruled out first because they may accept Tab focus without being something
    // to press. The focus test is on the Tab bit, which strong and wheel focus include; a button
    // counts whatever its policy.
    if (bareScrollArea(w) || isViewport(w))
        return false;
    return qobject_cast<const QAbstractButton*>(w) || (w->focusPolicy() & Qt::TabFocus);
}

} // namespace

// Takes in the whole window, where layoutRules keeps to the widgets of one layer.
QStringList cutTexts(QWidget* window) {
    return cutTextsIn(window->findChildren<QWidget*>());
}

// Rows may share a little spare height; more reads as a gap in the list.
constexpr int kStretchSlack = 16;

// Collects the controls once, reporting those outside the window on the way, then compares them in
// pairs, and last looks at stretched rows and cut texts over every widget of the layer in this
// window.
std::vector<Finding> layoutRules(QWidget* window, const QWidget* layer) {
    std::vector<Finding> out;
    std::vector<std::pair<QWidget*, QRect>> controls;
    // A control as large as a page is a container that takes the focus (a
    // fault of its own), and notices float over everything for a while.
    const int pageArea = window->width() * window->height() / 4;
    for (QWidget* w : layerWidgets(layer)) {
        // A widget with a focus proxy hands its focus to another widget, so counting it as well
        // would set one control against itself.
        if (w->window() != window || !shownNow(w) || !isControl(w) || w->focusProxy() || inNotice(w))
            continue;
        const QRect shown = visibleRect(w);
        // In an 800 by 600 window the limit is 120000 square pixels: a control showing 400 by 300
        // is still checked, one showing 401 by 300 is left out.
        if (shown.width() * shown.height() > pageArea)
            continue;
        controls.emplace_back(w, shown);
        const QRect whole = windowRect(w);
        // Uses the whole box, not the visible part, which clipping would already have trimmed to
        // the window. Scrolled controls may lie outside, as scrolling brings them in.
        if (!scrolledBy(w) && !window->rect().contains(whole)) {
            out.push_back({QStringLiteral("outside"), describe(w),
                           QStringLiteral("at %1,%2 %3x%4 in a %5x%6 window")
                               .arg(whole.x())
                               .arg(whole.y())
                               .arg(whole.width())
                               .arg(whole.height())
                               .arg(window->width())
                               .arg(window->height())});
        }
    }
    // The second index starts after the first, so a pair is reported once. Nested controls share
    // their area by nature and are passed over.
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i].first;
            QWidget* b = controls[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || floatsOverScrollingList(a, b) ||
                floatsOverScrollingList(b, a))
                continue;
            const QRect both = controls[i].second & controls[j].second;
            // Neighbours may touch by up to 2 pixels either way: a shared strip of 40 by 2 passes,
            // a corner of 3 by 3 does not.
            if (both.width() > 2 && both.height() > 2) {
                out.push_back({QStringLiteral("overlap"), describe(a),
                               QStringLiteral("overlaps %1 by %2x%3")
                                   .arg(describe(b))
                                   .arg(both.width())
                                   .arg(both.height())});
            }
        }
    }
    QList<QWidget*> widgets;
    for (QWidget* w : layerWidgets(layer)) {
        if (w->window() == window)
            widgets << w;
    }
    // A row given a page's spare height spreads its lines apart: the column
    // it stands in lacks a stretch.
    for (QWidget* w : widgets) {
        if (!qobject_cast<AppListTile*>(w) || !shownNow(w))
            continue;
        // The larger of the two wishes counts, so a row whose text wraps at its present width is
        // not called stretched. With 56 wanted, 72 is still accepted and 73 is reported.
        const int wanted =
            std::max(w->sizeHint().height(), w->hasHeightForWidth() ? w->heightForWidth(w->width()) : 0);
        if (w->height() > wanted + kStretchSlack) {
            out.push_back({QStringLiteral("stretched"), describe(w),
                           QStringLiteral("%1 px tall for %2 px of content").arg(w->height()).arg(wanted)});
        }
    }
    // Splits the line made by cutTextsIn: "QLabel 'Name' does not fit its box" becomes the element
    // "QLabel 'Name'", its closing quote put back, and the detail "does not fit its box".
    for (const QString& cut : cutTextsIn(widgets))
        out.push_back({QStringLiteral("cut"), cut.section(QStringLiteral("' "), 0, 0) + u'\'',
                       cut.section(QStringLiteral("' "), 1)});
    return out;
}

// Finds the boxes that owe their content a margin (detail panes, sheets, padded cards), then
// measures the texts and controls inside against both sides. inset is the least distance allowed,
// and also what tells a padded card from a tight one.
std::vector<Finding> insetRules(QWidget* window, const QWidget* layer, int inset) {
    std::vector<Finding> out;
    // A detail pane holds its detail as a sheet does; its close stands in
    // the pane's corner.
    QSet<const QWidget*> panes;
    QSet<const QWidget*> paneCloses;
    for (QWidget* w : layerWidgets(layer)) {
        // A split that shows its master alone has no pane on show, so nothing of it is collected.
        if (const auto* split = qobject_cast<const MasterDetailLayout*>(w);
            split && split->detail() && split->form() != MasterDetailLayout::Form::masterAlone) {
            panes.insert(split->detailPane());
            paneCloses.insert(split->closeButton());
        }
    }
    for (QWidget* box : layerWidgets(layer)) {
        const bool pane = panes.contains(box);
        const bool sheet = pane || box->objectName() == QLatin1String("appBottomSheet") ||
                           box->objectName() == QLatin1String("appDialogSheet");
        // A padded card: a segmented control's pill holds its segments tight.
        const bool card = qobject_cast<const AppCard*>(box) && box->layout() &&
                          box->layout()->contentsMargins().left() >= inset;
        if (box->window() != window || !shownNow(box) || !(sheet || card))
            continue;
        const QRect outer = windowRect(box);
        for (QWidget* w : box->findChildren<QWidget*>()) {
            // What the box scrolls keeps its inset below the fold too.
            if (w->window() != window || paneCloses.contains(w) ||
                !(shownNow(w) || (w->isVisible() && scrolledBy(w) && box->isAncestorOf(scrolledBy(w)))))
                continue;
            // A row or a nested card keeps the space inside itself, and a
            // pane's page header its own.
            bool inRow = false;
            // Walks from the widget up to the box, the box itself excluded, since a card being
            // checked would otherwise exempt all it holds.
            for (const QWidget* up = w; up && up != box; up = up->parentWidget()) {
                if (pane && qobject_cast<const AppPageHeader*>(up))
                    inRow = true;
                // A pressable surface exempts what it holds, not itself, and only when it spans
                // nine tenths of the box: in a box 400 wide, one of 360 counts as a row and one of
                // 359 does not.
                if (qobject_cast<const AppListTile*>(up) || qobject_cast<const AppCard*>(up) ||
                    qobject_cast<const QAbstractItemView*>(up) || qobject_cast<const QScrollBar*>(up) ||
                    (qobject_cast<const InteractiveSurface*>(up) && up != w &&
                     up->width() * 10 >= box->width() * 9))
                    inRow = true;
            }
            if (inRow)
                continue;
            const bool text = qobject_cast<const QLabel*>(w) || qobject_cast<const ElidedLabel*>(w);
            const bool control = isControl(w) && !bareScrollArea(w) && !qobject_cast<const AppCard*>(w);
            if (!text && !control)
                continue;
            // A blank label has a box but nothing to see, so its distance from the edge does not
            // matter.
            if (const auto* label = qobject_cast<const QLabel*>(w);
                label && label->text().trimmed().isEmpty())
                continue;
            if (const auto* elided = qobject_cast<const ElidedLabel*>(w);
                elided && elided->text().trimmed().isEmpty())
                continue;
            const QRect r = windowRect(w);
            // In a box from 0 to 399, a widget from 16 to 379 stands 16 from the left and 20 from
            // the right; with an inset of 20 the left side fails, and the one finding gives both
            // distances.
            const int left = r.left() - outer.left();
            const int right = outer.right() - r.right();
            if (left < inset || right < inset)
                out.push_back({QStringLiteral("inset"), describe(w),
                               QStringLiteral("%1 px from the %2's start and %3 px from its end (needs %4)")
                                   .arg(left)
                                   .arg(pane    ? QStringLiteral("pane")
                                        : sheet ? QStringLiteral("sheet")
                                                : QStringLiteral("card"))
                                   .arg(right)
                                   .arg(inset)});
        }
    }
    return out;
}

} // namespace velquin::testing

namespace velquin::testing {

namespace {

// What a text widget shows of its text: the runs it paints, else its box
// (window coordinates).
QRect inkedBox(QWidget* text) {
    // The union of the painted runs, moved from the widget's coordinates to the window's and
    // trimmed to its box. When no run is found the whole box stands in, so such a text is still
    // checked.
    QRect out;
    const QPoint at = text->mapTo(text->window(), QPoint(0, 0));
    for (const PaintedRun& run : paintedRuns(text))
        out |= run.rect.toAlignedRect().translated(at);
    return out.isEmpty() ? windowRect(text) : out & windowRect(text);
}

bool hasText(const QWidget* w) {
    // A label with a pixmap shows a picture, so it has no text to cover.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return label->pixmap().isNull() && !label->text().trimmed().isEmpty();
    if (const auto* elided = qobject_cast<const ElidedLabel*>(w))
        return !elided->text().trimmed().isEmpty();
    return false;
}

bool sizable(const QRect& both) {
    return both.width() > 2 && both.height() > 2;
}

} // namespace

// Looks for three kinds of covering: widgets of one layout over each other, rich rows whose lines
// run past their row, and painted text that reaches into another row of its view. The last works
// on texts, which must have been read at the present scroll position.
std::vector<Finding> neighbourRules(QWidget* window, const QWidget* layer,
                                    const std::vector<ShownText>& texts) {
    std::vector<Finding> out;
    // Parts a layout placed side by side never stand over one another: the
    // later one (drawn above) cuts what the earlier one shows.
    for (QWidget* parent : layerWidgets(layer)) {
        if (parent->window() != window || !parent->layout() || !shownNow(parent))
            continue;
        std::vector<QWidget*> placed;
        // Qt keeps child widgets in stacking order, so a later one is drawn above. The pair loop
        // relies on that order to say which is covered and which stands over it.
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && !w->isWindow() && shownNow(w) && inLayout(parent->layout(), w) && !inNotice(w))
                placed.push_back(w);
        }
        for (size_t i = 0; i < placed.size(); ++i) {
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const QRect both = visibleRect(placed[i]) & visibleRect(placed[j]);
                if (sizable(both))
                    out.push_back({QStringLiteral("neighbour-cut"), describe(placed[i]),
                                   QStringLiteral("%1 stands over %2x%3 of it")
                                       .arg(describe(placed[j]))
                                       .arg(both.width())
                                       .arg(both.height())});
            }
        }
    }
    // A rich row lays its lines out inside its row: lines past it (chips
    // wrapped onto a line the row was not measured for) are cut by the next
    // row, painted after it.
    for (QWidget* w : layerWidgets(layer)) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        const AppThemeData* theme = view ? AppTheme::of(view) : nullptr;
        if (!view || !theme || !view->model() || view->window() != window || !shownNow(view) ||
            !RichRowDelegate::attachedTo(view))
            continue;
        // The row is laid out again here instead of being read from the screen, so the metrics
        // must come from the view's own theme and text scale or the result would not match what is
        // painted.
        const RichRowMetrics m = RichRowMetrics::forScale(theme->text, textScaleOf(view));
        const QRect port = view->viewport()->rect();
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
            const QModelIndex index = view->model()->index(r, 0, view->rootIndex());
            const QRect rect = view->visualRect(index);
            // Rows out of the viewport are not laid out; listPageRules scrolls to reach more of
            // them.
            const std::optional<RichRow> row =
                rect.intersects(port) ? RichRowDelegate::richRowAt(index) : std::nullopt;
            if (!row || !richRowFollowsWidth(*row))
                continue;
            const RichRowGeometry g = layoutRichRow(*row, rect, view->layoutDirection(), m);
            int bottom = g.title.bottom();
            for (const std::vector<QRect>* parts : {&g.chips, &g.badges})
                for (const QRect& part : *parts)
                    bottom = std::max(bottom, part.bottom());
            // One pixel past the row is let go: with the row's bottom at 99, a chip ending at 100
            // passes and one ending at 101 is reported as 2 px past.
            if (bottom > rect.bottom() + 1)
                out.push_back({QStringLiteral("neighbour-cut"),
                               describe(view) + QStringLiteral(" row ") + quoted(row->title),
                               QStringLiteral("lays its lines out %1 px past its row, under the next")
                                   .arg(bottom - rect.bottom())});
        }
    }
    // A painted row's text reaches into the next row, which paints over it.
    for (const ShownText& t : texts) {
        if (!t.painted || t.row)
            continue;
        for (const ShownText& row : texts) {
            // Rows of other widgets and the text's own row are no neighbours here. The first row
            // reached ends the search, so a text gives one finding however many rows it crosses.
            if (!row.row || row.widget != t.widget || row.rowRect == t.rowRect)
                continue;
            const QRect both = row.rowRect & t.rect;
            if (sizable(both)) {
                out.push_back({QStringLiteral("neighbour-cut"), t.element,
                               QStringLiteral("reaches %1 px into the row %2")
                                   .arg(both.height())
                                   .arg(quoted(row.text))});
                break;
            }
        }
    }
    return out;
}

std::vector<Finding> controlOverTextRules(QWidget* window, const QWidget* layer) {
    std::vector<Finding> out;
    const int pageArea = window->width() * window->height() / 4;
    std::vector<QWidget*> controls;
    std::vector<QWidget*> labels;
    for (QWidget* w : layerWidgets(layer)) {
        if (w->window() != window || !shownNow(w) || inNotice(w))
            continue;
        // An enabled pressable widget is not counted as a label even when it is too large to be
        // listed as a control. A disabled one may still be a label if it carries text.
        if (isPressable(w) && w->isEnabled() && !w->focusProxy()) {
            const QRect shown = visibleRect(w);
            if (shown.width() * shown.height() <= pageArea)
                controls.push_back(w);
        } else if (hasText(w)) {
            labels.push_back(w);
        }
    }
    for (QWidget* control : controls) {
        for (QWidget* label : labels) {
            // The plain box test comes before inkedBox so that painted runs are read only for
            // pairs that meet at all.
            if (control->isAncestorOf(label) || label->isAncestorOf(control) ||
                floatsOverScrollingList(control, label) ||
                !sizable(visibleRect(control) & visibleRect(label)))
                continue;
            // Empty room in a label may be covered: if a label 200 wide paints text over its first
            // 80 pixels, a button over its last 40 is no finding.
            const QRect both = visibleRect(control) & inkedBox(label) & visibleRect(label);
            if (sizable(both))
                out.push_back({QStringLiteral("control-over-text"), describe(control),
                               QStringLiteral("stands over %1x%2 of %3")
                                   .arg(both.width())
                                   .arg(both.height())
                                   .arg(describe(label))});
        }
    }
    return out;
}

// Scrolls each area to its end, finds the control that reaches lowest there, and reports it when
// part of it stays below the view or another widget lies over it. At most one finding comes from
// an area.
std::vector<Finding> scrollEndRules(QWidget* window, const QWidget* layer) {
    std::vector<Finding> out;
    // Scrolling lets the page rebuild: a widget gone meanwhile is passed over.
    for (const QPointer<QWidget>& w : guardedLayerWidgets(layer)) {
        auto* area = qobject_cast<QScrollArea*>(w.data());
        if (!area || area->window() != window || !area->widget() || !shownNow(area))
            continue;
        // One that does not scroll at all may still hold rows below its end.
        QScrollBar* bar = area->verticalScrollBar();
        const int was = bar->value();
        // Events run before anything is measured, so that what the page moves or rebuilds on
        // scrolling is in place when the boxes are read.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        const QRect port = visibleRect(area->viewport());
        // What of a control its containers inside the content leave (the
        // content's own end aside): one a collapsed or clipping part hides
        // is the cut rule's.
        const auto insideContent = [&](const QWidget* c) {
            // Starts at the control's parent and stops short of the content widget, so trimming by
            // the scrolled content's own edge does not hide a control that lies past it.
            QRect box = windowRect(c);
            for (const QWidget* at = c->parentWidget(); at && at != area->widget(); at = at->parentWidget())
                box &= windowRect(at);
            return box;
        };
        // The last control of the content, its own scroll areas' aside.
        QWidget* last = nullptr;
        QRect lastBox;
        for (QWidget* c : area->widget()->findChildren<QWidget*>()) {
            // Controls of a nested scroll area belong to that area's own turn. One taller than the
            // view could not be shown whole at any position, so it is left out.
            if (!c->isVisible() || !c->isEnabled() || !isControl(c) || c->focusProxy() ||
                scrolledBy(c) != area || c->height() > port.height())
                continue;
            const QRect box = insideContent(c);
            if (box.isEmpty())
                continue;
            if (!last || box.bottom() > lastBox.bottom()) {
                last = c;
                lastBox = box;
            }
        }
        if (last) {
            // With the view ending at 600, a control from 570 to 617 shows 31 of its 48 pixels and
            // lies past the end, which is reported. One hidden at the top is not, as its bottom is
            // above the view's.
            const QRect shown = lastBox & port;
            // childAt gives the innermost widget at that point, so a child of the control itself,
            // such as its label, is not taken for something lying over it.
            QWidget* top = window->childAt(shown.isEmpty() ? lastBox.center() : shown.center());
            // Above the view at the end, with only text below it, it is
            // scrolled past, not out of reach.
            if (shown.height() < lastBox.height() && lastBox.bottom() > port.bottom()) {
                out.push_back({QStringLiteral("scroll-end"), describe(last),
                               QStringLiteral("at the end of %1 it shows %2 of its %3 px")
                                   .arg(describe(area))
                                   .arg(shown.height())
                                   .arg(lastBox.height())});
            } else if (!shown.isEmpty() && top && top != last && !last->isAncestorOf(top)) {
                out.push_back(
                    {QStringLiteral("scroll-end"), describe(last),
                     QStringLiteral("at the end of %1 it lies under %2").arg(describe(area), describe(top))});
            }
        }
        // Puts the page back where it stood and lets it settle, so the next area and later rules
        // see the former position.
        bar->setValue(was);
        QApplication::processEvents();
    }
    return out;
}

// Runs the text and neighbour rules at further scroll positions of each list, so rows beyond the
// first view are judged too. maxPages bounds the work for a long list; rows past that many steps
// are not looked at.
std::vector<Finding> listPageRules(QWidget* window, const QWidget* layer, int maxPages) {
    std::vector<Finding> out;
    for (const QPointer<QWidget>& w : guardedLayerWidgets(layer)) {
        auto* list = qobject_cast<QAbstractItemView*>(w.data());
        if (!list || list->window() != window || !shownNow(list))
            continue;
        QScrollBar* bar = list->verticalScrollBar();
        if (bar->maximum() <= bar->minimum())
            continue;
        const int was = bar->value();
        // At least 1, since a page step of 0 would hold the walk at the same value until maxPages
        // ran out.
        const int step = std::max(1, bar->pageStep());
        for (int at = bar->minimum(), pages = 0; pages < maxPages; at += step, ++pages) {
            // The last step is cut to the end of the range: from 0 to 250 with a step of 100, the
            // stops are 0, 100, 200 and 250. The position the list already stands at is passed
            // over.
            const int value = std::min(at, bar->maximum());
            if (value != was) {
                bar->setValue(value);
                QApplication::processEvents();
                // Read afresh after each move, because the rects of the texts hold for one scroll
                // position.
                const std::vector<ShownText> texts = shownTexts(window, layer);
                std::vector<Finding> found = elidedTextRules(texts);
                for (Finding& f : neighbourRules(window, layer, texts))
                    found.push_back(std::move(f));
                for (Finding& f : found) {
                    // neighbourRules covers the whole layer, not this list alone, so a fault
                    // elsewhere comes back at every page; one that matches in rule, element and
                    // detail is kept once.
                    const bool seen = std::any_of(out.begin(), out.end(), [&](const Finding& o) {
                        return o.rule == f.rule && o.element == f.element && o.detail == f.detail;
                    });
                    if (!seen)
                        out.push_back(std::move(f));
                }
            }
            if (value == bar->maximum())
                break;
        }
        bar->setValue(was);
        QApplication::processEvents();
    }
    return out;
}

} // namespace velquin::testing
