/*
 * Checks the alignment rules on bare widgets first, then real labels in a right-to-left window.
 * The fixture's window has a layout that the labels are added to, and events are processed before
 * results are read so that layout and direction changes have taken effect. The number test is
 * shared by the whole process, so the fixture clears it after each test.
 */
#include "core/widgets/phone_number_text.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// Spelt out again because the constants in the implementation are private to it.
const QChar kLri(0x2066);
const QChar kPdi(0x2069);

TEST(PhoneNumberTextRules, LeftToRightAlignmentInEachDirection) {
    QWidget ltr;
    QWidget rtl;
    rtl.setLayoutDirection(Qt::RightToLeft);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignAbsolute;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
    // Start and end are tried in both directions because they swap. The fixed ones are tried under
    // right-to-left, where a wrong mirroring would show. A null context counts as left to right.
    const struct {
        QWidget* context;
        TextAlign align;
        Qt::Alignment expected;
    } rows[] = {
        {&ltr, TextAlign::start, left},
        {&rtl, TextAlign::start, right},
        {&ltr, TextAlign::end, right},
        {&rtl, TextAlign::end, left},
        {&rtl, TextAlign::left, left},
        {&rtl, TextAlign::right, right},
        {&rtl, TextAlign::center, Qt::AlignHCenter},
        {&rtl, TextAlign::justify, Qt::AlignJustify},
        {nullptr, TextAlign::start, left},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ltrTextAlign(row.context, row.align), row.expected)
            << static_cast<int>(row.align) << (row.context == &rtl ? " rtl" : " ltr");
    }
}

class PhoneNumberTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 100);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        // Under right-to-left the start side is the right, so a number that merely fell back to
        // the left would fail the test.
        window.setLayoutDirection(Qt::RightToLeft);
        new QHBoxLayout(&window);
    }
    void TearDown() override { NameOrNumberText::setNumberTest({}); }
    QWidget window;
};

TEST_F(PhoneNumberTextTest, NumbersStayLeftToRightAndElideInRightToLeftText) {
    auto* number = new PhoneNumberText(QStringLiteral("+1 415 555 0134"));
    window.layout()->addWidget(number);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(number->text().startsWith(kLri) && number->text().endsWith(kPdi));
    // textAlignment() also carries AlignAbsolute for a number. The mask keeps the horizontal bits
    // alone, and the absolute flag is checked by itself afterwards.
    EXPECT_EQ(number->textAlignment() &
                  (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify),
              Qt::AlignRight);
    EXPECT_TRUE(number->textAlignment() & Qt::AlignAbsolute);

    // 16 characters and 200 more make 216, far too many for one line in a window 300 pixels wide.
    const QString longNumber = QStringLiteral("+1 415 555 0134 ") + QString(200, QLatin1Char('9'));
    number->setFullText(longNumber);
    QApplication::processEvents();
    EXPECT_TRUE(number->isElided()) << "an over-long number ends in an ellipsis";
    EXPECT_LE(number->width(), window.width());
    EXPECT_EQ(number->accessibleName(), longNumber) << "accessibility reads the whole number";

    // The surrounding direction turning back to left to right moves the number to the left.
    window.setLayoutDirection(Qt::LeftToRight);
    QApplication::processEvents();
    EXPECT_EQ(number->textAlignment() &
                  (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify),
              Qt::AlignLeft);

    // No isolates may remain around an empty number, or text() would be two characters long.
    number->setFullText(QString());
    QApplication::processEvents();
    EXPECT_TRUE(number->text().isEmpty());
}

TEST_F(PhoneNumberTextTest, NameOrNumberIsolatesOnlyNumbers) {
    // A simple rule, a leading plus, makes the expected results independent of the built-in test.
    // The isEmpty() check must come first, as front() needs a character to return. It is installed
    // before the labels are built because their constructor asks it.
    NameOrNumberText::setNumberTest(
        [](const QString& t) { return !t.isEmpty() && t.front() == QLatin1Char('+'); });
    const struct {
        const char* text;
        bool isolated;
    } rows[] = {
        {"+44 20 7946 0958", true},
        {"محمد علي", false},
        {"Ana", false},
        {"", false},
    };
    for (const auto& row : rows) {
        auto* text = new NameOrNumberText(QString::fromUtf8(row.text));
        window.layout()->addWidget(text);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(text->isNumber(), row.isolated) << row.text;
        EXPECT_EQ(text->text().startsWith(kLri), row.isolated) << row.text;
        // Numbers are left out here: in this right-to-left window they are aligned absolutely to
        // the right, not leading.
        if (!row.isolated) {
            EXPECT_EQ(text->textAlignment() &
                          (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify),
                      Qt::AlignLeading)
                << row.text;
        }
        // Deleting the label also takes it out of the layout, so the next row is laid out alone.
        delete text;
    }
}

} // namespace
