/*
 * Checks the order, labels, gaps and italics of transcript lines against short hand-written
 * transcripts. Small builders make the turns and activities, and shape() folds the resulting lines
 * into one string, so a single comparison covers order, kind, gap and text. The label and script
 * rules are also called directly for their edge cases.
 */
#include "features/phone/live_transcript_lines.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using K = TranscriptLine::Kind;

// A null speaker becomes an unset optional, which is not the same as an empty speaker name.
LiveTranscriptTurn turn(int order, const char* speaker, const char* text) {
    return {order, QString::fromUtf8(text),
            speaker ? std::optional<QString>(QString::fromUtf8(speaker)) : std::nullopt};
}

// Keeps the order of the arguments, so a test can pass activities unsorted. The ids count up from
// a0.
ToolActivityList activities(std::initializer_list<int> afterTurns) {
    auto list = std::make_shared<std::vector<TranscriptToolActivity>>();
    int i = 0;
    for (int after : afterTurns) {
        TranscriptToolActivity a;
        a.id = QStringLiteral("a%1").arg(i++);
        a.kind = QStringLiteral("calendar_search");
        a.outcome = ToolActivityOutcome::ok;
        a.afterTurnOrder = after;
        list->push_back(a);
    }
    return list;
}

// A turn "Hi" with gap 2 becomes "T2:Hi". An activity's text is left out, so the expected strings
// do not depend on how the tool is worded.
QString shape(const std::vector<TranscriptLine>& lines) {
    QStringList out;
    for (const auto& l : lines) {
        const char* kind = l.kind == K::label      ? "L"
                           : l.kind == K::turn     ? "T"
                           : l.kind == K::activity ? "A"
                                                   : "P";
        // The line's text goes in with the last arg() call, so a percent marker inside it is not
        // replaced.
        out << QStringLiteral("%1%2:%3")
                   .arg(QLatin1String(kind))
                   .arg(l.gapBefore)
                   .arg(l.kind == K::activity ? QString() : l.text);
    }
    return out.join(QLatin1Char(' '));
}

// Built on first use and kept until the program ends, so the returned reference is valid in every
// test.
const AppLocalizations& en() {
    static const AppLocalizations c(l10n::CatalogueLocale::En);
    return c;
}

TEST(LiveTranscriptLinesTest, LabelsOncePerRunWithTheirGaps) {
    LiveTranscript t;
    t.finals = {turn(1, "user", "Hi"), turn(2, "user", "there"), turn(3, " MODEL ", "Hello"),
                turn(4, "x", "more")};
    // Speaker "x" has no label, so its turn gets the plain gap of 4 and stays under the AI label.
    EXPECT_EQ(shape(transcriptLines(en(), t, std::nullopt)),
              QStringLiteral("L0:You T2:Hi T4:there L8:AI T2:Hello T4:more"));

    // Speakers coming back keep their own labels; one without a label keeps the run.
    t.finals = {turn(1, "user", "a"),      turn(2, "2", "b"), turn(3, "1", "c"), turn(4, "user", "d"),
                turn(5, "assistant", "e"), turn(6, "2", "f"), turn(7, "x", "g"), turn(8, "2", "h")};
    // "1" and "user" share a label, so "d" follows "c" without a new one. The last three turns,
    // "2", "x", "2", show Ann once.
    EXPECT_EQ(shape(transcriptLines(en(), t, QStringLiteral("Ann"))),
              QStringLiteral("L0:You T2:a L8:Ann T2:b L8:You T2:c T4:d L8:AI T2:e L8:Ann T2:f T4:g T4:h"));
}

TEST(LiveTranscriptLinesTest, ActivitiesSitBetweenTheTurnsTheyFollow) {
    LiveTranscript t;
    t.finals = {turn(3, "1", "a"), turn(4, "1", "b")};
    // The value -1 is below turn 3, so that activity comes first with gap 0. The one for 3 lands
    // before turn 4, and the one for 4 before the pending text.
    t.activities = activities({3, -1, 4});
    t.pendingText = QStringLiteral("and then");
    EXPECT_EQ(shape(transcriptLines(en(), t, std::nullopt)),
              QStringLiteral("A0: L8:You T2:a A8: L8:You T2:b A8: P4:and then"))
        << "the label shows again after an activity";
}

TEST(LiveTranscriptLinesTest, OtherSpeakerAndPendingText) {
    EXPECT_EQ(transcriptSpeakerLabel(en(), QStringLiteral("2"), QStringLiteral(" Ann ")),
              QStringLiteral("Ann"));
    EXPECT_EQ(transcriptSpeakerLabel(en(), QStringLiteral("2"), QStringLiteral("  ")),
              en().speakerLabelThem());
    EXPECT_EQ(transcriptSpeakerLabel(en(), QStringLiteral("2"), std::nullopt), en().speakerLabelThem());
    // Without a speaker there is no label, even when the other side's name is known.
    EXPECT_FALSE(transcriptSpeakerLabel(en(), std::nullopt, QStringLiteral("Ann")));

    LiveTranscript pendingOnly;
    pendingOnly.pendingText = QStringLiteral("so");
    const auto lines = transcriptLines(en(), pendingOnly, std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, K::pending);
    EXPECT_TRUE(lines[0].italic);
    EXPECT_FALSE(isTranscriptEmpty(&pendingOnly));
    EXPECT_TRUE(isTranscriptEmpty(nullptr));
    // The cast gives the temporary an address that can be taken. It lives until the end of the
    // full expression, which covers the call.
    EXPECT_TRUE(isTranscriptEmpty(&(const LiveTranscript&)LiveTranscript{}));

    // The upright flag is the expected result: true when the text holds at least one character
    // from the listed ranges. The last entry takes two UTF-16 units, so it also runs the joining
    // of surrogates.
    const struct {
        QString text;
        bool upright;
    } scripts[] = {
        {QStringLiteral("hello"), false},      {QStringLiteral("こんにちは"), true},
        {QStringLiteral("مرحبا"), true},       {QStringLiteral("안녕"), true},
        {QStringLiteral("ok 你好"), true},     {QStringLiteral("Привет"), false},
        {QStringLiteral("\U00020000"), false}, // beyond the listed ideograph blocks
    };
    for (const auto& c : scripts) {
        EXPECT_EQ(hasNoItalicScript(c.text), c.upright) << c.text.toStdString();
    }
    // The view uses this same string to choose the font of its listening label, so the Japanese
    // one must come out upright.
    const AppLocalizations ja(l10n::CatalogueLocale::Ja);
    EXPECT_TRUE(hasNoItalicScript(ja.phoneLivetranscriptviewListening()));
}

} // namespace
} // namespace velquin
