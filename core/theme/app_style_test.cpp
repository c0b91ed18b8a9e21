/*
 * Draws real Qt widgets off a themed page, grabs them as images and checks the pixels: text
 * contrast, role colours, focus rings, label alignment and selection fills. ControlsPage builds
 * one window of plain controls, and sample() reduces a rectangle of a grab to its fill and its
 * strongest ink, which contrast() turns into a ratio. The parameterised suite runs its checks in
 * light and in dark, while the plain tests pick their own theme. The pixel tests keep one order:
 * apply the theme, show, process events, and only then grab and read widget rectangles, because
 * layout, polish and palette changes settle in those events. Fonts and size hints are asked of the
 * widgets directly.
 */
#include "core/theme/app_colors.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include "l10n/app_localizations.h"
#include "tools/testing/painted_ink.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace velquin;

namespace {

// Turns one 8-bit sRGB channel into linear light between 0 and 1, as contrast ratios need. Values
// up to 10 (10 / 255 = 0.039) take the straight segment, 11 (0.043) and above the power curve.
double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Weighted sum of the linear channels. The weights add up to 1, so black gives 0 and white gives
// 1. Alpha is ignored.
double luminance(QRgb c) {
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Contrast ratio as WCAG defines it, the same whichever colour comes first. It runs from 1 for
// equal luminance to 21 for black on white (1.05 / 0.05).
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The background of a region is its most frequent colour; its text is the
// pixel that stands out most from it. Returns their contrast ratio.
struct Sample {
    // These defaults are also the answer for a region with nothing to find. One flat colour leaves
    // text at 0 and ratio at 1, so a label that was not drawn fails a 4.5 check instead of passing
    // unnoticed.
    QRgb background = 0;
    QRgb text = 0;
    double ratio = 1;
};

// Counts the colours of the region, takes the commonest as the background, then searches for the
// colour with the highest contrast to it. A region wholly outside the image leaves the background
// at 0, whose alpha is 0, so it cannot equal an opaque role colour either.
Sample sample(const QImage& image, const QRect& region) {
    std::map<QRgb, int> counts;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // Alpha is forced to 255 so that the keys compare equal to QColor::rgb(), which
            // returns an opaque value.
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    Sample s;
    int best = 0;
    for (const auto& [colour, n] : counts) {
        // Strictly greater, so on a tie the first colour in map order stays, which is the one with
        // the lowest numeric value.
        if (n > best) {
            best = n;
            s.background = colour;
        }
    }
    // Needs its own pass, since the background is known only once every count has been compared.
    // One stray pixel is enough to win here, so callers shrink their regions to keep borders,
    // arrows and indicators from being taken for text.
    for (const auto& [colour, n] : counts) {
        const double ratio = contrast(colour, s.background);
        if (ratio > s.ratio) {
            s.ratio = ratio;
            s.text = colour;
        }
    }
    return s;
}

// A page of the standard controls a screen may use without a kit widget.
struct ControlsPage {
    // The layout gives the controls this window as their parent, so they are destroyed with it and
    // the pointers below own nothing.
    QWidget window;
    QLabel* body = nullptr;
    QLabel* headline = nullptr;
    QListWidget* list = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QTabBar* tabs = nullptr;
    QCheckBox* check = nullptr;
    QRadioButton* radio = nullptr;
    QPushButton* filled = nullptr;
    QPushButton* outlined = nullptr;
    QPushButton* text = nullptr;
    QProgressBar* progress = nullptr;

    // The tests rely on the contents set here: list row 1 is selected and row 2 is not, tab 0 is
    // selected and tab 2 is not, and the progress bar is filled past its middle.
    ControlsPage() {
        window.resize(720, 560);
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setSpacing(16);
        body = new QLabel(QStringLiteral("Body text on the page"));
        headline = new QLabel(QStringLiteral("Headline"));
        // Set by hand before any theme is applied to the page, so that a test can tell whether
        // applying one leaves an explicit font alone.
        headline->setFont(AppTheme::lightTheme().text.headlineLarge.font());
        grid->addWidget(headline, 0, 0);
        grid->addWidget(body, 0, 1);
        list = new QListWidget;
        for (const char* t :
             {"Inbox", "Selected row", "Archive", "Spam", "Trash", "Drafts", "Sent", "Later"}) {
            list->addItem(QString::fromLatin1(t));
        }
        list->setCurrentRow(1);
        list->setFixedHeight(160);
        grid->addWidget(list, 1, 0, 3, 1);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("Combo choice"), QStringLiteral("Other")});
        grid->addWidget(combo, 1, 1);
        spin = new QSpinBox;
        spin->setRange(0, 99);
        spin->setValue(42);
        grid->addWidget(spin, 2, 1);
        tabs = new QTabBar;
        tabs->addTab(QStringLiteral("Calls"));
        tabs->addTab(QStringLiteral("Texts"));
        tabs->addTab(QStringLiteral("Voicemail"));
        tabs->setCurrentIndex(0);
        grid->addWidget(tabs, 3, 1);
        check = new QCheckBox(QStringLiteral("Checked option"));
        check->setChecked(true);
        grid->addWidget(check, 4, 0);
        radio = new QRadioButton(QStringLiteral("Radio option"));
        radio->setChecked(true);
        grid->addWidget(radio, 4, 1);
        // Carries no variant property, and the tests expect the tint fill on it; the two buttons
        // after it name their variant.
        filled = new QPushButton(QStringLiteral("Continue"));
        outlined = new QPushButton(QStringLiteral("Outlined"));
        outlined->setProperty("variant", QStringLiteral("outlined"));
        text = new QPushButton(QStringLiteral("Text button"));
        text->setProperty("variant", QStringLiteral("text"));
        grid->addWidget(filled, 5, 0);
        grid->addWidget(outlined, 5, 1);
        grid->addWidget(text, 6, 0);
        progress = new QProgressBar;
        progress->setRange(0, 100);
        progress->setValue(60);
        progress->setFixedHeight(4);
        grid->addWidget(progress, 6, 1);
    }

