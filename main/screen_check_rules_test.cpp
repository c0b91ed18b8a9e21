// The screen check's rules on small windows with one known fault each: a
// rule that stays silent on its fault would let every screen pass.
#include "tools/testing/screen_rules.h"
#include "tools/testing/screen_surface_rules.h"
#include "tools/testing/test_support.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/router/modal_focus_trap.h"
#include "core/theme/app_theme.h"
#include "core/theme/directional_runs.h"
#include "core/theme/shaped_text.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/painted_switch.h"
#include "core/widgets/reading_margins.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/role_label.h"
#include "features/calendar/agenda_test_support.h"
#include "features/calendar/day_items_panel.h"
#include "main/screen_check_known_faults.h"
#include "main/screen_check_test_support.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::testing {
namespace {

QStringList rulesOf(const std::vector<Finding>& found) {
    QStringList out;
    for (const Finding& f : found)
        out << f.rule + QStringLiteral(": ") + f.element;
    return out;
}

class ScreenRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(400, 300);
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
    QLabel* label(const QString& text, QColor ink, int px, QRect at) {
        auto* l = new QLabel(text, &window);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ink);
        l->setPalette(p);
        QFont f = l->font();
        f.setPixelSize(px);
        l->setFont(f);
        l->setGeometry(at);
        return l;
    }
    // The Tab rules' findings over the window's own Tab walk.
    QStringList tabFindings(Qt::LayoutDirection direction = Qt::LeftToRight) {
        const QImage unfocused = window.grab().toImage();
        const TabWalk walk = walkTab(&window, &window);
        return rulesOf(tabRules(&window, &window, walk, unfocused, direction));
    }
    QWidget window;
};

TEST_F(ScreenRulesTest, TextsAreMeasuredOnTheirPaintedPixels) {
    const struct {
        const char* name;
        QColor ink;
        int px;
        const char* rule; // "": no finding
    } rows[] = {
        {"dark on white", QColor(0x17, 0x19, 0x1C), 14, ""},
        {"grey on white", QColor(0xAA, 0xAA, 0xAA), 14, "contrast"},
        {"the same grey, large", QColor(0x88, 0x88, 0x88), 28, ""},
        {"white on white", Qt::white, 14, "ink"},
    };
    int y = 0;
    for (const auto& row : rows) {
        label(QString::fromLatin1(row.name), row.ink, row.px, QRect(10, y, 380, 40));
        y += 60;
    }
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<Finding> found = textRules(window.grab().toImage(), shownTexts(&window, &window));
    for (const auto& row : rows) {
        const auto hit = std::find_if(found.begin(), found.end(), [&](const Finding& f) {
            return f.element.contains(QString::fromLatin1(row.name));
        });
        if (*row.rule)
            EXPECT_TRUE(hit != found.end() && hit->rule == QLatin1String(row.rule)) << row.name;
        else
            EXPECT_TRUE(hit == found.end()) << row.name << ": " << hit->rule.toStdString();
    }
}

// A painted row is read on its pixels too, but a row the list's edge cuts is
// read once scrolled to.
TEST_F(ScreenRulesTest, APaintedRowIsReadWholeNotWhereTheListsEdgeCutsIt) {
    struct TallRows : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {300, 60}; }
    };
    auto* model = new QStandardItemModel(&window);
    for (const char* name : {"Alpha", "Blank", "Cut"}) {
        auto* item = new QStandardItem(QString::fromLatin1(name));
        item->setForeground(QLatin1String(name) == QLatin1String("Blank") ? Qt::white : Qt::black);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setFrameShape(QFrame::NoFrame);
    list->setItemDelegate(new TallRows(list));
    list->setModel(model);
    // Two rows and a quarter of the third, whose text sits below its cut.
    list->setGeometry(10, 10, 300, 135);
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<Finding> found = textRules(window.grab().toImage(), shownTexts(&window, &window));
    const auto rule = [&](const char* name) {
        for (const Finding& f : found) {
            if (f.element.contains(QStringLiteral("row '") + QString::fromLatin1(name) + u'\''))
                return f.rule;
        }
        return QString();
    };
    EXPECT_EQ(rule("Alpha"), QString());
    EXPECT_EQ(rule("Blank"), QStringLiteral("ink"));
    EXPECT_EQ(rule("Cut"), QString());
}

// A painted run the list's edge cuts through is read once scrolled to, as
// its row is: the sliver of a meta line under a whole title is no text
// without ink.
TEST_F(ScreenRulesTest, APaintedRunTheListsEdgeCutsThroughIsReadOnceScrolledTo) {
    AppTheme::apply(&window, AppTheme::lightTheme());
    auto* model = new QStandardItemModel(&window);
    for (const char* name : {"Planning the open day", "Voicemail from Omar"}) {
        RichRow row;
        row.id = QString::fromLatin1(name);
        row.title = row.id;
        row.meta = QStringLiteral("Sunday afternoon");
        row.subtitle = QStringLiteral("The caller's wishes were noted.");
        auto* item = new QStandardItem(row.title);
        item->setData(QVariant::fromValue(row), PagedListModel::RichRowRole);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setFrameShape(QFrame::NoFrame);
    RichRowDelegate::attach(list);
    list->setModel(model);
    list->setGeometry(10, 10, 380, 280);
    ASSERT_NO_FATAL_FAILURE(show());
    const QModelIndex last = model->index(1, 0);
    const RichRowGeometry g =
        layoutRichRow(last.data(PagedListModel::RichRowRole).value<RichRow>(), list->visualRect(last),
                      Qt::LeftToRight, RichRowMetrics::forScale(AppTheme::lightTheme().text, 1));
    // The window's edge just into the last row's meta line: its title
    // whole, its meta a sliver; the list reaches on below.
    window.resize(400, 10 + g.meta.top() + 4);
    QApplication::processEvents();
    const std::vector<Finding> found = textRules(window.grab().toImage(), shownTexts(&window, &window));
    for (const Finding& f : found)
        EXPECT_FALSE(f.element.contains(QStringLiteral("text 'Sunday"))) << f.element.toStdString();
}

TEST_F(ScreenRulesTest, ControlsThatOverlapOrLeaveTheWindowAreFound) {
    auto* under = new QPushButton(QStringLiteral("Send"), &window);
    under->setGeometry(300, 240, 80, 40);
    auto* over = new QPushButton(QStringLiteral("Quick"), &window);
    over->setGeometry(340, 230, 56, 56);
    auto* past = new QPushButton(QStringLiteral("Save"), &window);
    past->setGeometry(10, 280, 100, 40);
    ASSERT_NO_FATAL_FAILURE(show());
    const QStringList found = rulesOf(layoutRules(&window, &window));
    EXPECT_TRUE(found.filter(QStringLiteral("overlap")).size() == 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("outside: QPushButton 'Save'")))
        << found.join(u'\n').toStdString();
}

// A button placed by hand over a list: the list that scrolls moves its rows
// out from under it, the one that does not leaves them covered.
TEST_F(ScreenRulesTest, AFloatOverAListIsAnOverlapUnlessTheListScrolls) {
    for (const bool scrolls : {false, true}) {
        SCOPED_TRACE(scrolls ? "scrolls" : "does not scroll");
        QWidget page(&window);
        page.setGeometry(window.rect());
        auto* column = new QVBoxLayout(&page);
        auto* area = new QScrollArea;
        area->setFixedSize(200, 100);
        auto* rows = new QWidget;
        rows->setFocusPolicy(Qt::StrongFocus);
        rows->setFixedSize(180, scrolls ? 300 : 90);
        area->setWidget(rows);
        column->addWidget(area);
        column->addStretch(1);
        auto* fab = new QPushButton(QStringLiteral("Quick"), &page);
        fab->setGeometry(150, 60, 40, 40);
        ASSERT_NO_FATAL_FAILURE(show());
        QApplication::processEvents();
        const QStringList found = rulesOf(layoutRules(&window, &window)).filter(QStringLiteral("overlap"));
        EXPECT_EQ(found.size(), scrolls ? 0 : 1) << found.join(u'\n').toStdString();
    }
}

// A painted list rings the row that holds the keyboard, not its own box.
TEST_F(ScreenRulesTest, APaintedListsRingIsLookedForRoundItsFocusedRow) {
    auto* column = new QVBoxLayout(&window);
    auto* list = new CalendarAgendaList;
    list->setEntries(agendaEvents({"Supplier call", "Dentist", "Staff meeting"}), {}, std::nullopt);
    list->setAccessibleName(QStringLiteral("Today"));
    column->addWidget(list);
    column->addStretch(1);
    ASSERT_NO_FATAL_FAILURE(show());
    const QImage unfocused = window.grab().toImage();
    const TabWalk walk = walkTab(&window, &window);
    ASSERT_FALSE(walk.stops.empty());
    const QStringList found = rulesOf(tabRules(&window, &window, walk, unfocused, Qt::LeftToRight));
    EXPECT_TRUE(found.filter(QStringLiteral("focus-ring")).isEmpty()) << found.join(u'\n').toStdString();
    // Its box shows no ring of its own round a row in the middle; the row's
    // is the one found.
    list->setFocus(Qt::TabFocusReason);
    list->setFocusedHit(1);
    const RingMeasure box = measureRing(&window, list, unfocused);
    EXPECT_LT(box.contrast, kMinRingContrast)
        << box.sides[0] << "/" << box.sides[1] << "/" << box.sides[2] << "/" << box.sides[3];
    const QRect row = list->hits()[1].rect.toAlignedRect();
    EXPECT_GE(measureRing(&window, list, unfocused, &row).contrast, kMinRingContrast);
}

// Rows in a column without a stretch share the window's spare height; with
// one they keep their own.
TEST_F(ScreenRulesTest, RowsSpreadOverAPagesSpareHeightAreFound) {
    for (const bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "with a stretch" : "without");
        QWidget page(&window);
        page.setGeometry(window.rect());
        auto* column = new QVBoxLayout(&page);
        for (const char* title : {"Category", "Due date"}) {
            AppListTileParams row;
            row.title = QString::fromLatin1(title);
            column->addWidget(new AppListTile(row));
        }
        if (stretch)
            column->addStretch(1);
        ASSERT_NO_FATAL_FAILURE(show());
        QApplication::processEvents();
        const QStringList found = rulesOf(layoutRules(&window, &window)).filter(QStringLiteral("stretched"));
        EXPECT_EQ(found.size(), stretch ? 0 : 2) << found.join(u'\n').toStdString();
    }
}

