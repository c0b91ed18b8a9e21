// The detail pane opened from a row of the list gives the keyboard back to
// that row when it closes holding it, in both forms with two panes, never to
// the control that follows the pane in the window (a floating button).
#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

TEST(MasterDetailFocusTest, ClosingThePaneGivesTheKeyboardBackToItsRow) {
    for (const int width : {1200, 600}) {
        SCOPED_TRACE(width);
        QWidget window;
        window.resize(1200, 800);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        QList<QPushButton*> row;
        for (int i = 0; i < 3; ++i) {
            row << new QPushButton(QStringLiteral("Item %1").arg(i));
            row.back()->setObjectName(QStringLiteral("row.%1").arg(i));
            rows->addWidget(row.back());
        }
        MasterDetailLayout* layout = nullptr;
        MasterDetailLayout::Options options;
        options.onCloseDetail = [&layout] { layout->setDetail(nullptr); };
        layout = new MasterDetailLayout(list, options, &window);
        layout->setGeometry(0, 0, width, 700);
        // The floating button stands after the pane in the window's chain.
        auto* fab = new QPushButton(QStringLiteral("+"), &window);
        fab->setGeometry(1100, 720, 56, 56);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        for (const bool byCloseButton : {true, false}) {
            SCOPED_TRACE(byCloseButton ? "its close button" : "saved");
            row[1]->setFocus(Qt::TabFocusReason);
            auto* detail = new QWidget;
            auto* field = new QPushButton(QStringLiteral("Save"), detail);
            (new QVBoxLayout(detail))->addWidget(field);
            layout->setDetail(detail);
            QApplication::processEvents();
            QWidget* inPane = byCloseButton ? layout->closeButton() : field;
            inPane->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), inPane);
            if (byCloseButton)
                QTest::keyClick(inPane, Qt::Key_Space);
            else
                layout->setDetail(nullptr);
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), row[1])
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                : std::string("nothing"));
        }
    }
}

// Opening and closing the pane changes the layout's form, which gives the
// panes other parents: the keyboard stays on the control that had it, in the
// list and in the pane, never passed on to the window's next control.
TEST(MasterDetailFocusTest, AChangeOfFormLeavesTheKeyboardWhereItIs) {
    QWidget window;
    window.resize(1200, 800);
    AppTheme::apply(&window, AppTheme::lightTheme());
    installWindowMetrics(&window);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    before->setGeometry(0, 720, 80, 40);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    QList<QPushButton*> row;
    for (int i = 0; i < 3; ++i) {
        row << new QPushButton(QStringLiteral("Item %1").arg(i));
        rows->addWidget(row.back());
    }
    MasterDetailLayout::Options options;
    options.masterOnly = true;
    auto* layout = new MasterDetailLayout(list, options, &window);
    layout->setGeometry(0, 0, 1200, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto focused = [] {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() + QLatin1Char(' ') + f->accessibleName() +
                       (qobject_cast<QPushButton*>(f) ? qobject_cast<QPushButton*>(f)->text() : QString())
                 : QStringLiteral("nothing");
    };

    row[1]->setFocus(Qt::TabFocusReason);
    layout->setMasterOnly(false);
    QApplication::processEvents();
    ASSERT_EQ(layout->form(), MasterDetailLayout::Form::sideBySide);
    EXPECT_EQ(QApplication::focusWidget(), row[1]) << focused().toStdString();

    auto* detail = new QWidget;
    auto* field = new QPushButton(QStringLiteral("Save"), detail);
    (new QVBoxLayout(detail))->addWidget(field);
    layout->setDetail(detail);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), row[1]) << focused().toStdString();

    // Narrower: the pane alone, the same field holding the keyboard.
    field->setFocus(Qt::TabFocusReason);
    layout->setGeometry(0, 0, 600, 700);
    QApplication::processEvents();
    ASSERT_EQ(layout->form(), MasterDetailLayout::Form::takingTurns);
    EXPECT_EQ(QApplication::focusWidget(), field) << focused().toStdString();
    layout->setGeometry(0, 0, 1200, 700);
    QApplication::processEvents();
    ASSERT_EQ(layout->form(), MasterDetailLayout::Form::sideBySide);
    EXPECT_EQ(QApplication::focusWidget(), field) << focused().toStdString();

    // The pane closed, then the list alone again.
    layout->setDetail(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), row[1]) << focused().toStdString();
    layout->setMasterOnly(true);
    QApplication::processEvents();
    ASSERT_EQ(layout->form(), MasterDetailLayout::Form::masterAlone);
    EXPECT_EQ(QApplication::focusWidget(), row[1]) << focused().toStdString();
}

} // namespace
