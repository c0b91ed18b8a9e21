/*
 * Judges what a keyboard user sees after Enter opens a popup or Tab reaches a list, and returns
 * the failures as findings. For a popup, keyboardMenuRules grabs it as it stands, asks
 * currentEntryOf which entry is current, makes that entry not current for a second grab, puts it
 * back, and hands both pictures to the image overload to measure. tabStopRules reads widgets and
 * models alone, no pixels, over the stops a Tab walk recorded. Both paths use actionableRow, so a
 * list of nothing but headings and disabled rows has nothing to mark in either.
 */
#include "tools/testing/screen_keyboard_rules.h"

#include "core/widgets/list_row_accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextEdit>

namespace velquin::testing {

namespace {

// The commonest colour of the image inside rect, or, with outside, of the
// image around it.
QRgb commonestOf(const QImage& image, const QRect& rect, bool outside) {
    // The test against outside keeps the pixels within rect when it is false and those around it
    // when it is true. Alpha is forced to opaque so that the spare byte of a pixel does not split
    // one colour into several. Lines are read as QRgb, so the image must hold 32-bit pixels;
    // keyboardMenuRules converts it first.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (rect.contains(x, y) != outside)
                ++counts[line[x] | 0xff000000u];
        }
    }
    // With no pixel counted, as when rect covers the whole image and outside is asked for, 0 comes
    // back. Its alpha is zero, so it equals no colour that was counted.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// An entry looks current when this many of its pixels change with it.
constexpr int kMinChangedPixels = 20;

// Both images must hold 32-bit pixels and px must lie inside them, since the loops do not clip.
// Grabs of different sizes cannot be matched pixel by pixel and give 0, which the caller reads as
// an entry that looks unmarked.
int changedPixels(const QImage& a, const QImage& b, const QRect& px) {
    if (a.size() != b.size())
        return 0;
    int changed = 0;
    for (int y = px.top(); y <= px.bottom(); ++y) {
        const QRgb* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = px.left(); x <= px.right(); ++x)
            changed += (la[x] | 0xff000000u) != (lb[x] | 0xff000000u);
    }
    return changed;
}

// A row that sets nothing under this role yields an invalid QVariant, which differs from the
// heading value, so an unmarked row is no heading.
bool isHeadingRow(const QModelIndex& index) {
    return index.data(kListRowAccessibleRole) == QVariant(int(QAccessible::Heading));
}

// A row a user acts on: enabled, no heading.
bool actionableRow(const QModelIndex& index) {
    return index.isValid() && (index.flags() & Qt::ItemIsEnabled) && !isHeadingRow(index);
}

// Whether the label only shows text: no link the keyboard can follow, no
// text it selects.
bool mereText(const QWidget* w) {
    // Flags for the mouse alone do not count: a label whose text can be selected by mouse only is
    // still mere text as a Tab stop.
    constexpr Qt::TextInteractionFlags keys =
        Qt::LinksAccessibleByKeyboard | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !(label->textInteractionFlags() & keys);
    if (const auto* text = qobject_cast<const QTextEdit*>(w))
        return !(text->textInteractionFlags() & keys);
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !(plain->textInteractionFlags() & keys);
    // Other widgets are judged by the role they report; one without an accessible interface is not
    // taken for text.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    return iface && (iface->role() == QAccessible::Heading || iface->role() == QAccessible::StaticText);
}

} // namespace

// Tries a QMenu first, then a popup without a visible item view, whose focused descendant is the
// entry, then the view's current row. choosable stays true unless a menu or a model shows there is
// nothing to choose, so a popup of focusable entries with the focus elsewhere counts as painting
// no current entry.
CurrentEntry currentEntryOf(QWidget* popup) {
    CurrentEntry out;
    if (!popup)
        return out;
    if (auto* menu = qobject_cast<QMenu*>(popup)) {
        out.choosable = false;
        for (const QAction* action : menu->actions())
            out.choosable =
                out.choosable || (!action->isSeparator() && action->isVisible() && action->isEnabled());
        QAction* active = menu->activeAction();
        if (!active || active->isSeparator())
            return out;
        out.named = true;
        out.rect = menu->actionGeometry(active);
        out.text = active->text();
        return out;
    }
    // A popup of entries that take the keyboard themselves: the one that has it.
    QWidget* focused = QApplication::focusWidget();
    auto* view = popup->findChild<QAbstractItemView*>();
    if (!view || !view->isVisible()) {
        if (!focused || focused == popup || !popup->isAncestorOf(focused))
            return out;
        out.named = true;
        // Clipped to the popup, as the grab shows no more than that; an entry scrolled wholly out
        // leaves an empty rect.
        out.rect = QRect(focused->mapTo(popup, QPoint(0, 0)), focused->size()) & popup->rect();
        out.text = focused->accessibleName();
        return out;
    }
    if (const QAbstractItemModel* model = view->model()) {
        out.choosable = false;
        for (int r = 0; r < model->rowCount(view->rootIndex()) && !out.choosable; ++r)
            out.choosable = actionableRow(model->index(r, 0, view->rootIndex()));
    }
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return out;
    out.named = true;
    // visualRect is in viewport coordinates and the grab in the popup's: a row at y 40 in a
    // viewport that starts at y 8 of the popup stands at 48.
    const QRect r = view->visualRect(current);
    out.rect = QRect(view->viewport()->mapTo(popup, r.topLeft()), r.size()) & popup->rect();
    out.text = current.data().toString();
    return out;
}

