/*
 * Tests the splitting of objectives as a plain function, then the real widget in a shown window.
 * The function test compares whole run lists from a table of cases. The widget tests run once per
 * layout direction on a fixture whose edits and tokens members record the callbacks, and they
 * check geometry, input and the reuse of chips after new params.
 */
#include "features/jobs/job_goal_brief.h"

#include "core/theme/app_theme.h"
#include "core/widgets/interactive_surface.h"
#include "features/auth/auth_action_button.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace velquin::jobs {
namespace {

// Gives one key a proper label and upper-cases the rest, so "store" becomes "STORE" and a label
// can't be mistaken for its key.
QString labelOf(const QString& key) {
    return key == QLatin1String("first_name") ? QStringLiteral("First name") : key.toUpper();
}

TEST(JobGoalBriefRuns, TokensBecomeChipsAndTheRestStaysVerbatim) {
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    // One filled value and one empty one; "city" in the cases below is absent altogether.
    const QMap<QString, QString> values{{QStringLiteral("first_name"), QStringLiteral("Ana")},
                                        {QStringLiteral("store"), QString()}};
    struct Case {
        const char* objective;
        std::vector<GoalBriefRun> runs;
    };
    // Built through the same localization call as the code, so this table doesn't depend on the
    // wording.
    const QString fill = t.jobsCreateJobFillDynamicInfo(QStringLiteral("STORE"));
    const std::vector<Case> cases = {
        {"Confirm the delivery window", {{QStringLiteral("Confirm the delivery window")}}},
        {"", {}},
        {"Call {{first_name}} today",
         {{QStringLiteral("Call ")},
          {QStringLiteral("Ana"), QStringLiteral("first_name"), false, QStringLiteral("First name")},
          {QStringLiteral(" today")}}},
        // Side by side: two adjacent chips, nothing between them.
        {"{{first_name}}{{store}}",
         {{QStringLiteral("Ana"), QStringLiteral("first_name"), false, QStringLiteral("First name")},
          {QStringLiteral("STORE"), QStringLiteral("store"), true, fill}}},
        // An empty value and an absent one both count as missing.
        {"at {{store}} / {{city}}",
         {{QStringLiteral("at ")},
          {QStringLiteral("STORE"), QStringLiteral("store"), true, fill},
          {QStringLiteral(" / ")},
          {QStringLiteral("CITY"), QStringLiteral("city"), true,
           t.jobsCreateJobFillDynamicInfo(QStringLiteral("CITY"))}}},
        // Not a token: spaces, a dash or single braces stay as written.
        {"{{ first_name }} {{a-b}} {x}", {{QStringLiteral("{{ first_name }} {{a-b}} {x}")}}},
    };
    // Streaming the objective names the failing row, since all the cases share one expectation.
    for (const Case& c : cases)
        EXPECT_EQ(goalBriefRuns(t, QString::fromUtf8(c.objective), values, labelOf), c.runs) << c.objective;
}

class JobGoalBriefTest : public ::testing::TestWithParam<Qt::LayoutDirection> {
protected:
    QWidget window;
    JobGoalBrief* brief = nullptr;
    int edits = 0;
    QStringList tokens;

    void SetUp() override {
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        // Set before the brief joins the window, which passes its direction on to its children.
        window.setLayoutDirection(GetParam());
        auto* l = new QVBoxLayout(&window);
        brief =
            new JobGoalBrief({.objective = QStringLiteral("{{first_name}} should confirm the delivery "
                                                          "window at {{store}} before the end of the week"),
                              .values = {{QStringLiteral("first_name"), QStringLiteral("Ana")}},
                              .labelFor = labelOf,
                              .onEdit = [this] { ++edits; },
                              .onEditToken = [this](const QString& key) { tokens << key; }});
        l->addWidget(brief);
        l->addStretch();
        // The narrow width makes the objective wrap, which puts the second chip on a later line.
        window.resize(300, 400);
        window.show();
        // The geometry checks need a window that is on screen and laid out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

// Only first_name has a value, so the first chip shows "Ana" and the second shows the label
// "STORE".
TEST_P(JobGoalBriefTest, ChipsSitInTheTextAndOpenTheirKeys) {
    const QList<InteractiveSurface*> chips = brief->chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(brief->plainText(), QStringLiteral("Ana should confirm the delivery window at STORE before "
                                                 "the end of the week"));
    // Chip coordinates are relative to the text widget, so the edges are compared with its size
    // and not with the window's.
    QWidget* text = chips[0]->parentWidget();
    const bool rtl = GetParam() == Qt::RightToLeft;
    // The first chip starts the first line at the start edge; the second is on a later line.
    EXPECT_LE(chips[0]->y(), 6);
    // QRect::right() is x + width - 1, so a flush chip ends at width - 1. The limit of width - 3
    // allows two pixels of slack, the same as x <= 2 on the left.
    if (rtl)
        EXPECT_GE(chips[0]->geometry().right(), text->width() - 3);
    else
        EXPECT_LE(chips[0]->x(), 2);
    EXPECT_GT(chips[1]->y(), chips[0]->geometry().bottom());
    EXPECT_LE(chips[1]->geometry().bottom(), text->height());
    EXPECT_GE(text->height(), 3 * chips[0]->height()) << "the text wraps at 300 px";
    EXPECT_EQ(chips[1]->toolTip(), QStringLiteral("Enter a value for “STORE”"));
    EXPECT_EQ(chips[0]->toolTip(), QStringLiteral("First name"));

    // One chip is pressed with the mouse and the other with the keyboard. The second chip goes
    // first, so the recorded order also shows that each press reports its own key.
    QTest::mouseClick(chips[1], Qt::LeftButton, {}, chips[1]->rect().center());
    chips[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chips[0], Qt::Key_Space);
    EXPECT_EQ(tokens, (QStringList{QStringLiteral("store"), QStringLiteral("first_name")}));
    brief->editButton()->click();
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(brief->editButton()->label(), QStringLiteral("Edit"));
}

// Goes from two chips to one, so setRuns has to drop the surplus chip. The value is now an empty
// string, so the kept chip changes from "Ana" to its label.
TEST_P(JobGoalBriefTest, NewValuesKeepTheChipsAndChangeTheirText) {
    brief->setParams({.objective = QStringLiteral("Call {{first_name}}"),
                      .values = {{QStringLiteral("first_name"), QString()}},
                      .labelFor = labelOf});
    // Lets pending layout events run before the checks.
    QApplication::processEvents();
    ASSERT_EQ(brief->chips().size(), 1);
    EXPECT_EQ(brief->plainText(), QStringLiteral("Call First name"));
    // Guards against hiding the kept chip along with the surplus one.
    EXPECT_TRUE(brief->chips()[0]->isVisible());
}

// Two directions for two parameterized tests make four runs.
INSTANTIATE_TEST_SUITE_P(Directions, JobGoalBriefTest, ::testing::Values(Qt::LeftToRight, Qt::RightToLeft));

} // namespace
} // namespace velquin::jobs
