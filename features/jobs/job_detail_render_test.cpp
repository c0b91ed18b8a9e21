// The job detail page as drawn: a running job of several recipients, and a
// finished one of one recipient with its result, attempts and transcript, in
// light and dark, compact and wide, German and Arabic, at the page's top and
// at its end. With VELQUIN_SCREENSHOT_DIR set the frames are saved there.
#include "features/jobs/job_detail_screen.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/lists_test_support.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_transcript_view.h"
#include "features/settings/settings_page.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using lists_testing::settle;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// Puts the container and the signed-in state where the whole process sees them, so TearDown must
// take both back before another test runs.
class JobDetailRenderTest : public velquin::testing::ServiceTest {
protected:
    void SetUp() override {
        createContainer();
        // Needs the container made above; the global pointer does not own it.
        setAppContainer(container.get());
        storeSession();
        SessionPresence::instance().set(true);
        fx::serveJobRoutes(service);
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(200, fx::prepaidSubscriptions()));
        service.on("GET", "/api/v1/me/jobs/job-running/targets/t3/budget",
                   ScriptedResponse::json(200, fx::budgetStatus("job-running", "t3", "r-1", 2)));
    }
    // Held answers are released and settled while the container is still set, so work they finish
    // can still reach it. Clearing the pointer comes after that, before the fixture's container
    // goes away.
    void TearDown() override {
        service.releaseStalled();
        settle();
        setAppContainer(nullptr);
        SessionPresence::instance().resetForTests();
    }
};

// Two jobs, two widths, two themes and two languages make 16 windows; with the top and the end of
// the page that is 32 frames.
TEST_F(JobDetailRenderTest, EveryThemeWidthAndLanguageFromTopToEnd) {
    // Empty when the variable is not set: the layout checks run all the same and no frame is
    // saved.
    const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    for (const char* page : {"job-running", "job-single"}) {
        for (const int width : {390, 1280}) {
            for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
                for (const char* language : {"de", "ar"}) {
                    const bool rtl = QLatin1String(language) == QLatin1String("ar");
                    // Names the combination in a failure message, since the same checks run for
                    // all 16.
                    SCOPED_TRACE(std::string(page) + " " + language + " " + std::to_string(width) +
                                 (brightness == Brightness::dark ? " dark" : " light"));
                    AppLocale locale;
                    locale.language = QString::fromLatin1(language);
                    lists_testing::ThemedWindow w(brightness, QSize(width, 900), locale);
                    if (rtl)
                        w.window.setLayoutDirection(Qt::RightToLeft);
                    auto* screen = new JobDetailScreen(QString::fromLatin1(page), 0, &w.window);
                    screen->setContainer(container.get());
                    // No layout sizes the screen inside the window, so it is given the window's
                    // size by hand.
                    screen->resize(w.window.size());
                    w.window.show();
                    screen->show();
                    // Waits for the loaded content, as the loading view would pass the width
                    // checks without proving much.
                    ASSERT_TRUE(waitUntil([&] { return screen->view() == JobDetailScreen::View::content; }));
                    QScrollBar* bar = screen->page()->scrollArea()->verticalScrollBar();
                    for (const char* at : {"top", "end"}) {
                        // The maximum is read on each pass, after the content has given the bar
                        // its range.
                        bar->setValue(QLatin1String(at) == QLatin1String("top") ? 0 : bar->maximum());
                        const QImage shot = w.shot();
                        for (QWidget* child : screen->findChildren<QWidget*>()) {
                            // Hidden and zero-width widgets draw nothing, so their positions say
                            // nothing about the page.
                            if (!child->isVisible() || child->width() == 0)
                                continue;
                            // The chip row scrolls sideways: its chips may lie past the edge.
                            bool inChips = false;
                            // Starts at the child itself, so the chip row is skipped together with
                            // what it holds.
                            for (QWidget* up = child; up && !inChips; up = up->parentWidget())
                                inChips = up->objectName() == QLatin1String("jobs.detail.filterChips");
                            if (inChips)
                                continue;
                            const QPoint left = child->mapTo(&w.window, QPoint(0, 0));
                            // One pixel of slack on each side: at width 390 a child may reach from
                            // -1 to 391. Heights are not checked, since the page scrolls down.
                            EXPECT_GE(left.x(), -1) << child->objectName().toStdString();
                            EXPECT_LE(left.x() + child->width(), width + 1)
                                << child->objectName().toStdString();
                        }
                        if (!dir.isEmpty()) {
                            QDir().mkpath(dir);
                            // The arguments fill the lowest free places in turn, for example
                            // job-detail-job-running-de-390-light-top.png.
                            shot.save(QDir(dir).filePath(
                                QStringLiteral("job-detail-%1-%2-%3-%4-%5.png")
                                    .arg(QLatin1String(page), QLatin1String(language))
                                    .arg(width)
                                    .arg(brightness == Brightness::dark ? QStringLiteral("dark")
                                                                        : QStringLiteral("light"),
                                         QLatin1String(at))));
                        }
                    }
                    // The hero's status stands at the start side: right in right to left.
                    QWidget* hero = screen->body()->findChild<QWidget*>(QStringLiteral("jobs.detail.hero"));
                    // Stops the test here, because the next line searches inside the hero.
                    ASSERT_NE(hero, nullptr);
                    auto* title = hero->findChild<ElidedLabel*>(QStringLiteral("jobs.detail.title"));
                    ASSERT_NE(title, nullptr);
                    // The direction was set on the window alone, so this shows that it came down
                    // to the title.
                    EXPECT_EQ(title->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
                    // Deleted before the window that is its parent goes out of scope, then
                    // settled, so the next combination starts without pending work from this one.
                    delete screen;
                    settle();
                }
            }
        }
    }
}

// In a narrow column in German the hero's status badge reads whole beside
// the recipient count, which gives way.
TEST_F(JobDetailRenderTest, TheHerosStatusReadsWholeInANarrowColumn) {
    AppLocale locale;
    locale.language = QStringLiteral("de");
    lists_testing::ThemedWindow w(Brightness::light, QSize(240, 400), locale);
    QWidget* hero = newJobHero(&w.window, JobResponse::fromJson(testing::job_fixtures::multiJob()));
    hero->setParent(&w.window);
    // The width is forced to 240 whatever the hero would like; the height alone follows its hint.
    hero->setGeometry(0, 0, 240, hero->sizeHint().height());
    w.window.show();
    settle();
    auto* status = hero->findChild<AppStatusBadge*>(QStringLiteral("jobs.detail.status"));
    ASSERT_NE(status, nullptr);
    // Pins the long German text first: with a short status the width check below would pass
    // without testing the narrow case.
    ASSERT_EQ(status->accessibleName(), QStringLiteral("Teilweise abgeschlossen"));
    // A badge at least as wide as its hint has room for its whole text.
    EXPECT_GE(status->width(), status->sizeHint().width()) << "the status is cut";
}

} // namespace
} // namespace velquin::jobs
