#include "core/widgets/app_dropdown_field.h"

#include "core/theme/app_colors.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/lists_test_support.h"
#include "tools/testing/accessible_tree.h"
#include "tools/testing/painted_ink.h"
#include "tools/testing/screen_rules.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using lists_testing::settle;
using lists_testing::ThemedWindow;

class AppDropdownFieldTest : public ::testing::TestWithParam<Brightness> {};

// Opens the field's list; the window it shows in.
QWidget* openList(QComboBox* combo) {
    combo->showPopup();
    settle();
    return combo->view()->window();
}

// Where an entry's row stands in a picture of the open list.
QRect rowInPicture(QComboBox* combo, int row, qreal dpr) {
    QAbstractItemView* view = combo->view();
    const QRect r = view->visualRect(combo->model()->index(row, 0));
    return {view->viewport()->mapTo(view->window(), r.topLeft()) * dpr, r.size() * dpr};
}

// The open list is a window of its own over the page: it must hide what lies
// below it and show every entry, the current one too, in readable ink.
TEST_P(AppDropdownFieldTest, TheOpenListIsOpaqueAndEveryEntryReads) {
    const Brightness brightness = GetParam();
    testing::ScopedProgramLook program(AppTheme::forBrightness(brightness),
                                       lookupAppLocalizations(AppLocale{}));
    ThemedWindow page(brightness, QSize(480, 400));
    auto* column = new QVBoxLayout(&page.window);
    auto* field = new AppDropdownField(QStringLiteral("Call language"));
    field->setEntries({{QStringLiteral("en"), QStringLiteral("English")},
                       {QStringLiteral("de"), QStringLiteral("Deutsch")},
                       {QStringLiteral("fr"), QStringLiteral("Français")}},
                      QStringLiteral("de"));
    column->addWidget(field);
    // Something loud under the list, which must not show through it.
    auto* below = new QWidget;
    below->setAutoFillBackground(true);
    QPalette loud = below->palette();
    loud.setColor(QPalette::Window, Qt::magenta);
    below->setPalette(loud);
    below->setMinimumHeight(200);
    column->addWidget(below);
    page.window.show();
    settle();

    QComboBox* combo = field->comboBox();
    QWidget* popup = openList(combo);
    ASSERT_TRUE(popup->isVisible());
    const QImage image = popup->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const AppColors& c = AppColors::of(field);
    for (int row = 0; row < combo->count(); ++row) {
        SCOPED_TRACE(row);
        const QRect box = rowInPicture(combo, row, dpr);
        const testing::PaintedInk ink = testing::paintedInk(image, box.adjusted(4, 2, -4, -2));
        EXPECT_GE(ink.contrast, 4.5) << ink.ink.name().toStdString() << " on "
                                     << ink.ground.name().toStdString();
        // The list paints the raised surface itself (nothing of the page shows
        // through); the current entry stands out from it.
        if (row == combo->currentIndex()) {
            EXPECT_NE(ink.ground.rgb(), c.surfaceRaised.rgb());
        } else {
            EXPECT_EQ(ink.ground.rgb(), c.surfaceRaised.rgb());
        }
    }
    combo->hidePopup();
}

