/*
 * Shows a themed list view in a window and checks its pixels and row rectangles in light and dark,
 * both directions and two widths. The fixture gives the window its theme, metrics and
 * localization, then places a view with the delegate and a model in it. Tests set a state on the
 * model, grab the viewport and compare sampled pixels with role colours, blended over a ground
 * colour taken from the same image where needed. The comparisons allow a tolerance for rounding
 * and glyph edges.
 */
#include "core/widgets/paged_list_delegate.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/shimmer.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace velquin;

namespace {

struct Contact {
    QString id;
    QString name;
    QString number;
    QString when;
    bool operator==(const Contact&) const = default;
};

// Neighbouring contacts whose names start with the same letter share one section header.
PagedListAdapter<Contact>::Presenter contactRows() {
    PagedListAdapter<Contact>::Presenter p;
    p.id = [](const Contact& c) { return c.id; };
    p.text = [](const Contact& c) { return ListRowText{c.name, c.number, c.when}; };
    p.section = [](const Contact& c) { return c.name.left(1); };
    return p;
}

// The names share their first letter, so all contacts fall under one section: row 0 is its header
// and contact i stands at row i + 1. Contact 13 gets the id k13 and the time 09:43, since only the
// last digit of i goes into the minutes.
PagedListState<Contact> contacts(int n) {
    PagedListState<Contact> s;
    for (int i = 0; i < n; ++i)
        s.items.push_back({QStringLiteral("k%1").arg(i), QStringLiteral("Ada Lovelace %1").arg(i),
                           QStringLiteral("+44 20 7946 %1").arg(1000 + i),
                           QStringLiteral("09:4%1").arg(i % 10)});
    s.hasMore = true;
    return s;
}

// Adds up the differences in red, green and blue, from 0 for equal colours to 765 for black
// against white; alpha is ignored. A limit of 6 thus allows about 2 per channel.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Blends top onto an opaque under by top's alpha, so that a translucent role can be compared with
// a grabbed pixel. White at alpha 0.25 over black gives 0.25 in each channel.
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a),
                            top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

struct Look {
    Brightness brightness;
    Qt::LayoutDirection direction;
    int width;
    const char* name;
};

class PagedListDelegateTest : public ::testing::TestWithParam<Look> {
protected:
    void SetUp() override {
        window.resize(GetParam().width, 700);
        window.setLayoutDirection(GetParam().direction);
        // The scopes go onto the window before the view exists, so the view can find them from its
        // first layout on.
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam().brightness));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new QListView(&window);
        view->setGeometry(window.rect());
        view->setFrameShape(QFrame::NoFrame);
        // A view does not own the delegate it is given, so the view is also passed as the
        // delegate's parent.
        view->setItemDelegate(new PagedListDelegate(view));
        model = new PagedListAdapter<Contact>(contactRows(), view);
        model->setMessageContext(view);
        view->setModel(model);
        window.show();
    }
    void TearDown() override {
        // Pictures are written only when the variable is set. A parameterised test is named
        // Test/param, so the part before the slash is kept and the look's name tells the looks
        // apart.
        if (const char* dir = std::getenv("VELQUIN_SNAPSHOT_DIR")) {
            window.grab().save(
                QStringLiteral("%1/list-%2-%3.png")
                    .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(GetParam().name),
                         QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                             .section(QLatin1Char('/'), 0, 0)));
        }
    }
    // Pending events run first, so layout and repaint requests are settled before the grab.
    // visualRect uses viewport coordinates too, so at a device pixel ratio of 1 row rectangles
    // index straight into the image.
    QImage shot() {
        QApplication::processEvents();
        return view->viewport()->grab().toImage();
    }
    // The roles of the look the test began with; a test that switches brightness has to look up
    // the new roles itself.
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam().brightness).colors; }
    bool rtl() const { return GetParam().direction == Qt::RightToLeft; }

    QWidget window;
    QListView* view = nullptr;
    PagedListAdapter<Contact>* model = nullptr;
};

