// A conversation row as the list paints it: who and when on a line under the
// title in the tertiary colour, and the open row marked by its background
// with a title like every other.
#include "core/i18n/formats.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/conversations/conversation_rows.h"
#include "l10n/app_localizations.h"
#include "tools/testing/screen_rules.h"

#include <QListView>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using namespace lists_testing;

// The adapter's row holds just an id and the open mark. The conversation itself is built from the
// id each time the fixture's presenter is asked for the row.
struct Item {
    QString id;
    bool selected = false;
    bool operator==(const Item&) const = default;
};

// All rows of the fixture get the same title, actor, time and summary, so a difference between two
// painted rows comes from the selected mark and not from their words.
Json conversationOf(const QString& id) {
    return Json{{"ConversationId", id.toStdString()},
                {"Title", "Clinic reminder about the appointment on Thursday morning"},
                {"Actor", "Ada Lovelace"},
                {"CreatedAt", "2026-01-02T09:30:00Z"},
                {"TranscriptSummary", "The clinic called to confirm the appointment."}};
}

// Pixels of the area that stand out from its background (the text's ink).
int inkCount(const QImage& image, const QRect& area, const QColor& ground) {
    // The area is first cut to the image, so no pixel outside it is read, and an area wholly
    // outside counts 0. QRect's right and bottom are the last pixels inside, hence the <= in both
    // loops. The comparison adds 1 or 0, and faint edge pixels at a distance of 120 or less are
    // left out.
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += distance(image.pixelColor(x, y), ground) > 120;
    return n;
}

// Each run shows a window with two rows of equal content, the first plain and the second open. The
// parameter sets the theme's brightness and the reading direction.
class ConversationRowPaintTest : public ::testing::TestWithParam<std::pair<Brightness, Qt::LayoutDirection>> {
protected:
    void SetUp() override {
        // The direction is set on the window and not on the list: a child widget without a
        // direction of its own takes its parent's, so the list gets it once it is put in the
        // window below.
        shell.window.setLayoutDirection(GetParam().second);
        view = new QListView;
        view->setFrameShape(QFrame::NoFrame);
        RichRowDelegate::attach(view);
        PagedListAdapter<Item>::Presenter p;
        p.id = [](const Item& i) { return i.id; };
        // The presenter reads view when a row is asked for, not when the lambda is made, so view
        // must be set before the model hands out rows.
        p.rich = [this](const Item& i) {
            return conversationRichRow(view, localizationsOrEnglish(view), conversationOf(i.id), nullptr,
                                       i.selected);
        };
        model = new PagedListAdapter<Item>(p, view);
        view->setModel(model);
        PagedListState<Item> s;
        s.items = {{QStringLiteral("c1"), false}, {QStringLiteral("c2"), true}};
        model->setState(s);
        // The window becomes the list's parent and so deletes it. This comes before the window is
        // shown, because a child added to a window already on screen stays hidden until it is
        // shown itself.
        view->setParent(&shell.window);
        view->setGeometry(shell.window.rect());
        shell.window.show();
        settle();
    }
    // Lays the row out again from its row data and its rectangle in the viewport, so the boxes can
    // be looked up directly in a picture of that viewport. The light theme's text styles serve the
    // dark run as well.
    RichRowGeometry geometryOf(int row) const {
        const QModelIndex index = model->index(row);
        const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::lightTheme().text, 1);
        return layoutRichRow(*RichRowDelegate::richRowAt(index), view->visualRect(index), GetParam().second,
                             m);
    }

    ThemedWindow shell{GetParam().first, QSize(340, 400)};
    QListView* view = nullptr;
    PagedListAdapter<Item>* model = nullptr;
};

// The boxes of the layout prove the order from top to bottom, and the pixels inside them prove
// that the line is really painted there.
TEST_P(ConversationRowPaintTest, ContactAndTimeReadUnderTheTitleInTheTertiaryColour) {
    const QImage image = shell.shot(view->viewport());
    const AppColors& c = shell.colors();
    const RichRowGeometry g = geometryOf(0);
    // An empty box would make the order checks and the pixel reads below meaningless, so the test
    // stops here.
    ASSERT_FALSE(g.meta.isEmpty());
    EXPECT_GT(g.meta.top(), g.title.bottom()) << "under the title";
    EXPECT_LT(g.meta.bottom(), g.subtitle.top()) << "above the summary";
    // The corner pixel stands for the background under the line. The expected colour is then
    // worked out over what was really painted, in the light and the dark run alike.
    const QColor ground = image.pixelColor(g.meta.topLeft());
    EXPECT_LE(inkNear(image, g.meta, over(c.textTertiary, ground)), 40);
    EXPECT_GT(inkCount(image, g.meta, ground), 20) << "the line is painted";
    EXPECT_TRUE(g.trailing.isEmpty() || g.trailing.width() < 32) << "no time at the title's end";
    EXPECT_TRUE(g.chips.empty()) << "no contact chip";
    // The accessible text is read through the model, as a screen reader would get it, so the name
    // must survive there as well as in the picture.
    const QString heard = view->model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(heard.contains(QStringLiteral("Ada Lovelace"))) << heard.toStdString();
}