    // Moves a rectangle from the widget's own coordinates to those of the window, because the
    // grabs are of the whole window. The result is used directly as pixel positions, which assumes
    // a device pixel ratio of 1.
    QRect inWindow(QWidget* w, QRect r) const { return QRect(w->mapTo(&window, r.topLeft()), r.size()); }
    QRect inWindow(QWidget* w) const { return inWindow(w, w->rect()); }
};

// Writes nothing unless the environment variable names a directory, so an ordinary run leaves no
// images behind. The directory is created on demand, and a failed save does not fail the test.
void saveIfAsked(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
}

// Each test of this suite runs once per Brightness value, which theme() and name() read from the
// test parameter.
class ControlsContrastTest : public ::testing::TestWithParam<Brightness> {
protected:
    // Runs once before the first test of the suite, so that the packaged fonts are loaded before a
    // page is laid out or drawn with them.
    static void SetUpTestSuite() { velquin::testing::run(AppTheme::preloadFonts()); }
    const AppThemeData& theme() const { return AppTheme::forBrightness(GetParam()); }
    const char* name() const { return GetParam() == Brightness::dark ? "dark" : "light"; }
};

// Applies the theme to the application and then to the page, takes one grab and checks every
// region against it. The rectangles are read after the events have run, when the layout has given
// the controls their places. Layout direction and window size must be set by the caller
// beforehand.
void expectReadable(ControlsPage& page, const AppThemeData& theme, const QString& shotName) {
    AppTheme::applyToApplication(theme);
    AppTheme::apply(&page.window, theme);
    page.window.show();
    QApplication::processEvents();
    const QImage image = page.window.grab().toImage();
    saveIfAsked(image, shotName);

    // visualItemRect() answers in the coordinates of the list's viewport, not of the list, so
    // these two are mapped through viewport() further down.
    const QRect selected = page.list->visualItemRect(page.list->item(1));
    const QRect plainRow = page.list->visualItemRect(page.list->item(2));
    // Boxes keep their arrows and indicators out of the sampled region.
    const bool rtl = page.window.layoutDirection() == Qt::RightToLeft;
    // Trims a box by start on its leading side and end on its trailing side, swapping them for
    // right to left. For the combo box (4, 32), left to right removes 4 px on the left and 32 on
    // the right, where the arrow is; right to left removes 32 on the left and 4 on the right.
    auto text = [rtl](QRect r, int start, int end) {
        return rtl ? r.adjusted(end, 4, -start, -4) : r.adjusted(start, 4, -end, -4);
    };
    // Check box and radio button lose 24 px at their leading side, where the indicator sits.
    // Without that the indicator's colours could supply the contrast and hide an unreadable label.
    const std::pair<const char*, QRect> regions[] = {
        {"body label", page.inWindow(page.body)},
        {"headline", page.inWindow(page.headline)},
        {"list row", page.inWindow(page.list->viewport(), plainRow)},
        {"selected list row", page.inWindow(page.list->viewport(), selected)},
        {"combo box", text(page.inWindow(page.combo), 4, 32)},
        {"spin box", text(page.inWindow(page.spin), 4, 24)},
        {"selected tab", page.inWindow(page.tabs, page.tabs->tabRect(0)).adjusted(4, 6, -4, -6)},
        {"unselected tab", page.inWindow(page.tabs, page.tabs->tabRect(2)).adjusted(4, 6, -4, -6)},
        {"check box", text(page.inWindow(page.check), 24, 0)},
        {"radio button", text(page.inWindow(page.radio), 24, 0)},
        {"filled button", page.inWindow(page.filled).adjusted(12, 6, -12, -6)},
        {"outlined button", page.inWindow(page.outlined).adjusted(12, 6, -12, -6)},
        {"text button", page.inWindow(page.text).adjusted(12, 6, -12, -6)},
    };
    for (const auto& [what, region] : regions) {
        const Sample s = sample(image, region);
        // 4.5 is the WCAG AA ratio for body text. The headline is held to it as well, although
        // large text may go lower.
        EXPECT_GE(s.ratio, 4.5) << shotName.toStdString() << " " << what << ": text " << std::hex << s.text
                                << " on " << s.background;
    }
    // The fills are the roles, not the base style's own colours.
    const AppColors& c = *theme.colors;
    // As the background is the most frequent colour, equality here means the role covers more of
    // the region than any other colour, not merely that it occurs somewhere.
    EXPECT_EQ(sample(image, page.inWindow(page.filled).adjusted(12, 6, -12, -6)).background, c.tint.rgb());
    EXPECT_EQ(sample(image, page.inWindow(page.list->viewport(), plainRow)).background, c.surface.rgb());
    EXPECT_EQ(sample(image, text(page.inWindow(page.combo), 4, 32)).background, c.surface.rgb());
    // At 60 of 100 the fill ends a tenth of the bar's width past the centre, so a point 40 px
    // before the centre lies inside it. A right-to-left bar fills from the right, which turns the
    // offset round.
    const QPoint progressStart = page.inWindow(page.progress).center() + QPoint(rtl ? 40 : -40, 0);
    EXPECT_EQ(image.pixelColor(progressStart).rgb(), c.tint.rgb());
}