TEST_P(PagedListDelegateTest, RowsPaintFromTheRolesOnEitherSide) {
    model->setState(contacts(12));
    // Row 0 is the section header, so rows 1 and 2 are the first two contacts, and row 1 stays
    // unselected for comparison.
    view->selectionModel()->select(model->index(2), QItemSelectionModel::Select);
    const QImage image = shot();
    const QRect section = view->visualRect(model->index(0));
    const QRect plain = view->visualRect(model->index(1));
    const QRect selected = view->visualRect(model->index(2));
    EXPECT_GE(plain.height(), PagedListDelegate::kMinRowHeight);
    EXPECT_LT(section.height(), plain.height());

    // Padding pixels: the view's ground, and the selected fill over it.
    const QColor ground = image.pixelColor(plain.left() + 4, plain.center().y());
    const QColor fill = image.pixelColor(selected.left() + 4, selected.center().y());
    EXPECT_LE(distance(fill, over(colors().selectedFill, ground)), 6);

    // The title is drawn in the primary text colour; the trailing time sits
    // at the trailing edge.
    auto inkNear = [&](QRect area, const QColor& ink) {
        // Starts above the largest possible distance, 765, so the first pixel replaces it.
        int best = 1000;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::min(best, distance(image.pixelColor(x, y), ink));
        return best;
    };
    const int w = plain.width();
    // The sides swap with the direction. In a row 400 wide the title is looked for in about 100
    // pixels at the leading edge and the time in about 40 at the trailing edge.
    const QRect leadingQuarter = rtl() ? QRect(plain.right() - w / 4, plain.top(), w / 4, plain.height())
                                       : QRect(plain.left(), plain.top(), w / 4, plain.height());
    const QRect trailingTenth = rtl() ? QRect(plain.left(), plain.top(), w / 10, plain.height())
                                      : QRect(plain.right() - w / 10, plain.top(), w / 10, plain.height());
    // Antialiased strokes may not reach the full ink colour, so the limit is 60 instead of the 6
    // used for flat fills.
    EXPECT_LE(inkNear(leadingQuarter, over(colors().textPrimary, ground)), 60);
    EXPECT_LE(inkNear(trailingTenth, over(colors().textTertiary, ground)), 60);
    // Nothing but ground in the middle of the row's trailing padding.
    const int padX = rtl() ? plain.left() + 6 : plain.right() - 6;
    EXPECT_LE(distance(image.pixelColor(padX, plain.center().y()), ground), 6);
}

TEST_P(PagedListDelegateTest, SkeletonsErrorsAndRetry) {
    PagedListState<Contact> loading;
    // Loading without items is the state that yields skeleton rows.
    loading.isLoading = true;
    model->setState(loading);
    QImage image = shot();
    const QRect first = view->visualRect(model->index(0));
    // The title bar of a skeleton row starts at the leading padding.
    const int x = rtl() ? first.right() - 24 : first.left() + 24;
    const QColor ground = image.pixelColor(first.center().x(), first.bottom() - 2);
    const QColor bar = skeletonColors(colors()).still;
    // The bar's height inside the row is not assumed: the whole pixel column at x is searched for
    // the nearest match.
    int best = 1000;
    for (int y = first.top(); y <= first.bottom(); ++y)
        best = std::min(best, distance(image.pixelColor(x, y), over(bar, ground)));
    EXPECT_LE(best, 8);

    int retries = 0;
    model->setRetry([&] { ++retries; });
    PagedListState<Contact> failed;
    failed.error = std::make_exception_ptr(std::runtime_error("down"));
    model->setState(failed);
    shot();
    const QModelIndex error = model->index(0);
    QStyleOptionViewItem option;
    option.initFrom(view);
    // initFrom fills in the rectangle of the whole view, so the row's own must replace it before
    // retryRect places the button.
    option.rect = view->visualRect(error);
    option.direction = GetParam().direction;
    const QRect retry = static_cast<PagedListDelegate*>(view->itemDelegate())->retryRect(option, error);
    ASSERT_TRUE(option.rect.contains(retry));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, retry.center());
    EXPECT_EQ(retries, 1);
    // This click lands 40 pixels beyond the button's side, level with its top edge.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      rtl() ? retry.topLeft() - QPoint(40, 0) : retry.topRight() + QPoint(40, 0));
    EXPECT_EQ(retries, 1) << "only the button retries";
}

