// Scrolling up the job detail page after a jump to its end: the recipients'
// budget blocks and the transcript's rows above the view get their real
// heights on the way, and what the reader sees stays where each step put it.
#include "bench/large_job_fixture.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/navigation/shell_state.h"
#include "core/widgets/lists_test_support.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_recipient_extras.h"
#include "features/jobs/job_transcript_view.h"
#include "features/settings/settings_page.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using lists_testing::settle;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// A block of the page at its real height: its name, top in the page's
// viewport and height.
struct Mark {
    QString name;
    int y = 0;
    int height = 0;
};
using Marks = std::function<std::vector<Mark>()>;

class JobDetailScrollTest : public velquin::testing::ServiceTest {
protected:
    std::unique_ptr<lists_testing::ThemedWindow> themed;
    JobDetailScreen* screen = nullptr;

    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        storeSession();
        SessionPresence::instance().set(true);
        // A prepaid account: a recipient called shows its credit limit and its check.
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(200, fx::prepaidSubscriptions()));
    }
    void TearDown() override {
        service.releaseStalled();
        delete screen;
        themed.reset();
        settle();
        setAppContainer(nullptr);
        SessionPresence::instance().resetForTests();
    }
    void open(const QString& id, QSize size) {
        themed = std::make_unique<lists_testing::ThemedWindow>(Brightness::light, size);
        screen = new JobDetailScreen(id, 0, &themed->window);
        screen->setContainer(container.get());
        screen->resize(size);
        themed->window.show();
        screen->show();
        // Ten thousand recipients are read off the UI thread: slow under the sanitizers.
        ASSERT_TRUE(waitUntil([&] { return screen->view() == JobDetailScreen::View::content; }, 60000));
        ASSERT_NO_FATAL_FAILURE(settleView({}));
    }
    QScrollArea* area() const { return screen->page()->scrollArea(); }
    QScrollBar* bar() const { return area()->verticalScrollBar(); }
    QWidget* viewport() const { return area()->viewport(); }

    void pageUp() { bar()->triggerAction(QAbstractSlider::SliderPageStepSub); }
    void wheelUp() {
        const QPointF at(viewport()->width() / 2.0, viewport()->height() / 2.0);
        QWheelEvent wheel(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
    }

    // Until the offset, the range and the marks stay the same over several
    // turns of the event loop in a row: every deferred layout has run.
    void settleView(const Marks& marks) {
        std::vector<int> last;
        int same = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                QApplication::sendPostedEvents();
                std::vector<int> now{bar()->value(), bar()->maximum()};
                if (marks) {
                    for (const Mark& m : marks())
                        now.push_back(m.y);
                }
                same = now == last ? same + 1 : 0;
                last = std::move(now);
                return same >= 8;
            },
            20000));
    }

    // From the end, steps up the page. Before each step the test notes where
    // the blocks at their real height stand; the first of them that the step
    // brings into view is the reader's anchor, and once the page has settled
    // it stands exactly as far lower as the step scrolled.
    void expectStepsHold(const std::vector<std::function<void()>>& steps, const Marks& marks) {
        bar()->setValue(bar()->maximum());
        ASSERT_NO_FATAL_FAILURE(settleView(marks));
        ASSERT_GT(bar()->value(), 0);
        int checked = 0;
        int held = 0;
        size_t i = 0;
        for (; i < steps.size() && bar()->value() > 0; ++i) {
            SCOPED_TRACE("step " + std::to_string(i) + " from " + std::to_string(bar()->value()));
            std::map<QString, Mark> before;
            for (const Mark& m : marks())
                before[m.name] = m;
            const int from = bar()->value();
            // The reader's own move, before anything reacts to it.
            std::optional<int> stepped;
            const QMetaObject::Connection c = QObject::connect(bar(), &QAbstractSlider::actionTriggered, [&] {
                if (!stepped)
                    stepped = bar()->sliderPosition();
            });
            steps[i]();
            QObject::disconnect(c);
            ASSERT_TRUE(stepped.has_value());
            const int scrolled = from - *stepped;
            std::optional<Mark> anchor;
            for (const auto& [name, m] : before) {
                const int y = m.y + scrolled;
                if (y + m.height > 0 && y < viewport()->height() && (!anchor || y < anchor->y))
                    anchor = Mark{name, y, m.height};
            }
            ASSERT_NO_FATAL_FAILURE(settleView(marks));
            held += std::abs(bar()->value() - *stepped) > 1 ? 1 : 0;
            EXPECT_TRUE(container->read(scrollVisibilityProvider)) << "scrolling up shows the chrome";
            if (!anchor)
                continue;
            ++checked;
            std::optional<int> now;
            for (const Mark& m : marks()) {
                if (m.name == anchor->name)
                    now = m.y;
            }
            ASSERT_TRUE(now.has_value()) << anchor->name.toStdString();
            EXPECT_NEAR(*now, anchor->y, 2) << anchor->name.toStdString();
        }
        EXPECT_GE(checked, int(i) / 2);
        // Blocks above did settle on the way, so the page had to hold.
        EXPECT_GT(held, 0);
        if (bar()->value() == 0) {
            ASSERT_NO_FATAL_FAILURE(settleView(marks));
            EXPECT_EQ(bar()->value(), 0) << "at the very top the page stays at the top";
        }
    }
};

