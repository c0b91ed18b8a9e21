/*
 * Runs the search bar in a real window against a notifier that records each call and answers at
 * once. An action called by the bar logs itself, changes the held state and publishes it back
 * through setState before returning, so the tests can check both the order of calls and the
 * controls that result. A test fills search.state first and then builds the bar, which takes its
 * own copy of that state.
 */
#include "core/widgets/search_bar_widget.h"

#include "core/widgets/text_action.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// The search notifier as the bar sees it, recording every call.
struct FakeSearch {
    SearchBarState state;
    std::vector<std::string> calls;
    SearchBarWidget* bar = nullptr;

    // Does nothing without a bar: before one is assigned, and after a screen has deleted it and
    // reset the pointer. The state change itself is kept either way.
    void publish() {
        if (bar) {
            bar->setState(state);
        }
    }
    // The callbacks capture this object, so it must stay in place and outlive the bar that holds
    // them.
    SearchBarActions actions() {
        return {
            [this](const QString& q) {
                calls.push_back("query:" + q.toStdString());
                state.fullTextQuery = q;
                publish();
            },
            [this] {
                calls.push_back("clear");
                // Resets expanded along with the rest: {"ab", 2, true} becomes {"", 0, false}. The
                // bar therefore has to ask for its expanded flag again after a clear.
                state = SearchBarState{};
                publish();
            },
            [this](bool expanded) {
                calls.push_back(expanded ? "expanded:true" : "expanded:false");
                state.expanded = expanded;
                publish();
            },
        };
    }
};

class SearchBarTest : public ::testing::Test {
protected:
    // Theme, metrics and language are in place on the window before a bar joins it, so the bar
    // finds them when it gets its parent.
    void SetUp() override {
        window.resize(600, 80);
        AppTheme::apply(&window, AppTheme::darkTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        new QVBoxLayout(&window);
    }
    // The bar is built without a parent and then placed by the layout, which makes the window its
    // owner. The window is shown and activated because isVisible and hasFocus stay false
    // otherwise.
    SearchBarWidget* makeBar(SearchType type = SearchType::actions) {
        search.bar = new SearchBarWidget(type, search.state, search.actions(),
                                         [this] { search.calls.push_back("onClose"); });
        window.layout()->addWidget(search.bar);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        return search.bar;
    }
    QWidget* part(const char* name) { return search.bar->findChild<QWidget*>(QString::fromLatin1(name)); }
    // Declared before the window, so it is destroyed after it: the bar dies with the window while
    // the notifier its callbacks point to still exists.
    FakeSearch search;
    QWidget window;
};

TEST_F(SearchBarTest, StartsWithTheHeldQueryAndTheHintOfItsSearch) {
    search.state = {QStringLiteral("invoice"), 0, true};
    SearchBarWidget* bar = makeBar(SearchType::conversations);
    EXPECT_EQ(bar->field()->text(), QStringLiteral("invoice"));
    EXPECT_EQ(bar->field()->placeholderText(), QStringLiteral("Search conversations"));
    // Holds because the constructor fills the field before it connects textChanged.
    EXPECT_TRUE(search.calls.empty()) << "prefilling is not typing";
    EXPECT_EQ(searchTypeName(SearchType::actions), QStringLiteral("SearchType.actions"));
}

TEST_F(SearchBarTest, PillAndClearFollowTheQueryAndFilters) {
    const struct {
        const char* query;
        int filters;
        bool pill;
        bool clear;
    } rows[] = {
        {"", 0, false, false},
        {"", 2, true, true},
        {"abc", 0, false, true},
        {"abc", 1, true, true},
    };
    SearchBarWidget* bar = makeBar();
    for (const auto& row : rows) {
        // Handed straight to the bar, past the notifier, so one bar walks through the rows and the
        // field stays empty throughout. This shows that the clear control goes by the state's
        // query.
        bar->setState({QString::fromLatin1(row.query), row.filters, true});
        EXPECT_EQ(part("search.filterCount")->isVisible(), row.pill) << row.query << row.filters;
        EXPECT_EQ(part("search.clear")->isVisible(), row.clear) << row.query << row.filters;
        if (row.pill) {
            EXPECT_EQ(static_cast<QLabel*>(part("search.filterCount"))->text(), QString::number(row.filters));
        }
    }
}

TEST_F(SearchBarTest, EveryKeystrokeReachesTheStateAndClearKeepsTheBarOpen) {
    search.state = {QString(), 2, true};
    SearchBarWidget* bar = makeBar();
    QTest::keyClicks(bar->field(), QStringLiteral("ab"));
    // Each key reports the whole text so far, not the single letter.
    EXPECT_EQ(search.calls, (std::vector<std::string>{"query:a", "query:ab"}));

    search.calls.clear();
    static_cast<TextAction*>(part("search.clear"))->click();
    // From {"ab", 2, true}, emptying the field reports "query:", the clear resets everything
    // including expanded, and the last call restores the true read before that reset.
    EXPECT_EQ(search.calls, (std::vector<std::string>{"query:", "clear", "expanded:true"}));
    EXPECT_TRUE(bar->field()->text().isEmpty());
    EXPECT_EQ(search.state.activeFilterCount, 0);
    EXPECT_TRUE(search.state.expanded);
    EXPECT_FALSE(part("search.clear")->isVisible());
}

TEST_F(SearchBarTest, CloseCollapsesThenRunsOnCloseAndDropsTheFocus) {
    search.state = {QStringLiteral("q"), 1, true};
    SearchBarWidget* bar = makeBar();
    bar->field()->setFocus();
    auto* close = static_cast<QToolButton*>(part("search.close"));
    ASSERT_NE(close, nullptr);
    EXPECT_GE(close->width(), 48);
    EXPECT_GE(close->height(), 48);
    close->click();
    // The owner hears of the collapse before onClose runs, so a screen's handler already finds
    // expanded false.
    EXPECT_EQ(search.calls, (std::vector<std::string>{"expanded:false", "onClose"}));
    EXPECT_EQ(search.state.fullTextQuery, QStringLiteral("q")) << "the bar's close keeps the query";
    // This onClose leaves the bar alive, so close goes on to its last step and drops the focus.
    EXPECT_FALSE(bar->field()->hasFocus());

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(close);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Button);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Close"));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
}

TEST_F(SearchBarTest, AScreenMayRemoveTheBarFromOnClose) {
    search.state = {QString(), 0, true};
    search.bar = new SearchBarWidget(SearchType::actions, search.state, search.actions(), [this] {
        // Deletes the bar from within its own close. The next statement still reads the captured
        // pointer, which works because close runs a copy of this callback and not the member
        // destroyed here.
        delete search.bar;
        search.bar = nullptr;
    });
    window.layout()->addWidget(search.bar);
    window.show();
    QApplication::processEvents();
    search.bar->close();
    EXPECT_EQ(search.bar, nullptr);
}

TEST_F(SearchBarTest, APressOnTheBarFocusesTheField) {
    SearchBarWidget* bar = makeBar();
    // The first show has already focused the field, so without this the final check would pass
    // whatever the click did.
    bar->field()->clearFocus();
    QApplication::processEvents();
    // Sent to the bar itself, not to a child under the point, so its mousePressEvent has to pass
    // the focus on.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(6, bar->height() / 2));
    EXPECT_TRUE(bar->field()->hasFocus());
}

} // namespace
