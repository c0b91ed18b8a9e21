// The screen check's rules on how parts stand together and where surfaces
// open: content a neighbour cuts, a control over a text, the last row out
// of reach at the end of its scroll, a menu outside the window or with black
// corners, a notice over the control pressed next.
#include "tools/testing/screen_rules.h"
#include "tools/testing/screen_surface_rules.h"
#include "tools/testing/test_support.h"

#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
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

void showAndWait(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
}

// Laid-out neighbours stand apart; one moved over the other (the pane's
// divider over the grid's last column) cuts it.
TEST(ScreenLayoutRulesTest, ContentALaidOutNeighbourStandsOverIsFound) {
    for (const int over : {0, 40}) {
        SCOPED_TRACE(over);
        QWidget frame;
        frame.resize(600, 300);
        auto* row = new QHBoxLayout(&frame);
        auto* grid = new QLabel(QStringLiteral("Mo Tu We Th Fr Sa Su"));
        grid->setObjectName(QStringLiteral("grid"));
        auto* pane = new QLabel(QStringLiteral("Saturday, January 2"));
        pane->setObjectName(QStringLiteral("pane"));
        row->addWidget(grid);
        row->addWidget(pane);
        ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
        pane->move(pane->x() - over, pane->y());
        EXPECT_EQ(rulesOf(neighbourRules(&frame, &frame, {})),
                  over ? QStringList{QStringLiteral("neighbour-cut: QLabel #grid 'Mo Tu We Th Fr Sa Su'")}
                       : QStringList{});
    }
}

// A row that paints taller than the height it asked for reaches into the
// next row, which paints over it (a chip cut in half).
TEST(ScreenLayoutRulesTest, ARowPaintedIntoTheNextRowIsFound) {
    struct Rows : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {380, 40}; }
        void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            p->setPen(Qt::black);
            p->drawText(option.rect.adjusted(8, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                        index.data().toString());
            // The second line of chips, where the row asked for room for one.
            if (index.data(Qt::UserRole).toBool())
                p->drawText(QRect(option.rect.left() + 8, option.rect.bottom() - 8, 200, 24),
                            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Call tasks"));
        }
    };
    for (const bool tall : {false, true}) {
        SCOPED_TRACE(tall);
        QWidget frame;
        frame.resize(400, 300);
        auto* model = new QStandardItemModel(&frame);
        for (const char* title : {"Book a follow-up visit", "Send the invoice"}) {
            auto* item = new QStandardItem(QString::fromLatin1(title));
            item->setData(tall && QLatin1String(title).startsWith(u'B'), Qt::UserRole);
            model->appendRow(item);
        }
        auto* list = new QListView(&frame);
        list->setObjectName(QStringLiteral("tasks"));
        list->setItemDelegate(new Rows(list));
        list->setModel(model);
        list->setGeometry(0, 0, 400, 300);
        ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
        const QStringList found = rulesOf(neighbourRules(&frame, &frame, shownTexts(&frame, &frame)));
        if (tall) {
            ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
            EXPECT_TRUE(found[0].startsWith(QStringLiteral("neighbour-cut: QListView #tasks row")))
                << found[0].toStdString();
        } else {
            EXPECT_EQ(found, QStringList{});
        }
    }
}

// A rich row whose chips wrap onto more lines than its row was laid out
// for (a delegate over the rich one that kept a stale height) lays them
// under the next row.
TEST(ScreenLayoutRulesTest, ARichRowLaidOutPastItsRowIsFound) {
    struct Kept : QStyledItemDelegate {
        Kept(RichRowDelegate* rich, int height, QObject* parent)
            : QStyledItemDelegate(parent), rich_(rich), height_(height) {}
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            return height_ ? QSize(0, height_) : rich_->sizeHint(option, index);
        }
        void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            rich_->paint(p, option, index);
        }
        RichRowDelegate* rich_;
        int height_;
    };
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale);
        lists_testing::ThemedWindow shell(Brightness::light, QSize(400, 300));
        auto* model = new QStandardItemModel(&shell.window);
        for (int chips : {6, 0}) {
            RichRow row;
            row.id = QString::number(chips);
            row.title = chips ? QStringLiteral("Book a follow-up visit") : QStringLiteral("Send the invoice");
            row.chipsWrap = true;
            for (int i = 0; i < chips; ++i)
                row.chips.push_back({QStringLiteral("Call tasks %1").arg(i), std::nullopt});
            auto* item = new QStandardItem(row.title);
            item->setData(QVariant::fromValue(row), PagedListModel::RichRowRole);
            model->appendRow(item);
        }
        auto* list = new QListView(&shell.window);
        list->setObjectName(QStringLiteral("tasks"));
        RichRowDelegate* rich = RichRowDelegate::attach(list);
        // One line of chips' height, as before they wrapped.
        list->setItemDelegate(new Kept(rich, stale ? 72 : 0, list));
        list->setModel(model);
        list->setGeometry(0, 0, 400, 300);
        ASSERT_NO_FATAL_FAILURE(showAndWait(shell.window));
        const QStringList found =
            rulesOf(neighbourRules(&shell.window, &shell.window, shownTexts(&shell.window, &shell.window)),
                    QStringLiteral("neighbour-cut"));
        if (stale) {
            ASSERT_FALSE(found.isEmpty());
            EXPECT_TRUE(found[0].startsWith(QStringLiteral("neighbour-cut: QListView #tasks row 'Book")))
                << found[0].toStdString();
        } else {
            EXPECT_EQ(found, QStringList{});
        }
    }
}