// Both rows carry the same words, so an open title in bolder letters or a narrower box would show
// up as a different width or a different amount of ink.
TEST_P(ConversationRowPaintTest, TheOpenRowIsMarkedByItsBackgroundAndItsTitleIsCutWhereTheOthersIs) {
    const QImage image = shell.shot(view->viewport());
    const AppColors& c = shell.colors();
    const RichRowGeometry plain = geometryOf(0);
    const RichRowGeometry open = geometryOf(1);
    EXPECT_EQ(open.title.width(), plain.title.width());
    const QRect plainRow = view->visualRect(model->index(0));
    const QRect openRow = view->visualRect(model->index(1));
    // A corner of the row beside its icon, clear of any text.
    const QPoint corner(plainRow.width() / 2, 2);
    const QColor plainGround = image.pixelColor(plainRow.topLeft() + corner);
    // Each title is measured against the ground of its own row. With one ground for both, the
    // selected fill itself could be counted as ink.
    const QColor openGround = image.pixelColor(openRow.topLeft() + corner);
    EXPECT_LE(distance(openGround, over(c.selectedFill, plainGround)), 12) << "the selected fill";
    // The same letters in the same weight: as much ink, ending at the same place.
    const int plainInk = inkCount(image, plain.title, plainGround);
    // The two counts may differ by a twentieth: 600 ink pixels in the plain title allow 30 more or
    // fewer in the open one. The check for more than 50 keeps two blank titles from passing as
    // equal.
    const int openInk = inkCount(image, open.title, openGround);
    ASSERT_GT(plainInk, 50);
    EXPECT_NEAR(openInk, plainInk, plainInk / 20) << "the open title is neither bolder nor cut sooner";
}