std::vector<Finding> keyboardMenuRules(const QImage& source, const CurrentEntry& current,
                                       const QString& element, const QImage& plain) {
    if (!current.named && !current.choosable)
        return {};
    if (!current.named)
        return {{QStringLiteral("menu-current"), element,
                 QStringLiteral("opened by the keyboard, it paints no current entry")}};
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Inside the entry, clear of a ring or a rounded fill's edge.
    const QRect px = pixelRect(image, current.rect.adjusted(3, 3, -3, -3));
    // Stops here so that the measures below do not run over an empty area.
    if (px.isEmpty())
        return {{QStringLiteral("menu-current"), element,
                 QStringLiteral("its current entry '%1' is not in view").arg(current.text)}};
    std::vector<Finding> out;
    // With a plain image the whole entry is compared, not the inset px, so a ring along its edge
    // counts: 20 changed pixels pass, 19 do not. Without one, the commonest colour inside the
    // entry must differ from the commonest around it.
    const bool standsApart = plain.isNull()
                                 ? commonestOf(image, px, false) != commonestOf(image, px, true)
                                 : changedPixels(image, plain.convertToFormat(QImage::Format_RGB32),
                                                 pixelRect(image, current.rect)) >= kMinChangedPixels;
    if (!standsApart)
        out.push_back(
            {QStringLiteral("menu-current"), element,
             QStringLiteral("its current entry '%1' is painted as the others are").arg(current.text)});
    const InkMeasure ink = measureInk(image, px);
    // The small term absorbs floating-point rounding, so a contrast equal to the minimum passes.
    if (ink.contrast + 1e-6 < kMinTextContrast)
        out.push_back({QStringLiteral("menu-current"), element,
                       QStringLiteral("its current entry '%1' reads at %2:1 (needs %3:1)")
                           .arg(current.text)
                           .arg(ink.contrast, 0, 'f', 2)
                           .arg(kMinTextContrast)});
    return out;
}

std::vector<Finding> keyboardMenuRules(QWidget* popup, const QString& element) {
    if (!popup)
        return {};
    // Taken before the branches below change the current entry: this is the picture to judge, and
    // plain is just its counterpart.
    const QImage image = popup->grab().toImage();
    const CurrentEntry current = currentEntryOf(popup);
    QImage plain;
    if (auto* menu = qobject_cast<QMenu*>(popup); menu && current.named) {
        QAction* active = menu->activeAction();
        menu->setActiveAction(nullptr);
        plain = popup->grab().toImage();
        menu->setActiveAction(active);
    } else if (QWidget* focused = QApplication::focusWidget(); current.named &&
                                                               !popup->findChild<QAbstractItemView*>() &&
                                                               focused && popup->isAncestorOf(focused)) {
        // Moving the focus and running events can delete the entry, hence the guarded pointer and
        // the test before the focus goes back.
        const QPointer<QWidget> entry(focused);
        popup->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        plain = popup->grab().toImage();
        if (entry)
            entry->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    } else if (auto* view = popup->findChild<QAbstractItemView*>();
               current.named && view && view->isVisible() && view->selectionModel()) {
        // The list painted with no entry current, as a drop-down's lone
        // entry would look unmarked: its fill alone tells nothing apart.
        QItemSelectionModel* selection = view->selectionModel();
        const QModelIndex was = selection->currentIndex();
        const QItemSelection selected = selection->selection();
        // Keeps the model's listeners from hearing of the clearing and restoring, which would
        // otherwise look like the user changing the choice.
        const QSignalBlocker quiet(selection);
        selection->clear();
        plain = popup->grab().toImage();
        // The selection goes back first; NoUpdate then moves the current index without altering
        // it.
        selection->select(selected, QItemSelectionModel::Select);
        selection->setCurrentIndex(was, QItemSelectionModel::NoUpdate);
    }
    return keyboardMenuRules(image, current, element, plain);
}

std::vector<Finding> tabStopRules(const TabWalk& walk, const QWidget* layer) {
    std::vector<Finding> out;
    // Stops are guarded because a widget may be gone since the walk. Each one gives at most one
    // finding: a text is reported and left, a view is judged by its current row.
    for (const QPointer<QWidget>& s : walk.stops) {
        if (!s || !inLayer(s, layer) || !s->isVisible())
            continue;
        if (mereText(s)) {
            out.push_back({QStringLiteral("tab-stop"), describe(s),
                           QStringLiteral("a Tab stop that is no control, only text")});
            continue;
        }
        auto* view = qobject_cast<QAbstractItemView*>(s.data());
        QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!model)
            continue;
        bool rows = false;
        for (int r = 0; r < model->rowCount(view->rootIndex()) && !rows; ++r)
            rows = actionableRow(model->index(r, 0, view->rootIndex()));
        // A list with no row to act on (a placeholder, an error) has none to ring.
        if (!rows)
            continue;
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            out.push_back({QStringLiteral("tab-current-row"), describe(s),
                           QStringLiteral("reached by Tab, it paints no current row")});
        else if (!actionableRow(current))
            out.push_back(
                {QStringLiteral("tab-current-row"), describe(s),
                 QStringLiteral("reached by Tab, its current row is the heading '%1', no row to act on")
                     .arg(current.data().toString())});
    }
    return out;
}

} // namespace velquin::testing
