/*
 * Checks that numbers, addresses and names keep their own reading order in a right-to-left layout.
 * The first test calls the direction and alignment functions directly. The others paint kit
 * widgets in an Arabic window, take a picture and compare the ink with two reference renderings,
 * the right order and the one a fault would give. They therefore depend on using the same font as
 * the widget and on cutting out just the text's rectangle.
 */
#include "core/widgets/text_direction.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/text_order_test_support.h"

#include <QFontMetrics>
#include <QListView>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// Invisible marks around a run of text that keep its order apart from the text about it;
// textDirectionIn skips what lies between them.
const QChar kIsolate(0x2066);
const QChar kPopIsolate(0x2069);

QString isolated(const QString& text) {
    return kIsolate + text + kPopIsolate;
}

TEST(TextDirectionTest, EachTextReadsInItsOwnDirectionInsideTheLayout) {
    const auto ltr = Qt::LeftToRight;
    const auto rtl = Qt::RightToLeft;
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection layout;
        Qt::LayoutDirection expected;
    };
    // Each row ends with the layout, then the expected direction. Digits and signs are not strong
    // letters, so the numbers fall back to left to right. So does the isolated Latin name: its
    // letters are skipped, not counted.
    const Case cases[] = {
        {"a number in Arabic", QStringLiteral("+1 555-010-0123"), rtl, ltr},
        {"an amount in Arabic", QStringLiteral("$49.00"), rtl, ltr},
        {"an address in Arabic", QStringLiteral("ada@example.com"), rtl, ltr},
        {"an English summary in Arabic", QStringLiteral("Asked about the opening hours."), rtl, ltr},
        {"Arabic text", QStringLiteral("تبقّى 750 من 1,000"), rtl, rtl},
        {"Arabic after a brand name", QStringLiteral("Google Play يؤكد الشراء"), rtl, rtl},
        {"Arabic around an isolated number", QStringLiteral("اتصل بـ ") + isolated(QStringLiteral("+1 555")), rtl,
         rtl},
        {"an isolated Latin name alone", isolated(QStringLiteral("Ada Lovelace")), rtl, ltr},
        {"an Arabic name in English", QStringLiteral("محمد علي"), ltr, rtl},
        {"English naming an Arabic name", QStringLiteral("Call from محمد"), ltr, ltr},
        {"a number in English", QStringLiteral("+1 555"), ltr, ltr},
        {"nothing", QString(), rtl, ltr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textDirectionIn(c.text, c.layout), c.expected) << c.name;
    }
    // Leading and trailing swap sides with the layout, while an alignment already marked absolute
    // stays where it is.
    EXPECT_EQ(alignmentIn(Qt::AlignLeading, rtl), Qt::AlignRight | Qt::AlignAbsolute);
    EXPECT_EQ(alignmentIn(Qt::AlignTrailing, rtl), Qt::AlignLeft | Qt::AlignAbsolute);
    EXPECT_EQ(alignmentIn(Qt::AlignLeft | Qt::AlignAbsolute, rtl), Qt::AlignLeft | Qt::AlignAbsolute);
    EXPECT_EQ(alignmentIn(Qt::AlignLeading, ltr), Qt::AlignLeft | Qt::AlignAbsolute);
}

