#include "core/theme/directional_runs.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/text_order_test_support.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

const QChar kIsolate(0x2066);
const QChar kPopIsolate(0x2069);

QString isolated(const QString& text) {
    return kIsolate + text + kPopIsolate;
}

// Kit widgets in the Arabic program, read from their pixels: a number, an
// address or a Latin name shows the order of its reference rendering alone,
// left to right, and not the order a right-to-left paragraph gives it.
class ArabicTextOrderTest : public ::testing::Test {
protected:
    // The program turns the whole application round in Arabic, and with it
    // the direction every painter of a widget starts in.
    ArabicTextOrderTest() : kit(Brightness::light, Qt::RightToLeft, 420, l10n::CatalogueLocale::Ar) {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }
    ~ArabicTextOrderTest() override { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    // The profile of the ink in r of the window's picture.
    std::vector<double> shown(const QImage& shot, const QRect& r) const {
        return inkProfile(inkColumns(shot, r, shot.pixelColor(r.topLeft())));
    }
    // How alike the painted ink is to the reference of the text that should show,
    // and to that of the order that a fault shows.
    // The wrong order is drawn left to right, the right one so unless told
    // (an Arabic sentence reads right to left, and wrong left to right).
    void expectReads(const std::vector<double>& painted, const QString& right, const QString& wrong,
                     const QFont& font, const char* where,
                     Qt::LayoutDirection rightDirection = Qt::LeftToRight) const {
        const QColor ink = Qt::black;
        const QColor ground = Qt::white;
        const double asRight =
            profileLikeness(painted, referenceProfile(right, font, ink, ground, rightDirection));
        const double asWrong = profileLikeness(painted, referenceProfile(wrong, font, ink, ground));
        EXPECT_GT(asRight, 0.8) << where << ": reads " << right.toStdString();
        EXPECT_GT(asRight, asWrong + 0.1) << where << ": not " << wrong.toStdString();
    }
    QRect inWindow(const QWidget* w) const { return QRect(w->mapTo(&kit.window, QPoint(0, 0)), w->size()); }
    // The ink of r's left half (the end side in Arabic) and of its right half.
    static std::pair<double, double> halves(const QImage& shot, const QRect& r) {
        const std::vector<double> columns = inkColumns(shot, r, shot.pixelColor(r.topLeft()));
        std::pair<double, double> ink;
        for (size_t i = 0; i < columns.size(); ++i) {
            (i < columns.size() / 2 ? ink.first : ink.second) += columns[i];
        }
        return ink;
    }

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
    const QString amount = QStringLiteral("\u200F1,000\u00A0") + isolated(QStringLiteral("JP¥"));
    const Case cases[] = {
        // An Arabic text that opens with a brand name stays an Arabic sentence.
        {"Arabic sentence", QStringLiteral("الشراء"), confirming, confirming, confirming, true},
        // An Arabic amount as the money format gives it: its Latin symbol isolated.
        {"Arabic amount", QStringLiteral("الرصيد"), amount, amount, QStringLiteral("¥JP 1,000"), true},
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
        const QFont font = scaledFont(subtitle->textStyle(), 1.0);
        const Qt::LayoutDirection own = c.arabic ? Qt::RightToLeft : Qt::LeftToRight;
        expectReads(shown(shot, inWindow(subtitle)), c.shownSubtitle, c.wrong, font, c.name, own);
        // Placed at the start side of the Arabic row: the right.
        EXPECT_LT(halves(shot, inWindow(subtitle)).first, 1) << "nothing in the end half";
        delete tile;
    }
}

TEST_F(ArabicTextOrderTest, ALatinNameShortensAtItsOwnEnd) {
    auto* label =
        new ElidedLabel(QStringLiteral("Ada Lovelace-Byron"), AppTheme::lightTheme().text.titleSmall,
                        &AppColors::textPrimary, &kit.window);
    label->setGeometry(0, 0, 110, 24);
    kit.show();
    ASSERT_TRUE(label->isElided());
    const QFont font = scaledFont(label->textStyle(), 1.0);
    const QString cut = elideText(label->text(), QFontMetricsF(font), label->width(), Qt::LeftToRight);
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    const QString wrong = QChar(0x2026) + cut.chopped(1);
    expectReads(shown(kit.shot(&kit.window), inWindow(label)), cut, wrong, font, "elided name");
}

TEST_F(ArabicTextOrderTest, AChipKeepsItsNumberInOrder) {
    const QString number = QStringLiteral("+1 (555) 010-0199");
    auto* chip = new AppChip({.label = number}, &kit.window);
    chip->setGeometry(QRect(QPoint(0, 0), chip->sizeHint()));
    kit.show();
    auto* label = chip->findChild<ElidedLabel*>();
    ASSERT_NE(label, nullptr);
    const QFont font = scaledFont(label->textStyle(), 1.0);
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
    state.items = {{QStringLiteral("a"), isolated(number)},
                   {QStringLiteral("b"), number},
                   {QStringLiteral("c"), QStringLiteral("+1 415 555 0100")}};
    model->setState(state);
    kit.show();
    const QImage shot = kit.shot(view->viewport());
    const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::lightTheme().text, 1);
    struct Expected {
        QString right;
        QString wrong;
        const char* where;
    };
    const Expected expected[] = {
        {number, QStringLiteral("1 555-010-0123+"), "isolated title"},
        {number, QStringLiteral("1 555-010-0123+"), "bare title"},
        {QStringLiteral("+1 415 555 0100"), QStringLiteral("0100 555 415 1+"), "title in groups"},
    };
    for (int i = 0; i < 3; ++i) {
        const QModelIndex index = model->index(i);
        const RichRowGeometry g =
            layoutRichRow(*RichRowDelegate::richRowAt(index), view->visualRect(index), Qt::RightToLeft, m);
        expectReads(shown(shot, g.title), expected[i].right, expected[i].wrong, m.title, expected[i].where);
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
        field->setParent(&kit.window);
        field->setGeometry(0, 0, 420, field->heightForWidth(420));
        field->show();
        kit.show();
        // Resting, the label lies at the start side, where it floats to.
        QWidget* viewport = field->plainTextEdit()->viewport();
        const QRect editor = inWindow(field->plainTextEdit());
        const auto [endSide, startSide] = halves(kit.shot(&kit.window), editor);
        EXPECT_GT(startSide, 100) << "the resting label is drawn at the right";
        EXPECT_LT(endSide, 1);
        field->controller()->setText(numbers);
        QApplication::processEvents();
        const QImage shot = kit.shot(&kit.window);
        const QFontMetrics fm(field->plainTextEdit()->font());
        const QRect firstLine(inWindow(viewport).topLeft(), QSize(viewport->width(), fm.height()));
        expectReads(shown(shot, firstLine), numbers, QStringLiteral("442079460000+ ,14155550123+"),
                    field->plainTextEdit()->font(), "typed numbers");
        delete field;
    }
}

