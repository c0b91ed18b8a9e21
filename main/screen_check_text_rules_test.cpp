// The screen check's rules on what a user reads and what a reader hears:
// texts that give way where room is short, digits grouped as the language
// groups them, drop-downs named by their label and lists without spacers
// read as items. Each case has its fault or its excuse beside it.
#include "tools/testing/screen_rules.h"
#include "tools/testing/test_support.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/elided_label.h"
#include "main/screen_check_test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::testing {
namespace {

QStringList rulesOf(const std::vector<Finding>& found, const QString& only = {}) {
    QStringList out;
    for (const Finding& f : found) {
        if (only.isEmpty() || f.rule == only)
            out << f.rule + QStringLiteral(": ") + f.element;
    }
    return out;
}

class ShownTextRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        QPalette p = window.palette();
        p.setColor(QPalette::Window, Qt::white);
        window.setPalette(p);
        window.setAutoFillBackground(true);
    }
    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    ElidedLabel* elided(const QString& text, QWidget* parent, QRect at) {
        auto* l = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textPrimary);
        l->setParent(parent);
        l->setGeometry(at);
        return l;
    }
    QWidget window;
};

// A number never gives way, nor does a control's one label; a row's name
// beside its other texts may.
TEST_F(ShownTextRulesTest, ANumberOrAControlsOwnLabelShortenedIsFound) {
    const struct {
        const char* name;
        const char* text;
        int width;
        // 0: a label alone; 1: a button's one label; 2: a row's name beside its detail.
        int inside;
        const char* rule; // "": no finding
    } rows[] = {
        {"whole number", "+1 415-555-0111", 400, 0, ""},
        {"number cut", "+1 415-555-0111", 40, 0, "number-elided"},
        {"amount cut", "2.110,50 €", 30, 0, "number-elided"},
        {"sentence cut", "Book a follow-up visit with each client", 60, 0, ""},
        {"tab label whole", "Jährlich (bis zu 20 % sparen)", 400, 1, ""},
        {"tab label cut", "Jährlich (bis zu 20 % sparen)", 80, 1, "label-elided"},
        {"row name cut", "Book a follow-up visit with each client", 80, 2, ""},
    };
    int y = 0;
    std::vector<std::pair<const char*, ElidedLabel*>> made;
    for (const auto& row : rows) {
        QWidget* parent = &window;
        if (row.inside > 0) {
            auto* button = new QPushButton(&window);
            button->setObjectName(QString::fromLatin1(row.name));
            button->setGeometry(0, y, row.width + 200, 36);
            parent = button;
            if (row.inside == 2)
                elided(QStringLiteral("Today"), button, QRect(row.width + 20, 6, 100, 24));
        }
        ElidedLabel* label = elided(QString::fromUtf8(row.text), parent,
                                    QRect(row.inside > 0 ? 8 : 0, row.inside > 0 ? 6 : y, row.width, 24));
        label->setObjectName(QString::fromLatin1(row.name));
        made.emplace_back(row.name, label);
        y += 44;
    }
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<Finding> found = elidedTextRules(shownTexts(&window, &window));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        QStringList expected;
        if (*rows[i].rule)
            expected << QString::fromLatin1(rows[i].rule) + QStringLiteral(": ") + describe(made[i].second);
        QStringList got;
        for (const Finding& f : found) {
            if (f.element == describe(made[i].second))
                got << f.rule + QStringLiteral(": ") + f.element;
        }
        EXPECT_EQ(got, expected);
    }
}

