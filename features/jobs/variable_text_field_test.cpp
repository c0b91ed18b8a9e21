/*
 * Checks the token helpers as plain functions and the field through key and focus events in a
 * shown window, plus the rule for new keys and the widget that edits dynamic info. The field tests
 * need an active window, because popup and chips depend on the editor having the focus. Focus
 * changes are followed by processEvents, since the field refreshes through queued calls. Results
 * are read from the controller, the reported texts and the field's getters.
 */
#include "features/jobs/variable_text_field.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_text_field.h"
#include "features/jobs/dynamic_info_editor.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

namespace velquin::jobs {
namespace {

TEST(VariableTokens, FilterOpenTokenAndAccept) {
    const QStringList keys{QStringLiteral("city"), QStringLiteral("first_name"), QStringLiteral("profile"),
                           QStringLiteral("Fix")};
    EXPECT_EQ(filteredVariableKeys(keys, QString()), keys);
    // first_name and Fix start with the query while profile only contains it, so profile moves
    // behind Fix although the list has it first.
    EXPECT_EQ(filteredVariableKeys(keys, QStringLiteral("fi")),
              (QStringList{QStringLiteral("first_name"), QStringLiteral("Fix"), QStringLiteral("profile")}));
    EXPECT_TRUE(filteredVariableKeys(keys, QStringLiteral("zz")).isEmpty());

    EXPECT_EQ(openTokenBefore(QStringLiteral("Hello {{")), (std::pair{6, QString()}));
    // The closed token at index 0 is passed over; the open one starts at 6, after five characters
    // and a space.
    EXPECT_EQ(openTokenBefore(QStringLiteral("{{a}} {{na")), (std::pair{6, QStringLiteral("na")}));
    EXPECT_FALSE(openTokenBefore(QStringLiteral("{{na}}")));
    // A space is not a key character, so this no longer counts as an open token.
    EXPECT_FALSE(openTokenBefore(QStringLiteral("{{first name")));

    // start is the index of the first brace, cursor the caret before accepting, and position where
    // it has to be afterwards.
    struct Case {
        const char* text;
        int start;
        int cursor;
        const char* result;
        int position;
    };
    // In the first row both braces after the cursor are absorbed; in the second a third one stays.
    // In the third nothing follows the cursor, and 3 + 8 = 11. In the last the cursor stands
    // before a space, so the text behind it is kept whole.
    for (const Case& c : std::vector<Case>{{"{{na}}", 0, 4, "{{name}}", 8},
                                           {"{{na}}}", 0, 4, "{{name}}}", 8},
                                           {"Hi {{", 3, 5, "Hi {{name}}", 11},
                                           {"{{n rest", 0, 3, "{{name}} rest", 8}}) {
        const auto [text, position] =
            acceptVariable(QString::fromLatin1(c.text), c.start, c.cursor, QStringLiteral("name"));
        EXPECT_EQ(text, QString::fromLatin1(c.result)) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
}

TEST(DynamicInfoKeys, NewKeyRule) {
    const QSet<QString> taken{QStringLiteral("city"), QStringLiteral("first_name")};
    struct Case {
        const char* text;
        NewKeyVerdict verdict;
        const char* key;
    };
    // The text is trimmed and a run of spaces and hyphens becomes one underscore before the key is
    // compared with those taken, so first name is refused as first_name. The comparison is
    // case-sensitive, which lets City pass beside city. The dot and the accented letter are
    // refused.
    for (const Case& c : std::vector<Case>{{"  ", NewKeyVerdict::empty, ""},
                                           {"  store  hours ", NewKeyVerdict::accepted, "store_hours"},
                                           {"due - date", NewKeyVerdict::accepted, "due_date"},
                                           {"a.b", NewKeyVerdict::refused, "a.b"},
                                           {"café", NewKeyVerdict::refused, "café"},
                                           {"city", NewKeyVerdict::refused, "city"},
                                           {"first name", NewKeyVerdict::refused, "first_name"},
                                           {"City", NewKeyVerdict::accepted, "City"}}) {
        const auto [verdict, key] = newVariableKey(QString::fromUtf8(c.text), taken);
        EXPECT_EQ(verdict, c.verdict) << c.text;
        // With an empty verdict there is no key to speak of, so the returned one is not compared.
        if (verdict != NewKeyVerdict::empty) {
            EXPECT_EQ(key, QString::fromUtf8(c.key)) << c.text;
        }
    }
}

// The window owns field and other through its layout, so the fixture deletes neither. The
// controller belongs to the fixture, in the part of the host.
class VariableFieldTest : public ::testing::Test {
protected:
    QWidget window;
    AppTextController text;
    QStringList reported;
    VariableTextField* field = nullptr;
    QLineEdit* other = nullptr;

    void SetUp() override {
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* l = new QVBoxLayout(&window);
        field =
            new VariableTextField({.controller = &text,
                                   .variables = {QStringLiteral("first_name"), QStringLiteral("city")},
                                   .previewValues = {{QStringLiteral("first_name"), QStringLiteral("Ana")}},
                                   .label = QStringLiteral("Objective"),
                                   .onChanged = [this](const QString& t) { reported << t; }});
        l->addWidget(field);
        other = new QLineEdit;
        l->addWidget(other);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // hasFocus() is true only in the active window, so without this wait popup and chips might
        // not show at all.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->editor()->setFocus();
        // Runs the refresh queued by FocusIn, after which the chip row shows.
        QApplication::processEvents();
    }
    // keyClicks sends key events for each character, so every letter passes the event filter and
    // updates the controller as typing does.
    void type(const QString& s) { QTest::keyClicks(field->editor(), s); }
};

TEST_F(VariableFieldTest, PopupFollowsKeys) {
    type(QStringLiteral("Hi {{"));
    ASSERT_TRUE(field->popupShown());
    // The query is still empty, so both keys are offered in list order.
    EXPECT_EQ(field->popupKeys(), (QStringList{QStringLiteral("first_name"), QStringLiteral("city")}));
    // With two rows, Up from row 0 gives (0 + 2 - 1) % 2 = 1.
    QTest::keyClick(field->editor(), Qt::Key_Up);
    EXPECT_EQ(field->highlightIndex(), 1) << "up from the first row wraps";
    QTest::keyClick(field->editor(), Qt::Key_Down);
    EXPECT_EQ(field->highlightIndex(), 0);
    type(QStringLiteral("zz"));
    EXPECT_FALSE(field->popupShown());
    // The first Backspace leaves the query z, still without a match; the second empties it and the
    // full list comes back.
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    type(QStringLiteral("ci"));
    EXPECT_EQ(field->popupKeys(), QStringList{QStringLiteral("city")});
    QTest::keyClick(field->editor(), Qt::Key_Escape);
    EXPECT_FALSE(field->popupShown());
    EXPECT_EQ(text.text(), QStringLiteral("Hi {{ci")) << "Escape leaves the open token";
    // The token was left open, so this letter makes the query cit and the popup shows again.
    type(QStringLiteral("t"));
    ASSERT_TRUE(field->popupShown());
    QTest::keyClick(field->editor(), Qt::Key_Tab);
    EXPECT_EQ(text.text(), QStringLiteral("Hi {{city}}"));
    EXPECT_EQ(reported.back(), text.text());
    EXPECT_TRUE(field->editor()->hasFocus()) << "Tab accepted instead of moving on";
    EXPECT_FALSE(field->popupShown());
}

TEST_F(VariableFieldTest, KeypadEnterDoesNotAcceptAndTextStaysOneLine) {
    type(QStringLiteral("{{"));
    // Keypad Enter neither accepts nor breaks the line, and the popup stays open for the Return
    // that follows.
    QTest::keyClick(field->editor(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(text.text(), QStringLiteral("{{"));
    // Return takes the highlighted row, which is the first one after a new query.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(text.text(), QStringLiteral("{{first_name}}"));
    // The popup is closed now, so this Return tests that the filter swallows the key instead of
    // letting a line break in.
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_FALSE(text.text().contains(QLatin1Char('\n')));
    EXPECT_TRUE(field->previewShown());
    EXPECT_EQ(field->previewText(), QStringLiteral("Ana"));
}

TEST_F(VariableFieldTest, HostUpdatesKeepTheCursorAndChipsInsert) {
    type(QStringLiteral("abc"));
    QTextCursor c = field->editor()->textCursor();
    c.setPosition(1);
    field->editor()->setTextCursor(c);
    // A reset of the document would put the cursor at 0; fromController returns early on equal
    // text and leaves it at 1.
    text.setText(QStringLiteral("abc"));
    EXPECT_EQ(field->editor()->textCursor().position(), 1) << "the same text from the host leaves the cursor";
    EXPECT_TRUE(field->chipsShown());
    // The token goes in at index 1 and the cursor ends up after its closing braces, so no token is
    // open and no popup comes.
    field->insertVariableAtCursor(QStringLiteral("city"));
    EXPECT_EQ(text.text(), QStringLiteral("a{{city}}bc"));
    EXPECT_FALSE(field->popupShown());
    text.setText(QStringLiteral("from outside"));
    EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("from outside"));
    other->setFocus();
    // The row is hidden by a queued refresh, so it would still show without this call.
    QApplication::processEvents();
    EXPECT_FALSE(field->chipsShown());
}

// Focus moving down a scroll view hands the chip row to the next field above
// itself; every other move shows it below.
TEST(VariableFieldChipsTest, FocusMovingDownAScrollViewShowsTheNextRowAbove) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::lightTheme());
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* outer = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    AppTextController a, b, c;
    const QStringList keys{QStringLiteral("first_name"), QStringLiteral("city")};
    auto* upper =
        new VariableTextField({.controller = &a, .variables = keys, .label = QStringLiteral("Goal")});
    auto* lower =
        new VariableTextField({.controller = &b, .variables = keys, .label = QStringLiteral("Notes")});
    column->addWidget(upper);
    column->addWidget(lower);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // Placed beside the scroll area, not in it, so nearestScrollArea finds none for this field.
    auto* outside =
        new VariableTextField({.controller = &c, .variables = keys, .label = QStringLiteral("Other")});
    outer->addWidget(outside);
    auto* plain = new QLineEdit;
    outer->addWidget(plain);
    window.resize(400, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Lets the queued refreshes run for both the field that loses the focus and the one that gains
    // it, with the layout work they bring about.
    const auto focus = [](QWidget* w) {
        w->setFocus();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    const auto chipsAboveEditor = [](VariableTextField* f) {
        QWidget* chips = f->findChild<QWidget*>(QStringLiteral("jobs.variable.chips"));
        // Both values are in the field's coordinates: the chip row is its direct child, and the
        // editor's corner is mapped to it.
        return chips->geometry().bottom() <= f->editor()->mapTo(f, QPoint(0, 0)).y();
    };

    // No field owns the row yet, so it goes below.
    focus(upper->editor());
    ASSERT_TRUE(upper->chipsShown());
    EXPECT_FALSE(upper->chipsAbove());

    // When this FocusIn arrives, upper still owns the row and lies higher in the same scroll area.
    focus(lower->editor());
    ASSERT_TRUE(lower->chipsShown());
    EXPECT_FALSE(upper->chipsShown()) << "one row at a time";
    EXPECT_TRUE(lower->chipsAbove()) << "down from the field above: the row is taken over";
    EXPECT_TRUE(chipsAboveEditor(lower));

    // The owner is now lower, whose y is greater, so the comparison of positions fails.
    focus(upper->editor());
    EXPECT_FALSE(upper->chipsAbove()) << "up: below the field";

    focus(outside->editor());
    EXPECT_FALSE(outside->chipsAbove()) << "another scroll area (none)";

    // The line edit has no chip row, so the refresh of outside clears the owner before lower gets
    // the focus.
    focus(plain);
    focus(lower->editor());
    EXPECT_FALSE(lower->chipsAbove()) << "no field showed its row when the focus came";
    EXPECT_FALSE(chipsAboveEditor(lower));
}

TEST(DynamicInfoEditorWidget, AddRefuseAndRemoveReport) {
    QWidget window;
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    QStringList keys;
    QMap<QString, QString> values;
    int reports = 0;
    // Keeps the last reported state and a count, so a refused key can be told from one that was
    // reported.
    const auto report = [&](const QStringList& k, const QMap<QString, QString>& v) {
        keys = k;
        values = v;
        ++reports;
    };
    auto* editor = new DynamicInfoEditor({.keys = {QStringLiteral("city")},
                                          .values = {{QStringLiteral("city"), QStringLiteral("Porto")}},
                                          .onChanged = report,
                                          .manageKeys = true,
                                          .reservedKeys = {QStringLiteral("first_name")}},
                                         &window);
    // The text becomes first_name, which is reserved though not among the keys, so it is refused
    // without a report.
    editor->addField()->controller()->setText(QStringLiteral("first name"));
    editor->commitNewKey();
    EXPECT_TRUE(editor->addInvalid());
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(editor->addField()->text(), QStringLiteral("first name")) << "a refused name stays";
    // This one is accepted as store_hours and put after city.
    editor->addField()->controller()->setText(QStringLiteral("store hours"));
    editor->commitNewKey();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("city"), QStringLiteral("store_hours")}));
    EXPECT_FALSE(values.contains(QStringLiteral("store_hours"))) << "a new key has no value yet";
    editor->fieldFor(QStringLiteral("store_hours"))->controller()->setText(QStringLiteral("   "));
    EXPECT_FALSE(values.contains(QStringLiteral("store_hours"))) << "blanks are no value";
    AppTextField* kept = editor->fieldFor(QStringLiteral("city"));
    // Sends the reported state back, as a host would. The same pointer afterwards shows that the
    // field was not replaced by a new one.
    editor->setParams({.keys = keys, .values = values, .onChanged = report, .manageKeys = true});
    EXPECT_EQ(editor->fieldFor(QStringLiteral("city")), kept) << "a host update keeps the field in use";
    // Removing a key takes its value out of the report as well.
    editor->removeKey(QStringLiteral("city"));
    EXPECT_EQ(keys, QStringList{QStringLiteral("store_hours")});
    EXPECT_FALSE(values.contains(QStringLiteral("city")));
}

} // namespace
} // namespace velquin::jobs
