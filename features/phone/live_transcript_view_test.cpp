// The live transcript view over the shared transcript of its call.
#include "core/navigation/shell_state.h"
#include "core/widgets/text_action.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/live_transcript_view.h"

#include <QScrollBar>

namespace velquin {
namespace {

using testing::waitUntil;

// The view and transcripts() work on the same container, so a chunk that a test appends reaches
// the open view through the provider, as in the running program. Each test deletes its view itself
// before it ends or opens the next one.
class LiveTranscriptViewTest : public testing::ScreenFlowTest {
protected:
    // The order matters: the container is set before the view is shown, and show() comes after
    // setParent(), because Qt hides a widget when its parent changes. Events are run once so that
    // the caller can read the face at once.
    LiveTranscriptView* open(LiveTranscriptParams params) {
        auto* v = new LiveTranscriptView(std::move(params));
        v->setContainer(container.get());
        v->setParent(&window);
        v->setGeometry(0, 0, 390, 300);
        v->show();
        QApplication::processEvents();
        return v;
    }
    LiveTranscriptNotifier& transcripts() { return *liveTranscriptProvider.notifier(*container); }
    // Speaker labels are lines of their own in the model, so a turn with a label adds two entries
    // here, such as "Bob" and "Hello?".
    static QStringList texts(const LiveTranscriptView* v) {
        QStringList out;
        for (const TranscriptLine& line : v->model()->lines())
            out << line.text;
        return out;
    }
};

// Walks one view through its three faces: recording off, listening and lines. Parameters move it
// from the first to the second, and a chunk of its own call moves it to the third.
TEST_F(LiveTranscriptViewTest, FacesFollowRecordingAndTheCallsOwnTurns) {
    int turnOn = 0;
    LiveTranscriptView* v = open({QStringLiteral("call-1"), QStringLiteral("Bob"), true, [&] { ++turnOn; }});
    EXPECT_EQ(v->face(), LiveTranscriptView::Face::recordingOff);
    ASSERT_NE(v->turnOnRecordingButton(), nullptr);
    QTest::mouseClick(v->turnOnRecordingButton(), Qt::LeftButton);
    EXPECT_EQ(turnOn, 1);

    // The same call with recording on: the view must change its face in place, without being built
    // again.
    v->setParams({QStringLiteral("call-1"), QStringLiteral("Bob"), false, {}});
    EXPECT_EQ(v->face(), LiveTranscriptView::Face::listening);
    // Another call's words never show here.
    transcripts().appendChunk(QStringLiteral("call-2"), true, QStringLiteral("user"),
                              QStringLiteral("Elsewhere"), 1);
    // Events run before the check, so that a chunk wrongly taken from call-2 would have had its
    // chance to change the face.
    QApplication::processEvents();
    EXPECT_EQ(v->face(), LiveTranscriptView::Face::listening);

    // Speaker "2" gets the otherSpeaker name given to the view, while "user" becomes "You" once
    // its text is final.
    transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("2"), QStringLiteral("Hello?"),
                              1);
    transcripts().appendChunk(QStringLiteral("call-1"), false, QStringLiteral("user"),
                              QStringLiteral("Hi Bo"), 2);
    QApplication::processEvents();
    EXPECT_EQ(v->face(), LiveTranscriptView::Face::lines);
    // Text still being recognised has no speaker yet.
    EXPECT_EQ(texts(v), (QStringList{"Bob", "Hello?", "Hi Bo"}));
    EXPECT_TRUE(v->model()->lines().back().italic) << "text still being recognised leans";

    // The final text takes the pending line's place.
    transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("user"),
                              QStringLiteral("Hi Bob"), 2);
    QApplication::processEvents();
    // Three lines become four: the pending "Hi Bo" had no label, and the final text with the same
    // order number 2 brings "You" with it.
    EXPECT_EQ(texts(v), (QStringList{"Bob", "Hello?", "You", "Hi Bob"}));
    EXPECT_FALSE(v->model()->lines().back().italic);
    delete v;
}

