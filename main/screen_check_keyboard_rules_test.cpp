// The keyboard rules of the screen check on small windows with one known
// fault each: a menu opened by Enter with no current entry, a list reached
// by Tab on its heading or on no row, a text that takes the Tab key.
#include "tools/testing/screen_keyboard_rules.h"

#include "core/theme/menu_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/row_offset_list_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace velquin::testing {
namespace {

QStringList rulesOf(const std::vector<Finding>& found) {
    QStringList out;
    for (const Finding& f : found)
        out << f.rule + QStringLiteral(": ") + f.detail;
    return out;
}

// Paints every entry of a menu as a plain one: the current entry is
// named, but nothing shows which it is.
class NoCurrentPainted : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            item && element == CE_MenuItem) {
            QStyleOptionMenuItem plain = *item;
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

struct MenuCase {
    const char* name;
    bool byKeyboard;
    bool paintsCurrent;
    QStringList expected;
    // Its entries can be chosen; with none to choose, none is current.
    bool choosable = true;
};

} // namespace

// The kit's own overflow menu opened from its button as a page opens it:
// by Enter it paints its current entry at once; by a click, or with a
// current entry painted like the rest, the rule speaks; a menu with no
// entry to choose has none to paint.
TEST(ScreenRulesKeyboardTest, AMenuOpenedByTheKeyboardPaintsACurrentEntry) {
    const MenuCase cases[] = {
        {"Enter", true, true, {}},
        {"a click",
         false,
         true,
         {QStringLiteral("menu-current: opened by the keyboard, it paints no current entry")}},
        {"Enter, current painted as the rest",
         true,
         false,
         {QStringLiteral("menu-current: its current entry 'Edit' is painted as the others are")}},
        {"Enter, no entry can be chosen", true, true, {}, false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit_testing::KitWindow kit;
        auto* more = new QPushButton(QStringLiteral("More"));
        std::unique_ptr<QStyle> plainStyle;
        QObject::connect(more, &QPushButton::clicked, more, [&] {
            QMenu* menu =
                buildMaterialMenu({{QStringLiteral("edit"), QStringLiteral("Edit"), 0, c.choosable},
                                   {QStringLiteral("share"), QStringLiteral("Share"), 0, c.choosable},
                                   {QStringLiteral("archive"), QStringLiteral("Archive"), 0, c.choosable}},
                                  more);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            if (!c.paintsCurrent) {
                plainStyle = std::make_unique<NoCurrentPainted>(menu->style()->name());
                menu->setStyle(plainStyle.get());
                // Its own style polished it: the kit's rule joins it as the app style's does.
                followMenuRules(menu);
            }
            menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        });
        kit_testing::tabToControlOnPage(kit, more);
        ASSERT_EQ(QApplication::focusWidget(), more);
        if (c.byKeyboard)
            QTest::keyClick(more, Qt::Key_Return);
        else
            QTest::mouseClick(more, Qt::LeftButton);
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(rulesOf(keyboardMenuRules(menu, QStringLiteral("menu"))), c.expected);
        menu->close();
        QApplication::processEvents();
    }
}

namespace {

// Paints a list's rows all alike, the current one as well.
class RowsAllAlike : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

// The kit's drop-down opened by Space as a form opens it: its current entry
// stands apart from the list painted with none current, also when it is the
// list's only entry and its fill covers nearly all of it; rows painted all
// alike are found.
TEST(ScreenRulesKeyboardTest, ADropDownsCurrentEntryStandsApartEvenAlone) {
    struct DropDownCase {
        const char* name;
        int entries;
        bool paintsCurrent;
        QStringList expected;
    };
    const DropDownCase cases[] = {
        {"three entries", 3, true, {}},
        {"its only entry", 1, true, {}},
        {"rows painted alike",
         3,
         false,
         {QStringLiteral("menu-current: its current entry 'Entry 0' is painted as the others are")}},
    };
    for (const DropDownCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit_testing::KitWindow kit;
        auto* field = new AppDropdownField(QStringLiteral("Recent"));
        std::vector<AppDropdownEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.push_back({QString::number(i), QStringLiteral("Entry %1").arg(i)});
        field->setEntries(entries, QStringLiteral("0"));
        std::unique_ptr<RowsAllAlike> alike;
        if (!c.paintsCurrent) {
            alike = std::make_unique<RowsAllAlike>();
            field->comboBox()->view()->setItemDelegate(alike.get());
        }
        kit_testing::tabToControlOnPage(kit, field);
        ASSERT_EQ(QApplication::focusWidget(), field->comboBox());
        QTest::keyClick(field->comboBox(), Qt::Key_Space);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(rulesOf(keyboardMenuRules(popup, QStringLiteral("list"))), c.expected);
        field->comboBox()->hidePopup();
        QApplication::processEvents();
    }
}

// The entry's text read on its fill: a current entry whose ink is lost on
// its highlight is found.
TEST(ScreenRulesKeyboardTest, ACurrentEntryWhoseTextIsLostOnItsFillIsFound) {
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect entry(0, 40, 200, 40);
    QPainter p(&image);
    p.fillRect(entry, QColor(0x30, 0x30, 0x30));
    p.setPen(QColor(0x44, 0x44, 0x44));
    QFont f = p.font();
    f.setPixelSize(16);
    p.setFont(f);
    p.drawText(entry.adjusted(12, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Share"));
    p.setPen(Qt::black);
    p.drawText(QRect(12, 0, 180, 40), Qt::AlignVCenter, QStringLiteral("Edit"));
    p.end();
    const CurrentEntry current{true, entry, QStringLiteral("Share")};
    const QStringList found = rulesOf(keyboardMenuRules(image, current, QStringLiteral("menu")));
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.front().startsWith(QStringLiteral("menu-current: its current entry 'Share' reads at")))
        << found.front().toStdString();
}

namespace {

// A day's calls under their heading, the heading marked as the kit's lists
// mark theirs.
std::unique_ptr<QStandardItemModel> callsUnderTheirDay() {
    auto model = std::make_unique<QStandardItemModel>();
    auto* day = new QStandardItem(QStringLiteral("Today"));
    day->setData(int(QAccessible::Heading), kListRowAccessibleRole);
    day->setFlags(Qt::ItemIsEnabled);
    model->appendRow(day);
    for (const char* name : {"Ada Lovelace", "Grace Hopper"}) {
        auto* row = new QStandardItem(QString::fromLatin1(name));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        model->appendRow(row);
    }
    return model;
}

struct StopCase {
    const char* name;
    std::function<QWidget*(QAbstractItemModel*)> make;
    QStringList expected;
};

} // namespace

// A Tab walk through a field, then a list of calls under a day's heading:
// the list rings a call row, never its heading and never nothing; a label
// is no Tab stop.
TEST(ScreenRulesKeyboardTest, AListReachedByTabHasACallRowCurrentAndNoTextIsAStop) {
    const StopCase cases[] = {
        {"the kit's list passes its heading by",
         [](QAbstractItemModel* model) {
             auto* list = new RowOffsetListView;
             list->setModel(model);
             return list;
         },
         {}},
        {"a list that starts on its heading",
         [](QAbstractItemModel* model) {
             auto* list = new QListView;
             list->setModel(model);
             return list;
         },
         {QStringLiteral(
             "tab-current-row: reached by Tab, its current row is the heading 'Today', no row to act on")}},
        {"a list that takes the keyboard on no row",
         [](QAbstractItemModel* model) {
             auto* list = new RowOffsetListView;
             list->setModel(model);
             // What a focus handed on as a click would leave: no current row.
             QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, list,
                              [list](const QModelIndex& now) {
                                  if (now.isValid())
                                      QMetaObject::invokeMethod(
                                          list, [list] { list->selectionModel()->clearCurrentIndex(); });
                              });
             return list;
         },
         {QStringLiteral("tab-current-row: reached by Tab, it paints no current row")}},
        {"the day's heading as a Tab stop of its own",
         [](QAbstractItemModel*) {
             auto* heading = new QLabel(QStringLiteral("Today"));
             heading->setFocusPolicy(Qt::StrongFocus);
             return heading;
         },
         {QStringLiteral("tab-stop: a Tab stop that is no control, only text")}},
        {"a message whose text the keyboard selects",
         [](QAbstractItemModel*) {
             auto* message = new QTextBrowser;
             message->setPlainText(QStringLiteral("Two invoices are still open."));
             message->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByKeyboard);
             message->setFocusPolicy(Qt::StrongFocus);
             // Read as a text, as a chat's messages are.
             setAccessibleRole(message, QAccessible::StaticText);
             return message;
         },
         {}},
        {"a label with a link the keyboard follows",
         [](QAbstractItemModel*) {
             auto* terms = new QLabel(QStringLiteral("<a href=\"https://example.com\">Terms</a>"));
             terms->setTextInteractionFlags(Qt::LinksAccessibleByKeyboard);
             terms->setFocusPolicy(Qt::StrongFocus);
             return terms;
         },
         {}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit_testing::KitWindow kit;
        const std::unique_ptr<QStandardItemModel> model = callsUnderTheirDay();
        auto* column = new QVBoxLayout(&kit.window);
        column->addWidget(new QLineEdit);
        column->addWidget(c.make(model.get()));
        kit.show();
        QApplication::setActiveWindow(&kit.window);
        const TabWalk walk = walkTab(&kit.window, &kit.window);
        QApplication::processEvents();
        EXPECT_EQ(rulesOf(tabStopRules(walk, &kit.window)), c.expected);
    }
}

} // namespace velquin::testing