// A field near the window's bottom opens its list above itself, inside the
// window, where the screen would have room below it.
TEST_P(AppDropdownFieldTest, TheListOfAFieldNearTheWindowsBottomOpensInsideTheWindow) {
    const Brightness brightness = GetParam();
    testing::ScopedProgramLook program(AppTheme::forBrightness(brightness),
                                       lookupAppLocalizations(AppLocale{}));
    ThemedWindow page(brightness, QSize(480, 400));
    page.window.move(0, 0);
    auto* column = new QVBoxLayout(&page.window);
    column->addStretch(1);
    auto* field = new AppDropdownField(QStringLiteral("Text summaries to"));
    std::vector<AppDropdownEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back({QString::number(i), QStringLiteral("+1 415-555-011%1").arg(i)});
    field->setEntries(entries, QStringLiteral("0"));
    column->addWidget(field);
    page.window.show();
    settle();
    QComboBox* combo = field->comboBox();
    const QRect window(page.window.mapToGlobal(QPoint(0, 0)), page.window.size());
    const QRect fieldAt(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    ASSERT_GT(fieldAt.bottom(), window.bottom() - 100) << "the field stands at the window's bottom";
    QWidget* popup = openList(combo);
    ASSERT_TRUE(popup->isVisible());
    ASSERT_LT(popup->height(), window.height() / 2);
    EXPECT_TRUE(window.contains(popup->geometry()))
        << popup->geometry().y() << "+" << popup->height() << " past " << window.bottom();
    EXPECT_LE(popup->geometry().bottom(), fieldAt.top()) << "above the field, clear of it";
    combo->hidePopup();
}

// The ring of the open list, shown while it holds the keyboard, goes round
// its rows: it covers no letter of an entry in either direction, the last
// row's included.
TEST_P(AppDropdownFieldTest, TheOpenListsRingLeavesEveryEntryWhole) {
    const Brightness brightness = GetParam();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        testing::ScopedProgramLook program(AppTheme::forBrightness(brightness),
                                           lookupAppLocalizations(AppLocale{}));
        ThemedWindow page(brightness, QSize(480, 400));
        page.window.setLayoutDirection(direction);
        auto* column = new QVBoxLayout(&page.window);
        auto* field = new AppDropdownField(QStringLiteral("Expires"));
        if (direction == Qt::RightToLeft)
            field->setEntries({{QStringLiteral("never"), QStringLiteral("أبدًا")},
                               {QStringLiteral("30"), QStringLiteral("30 يومًا")},
                               {QStringLiteral("365"), QStringLiteral("سنة واحدة")}},
                              QStringLiteral("never"));
        else
            field->setEntries({{QStringLiteral("never"), QStringLiteral("Never")},
                               {QStringLiteral("30"), QStringLiteral("30 days")},
                               {QStringLiteral("365"), QStringLiteral("1 year")}},
                              QStringLiteral("never"));
        column->addWidget(field);
        column->addStretch(1);
        page.window.show();
        settle();
        QComboBox* combo = field->comboBox();
        QWidget* popup = openList(combo);
        ASSERT_TRUE(popup->isVisible());
        QAbstractItemView* view = combo->view();
        view->setFocus(Qt::PopupFocusReason);
        settle();
        const QImage ringed = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        view->clearFocus();
        settle();
        const QImage plain = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ringed.size(), plain.size());
        ASSERT_NE(ringed, plain) << "the list shows its ring while it holds the keyboard";
        const qreal dpr = plain.devicePixelRatio();
        int covered = 0;
        for (int row = 0; row < combo->count(); ++row) {
            const QRect inside = rowInPicture(combo, row, dpr) & plain.rect();
            const QColor ground = plain.pixelColor(inside.center().x(), inside.top());
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const bool letter =
                        std::abs(plain.pixelColor(x, y).lightness() - ground.lightness()) > 60;
                    if (letter && ringed.pixel(x, y) != plain.pixel(x, y))
                        ++covered;
                }
            }
        }
        EXPECT_EQ(covered, 0) << "pixels of the entries' letters under the ring";
        combo->hidePopup();
    }
}