TEST_F(ScreenRulesTest, TheTabWalkFindsAnOrderOutOfReadingAndATrap) {
    auto* column = new QVBoxLayout(&window);
    auto* top = new QLineEdit(&window);
    top->setObjectName(QStringLiteral("top"));
    auto* middle = new QLineEdit(&window);
    middle->setObjectName(QStringLiteral("middle"));
    auto* bottom = new QLineEdit(&window);
    bottom->setObjectName(QStringLiteral("bottom"));
    for (QWidget* w : {top, middle, bottom})
        column->addWidget(w);
    // The bottom field before the middle one.
    QWidget::setTabOrder(top, bottom);
    QWidget::setTabOrder(bottom, middle);
    // A shown widget that hands its focus to a hidden field.
    auto* holder = new QWidget(&window);
    auto* hidden = new QLineEdit(holder);
    hidden->hide();
    holder->setFocusProxy(hidden);
    column->addWidget(holder);
    ASSERT_NO_FATAL_FAILURE(show());
    const QStringList found = tabFindings();
    EXPECT_TRUE(found.contains(QStringLiteral("tab-order: QLineEdit #middle")))
        << found.join(u'\n').toStdString();
    EXPECT_FALSE(found.filter(QStringLiteral("tab-trap")).isEmpty()) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.filter(QStringLiteral("tab-reach")).isEmpty()) << found.join(u'\n').toStdString();
}

// A button its own periodic work disables for a moment is passed by the Tab
// walk while busy, as it should be; a control Tab jumps over while it
// stands ready is still out of reach.
TEST_F(ScreenRulesTest, AButtonBusyDuringTheWalkIsNoReachFaultButOneJumpedOverIs) {
    class Jumper : public QWidget {
    public:
        using QWidget::QWidget;
        QWidget* from = nullptr;
        QWidget* to = nullptr;

    protected:
        bool focusNextPrevChild(bool next) override {
            if (next && QApplication::focusWidget() == from) {
                to->setFocus(Qt::TabFocusReason);
                return true;
            }
            return QWidget::focusNextPrevChild(next);
        }
    };
    // Busy from the first Tab to the third: its check runs meanwhile.
    class BusyWhileChecking : public QObject {
    public:
        explicit BusyWhileChecking(QWidget* button) : button_(button) { qApp->installEventFilter(this); }
        ~BusyWhileChecking() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
                ++tabs_;
                if (tabs_ == 1 || tabs_ == 3)
                    button_->setEnabled(tabs_ == 3);
            }
            return false;
        }

    private:
        QWidget* button_;
        int tabs_ = 0;
    };
    auto* column = new QVBoxLayout(&window);
    auto* jumper = new Jumper(&window);
    auto* inner = new QVBoxLayout(jumper);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    auto* busy = new QPushButton(QStringLiteral("Check call status"));
    busy->setObjectName(QStringLiteral("busy"));
    auto* gap = new QLineEdit;
    auto* jumped = new QPushButton(QStringLiteral("Jumped"));
    jumped->setObjectName(QStringLiteral("jumped"));
    auto* last = new QLineEdit;
    last->setObjectName(QStringLiteral("last"));
    for (QWidget* w : std::initializer_list<QWidget*>{field, busy, gap, jumped, last})
        inner->addWidget(w);
    column->addWidget(jumper);
    jumper->from = gap;
    jumper->to = last;
    ASSERT_NO_FATAL_FAILURE(show());
    const QImage unfocused = window.grab().toImage();
    QStringList found;
    {
        BusyWhileChecking checking(busy);
        const TabWalk walk = walkTab(&window, &window);
        ASSERT_TRUE(busy->isEnabled());
        found = rulesOf(tabRules(&window, &window, walk, unfocused, Qt::LeftToRight))
                    .filter(QStringLiteral("tab-"));
    }
    EXPECT_EQ(found, QStringList{QStringLiteral("tab-reach: QPushButton #jumped 'Jumped'")});
}

// A part of the window that turns Tab back into itself: the walk comes round
// to one of its own stops, not to the first, though it passed every control.
TEST_F(ScreenRulesTest, TabGoingRoundALoopThatLeavesTheFirstStopBehindIsATrap) {
    class Loop : public QWidget {
    public:
        using QWidget::QWidget;
        QWidget* first = nullptr;
        QWidget* last = nullptr;

    protected:
        bool focusNextPrevChild(bool next) override {
            if (next && QApplication::focusWidget() == last) {
                first->setFocus(Qt::TabFocusReason);
                return true;
            }
            return QWidget::focusNextPrevChild(next);
        }
    };
    auto* column = new QVBoxLayout(&window);
    for (const char* name : {"before", "above"}) {
        auto* field = new QLineEdit(&window);
        field->setObjectName(QString::fromLatin1(name));
        column->addWidget(field);
    }
    auto* loop = new Loop(&window);
    auto* inner = new QVBoxLayout(loop);
    loop->first = new QLineEdit(loop);
    loop->first->setObjectName(QStringLiteral("loopFirst"));
    loop->last = new QLineEdit(loop);
    inner->addWidget(loop->first);
    inner->addWidget(loop->last);
    column->addWidget(loop);
    ASSERT_NO_FATAL_FAILURE(show());
    const QStringList found = tabFindings();
    EXPECT_TRUE(found.contains(QStringLiteral("tab-trap: QLineEdit #loopFirst")))
        << found.join(u'\n').toStdString();
}

// A mirrored window's rows mirror: a row kept left to right by mistake is
// found, and so is one marked as digits that holds words; a code's digit
// boxes the program keeps left to right, and says so, are a choice.
TEST_F(ScreenRulesTest, ARowKeptLeftToRightIsFoundUnlessItIsMarkedDigits) {
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    const auto row = [&](const char* name, QStringList texts) {
        auto* line = new QWidget;
        line->setObjectName(QString::fromLatin1(name));
        auto* h = new QHBoxLayout(line);
        for (const QString& text : texts)
            h->addWidget(new QLabel(text));
        column->addWidget(line);
        return line;
    };
    setDigitsLeftToRight(row("digits", {QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("1")}));
    row("unmarked", {QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("1")})
        ->setLayoutDirection(Qt::LeftToRight);
    setDigitsLeftToRight(row("worded", {QStringLiteral("Code"), QStringLiteral("481")}));
    row("mirrored", {QStringLiteral("4"), QStringLiteral("8"), QStringLiteral("1")});
    column->addStretch(1);
    ASSERT_NO_FATAL_FAILURE(show());
    QStringList found = rulesOf(directionRules(&window, &window, shownTexts(&window, &window)))
                            .filter(QStringLiteral("mirrored"));
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("mirrored: QWidget #unmarked"),
                                  QStringLiteral("mirrored: QWidget #worded")}));
}

// In a mirrored window Tab goes along a row from its right; a row the
// program keeps left to right for its digits, and marks so, is read from its left.
TEST_F(ScreenRulesTest, TabAlongARowKeptLeftToRightForItsDigitsIsInOrder) {
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    for (const bool marked : {true, false}) {
        auto* line = new QWidget;
        auto* h = new QHBoxLayout(line);
        line->setLayoutDirection(Qt::LeftToRight);
        if (marked)
            setDigitsLeftToRight(line);
        QWidget* before = nullptr;
        for (const char* digit : {"1", "2", "3"}) {
            auto* key = new QPushButton(QString::fromLatin1(digit));
            key->setObjectName(QStringLiteral("%1.%2").arg(
                marked ? QStringLiteral("marked") : QStringLiteral("plain"), QString::fromLatin1(digit)));
            h->addWidget(key);
            if (before)
                QWidget::setTabOrder(before, key);
            before = key;
        }
        column->addWidget(line);
    }
    ASSERT_NO_FATAL_FAILURE(show());
    QStringList found = tabFindings(Qt::RightToLeft).filter(QStringLiteral("tab-order"));
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("tab-order: QPushButton #plain.2 '2'"),
                                  QStringLiteral("tab-order: QPushButton #plain.3 '3'")}))
        << found.join(u'\n').toStdString();
}

TEST_F(ScreenRulesTest, RightToLeftTextsKeepTheDirectionOfNumbersAndLatinText) {
    window.setLayoutDirection(Qt::RightToLeft);
    window.resize(400, 760); // room for every row
    const struct {
        QString text;
        bool fault;
    } rows[] = {
        // A plain label reads a text in the direction of its first strong
        // letter: Latin text and numbers keep their order without marks,
        // unless a right-to-left isolate turns them round.
        {QStringLiteral("+1 555-010-0123"), false},
        {QStringLiteral("\u2066+1 555-010-0123\u2069"), false},
        {QStringLiteral("\u2067+1 555-010-0123\u2069"), true},
        {QStringLiteral("Call me back."), false},
        {QStringLiteral("\u2066Call me back.\u2069"), false},
        {QStringLiteral("\u2067Call me back.\u2069"), true},
        {QStringLiteral("42"), false},
        {QStringLiteral("\u206642\u2069"), false},
        {QStringLiteral("No."), false},
        {QStringLiteral("\u2067No.\u2069"), true},
        {QStringLiteral("a."), false},
        {QStringLiteral("© 2026 Velquin Inc."), false},
        {QStringLiteral("\u2066© 2026 Velquin Inc.\u2069"), false},
        {QStringLiteral("\u2067© 2026 Velquin Inc.\u2069"), true},
        {QStringLiteral("اتصل بي"), false},
        // A number inside an Arabic sentence keeps its plus sign and its groups in order.
        {QStringLiteral("يرد على المكالمات إلى +14155550100"), true},
        {QStringLiteral("يرد على المكالمات إلى \u2066+14155550100\u2069"), false},
        {QStringLiteral("الرقم 020 7946 0958"), true},
        // After an Arabic letter its digits count as Arabic ones, which a hyphen does not join.
        {QStringLiteral("الرقم 020-7946-0958"), true},
        {QStringLiteral("الرقم \u2066020-7946-0958\u2069"), false},
        {QStringLiteral("أُنشئ في 29 ديسمبر 2026 8:34 ص"), false},
    };
    int y = 0;
    for (const auto& row : rows) {
        label(row.text, Qt::black, 14, QRect(10, y, 380, 24));
        y += 26;
    }
    // The kit's label draws each text in its own direction: a Latin sentence
    // or a number reads left to right without marks of its own.
    const QString kitTexts[] = {QStringLiteral("Three questions, one call each."),
                                QStringLiteral("+44 20 7946 0958"), QStringLiteral("اتصل بي.")};
    for (const QString& text : kitTexts) {
        auto* kit = new ElidedLabel(text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textPrimary);
        kit->setParent(&window);
        kit->setGeometry(QRect(10, y, 380, 24));
        y += 26;
    }
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<Finding> found = directionRules(&window, &window, shownTexts(&window, &window));
    const auto flagged = [&](const QString& text) {
        return std::any_of(found.begin(), found.end(), [&](const Finding& f) {
            return f.rule == QLatin1String("direction") && f.element.endsWith(u'\'' + text + u'\'');
        });
    };
    for (const auto& row : rows)
        EXPECT_EQ(flagged(row.text), row.fault) << row.text.toStdString();
    for (const QString& text : kitTexts)
        EXPECT_FALSE(flagged(text)) << text.toStdString();
}