TEST_P(ControlsContrastTest, TextOnEveryStandardControlMeetsBodyContrast) {
    ControlsPage page;
    expectReadable(page, theme(), QStringLiteral("controls-%1").arg(QString::fromLatin1(name())));
}

TEST_P(ControlsContrastTest, RightToLeftAndNarrowPagesStayReadable) {
    ControlsPage rtl;
    // Set on the window before it is shown; the child controls inherit the direction, and
    // expectReadable() reads it back to mirror its regions.
    rtl.window.setLayoutDirection(Qt::RightToLeft);
    expectReadable(rtl, theme(), QStringLiteral("controls-rtl-%1").arg(QString::fromLatin1(name())));
    ControlsPage narrow;
    narrow.window.resize(420, 640);
    expectReadable(narrow, theme(), QStringLiteral("controls-narrow-%1").arg(QString::fromLatin1(name())));
}

// Checks three kinds of window that are not part of a page's grab: a menu, the open list of a
// combo box and a tool tip. Each is therefore shown, grabbed and sampled by itself. The
// application gets the theme too, since the tool tip has no themed parent here.
TEST_P(ControlsContrastTest, MenusAndToolTipsReadTheRolesToo) {
    AppTheme::applyToApplication(theme());
    QWidget host;
    AppTheme::apply(&host, theme());
    QMenu menu(&host);
    menu.addAction(QStringLiteral("Open conversation"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"));
    // Highlights the first entry without a mouse, so one grab holds both a highlighted row and, in
    // the last entry, a plain one.
    menu.setActiveAction(menu.actions().constFirst());
    menu.popup(QPoint(10, 10));
    QApplication::processEvents();
    const QImage image = menu.grab().toImage();
    saveIfAsked(image, QStringLiteral("menu-%1").arg(QString::fromLatin1(name())));
    const QRect first = menu.actionGeometry(menu.actions().constFirst());
    const QRect last = menu.actionGeometry(menu.actions().constLast());
    // The inset keeps the edges of the row out of the sample, so the highest contrast comes from
    // the label rather than from a neighbouring pixel.
    const Sample hovered = sample(image, first.adjusted(4, 2, -4, -2));
    const Sample plain = sample(image, last.adjusted(4, 2, -4, -2));
    EXPECT_GE(hovered.ratio, 4.5) << name();
    EXPECT_GE(plain.ratio, 4.5) << name();
    EXPECT_EQ(plain.background, theme().colors->surfaceRaised.rgb());
    menu.close();

    // The open list of a combo box.
    QComboBox combo(&host);
    combo.addItems({QStringLiteral("First choice"), QStringLiteral("Second choice")});
    host.resize(300, 200);
    host.show();
    combo.showPopup();
    QApplication::processEvents();
    // The view sits inside a popup window with a frame around it. The grab is of that window, so
    // the row rectangles below are mapped from the viewport to it.
    QWidget* popup = combo.view()->window();
    ASSERT_TRUE(popup->isVisible());
    const QImage popupImage = popup->grab().toImage();
    saveIfAsked(popupImage, QStringLiteral("combo-popup-%1").arg(QString::fromLatin1(name())));
    for (int row = 0; row < 2; ++row) {
        const QRect r = combo.view()->visualRect(combo.model()->index(row, 0));
        const Sample s =
            sample(popupImage, QRect(combo.view()->viewport()->mapTo(popup, r.topLeft()), r.size()));
        EXPECT_GE(s.ratio, 4.5) << name() << " combo row " << row;
    }
    combo.hidePopup();

    // A tool tip is a window of its own: it reads the application palette.
    QToolTip::showText(QPoint(40, 40), QStringLiteral("Tool tip text"));
    QApplication::processEvents();
    // Qt offers no accessor for the tool tip's widget, so it is looked up among the top-level
    // windows by the object name Qt gives it. The visibility test skips a tip that has been hidden
    // but still exists.
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible()) {
            tip = w;
        }
    }
    ASSERT_NE(tip, nullptr);
    const QImage tipImage = tip->grab().toImage();
    saveIfAsked(tipImage, QStringLiteral("tooltip-%1").arg(QString::fromLatin1(name())));
    const Sample t = sample(tipImage, tip->rect().adjusted(2, 2, -2, -2));
    EXPECT_EQ(t.background, theme().colors->surfaceRaised.rgb());
    EXPECT_GE(t.ratio, 4.5) << name();
    EXPECT_EQ(tip->font().pixelSize(), qRound(theme().text.bodySmall.size));
    QToolTip::hideText();
}

