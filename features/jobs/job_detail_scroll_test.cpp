// Scrolling up the job detail page after a jump to its end: the recipients'
// budget blocks and the transcript's rows above the view get their real
// heights on the way, and what the reader sees stays where each step put it,
// in every frame the page paints.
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
#include <optional>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using lists_testing::settle;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// The page's rows by name, each with its top in the page's viewport; none
// when the row is not on the page (yet).
using RowTop = std::function<std::optional<int>(const QString& row)>;
// The first row whose bottom is below the viewport's top.
using FirstRow = std::function<std::optional<QString>()>;

// Records where one row stands each time a widget of the page paints.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* viewport, RowTop top) : viewport_(viewport), top_(std::move(top)) {
        qApp->installEventFilter(this);
    }
    ~FrameWatch() override { qApp->removeEventFilter(this); }
    void watch(const QString& row) {
        row_ = row;
        seen_.clear();
    }
    const std::vector<int>& seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !row_.isEmpty() && watched->isWidgetType() &&
            (watched == viewport_ || viewport_->isAncestorOf(static_cast<QWidget*>(watched)))) {
            if (std::optional<int> y = top_(row_))
                seen_.push_back(*y);
        }
        return false;
    }

private:
    QWidget* viewport_;
    RowTop top_;
    QString row_;
    std::vector<int> seen_;
};

class JobDetailScrollTest : public velquin::testing::ServiceTest {
protected:
    std::unique_ptr<lists_testing::ThemedWindow> themed;
    JobDetailScreen* screen = nullptr;

    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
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
        ASSERT_TRUE(waitUntil([&] { return screen->view() == JobDetailScreen::View::content; }));
        settle();
    }
    QScrollArea* area() const { return screen->page()->scrollArea(); }
    QScrollBar* bar() const { return area()->verticalScrollBar(); }

    void pageUp() { bar()->triggerAction(QAbstractSlider::SliderPageStepSub); }
    void wheelUp() {
        QWidget* viewport = area()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }

    // From the end, steps up the page; after each one, and in each frame
    // painted on the way, the row first in view before it stands as far
    // lower as the step scrolled.
    void expectStepsHold(const std::vector<std::function<void()>>& steps, const RowTop& top,
                         const FirstRow& first) {
        bar()->setValue(bar()->maximum());
        settle();
        ASSERT_GT(bar()->value(), 0);
        FrameWatch frames(area()->viewport(), top);
        int held = 0;
        for (size_t i = 0; i < steps.size() && bar()->value() > 0; ++i) {
            SCOPED_TRACE("step " + std::to_string(i) + " from " + std::to_string(bar()->value()));
            const std::optional<QString> row = first();
            ASSERT_TRUE(row.has_value());
            const int before = *top(*row);
            const int from = bar()->value();
            // The step's own move is the first the bar makes; any after it are the page's.
            std::optional<int> stepped;
            const QMetaObject::Connection c =
                QObject::connect(bar(), &QScrollBar::valueChanged, [&](int value) {
                    if (!stepped)
                        stepped = value;
                });
            frames.watch(*row);
            steps[i]();
            settle();
            QObject::disconnect(c);
            ASSERT_TRUE(stepped.has_value());
            const int expected = before + (from - *stepped);
            const std::optional<int> now = top(*row);
            ASSERT_TRUE(now.has_value()) << row->toStdString();
            EXPECT_NEAR(*now, expected, 1) << row->toStdString();
            for (int y : frames.seen())
                EXPECT_NEAR(y, expected, 1) << "a frame of " << row->toStdString();
            held += std::abs(bar()->value() - *stepped) > 1 ? 1 : 0;
            EXPECT_TRUE(container->read(scrollVisibilityProvider)) << "scrolling up shows the chrome";
        }
        frames.watch({});
        // The page moved under the steps: the rows above did settle on the way.
        EXPECT_GT(held, 0);
    }
};

// A running job of 10,000 recipients: the blocks under its recipients card.
TEST_F(JobDetailScrollTest, BudgetBlocksAboveTheViewKeepWhatIsInViewStill) {
    service.on("GET", "/api/v1/me/jobs/j-large", ScriptedResponse::text(200, bench::largeJobText()));
    ASSERT_NO_FATAL_FAILURE(open(QStringLiteral("j-large"), QSize(600, 700)));
    ASSERT_NE(screen->recipients(), nullptr);
    JobRecipientExtras* extras = screen->recipients()->extras();
    QWidget* viewport = area()->viewport();
    const RowTop top = [extras, viewport](const QString& name) -> std::optional<int> {
        auto* block = extras->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        if (!block || block->isHidden())
            return std::nullopt;
        return block->mapTo(viewport, QPoint(0, 0)).y();
    };
    const FirstRow first = [extras, viewport]() -> std::optional<QString> {
        std::optional<QString> best;
        int bestY = 0;
        for (QWidget* block : extras->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const int y = block->mapTo(viewport, QPoint(0, 0)).y();
            if (block->isHidden() || y + block->height() <= 0 || y >= viewport->height())
                continue;
            if (!best || y < bestY)
                best = block->objectName(), bestY = y;
        }
        return best;
    };
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 6; ++i)
        steps.push_back([this] { pageUp(); });
    for (int i = 0; i < 12; ++i)
        steps.push_back([this] { wheelUp(); });
    for (int i = 0; i < 6; ++i)
        steps.push_back([this] { pageUp(); });
    expectStepsHold(steps, top, first);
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
    QWidget* viewport = area()->viewport();
    const RowTop top = [list, viewport](const QString& name) -> std::optional<int> {
        return list->viewport()->mapTo(viewport, list->visualRectOf(name.toInt()).topLeft()).y();
    };
    const FirstRow first = [list, viewport]() -> std::optional<QString> {
        for (int row = 0; row < list->transcript()->rowCount(); ++row) {
            const QRect r = list->visualRectOf(row);
            if (list->viewport()->mapTo(viewport, r.bottomLeft()).y() >= 0)
                return QString::number(row);
        }
        return std::nullopt;
    };
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 4; ++i)
        steps.push_back([this] { pageUp(); });
    for (int i = 0; i < 12; ++i)
        steps.push_back([this] { wheelUp(); });
    for (int i = 0; i < 4; ++i)
        steps.push_back([this] { pageUp(); });
    expectStepsHold(steps, top, first);
}

} // namespace
} // namespace velquin::jobs