// A plain label sides a text by the way it reads; the kit's labels by the
// layout. Latin texts in the Arabic layout, each in a box wider than itself.
TEST_F(ScreenRulesTest, ALabelsTextStandsOnTheSideItsAlignmentMeansInTheLayout) {
    window.setLayoutDirection(Qt::RightToLeft);
    const QString latin = QStringLiteral("Team calendar");
    const QString arabic = QStringLiteral("اتصل بي");
    // Short words fill each line but the last up to its edge.
    QString paragraph;
    for (int i = 0; i < 45; ++i)
        paragraph += QStringLiteral("ab ");
    paragraph += QStringLiteral("end.");
    const auto wrapped = [](QLabel* l) {
        l->setWordWrap(true);
        return l;
    };
    const struct {
        QString id;
        QWidget* widget;
        bool fault;
    } rows[] = {
        {QStringLiteral("plain latin"), label(latin, Qt::black, 14, {}), true},
        {QStringLiteral("plain arabic"), label(arabic, Qt::black, 14, {}), false},
        {QStringLiteral("role latin"),
         new RoleLabel(latin, &AppTextTheme::bodyMedium, &AppColors::textPrimary), false},
        {QStringLiteral("role arabic"),
         new RoleLabel(arabic, &AppTextTheme::bodyMedium, &AppColors::textPrimary), false},
        {QStringLiteral("kit latin"),
         new ElidedLabel(latin, AppTheme::lightTheme().text.bodyMedium, &AppColors::textPrimary), false},
        // A paragraph fills its box but for its last line.
        {QStringLiteral("plain latin paragraph"), wrapped(new QLabel(paragraph)), true},
        {QStringLiteral("role latin paragraph"),
         wrapped(new RoleLabel(paragraph, &AppTextTheme::bodyMedium, &AppColors::textPrimary)), false},
    };
    // A role label's own choice stands: trailing, and absolute left.
    auto* trailing = new RoleLabel(latin, &AppTextTheme::bodyMedium, &AppColors::textPrimary);
    trailing->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    auto* absolute = new RoleLabel(arabic, &AppTextTheme::bodyMedium, &AppColors::textPrimary);
    absolute->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    trailing->setObjectName(QStringLiteral("trailing"));
    absolute->setObjectName(QStringLiteral("absolute"));
    for (const auto& row : rows)
        row.widget->setObjectName(row.id);
    int y = 0;
    for (QWidget* w :
         {rows[0].widget, rows[1].widget, rows[2].widget, rows[3].widget, rows[4].widget, rows[5].widget,
          rows[6].widget, static_cast<QWidget*>(trailing), static_cast<QWidget*>(absolute)}) {
        w->setParent(&window);
        const int height = w->hasHeightForWidth() ? w->heightForWidth(380) : 24;
        w->setGeometry(QRect(10, y, 380, height));
        y += height + 2;
    }
    ASSERT_NO_FATAL_FAILURE(show());
    const QImage image = window.grab().toImage();
    const std::vector<ShownText> texts = shownTexts(&window, &window);
    const std::vector<Finding> found = placementRules(image, texts);
    const auto flagged = [&](const QWidget* w) {
        return std::any_of(found.begin(), found.end(),
                           [&](const Finding& f) { return f.element == describe(w); });
    };
    for (const auto& row : rows)
        EXPECT_EQ(flagged(row.widget), row.fault) << row.id.toStdString();
    EXPECT_FALSE(flagged(trailing));
    EXPECT_FALSE(flagged(absolute));
    // Where each stands, read from the pixels: the role label's Latin text on the right.
    const auto inkLeft = [&](const QWidget* w) {
        const QRect r = w->geometry();
        for (int x = r.left(); x <= r.right(); ++x)
            for (int yy = r.top(); yy <= r.bottom(); ++yy)
                if (qGray(image.pixel(x, yy)) < 128)
                    return x;
        return -1;
    };
    EXPECT_GT(inkLeft(rows[2].widget), 200) << "the role label's Latin text starts on the right";
    EXPECT_LT(inkLeft(trailing), 100) << "a trailing one ends on the left";
}

// A paragraph its sheet cuts below its first line: the last row it shows is
// the sheet's own outline, whose straight edge starts where the rounded
// corner ends, past the paragraph's start. That edge is no line of the text.
TEST_F(ScreenRulesTest, AParagraphItsSheetCutsIsNotPlacedByTheSheetsEdge) {
    class OutlinedSheet final : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), Qt::white);
            p.fillRect(QRect(48, height() - 1, width() - 48, 1), QColor(0x55, 0x55, 0x55));
        }
    };
    const AppTextStyle style = AppTheme::lightTheme().text.bodyMedium;
    const int line = textLineHeight(style, 1.0);
    auto* sheet = new OutlinedSheet(&window);
    sheet->setGeometry(0, 20, 400, 8 + line);
    // No descenders on its first line: the rows above the outline stay blank.
    auto* paragraph = new ElidedLabel(
        QStringLiteral("nice short words here and there and more of them over the next line and a last one"),
        style, &AppColors::textPrimary, sheet);
    paragraph->setMaxLines(0);
    paragraph->setGeometry(24, 8, 300, paragraph->heightForWidth(300));
    ASSERT_GE(paragraph->height(), 2 * line);
    ASSERT_NO_FATAL_FAILURE(show());
    const QImage image = window.grab().toImage();
    const QStringList found = rulesOf(placementRules(image, shownTexts(&window, &window)));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST(ScreenCatalogueTest, EnglishLeftInAnotherLanguageIsFoundButTheAccountsOwnTextsAreNot) {
    CatalogueTexts german(QString::fromStdString(checkoutDir()), QStringLiteral("de"));
    EXPECT_TRUE(german.leftInEnglish(QStringLiteral("Retry")));
    EXPECT_FALSE(german.leftInEnglish(QStringLiteral("Erneut versuchen")));
    german.setAccountTexts({QStringLiteral("Retry")});
    EXPECT_FALSE(german.leftInEnglish(QStringLiteral("Retry"))) << "a name the account carries";
    // The same English word worded two ways, one of them the word itself.
    CatalogueTexts italian(QString::fromStdString(checkoutDir()), QStringLiteral("it"));
    EXPECT_TRUE(italian.leftInEnglish(QStringLiteral("Retry")));
    EXPECT_FALSE(italian.leftInEnglish(QStringLiteral("Persona")));
}

// A failure shortened to fit its row cannot be read; a name may be.
TEST_F(ScreenRulesTest, AShortenedFailureIsFoundAndAShortenedNameIsNot) {
    CatalogueTexts german(QString::fromStdString(checkoutDir()), QStringLiteral("de"));
    const QString failure = QStringLiteral("Integrationen konnten nicht geladen werden");
    ASSERT_TRUE(german.isFailure(failure));
    const QString name = QStringLiteral("Ada Lovelace, Analytical Engines Limited");
    ASSERT_FALSE(german.isFailure(name));
    auto* narrowFailure =
        new ElidedLabel(failure, AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary);
    auto* wideFailure =
        new ElidedLabel(failure, AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary);
    auto* narrowName = new ElidedLabel(name, AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary);
    narrowFailure->setParent(&window);
    wideFailure->setParent(&window);
    narrowName->setParent(&window);
    narrowFailure->setGeometry(10, 10, 120, 24);
    window.resize(700, 300);
    wideFailure->setGeometry(10, 50, 680, 24);
    narrowName->setGeometry(10, 90, 120, 24);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_TRUE(narrowName->isElided());
    ASSERT_FALSE(wideFailure->isElided());
    const std::vector<Finding> found = failureTextRules(&window, german);
    ASSERT_EQ(found.size(), 1u) << rulesOf(found).join(u'\n').toStdString();
    EXPECT_EQ(found[0].rule, QStringLiteral("failure-cut"));
    EXPECT_EQ(found[0].element, describe(narrowFailure));
}

// After a page opens the keyboard is inside it; the title bar beside it
// does not count, and a page without a control may leave it anywhere.
TEST_F(ScreenRulesTest, APageOpensWithTheKeyboardInsideIt) {
    auto* bar = new QPushButton(QStringLiteral("Sidebar"), &window);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setGeometry(0, 0, 100, 30);
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("page"));
    page->setGeometry(0, 40, 400, 260);
    auto* field = new QLineEdit(page);
    field->setGeometry(10, 10, 200, 30);
    auto* bare = new QWidget(&window);
    bare->setGeometry(0, 0, 10, 10);
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_EQ(rulesOf(focusOnOpenRules(page, bar)),
              QStringList{QStringLiteral("focus-on-open: QPushButton #bar 'Sidebar'")});
    EXPECT_EQ(rulesOf(focusOnOpenRules(page, nullptr)).size(), 1);
    EXPECT_TRUE(focusOnOpenRules(page, field).empty());
    EXPECT_TRUE(focusOnOpenRules(bare, bar).empty());
}

// Inside the page is not enough: parked on its scroll area or on the page
// itself, Tab goes on from there but Enter and Space press nothing. A page
// whose only Tab stop is a scroll area, or whose design starts on its body,
// may hold it there.
TEST_F(ScreenRulesTest, APageOpensWithTheKeyboardOnOneOfItsControls) {
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("page"));
    page->setFocusPolicy(Qt::StrongFocus);
    page->setGeometry(0, 0, 400, 300);
    auto* area = new QScrollArea(page);
    area->setObjectName(QStringLiteral("area"));
    area->setGeometry(0, 0, 400, 300);
    auto* content = new QWidget;
    content->resize(380, 200);
    auto* save = new QPushButton(QStringLiteral("Save"), content);
    save->setGeometry(10, 10, 100, 30);
    auto* name = new QLineEdit(content);
    name->setGeometry(10, 50, 200, 30);
    auto* proxied = new QWidget(content);
    proxied->setFocusPolicy(Qt::StrongFocus);
    proxied->setFocusProxy(name);
    area->setWidget(content);
    // A keypad takes the keys for its focusless digit buttons.
    auto* keypad = new QWidget(content);
    keypad->setFocusPolicy(Qt::StrongFocus);
    keypad->setGeometry(10, 90, 200, 60);
    (new QPushButton(QStringLiteral("1"), keypad))->setFocusPolicy(Qt::NoFocus);
    auto* reading = new QWidget(&window);
    reading->setGeometry(0, 310, 400, 80);
    auto* onlyArea = new QScrollArea(reading);
    onlyArea->setGeometry(0, 0, 400, 80);
    ASSERT_NO_FATAL_FAILURE(show());
    struct Case {
        const QWidget* layer;
        const QWidget* focused;
        bool startsOnBody;
        bool found;
    };
    const std::vector<Case> cases = {
        {page, area, false, true},    {page, area->viewport(), false, true},
        {page, page, false, true},    {page, save, false, false},
        {page, name, false, false},   {page, proxied, false, false},
        {page, area, true, false},    {reading, onlyArea, false, false},
        {page, keypad, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.focused).toStdString());
        EXPECT_EQ(rulesOf(focusOnOpenRules(c.layer, c.focused, c.startsOnBody)),
                  c.found ? QStringList{QStringLiteral("focus-on-open: ") + describe(c.focused)}
                          : QStringList{});
    }
}