// A row too narrow for its contact and time: the name is shortened and the
// time painted whole after it, as the same words painted alone.
TEST_P(ConversationRowPaintTest, ANarrowRowShortensTheNameAndPaintsTheWholeTime) {
    // This test lays out and paints a single row 240 pixels wide without the fixture's list, which
    // lends only its theme and language context.
    Json conversation = conversationOf(QStringLiteral("c1"));
    conversation["Actor"] = "Bartholomew Featherstonehaugh-Wolfeschlegel";
    const RichRow row = conversationRichRow(view, localizationsOrEnglish(view), conversation, nullptr, false);
    // The expected time comes from the formatting helper instead of a fixed text, so the test does
    // not depend on how the date is worded.
    const QString time = formatRelativeListTime(
        view, QDateTime::fromString(QStringLiteral("2026-01-02T09:30:00Z"), Qt::ISODate));
    ASSERT_TRUE(row.meta.endsWith(time)) << row.meta.toStdString();
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::lightTheme().text, 1);
    const QRect rect(0, 0, 240, richRowHeight(row, m));
    const Qt::LayoutDirection dir = GetParam().second;
    const RichRowGeometry g = layoutRichRow(row, rect, dir, m);
    // The pieces are read by index from here on, so their number must be certain first.
    ASSERT_EQ(g.metaPieces.size(), 2u) << "the name, then the rest";
    EXPECT_TRUE(g.metaPieces[0].cut);
    EXPECT_TRUE(g.metaPieces[0].text.endsWith(QChar(0x2026))) << g.metaPieces[0].text.toStdString();
    EXPECT_TRUE(g.metaPieces[1].text.endsWith(time));
    EXPECT_FALSE(g.metaPieces[1].text.contains(QChar(0x2026)));
    EXPECT_LE(g.metaPieces[1].box.width() + g.metaPieces[0].box.width(), g.meta.width());
    // After the name means to its left when the text reads from right to left, so the comparison
    // of the boxes turns round with the direction.
    if (dir == Qt::RightToLeft)
        EXPECT_LT(g.metaPieces[1].box.right(), g.metaPieces[0].box.left()) << "the time after the name";
    else
        EXPECT_GT(g.metaPieces[1].box.left(), g.metaPieces[0].box.right()) << "the time after the name";

    // Painted: the rest's box holds the ink of its words drawn alone.
    const AppColors& c = shell.colors();
    RichRowDelegate delegate;
    QImage painted(rect.size(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(c.surface);
    {
        // The inner block ends the painter before the image is read, since a QPainter must be
        // finished with its device by then.
        QPainter p(&painted);
        QStyleOptionViewItem o;
        o.rect = rect;
        o.direction = dir;
        o.widget = view;
        PagedListAdapter<Item>::Presenter presenter;
        presenter.id = [](const Item& i) { return i.id; };
        // The presenter returns the very row that was laid out above, so the painted words belong
        // to the measured boxes.
        presenter.rich = [row](const Item&) { return row; };
        PagedListAdapter<Item> one(presenter);
        PagedListState<Item> s;
        s.items = {{QStringLiteral("c1"), false}};
        one.setState(s);
        delegate.paint(&p, o, one.index(0));
    }
    QImage alone(rect.size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(c.surface);
    {
        // The reference picture draws the second piece alone with the same font, colour, direction
        // and box. AlignLeft means the leading side here: with a right-to-left painter Qt puts the
        // text on the right.
        QPainter p(&alone);
        p.setFont(m.trailing);
        p.setPen(c.textTertiary);
        p.setLayoutDirection(dir);
        p.drawText(g.metaPieces[1].box, Qt::AlignLeft | Qt::AlignVCenter, g.metaPieces[1].text);
    }
    const QRect box = g.metaPieces[1].box;
    // Without ink in the reference the comparison would prove nothing. An eighth of difference is
    // allowed, so 200 pixels accept 175 to 225.
    const int want = inkCount(alone, box, c.surface);
    ASSERT_GT(want, 20);
    EXPECT_NEAR(inkCount(painted, box, c.surface), want, want / 8) << "the time painted whole";
}

// A caller known only by number, in a row too narrow for the number and the
// time: what the row paints never shows some of the number's digits (which
// reads as another number); the number gives its place to an ellipsis and
// the time stays whole. Wide enough, both read whole.
TEST_P(ConversationRowPaintTest, ACallersNumberIsPaintedWholeOrNotAtAll) {
    const QString number = QStringLiteral("+442071838750");
    Json conversation = conversationOf(QStringLiteral("c1"));
    conversation["Actor"] = number.toStdString();
    // A second list in the same window takes the first one's place, because the fixture's
    // presenter knows only its own conversation. Added to a visible window, it needs its own
    // show() below.
    auto* list = new QListView(&shell.window);
    list->setFrameShape(QFrame::NoFrame);
    RichRowDelegate::attach(list);
    PagedListAdapter<Item>::Presenter p;
    p.id = [](const Item& i) { return i.id; };
    p.rich = [list, conversation](const Item&) {
        return conversationRichRow(list, localizationsOrEnglish(list), conversation, nullptr, false);
    };
    auto* numbers = new PagedListAdapter<Item>(p, list);
    list->setModel(numbers);
    PagedListState<Item> state;
    state.items = {{QStringLiteral("c1"), false}};
    numbers->setState(state);
    view->hide();
    list->show();
    const QString time = formatRelativeListTime(
        view, QDateTime::fromString(QStringLiteral("2026-01-02T09:30:00Z"), Qt::ISODate));
    const QString digits = number.mid(1);
    // 270 pixels is the narrow case and 340 is the window's full width.
    for (const int width : {270, 340}) {
        list->setGeometry(0, 0, width, shell.window.height());
        settle();
        bool numberWhole = false;
        bool ellipsisAlone = false;
        bool timeWhole = false;
        // The check reads the text runs that reach the painter, because the row's data holds the
        // full number even when the painted one is shortened.
        for (const testing::PaintedRun& run : testing::paintedRuns(list->viewport())) {
            if (run.text.contains(u'+')) {
                // Only digits are compared, so spacing within the number does not matter. A cut
                // such as "+44207…" leaves "44207", which differs from "442071838750" and fails.
                QString shown = run.text;
                shown.remove(QRegularExpression(QStringLiteral("[^0-9]")));
                if (shown == digits)
                    numberWhole = true;
                else
                    ADD_FAILURE() << width << " px: the number painted as " << run.text.toStdString();
            }
            if (run.text.trimmed() == QString(QChar(0x2026)))
                ellipsisAlone = true;
            if (run.text.contains(time) && !run.text.contains(QChar(0x2026)))
                timeWhole = true;
        }
        EXPECT_TRUE(timeWhole) << width << " px";
        // The wide row must show the number itself, while the narrow one may show a lone ellipsis
        // instead.
        if (width > 300)
            EXPECT_TRUE(numberWhole) << width << " px";
        else
            EXPECT_TRUE(numberWhole || ellipsisAlone) << width << " px";
    }
}

// Two pairs cover both themes and both directions once each, not all four combinations.
INSTANTIATE_TEST_SUITE_P(Looks, ConversationRowPaintTest,
                         ::testing::Values(std::pair{Brightness::light, Qt::LeftToRight},
                                           std::pair{Brightness::dark, Qt::RightToLeft}),
                         [](const auto& info) {
                             // Gives the runs the names "light_ltr" and "dark_rtl", as a test name
                             // may hold only letters, digits and underscores.
                             return std::string(info.param.first == Brightness::dark ? "dark" : "light") +
                                    (info.param.second == Qt::RightToLeft ? "_rtl" : "_ltr");
                         });

} // namespace
} // namespace velquin