// A control over a text that is not its own (a bubble's "Check status" over
// its time) is found; one beside the text, over only the empty part of its
// box, or holding it, is not.
TEST(ScreenLayoutRulesTest, AControlOverATextThatIsNotItsOwnIsFound) {
    const struct {
        const char* name;
        QRect button;
        bool found;
    } rows[] = {
        {"over the time", QRect(20, 10, 90, 30), true},
        {"beside it", QRect(20, 60, 90, 30), false},
        {"over the empty end of its box", QRect(300, 10, 90, 30), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget frame;
        frame.resize(400, 200);
        auto* time = new QLabel(QStringLiteral("9:46 PM"), &frame);
        time->setObjectName(QStringLiteral("time"));
        time->setGeometry(10, 10, 380, 30);
        auto* check = new QPushButton(QStringLiteral("Check status"), &frame);
        check->setObjectName(QStringLiteral("check"));
        check->setGeometry(row.button);
        auto* own = new QLabel(QStringLiteral("its own text"), check);
        own->setGeometry(4, 4, 60, 20);
        ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
        EXPECT_EQ(rulesOf(controlOverTextRules(&frame, &frame)),
                  row.found
                      ? QStringList{QStringLiteral("control-over-text: QPushButton #check 'Check status'")}
                      : QStringList{});
    }
}

// Scrolled to its end, a page shows its last control whole and on top: not
// below the end of its content, nor under a bar that floats over it.
TEST(ScreenLayoutRulesTest, ThePagesLastControlIsWholeAndOnTopAtTheEndOfItsScroll) {
    enum Fault { none, belowTheEnd, underABar };
    for (const Fault fault : {none, belowTheEnd, underABar}) {
        SCOPED_TRACE(fault);
        QWidget frame;
        frame.resize(400, 300);
        auto* area = new QScrollArea(&frame);
        area->setGeometry(0, 0, 400, 300);
        area->setWidgetResizable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QPushButton* last = nullptr;
        for (int i = 0; i < (fault == belowTheEnd ? 11 : 12); ++i) {
            last = new QPushButton(QStringLiteral("Row %1").arg(i + 1));
            last->setObjectName(QStringLiteral("row%1").arg(i + 1));
            column->addWidget(last);
        }
        area->setWidget(content);
        if (fault == underABar) {
            auto* bar = new QLabel(QStringLiteral("Save"), &frame);
            bar->setObjectName(QStringLiteral("bar"));
            bar->setAutoFillBackground(true);
            bar->setGeometry(0, 240, 400, 60);
        }
        ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
        // A row placed past the content's end (its bottom margin 160 px
        // short of it): whole, and where no scroll reaches.
        if (fault == belowTheEnd) {
            last = new QPushButton(QStringLiteral("Row 12"), content);
            last->setObjectName(QStringLiteral("row12"));
            last->setGeometry(9, content->height() + 20, 200, 30);
            last->show();
            QApplication::processEvents();
        }
        const int was = area->verticalScrollBar()->value();
        const QStringList found = rulesOf(scrollEndRules(&frame, &frame));
        EXPECT_EQ(area->verticalScrollBar()->value(), was) << "scrolled back";
        if (fault == none)
            EXPECT_EQ(found, QStringList{});
        else
            EXPECT_EQ(found, QStringList{QStringLiteral("scroll-end: QPushButton #row12 'Row 12'")});
    }
}

// A menu opens inside the window: one past its right edge is found.
TEST(ScreenSurfaceRulesTest, AMenuOpenedPastTheWindowsEdgeIsFound) {
    QWidget frame;
    frame.setGeometry(100, 100, 600, 400);
    ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
    const QRect inside = frame.frameGeometry();
    const struct {
        const char* name;
        QPoint at;
        bool found;
    } rows[] = {
        {"inside", inside.topLeft() + QPoint(400, 40), false},
        {"past the right edge", QPoint(inside.right() - 60, inside.top() + 40), true},
        {"above the window", QPoint(inside.left() + 40, inside.top() - 30), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget menu(&frame, Qt::Popup);
        menu.setObjectName(QStringLiteral("more"));
        menu.resize(180, 120);
        menu.move(row.at);
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_EQ(rulesOf(surfaceInsideRules(&frame, &menu)),
                  row.found ? QStringList{QStringLiteral("outside: QWidget #more")} : QStringList{});
        menu.close();
    }
}

// A rounded surface that leaves its corners transparent shows them black
// where no compositor runs, unless it is masked to its shape or opaque.
class RoundedMenu : public QWidget {
public:
    explicit RoundedMenu(QWidget* parent) : QWidget(parent, Qt::Popup) {}
    bool rounded = true;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        if (rounded)
            p.drawRoundedRect(rect(), 12, 12);
        else
            p.drawRect(rect());
    }
};

TEST(ScreenSurfaceRulesTest, ARoundedSurfaceWithBlackCornersIsFound) {
    QWidget frame;
    frame.resize(600, 400);
    ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
    const struct {
        const char* name;
        bool translucent;
        bool masked;
        bool rounded;
        bool found;
    } rows[] = {
        {"rounded over transparency", true, false, true, true},
        {"rounded and masked to its shape", true, true, true, false},
        {"square where transparency is not relied on", false, false, false, false},
        {"square and translucent", true, false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RoundedMenu menu(&frame);
        menu.setObjectName(QStringLiteral("menu"));
        menu.rounded = row.rounded;
        menu.setAttribute(Qt::WA_TranslucentBackground, row.translucent);
        menu.resize(180, 120);
        if (row.masked) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(menu.rect()), 12, 12);
            menu.setMask(QRegion(shape.toFillPolygon().toPolygon()));
        }
        menu.move(frame.mapToGlobal(QPoint(40, 40)));
        menu.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        EXPECT_EQ(rulesOf(blackCornerRules(&menu)),
                  row.found ? QStringList{QStringLiteral("black-corners: QWidget #menu")} : QStringList{});
        menu.close();
    }
}

