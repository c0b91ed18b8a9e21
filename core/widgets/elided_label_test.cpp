#include "core/widgets/elided_label.h"

#include "core/widgets/kit_test_support.h"
#include "core/widgets/role_label.h"
#include "tools/testing/screen_rules.h"

#include <QFontInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace velquin;
using namespace velquin::kit_testing;

TEST(ElidedLabelTest, ShortensToItsBoxAndKeepsTheFullText) {
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
        int width;
        int maxLines;
        bool elided;
    };
    const QString longLatin = QStringLiteral("An exceptionally long settings row title that cannot fit");
    const QString longArabic = QStringLiteral("عنوان طويل جدا لا يتسع في السطر الواحد مهما حاولنا");
    // Japanese and Chinese texts have no spaces to break or cut at.
    const QString longJapanese = QStringLiteral("通話の録音と文字起こしはこのデバイスに三十日間保存されます");
    const QString longChinese = QStringLiteral("通话录音和文字记录将在此设备上保存三十天以便稍后查看");
    const Case cases[] = {
        {"fits", QStringLiteral("Wi-Fi"), Qt::LeftToRight, 200, 1, false},
        {"japanese, one line", longJapanese, Qt::LeftToRight, 120, 1, true},
        {"chinese, two lines", longChinese, Qt::LeftToRight, 120, 2, true},
        {"japanese wraps without a limit", longJapanese, Qt::LeftToRight, 120, 0, false},
        {"too long", longLatin, Qt::LeftToRight, 120, 1, true},
        {"right to left", longArabic, Qt::RightToLeft, 120, 1, true},
        {"two lines of a long text", longLatin + u' ' + longLatin, Qt::LeftToRight, 160, 2, true},
        {"wraps without a limit", longLatin, Qt::LeftToRight, 120, 0, false},
        {"empty", QString(), Qt::RightToLeft, 120, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit(Brightness::light, c.direction);
        auto* label = new ElidedLabel(c.text, AppTheme::lightTheme().text.bodyMedium, &AppColors::textPrimary,
                                      &kit.window);
        label->setMaxLines(c.maxLines);
        label->setFixedWidth(c.width);
        label->setFixedHeight(label->heightForWidth(c.width));
        kit.show();
        (void)kit.shot(label); // paints without a crash
        EXPECT_EQ(label->isElided(), c.elided);
        EXPECT_EQ(label->toolTip(), c.elided ? c.text : QString());
        EXPECT_EQ(accessibleOf(label)->text(QAccessible::Name), c.text);
        EXPECT_EQ(accessibleOf(label)->role(), QAccessible::StaticText);
        if (c.maxLines == 2) {
            EXPECT_EQ(label->height(), 2 * label->heightForWidth(100000));
        }
        if (c.maxLines == 0 && !c.text.isEmpty()) {
            // Breaks into lines of the box's width, wherever the text allows.
            EXPECT_GT(label->heightForWidth(c.width), label->heightForWidth(100000));
        }
    }
}

// The lines worked out at a width are kept; every change that moves them
// is seen at that same width.
TEST(ElidedLabelTest, ItsLinesFollowEveryChangeAtTheSameWidth) {
    KitWindow kit;
    const QString longText =
        QStringLiteral("An exceptionally long settings row title that cannot fit in one line");
    auto* label = new ElidedLabel(QStringLiteral("Calls"), AppTheme::lightTheme().text.bodyMedium,
                                  &AppColors::textPrimary, &kit.window);
    label->setMaxLines(0);
    label->setFixedWidth(120);
    kit.show();
    const int one = label->heightForWidth(120);
    const int naturalShort = label->sizeHint().width();
    label->setText(longText);
    EXPECT_GT(label->heightForWidth(120), one) << "a new text";
    EXPECT_GT(label->sizeHint().width(), naturalShort);
    const int wrapped = label->heightForWidth(120);
    label->setMaxLines(2);
    EXPECT_EQ(label->heightForWidth(120), 2 * one) << "a line limit";
    EXPECT_TRUE(label->isElided());
    label->setTextStyle(AppTheme::lightTheme().text.labelSmall);
    EXPECT_LT(label->heightForWidth(120), 2 * one) << "a smaller style";
    label->setMaxLines(0);
    label->setTextStyle(AppTheme::lightTheme().text.bodyMedium);
    EXPECT_EQ(label->heightForWidth(120), wrapped);
    label->setText(QStringLiteral("Calls"));
    EXPECT_FALSE(label->isElided());
    EXPECT_EQ(label->heightForWidth(120), one);
}