// A form opens on its first field; a page whose design starts an edit on
// its body (keys scroll it, Tab enters the form) holds the keyboard there,
// and a field or button that took it instead is still found.
TEST_F(ScreenRulesTest, AFormOpensOnItsFirstFieldUnlessItStartsOnItsBody) {
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("page"));
    page->setGeometry(0, 0, 400, 300);
    auto* body = new QScrollArea(page);
    body->setObjectName(QStringLiteral("body"));
    body->setFocusPolicy(Qt::NoFocus);
    body->setGeometry(0, 0, 400, 300);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* first = new QLineEdit;
    first->setObjectName(QStringLiteral("first"));
    auto* second = new QLineEdit;
    second->setObjectName(QStringLiteral("second"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("save"));
    column->addWidget(first);
    column->addWidget(second);
    column->addWidget(save);
    body->setWidget(form);
    ASSERT_NO_FATAL_FAILURE(show());
    const struct {
        bool startsOnBody;
        QWidget* focused;
        QStringList found;
    } cases[] = {
        {false, first, {}},
        {false, body, {QStringLiteral("first-field: QLineEdit #first")}},
        {false, second, {QStringLiteral("first-field: QLineEdit #first")}},
        {true, body, {}},
        {true, first, {QStringLiteral("start-on-body: QLineEdit #first")}},
        {true, save, {QStringLiteral("start-on-body: QPushButton #save 'Save'")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.focused).toStdString() + (c.startsOnBody ? ", starts on its body" : ""));
        EXPECT_EQ(rulesOf(firstFieldRules(page, c.focused, c.startsOnBody)), c.found);
    }
}

// A field of the pane that shows a list's item beside the list is the
// item's: the page starts with the list. Alone on the page, the same field
// is the page's first.
TEST_F(ScreenRulesTest, AFieldInThePaneBesideAListIsNotThePagesFirstField) {
    window.resize(1200, 600);
    installWindowMetrics(&window);
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("page"));
    page->setGeometry(0, 0, 1200, 600);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("list"));
    list->addItem(QStringLiteral("Send the quote"));
    auto* panes = new MasterDetailLayout(list, {}, page);
    panes->setGeometry(page->rect());
    auto* editor = new QWidget;
    auto* column = new QVBoxLayout(editor);
    auto* title = new QLineEdit;
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    panes->setDetail(editor);
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_EQ(panes->form(), MasterDetailLayout::Form::sideBySide);
    EXPECT_TRUE(rulesOf(firstFieldRules(page, list, false)).isEmpty());

    // The same editor on a page of its own is that page's form.
    auto* alone = new QWidget(&window);
    alone->setGeometry(0, 0, 1200, 600);
    auto* fields = new QVBoxLayout(alone);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("field"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("save"));
    fields->addWidget(field);
    fields->addWidget(save);
    page->hide();
    alone->show();
    QApplication::processEvents();
    EXPECT_EQ(rulesOf(firstFieldRules(alone, save, false)),
              QStringList{QStringLiteral("first-field: QLineEdit #field")});
}

// A panel open over the page's controls (as the call's device picker
// stands over its controls) that the Tab key leaves for the controls under
// it is found; the same panel keeping the key, as the kit's sheets keep
// it, is not.
TEST_F(ScreenRulesTest, ASurfaceOverControlsThatTheTabKeyLeavesIsFound) {
    auto* mute = new QPushButton(QStringLiteral("Mute"), &window);
    mute->setGeometry(20, 240, 120, 40);
    auto* opener = new QPushButton(QStringLiteral("Audio"), &window);
    opener->setGeometry(160, 240, 120, 40);
    auto* panel = new QWidget(&window);
    panel->setObjectName(QStringLiteral("picker"));
    panel->setGeometry(20, 20, 360, 200);
    auto* column = new QVBoxLayout(panel);
    column->addWidget(new QPushButton(QStringLiteral("Speakers")));
    column->addWidget(new QPushButton(QStringLiteral("Headphones")));
    ASSERT_NO_FATAL_FAILURE(show());
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the panel keeps the key" : "the panel lets it go");
        opener->setFocus(Qt::TabFocusReason);
        QPointer<ModalFocusTrap> trap = kept ? new ModalFocusTrap(panel, true, [] {}) : nullptr;
        QApplication::processEvents();
        const TabWalk walk = walkTab(&window, panel);
        EXPECT_EQ(rulesOf(surfaceTabRules(panel, walk)),
                  kept ? QStringList{} : QStringList{QStringLiteral("tab-leaves: QWidget #picker")});
        delete trap.data();
    }
}

// The file chooser a press opens is the platform's, down to its own
// controls; a dialog the program builds, and the program's window, are
// still the program's to check.
TEST(ScreenSurfaceRulesTest, ThePlatformsFileChooserIsNoSurfaceOfTheProgram) {
    QWidget window;
    QFileDialog chooser(&window);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    class OwnDialog : public QDialog {
    public:
        using QDialog::QDialog;
    };
    OwnDialog own(&window);
    auto* ownButton = new QPushButton(QStringLiteral("Upload"), &own);
    QMessageBox box(&window);
    EXPECT_TRUE(isPlatformWindow(&chooser));
    EXPECT_TRUE(isPlatformWindow(chooser.findChild<QLineEdit*>()));
    EXPECT_FALSE(isPlatformWindow(&own));
    EXPECT_FALSE(isPlatformWindow(ownButton));
    EXPECT_FALSE(isPlatformWindow(&box));
    EXPECT_FALSE(isPlatformWindow(&window));
    EXPECT_FALSE(isPlatformWindow(nullptr));
}

// After a surface closes the keyboard is on its opener; with the opener
// gone, on the control that now stands nearest to where it stood.
TEST_F(ScreenRulesTest, AClosedSurfaceHandsTheKeyboardBackToItsOpener) {
    auto* first = new QPushButton(QStringLiteral("First"), &window);
    first->setGeometry(10, 10, 100, 30);
    auto* opener = new QPushButton(QStringLiteral("Opener"), &window);
    opener->setGeometry(10, 60, 100, 30);
    auto* last = new QPushButton(QStringLiteral("Last"), &window);
    last->setGeometry(10, 200, 100, 30);
    ASSERT_NO_FATAL_FAILURE(show());
    EXPECT_TRUE(
        focusAfterCloseRules(&window, opener, QStringLiteral("Opener"), opener->geometry(), opener).empty());
    EXPECT_EQ(
        rulesOf(focusAfterCloseRules(&window, opener, QStringLiteral("Opener"), opener->geometry(), last)),
        QStringList{QStringLiteral("focus-after-close: Opener")});
    // Turned off by what the surface did (an order placed), it cannot take
    // the keyboard back: a control of the page may, nothing or another window not.
    opener->setEnabled(false);
    QPushButton elsewhere(QStringLiteral("Elsewhere"));
    EXPECT_TRUE(
        focusAfterCloseRules(&window, opener, QStringLiteral("Opener"), opener->geometry(), last).empty());
    for (QWidget* focused : {static_cast<QWidget*>(nullptr), static_cast<QWidget*>(&elsewhere)})
        EXPECT_EQ(rulesOf(focusAfterCloseRules(&window, opener, QStringLiteral("Opener"), opener->geometry(),
                                               focused)),
                  QStringList{QStringLiteral("focus-after-close: Opener")});
    opener->setEnabled(true);
    const QRect stood = opener->geometry();
    delete opener;
    EXPECT_TRUE(focusAfterCloseRules(&window, nullptr, QStringLiteral("Opener"), stood, first).empty());
    EXPECT_EQ(rulesOf(focusAfterCloseRules(&window, nullptr, QStringLiteral("Opener"), stood, last)),
              QStringList{QStringLiteral("focus-after-close: Opener")});
    EXPECT_EQ(
        rulesOf(focusAfterCloseRules(&window, nullptr, QStringLiteral("Opener"), stood, nullptr)).size(), 1);
}

// The opener gone from a row that kept its menu button: that button stands
// where it stood, though the row below stands nearer by distance; a control
// of another row is no place for the keyboard.
TEST_F(ScreenRulesTest, AnOpenerGoneFromItsRowLeavesTheKeyboardOnTheRowsOwnControl) {
    auto* deals = new QWidget(&window);
    deals->setGeometry(10, 10, 380, 48);
    auto* reconnect = new QPushButton(QStringLiteral("Reconnect"), deals);
    reconnect->setGeometry(200, 0, 120, 48);
    auto* menu = new QPushButton(QStringLiteral("More"), deals);
    menu->setGeometry(324, 0, 48, 48);
    auto* add = new QPushButton(QStringLiteral("Add integration"), &window);
    add->setGeometry(10, 66, 380, 48);
    auto* top = new QPushButton(QStringLiteral("Top"), &window);
    top->setGeometry(10, 200, 100, 30);
    ASSERT_NO_FATAL_FAILURE(show());
    const QRect stood = visibleRect(reconnect);
    delete reconnect;
    for (QWidget* focused : {static_cast<QWidget*>(menu), static_cast<QWidget*>(add)}) {
        EXPECT_TRUE(
            focusAfterCloseRules(&window, nullptr, QStringLiteral("Reconnect"), stood, focused).empty())
            << focused->objectName().toStdString();
    }
    EXPECT_EQ(rulesOf(focusAfterCloseRules(&window, nullptr, QStringLiteral("Reconnect"), stood, top)),
              QStringList{QStringLiteral("focus-after-close: Reconnect")});
}

// A menu's choice that turns the page into a form (the opener going with
// the old content) puts the keyboard on the form's first field, as a page
// that opens does; a field the page had before, another field of the form,
// or the first field while the opener still stands is no place for it.
TEST_F(ScreenRulesTest, AChoiceThatTurnsThePageIntoAFormStartsOnItsFirstField) {
    const struct {
        const char* what;
        bool openerStays;
        bool searchStays;
        int focusedField; // -1 the page's search field, else the form's field
        bool found;
    } cases[] = {
        {"the form's first field", false, false, 0, false},
        {"the form's second field", false, false, 1, true},
        {"the page's field, kept from before", false, true, -1, true},
        {"the form's first field beside the page's kept one", false, true, 0, true},
        {"the form's first field, the opener still there", true, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget frame;
        frame.resize(400, 300);
        auto* page = new QWidget(&frame);
        page->setGeometry(0, 0, 400, 300);
        auto* more = new QPushButton(QStringLiteral("More"), page);
        more->setGeometry(340, 10, 50, 30);
        auto* search = new QLineEdit(page);
        search->setGeometry(10, 60, 200, 30);
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        const QRect stood = more->geometry();
        const QList<QPointer<QWidget>> atOpen = textFieldsOf(page);
        // The choice: the read view goes, a form and its header come.
        if (!c.openerStays)
            delete more;
        if (!c.searchStays)
            delete search;
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), page);
        cancel->setGeometry(290, 10, 40, 30);
        QLineEdit* fields[] = {new QLineEdit(page), new QLineEdit(page)};
        fields[0]->setGeometry(10, 120, 200, 30);
        fields[1]->setGeometry(10, 170, 200, 30);
        for (QWidget* w : page->findChildren<QWidget*>())
            w->show();
        QWidget* focused = c.focusedField < 0 ? static_cast<QWidget*>(search) : fields[c.focusedField];
        focused->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QWidget* opener = c.openerStays ? more : nullptr;
        const std::vector<Finding> found =
            focusAfterCloseRules(page, opener, QStringLiteral("More"), stood, focused, atOpen);
        if (c.found)
            EXPECT_EQ(rulesOf(found), QStringList{QStringLiteral("focus-after-close: More")});
        else
            EXPECT_TRUE(found.empty()) << rulesOf(found).join(u'\n').toStdString();
        // Without what the layer held at the opening, the rule asks for the
        // control nearest the opener, as before.
        if (!c.openerStays && !c.searchStays && c.focusedField == 0) {
            EXPECT_EQ(rulesOf(focusAfterCloseRules(page, nullptr, QStringLiteral("More"), stood, focused)),
                      QStringList{QStringLiteral("focus-after-close: More")});
        }
    }
}