// Kit widgets in the Arabic program, read from their pixels: a number, an
// address or a Latin name shows the order of its reference rendering alone,
// left to right, and not the order a right-to-left paragraph gives it.
class ArabicTextOrderTest : public ::testing::Test {
protected:
    // The program turns the whole application round in Arabic, and with it
    // the direction every painter of a widget starts in.
    ArabicTextOrderTest() : kit(Brightness::light, Qt::RightToLeft, 420, l10n::CatalogueLocale::Ar) {
        // This setting belongs to the whole process, so the destructor puts it back; otherwise
        // tests run later would start mirrored.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }
    ~ArabicTextOrderTest() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    // The profile of the ink in r of the window's picture.
    std::vector<double> shown(const QImage& shot, const QRect& r) const {
        // The top left pixel of the rectangle is taken as the background, so that corner must hold
        // no ink.
        return inkProfile(inkColumns(shot, r, shot.pixelColor(r.topLeft())));
    }
    // How alike the painted ink is to the reference of the text that should show,
    // and to that of the order that a fault shows.
    // The wrong order is drawn left to right, the right one so unless told
    // (an Arabic sentence reads right to left, and wrong left to right).
    void expectReads(const std::vector<double>& painted, const QString& right, const QString& wrong,
                     const QFont& font, const char* where,
                     Qt::LayoutDirection rightDirection = Qt::LeftToRight) const {
        // The references are black on white whatever the theme's colours are, since only profiles
        // are compared.
        const QColor ink = Qt::black;
        const QColor ground = Qt::white;
        const double asRight =
            profileLikeness(painted, referenceProfile(right, font, ink, ground, rightDirection));
        const double asWrong =
            profileLikeness(painted, referenceProfile(wrong, font, ink, ground));
        // Two conditions are needed. A likeness of 0.85 passes the first, but if the wrong order
        // scores 0.8 the picture does not tell the two apart and the second fails.
        EXPECT_GT(asRight, 0.8) << where << ": reads " << right.toStdString();
        EXPECT_GT(asRight, asWrong + 0.1) << where << ": not " << wrong.toStdString();
    }
    // The pictures cover the whole window, so a nested widget's rectangle has to be moved into
    // window coordinates before it is cut out.
    QRect inWindow(const QWidget* w) const { return QRect(w->mapTo(&kit.window, QPoint(0, 0)), w->size()); }

    KitWindow kit;
};

TEST_F(ArabicTextOrderTest, ListTileTitlesAndSubtitlesKeepNumbersAndNamesInOrder) {
    const QString number = QStringLiteral("+1 415-555-0100");
    struct Case {
        const char* name;
        QString title;
        QString subtitle;
        QString shownSubtitle;
        QString wrong;
        bool arabic = false; // the subtitle reads right to left
    };
    const QString confirming = QStringLiteral("Google Play يؤكد الشراء");
    // The wrong texts spell out, from left to right, what a right-to-left paragraph would show:
    // "+1 415-555-0100" turns into "415-555-0100 1+". For the Arabic sentence the right and wrong
    // texts are the same string, and the direction it is drawn in makes the difference.
    const Case cases[] = {
        // An Arabic text that opens with a brand name stays an Arabic sentence.
        {"Arabic sentence", QStringLiteral("الشراء"), confirming, confirming, confirming, true},
        // As the receptionist list gives it: formatted and isolated.
        {"isolated number", QStringLiteral("مكتب الاستقبال"), isolated(number), number,
         QStringLiteral("415-555-0100 1+")},
        {"bare number", QStringLiteral("مكتب الاستقبال"), number, number, QStringLiteral("415-555-0100 1+")},
        {"address", QStringLiteral("البريد"), QStringLiteral("ada@example.com."),
         QStringLiteral("ada@example.com."), QStringLiteral(".ada@example.com")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppListTileParams p;
        p.title = c.title;
        p.subtitle = c.subtitle;
        auto* tile = new AppListTile(p, &kit.window);
        tile->setGeometry(0, 0, 420, tile->sizeHint().height());
        tile->show();
        kit.show();
        ElidedLabel* subtitle = tile->subtitleLabel();
        ASSERT_NE(subtitle, nullptr);
        const QImage shot = kit.shot(&kit.window);
        // The reference must be set in the label's own style at the same scale, or its ink would
        // not line up with the painted text.
        const QFont font = scaledFont(subtitle->textStyle(), 1.0);
        const Qt::LayoutDirection own = c.arabic ? Qt::RightToLeft : Qt::LeftToRight;
        expectReads(shown(shot, inWindow(subtitle)), c.shownSubtitle, c.wrong, font, c.name, own);
        // Placed at the start side of the Arabic row: the right.
        const std::vector<double> columns =
            inkColumns(shot, inWindow(subtitle), shot.pixelColor(inWindow(subtitle).topLeft()));
        // Columns run from left to right, so the first half is the end side here. The
        // left-to-right number must lie at the right as well: its direction changes the order of
        // the signs, not the side.
        double leftHalf = 0;
        for (size_t i = 0; i < columns.size() / 2; ++i) {
            leftHalf += columns[i];
        }
        EXPECT_LT(leftHalf, 1) << "nothing in the end half";
        // Every tile is placed at the window's origin, so the old one has to go before the next
        // case is painted.
        delete tile;
    }
}

TEST_F(ArabicTextOrderTest, ALatinNameShortensAtItsOwnEnd) {
    auto* label = new ElidedLabel(QStringLiteral("Ada Lovelace-Byron"), AppTheme::lightTheme().text.titleSmall,
                                  &AppColors::textPrimary, &kit.window);
    label->setGeometry(0, 0, 110, 24);
    kit.show();
    // The name must really be too long for a width of 110, or there would be no cut to look at.
    ASSERT_TRUE(label->isElided());
    const QFont font = scaledFont(label->textStyle(), 1.0);
    // Works out the expected cut from the same font and width as the label, so no shortened text
    // is written down that would depend on the installed fonts.
    const QString cut = QFontMetrics(font).elidedText(label->text(), Qt::ElideRight, label->width());
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    // The check above makes sure the last character is the ellipsis. Moving it to the front gives
    // the fault's picture: "Ada Love…" would become "…Ada Love".
    const QString wrong = QChar(0x2026) + cut.chopped(1);
    expectReads(shown(kit.shot(&kit.window), inWindow(label)), cut, wrong, font, "elided name");
}

TEST_F(ArabicTextOrderTest, AChipKeepsItsNumberInOrder) {
    const QString number = QStringLiteral("+1 (555) 010-0199");
    auto* chip = new AppChip({.label = number}, &kit.window);
    // No layout places the chip, so it is given the size it asks for.
    chip->setGeometry(QRect(QPoint(0, 0), chip->sizeHint()));
    kit.show();
    auto* label = chip->findChild<ElidedLabel*>();
    ASSERT_NE(label, nullptr);
    const QFont font = scaledFont(label->textStyle(), 1.0);
    // In a right-to-left paragraph the brackets change places and are mirrored too, so "(555)"
    // looks the same and only the groups around it move.
    expectReads(shown(kit.shot(&kit.window), inWindow(label)), number, QStringLiteral("010-0199 (555) 1+"),
                font, "chip");
}

TEST_F(ArabicTextOrderTest, APaintedRowTitleKeepsItsNumberInOrder) {
    struct Row {
        QString id;
        QString title;
    };
    const QString number = QStringLiteral("+1 555-010-0123");
    auto* view = new QListView(&kit.window);
    view->setGeometry(0, 0, 420, 300);
    view->setFrameShape(QFrame::NoFrame);
    RichRowDelegate::attach(view);
    PagedListAdapter<Row>::Presenter presenter;
    presenter.id = [](const Row& r) { return r.id; };
    presenter.rich = [](const Row& r) {
        RichRow row;
        row.id = r.id;
        row.title = r.title;
        row.subtitle = QStringLiteral("مكالمة فائتة");
        row.trailing = RichRowTrailing::time;
        row.trailingText = QStringLiteral("09:41");
        return row;
    };
    auto* model = new PagedListAdapter<Row>(presenter, view);
    view->setModel(model);
    PagedListState<Row> state;
    // As the recents give it (isolated), and bare.
    state.items = {{QStringLiteral("a"), isolated(number)}, {QStringLiteral("b"), number}};
    model->setState(state);
    kit.show();
    // The picture is of the viewport, not the window, because visualRect and the row geometry
    // taken from it are in viewport coordinates.
    const QImage shot = kit.shot(view->viewport());
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::lightTheme().text, 1);
    for (int i = 0; i < 2; ++i) {
        const QModelIndex index = model->index(i);
        // The title is painted by the delegate and is no widget that could be asked for its place,
        // so its rectangle is laid out again here. Direction and scale must match those of the
        // painted row.
        const RichRowGeometry g =
            layoutRichRow(*RichRowDelegate::richRowAt(index), view->visualRect(index), Qt::RightToLeft, m);
        expectReads(shown(shot, g.title), number, QStringLiteral("1 555-010-0123+"), m.title,
                    i == 0 ? "isolated title" : "bare title");
    }
}

TEST_F(ArabicTextOrderTest, MultiLineFieldsKeepTypedNumbersInOrderAndLabelsAtTheStart) {
    const QString numbers = QStringLiteral("+14155550123, +442079460000");
    for (const bool phone : {true, false}) {
        SCOPED_TRACE(phone ? "phone field" : "text field");
        AppTextFieldOptions options{.label = QStringLiteral("أرقام الهواتف"), .maxLines = 4, .minLines = 2};
        if (phone) {
            options.keyboardType = AppKeyboardType::phone;
        }
        auto* field = new AppTextField(options);
        // Changing the parent hides a widget, so the field has to be shown again before the
        // picture is taken.
        field->setParent(&kit.window);
        field->setGeometry(0, 0, 420, field->heightForWidth(420));
        field->show();
        kit.show();
        // Resting, the label lies at the start side, where it floats to.
        QWidget* viewport = field->plainTextEdit()->viewport();
        const QRect editor = inWindow(field->plainTextEdit());
        {
            const QImage shot = kit.shot(&kit.window);
            const std::vector<double> columns = inkColumns(shot, editor, shot.pixelColor(editor.topLeft()));
            double endHalf = 0;
            double startHalf = 0;
            // The left half of the columns is the end side in this layout and the right half the
            // start side. The field is still empty, so the ink counted is the resting label's.
            for (size_t i = 0; i < columns.size(); ++i) {
                (i < columns.size() / 2 ? endHalf : startHalf) += columns[i];
            }
            EXPECT_GT(startHalf, 100) << "the resting label is drawn at the right";
            EXPECT_LT(endHalf, 1);
        }
        field->controller()->setText(numbers);
        // Lets pending events run, so that the picture shows the field with the text and not the
        // resting label.
        QApplication::processEvents();
        const QImage shot = kit.shot(&kit.window);
        const QFontMetrics fm(field->plainTextEdit()->font());
        // A strip one line high from the top of the viewport: ink from further down would blur the
        // profile of the numbers.
        const QRect firstLine(inWindow(viewport).topLeft(), QSize(viewport->width(), fm.height()));
        // The wrong order swaps the two numbers around the comma and puts each plus sign behind
        // its digits.
        expectReads(shown(shot, firstLine), numbers, QStringLiteral("442079460000+ ,14155550123+"),
                    field->plainTextEdit()->font(), "typed numbers");
        // The next pass puts its field in the same place, so this one must not be left in the
        // window.
        delete field;
    }
}

} // namespace
