/*
 * Checks what a screen reader would get from one layer of a window and returns a finding for each
 * broken rule. The first pass takes the keyboard controls and judges their names. The second walks
 * the accessible tree and judges rows without text, texts said twice and nodes reported as shown
 * though they are not. Nodes scrolled out of an area are gathered on the way and reported at the
 * end, one finding an area.
 */
#include "tools/testing/screen_accessibility_rules.h"

#include "tools/testing/accessible_tree.h"
#include "tools/testing/screen_rule_parts.h"

#include "tools/testing/accessible_tree.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/router/router_view.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/auth_fields.h"
#include "core/widgets/chrome/app_glass_container.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/reading_margins.h"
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

// What a choice control shows as chosen, as a reader reads its value.
QString valueOf(const QWidget* w, QAccessibleInterface* iface) {
    // A drop-down that is no QComboBox is known by its accessible role and gives its value through
    // the interface. Other controls give an empty text, which switches the value rule off for
    // them.
    if (const auto* box = qobject_cast<const QComboBox*>(w))
        return box->currentText().simplified();
    if (iface && iface->role() == QAccessible::ComboBox)
        return iface->text(QAccessible::Value).simplified();
    return {};
}

// A text of its own beside w: a label among the parts of w's parent or of
// the parent's parent, outside w, or the label a field's outline paints
// round it (a drop-down's).
bool labelBeside(const QWidget* w) {
    // Climbs two levels at most and stops before a window, so a label elsewhere on the screen does
    // not count. findChildren searches at every depth, so a label nested in a neighbour is found.
    const QWidget* at = w->parentWidget();
    for (int i = 0; at && i < 2 && !at->isWindow(); ++i, at = at->parentWidget()) {
        // The outline paints its label itself, so the search for label widgets below would miss
        // it.
        if (const auto* outline = dynamic_cast<const AppInputDecorator*>(at);
            outline && outline->editor() == w && !outline->decoration().label.trimmed().isEmpty())
            return true;
        for (const QWidget* part : at->findChildren<QWidget*>()) {
            // Text inside the control is its own content, not a label beside it.
            if (part == w || w->isAncestorOf(part) || !part->isVisible())
                continue;
            QString text;
            if (const auto* label = qobject_cast<const QLabel*>(part))
                text = label->text();
            else if (const auto* elided = qobject_cast<const ElidedLabel*>(part))
                text = elided->text();
            if (!text.trimmed().isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

// Splits the name at commas and line breaks and compares the parts without regard to case or extra
// spaces: "Call back, Work, call  back" gives true.
static bool saysAPartTwice(const QString& name) {
    // A reader says a row's parts one after another, parted by commas or
    // lines: the same part twice is one text given twice.
    static const QRegularExpression parting(QStringLiteral("\\s*(?:,|\\n)\\s*"));
    QStringList seen;
    for (const QString& part : name.split(parting, Qt::SkipEmptyParts)) {
        const QString said = part.simplified();
        // Parts of one or two characters may recur, as in "5, 5".
        if (said.size() < 3)
            continue;
        if (seen.contains(said, Qt::CaseInsensitive))
            return true;
        seen << said;
    }
    return false;
}

// Works in window coordinates. A null catalogue switches off the check for names left in English,
// and so does the tag "en", where English names are right. A control gets at most one finding from
// the first pass, the first that applies.
std::vector<Finding> accessibilityRules(QWidget* window, const QWidget* layer, const QString& tag,
                                        const CatalogueTexts* catalogue) {
    std::vector<Finding> out;
    for (QWidget* w : keyboardControls(layer)) {
        // Leaves out controls that belong to another window and those of which no part is visible.
        if (w->window() != window || visibleRect(w).isEmpty())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        // A control without an interface gets an empty name and is reported like one whose name is
        // missing. Past that test iface cannot be null, since the name came from it.
        const QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
        if (name.isEmpty()) {
            out.push_back(
                {QStringLiteral("a11y-name"), describe(w), QStringLiteral("a control without a name")});
        } else if (const QString value = valueOf(w, iface); !value.isEmpty() && name.simplified() == value &&
                                                            labelBeside(w) &&
                                                            iface->relations(QAccessible::Label).isEmpty()) {
            // For example a drop-down named "Weekly", its current choice, beside a label "Repeat":
            // the reader never says what is being chosen. An accessible label relation on the
            // control is enough to pass.
            out.push_back({QStringLiteral("a11y-value-name"), describe(w),
                           QStringLiteral("named by its value %1, its label beside it not related to it")
                               .arg(quoted(name))});
        } else if (catalogue && tag != QLatin1String("en") && catalogue->leftInEnglish(name)) {
            out.push_back({QStringLiteral("a11y-name"), describe(w),
                           QStringLiteral("named in English: ") + quoted(name)});
        }
    }
    // The tree as a reader gets it: nothing hidden or scrolled away reports
    // itself shown, and the rows a list paints carry their text.
    const AccessibleTree tree = readAccessibleTree(const_cast<QWidget*>(layer));
    // For each scroll area, the number of nodes outside its viewport and the description of the
    // first.
    std::map<const QAbstractScrollArea*, std::pair<int, QString>> belowFold;
    // Node rectangles are in screen coordinates; taking this off makes them comparable with
    // visibleRect.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (const AccessibleNode& node : tree) {
        // The nearest widget at or above the node.
        const QWidget* owner = node.widget;
        // A painted row has no widget, so the parent indices are followed up to one that has; a
        // negative index ends the climb, and owner can stay null.
        for (int at = node.parent; !owner && at >= 0; at = tree[static_cast<size_t>(at)].parent)
            owner = tree[static_cast<size_t>(at)].widget;
        // Only rows without a widget of their own, such as those an item view paints.
        const bool row =
            !node.widget && (node.role == QAccessible::ListItem || node.role == QAccessible::Row ||
                             node.role == QAccessible::Cell || node.role == QAccessible::TreeItem);
        // A spacer or a divider is no item: a row says something in words or
        // digits. A reader counts a shown list's items, those scrolled away or
        // reported invisible too ("10 of 33").
        const bool says =
            std::any_of(node.name.begin(), node.name.end(), [](QChar c) { return c.isLetterOrNumber(); });
        // Has to come before the test of reportedShown, which would skip the rows scrolled away
        // that a reader still counts.
        if (row && !says && !node.underHidden && owner && owner->isVisible()) {
            out.push_back({QStringLiteral("a11y-row"), describe(owner) + QStringLiteral(" row"),
                           node.state.disabled
                               ? QStringLiteral("a disabled row without text (a spacer read as an item)")
                               : QStringLiteral("a row without its text")});
            continue;
        }
        if (!node.reportedShown() || node.role == QAccessible::Client || node.role == QAccessible::Window)
            continue;
        // Does not end the turn: the same node can also be reported as hidden below.
        if (saysAPartTwice(node.name))
            out.push_back({QStringLiteral("a11y-twice"),
                           node.widget ? describe(node.widget) : describe(owner) + QStringLiteral(" row"),
                           QStringLiteral("read out with a part twice: ") + quoted(node.name)});
        if (node.widget) {
            if (!node.widget->isVisible()) {
                out.push_back({QStringLiteral("a11y-hidden"), describe(node.widget),
                               QStringLiteral("hidden, reported as shown")});
            } else if (const QAbstractScrollArea* area = scrolledBy(node.widget);
                       area && area->window() == window && !visibleRect(area->viewport()).isEmpty() &&
                       !windowRect(node.widget).intersects(visibleRect(area->viewport()))) {
                // The first hit on an area inserts a count of 0 and an empty text, and the
                // references write into the map. Twelve nodes thus give one finding with the
                // number 12 and the first node's description.
                auto& [count, first] = belowFold[area];
                if (count++ == 0)
                    first = describe(node.widget);
            }
            // Nodes with a widget are done; what follows judges painted ones by their rectangle.
            continue;
        }
        const QWidget* port = owner;
        // An item view paints its rows in the viewport, which is smaller than the view where there
        // are headers or scroll bars.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(owner))
            port = view->viewport();
        const QRect shown = port ? visibleRect(port) : QRect();
        const QRect at = node.rect.translated(-origin);
        // An empty rectangle says nothing about position, so it is not held against a row. With
        // the window at y 100, a row at screen y 900 lies at 800 and is reported when the viewport
        // ends at 600; one that is partly in view passes.
        if (node.underHidden || !owner || !owner->isVisible() || (!at.isEmpty() && !at.intersects(shown))) {
            out.push_back({QStringLiteral("a11y-hidden"), QStringLiteral("row ") + quoted(node.name),
                           QStringLiteral("scrolled away or hidden, reported as shown")});
            continue;
        }
    }
    // One finding a scroll area: what lies outside its viewport is scrolled away.
    for (const auto& [area, seen] : belowFold)
        out.push_back({QStringLiteral("a11y-fold"), describe(area),
                       QStringLiteral("%1 nodes outside its viewport report themselves shown, %2 the first")
                           .arg(seen.first)
                           .arg(seen.second)});
    return out;
}

} // namespace velquin::testing