// Reads four pixels along the middle row of each button, where rounded corners play no part. With
// bands 2 px wide, columns 0 and 1 are the outer band and columns 2 and 3 the inner one, so
// offsets 1 and 3 hit one band each, 8 lies inside the button and -3 on the page.
TEST_P(ControlsContrastTest, TheKeyboardFocusRingStandsOutFromTheFillAndFromThePage) {
    ControlsPage page;
    AppTheme::applyToApplication(theme());
    AppTheme::apply(&page.window, theme());
    page.window.show();
    page.window.activateWindow();
    // Stops here if the window does not become active: a widget has keyboard focus only in the
    // active window, so no ring would be drawn and every later check would mislead.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.window));
    const AppColors& c = *theme().colors;
    for (QPushButton* button : {page.filled, page.outlined, page.text}) {
        // The focus as a Tab leaves it (the window marks a keyboard focus change).
        page.window.setAttribute(Qt::WA_KeyboardFocusChange, true);
        // The reason alone is not enough. Qt marks a control's style option as keyboard focused
        // from the attribute set on the window, so both are supplied.
        button->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage image = page.window.grab().toImage();
        const QString what = button->text() + QLatin1Char(' ') + QString::fromLatin1(name());
        saveIfAsked(image,
                    QStringLiteral("focus-ring-%1").arg(what).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QRect r = page.inWindow(button);
        const int y = r.center().y();
        const QRgb pageColour = image.pixel(r.left() - 3, y);
        const QRgb ring = image.pixel(r.left() + 1, y);
        const QRgb band = image.pixel(r.left() + 3, y);
        const QRgb inside = image.pixel(r.left() + 8, y);
        EXPECT_EQ(pageColour | 0xFF000000u, c.background.rgb()) << what.toStdString();
        EXPECT_GE(contrast(ring, pageColour), 3.0) << what.toStdString() << ": the ring against the page";
        // contrast() cannot fall below 1, so this holds only the filled button to a real limit.
        // The inner band has the page's colour and needs to stand out only where there is a fill
        // behind it.
        EXPECT_GE(contrast(band, inside), button == page.filled ? 3.0 : 1.0)
            << what.toStdString() << ": the ring's inner band against the fill";
        EXPECT_GE(contrast(ring, band), 3.0) << what.toStdString() << ": one ring, not a blur";
        if (button == page.filled) {
            EXPECT_EQ(inside | 0xFF000000u, c.tint.rgb()) << "sampled on the fill";
        }
    }
    // No ring without the keyboard: a click's focus leaves the button as it was.
    page.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The focus moves here from the text button, so this is a real focus change. The pixel read
    // next is in the column of the inner band, which would show the page background if a ring were
    // drawn; the tint proves there is none.
    page.filled->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const QImage plain = page.window.grab().toImage();
    const QRect r = page.inWindow(page.filled);
    EXPECT_EQ(plain.pixel(r.left() + 3, r.center().y()) | 0xFF000000u, c.tint.rgb());
}

// A flat button (the calendar's month and mode buttons, sheet actions) is
// drawn as the text variant: no fill, the tint for its text.
TEST_P(ControlsContrastTest, AFlatButtonHasNoFill) {
    QWidget window;
    window.resize(400, 80);
    AppTheme::applyToApplication(theme());
    AppTheme::apply(&window, theme());
    auto* flat = new QPushButton(QStringLiteral("Month"), &window);
    flat->setFlat(true);
    // Fixed geometry and no layout, so the button's position is also its place in the window's
    // grab.
    flat->setGeometry(10, 16, 160, 48);
    auto* filled = new QPushButton(QStringLiteral("Continue"), &window);
    filled->setGeometry(200, 16, 160, 48);
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    const AppColors& c = *theme().colors;
    // Six pixels in from the left edge and halfway down the 48 px height: past the edge, yet well
    // before the centred label. The filled button is read at the same spot to show that it does
    // hold a fill.
    EXPECT_EQ(image.pixel(flat->x() + 6, flat->y() + 24) | 0xFF000000u, c.background.rgb()) << name();
    EXPECT_EQ(image.pixel(filled->x() + 6, filled->y() + 24) | 0xFF000000u, c.tint.rgb()) << name();
}

// The last argument names the runs, so a failure reads as .../light or .../dark instead of a bare
// index.
INSTANTIATE_TEST_SUITE_P(LightAndDark, ControlsContrastTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::dark ? "dark" : "light"; });

// Counts the palette change events a widget receives.
class PaletteEvents : public QObject {
public:
    int count = 0;
    // Returns false so the event still reaches the widget. Returning true would swallow the
    // palette change that the test wants to see take effect.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::PaletteChange) {
            ++count;
        }
        return false;
    }
};