TEST_P(PagedListDelegateTest, ARethemeRepaintsWithTheOtherRoles) {
    model->setState(contacts(6));
    const QRect row = view->visualRect(model->index(1));
    view->selectionModel()->select(model->index(1), QItemSelectionModel::Select);
    // Painting once with the old theme makes the delegate keep its styles, which the switch must
    // then replace.
    shot();
    const Brightness other =
        GetParam().brightness == Brightness::light ? Brightness::dark : Brightness::light;
    AppTheme::apply(&window, AppTheme::forBrightness(other));
    const QImage image = shot();
    const AppColors& now = *AppTheme::forBrightness(other).colors;
    const QColor ground = image.pixelColor(view->visualRect(model->index(2)).left() + 4,
                                           view->visualRect(model->index(2)).center().y());
    EXPECT_LE(distance(image.pixelColor(row.left() + 4, row.center().y()), over(now.selectedFill, ground)),
              6);
}

TEST_P(PagedListDelegateTest, RowsFollowATextScaleChangeAndAMoveToAnotherThemedWindow) {
    model->setState(contacts(6));
    shot();
    const int height = view->visualRect(model->index(0)).height();
    // The scale changes on the window: the rows are measured again.
    MediaScope* media = MediaScope::onWidget(&window);
    ASSERT_NE(media, nullptr);
    MediaData larger = media->value();
    larger.textScale = 2.0;
    media->set(larger);
    view->doItemsLayout();
    EXPECT_GT(view->visualRect(model->index(0)).height(), height);

    // Moved into a window of the other theme, the rows paint with its roles.
    const Brightness other =
        GetParam().brightness == Brightness::light ? Brightness::dark : Brightness::light;
    QWidget second;
    second.resize(window.size());
    AppTheme::apply(&second, AppTheme::forBrightness(other));
    installWindowMetrics(&second);
    view->setParent(&second);
    view->setGeometry(second.rect());
    // Setting a new parent hides the view; as a child it comes back when the second window is
    // shown.
    second.show();
    view->doItemsLayout();
    EXPECT_EQ(view->visualRect(model->index(0)).height(), height) << "the second window's own scale";
    const QImage image = shot();
    const AppColors& now = *AppTheme::forBrightness(other).colors;
    const QRect row = view->visualRect(model->index(2));
    // Nothing is selected in this test, so the padding shows the delegate's default ground, the
    // page background.
    EXPECT_LE(distance(image.pixelColor(row.left() + 4, row.center().y()), now.background), 6);
    view->setParent(&window); // the fixture's window deletes it
}

INSTANTIATE_TEST_SUITE_P(Looks, PagedListDelegateTest,
                         ::testing::Values(Look{Brightness::light, Qt::LeftToRight, 1200, "light-wide"},
                                           Look{Brightness::dark, Qt::LeftToRight, 1200, "dark-wide"},
                                           Look{Brightness::light, Qt::LeftToRight, 400, "light-compact"},
                                           Look{Brightness::dark, Qt::RightToLeft, 400, "dark-compact-rtl"},
                                           Look{Brightness::light, Qt::RightToLeft, 1200, "light-wide-rtl"}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in parameter
                             // names, so dark-compact-rtl becomes darkcompactrtl.
                             QString n = QString::fromLatin1(info.param.name);
                             n.remove(QLatin1Char('-'));
                             return n.toStdString();
                         });

} // namespace