// Finds the smallest rectangle that holds all visible ink on the recording-off face and checks its
// distance from the top and from the side where reading starts.
TEST_F(LiveTranscriptViewTest, EveryFaceKeepsItsInnerSpaceFromTheBoxesBorder) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        window.setLayoutDirection(direction);
        LiveTranscriptView* v = open({QStringLiteral("call-1"), QStringLiteral("Bob"), true, [] {}});
        ASSERT_EQ(v->face(), LiveTranscriptView::Face::recordingOff);
        const QImage image = v->grab().toImage();
        const QColor surface = AppColors::of(v).surface;
        // The painted words and the button's ink, inside the box's 1-pixel border.
        QRect ink;
        // Starting at 2 and stopping 2 short leaves out the border, which would otherwise count as
        // ink and bring the margin down to nothing.
        for (int y = 2; y < image.height() - 2; ++y) {
            for (int x = 2; x < image.width() - 2; ++x) {
                // Pixels below a contrast of 1.5 with the surface, such as the faintest smoothed
                // edges of letters, do not count as ink.
                if (contrastRatio(image.pixelColor(x, y), surface) > 1.5) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.top(), 12);
        // In right-to-left layout the space is counted from the right edge: in an image 390 wide,
        // ink ending at column 377 leaves 390 - 1 - 377 = 12, which just passes.
        EXPECT_GE(direction == Qt::RightToLeft ? image.width() - 1 - ink.right() : ink.left(), 12);
        delete v;
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

// The keyboard's ring round the lines lies beside the words, in either
// direction: no letter it covers, and it is there.
TEST_F(LiveTranscriptViewTest, TheRingRoundTheLinesLeavesEveryLetterUncovered) {
    // Compares two pictures of the list, without and with keyboard focus. Whatever differs between
    // them is taken to be the ring.
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        window.setLayoutDirection(direction);
        LiveTranscriptView* v = open({QStringLiteral("call-1"), QStringLiteral("Bob"), false, {}});
        transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("2"),
                                  QStringLiteral("Wonderful, we open at nine"), 1);
        transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("user"),
                                  QStringLiteral("Wait, what about Sunday?"), 2);
        QApplication::processEvents();
        ASSERT_EQ(v->face(), LiveTranscriptView::Face::lines);
        auto* list = v->findChild<QAbstractItemView*>(QStringLiteral("liveTranscript.list"));
        ASSERT_NE(list, nullptr);
        const QRect area(list->mapTo(v, QPoint(0, 0)), list->size());
        const QImage plain = v->grab(area).toImage();
        // Focus set by code is no key press, so the window is marked by hand as having had its
        // focus changed from the keyboard.
        window.setAttribute(Qt::WA_KeyboardFocusChange, true);
        list->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(list->hasFocus());
        const QImage ringed = v->grab(area).toImage();
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
        const QColor surface = AppColors::of(v).surface;
        int letters = 0;
        int covered = 0;
        int ring = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                // Ink is judged on the plain picture alone. A pixel that is ink there and differs
                // in the other picture is a letter the ring has painted over.
                const bool ink = contrastRatio(plain.pixelColor(x, y), surface) > 1.5;
                const bool changed = plain.pixelColor(x, y) != ringed.pixelColor(x, y);
                letters += ink ? 1 : 0;
                covered += ink && changed ? 1 : 0;
                ring += changed ? 1 : 0;
            }
        }
        // Without letters or without a ring the count of covered pixels would be 0 anyway, so both
        // must be present for the last check to mean something.
        EXPECT_GT(letters, 0);
        EXPECT_GT(ring, 0) << "no ring";
        EXPECT_EQ(covered, 0) << "the ring covers letters";
        delete v;
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