TEST(ElidedLabelTest, FollowsTheTextScaleOfTheWindow) {
    KitWindow kit;
    auto* label = new ElidedLabel(QStringLiteral("Calls"), AppTheme::lightTheme().text.bodyMedium,
                                  &AppColors::textPrimary, &kit.window);
    kit.show();
    const QSize before = label->sizeHint();
    kit.changeMedia([](MediaData& m) { m.textScale = 2.0; });
    EXPECT_GT(label->sizeHint().height(), before.height() * 3 / 2);
    EXPECT_GT(label->sizeHint().width(), before.width() * 3 / 2);
}

TEST(ElidedLabelTest, BlocksMadeAwayFromTheWindowTakeItsTextScaleOnceShownThere) {
    // A dialog's body is made, measured and only then put in the window.
    KitWindow kit;
    kit.changeMedia([](MediaData& m) { m.textScale = 2.0; });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* kitLabel = new ElidedLabel(QStringLiteral("Calls"), AppTheme::lightTheme().text.bodyMedium,
                                     &AppColors::textPrimary, body);
    auto* role =
        new RoleLabel(QStringLiteral("Calls"), &AppTextTheme::bodyMedium, &AppColors::textPrimary, body);
    auto* button = new QPushButton(QStringLiteral("Calls"), body);
    for (QWidget* w : std::initializer_list<QWidget*>{kitLabel, role, button}) {
        column->addWidget(w);
    }
    (void)body->sizeHint(); // polished here, away from the window
    const int kitBefore = kitLabel->sizeHint().height();
    const int roleBefore = QFontInfo(role->font()).pixelSize();
    const int buttonBefore = QFontInfo(button->font()).pixelSize();
    body->setParent(&kit.window);
    body->show();
    kit.show();
    EXPECT_GT(kitLabel->sizeHint().height(), kitBefore * 3 / 2);
    EXPECT_NEAR(QFontInfo(role->font()).pixelSize(), 2 * roleBefore, 1);
    EXPECT_NEAR(QFontInfo(button->font()).pixelSize(), 2 * buttonBefore, 1);
    // Back to scale 1: the plain button returns to its own font.
    kit.changeMedia([](MediaData& m) { m.textScale = 1.0; });
    EXPECT_EQ(QFontInfo(button->font()).pixelSize(), buttonBefore);
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetFont));
}

TEST(ElidedLabelTest, DrawsInItsRoleAndFollowsTheTheme) {
    KitWindow kit;
    auto* label = new ElidedLabel(QStringLiteral("\u2588\u2588\u2588\u2588"),
                                  AppTheme::lightTheme().text.titleLarge, &AppColors::tint, &kit.window);
    kit.show();
    EXPECT_EQ(label->currentColor(), AppColors::light().tint);
    AppTheme::apply(&kit.window, AppTheme::darkTheme());
    EXPECT_EQ(label->currentColor(), AppColors::dark().tint);
}

// An isolated number wraps whole, onto the next line, in either direction;
// isolated words still break at their spaces.
TEST(ElidedLabelTest, AnIsolatedNumberIsNeverBrokenAcrossLines) {
    const QFont font = AppTheme::lightTheme().text.bodyMedium.font();
    const QFontMetrics fm(font);
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    struct Case {
        QString text;
        QString isolated;
        bool whole;
    };
    const Case cases[] = {
        {QStringLiteral("From Clinic · ") + lri + QStringLiteral("+1 415-555-0100") + pdi,
         QStringLiteral("+1 415-555-0100"), true},
        {QStringLiteral("من Clinic · ") + lri + QStringLiteral("+44 20 7946 0958") + pdi,
         QStringLiteral("+44 20 7946 0958"), true},
        {QStringLiteral("Call ") + lri + QStringLiteral("Front desk team") + pdi,
         QStringLiteral("Front desk team"), false},
    };
    for (const Case& c : cases) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(c.text.toStdString());
            const qsizetype open = c.text.indexOf(lri);
            const qsizetype close = c.text.indexOf(pdi);
            // Room for the text up to the isolate's first space, and for the
            // isolated text alone on a line.
            const int width = std::max(fm.horizontalAdvance(c.text.left(c.text.indexOf(u' ', open))),
                                       fm.horizontalAdvance(c.isolated)) +
                              4;
            const std::vector<WrappedTextLine> lines = wrapTextLines(c.text, font, width, direction);
            ASSERT_GE(lines.size(), 2u);
            bool brokenInside = false;
            for (size_t i = 1; i < lines.size(); ++i)
                brokenInside = brokenInside || (lines[i].start > open + 1 && lines[i].start <= close);
            EXPECT_EQ(brokenInside, !c.whole);
        }
    }
}