// A row that paints its number (its display text) and a time; shortened
// ("+1 4…") where its UserRole says so.
struct NumberRow : QStyledItemDelegate {
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {560, 40}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const QString number = index.data().toString();
        // Cut: room for "+1 4" and the ellipsis, whatever the font.
        const int room =
            index.data(Qt::UserRole).toBool() ? fm.horizontalAdvance(QStringLiteral("+1 4\u2026")) + 1 : 400;
        p->setPen(Qt::black);
        p->drawText(option.rect.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(number, Qt::ElideRight, room));
        p->drawText(option.rect.adjusted(300, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Today at 11:18 AM"));
    }
};

// A row that paints its number shortened ("+1 4…") beside a whole time.
TEST_F(ShownTextRulesTest, ANumberARowPaintsShortenedIsFound) {
    auto* model = new QStandardItemModel(&window);
    for (const bool cut : {false, true}) {
        auto* item = new QStandardItem(QStringLiteral("+1 415-555-0111"));
        item->setData(cut, Qt::UserRole);
        item->setData(QStringLiteral("+1 415-555-0111, Today at 11:18 AM"), Qt::AccessibleTextRole);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setObjectName(QStringLiteral("calls"));
    list->setItemDelegate(new NumberRow(list));
    list->setModel(model);
    list->setGeometry(10, 10, 580, 200);
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<ShownText> texts = shownTexts(&window, &window);
    const QStringList found = rulesOf(elidedTextRules(texts));
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("number-elided: QListView #calls row")))
        << found[0].toStdString();
    // The run that ends shortened (a font may lay the number out in runs of its own).
    EXPECT_TRUE(found[0].endsWith(QStringLiteral("\u2026'"))) << found[0].toStdString();
}

// A list's rows out of view are read a page at a time: a number shortened
// in a row far below the first page is found, and the list is left where it was.
TEST_F(ShownTextRulesTest, ANumberShortenedInARowOutOfViewIsFoundPageByPage) {
    auto* model = new QStandardItemModel(&window);
    constexpr int kRows = 30;
    constexpr int kCut = 25;
    for (int r = 0; r < kRows; ++r) {
        auto* item = new QStandardItem(QStringLiteral("+1 415-555-01%1").arg(r, 2, 10, QLatin1Char('0')));
        item->setData(r == kCut, Qt::UserRole);
        item->setData(item->text() + QStringLiteral(", Today at 11:18 AM"), Qt::AccessibleTextRole);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setObjectName(QStringLiteral("calls"));
    list->setItemDelegate(new NumberRow(list));
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setModel(model);
    list->setGeometry(10, 10, 580, 200);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_EQ(rulesOf(elidedTextRules(shownTexts(&window, &window))), QStringList{})
        << "the shortened row stands out of view";
    list->verticalScrollBar()->setValue(40);
    QApplication::processEvents();
    const QStringList found = rulesOf(listPageRules(&window, &window));
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].startsWith(QStringLiteral("number-elided: QListView #calls row '+1 415-555-0125")))
        << found[0].toStdString();
    EXPECT_EQ(list->verticalScrollBar()->value(), 40) << "scrolled back";
    EXPECT_EQ(rulesOf(listPageRules(&window, &window, 2)), QStringList{}) << "two pages reach no row 25";
}

// Wherever digits are grouped, they are grouped with the language's mark;
// a number left ungrouped, a date, a time or an address is no grouping.
TEST(ScreenLocaleRulesTest, DigitsAreGroupedWithTheLanguagesSeparator) {
    EXPECT_EQ(groupSeparatorOf(QStringLiteral("de")), QChar(u'.'));
    EXPECT_EQ(groupSeparatorOf(QStringLiteral("en")), QChar(u','));
    const struct {
        const char* text;
        const char* tag;
        const char* grouped; // the number grouped otherwise; "": none
    } rows[] = {
        {"2,110 Credits", "de", "2,110"},
        {"2.110 Credits", "de", ""},
        {"2110 Credits", "de", ""},
        {"1.234.567,89 €", "de", ""},
        {"€1,234.50 charged", "de", "1,234"},
        {"12,000,000 minutes", "de", "12,000,000"},
        {"4,5 Sterne", "de", ""},
        {"01.01.2027, 11:18", "de", ""},
        {"192.168.1.1", "de", ""},
        {"+1 415-555-0111", "de", ""},
        {"2,110 credits", "en", ""},
        {"2.110 credits", "en", "2.110"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(
            groupedOtherwise(QString::fromUtf8(row.text), groupSeparatorOf(QString::fromLatin1(row.tag))),
            QString::fromUtf8(row.grouped));
    }
}

TEST_F(ShownTextRulesTest, AnAmountGroupedTheEnglishWayInGermanIsAFinding) {
    CatalogueTexts german(QString::fromStdString(checkoutDir()), QStringLiteral("de"));
    german.setAccountTexts({QStringLiteral("Budget 1,500")});
    auto* column = new QVBoxLayout(&window);
    for (const char* text : {"2,110 Credits", "2.110 Credits", "Budget 1,500"}) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setObjectName(QString::fromLatin1(text).section(u' ', 0, 0));
        column->addWidget(label);
    }
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(rulesOf(localeRules(shownTexts(&window, &window), QStringLiteral("de"), german),
                      QStringLiteral("digits")),
              QStringList{QStringLiteral("digits: QLabel #2,110 '2,110 Credits'")});
}