// A failed request leaves the keyboard where it was: on the control that
// started it, on the one a rebuild put in its place, or with that one gone
// on the nearest control of the page; never on the rail beside the page,
// where the next Enter leaves it.
TEST_F(ScreenRulesTest, AFailedRequestLeavesTheKeyboardWhereItWas) {
    auto* rail = new QPushButton(QStringLiteral("Build"), &window);
    rail->setObjectName(QStringLiteral("rail.build"));
    rail->setGeometry(0, 0, 80, 30);
    auto* page = new QWidget(&window);
    page->setGeometry(90, 0, 310, 300);
    auto* plans = new QPushButton(QStringLiteral("Plans"), page);
    plans->setGeometry(10, 10, 120, 30);
    auto* far = new QPushButton(QStringLiteral("Help"), page);
    far->setGeometry(10, 250, 120, 30);
    // The page's last stop: the window's next one is the rail's.
    auto* action = new QPushButton(QStringLiteral("Cancel scheduled change"), page);
    action->setGeometry(10, 60, 200, 30);
    ASSERT_NO_FATAL_FAILURE(show());
    action->setFocus(Qt::TabFocusReason);
    const QRect stood(action->mapTo(&window, QPoint()), action->size());
    const QString name = QStringLiteral("Cancel scheduled change");
    // The page rebuilds the banner while the request runs: the control
    // hidden with the keyboard, Qt hands it to the window's next stop.
    action->hide();
    QWidget* passedTo = QApplication::focusWidget();
    ASSERT_EQ(passedTo, rail);
    auto* rebuilt = new QPushButton(name, page);
    rebuilt->setGeometry(10, 60, 200, 30);
    rebuilt->show();
    const struct {
        const char* what;
        QWidget* pressed;
        QWidget* focused;
        bool found;
    } cases[] = {
        {"on the control again", rebuilt, rebuilt, false},
        {"where Qt passed it, on the rail", rebuilt, passedTo, true},
        {"on another control of the page", rebuilt, far, true},
        {"on nothing", rebuilt, nullptr, true},
        {"the control gone, on the nearest one", nullptr, plans, false},
        {"the control gone, on the rail", nullptr, rail, true},
        {"the control gone, on a far one", nullptr, far, true},
    };
    rebuilt->hide();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rebuilt->setVisible(c.pressed != nullptr);
        const std::vector<Finding> found =
            focusAfterFailedRequestRules(page, c.pressed, name, stood, c.focused);
        if (c.found)
            EXPECT_EQ(rulesOf(found), QStringList{QStringLiteral("focus-after-failed-request: ") + name});
        else
            EXPECT_TRUE(found.empty()) << rulesOf(found).join(u'\n').toStdString();
    }
}

// Escape leaves from wherever the keyboard is in the window: a shortcut of
// the page alone is dead while the keyboard is in the title bar.
TEST_F(ScreenRulesTest, EscapeLeavesWhereverTheKeyboardIs) {
    for (const Qt::ShortcutContext context : {Qt::WidgetWithChildrenShortcut, Qt::WindowShortcut}) {
        SCOPED_TRACE(context);
        QWidget frame;
        frame.resize(400, 300);
        auto* bar = new QPushButton(QStringLiteral("Sidebar"), &frame);
        bar->setObjectName(QStringLiteral("bar"));
        bar->setGeometry(0, 0, 100, 30);
        auto* page = new QWidget(&frame);
        page->setGeometry(0, 40, 400, 260);
        auto* field = new QLineEdit(page);
        field->setGeometry(10, 10, 200, 30);
        bool left = false;
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
        escape->setContext(context);
        QObject::connect(escape, &QShortcut::activated, [&] { left = true; });
        frame.show();
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        const std::vector<Finding> found = escapeRules(
            &frame, {QPointer<QWidget>(field), QPointer<QWidget>(bar)}, [&] { return left; },
            [&] {
                left = false;
                return true;
            });
        if (context == Qt::WindowShortcut)
            EXPECT_TRUE(found.empty()) << rulesOf(found).join(u'\n').toStdString();
        else
            EXPECT_EQ(rulesOf(found), QStringList{QStringLiteral("escape: QPushButton #bar 'Sidebar'")});
    }
}

// A painted row's runs are read like a label's text: a title cut to a stub,
// a Latin sentence laid right to left, a run without ink.
TEST_F(ScreenRulesTest, APaintedRowsVisibleTextIsReadLikeALabels) {
    struct Painted : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {380, 40}; }
        void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            const QString text = index.data().toString();
            const int kind = index.data(Qt::UserRole).toInt();
            QString shown = text;
            if (kind == 1)
                shown = QFontMetrics(option.font)
                            .elidedText(
                                text, Qt::ElideRight,
                                QFontMetrics(option.font).horizontalAdvance(QStringLiteral("Remind ")) + 12);
            p->setPen(kind == 3 ? Qt::white : Qt::black);
            const ShapedLine line(shown, option.font, kind == 2 ? Qt::RightToLeft : Qt::LeftToRight);
            line.draw(p, option.rect.adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter);
        }
    };
    auto* model = new QStandardItemModel(&window);
    const std::pair<const char*, int> rows[] = {{"Call Mary back.", 0},
                                                {"Remind me to call the dentist", 1},
                                                {"Call Ann back.", 2},
                                                {"Blank row", 3}};
    for (const auto& [text, kind] : rows) {
        auto* item = new QStandardItem(QString::fromLatin1(text));
        item->setData(kind, Qt::UserRole);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setFrameShape(QFrame::NoFrame);
    list->setItemDelegate(new Painted(list));
    list->setModel(model);
    list->setGeometry(10, 10, 380, 200);
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<ShownText> texts = shownTexts(&window, &window);
    std::vector<Finding> found = paintedRunRules(texts);
    for (Finding& f : paintedRunDirection(texts))
        found.push_back(f);
    for (Finding& f : textRules(window.grab().toImage(), texts))
        found.push_back(f);
    const auto rule = [&](const char* row) {
        QStringList out;
        for (const Finding& f : found) {
            if (f.element.contains(QStringLiteral("row '") + QString::fromLatin1(row)))
                out << f.rule;
        }
        return out;
    };
    EXPECT_EQ(rule("Call Mary"), QStringList{}) << rulesOf(found).join(u'\n').toStdString();
    EXPECT_EQ(rule("Remind"), QStringList{QStringLiteral("cut")}) << rulesOf(found).join(u'\n').toStdString();
    EXPECT_EQ(rule("Call Ann"), QStringList{QStringLiteral("direction")})
        << rulesOf(found).join(u'\n').toStdString();
    EXPECT_EQ(rule("Blank"), QStringList{QStringLiteral("ink")}) << rulesOf(found).join(u'\n').toStdString();
}

// A line painted run by run (an isolated number in it) and cut at its end
// is read as the line: its last run alone ("note…") is no stub. A title cut
// to a word and a badge cut to three letters still are, a time beside the
// title and the title beside the badge kept apart.
TEST_F(ScreenRulesTest, ALinePaintedRunByRunIsReadWholeAndAStubStillIsCut) {
    static const QString number = QStringLiteral("\u2066+1 415 555 0100\u2069");
    struct Painted : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {380, 40}; }
        void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            const QFontMetricsF fm(option.font);
            const QRectF box = QRectF(option.rect).adjusted(16, 0, -16, 0);
            const auto line = [&](const QString& text, const QRectF& at, Qt::Alignment align) {
                DirectionalLine(text, option.font, Qt::LeftToRight).draw(p, at, align | Qt::AlignVCenter);
            };
            p->setPen(Qt::black);
            switch (index.data(Qt::UserRole).toInt()) {
            case 0: {
                const QString whole = QStringLiteral("Call ") + number + QStringLiteral(" noted and agreed");
                const qreal width = fm.horizontalAdvance(QStringLiteral("Call +1 415 555 0100 note\u2026"));
                line(elideText(whole, fm, width + 1, Qt::LeftToRight), box, Qt::AlignLeft);
                break;
            }
            case 1:
                line(QStringLiteral("Remind \u2026"), box, Qt::AlignLeft);
                line(QStringLiteral("10:00"), box, Qt::AlignRight);
                break;
            case 2:
                line(QStringLiteral("Call Ann"), box, Qt::AlignLeft);
                line(QStringLiteral("Con\u2026"), box.adjusted(200, 0, 0, 0), Qt::AlignLeft);
                break;
            }
        }
    };
    auto* model = new QStandardItemModel(&window);
    const std::pair<QString, int> rows[] = {
        {QStringLiteral("Call ") + number + QStringLiteral(" noted and agreed"), 0},
        {QStringLiteral("Remind me to call the dentist, 10:00"), 1},
        {QStringLiteral("Call Ann, Confirmed"), 2}};
    for (const auto& [text, kind] : rows) {
        auto* item = new QStandardItem(text);
        item->setData(kind, Qt::UserRole);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setFrameShape(QFrame::NoFrame);
    list->setItemDelegate(new Painted(list));
    list->setModel(model);
    list->setGeometry(10, 10, 380, 200);
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<ShownText> texts = shownTexts(&window, &window);
    // The cut line's last run is a short one of its own, as the row paints it.
    QStringList runs;
    bool shortLastRun = false;
    for (const ShownText& t : texts) {
        if (t.painted && !t.row && t.rowText.startsWith(QStringLiteral("Call \u2066"))) {
            runs << t.text;
            shortLastRun = shortLastRun || (t.text.endsWith(QChar(0x2026)) && t.text.trimmed().size() < 8);
        }
    }
    ASSERT_TRUE(shortLastRun) << runs.join(QStringLiteral(" | ")).toStdString();
    const std::vector<Finding> found = paintedRunRules(texts);
    const auto cut = [&](const QString& row) {
        QStringList out;
        for (const Finding& f : found) {
            if (f.element.contains(QStringLiteral("row '") + row))
                out << f.element.section(QStringLiteral(" text "), 1);
        }
        return out;
    };
    EXPECT_EQ(cut(QStringLiteral("Call \u2066")), QStringList{}) << rulesOf(found).join(u'\n').toStdString();
    EXPECT_EQ(cut(QStringLiteral("Remind")), QStringList{QStringLiteral("'Remind \u2026'")})
        << rulesOf(found).join(u'\n').toStdString();
    EXPECT_EQ(cut(QStringLiteral("Call Ann")), QStringList{QStringLiteral("'Con\u2026'")})
        << rulesOf(found).join(u'\n').toStdString();
}

