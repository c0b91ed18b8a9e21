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

} // namespace