// A notice stands clear of the control that raised it, and of the page's
// main action, which are pressed next.
TEST(ScreenSurfaceRulesTest, ANoticeOverTheControlThatRaisedItIsFound) {
    QWidget frame;
    frame.resize(800, 600);
    auto* page = new QWidget(&frame);
    page->setGeometry(0, 0, 800, 600);
    auto* add = new QPushButton(QStringLiteral("Add credits"), page);
    add->setObjectName(QStringLiteral("add"));
    add->setGeometry(600, 500, 160, 40);
    ASSERT_NO_FATAL_FAILURE(showAndWait(frame));
    AppNotificationOverlay::show(page, QStringLiteral("Credits added"), {});
    QApplication::processEvents();
    ASSERT_EQ(AppNotificationOverlay::toasts().size(), 1);
    QWidget* toast = AppNotificationOverlay::toasts().first();
    toast->move(20, 20);
    EXPECT_EQ(rulesOf(toastOverControlRules(&frame, add)), QStringList{});
    toast->move(add->geometry().center() - QPoint(toast->width() / 2, toast->height() / 2));
    EXPECT_EQ(rulesOf(toastOverControlRules(&frame, add)),
              QStringList{QStringLiteral("toast-over-control: QPushButton #add 'Add credits'")});
    // Another control under it is the content's, which a notice may cover a while.
    EXPECT_EQ(rulesOf(toastOverControlRules(&frame)), QStringList{});
    // Unless it is the page's main action (a filled button), enabled: pressed next whoever raised the notice.
    add->setProperty("variant", QStringLiteral("filled"));
    EXPECT_EQ(rulesOf(toastOverControlRules(&frame)),
              QStringList{QStringLiteral("toast-over-control: QPushButton #add 'Add credits'")});
    add->setEnabled(false);
    EXPECT_EQ(rulesOf(toastOverControlRules(&frame)), QStringList{});
    toast->hide();
}

} // namespace
} // namespace velquin::testing
