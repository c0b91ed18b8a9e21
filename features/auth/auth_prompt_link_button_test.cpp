/*
 * Paints the prompt and link button in both reading directions and both brightnesses, then finds
 * the two runs in the picture by their colours. The column ranges found this way show the order of
 * the runs and whether they are centred as a pair.
 */
#include "features/auth/auth_prompt_link_button.h"

#include "core/widgets/kit_test_support.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using kit_testing::colorDistance;
using kit_testing::KitWindow;

// Where the prompt's colour and the link's colour were drawn, left to right.
struct Runs {
    // The starting values mean "not found": any real column is below 1 << 20 and above -1, so the
    // first match replaces both ends.
    int promptLeft = 1 << 20, promptRight = -1;
    int linkLeft = 1 << 20, linkRight = -1;
};

Runs runsIn(const QImage& image, const AppColors& c) {
    // The prompt's role may be translucent: as it shows over the page.
    const QColor prompt = kit_testing::over(c.textSecondary, c.background);
    Runs r;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor p = image.pixelColor(x, y);
            // A pixel counts for a run when its colour is within 40 of that run's. Blended pixels
            // at letter edges may match neither, so a range can end slightly inside the drawn
            // text.
            if (colorDistance(p, c.accent) < 40) {
                r.linkLeft = std::min(r.linkLeft, x);
                r.linkRight = std::max(r.linkRight, x);
            } else if (colorDistance(p, prompt) < 40) {
                r.promptLeft = std::min(r.promptLeft, x);
                r.promptRight = std::max(r.promptRight, x);
            }
        }
    }
    return r;
}

TEST(AuthPromptLinkButtonTest, ThePromptThenTheLinkInReadingOrderCentredInOneButton) {
    for (const auto direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const auto brightness : {Brightness::light, Brightness::dark}) {
            KitWindow ui{brightness, direction, 420};
            auto* layout = new QVBoxLayout(&ui.window);
            auto* button = new AuthPromptLinkButton(QStringLiteral("auth.login.signup"));
            layout->addWidget(button, 0, Qt::AlignHCenter);
            // Arabic reads from the right: its own texts, as the catalogue has them.
            const bool rtl = direction == Qt::RightToLeft;
            // The prompt carries its own trailing space, because the button joins the two texts
            // without adding one.
            const QString prompt =
                rtl ? QStringLiteral(
                          "\u0644\u064A\u0633 \u0644\u062F\u064A\u0643 \u062D\u0633\u0627\u0628\u061F ")
                    : QStringLiteral("Don\u2019t have an account? ");
            const QString link =
                rtl ? QStringLiteral("\u0625\u0646\u0634\u0627\u0621 \u062D\u0633\u0627\u0628")
                    : QStringLiteral("Sign up");
            button->setTexts(prompt, link);
            ui.show();
            const char* name =
                direction == Qt::RightToLeft
                    ? (brightness == Brightness::dark ? "right to left, dark" : "right to left")
                    : (brightness == Brightness::dark ? "left to right, dark" : "left to right");
            EXPECT_EQ(button->accessibleName(), prompt + link) << name;
            EXPECT_GE(button->height(), 48) << name;
            EXPECT_TRUE(button->findChildren<QWidget*>().isEmpty())
                << "drawn by the button, fading with its page";

            const Runs r = runsIn(ui.shot(button), ui.colors());
            // A right end still at -1 means the colour was never drawn; the comparisons below
            // would then work on starting values.
            ASSERT_GE(r.linkRight, 0) << name;
            ASSERT_GE(r.promptRight, 0) << name;
            if (direction == Qt::RightToLeft) {
                EXPECT_GT(r.promptLeft, r.linkRight) << name << ": the prompt is read first, from the right";
            } else {
                EXPECT_LT(r.promptRight, r.linkLeft) << name;
            }
            const int left = std::min(r.promptLeft, r.linkLeft);
            // Counts the empty columns after the last drawn one: with a width of 200 and a last
            // column of 179, 200 - 1 - 179 = 20. This needs one picture column per unit of button
            // width.
            const int right = button->width() - 1 - std::max(r.promptRight, r.linkRight);
            // The few pixels of tolerance cover the space beside the outer letters and their
            // blended edges.
            EXPECT_LE(std::abs(left - right), 4) << name << ": " << left << " and " << right;
        }
    }
}

} // namespace
} // namespace velquin