// The kit's painted conversation row, its summary cut at its end in a
// narrow column: a line painted run by run (an isolated number, a name in
// the other script, a space between them painted on its own) is read as
// the line, in both directions; a title cut to a stub still is a finding.
TEST_F(ScreenRulesTest, AConversationRowsCutSummaryIsReadAsItsLine) {
    run(AppTheme::preloadFonts());
    AppTheme::apply(&window, AppTheme::lightTheme());
    window.resize(400, 700);
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    const QString summaries[] = {
        QStringLiteral("R\u00fcckruf von ") + lri + QStringLiteral("+1 415-555-0177") + pdi +
            QStringLiteral(": die W\u00fcnsche des Anrufers wurden notiert und ein Folgetermin vereinbart."),
        QStringLiteral("Call ") + lri + QStringLiteral("+1 415-555-0100") + pdi +
            QStringLiteral(" noted and agreed with the front desk for next week."),
        QStringLiteral("Omar \u0639\u0645\u0631 \u0627\u0644\u062e\u064a\u0627\u0637 asked for a callback "
                       "about the invoice of the last visit."),
    };
    auto* model = new QStandardItemModel(&window);
    for (const QString& summary : summaries) {
        RichRow row;
        row.id = summary;
        row.leadingIcon = icon_glyphs::phone;
        row.title = QStringLiteral("Booking for a check-up");
        row.meta = QStringLiteral("10:00");
        row.subtitle = summary;
        row.subtitleLines = 2;
        row.trailing = RichRowTrailing::chevron;
        auto* item = new QStandardItem(row.title + QStringLiteral(", ") + summary);
        item->setData(QVariant::fromValue(row), PagedListModel::RichRowRole);
        model->appendRow(item);
    }
    auto* list = new QListView(&window);
    list->setFrameShape(QFrame::NoFrame);
    RichRowDelegate::attach(list);
    list->setModel(model);
    list->setGeometry(10, 10, 300, 680);
    ASSERT_NO_FATAL_FAILURE(show());
    const auto cutAt = [&](Qt::LayoutDirection direction, int width) {
        list->setLayoutDirection(direction);
        list->setGeometry(10, 10, width, 680);
        QApplication::processEvents();
        QStringList out;
        for (const Finding& f : paintedRunRules(shownTexts(&window, &window)))
            out << f.element.section(QStringLiteral(" text "), 1);
        return out;
    };
    // Widths from the row's own layout in the list's theme and text scale:
    // from one that keeps the title's first two words to well past the
    // title's whole width.
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::of(list)->text, textScaleOf(list));
    const RichRow first = model->index(0, 0).data(PagedListModel::RichRowRole).value<RichRow>();
    const int beside = 300 - layoutRichRow(first, QRect(0, 0, 300, 100), Qt::LeftToRight, m).title.width();
    const auto widthFor = [&](const QString& title) {
        return beside + static_cast<int>(std::ceil(QFontMetricsF(m.title).horizontalAdvance(title))) + 2;
    };
    const int narrowest = widthFor(QStringLiteral("Booking for"));
    const int widest = widthFor(first.title) + 120;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (int width = narrowest; width <= widest; width += 4) {
            SCOPED_TRACE(::testing::Message() << (direction == Qt::RightToLeft ? "rtl " : "ltr ") << width);
            EXPECT_EQ(cutAt(direction, width), QStringList{});
        }
        // Too narrow for the title's first word and an ellipsis: a stub of
        // it on every row.
        EXPECT_EQ(
            cutAt(direction, widthFor(QStringLiteral("Booking"))).filter(QStringLiteral("'Book")).size(), 3);
    }
}

// A sentence built with an empty argument shows it: a double space, a space
// before its full stop, empty quotes.
TEST_F(ScreenRulesTest, ASentenceWithAnEmptyArgumentIsFound) {
    const struct {
        const char* text;
        bool found;
    } rows[] = {
        {"Deleted on 3 May unless you keep it.", false},
        {"Deleted on  unless you keep it.", true},
        {"Calls with .", true},
        {"\xe2\x80\x9c\xe2\x80\x9d will be deleted.", true},
        {"Rates (per minute)", false},
        {"A line\nand another.", false},
    };
    int y = 0;
    for (const auto& row : rows) {
        label(QString::fromUtf8(row.text), Qt::black, 12, QRect(10, y, 380, 40));
        y += 45;
    }
    ASSERT_NO_FATAL_FAILURE(show());
    const std::vector<Finding> found = emptyArgumentRules(shownTexts(&window, &window), QStringLiteral("en"));
    for (const auto& row : rows) {
        const QString first = QString::fromUtf8(row.text).section(u'\n', 0, 0).simplified().left(12);
        const bool hit = std::any_of(found.begin(), found.end(), [&](const Finding& f) {
            return f.rule == QLatin1String("empty-argument") && f.element.contains(first);
        });
        EXPECT_EQ(hit, row.found) << row.text;
    }
}

// What lies below a scroll area's fold does not report itself shown; a
// column that fits is all in view. The kit's nodes say so; nodes made
// without it (the toolkit's own, registered by hand) are the fault.
TEST_F(ScreenRulesTest, ANodeBelowTheFoldOfItsScrollAreaIsNotShown) {
    for (const auto& [rows, plain] : {std::pair{3, true}, std::pair{30, true}, std::pair{30, false}}) {
        SCOPED_TRACE(rows);
        SCOPED_TRACE(plain ? "the toolkit's nodes" : "the kit's nodes");
        QWidget frame;
        frame.resize(400, 300);
        auto* area = new QScrollArea(&frame);
        area->setObjectName(QStringLiteral("area"));
        area->setGeometry(0, 0, 400, 300);
        area->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        for (int i = 0; i < rows; ++i) {
            auto* button = new QPushButton(QStringLiteral("Row %1").arg(i));
            if (plain)
                QAccessible::registerAccessibleInterface(new QAccessibleWidget(button, QAccessible::Button));
            layout->addWidget(button);
        }
        area->setWidget(column);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        QStringList fold;
        for (const Finding& f : accessibilityRules(&frame, &frame, QStringLiteral("en"), nullptr)) {
            if (f.rule == QLatin1String("a11y-fold"))
                fold << f.element;
        }
        EXPECT_EQ(fold,
                  rows > 10 && plain ? QStringList{QStringLiteral("QScrollArea #area")} : QStringList{});
    }
}

// A list row is read out with each of its parts once: a header whose
// time is given twice is found, a row whose parts differ is not.
TEST_F(ScreenRulesTest, AListRowReadWithAPartTwiceIsFound) {
    const struct {
        const char* name;
        bool found;
    } rows[] = {
        {"Today at 11:32 PM, Today at 11:32 PM", true},
        {"Call back about the invoice\nClinic\ncall back about the invoice", true},
        {"Call back about the invoice 3, Clinic, Today", false},
        {"Reply to Dr. Somerville, Dr. Somerville's office", false},
        {"1, 1", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget frame;
        frame.resize(400, 300);
        auto* list = new QListView(&frame);
        list->setObjectName(QStringLiteral("list"));
        list->setGeometry(0, 0, 400, 300);
        auto* model = new QStandardItemModel(list);
        auto* item = new QStandardItem(QStringLiteral("shown"));
        item->setData(QString::fromUtf8(row.name), Qt::AccessibleTextRole);
        model->appendRow(item);
        list->setModel(model);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        bool twice = false;
        for (const Finding& f : accessibilityRules(&frame, &frame, QStringLiteral("en"), nullptr))
            twice = twice || f.rule == QLatin1String("a11y-twice");
        EXPECT_EQ(twice, row.found);
    }
}

// A sheet's texts and controls keep its inner space at both sides.
TEST_F(ScreenRulesTest, ASheetsTextsKeepItsInnerSpace) {
    for (const int side : {0, 24}) {
        SCOPED_TRACE(side);
        QWidget frame;
        frame.resize(400, 300);
        auto* sheet = new QWidget(&frame);
        sheet->setObjectName(QStringLiteral("appBottomSheet"));
        sheet->setGeometry(0, 50, 400, 250);
        auto* column = new QVBoxLayout(sheet);
        column->setContentsMargins(side, 16, side, 16);
        auto* title = new QLabel(QStringLiteral("Edit profile"));
        title->setObjectName(QStringLiteral("title"));
        column->addWidget(title);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        column->addWidget(field);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        const QStringList found = rulesOf(insetRules(&frame, &frame, 12));
        if (side == 0)
            EXPECT_EQ(found, (QStringList{QStringLiteral("inset: QLabel #title 'Edit profile'"),
                                          QStringLiteral("inset: QLineEdit #field")}));
        else
            EXPECT_EQ(found, QStringList{});
    }
}

// A detail pane holds its detail as a sheet does: a heading at the pane's
// edge is found, below the fold of the pane's scroll too; the pane's own
// close in its corner is not.
TEST(ScreenSurfaceRulesTest, APanesTextsKeepItsInnerSpaceBelowTheFoldToo) {
    for (const int side : {4, 24}) {
        SCOPED_TRACE(side);
        kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 1200);
        kit.window.resize(1200, 500);
        auto* column = new QVBoxLayout(&kit.window);
        auto* detail = new QScrollArea;
        detail->setWidgetResizable(true);
        auto* inner = new QWidget;
        auto* v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        auto* padded = new QWidget;
        auto* h = new QHBoxLayout(padded);
        h->setContentsMargins(24, 0, 24, 0);
        h->addWidget(field);
        v->addWidget(padded);
        v->addSpacing(900);
        auto* heading = new QLabel(QStringLiteral("Attendees"));
        heading->setObjectName(QStringLiteral("heading"));
        heading->setContentsMargins(0, 0, 0, 0);
        auto* headingRow = new QWidget;
        auto* hr = new QHBoxLayout(headingRow);
        hr->setContentsMargins(side, 0, side, 0);
        hr->addWidget(heading);
        v->addWidget(headingRow);
        detail->setWidget(inner);
        MasterDetailLayout::Options options;
        options.onCloseDetail = [] {};
        auto* split = new MasterDetailLayout(new QLabel(QStringLiteral("Month")), options);
        split->setDetail(detail);
        column->addWidget(split);
        kit.show();
        ASSERT_EQ(split->form(), MasterDetailLayout::Form::sideBySide);
        const QStringList found = rulesOf(insetRules(&kit.window, &kit.window, 12));
        EXPECT_EQ(found, side == 4 ? QStringList{QStringLiteral("inset: QLabel #heading 'Attendees'")}
                                   : QStringList{});
    }
}

// A control the pointer presses and the Tab key cannot reach is found; the
// window's caption buttons are pressed with the pointer only.
TEST_F(ScreenRulesTest, APressableControlWithoutATabStopIsFound) {
    auto* column = new QVBoxLayout(&window);
    auto* reached = new QPushButton(QStringLiteral("Reached"));
    auto* unreached = new QPushButton(QStringLiteral("Unreached"));
    unreached->setFocusPolicy(Qt::NoFocus);
    auto* caption = new QPushButton(QStringLiteral("x"));
    caption->setObjectName(QStringLiteral("titleBar.close"));
    caption->setFocusPolicy(Qt::NoFocus);
    for (QWidget* w :
         {static_cast<QWidget*>(reached), static_cast<QWidget*>(unreached), static_cast<QWidget*>(caption)})
        column->addWidget(w);
    ASSERT_NO_FATAL_FAILURE(show());
    const QStringList found = tabFindings().filter(QStringLiteral("tab-reach"));
    EXPECT_EQ(found, QStringList{QStringLiteral("tab-reach: QPushButton 'Unreached'")});
}