// Switches a page that is already on screen from light to dark and checks that the same widgets
// repaint in the new roles.
TEST(AppStyleTest, AThemeChangeReachesEveryControlWithoutRebuildingIt) {
    ControlsPage page;
    AppTheme::apply(&page.window, AppTheme::lightTheme());
    page.window.show();
    QApplication::processEvents();
    // Installed after the light theme has settled, so the count covers the switch to dark only.
    PaletteEvents events;
    page.combo->installEventFilter(&events);
    QListWidget* const list = page.list;
    const int childrenBefore = static_cast<int>(page.window.findChildren<QWidget*>().size());

    AppTheme::apply(&page.window, AppTheme::darkTheme());
    QApplication::processEvents();
    const QImage image = page.window.grab().toImage();
    EXPECT_GE(events.count, 1);
    EXPECT_EQ(page.list, list);
    // An equal number of child widgets before and after shows that the switch neither added nor
    // removed any.
    EXPECT_EQ(static_cast<int>(page.window.findChildren<QWidget*>().size()), childrenBefore);
    const QRect plainRow = page.list->visualItemRect(page.list->item(2));
    EXPECT_EQ(sample(image, page.inWindow(page.list->viewport(), plainRow)).background,
              AppColors::dark().surface.rgb());
    EXPECT_EQ(sample(image, page.inWindow(page.body)).background, AppColors::dark().background.rgb());
}

// A menu or an open list is a window of its own: it takes the theme of the
// page it opens from (not the program's), and again when that page's changes.
TEST(AppStyleTest, PopupsTakeThePageTheyOpenFromAndFollowItsThemeChange) {
    // The program is given the light theme while the host starts dark. A popup that followed the
    // program instead of its page would then show the wrong fill on the first pass.
    velquin::testing::ScopedProgramLook program(AppTheme::lightTheme(), AppLocalizations::current());
    QWidget host;
    host.resize(300, 200);
    AppTheme::apply(&host, AppTheme::darkTheme());
    QComboBox combo(&host);
    combo.addItems({QStringLiteral("First choice"), QStringLiteral("Second choice")});
    // Makes the second row the current one, which leaves row 0 unhighlighted, so its commonest
    // colour is the fill of the list itself.
    combo.setCurrentIndex(1);
    host.show();
    QMenu menu(&host);
    menu.addAction(QStringLiteral("Open conversation"));
    menu.addAction(QStringLiteral("Delete"));
    // The same menu and combo box are opened on both passes. The second pass therefore tests
    // popups that have already been shown dark, not freshly made ones.
    for (const AppThemeData* page : {&AppTheme::darkTheme(), &AppTheme::lightTheme()}) {
        SCOPED_TRACE(page == &AppTheme::darkTheme() ? "dark page" : "light page");
        AppTheme::apply(&host, *page);
        QApplication::processEvents();
        const AppColors& c = *page->colors;

        combo.showPopup();
        QApplication::processEvents();
        QWidget* popup = combo.view()->window();
        const QImage list = popup->grab().toImage();
        for (int row = 0; row < 2; ++row) {
            const QRect r = combo.view()->visualRect(combo.model()->index(row, 0));
            const Sample s =
                sample(list, QRect(combo.view()->viewport()->mapTo(popup, r.topLeft()), r.size()));
            EXPECT_GE(s.ratio, 4.5) << "row " << row;
            if (row == 0) {
                EXPECT_EQ(s.background, c.surfaceRaised.rgb());
            }
        }
        combo.hidePopup();

        menu.setActiveAction(menu.actions().constFirst());
        menu.popup(QPoint(10, 10));
        QApplication::processEvents();
        const QImage shown = menu.grab().toImage();
        const Sample hovered =
            sample(shown, menu.actionGeometry(menu.actions().constFirst()).adjusted(4, 2, -4, -2));
        const Sample plain =
            sample(shown, menu.actionGeometry(menu.actions().constLast()).adjusted(4, 2, -4, -2));
        EXPECT_GE(hovered.ratio, 4.5);
        EXPECT_GE(plain.ratio, 4.5);
        EXPECT_EQ(plain.background, c.surfaceRaised.rgb());
        menu.close();
    }
}

// An open menu, as a page's button opens it: a reader hears its items as
// shown, and while it holds the keyboard its edge says so in both themes.
TEST(AppStyleTest, AnOpenMenuRingsItsEdgeUnderTheKeyboardAndReadsShown) {
    for (const AppThemeData* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme == &AppTheme::darkTheme() ? "dark" : "light");
        velquin::testing::ScopedProgramLook program(*theme, AppLocalizations::current());
        QWidget host;
        host.resize(300, 200);
        AppTheme::apply(&host, *theme);
        auto* more = new QPushButton(QStringLiteral("More"), &host);
        host.show();
        // Owned by the button and so by the host, which destroys it at the end of each pass.
        auto* menu = new QMenu(more);
        menu->addAction(QStringLiteral("Duplicate"));
        menu->addAction(QStringLiteral("Delete"));
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        QApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        // Only the rule about hidden elements counts as a failure; findings under other rules are
        // passed over.
        for (const velquin::testing::Finding& f :
             velquin::testing::accessibilityRules(menu, menu, QStringLiteral("en"), nullptr))
            EXPECT_NE(f.rule, QStringLiteral("a11y-hidden")) << f.element.toStdString();

        // The reference image has to show the menu without its ring, so focus and the keyboard
        // mark are both removed before the grab. measureRing() is then handed that image along
        // with the menu.
        menu->clearFocus();
        menu->setAttribute(Qt::WA_KeyboardFocusChange, false);
        QApplication::processEvents();
        const QImage unfocused = menu->grab().toImage();
        const velquin::testing::RingMeasure ring = velquin::testing::measureRing(menu, menu, unfocused);
        // Every side must reach the limit by itself, so a ring that is missing or clipped along
        // one edge fails even if the others are strong. The message prints all four.
        for (double side : ring.sides)
            EXPECT_GE(side, velquin::testing::kMinRingContrast)
                << ring.sides[0] << "/" << ring.sides[1] << "/" << ring.sides[2] << "/" << ring.sides[3];
        menu->close();
    }
}

