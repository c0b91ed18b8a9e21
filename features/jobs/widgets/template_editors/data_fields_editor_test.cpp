/*
 * Drives the data field editor and the constraints editor the way a form would: a window with
 * theme and localizations, an editor on it, and a callback that stores what the editor reports and
 * hands it straight back. The tests type, click and pick through the real widgets, then compare
 * the stored values with what the fields display, since the two may differ. EditorHost prepares
 * the window first; open() in the derived fixtures then makes the editor and places it. A separate
 * table test checks how a line of choices is split.
 */
#include "features/jobs/widgets/template_editors/data_fields_editor.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_slider.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/jobs/widgets/template_editors/constraints_editor.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin::jobs {
namespace {

// The fourth case splits at its commas into " a ", "", " b ", " a" and ""; trimming and dropping
// the two empties leaves a, b, a, in order and with the repeat.
TEST(DataFieldChoices, SplitTrimDropEmptiesKeepRepeats) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    for (const Case& c : std::vector<Case>{{"", {}},
                                           {" , ,", {}},
                                           {"yes, no", {"yes", "no"}},
                                           {" a ,, b , a,", {"a", "b", "a"}},
                                           {"one", {"one"}}}) {
        EXPECT_EQ(parseChoices(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

class EditorHost : public ::testing::Test {
protected:
    QWidget window;

    // Runs before a test body calls open(), so theme, localizations and layout are on the window
    // when an editor is constructed with it as parent.
    void SetUp() override {
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        new QVBoxLayout(&window);
        window.resize(480, 900);
    }
    void place(QWidget* w) {
        window.layout()->addWidget(w);
        window.show();
        // Runs the pending show and layout events before a test sends keys.
        QApplication::processEvents();
    }
};

class DataFieldsHostTest : public EditorHost {
protected:
    DataFieldsEditor* editor = nullptr;
    std::vector<JobDataField> list;

    void open(std::vector<JobDataField> initial) {
        list = std::move(initial);
        editor = new DataFieldsEditor(
            list,
            [this](std::vector<JobDataField> next) {
                list = next;
                // The pointer stays null until the constructor has returned, so a report made
                // during construction would be stored without calling into a half-built editor.
                if (editor)
                    editor->setItems(std::move(next));
            },
            {}, &window);
        place(editor);
    }
    DataFieldRow* row() { return editor->row(0); }
};

TEST_F(DataFieldsHostTest, HiddenChoicesSurviveATypeSwitch) {
    open({JobDataField{.key = QStringLiteral("slot"), .type = QStringLiteral("text")}});
    EXPECT_FALSE(row()->choicesField()->isVisibleTo(&window));
    row()->pickType(QStringLiteral("enum"));
    EXPECT_TRUE(row()->choicesField()->isVisibleTo(&window));
    EXPECT_EQ(list[0].enumValues, QStringList{}) << "the first report parses the (empty) choices";
    QTest::keyClick(row()->choicesField()->lineEdit(), Qt::Key_End);
    // Four pieces: the blank one goes and the second 9am stays. The keys arrive one at a time, so
    // the round trip through the host runs in the midst of the typing and must not disturb the
    // field.
    QTest::keyClicks(row()->choicesField()->lineEdit(), " 9am, ,10am , 9am");
    EXPECT_EQ(list[0].enumValues, (QStringList{"9am", "10am", "9am"}));
    row()->pickType(QStringLiteral("number"));
    // No value means that choices do not apply; an empty list, as after the first switch to enum,
    // means that none are entered yet.
    EXPECT_FALSE(list[0].enumValues) << "no choices for other types";
    EXPECT_FALSE(row()->choicesField()->isVisibleTo(&window));
    row()->pickType(QStringLiteral("enum"));
    EXPECT_EQ(list[0].enumValues, (QStringList{"9am", "10am", "9am"})) << "the typed choices come back";
}

TEST_F(DataFieldsHostTest, UnknownTypeAndHiddenPropertiesAreCarriedThroughEdits) {
    ExtractionHints hints{.synonyms = QStringList{QStringLiteral("ref")}};
    open({JobDataField{.key = QStringLiteral("code"),
                       .type = QStringLiteral("barcode"),
                       .askDirectly = true,
                       .extractionHints = hints},
          JobDataField{.key = QStringLiteral("plain")}});
    EXPECT_EQ(row()->typeField()->currentValue(), QStringLiteral("text")) << "shown as Text";
    // End puts the cursor behind the existing text, so the typed keys turn "code" into "code_no".
    QTest::keyClick(row()->keyField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(row()->keyField()->lineEdit(), "_no");
    EXPECT_EQ(list[0].key, QStringLiteral("code_no"));
    EXPECT_EQ(list[0].type, QStringLiteral("barcode")) << "kept until the user picks a type";
    EXPECT_TRUE(list[0].askDirectly);
    EXPECT_EQ(list[0].extractionHints, hints);
    // A second kind of edit: it must not write the displayed "text" over the stored "barcode"
    // either.
    row()->requiredRow()->tap();
    EXPECT_TRUE(list[0].required);
    EXPECT_EQ(list[0].type, QStringLiteral("barcode"));
    // Stored without a type: reported as "text" from its first change on.
    QTest::keyClick(editor->row(1)->keyField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->row(1)->keyField()->lineEdit(), "x");
    EXPECT_EQ(list[1].type, QStringLiteral("text"));
    // A new field: empty key, type "text"; leading spaces stay in the field only.
    editor->addButton()->click();
    // The whole dump is compared, so an unset property that slipped into the JSON would fail here.
    EXPECT_EQ(list[2].toJson().dump(), R"({"key":"","type":"text"})");
    QTest::keyClick(editor->row(2)->keyField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->row(2)->keyField()->lineEdit(), "  ref");
    EXPECT_EQ(list[2].key, QStringLiteral("ref"));
    EXPECT_EQ(editor->row(2)->keyField()->text(), QStringLiteral("  ref"));
}

class ConstraintsHostTest : public EditorHost {
protected:
    ConstraintsEditor* editor = nullptr;
    // Holds no value until the first report, so a test can tell silence from a report of default
    // constraints.
    std::optional<JobConstraints> reported;
    int reports = 0;

    void open(JobConstraints initial) {
        editor = new ConstraintsEditor(
            initial,
            [this](JobConstraints next) {
                ++reports;
                reported = next;
                if (editor)
                    editor->setConstraints(std::move(next));
            },
            &window);
        place(editor);
    }
};

TEST_F(ConstraintsHostTest, AStoredLongMaximumSurvivesTopicEditsUntilTheSliderMoves) {
    const VerificationConfig verify{.verifySpeakingTo = QStringLiteral("the patient")};
    // 9000 seconds is 2 hr 30 min, past the slider's end at 7200, so slider and text both show 2
    // hr.
    open({.maxDurationSeconds = 9000, .verificationRequired = verify});
    EXPECT_EQ(editor->slider()->value(), 7200);
    EXPECT_EQ(editor->durationText(), QStringLiteral("2 hr"));
    QTest::keyClick(editor->doNotShare()->entry()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->doNotShare()->entry()->lineEdit(), "  Prices ");
    QTest::keyClick(editor->doNotShare()->entry()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(reported);
    EXPECT_EQ(reported->doNotShare, QStringList{"Prices"});
    EXPECT_EQ(reported->maxDurationSeconds, 9000) << "only the display is clamped";
    EXPECT_EQ(reported->verificationRequired, verify);
    EXPECT_TRUE(editor->doNotShare()->entry()->text().isEmpty());

    editor->slider()->setFocus();
    // The step starts from the shown 7200 and not from the stored 9000: 7200 - 60 = 7140 seconds,
    // or 1 hr 59 min.
    QTest::keyClick(editor->slider(), Qt::Key_Left);
    EXPECT_EQ(reported->maxDurationSeconds, 7140) << "one step is a minute";
    EXPECT_EQ(editor->durationText(), QStringLiteral("1 hr 59 min"));
    editor->slider()->setValue(0);
    EXPECT_FALSE(reported->maxDurationSeconds) << "0 is no maximum";
    EXPECT_EQ(editor->durationText(), QStringLiteral("No limit"));
    EXPECT_EQ(reported->verificationRequired, verify);
}

TEST_F(ConstraintsHostTest, BlankTopicsAddNothingRepeatsStayAndRemovingClearsTheEntry) {
    open({});
    QTest::keyClick(editor->doNotDiscuss()->entry()->lineEdit(), Qt::Key_End);
    // Spaces trim to nothing. The report count is checked below because a report of an unchanged
    // list would also be wrong.
    QTest::keyClicks(editor->doNotDiscuss()->entry()->lineEdit(), "   ");
    editor->doNotDiscuss()->addButton()->click();
    EXPECT_EQ(reports, 0);
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(editor->doNotDiscuss()->entry()->lineEdit(), Qt::Key_End);
        QTest::keyClicks(editor->doNotDiscuss()->entry()->lineEdit(), "Fees");
        editor->doNotDiscuss()->addButton()->click();
    }
    EXPECT_EQ(reported->doNotDiscuss, (QStringList{"Fees", "Fees"}));
    EXPECT_EQ(editor->doNotDiscuss()->chips().size(), 2u);
    QTest::keyClick(editor->doNotDiscuss()->entry()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->doNotDiscuss()->entry()->lineEdit(), "half");
    // Removing a topic also drops what is half typed in the entry, so "half" is neither added nor
    // left standing.
    editor->doNotDiscuss()->removeAt(0);
    EXPECT_EQ(reported->doNotDiscuss, QStringList{"Fees"});
    EXPECT_TRUE(editor->doNotDiscuss()->entry()->text().isEmpty());
    editor->doNotDiscuss()->removeAt(0);
    EXPECT_FALSE(reported->doNotDiscuss) << "an empty list is left out";
    EXPECT_EQ(reported->toJson().dump(), "{}");
}

} // namespace
} // namespace velquin::jobs