// The standard controls' labels go through the style: a check box naming a
// number reads it in order.
TEST_F(ArabicTextOrderTest, AStandardControlsLabelKeepsItsNumberInOrder) {
    const QString number = QStringLiteral("+1 555-010-0123");
    auto* box = new QCheckBox(number, &kit.window);
    box->setGeometry(0, 0, 300, box->sizeHint().height());
    box->show();
    kit.show();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    expectReads(shown(kit.shot(&kit.window), label.translated(box->pos())), number,
                QStringLiteral("555-010-0123 1+"), box->font(), "check box");
}

TEST_F(ArabicTextOrderTest, TypedLatinTextStartsAtTheFieldsStartSide) {
    auto* field = new AppTextField({.label = QStringLiteral("البريد الإلكتروني")});
    field->setParent(&kit.window);
    field->setGeometry(0, 0, 420, field->heightForWidth(420));
    field->show();
    field->controller()->setText(QStringLiteral("ada@example.com"));
    kit.show();
    const QRect editor = inWindow(field->lineEdit());
    const QImage shot = kit.shot(&kit.window);
    EXPECT_LT(halves(shot, editor).first, 1) << "the address sits at the right, where the label is";
    expectReads(shown(shot, editor), QStringLiteral("ada@example.com"), QStringLiteral("example.com@ada"),
                field->lineEdit()->font(), "typed address");
}

} // namespace