TEST(AppStyleTest, FontsComeFromTheTextThemeAndAnExplicitFontStands) {
    // Plain tests do not pass through the suite's font setup, so the fonts are loaded here before
    // the page is built.
    velquin::testing::run(AppTheme::preloadFonts());
    ControlsPage page;
    AppTheme::apply(&page.window, AppTheme::darkTheme());
    page.window.show();
    QApplication::processEvents();
    const AppTextTheme& t = AppTheme::darkTheme().text;
    // The page has since been given the dark theme, yet the headline still has the size set by
    // hand in ControlsPage, while the body label has taken its size from the theme.
    EXPECT_EQ(page.headline->font().pixelSize(), qRound(t.headlineLarge.size));
    EXPECT_EQ(page.headline->font().weight(), QFont::DemiBold);
    EXPECT_EQ(page.body->font().pixelSize(), qRound(t.bodyMedium.size));
    EXPECT_EQ(page.body->font().family(), AppTheme::fontFamily());
    // The packaged family is what is drawn, not a fallback.
    EXPECT_EQ(QFontInfo(page.body->font()).family(), AppTheme::fontFamily());
    EXPECT_EQ(QFontInfo(page.headline->font()).family(), AppTheme::fontFamily());
    EXPECT_EQ(page.filled->font().pixelSize(), qRound(t.labelLarge.size));
    EXPECT_EQ(page.filled->font().weight(), QFont::DemiBold);
    // QTipLabel is the class name of Qt's own tool tip widget. The per-class application font is
    // read, so no tip has to be shown.
    EXPECT_EQ(QApplication::font("QTipLabel").pixelSize(), qRound(t.bodySmall.size));
    EXPECT_TRUE(page.window.styleSheet().isEmpty());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_NE(qobject_cast<AppStyle*>(page.combo->style()), nullptr);
}

TEST(AppStyleTest, AGlyphAndLabelStandAsOneCentredGroupFromTheLeadingEdge) {
    // Pure red is easy to tell apart from the label's colour, so the scan below can separate icon
    // from text by colour alone.
    QPixmap red(20, 20);
    red.fill(Qt::red);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QWidget window;
        window.setLayoutDirection(direction);
        AppTheme::apply(&window, AppTheme::lightTheme());
        // The label mixes Arabic and Latin words, so the text itself runs both ways while the icon
        // has to follow the layout direction only.
        auto* button = new QPushButton(
            QIcon(red), QStringLiteral("\u0645\u062A\u0627\u0628\u0639\u0629 \u0645\u0639 Google"), &window);
        button->setProperty("variant", QStringLiteral("outlined"));
        button->setIconSize(QSize(20, 20));
        button->setGeometry(0, 0, 360, 48);
        window.resize(360, 48);
        window.show();
        QApplication::processEvents();
        const QImage image = button->grab().toImage();
        // Each pair starts inverted, left at the image width and right at -1, so the first
        // matching pixel sets both. A right value still at -1 means nothing was found, which the
        // assertions catch before the positions are compared.
        int iconLeft = image.width();
        int iconRight = -1;
        int textLeft = image.width();
        int textRight = -1;
        const QColor text = AppColors::light().textPrimary;
        // The scan leaves out 4 px at the sides and 8 px at top and bottom, so the button's
        // outline is not counted as icon or text.
        for (int x = 4; x < image.width() - 4; ++x) {
            for (int y = 8; y < image.height() - 8; ++y) {
                const QColor p = image.pixelColor(x, y);
                // Red is tested first. The other branch accepts pixels whose three channel
                // differences from the text colour add up to less than 90, which takes in the core
                // of the letters and drops their faint, smoothed edges.
                if (p.red() > 200 && p.green() < 60 && p.blue() < 60) {
                    iconLeft = std::min(iconLeft, x);
                    iconRight = std::max(iconRight, x);
                } else if (std::abs(p.red() - text.red()) + std::abs(p.green() - text.green()) +
                               std::abs(p.blue() - text.blue()) <
                           90) {
                    textLeft = std::min(textLeft, x);
                    textRight = std::max(textRight, x);
                }
            }
        }
        const char* name = direction == Qt::RightToLeft ? "right to left" : "left to right";
        ASSERT_GE(iconRight, 0) << name;
        ASSERT_GE(textRight, 0) << name;
        if (direction == Qt::RightToLeft) {
            EXPECT_GT(iconLeft, textRight) << name << ": the glyph leads, on the right";
        } else {
            EXPECT_LT(iconRight, textLeft) << name << ": the glyph leads, on the left";
        }
        // One group in the middle, nothing pressed against an edge.
        const int left = std::min(iconLeft, textLeft);
        // Free columns to the right of the group. In a 360 px image, a group over columns 120 to
        // 239 leaves 120 on the left and 360 - 1 - 239 = 120 on the right.
        const int right = image.width() - 1 - std::max(iconRight, textRight);
        EXPECT_LE(std::abs(left - right), 6) << name << ": " << left << " and " << right;
        EXPECT_GT(left, 16) << name;
    }
}