// Come back by Escape from the page a row opened, the keyboard is on that
// row; on the first row it is a finding, also where the row was built anew.
TEST_F(ScreenRulesTest, ComingBackPutsTheKeyboardOnTheControlThatLeft) {
    auto* column = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("Voicemail"));
    auto* third = new QPushButton(QStringLiteral("Devices"));
    column->addWidget(first);
    column->addWidget(new QPushButton(QStringLiteral("Calendars")));
    column->addWidget(third);
    ASSERT_NO_FATAL_FAILURE(show());
    const QRect stood = visibleRect(third);
    first->setFocus();
    EXPECT_EQ(rulesOf(focusAfterReturnRules(&window, third, QStringLiteral("Devices"), stood, first)),
              QStringList{QStringLiteral("focus-after-return: Devices")});
    EXPECT_TRUE(focusAfterReturnRules(&window, third, QStringLiteral("Devices"), stood, third).empty());
    // The opener gone: the control standing where it stood, not the first.
    delete third;
    auto* anew = new QPushButton(QStringLiteral("Devices"));
    column->addWidget(anew);
    column->activate();
    QApplication::processEvents();
    EXPECT_FALSE(focusAfterReturnRules(&window, nullptr, QStringLiteral("Devices"), stood, first).empty());
    EXPECT_TRUE(focusAfterReturnRules(&window, nullptr, QStringLiteral("Devices"), stood, anew).empty());
}

// The window's caption buttons are pressed by the pointer only: one the Tab
// key stops on is found, a field beside it is not.
TEST_F(ScreenRulesTest, AWindowButtonTheTabKeyStopsOnIsFound) {
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* minimise = new QPushButton(QStringLiteral("_"));
    minimise->setObjectName(QStringLiteral("titleBar.minimize"));
    minimise->setFocusPolicy(Qt::StrongFocus);
    auto* close = new QPushButton(QStringLiteral("x"));
    close->setObjectName(QStringLiteral("titleBar.close"));
    close->setFocusPolicy(Qt::NoFocus);
    for (QWidget* w :
         {static_cast<QWidget*>(field), static_cast<QWidget*>(minimise), static_cast<QWidget*>(close)})
        column->addWidget(w);
    ASSERT_NO_FATAL_FAILURE(show());
    const QStringList found = tabFindings().filter(QStringLiteral("caption-tab-stop"));
    EXPECT_EQ(found, QStringList{QStringLiteral("caption-tab-stop: QPushButton #titleBar.minimize '_'")});
}

// A switch whose knob stays where it was when its value is set from state
// (the fault of a row that set its switch with its signals blocked).
class StaleSwitch : public PaintedSwitch {
public:
    bool stale = false;

protected:
    void checkStateSet() override {
        if (stale)
            QAbstractButton::checkStateSet();
        else
            PaintedSwitch::checkStateSet();
    }
};

// The knob's side is read from the pixels: a switch set on (or off) whose
// knob stayed at the other side is found, in both reading directions; the
// kit's rows set from state are not.
TEST(ScreenSurfaceRulesTest, ASwitchsKnobIsPaintedAtTheSideOfItsValue) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(::testing::Message() << (direction == Qt::RightToLeft ? "rtl " : "ltr ") << on);
            kit_testing::KitWindow kit(Brightness::light, direction);
            auto* column = new QVBoxLayout(&kit.window);
            // A row as a screen builds it: its label and its switch, the
            // value then set from state with the signals blocked.
            const auto row = [&](bool stale) {
                auto* line = new QWidget;
                auto* h = new QHBoxLayout(line);
                h->addWidget(new QLabel(QStringLiteral("Create action item")), 1);
                auto* toggle = new StaleSwitch;
                toggle->setObjectName(stale ? QStringLiteral("stale") : QStringLiteral("follows"));
                toggle->setChecked(!on);
                toggle->stale = stale;
                h->addWidget(toggle);
                column->addWidget(line);
                return toggle;
            };
            StaleSwitch* stale = row(true);
            StaleSwitch* follows = row(false);
            AppListTileParams p;
            p.title = QStringLiteral("Record AI calls");
            p.switchValue = !on;
            p.onSwitchChanged = [](bool) {};
            auto* tile = new AppListTile(p);
            column->addWidget(tile);
            column->addStretch(1);
            kit.show();
            kit.changeMedia([](MediaData& m) { m.disableAnimations = true; });
            for (StaleSwitch* toggle : {stale, follows}) {
                const QSignalBlocker block(toggle);
                toggle->setChecked(on);
            }
            tile->setSwitchValue(on);
            QApplication::processEvents();
            const QImage image = kit.window.grab().toImage();
            const QStringList found = rulesOf(switchSideRules(image, &kit.window, &kit.window));
            ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
            EXPECT_TRUE(found[0].startsWith(QStringLiteral("switch-side: velquin::PaintedSwitch #stale")))
                << found[0].toStdString();
            // The reading itself: the kit's switch stands at its value's side.
            const bool right = *switchKnobAtRight(image, tile->toggle());
            EXPECT_EQ(right, on != (direction == Qt::RightToLeft));
        }
    }
}

// A notice floats over the page for a while: a switch it covers shows the
// notice's pixels, not a knob, and is not read, while a stale switch beside
// it is still found.
TEST(ScreenSurfaceRulesTest, ASwitchUnderANoticeIsNotReadAndOneBesideItIs) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The value whose knob side an unreadable track would seem to contradict.
        const bool on = direction == Qt::LeftToRight;
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        kit_testing::KitWindow kit(Brightness::light, direction, 1024);
        kit.window.resize(1024, 600);
        kit.changeMedia([](MediaData& m) {
            m.size = QSizeF(1024, 600);
            m.disableAnimations = true;
        });
        auto* column = new QVBoxLayout(&kit.window);
        AppListTileParams p;
        p.title = QStringLiteral("Voicemail");
        p.switchValue = on;
        p.onSwitchChanged = [](bool) {};
        auto* tile = new AppListTile(p);
        column->addWidget(tile);
        auto* line = new QWidget;
        auto* h = new QHBoxLayout(line);
        h->addWidget(new QLabel(QStringLiteral("Text me a summary")), 1);
        auto* stale = new StaleSwitch;
        stale->setObjectName(QStringLiteral("stale"));
        stale->setChecked(!on);
        stale->stale = true;
        h->addWidget(stale);
        column->addWidget(line);
        column->addStretch(1);
        kit.show();
        {
            const QSignalBlocker block(stale);
            stale->setChecked(on);
        }
        AppNotificationOverlay::show(&kit.window, QStringLiteral("Couldn't start recording. Try again."),
                                     {.isError = true});
        QApplication::processEvents();
        ASSERT_EQ(AppNotificationOverlay::toasts().size(), 1);
        QWidget* toast = AppNotificationOverlay::toasts().first();
        // Over the row's switch, clear of the stale one below it.
        const QRect track(tile->toggle()->mapTo(&kit.window, QPoint(0, 0)), tile->toggle()->size());
        toast->move(track.center().x() - toast->width() / 2, track.top() - 4);
        ASSERT_FALSE(QRect(toast->pos(), toast->size())
                         .intersects(QRect(stale->mapTo(&kit.window, QPoint(0, 0)), stale->size())));
        const QImage image = kit.window.grab().toImage();
        const QStringList found = rulesOf(switchSideRules(image, &kit.window, &kit.window));
        ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
        EXPECT_TRUE(found[0].startsWith(QStringLiteral("switch-side: velquin::PaintedSwitch #stale")))
            << found[0].toStdString();
        toast->hide();
    }
}

// A control that paints a ring when the keyboard is on it, or none.
class RingedButton : public QAbstractButton {
public:
    explicit RingedButton(bool ring) : ring_(ring) {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawLine(16, 16, 32, 32);
        p.drawLine(32, 16, 16, 32);
        if (ring_ && hasFocus()) {
            p.setPen(QPen(Qt::black, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 3, 42, 42));
        }
    }

private:
    bool ring_;
};

// A label aligned to its left whose text is painted at its right.
class PaintedRightLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, text());
    }
};

// The rules that read a control's or a text's pixels (its ring, where its
// text stands) do not read them through a notice floating over it: a
// dialog's title row under a notice at 1024 px is left alone, while a
// ringless control and a misplaced text beside it are still found.
TEST(ScreenSurfaceRulesTest, RingsAndPlacesAreNotReadThroughANotice) {
    kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 1024);
    kit.changeMedia([](MediaData& m) {
        m.size = QSizeF(1024, 600);
        m.disableAnimations = true;
    });
    auto* column = new QVBoxLayout(&kit.window);
    auto* titleRow = new QWidget;
    auto* h = new QHBoxLayout(titleRow);
    auto* title = new RoleLabel(QStringLiteral("Filter"), &AppTextTheme::titleLarge, &AppColors::textPrimary);
    title->setObjectName(QStringLiteral("title"));
    h->addWidget(title, 1);
    auto* close = new RingedButton(true);
    close->setObjectName(QStringLiteral("close"));
    h->addWidget(close);
    column->addWidget(titleRow);
    column->addSpacing(48);
    auto* faultRow = new QWidget;
    auto* f = new QHBoxLayout(faultRow);
    auto* misplaced = new PaintedRightLabel(QStringLiteral("Type"));
    misplaced->setObjectName(QStringLiteral("misplaced"));
    f->addWidget(misplaced, 1);
    auto* ringless = new RingedButton(false);
    ringless->setObjectName(QStringLiteral("ringless"));
    f->addWidget(ringless);
    column->addWidget(faultRow);
    column->addStretch(1);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    AppNotificationOverlay::show(&kit.window, QStringLiteral("Conversation copied"));
    QApplication::processEvents();
    ASSERT_EQ(AppNotificationOverlay::toasts().size(), 1);
    QWidget* toast = AppNotificationOverlay::toasts().first();
    // Over the title's end and the close, its message below the title's
    // line (the last line of ink in the title's box is the notice's), clear
    // of the row below.
    const QRect row(titleRow->mapTo(&kit.window, QPoint(0, 0)), titleRow->size());
    const QRect titleBox(title->mapTo(&kit.window, QPoint(0, 0)), title->size());
    toast->move(row.right() - 300, titleBox.center().y() - 8);
    const QRect below(faultRow->mapTo(&kit.window, QPoint(0, 0)), faultRow->size());
    ASSERT_FALSE(QRect(toast->pos(), toast->size()).intersects(below));
    ASSERT_TRUE(QRect(toast->pos(), toast->size())
                    .intersects(QRect(close->mapTo(&kit.window, QPoint(0, 0)), close->size())));

    const QImage image = kit.window.grab().toImage();
    const QStringList placed = rulesOf(placementRules(image, shownTexts(&kit.window, &kit.window)));
    EXPECT_TRUE(placed.contains(QStringLiteral("placement: QLabel #misplaced 'Type'")))
        << placed.join(u'\n').toStdString();
    EXPECT_TRUE(placed.filter(QStringLiteral("#title")).isEmpty()) << placed.join(u'\n').toStdString();

    const QImage unfocused = kit.window.grab().toImage();
    const TabWalk walk = walkTab(&kit.window, &kit.window);
    const QStringList rings = rulesOf(tabRules(&kit.window, &kit.window, walk, unfocused, Qt::LeftToRight))
                                  .filter(QStringLiteral("focus-ring"));
    EXPECT_TRUE(rings.filter(QStringLiteral("#ringless")).size() == 1) << rings.join(u'\n').toStdString();
    EXPECT_TRUE(rings.filter(QStringLiteral("#close")).isEmpty()) << rings.join(u'\n').toStdString();
    toast->hide();
}