// A page as screens build it: the field made without a parent, then placed
// under a text field that holds the focus first.
struct DropdownPage {
    explicit DropdownPage(Brightness brightness = Brightness::light) : page(brightness, QSize(480, 400)) {
        auto* column = new QVBoxLayout(&page.window);
        before = new QLineEdit;
        column->addWidget(before);
        field = new AppDropdownField(QStringLiteral("Call language"));
        field->setEntries({{QStringLiteral("en"), QStringLiteral("English")},
                           {QStringLiteral("de"), QStringLiteral("Deutsch")},
                           {QStringLiteral("fr"), QStringLiteral("Français")}},
                          QStringLiteral("de"));
        field->setOnChanged([this](const QString& value) { picked << value; });
        // Escape leaves the page, as a screen's form has it.
        auto* back = new QShortcut(QKeySequence(Qt::Key_Escape), &page.window);
        back->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(back, &QShortcut::activated, [this] { ++leaves; });
        column->addWidget(field);
        column->addStretch();
        page.window.show();
        page.window.activateWindow();
        QApplication::setActiveWindow(&page.window);
        before->setFocus(Qt::OtherFocusReason);
        settle();
    }
    QComboBox* combo() const { return field->comboBox(); }
    QWidget* popup() const { return combo()->view()->window(); }
    bool open() const { return combo()->view()->isVisible(); }
    // The field as the Tab key reaches it.
    void tabToField() {
        page.window.setAttribute(Qt::WA_KeyboardFocusChange, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }

    ThemedWindow page;
    QLineEdit* before = nullptr;
    AppDropdownField* field = nullptr;
    QStringList picked;
    int leaves = 0;
};

// What a reader gets of the list's rows: shown while the list is open and
// hidden (not merely left where they were) while it is closed or its page is.
TEST(AppDropdownFieldAccessibility, TheRowsReadAsHiddenUnlessTheListIsOpen) {
    DropdownPage page;
    const auto rows = [&] { return testing::descendantsOf(testing::readAccessibleTree(page.combo()), 0); };
    const auto listRows = [](const testing::AccessibleTree& tree) {
        testing::AccessibleTree out;
        for (const testing::AccessibleNode& n : tree)
            if (n.role == QAccessible::ListItem)
                out.push_back(n);
        return out;
    };
    ASSERT_EQ(listRows(rows()).size(), 3u);
    for (const testing::AccessibleNode& row : listRows(rows()))
        EXPECT_FALSE(row.reportedShown()) << testing::describeNode(row).toStdString();
    for (const testing::Finding& f :
         testing::accessibilityRules(&page.page.window, &page.page.window, QStringLiteral("en"), nullptr))
        EXPECT_NE(f.rule, QStringLiteral("a11y-hidden")) << f.element.toStdString();

    page.combo()->showPopup();
    settle();
    ASSERT_TRUE(page.open());
    for (const testing::AccessibleNode& row : listRows(rows()))
        EXPECT_TRUE(row.reportedShown()) << testing::describeNode(row).toStdString();

    page.combo()->hidePopup();
    settle();
    for (const testing::AccessibleNode& row : listRows(rows()))
        EXPECT_FALSE(row.reportedShown()) << testing::describeNode(row).toStdString();
    // A page the user left: its closed lists stay hidden too.
    page.field->hide();
    for (const testing::AccessibleNode& row : listRows(rows()))
        EXPECT_FALSE(row.reportedShown()) << testing::describeNode(row).toStdString();
}

// The field shows only a value its owner holds: none when no entry has the
// current value, with the label resting in the empty box; an error stands
// under it in the error colour until cleared.
TEST(AppDropdownFieldValue, AValueNotHeldIsNeverShown) {
    DropdownPage page;
    const std::vector<AppDropdownEntry> entries = page.field->entries();
    for (const QString& current : {QString(), QStringLiteral("es")}) {
        SCOPED_TRACE(current.toStdString());
        page.field->setEntries(entries, current);
        settle();
        EXPECT_EQ(page.combo()->currentIndex(), -1);
        EXPECT_EQ(page.combo()->currentText(), QString());
        EXPECT_EQ(page.field->currentValue(), QString());
        EXPECT_FALSE(page.field->decorator()->labelFloats());
    }
    page.field->setEntries(entries, QStringLiteral("fr"));
    EXPECT_EQ(page.combo()->currentText(), QStringLiteral("Français"));
    EXPECT_TRUE(page.field->decorator()->labelFloats());
    EXPECT_TRUE(page.picked.isEmpty()) << "only the user's picks are reported";

    // Picked from the keyboard out of the empty field: the label floats again.
    page.field->setEntries(entries, QString());
    page.combo()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(page.combo(), Qt::Key_Down);
    EXPECT_EQ(page.field->currentValue(), QStringLiteral("en"));
    EXPECT_EQ(page.picked, QStringList{QStringLiteral("en")});
    EXPECT_TRUE(page.field->decorator()->labelFloats());

    page.field->setError(QStringLiteral("Choose a language."));
    settle();
    QLabel* under = page.field->decorator()->supportingLabel();
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under->isVisible());
    EXPECT_EQ(under->text(), QStringLiteral("Choose a language."));
    EXPECT_EQ(page.field->decorator()->outlineColor(), AppColors::of(page.field).error);
    page.field->setLabel(QStringLiteral("Language"));
    EXPECT_TRUE(under->isVisible()) << "a new label keeps the error";
    page.field->setError(std::nullopt);
    EXPECT_FALSE(under->isVisible());
}