// What a row's text paints in an Arabic layout, read from its pixels: an
// isolated number reads left to right where it stands, a Latin name keeps
// its place beside an Arabic duration, and a row that is too narrow cuts the
// name, never the time.
TEST(ElidedLabelTest, NumbersTimesAndLatinNamesArePaintedInTheirOwnDirection) {
    const QString lri(QChar(0x2066)), fsi(QChar(0x2068)), pdi(QChar(0x2069));
    const QString number = QStringLiteral("+1 (415) 555-0100");
    const QString clinic = lri + number + pdi + QStringLiteral(" · موظف الاستقبال");
    const QString services = fsi + QStringLiteral("Vaccination") + pdi + QStringLiteral(" · 15 د");
    const QString conversation = QStringLiteral("Charles Wheatstone · 6:36 م");
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        KitWindow kit(b, Qt::RightToLeft, 420);
        const AppTextStyle& style = AppTheme::lightTheme().text.bodyMedium;
        auto* column = new QVBoxLayout(&kit.window);
        auto* clinicLabel = new ElidedLabel(clinic, style, &AppColors::textPrimary);
        auto* servicesLabel = new ElidedLabel(services, style, &AppColors::textPrimary);
        auto* wide = new ElidedLabel(conversation, style, &AppColors::textPrimary);
        auto* narrow = new ElidedLabel(conversation, style, &AppColors::textPrimary);
        for (ElidedLabel* l : {clinicLabel, servicesLabel, wide, narrow}) {
            column->addWidget(l);
        }
        column->addStretch();
        const QFont font = scaledFont(style, 1.0);
        const QFontMetricsF fm(font);
        narrow->setMaximumWidth(static_cast<int>(fm.horizontalAdvance(conversation) * 0.7));
        kit.show();
        const QColor ground = kit.window.palette().color(QPalette::Window);
        const QColor pen = kit.colors().textPrimary;

        // The number reads "+1 (415) 555-0100" at the row's start (its right).
        const QImage clinicShot = kit.shot(clinicLabel);
        const int numberAt = findPaintedText(clinicShot, number, font, Qt::LeftToRight, ground, pen);
        ASSERT_GE(numberAt, 0) << "the isolated number is painted as it reads alone";
        EXPECT_GE(numberAt + fm.horizontalAdvance(number) + 3, inkColumns(clinicShot, ground).second)
            << "and stands first, at the right";

        // "Vaccination" at the right, its duration to its left.
        const QImage servicesShot = kit.shot(servicesLabel);
        const int nameAt =
            findPaintedText(servicesShot, QStringLiteral("Vaccination"), font, Qt::LeftToRight, ground, pen);
        ASSERT_GE(nameAt, 0);
        EXPECT_GE(nameAt + fm.horizontalAdvance(QStringLiteral("Vaccination")) + 3,
                  inkColumns(servicesShot, ground).second)
            << "nothing of the duration stands right of the name";

        // Narrow: the name gives way, the time stays whole at the row's end
        // (its left), painted as in the wide row.
        ASSERT_TRUE(narrow->isElided());
        const QImage wideShot = kit.shot(wide);
        const QImage narrowShot = kit.shot(narrow);
        const auto [wideLeft, wideRight] = inkColumns(wideShot, ground);
        const auto [narrowLeft, narrowRight] = inkColumns(narrowShot, ground);
        ASSERT_GE(wideLeft, 0);
        ASSERT_GE(narrowLeft, 0);
        EXPECT_LE(narrowRight, narrowShot.width() - 1);
        // The time and its separator, as wide as they are painted in the wide row.
        const int timeSpan = static_cast<int>(fm.horizontalAdvance(QStringLiteral(" · 6:36 م")));
        int differing = 0;
        for (int x = 0; x < timeSpan; ++x) {
            for (int y = 0; y < std::min(wideShot.height(), narrowShot.height()); ++y) {
                const bool a = colorDistance(wideShot.pixelColor(wideLeft + x, y), ground) > 200;
                const bool c = colorDistance(narrowShot.pixelColor(narrowLeft + x, y), ground) > 200;
                differing += a != c ? 1 : 0;
            }
        }
        EXPECT_LE(differing, 3) << "the time is painted whole";
        // The name is what was cut: the narrow row paints its start, "Charles".
        EXPECT_GE(findPaintedText(narrowShot, QStringLiteral("Charles"), font, Qt::LeftToRight, ground, pen),
                  0);
    }
}