// A sheet or a detail pane with only Escape to close it is found: one whose
// close is hidden, one with only a save; a visible ×, Cancel or the pane's
// own close row counts.
TEST(ScreenSurfaceRulesTest, EverySheetAndPaneShowsAWayToCloseIt) {
    kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 1200);
    kit.window.resize(1200, 700);
    auto* column = new QVBoxLayout(&kit.window);
    const auto sheet = [&](const QString& name, QWidget* close) {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("appBottomSheet"));
        box->setAccessibleName(name);
        auto* v = new QVBoxLayout(box);
        v->addWidget(new QLabel(name));
        v->addWidget(new QLineEdit);
        v->addWidget(new QPushButton(QStringLiteral("Save")));
        if (close)
            v->addWidget(close);
        column->addWidget(box);
        return box;
    };
    auto* hiddenClose = new QToolButton;
    hiddenClose->setObjectName(QStringLiteral("sheet.close"));
    sheet(QStringLiteral("Save only"), nullptr);
    sheet(QStringLiteral("Close hidden"), hiddenClose);
    auto* cross = new QToolButton;
    cross->setAccessibleName(kit.catalogue.commonClose());
    sheet(QStringLiteral("With a cross"), cross);
    sheet(QStringLiteral("With cancel"), new QPushButton(kit.catalogue.commonCancel()));
    // The calendar's event in its pane: the layout gives no close of its
    // own, and the editor hides its close, or shows it.
    const auto pane = [&](const QString& name, bool layoutCloses, bool ownClose) {
        auto* detail = new QWidget;
        detail->setObjectName(name);
        auto* v = new QVBoxLayout(detail);
        v->addWidget(new QLabel(QStringLiteral("Edit event")));
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("event.close"));
        close->setVisible(ownClose);
        v->addWidget(close);
        v->addStretch(1);
        MasterDetailLayout::Options options;
        if (layoutCloses)
            options.onCloseDetail = [] {};
        auto* split = new MasterDetailLayout(new QLabel(QStringLiteral("Month")), options);
        split->setMinimumHeight(120);
        split->setDetail(detail);
        column->addWidget(split);
        return split;
    };
    pane(QStringLiteral("pane.noClose"), false, false);
    pane(QStringLiteral("pane.ownClose"), false, true);
    pane(QStringLiteral("pane.layoutCloses"), true, false);
    kit.show();
    hiddenClose->hide();
    QApplication::processEvents();
    QStringList found = rulesOf(
        visibleCloseRules(&kit.window, &kit.window, closeTexts(QString::fromStdString(checkoutDir()), "en")));
    found.sort();
    EXPECT_EQ(found, (QStringList{QStringLiteral("visible-close: QWidget #appBottomSheet 'Close hidden'"),
                                  QStringLiteral("visible-close: QWidget #appBottomSheet 'Save only'"),
                                  QStringLiteral("visible-close: QWidget #pane.noClose")}));
}

// The scroll view of a detail pane: its viewport ends above the band where
// the floating button stands.
class BandedScroll : public QScrollArea {
public:
    void keepBottomBand(int height) { setViewportMargins(0, 0, 0, height); }
};

// A field under the floating button is found where it stands, and where the
// end of its column's scroll leaves it; a column whose view ends above the
// button's band never takes a field under it.
TEST(ScreenSurfaceRulesTest, NoFieldLiesUnderTheFloatingButton) {
    for (const bool band : {false, true}) {
        SCOPED_TRACE(band ? "with the band" : "without");
        kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 420);
        kit.window.resize(420, 400);
        auto* column = new QVBoxLayout(&kit.window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* area = new BandedScroll;
        area->setWidgetResizable(true);
        if (band)
            area->keepBottomBand(ActionsFab::kSize + 32);
        auto* fields = new QWidget;
        auto* v = new QVBoxLayout(fields);
        v->setContentsMargins(24, 16, 24, 8);
        for (int i = 0; i < 12; ++i) {
            auto* field = new QLineEdit;
            field->setObjectName(QStringLiteral("field.%1").arg(i));
            field->setMinimumHeight(40);
            v->addWidget(field);
        }
        area->setWidget(fields);
        column->addWidget(area);
        auto* fab = new ActionsFab({}, &kit.window);
        fab->setObjectName(QStringLiteral("actions-fab"));
        fab->setGeometry(420 - 16 - ActionsFab::kSize - 20, 400 - 16 - ActionsFab::kSize, ActionsFab::kSize,
                         ActionsFab::kSize);
        fab->raise();
        kit.show();
        const QStringList found = rulesOf(fabOverlapRules(&kit.window, &kit.window));
        if (band) {
            EXPECT_EQ(found, QStringList{});
        } else {
            // The one under it now, and the last, which the end of the
            // scroll leaves under it; the first, clear in both, is not.
            EXPECT_GE(found.size(), 2) << found.join(u'\n').toStdString();
            EXPECT_TRUE(found.contains(QStringLiteral("fab-overlap: QLineEdit #field.11")))
                << found.join(u'\n').toStdString();
            EXPECT_FALSE(found.contains(QStringLiteral("fab-overlap: QLineEdit #field.0")))
                << found.join(u'\n').toStdString();
        }
    }
}

// A badge reads whole: the one a narrow column shortens is found, the same
// badge across the card is not.
TEST(ScreenSurfaceRulesTest, ABadgeShortenedByItsColumnIsFound) {
    kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 400, l10n::CatalogueLocale::De);
    auto* column = new QVBoxLayout(&kit.window);
    const auto badge = [](const char* name) {
        auto* b = new AppStatusBadge({.label = QStringLiteral("Geplante Änderung"), .neutral = true});
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // Beside a wide price, the name's column is too narrow for it.
    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    auto* nameColumn = new QWidget;
    auto* names = new QVBoxLayout(nameColumn);
    names->addWidget(new QLabel(QStringLiteral("Pro")));
    names->addWidget(badge("beside"));
    h->addWidget(nameColumn, 1, Qt::AlignTop);
    auto* price = new QLabel(QStringLiteral("1.000 Credits pro Monat"));
    price->setMinimumWidth(300);
    h->addWidget(price);
    column->addWidget(header);
    column->addWidget(badge("across"), 0, Qt::AlignLeading);
    column->addStretch(1);
    kit.show();
    EXPECT_EQ(
        rulesOf(badgeWidthRules(&kit.window, &kit.window)),
        QStringList{QStringLiteral("badge-width: velquin::AppStatusBadge #beside 'Geplante Änderung'")});
}

// A notice stands over the content: mirrored in Arabic, below the page
// header's tools. At the window's top right in both directions it covers
// the header's tools, and in Arabic the rail.
TEST(ScreenSurfaceRulesTest, ANoticeStandsOverTheContentNotTheChrome) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        kit_testing::KitWindow kit(Brightness::light, direction, 1280);
        kit.window.resize(1280, 768);
        kit.changeMedia([](MediaData& m) {
            m.size = QSizeF(1280, 768);
            m.disableAnimations = true;
        });
        auto* row = new QHBoxLayout(&kit.window);
        row->setContentsMargins(0, 0, 0, 0);
        auto* rail = new GlassNavigationRail({});
        row->addWidget(rail);
        auto* header = new QWidget;
        auto* tools = new QHBoxLayout(header);
        tools->addWidget(new QLabel(QStringLiteral("Outcomes")), 1);
        auto* more = new QPushButton(QStringLiteral("More"));
        more->setObjectName(QStringLiteral("header.more"));
        tools->addWidget(more);
        auto* page =
            new GlassHeaderPage(header, new QLabel(QStringLiteral("rows")), QStringLiteral("test"), false);
        row->addWidget(page, 1);
        kit.show();
        AppNotificationOverlay::show(page, QStringLiteral("Database unavailable"), {.isError = true});
        QApplication::processEvents();
        ASSERT_EQ(AppNotificationOverlay::toasts().size(), 1);
        QWidget* toast = AppNotificationOverlay::toasts().first();
        EXPECT_EQ(rulesOf(toastRules(&kit.window)), QStringList{});
        // At the window's top right, 16 from its corner.
        toast->move(kit.window.width() - 16 - toast->width(), 16);
        // Over the header's tools; in Arabic, where they stand at the left,
        // over the rail.
        EXPECT_EQ(
            rulesOf(toastRules(&kit.window)),
            QStringList{direction == Qt::RightToLeft
                            ? QStringLiteral("toast-over-chrome: velquin::GlassNavigationRail #nav.rail")
                            : QStringLiteral("toast-over-chrome: QPushButton #header.more 'More'")});
        toast->hide();
    }
}

// A known fault excuses the element it names on its route, and a row that
// names none excuses nothing.
TEST(ScreenKnownFaultsTest, ARowExcusesOnlyTheElementItNames) {
    const std::vector<KnownScreenFault> rows = {
        {"/a", "first-field", "", "none named"},
        {"/a", "escape", "velquin::TitleBarButton #titleBar.sidebar", "named"}};
    const Finding field{QStringLiteral("first-field"), QStringLiteral("AppTextField #name"), {}};
    const Finding sidebar{
        QStringLiteral("escape"), QStringLiteral("velquin::TitleBarButton #titleBar.sidebar 'Menu'"), {}};
    const Finding other{QStringLiteral("escape"), QStringLiteral("QPushButton 'Save'"), {}};
    EXPECT_FALSE(knownScreenFault(rows, QStringLiteral("/a"), field));
    EXPECT_TRUE(knownScreenFault(rows, QStringLiteral("/a"), sidebar));
    EXPECT_FALSE(knownScreenFault(rows, QStringLiteral("/b"), sidebar));
    EXPECT_FALSE(knownScreenFault(rows, QStringLiteral("/a"), other));
    EXPECT_EQ(elementKey(QStringLiteral("QLabel 'It's 5' in velquin::AppCard #plan")),
              QStringLiteral("QLabel in velquin::AppCard #plan"));
    EXPECT_EQ(elementKey(QStringLiteral(
                  "QListView 'Outcomes' in velquin::ActionsScreen row 'Remind me' text 'Remind …'")),
              QStringLiteral("QListView in velquin::ActionsScreen row text"));
}

} // namespace
} // namespace velquin::testing