// A reader hears the field's label as its name and the entry shown as its
// value, however the entries read (a formatted number) and after a new label.
TEST(AppDropdownFieldAccessibility, TheFieldIsNamedByItsLabelItsEntryReadAsItsValue) {
    DropdownPage page;
    const QString number = QChar(0x2066) + QStringLiteral("+1 415-555-0111") + QChar(0x2069);
    page.field->setLabel(QStringLiteral("Text summaries to"));
    page.field->setEntries({{QStringLiteral("+14155550111"), number}}, QStringLiteral("+14155550111"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(page.combo());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::ComboBox);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Text summaries to"));
    EXPECT_EQ(node->text(QAccessible::Value), number);
    page.field->setLabel(QStringLiteral("Send to"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Send to"));
}

struct OpenAndClose {
    const char* name;
    Qt::Key openKey;
    Qt::KeyboardModifiers openModifiers;
    // How it closes: Escape, Enter on the entry above, or a click outside.
    enum class Close { escape, enter, clickOutside } close;
    QString value; // what the user picked, empty for none
    // No window is active when it opens, as the offscreen platform leaves
    // it once another popup (a tool tip, a menu) has closed.
    bool noActiveWindow = false;
    friend void PrintTo(const OpenAndClose& c, std::ostream* os) { *os << c.name; }
};

class AppDropdownFieldKeys : public ::testing::TestWithParam<OpenAndClose> {};

// Opened from the keyboard, the list is named after the field, rings what
// holds the keyboard, and hands the keyboard back to the field however it
// closes.
TEST_P(AppDropdownFieldKeys, TheOpenListIsNamedRingedAndGivesTheFocusBack) {
    const OpenAndClose& c = GetParam();
    DropdownPage page;
    page.tabToField();
    ASSERT_EQ(QApplication::focusWidget(), page.combo());
    if (c.noActiveWindow) {
        QApplication::setActiveWindow(nullptr);
        settle();
    }
    QTest::keyClick(page.combo(), c.openKey, c.openModifiers);
    settle();
    ASSERT_TRUE(page.open());
    QAbstractItemView* list = page.combo()->view();
    EXPECT_TRUE(list->hasFocus());

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Call language"));
    // Renamed with the field (a change of language).
    page.field->setLabel(QStringLiteral("Anrufsprache"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Anrufsprache"));

    // The ring as the screen check reads it: against the list without the focus.
    QWidget* popup = page.popup();
    list->clearFocus();
    popup->setAttribute(Qt::WA_KeyboardFocusChange, false);
    settle();
    const QImage unfocused = popup->grab().toImage();
    const testing::RingMeasure ring = testing::measureRing(popup, list, unfocused);
    for (double side : ring.sides)
        EXPECT_GE(side, testing::kMinRingContrast)
            << ring.sides[0] << "/" << ring.sides[1] << "/" << ring.sides[2] << "/" << ring.sides[3];
    EXPECT_TRUE(list->hasFocus());

    switch (c.close) {
    case OpenAndClose::Close::escape:
        QTest::keyClick(list, Qt::Key_Escape);
        break;
    case OpenAndClose::Close::enter:
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        break;
    case OpenAndClose::Close::clickOutside:
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(popup->width() + 20, popup->height() + 20));
        break;
    }
    settle();
    EXPECT_FALSE(page.open());
    EXPECT_EQ(QApplication::focusWidget(), page.combo())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(page.picked, c.value.isEmpty() ? QStringList() : QStringList{c.value});
    // The key that closed the list closed nothing of the page.
    EXPECT_EQ(page.leaves, 0);
}

INSTANTIATE_TEST_SUITE_P(
    OpenAndClose, AppDropdownFieldKeys,
    ::testing::Values(
        OpenAndClose{"AltDownEscape", Qt::Key_Down, Qt::AltModifier, OpenAndClose::Close::escape, {}},
        OpenAndClose{"SpaceEnter", Qt::Key_Space, Qt::NoModifier, OpenAndClose::Close::enter,
                     QStringLiteral("en")},
        OpenAndClose{
            "SpaceClickOutside", Qt::Key_Space, Qt::NoModifier, OpenAndClose::Close::clickOutside, {}},
        OpenAndClose{
            "NoActiveWindowEscape", Qt::Key_Down, Qt::AltModifier, OpenAndClose::Close::escape, {}, true},
        OpenAndClose{"NoActiveWindowEnter", Qt::Key_Space, Qt::NoModifier, OpenAndClose::Close::enter,
                     QStringLiteral("en"), true}),
    [](const ::testing::TestParamInfo<OpenAndClose>& info) { return std::string(info.param.name); });

// The closed field rings all round when the Tab key reaches it, in both
// brightnesses, also when the page had scrolled its top out of view.
TEST_P(AppDropdownFieldTest, TheClosedFieldRingsAllRoundUnderTheKeyboard) {
    ThemedWindow page(GetParam(), QSize(480, 400));
    auto* column = new QVBoxLayout(&page.window);
    // The page's title above the scrolled form, as a screen has it.
    auto* title = new QLabel(QStringLiteral("New template"));
    title->setMinimumHeight(80);
    column->addWidget(title);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    auto* before = new QLineEdit;
    form->addWidget(before);
    form->addSpacing(600);
    auto* field = new AppDropdownField(QStringLiteral("Call language"));
    field->setEntries({{QStringLiteral("en"), QStringLiteral("English")}}, QStringLiteral("en"));
    form->addWidget(field);
    form->addSpacing(600);
    scroll->setWidget(content);
    column->addWidget(scroll);
    page.window.show();
    settle();
    // Half of the field above the top of the page.
    scroll->verticalScrollBar()->setValue(field->y() + field->height() / 2);
    settle();
    ASSERT_LT(field->mapTo(scroll->viewport(), QPoint(0, 0)).y(), 0);
    QWidget* window = &page.window;
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    settle();
    const QImage unfocused = window->grab().toImage();
    const testing::RingMeasure ring = testing::measureRing(window, field->comboBox(), unfocused);
    for (double side : ring.sides)
        EXPECT_GE(side, testing::kMinRingContrast)
            << ring.sides[0] << "/" << ring.sides[1] << "/" << ring.sides[2] << "/" << ring.sides[3];
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, AppDropdownFieldTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const ::testing::TestParamInfo<Brightness>& info) {
                             return info.param == Brightness::dark ? "Dark" : "Light";
                         });

} // namespace
} // namespace velquin