TEST(AppStyleTest, ASelectedTreeRowShowsOneSelectionFill) {
    QWidget window;
    window.resize(300, 200);
    auto* tree = new QTreeWidget(&window);
    tree->setGeometry(window.rect());
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    auto* a = new QTreeWidgetItem(tree, {QStringLiteral("First"), QStringLiteral("1")});
    auto* b = new QTreeWidgetItem(tree, {QStringLiteral("Second"), QStringLiteral("2")});
    tree->setCurrentItem(b);
    AppTheme::apply(&window, AppTheme::lightTheme());
    window.show();
    QApplication::processEvents();
    const QImage image = tree->viewport()->grab().toImage();
    const QColor surface = AppColors::light().surface;
    const QColor soft = AppColors::light().tintSoft;
    // Works out the selection colour laid over the surface exactly once. A translucent fill
    // painted twice, say for the row and again for each item, comes out stronger: at alpha 0.5 the
    // soft tint would weigh 0.75 instead of 0.5, and the comparison would fail.
    const float alpha = soft.alphaF();
    QColor expected;
    expected.setRgbF(soft.redF() * alpha + surface.redF() * (1 - alpha),
                     soft.greenF() * alpha + surface.greenF() * (1 - alpha),
                     soft.blueF() * alpha + surface.blueF() * (1 - alpha));
    const QRect row = tree->visualItemRect(b);
    const QRgb fill = sample(image, row.adjusted(0, 1, 0, -1)).background;
    // One step of tolerance per channel, because the painter and this calculation may round the
    // blend differently.
    EXPECT_NEAR(qRed(fill), expected.red(), 1);
    EXPECT_NEAR(qGreen(fill), expected.green(), 1);
    EXPECT_NEAR(qBlue(fill), expected.blue(), 1);
    EXPECT_EQ(sample(image, tree->visualItemRect(a)).background, surface.rgb());
}

TEST(AppStyleTest, ButtonsKeepTheTouchTarget) {
    ControlsPage page;
    AppTheme::apply(&page.window, AppTheme::lightTheme());
    for (QWidget* w : {static_cast<QWidget*>(page.filled), static_cast<QWidget*>(page.text)}) {
        // The hints are read without showing the page, so they come from the style's sizing and
        // not from the space a layout happened to give.
        EXPECT_GE(w->sizeHint().height(), 48);
        EXPECT_GE(w->sizeHint().width(), 48);
    }
    // A single letter is far narrower than 48 px, so the width can come only from a minimum. The
    // button has no parent and thus uses the application's style.
    QPushButton tiny(QStringLiteral("x"));
    EXPECT_GE(tiny.sizeHint().width(), 48);
}

TEST(AppStyleTest, RolesFollowThePaletteBrightness) {
    // Compares addresses: rolesFor() has to return the shared light or dark object itself, not an
    // equal copy.
    EXPECT_EQ(&AppStyle::rolesFor(AppTheme::lightTheme().palette), &AppColors::light());
    EXPECT_EQ(&AppStyle::rolesFor(AppTheme::darkTheme().palette), &AppColors::dark());
    const QPalette& p = AppTheme::darkTheme().palette;
    // Boxes and buttons never pair onTint with a surface.
    EXPECT_EQ(p.color(QPalette::Button), AppColors::dark().surface);
    EXPECT_EQ(p.color(QPalette::ButtonText), AppColors::dark().textPrimary);
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), AppColors::dark().textDisabled);
}

} // namespace