// A title or line shortened to a narrow label: what is painted holds a
// number whole or none of it, never some of its digits, and a number at the
// end stays while the words before it give way. Words are cut right after
// the last characters that fit, inside a name where it must ("Ada Lovela…",
// not "Ada…").
TEST(ElidedLabelTest, ANumberIsPaintedWholeOrNotAtAllAndWordsAreCutAtTheLastCharactersThatFit) {
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    struct Case {
        const char* name;
        QString text;
        Qt::LayoutDirection direction;
        bool atEnd;
    };
    const Case cases[] = {
        {"at the end", QStringLiteral("Call to +1 415 555 0100"), Qt::LeftToRight, true},
        {"in the middle", QStringLiteral("Call +1 415 555 0100 about the lease renewal"), Qt::LeftToRight,
         false},
        {"a name", QStringLiteral("Ada Lovelace"), Qt::LeftToRight, false},
        {"a name and a role", QStringLiteral("Charles Wheatstone, front desk"), Qt::LeftToRight, false},
        {"Arabic, isolated",
         QStringLiteral("\u0627\u062a\u0635\u0627\u0644 \u0628\u0627\u0644\u0631\u0642\u0645 ") + lri +
             QStringLiteral("+1 415 555 0100") + pdi,
         Qt::RightToLeft, true},
        {"Arabic digits, not isolated",
         QStringLiteral("\u0627\u062a\u0635\u0627\u0644 \u0628\u0627\u0644\u0631\u0642\u0645 "
                        "\u0661 \u0664\u0661\u0665 \u0665\u0665\u0665 \u0660\u0661\u0660\u0660"),
         Qt::RightToLeft, true},
    };
    const QRegularExpression marks(QStringLiteral("[\\x{2066}-\\x{2069}]"));
    // Arabic-Indic digits are the same number's; a run painted right to left
    // reports its groups in the order they stand, so the digits are compared
    // as a set of them.
    const auto digitsOf = [](const QString& text) {
        std::string out;
        for (const QChar ch : text)
            if (ch.isDigit())
                out += char('0' + ch.digitValue());
        std::sort(out.begin(), out.end());
        return out;
    };
    const AppTextStyle& style = AppTheme::lightTheme().text.titleSmall;
    const QFontMetricsF fm(scaledFont(style, 1.0));
    const qreal numberWidth = fm.horizontalAdvance(QStringLiteral("\u2026 +1 415 555 0100"));
    int insideAWord = 0;
    for (const Case& c : cases) {
        const std::string digits = digitsOf(c.text);
        QString plain = c.text;
        plain.remove(marks);
        bool cut = false;
        for (const int width : {60, 90, 120, 150, 180, 210}) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << width << " px");
            KitWindow kit(Brightness::light, c.direction);
            auto* label = new ElidedLabel(c.text, style, &AppColors::textPrimary, &kit.window);
            label->setGeometry(0, 0, width, 24);
            kit.show();
            QString shown;
            for (const velquin::testing::PaintedRun& run : velquin::testing::paintedRuns(label))
                shown += run.text;
            shown.remove(marks);
            cut = cut || label->isElided();
            const std::string paintedDigits = digitsOf(shown);
            EXPECT_TRUE(paintedDigits.empty() || paintedDigits == digits)
                << "painted " << shown.toStdString();
            if (c.atEnd && width >= numberWidth + 4) {
                EXPECT_EQ(paintedDigits, digits) << "painted " << shown.toStdString();
            }
            // Left to right, the words before an ellipsis are the text's start,
            // and one more of its characters would not have fit; unless the cut
            // gave way to a number that follows them.
            const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
            if (c.direction != Qt::LeftToRight || ellipsis <= 0)
                continue;
            const QString kept = shown.left(ellipsis);
            ASSERT_TRUE(plain.startsWith(kept)) << "painted " << shown.toStdString();
            const QString next = plain.mid(kept.size()).trimmed();
            if (next.isEmpty() || next[0].isDigit() || next[0] == u'+' || next[0] == u'(')
                continue;
            const QString oneMore = kept + plain[kept.size()] + shown.mid(ellipsis);
            EXPECT_GT(fm.horizontalAdvance(oneMore), label->width())
                << "painted " << shown.toStdString() << ", " << oneMore.toStdString() << " fits";
            if (kept.back().isLetter() && plain[kept.size()].isLetter())
                ++insideAWord;
        }
        EXPECT_TRUE(cut) << c.name;
    }
    EXPECT_GT(insideAWord, 0) << "some widths cut inside a word";
}