// A running job of 10,000 recipients: the budget blocks under its recipients card.
TEST_F(JobDetailScrollTest, BudgetBlocksAboveTheViewKeepWhatIsInViewStill) {
    service.on("GET", "/api/v1/me/jobs/j-large", ScriptedResponse::text(200, bench::largeJobText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("j-large"), QSize(600, 700)));
    ASSERT_NE(screen->recipients(), nullptr);
    JobRecipientExtras* extras = screen->recipients()->extras();
    ASSERT_GT(extras->entryCount(), 100);
    QWidget* port = viewport();
    const Marks marks = [extras, port] {
        std::vector<Mark> out;
        for (QWidget* block : extras->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!block->isHidden())
                out.push_back({block->objectName(), block->mapTo(port, QPoint(0, 0)).y(), block->height()});
        }
        return out;
    };
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 6; ++i)
        steps.push_back([this] { pageUp(); });
    for (int i = 0; i < 12; ++i)
        steps.push_back([this] { wheelUp(); });
    for (int i = 0; i < 40; ++i)
        steps.push_back([this] { pageUp(); });
    expectStepsHold(steps, marks);
}

// A finished call with a long transcript: its rows are wrapped as they come
// into view.
TEST_F(JobDetailScrollTest, TranscriptRowsAboveTheViewKeepWhatIsInViewStill) {
    nlohmann::json job = fx::singleJob("job-talk");
    nlohmann::json turns = nlohmann::json::array();
    for (int i = 0; i < 160; ++i) {
        // Wide capitals and narrow letters: their wrapped lines differ from
        // what their length suggests, either way.
        std::string text = "Turn " + std::to_string(i) + ": ";
        for (int w = 0; w < 4 + (i * 7) % 23; ++w)
            text += i % 2 ? "WIDE MOMENT " : "ill little ";
        turns.push_back({{"role", i % 2 ? "ai" : "user"}, {"text", text}});
    }
    job["targets"][0]["result"]["transcript"] = turns;
    job["targets"][0]["result"].erase("transcript_omitted_after");
    service.on("GET", "/api/v1/me/jobs/job-talk", ScriptedResponse::json(200, job));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("job-talk"), QSize(600, 700)));
    auto* list = screen->body()->findChild<JobTranscriptView*>(QStringLiteral("jobs.transcript"));
    ASSERT_NE(list, nullptr);
    QWidget* port = viewport();
    const Marks marks = [list, port] {
        std::vector<Mark> out;
        const int width = list->viewport()->width();
        for (int row = 0; row < list->transcript()->rowCount(); ++row) {
            if (!list->transcriptDelegate()->isLaidOut(row, width))
                continue;
            const QRect r = list->visualRectOf(row);
            out.push_back({QString::number(row), list->viewport()->mapTo(port, r.topLeft()).y(), r.height()});
        }
        return out;
    };
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 4; ++i)
        steps.push_back([this] { pageUp(); });
    for (int i = 0; i < 12; ++i)
        steps.push_back([this] { wheelUp(); });
    for (int i = 0; i < 30; ++i)
        steps.push_back([this] { pageUp(); });
    expectStepsHold(steps, marks);
}

} // namespace
} // namespace velquin::jobs