// A wrapped Arabic paragraph stands flush with the side it is set against on
// every line, not only on its last, and keeps the lines its label measured.
TEST(AppStyleTest, EveryLineOfAWrappedRightToLeftLabelMeetsItsSide) {
    // One alignment to try. againstTheRight names the edge that every line of the paragraph has to
    // reach.
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        Qt::Alignment alignment;
        bool againstTheRight;
    };
    // Qt mirrors left and right alignment in a right-to-left widget unless AlignAbsolute is set.
    // Leading is the same flag as left and trailing the same as right, so right to left they end
    // up on the right and on the left. The two left-to-right cases add AlignAbsolute to pin the
    // side.
    const Case cases[] = {
        {"leading, right to left", Qt::RightToLeft, Qt::AlignLeading | Qt::AlignTop, true},
        {"leading, right to left, in the middle", Qt::RightToLeft, Qt::AlignLeading | Qt::AlignVCenter, true},
        {"right, left to right", Qt::LeftToRight, Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop, true},
        {"trailing, right to left", Qt::RightToLeft, Qt::AlignTrailing | Qt::AlignTop, false},
        {"left, left to right", Qt::LeftToRight, Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop, false},
    };
    const QString paragraph = QStringLiteral(
        "\u062A\u0639\u0630\u0631 \u062A\u062D\u0645\u064A\u0644 "
        "\u0627\u0644\u0625\u0639\u062F\u0627\u062F\u0627"
        "\u062A \u0627\u0644\u0622\u0646. \u062A\u062D\u0642\u0642 \u0645\u0646 "
        "\u0627\u062A\u0635\u0627\u0644"
        "\u0643 \u0628\u0627\u0644\u0625\u0646\u062A\u0631\u0646\u062A \u062B\u0645 \u062D\u0627\u0648\u0644 "
        "\u0645\u0631\u0629 \u0623\u062E\u0631\u0649 \u0628\u0639\u062F \u0642\u0644\u064A\u0644");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setLayoutDirection(c.direction);
        AppTheme::apply(&window, AppTheme::lightTheme());
        // Built alone, then placed, as the screens build it.
        auto* label = new QLabel(paragraph);
        label->setWordWrap(true);
        label->setAlignment(c.alignment);
        label->setParent(&window);
        window.show();
        QApplication::processEvents();
        const int width = 140;
        const int height = label->heightForWidth(width); // in the font it took when shown
        // The vertically centred case gets 30 px more than the text needs, so its first line
        // starts 15 px down. The top-aligned cases start at 0.
        const int extra = (c.alignment & Qt::AlignVCenter) ? 30 : 0;
        label->setGeometry(0, 0, width, height + extra);
        window.resize(width, height + extra);
        QApplication::processEvents();
        const QImage image = label->grab().toImage();
        // The bottom left pixel stands for the empty background; ink is whatever differs clearly
        // from it.
        const QColor ground = image.pixelColor(0, image.height() - 1);
        const int lineHeight = label->fontMetrics().lineSpacing();
        // Whole lines in the measured height: 80 px at a spacing of 20 gives 4. Fewer than 3 would
        // leave too little wrapping to prove anything about the lines before the last.
        const int lines = height / lineHeight;
        ASSERT_GE(lines, 3) << "the paragraph wraps: " << height << " px in lines of " << lineHeight;
        for (int i = 0; i < lines; ++i) {
            SCOPED_TRACE(i);
            int left = width;
            int right = -1;
            for (int y = extra / 2 + i * lineHeight; y < extra / 2 + (i + 1) * lineHeight; ++y) {
                for (int x = 0; x < width; ++x) {
                    const QColor p = image.pixelColor(x, y);
                    if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                            std::abs(p.blue() - ground.blue()) >
                        200) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            ASSERT_GE(right, 0) << "each line the label measured holds text";
            if (c.againstTheRight) {
                // Up to two empty columns are allowed on either side: of columns 0 to 139 the ink
                // must reach 137 or beyond, and in the other case begin at 2 or before.
                EXPECT_GE(right, width - 3);
            } else {
                EXPECT_LE(left, 2);
            }
        }
    }
}

// A wrapped Arabic paragraph taller than its label is cut at the label's
// text box, as every other label's text is: nothing shows in its margin.
TEST(AppStyleTest, AWrappedRightToLeftLabelTallerThanItsBoxStaysInsideIt) {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    AppTheme::apply(&window, AppTheme::lightTheme());
    auto* label = new QLabel(QStringLiteral("\u062A\u0639\u0630\u0631 \u062A\u062D\u0645\u064A\u0644 "
                                            "\u0627\u0644\u0625\u0639\u062F\u0627\u062F\u0627"
                                            "\u062A \u0627\u0644\u0622\u0646. \u062A\u062D\u0642\u0642 "
                                            "\u0645\u0646 \u0627\u062A\u0635\u0627\u0644"
                                            "\u0643 \u0628\u0627\u0644\u0625\u0646\u062A\u0631\u0646\u062A "
                                            "\u062B\u0645 \u062D\u0627\u0648\u0644"));
    label->setWordWrap(true);
    label->setMargin(10);
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    label->setParent(&window);
    window.show();
    QApplication::processEvents();
    const int width = 140;
    // Half the height the text needs, so the paragraph is sure to overflow. It is aligned to the
    // top, which sends the surplus lines down towards the bottom margin examined below.
    label->setGeometry(0, 0, width, label->heightForWidth(width) / 2);
    window.resize(width, label->height());
    QApplication::processEvents();
    const QImage image = label->grab().toImage();
    const QColor ground = image.pixelColor(0, 0);
    int inked = 0;
    // The last 10 rows are the label's margin. Ink there would mean that the text is clipped at
    // the widget's edge, or not at all, rather than at its text box.
    for (int y = image.height() - 10; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor p = image.pixelColor(x, y);
            // The comparison is made before the addition, so each pixel adds 1 or 0. The threshold
            // of 60 is well below the 200 used for finding lines, so that even the pale edge of a
            // letter counts.
            inked += std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                         std::abs(p.blue() - ground.blue()) >
                     60;
        }
    }
    EXPECT_EQ(inked, 0) << "pixels of text in the bottom margin";
}