// A drop-down is read with its label: the platform names it by the value it
// shows and reads its label through the label's relation to it. Named by
// its value with its label apart, a reader hears the number and not what
// it is for.
TEST(ScreenAccessibilityRulesTest, ADropDownNamedByItsValueBesideItsLabelIsFound) {
    const struct {
        const char* name;
        bool labelled;
        bool label;
        bool found;
        bool outlined = false; // its label painted by the field's outline, no label widget
    } rows[] = {
        {"read with its label", true, true, false},
        {"named by its value, its label apart", false, true, true},
        {"no label beside it", false, false, false},
        {"named by its value, its label on its outline", false, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget frame;
        frame.resize(400, 200);
        auto* filler = new QWidget(&frame);
        auto* column = new QVBoxLayout(filler);
        auto* label = new QLabel(QStringLiteral("Text summaries to"));
        column->addWidget(label);
        label->setVisible(row.label);
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("summaries"));
        box->addItems({QStringLiteral("+1 415-555-0111"), QStringLiteral("+1 415-555-0122")});
        if (row.labelled)
            label->setBuddy(box);
        if (row.outlined) {
            AppInputDecoration outline;
            outline.label = QStringLiteral("Text summaries to");
            column->addWidget(new AppInputDecorator(box, outline));
        } else {
            column->addWidget(box);
        }
        filler->setGeometry(0, 0, 400, 200);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        const QStringList found = rulesOf(accessibilityRules(&frame, &frame, QStringLiteral("en"), nullptr),
                                          QStringLiteral("a11y-value-name"));
        ASSERT_EQ(found.size(), row.found ? 1 : 0) << found.join(u'\n').toStdString();
        if (row.found) {
            EXPECT_TRUE(found[0].startsWith(QStringLiteral("a11y-value-name: QComboBox #summaries")))
                << found[0].toStdString();
        }
    }
}

// A list's spacer rows are no items: empty, disabled or a mere mark, each is
// read as a row without its text.
TEST(ScreenAccessibilityRulesTest, ASpacerRowReadAsAListItemIsFound) {
    const struct {
        const char* name;
        const char* text;
        bool enabled;
        bool found;
        int above = 1; // rows with text before it
    } rows[] = {
        {"a row", "Call with Ada, Today", true, false},
        {"a disabled row with its text", "Call with Ada, Today", false, false},
        {"an empty disabled spacer", "", false, true},
        {"an empty row", "", true, true},
        {"a divider's mark", "\u2014", false, true},
        {"a spacer scrolled below the list's end, still counted", "", false, true, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget frame;
        frame.resize(400, 300);
        auto* list = new QListView(&frame);
        list->setObjectName(QStringLiteral("outcomes"));
        list->setGeometry(0, 0, 400, 300);
        auto* model = new QStandardItemModel(list);
        for (int r = 0; r < row.above; ++r)
            model->appendRow(new QStandardItem(QStringLiteral("Call with Bo, Yesterday %1").arg(r)));
        auto* item = new QStandardItem(QString::fromUtf8(row.text));
        item->setEnabled(row.enabled);
        model->appendRow(item);
        list->setModel(model);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_EQ(rulesOf(accessibilityRules(&frame, &frame, QStringLiteral("en"), nullptr),
                          QStringLiteral("a11y-row")),
                  row.found ? QStringList{QStringLiteral("a11y-row: QListView #outcomes row")}
                            : QStringList{});
    }
}

} // namespace
} // namespace velquin::testing