// The first line's label, "AI" on the AI view, paints in the secondary text
// colour as every label does: the top edge's fade covers only lines that
// scrolled under it.
TEST_F(LiveTranscriptViewTest, TheFirstLabelPaintsInTheSecondaryColourUntilTheLinesScroll) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
        AppTheme::apply(&window, AppTheme::forBrightness(b));
        // The transcript belongs to the container and outlives the view, so each brightness uses
        // its own call and starts with no earlier turns.
        const QString call = b == Brightness::light ? QStringLiteral("call-l") : QStringLiteral("call-d");
        LiveTranscriptView* v = open({call, std::nullopt, false, {}});
        transcripts().appendChunk(call, true, QStringLiteral("assistant"),
                                  QStringLiteral("Hello, how can I help?"), 1);
        QApplication::processEvents();
        ASSERT_EQ(texts(v).front(), QStringLiteral("AI"));
        const AppColors& c = AppColors::of(v);
        // The strongest ink of the label's line against the box.
        const auto labelInk = [&] {
            const QImage image = v->grab().toImage();
            // visualRect answers in viewport coordinates, so the row is moved into those of the
            // view, which the grabbed image uses.
            const QRect line = v->list()
                                   ->visualRect(v->model()->index(0))
                                   .translated(v->list()->viewport()->mapTo(v, QPoint()));
            // 1 is the lowest contrast ratio there is, that of a colour with itself.
            double best = 1;
            for (int y = std::max(line.top(), 0); y <= std::min(line.bottom(), image.height() - 1); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    best = std::max(best, contrastRatio(image.pixelColor(x, y), c.surface));
                }
            }
            return best;
        };
        // Secondary text reads at 4.5:1 or more; under the fade it fell to about 2:1.
        EXPECT_GE(labelInk(), 4.5);
        delete v;
    }
}

TEST_F(LiveTranscriptViewTest, PendingTextInAScriptWithoutItalicsStaysUpright) {
    LiveTranscriptView* v = open({QStringLiteral("call-1"), std::nullopt, false, {}});
    const struct {
        const char* text;
        bool italic;
    } cases[] = {{"مرحبا", false}, {"こんにちは", false}, {"Hello", true}};
    // Pending and final text of one case share an order number: the first case appends pending
    // text at 1, order becomes 2, and the final text goes to 2 - 1 = 1. It settles that turn
    // before the next case begins.
    int order = 1;
    for (const auto& c : cases) {
        transcripts().appendChunk(QStringLiteral("call-1"), false, QStringLiteral("user"),
                                  QString::fromUtf8(c.text), order++);
        QApplication::processEvents();
        ASSERT_FALSE(v->model()->lines().empty());
        EXPECT_EQ(v->model()->lines().back().italic, c.italic) << c.text;
        transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("user"),
                                  QString::fromUtf8(c.text), order - 1);
    }
    delete v;
}

TEST_F(LiveTranscriptViewTest, ALongTurnWrapsAgainWhenTheBoxNarrows) {
    LiveTranscriptView* v = open({QStringLiteral("call-1"), std::nullopt, false, {}});
    QString words;
    for (int i = 0; i < 12; ++i)
        words += QStringLiteral("platform nine ");
    transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("user"), words.trimmed(), 1);
    QApplication::processEvents();
    // Row 0 is the speaker's label, so the turn's text is row 1.
    const QModelIndex turn = v->model()->index(1);
    // The height is zero until the list has laid out its rows, and a zero would make the
    // comparison below pass too easily.
    ASSERT_TRUE(waitUntil([&] { return v->list()->visualRect(turn).height() > 0; }));
    const int wide = v->list()->visualRect(turn).height();
    v->setGeometry(0, 0, 160, 300);
    EXPECT_TRUE(waitUntil([&] { return v->list()->visualRect(turn).height() > wide; }))
        << "a height measured at the wider box is not reused";
    delete v;
}

TEST_F(LiveTranscriptViewTest, TheListStaysOnTheNewestTurnUntilTheReaderScrollsUp) {
    LiveTranscriptView* v = open({QStringLiteral("call-1"), std::nullopt, false, {}});
    for (int i = 1; i <= 40; ++i) {
        // Speakers alternate, and 40 turns are far more than a box 300 pixels high can show, so
        // there is something to scroll.
        transcripts().appendChunk(QStringLiteral("call-1"), true,
                                  QString::fromLatin1(i % 2 ? "user" : "assistant"),
                                  QStringLiteral("Turn %1").arg(i), i);
    }
    QApplication::processEvents();
    QScrollBar* bar = v->list()->verticalScrollBar();
    // An empty scroll range also has its value equal to its maximum, both 0, so the maximum must
    // be above 0 first.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    bar->setValue(0);
    QApplication::processEvents();
    transcripts().appendChunk(QStringLiteral("call-1"), true, QStringLiteral("user"),
                              QStringLiteral("Turn 41"), 41);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 0) << "a reader further up is not pulled down";
    delete v;
}

} // namespace
} // namespace velquin
