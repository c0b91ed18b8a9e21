/*
 * Checks rich rows at three depths: the sums of richRowHeight and layoutRichRow on hand-built
 * rows, the delegate attached to a real QListView, and the pixels or text runs that view paints.
 * Layout is given its rectangle, so a row's height is measured first and passed in as the
 * rectangle's height. In the view tests a presenter turns a Thread into a RichRow, the model hands
 * it out through RichRowRole, and the delegate lays it out and paints it. The tests then lay the
 * same row out again in the view's visual rectangle to learn where to click or sample, which works
 * only while their metrics match the delegate's. Expected sizes come mostly from font metrics, so
 * they follow whatever font the platform picks.
 */
#include "core/widgets/rich_row_delegate.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/rich_row_pictures.h"
#include "tools/testing/screen_rules.h"

#include <QAccessible>
#include <QListView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <set>

using namespace velquin;
using namespace velquin::lists_testing;

namespace {

// These stand in wherever a row needs some glyph: the actions of threadRow, but also leading icons
// and chip icons. The layout tests care only that a glyph is there and takes its room, not which
// one it is.
constexpr char16_t kPhone = 0xF3F2;
constexpr char16_t kMessage = 0xF369;

// The list item behind the model in the view tests. Equality compares all four fields, so a thread
// whose unread count alone changed is a different value under the same id.
struct Thread {
    QString id;
    QString name;
    QString preview;
    int unread = 0;
    bool operator==(const Thread&) const = default;
};

// The full-featured row that most view tests share. An unread count above zero switches three
// things on together: the emphasized title, the count badge and the dot under the time. With
// unread 2 the badge reads "2"; with 0 the row has neither badge nor dot.
RichRow threadRow(const Thread& t) {
    RichRow row;
    row.id = t.id;
    // The picture key carries the thread's id, so a picture request can be traced to the row that
    // made it: t0 asks for "pic:t0". The initials are fixed and do not follow the name.
    row.avatar = RichRowAvatar{QStringLiteral("AL"), QStringLiteral("pic:") + t.id};
    row.title = t.name;
    row.emphasized = t.unread > 0;
    if (t.unread > 0) {
        row.badges.push_back({QString::number(t.unread), RichRowTone::error});
        row.trailingDot = RichRowTone::tint;
    }
    row.subtitle = t.preview;
    // Reserves two lines whatever the preview's length, so threads with short and long previews
    // get rows of one height.
    row.subtitleLines = 2;
    row.trailing = RichRowTrailing::time;
    row.trailingText = QStringLiteral("09:41");
    // The order matters: layout, actionAt and keyboardAction identify an action by its position,
    // so 0 is "call" and 1 is "text". The id is what actionTriggered reports, while the label is
    // what assistive technology reads.
    row.actions = {{QStringLiteral("call"), kPhone, QStringLiteral("Call")},
                   {QStringLiteral("text"), kMessage, QStringLiteral("Message")}};
    return row;
}

// Unread counts cycle 0, 1, 2 by position, and the tests pick rows by that: row 0 is read, row 1
// has one unread, row 4 has 4 % 3 = 1. An item depends only on its position, so the first item of
// threads(1) equals the first of threads(2).
PagedListState<Thread> threads(int n) {
    PagedListState<Thread> s;
    for (int i = 0; i < n; ++i) {
        s.items.push_back({QStringLiteral("t%1").arg(i), QStringLiteral("Ada Lovelace %1").arg(i),
                           QStringLiteral("See you at the station at nine, and bring the tickets please"),
                           i % 3});
    }
    return s;
}

// Goes straight to the light theme's text styles without any widget. Geometry computed with these
// metrics matches a painted view only if that view runs at the same text scale.
RichRowMetrics metricsAt(qreal scale = 1) {
    return RichRowMetrics::forScale(AppTheme::lightTheme().text, scale);
}

// Each row is a copy of an earlier one with one thing changed, so a wrong height points at the
// part that caused it.
TEST(RichRowLayoutTest, HeightFollowsTheShapeOfTheRowOnly) {
    const RichRowMetrics m = metricsAt();
    RichRow title;
    title.title = QStringLiteral("Only a title");
    RichRow avatar = title;
    avatar.avatar = RichRowAvatar{QStringLiteral("OT")};
    RichRow oneLine = avatar;
    oneLine.subtitle = QStringLiteral("A subtitle");
    RichRow twoLines = oneLine;
    twoLines.subtitleLines = 2;
    RichRow chips = twoLines;
    chips.chips = {{QStringLiteral("Work")}};
    RichRow pending = oneLine;
    pending.pendingLineWidth = 160;
    RichRow longer = twoLines;
    longer.title = QStringLiteral("A much longer title that changes nothing about the height");
    // The vertical padding counts twice, above and below the content, and each expected height
    // below starts from it.
    const int pad = 2 * RichRowTokens::kPaddingV;
    struct Case {
        const char* name;
        RichRow row;
        int height;
    };
    // The content is as tall as the taller of the avatar and the text column. With a title line of
    // 20 and a subtitle line of 16, one subtitle gives 20 + 2 + 16 = 38, so the avatar's 40
    // decides; two give 54, so the text does. From two subtitle lines on, the sums have no maximum
    // and hold only while the text column outgrows both the avatar and the minimum row height.
    const Case cases[] = {
        {"title only: the minimum row", title, DesignTokens::kMinRowHeight},
        {"an avatar needs its 40", avatar, std::max(DesignTokens::kMinRowHeight, pad + 40)},
        {"one subtitle line", oneLine,
         std::max(DesignTokens::kMinRowHeight, pad + std::max(40, m.titleLine + 2 + m.subtitleLine))},
        {"two subtitle lines", twoLines, pad + m.titleLine + 2 + 2 * m.subtitleLine},
        {"chips under them", chips, pad + m.titleLine + 2 + 2 * m.subtitleLine + 6 + m.chipHeight},
        {"texts do not count", longer, pad + m.titleLine + 2 + 2 * m.subtitleLine},
        {"a pending line under the subtitle", pending,
         pad + m.titleLine + 2 + m.subtitleLine + 2 + m.subtitleLine},
    };
    // Calls the overload without a width, which measures no text; that is why the longer title
    // must give the same height as the short one.
    for (const Case& c : cases) {
        EXPECT_EQ(richRowHeight(c.row, m), c.height) << c.name;
    }
    // This row stacks a title line, two subtitle lines and a chip line, so doubling the text adds
    // about the height of all four. The bound of 40 is loose on purpose, because font line heights
    // need not double exactly.
    EXPECT_GT(richRowHeight(chips, metricsAt(2)), richRowHeight(chips, m) + 40) << "text scale 2";
}

// A row asked to wrap takes the lines its title and chips need at its
// width; at a width that holds them it is the shape's height.
TEST(RichRowLayoutTest, AWrappingRowTakesTheLinesItsWidthNeeds) {
    const RichRowMetrics m = metricsAt();
    RichRow row;
    row.leadingIcon = kPhone;
    row.title = QStringLiteral("Remind the Friday group of their fasting blood tests");
    // A ceiling, not a fixed count: at 900 px the title needs one line and gets one, while at 340
    // px it fills both.
    row.titleLines = 2;
    row.badgesUnderTitle = true;
    row.chipsWrap = true;
    row.badges = {{QStringLiteral("Partially completed"), RichRowTone::warning, false}};
    row.chips = {{QStringLiteral("2 of 3 finished"), kPhone}, {QStringLiteral("Work")}};
    row.trailing = RichRowTrailing::chevron;
    const int chipLine = m.chipHeight;
    struct Case {
        int width;
        int titleLines;
        int chipLines;
    };
    // chipLines counts the lines that the badge and the two chips share. At 900 px all three stand
    // on one line; at 260 px there are three lines for three parts, so each stands alone.
    const Case cases[] = {{900, 1, 1}, {340, 2, 2}, {260, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The height has to be taken at the same width as the layout below. With the height of
        // another width, the lines would not fit the rectangle they are placed in.
        const int height = richRowHeight(row, m, c.width);
        const RichRowGeometry g = layoutRichRow(row, QRect(0, 0, c.width, height), Qt::LeftToRight, m);
        EXPECT_EQ(g.title.height(), c.titleLines * m.titleLine);
        ASSERT_EQ(g.badges.size(), 1u);
        ASSERT_EQ(g.chips.size(), 2u) << "no chip left out";
        EXPECT_GT(g.badges[0].top(), g.title.bottom()) << "the status under the title";
        EXPECT_GE(g.badges[0].width(), QFontMetrics(m.badge).horizontalAdvance(row.badges[0].text) +
                                           2 * RichRowTokens::kBadgePaddingH)
            << "the status whole";
        // Collects the top of each line that the badge and chips occupy, so the size of the set is
        // the number of lines. A badge is lower than a chip and centred in the chip's line, so its
        // offset is taken off first: with a chip of 24 and a badge of 20, a badge top of 52
        // becomes 50, the same as a chip beside it.
        std::set<int> tops{g.badges[0].top() - (chipLine - m.badgeHeight) / 2};
        for (const QRect& chip : g.chips) {
            tops.insert(chip.top());
            EXPECT_LE(chip.right(), c.width - RichRowTokens::kPaddingH);
        }
        EXPECT_EQ(static_cast<int>(tops.size()), c.chipLines);
        // Between n lines there are n - 1 gaps: three chip lines add 3 * chipLine + 2 * kSpace4.
        // The gap under the title, kChipsGap, counts once however many lines follow.
        EXPECT_EQ(height, 2 * RichRowTokens::kPaddingV + c.titleLines * m.titleLine +
                              RichRowTokens::kChipsGap + c.chipLines * chipLine +
                              (c.chipLines - 1) * DesignTokens::kSpace4);
    }
    // The two overloads have to agree once nothing wraps; otherwise a row would change height
    // merely because it was measured by width.
    EXPECT_EQ(richRowHeight(row, m, 900), richRowHeight(row, m)) << "one line of each: the shape's height";
}

TEST(RichRowLayoutTest, PartsKeepTheirPlacesAndMirrorRightToLeft) {
    const RichRowMetrics m = metricsAt();
    RichRow row =
        threadRow({QStringLiteral("t1"), QStringLiteral("A name long enough to be cut short in a phone"),
                   QStringLiteral("preview"), 3});
    row.chips = {{QStringLiteral("Work")}, {QStringLiteral("Follow up"), kPhone}, {QStringLiteral("Later")}};
    // The rectangle starts at y 100 rather than 0, so a part placed without the row's own offset
    // would show up as an error.
    const QRect rect(0, 100, 390, richRowHeight(row, m));
    const RichRowGeometry ltr = layoutRichRow(row, rect, Qt::LeftToRight, m);
    const RichRowGeometry rtl = layoutRichRow(row, rect, Qt::RightToLeft, m);
    // QRect::right() is the last pixel inside, so a 390 px row ends at 389. The avatar covers 16
    // to 55 and mirrors to 389 - 55 = 334 up to 373, again 16 px from its side. The formula relies
    // on the row starting at x 0.
    const auto mirrored = [&](const QRect& r) {
        return QRect(rect.right() - r.right(), r.top(), r.width(), r.height());
    };

    EXPECT_EQ(ltr.leading, QRect(16, rect.top() + (rect.height() - 40) / 2, 40, 40));
    // The text starts after the side padding of 16, the avatar's 40 and a gap of 16, so at x 72.
    EXPECT_EQ(ltr.title.left(), 16 + 40 + 16);
    ASSERT_EQ(ltr.actions.size(), 2u);
    for (const QRect& a : ltr.actions) {
        EXPECT_EQ(a.size(), QSize(48, 48)) << "each action keeps a 48 by 48 hit area";
        EXPECT_TRUE(rect.contains(a));
    }
    // Pixel 389 - 16 = 373 is the last one of the last action, which therefore covers 326 to 373.
    EXPECT_EQ(ltr.actions[1].right(), rect.right() - 16) << "the last action ends the row";
    EXPECT_LT(ltr.actions[0].right(), ltr.actions[1].left());
    // Title, badge and time share the line without overlapping, before the actions.
    ASSERT_EQ(ltr.badges.size(), 1u);
    EXPECT_LE(ltr.title.right(), ltr.badges[0].left());
    EXPECT_LT(ltr.badges[0].right(), ltr.trailing.left());
    EXPECT_LT(ltr.trailing.right(), ltr.actions[0].left());
    EXPECT_GE(ltr.subtitle.top(), ltr.title.bottom());
    EXPECT_LT(ltr.subtitle.right(), ltr.actions[0].left());
    // Chips that do not fit on their one line are left out; a chips line
    // below the actions' hit areas reaches the row's end.
    EXPECT_GE(ltr.chips.size(), 1u);
    // The chips may run under the actions as long as they stay below them, so both the row's end
    // and the overlap with each hit area are checked.
    for (const QRect& c : ltr.chips) {
        EXPECT_LE(c.right(), rect.right() - 16);
        for (const QRect& a : ltr.actions) {
            EXPECT_FALSE(c.intersects(a));
        }
    }

    // The right-to-left layout is compared with the mirrored left-to-right one part by part, so
    // the exact positions need stating only once.
    EXPECT_EQ(rtl.leading, mirrored(ltr.leading));
    EXPECT_EQ(rtl.title, mirrored(ltr.title));
    EXPECT_EQ(rtl.badges[0], mirrored(ltr.badges[0]));
    EXPECT_EQ(rtl.trailing, mirrored(ltr.trailing));
    EXPECT_EQ(rtl.subtitle, mirrored(ltr.subtitle));
    // The unread dot: 8 across under the time, ending with it, the subtitle stopping short of it.
    EXPECT_EQ(ltr.trailingDot.size(), QSize(8, 8));
    EXPECT_EQ(ltr.trailingDot.right(), ltr.trailing.right());
    EXPECT_GE(ltr.trailingDot.top(), ltr.trailing.bottom());
    // The dot stands at the height of the subtitle's first line. That is why the subtitle has to
    // end before it, as the check after this one demands.
    EXPECT_LT(ltr.trailingDot.top(), ltr.subtitle.top() + m.subtitleLine);
    EXPECT_LT(ltr.subtitle.right(), ltr.trailingDot.left());
    EXPECT_EQ(rtl.trailingDot, mirrored(ltr.trailingDot));
    // The same row without its dot, laid out in the same rectangle. A part that is absent comes
    // back as a null rectangle, which is how a caller tells it from one that was placed.
    RichRow read = row;
    read.trailingDot.reset();
    EXPECT_TRUE(layoutRichRow(read, rect, Qt::LeftToRight, m).trailingDot.isNull());
    // The loop below indexes both lists by the same position, so equal sizes are asserted first.
    ASSERT_EQ(rtl.chips.size(), ltr.chips.size());
    for (size_t i = 0; i < ltr.chips.size(); ++i) {
        EXPECT_EQ(rtl.chips[i], mirrored(ltr.chips[i]));
    }
    for (size_t i = 0; i < ltr.actions.size(); ++i) {
        EXPECT_EQ(rtl.actions[i], mirrored(ltr.actions[i]));
    }

    // The pending line: under the subtitle at the text's start, as wide as asked, mirrored.
    RichRow pending = row;
    pending.pendingLineWidth = 160;
    // The pending line adds to the row's height, so this row needs a rectangle of its own; the one
    // above would be too short for it.
    const QRect pendingRect(0, 100, 390, richRowHeight(pending, m));
    const RichRowGeometry pl = layoutRichRow(pending, pendingRect, Qt::LeftToRight, m);
    const RichRowGeometry pr = layoutRichRow(pending, pendingRect, Qt::RightToLeft, m);
    EXPECT_EQ(pl.pendingLine.width(), 160);
    EXPECT_EQ(pl.pendingLine.left(), pl.title.left());
    EXPECT_GE(pl.pendingLine.top(), pl.subtitle.bottom());
    EXPECT_LE(pl.pendingLine.bottom(), pendingRect.bottom() - RichRowTokens::kPaddingV);
    EXPECT_EQ(pr.pendingLine, QRect(pendingRect.right() - pl.pendingLine.right(), pl.pendingLine.top(),
                                    pl.pendingLine.width(), pl.pendingLine.height()));
    EXPECT_TRUE(ltr.pendingLine.isNull());

    // A chevron takes the very end; the time stays on the title line.
    RichRow chevron = row;
    // Without the actions nothing stands after the trailing part, so the chevron can be checked
    // against the row's end padding.
    chevron.actions.clear();
    chevron.trailing = RichRowTrailing::chevron;
    const RichRowGeometry g = layoutRichRow(chevron, rect, Qt::LeftToRight, m);
    EXPECT_EQ(g.trailing.right(), rect.right() - 16);
    EXPECT_EQ(g.trailing.size(), QSize(RichRowTokens::kChevron, RichRowTokens::kChevron));
}

// A call task's row in the narrow list beside a pane: the chevron stands on
// the title's line and keeps its column there only, so the status and the
// chips under the title take the row's whole width and read whole.
TEST(RichRowLayoutTest, LinesUnderTheChevronsLineTakeTheWholeWidth) {
    const RichRowMetrics m = metricsAt();
    struct Case {
        const char* name;
        QString badge;
        QString chip;
        Qt::LayoutDirection direction;
        int width;
    };
    // The narrow widths are chosen so that the status or the count only reads whole if its line
    // also uses the chevron's column. The wide case checks that the same rules hold when nothing
    // is tight.
    const Case cases[] = {
        {"German status alone on its line", QStringLiteral("Teilweise abgeschlossen"),
         QStringLiteral("3 Empfänger"), Qt::LeftToRight, 250},
        {"German count alone on its line", QStringLiteral("Teilweise abgeschlossen"),
         QStringLiteral("2 von 3 abgeschlossen"), Qt::LeftToRight, 272},
        {"Arabic, right to left", QStringLiteral("مكتملة جزئيًا قيد المراجعة"),
         QStringLiteral("2 من 3 مكتملة حتى الآن"), Qt::RightToLeft, 260},
        {"German, wide", QStringLiteral("Teilweise abgeschlossen"), QStringLiteral("2 von 3 abgeschlossen"),
         Qt::LeftToRight, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichRow row;
        row.leadingIcon = kPhone;
        row.title = QStringLiteral("Kontrolltermin mit allen Kunden vereinbaren");
        row.titleLines = 2;
        row.badgesUnderTitle = true;
        row.chipsWrap = true;
        row.narrowSides = true;
        row.badges = {{c.badge, RichRowTone::warning, false}};
        row.chips = {{c.chip, kPhone}, {QStringLiteral("Praxis")}};
        row.trailing = RichRowTrailing::chevron;
        // This row wraps its title and its chips, so its height depends on the width and comes
        // from the overload that measures text.
        const QRect rect(0, 0, c.width, richRowHeight(row, m, c.width));
        const RichRowGeometry g = layoutRichRow(row, rect, c.direction, m);
        ASSERT_EQ(g.badges.size(), 1u);
        ASSERT_EQ(g.chips.size(), 2u);
        EXPECT_GE(g.badges[0].width(),
                  QFontMetrics(m.badge).horizontalAdvance(c.badge) + 2 * RichRowTokens::kBadgePaddingH)
            << "the status whole";
        // A chip with an icon needs more than its words: padding on both sides, the glyph, and a
        // gap of kSpace4 between glyph and text. Anything narrower would cut the words.
        EXPECT_GE(g.chips[0].width(), QFontMetrics(m.chip).horizontalAdvance(c.chip) +
                                          2 * RichRowTokens::kChipPaddingH + m.chipGlyph +
                                          DesignTokens::kSpace4)
            << "the chip whole";
        // The chevron on the title's first line, its column kept from the
        // title; every part inside the row's sides.
        EXPECT_FALSE(g.title.intersects(g.trailing));
        // The title's rectangle spans all its lines, so not touching the chevron keeps that column
        // clear beside a second title line too. The chevron itself must stay within the first
        // line's height, which leaves the lines below the title free to use the whole width.
        EXPECT_GE(g.trailing.top(), g.title.top());
        EXPECT_LE(g.trailing.bottom(), g.title.top() + m.titleLine);
        // With narrowSides the parts may come within kSpace8 of the row's sides, where an ordinary
        // row keeps 16.
        const QRect inside = rect.adjusted(DesignTokens::kSpace8, 0, -DesignTokens::kSpace8, 0);
        for (const QRect& r : {g.badges[0], g.chips[0], g.chips[1]}) {
            EXPECT_TRUE(inside.contains(r)) << r.x() << "," << r.width();
            EXPECT_FALSE(r.intersects(g.trailing));
        }
        EXPECT_EQ(rect.height(), richRowHeight(row, m, c.width)) << "the height the lines take";
    }
}

// A long status (a German or Arabic one in a narrow list) shortens rather
// than leave the title no room; a short one leaves the title the rest.
TEST(RichRowLayoutTest, ATitleKeepsHalfItsLineBesideALongBadge) {
    const RichRowMetrics m = metricsAt();
    struct Case {
        const char* name;
        QString badge;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"long badge", QStringLiteral("In der Warteschlange"), Qt::LeftToRight},
        {"long badge, right to left",
         QStringLiteral("في قائمة "
                        "الانتظار"),
         Qt::RightToLeft},
        {"short badge", QStringLiteral("3"), Qt::LeftToRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichRow row;
        row.id = QStringLiteral("job");
        row.title = QStringLiteral("Remind the Friday group of their fasting blood tests");
        row.badges = {{c.badge, RichRowTone::neutral, false}};
        row.trailing = RichRowTrailing::chevron;
        // At 200 px the title cannot fit beside a badge and a chevron, so the layout has to decide
        // how the two share what is left.
        const QRect rect(0, 0, 200, richRowHeight(row, m));
        const RichRowGeometry g = layoutRichRow(row, rect, c.direction, m);
        ASSERT_EQ(g.badges.size(), 1u);
        const QRect& badge = g.badges[0];
        // The title and the badge share the line up to the chevron, the
        // title at least half of it (the badge's share holds a gap too).
        EXPECT_GE(g.title.width(), badge.width() - DesignTokens::kSpace8);
        EXPECT_FALSE(g.title.intersects(badge));
        EXPECT_FALSE(badge.intersects(g.trailing));
        EXPECT_GT(badge.width(), 0);
        // Picks out the "3" case. A rule that simply gave each part half the line would pass the
        // checks above, but it would waste room beside a one-digit badge; the factor of 4 rules
        // that out.
        if (c.badge.size() == 1) {
            EXPECT_GT(g.title.width(), 4 * badge.width()) << "a short badge takes only its own width";
        }
    }
}

// Badges and section names read whole where the line lets one of them: a
// title that wraps leaves its status badge whole (a call task's "Teilweise
// abgeschlossen"); a section's one-line name that fits the line reads whole
// and its count takes what is left, as long as the count still reads whole:
// a count is never cut nor given nothing, and the name gives way for it.
TEST(RichRowLayoutTest, AStatusBesideAWrappingTitleAndASectionsNameReadWhole) {
    const RichRowMetrics m = metricsAt();
    // titleWhole being false means two things: a title allowed several lines must wrap, and a
    // one-line title must lose some of its width. badgeWhole is measured against the badge in a
    // very wide row.
    struct Case {
        const char* name;
        QString title;
        int titleLines;
        QString badge;
        int width;
        bool titleWhole;
        bool badgeWhole;
    };
    const Case cases[] = {
        {"a wrapping title beside a status", QStringLiteral("Buchen Sie mit jedem Kunden einen Folgetermin"),
         3, QStringLiteral("Teilweise abgeschlossen"), 420, false, true},
        {"a section's name beside its count", QStringLiteral("Abgeschlossen"), 1, QStringLiteral("12"), 285,
         false, true},
        {"both fit", QStringLiteral("Abgeschlossen"), 1, QStringLiteral("12"), 400, true, true},
    };
    for (const Case& c : cases) {
        for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(::testing::Message() << c.name << (dir == Qt::RightToLeft ? " rtl" : " ltr"));
            RichRow row;
            row.id = QStringLiteral("row");
            row.leadingIcon = kPhone;
            row.title = c.title;
            row.titleLines = c.titleLines;
            row.badges = {{c.badge, RichRowTone::warning, false}};
            row.actions = {{QStringLiteral("expand"), kPhone, QStringLiteral("Expand")}};
            // The height follows the width here because the first case wraps its title; a fixed
            // height would not suit the 420 px row and the 1200 px reference alike.
            const QRect rect(0, 0, c.width, richRowHeight(row, m, c.width));
            const RichRowGeometry g = layoutRichRow(row, rect, dir, m);
            ASSERT_EQ(g.badges.size(), 1u);
            // As wide as each is when the line holds both.
            const RichRowGeometry wide =
                layoutRichRow(row, QRect(0, 0, 1200, richRowHeight(row, m, 1200)), dir, m);
            // The reference widths come from the layout itself rather than from font metrics, so
            // they include whatever padding the layout adds around the texts.
            const int wholeBadge = wide.badges[0].width();
            const int wholeTitle = wide.title.width();
            if (c.badgeWhole) {
                EXPECT_GE(g.badges[0].width(), wholeBadge) << "the status is cut";
            }
            // A title that fits has to stay on one line at its full width. One that does not
            // either grows taller or gives up width, and in the last case it still keeps at least
            // half, so the count cannot push it out.
            if (c.titleWhole) {
                EXPECT_EQ(g.title.height(), m.titleLine);
                EXPECT_GE(g.title.width(), wholeTitle) << "the name is cut";
            } else if (c.titleLines > 1) {
                EXPECT_GT(g.title.height(), m.titleLine) << "the title wraps instead";
            } else {
                EXPECT_LT(g.title.width(), wholeTitle) << "the name gives way";
                EXPECT_GE(g.title.width(), wholeTitle / 2) << "the name keeps most of itself";
            }
            EXPECT_FALSE(g.title.intersects(g.badges[0]));
            for (const QRect& action : g.actions)
                EXPECT_FALSE(g.badges[0].intersects(action));
        }
    }
}

// At every width, also where a one-line title just fits the line alone, an
// unread count beside it reads whole: the title gives way for it.
TEST(RichRowLayoutTest, ACountBesideAOneLineTitleNeverShrinksToNothing) {
    const RichRowMetrics m = metricsAt();
    RichRow row;
    row.id = QStringLiteral("row");
    row.leadingIcon = kPhone;
    row.title = QStringLiteral("Ada Lovelace 1");
    row.badges = {{QStringLiteral("3"), RichRowTone::tint, false}};
    row.trailing = RichRowTrailing::time;
    row.trailingText = QStringLiteral("09:41");
    const RichRowGeometry wide =
        layoutRichRow(row, QRect(0, 0, 1200, richRowHeight(row, m, 1200)), Qt::LeftToRight, m);
    // The badge's width in a row with room to spare is the least it may have at any narrower
    // width.
    const int least = wide.badges[0].width();
    const int wholeTitle = wide.title.width();
    // Goes pixel by pixel because the width at which the title stops fitting depends on the font.
    // Sampling a few widths could miss the one where the title alone just fits and the count would
    // be left with nothing.
    for (int width = 300; width <= 480; ++width) {
        const RichRowGeometry g =
            layoutRichRow(row, QRect(0, 0, width, richRowHeight(row, m, width)), Qt::LeftToRight, m);
        ASSERT_EQ(g.badges.size(), 1u);
        EXPECT_GE(g.badges[0].width(), least) << width << " px";
        EXPECT_FALSE(g.title.intersects(g.badges[0])) << width << " px";
        // The title gives way to the count but not without limit: it keeps 60 px, or its full
        // width if that is less. A title 95 px wide may shrink to 60, while one of 45 has to stay
        // whole.
        EXPECT_GE(g.title.width(), std::min(wholeTitle, 60)) << width << " px";
    }
}

TEST(RichRowTextTest, AssistiveTechnologyHearsTheRowAndItsActions) {
    RichRow row = threadRow({QStringLiteral("t1"), QStringLiteral("Ada"), QStringLiteral("See you"), 2});
    row.chips = {{QStringLiteral("Work")}};
    // The parts are joined in the order title, badge, subtitle, chips, time. The labels of the two
    // actions are left out because they are offered as actions instead.
    EXPECT_EQ(richRowAccessibleText(row), QStringLiteral("Ada, 2, See you, Work, 09:41"));
    // A row's own accessible text replaces the whole composed sentence and is not added to it, so
    // the subtitle, the chip and the time are no longer read.
    row.accessibleText = QStringLiteral("Ada, 2 unread messages");
    EXPECT_EQ(richRowAccessibleText(row), QStringLiteral("Ada, 2 unread messages"));

    // Through the model, as a list's accessible items read them.
    PagedListAdapter<Thread>::Presenter p;
    // The presenter sets only the id and the rich form. The plain roles read below therefore have
    // nothing but the rich row to draw on.
    p.id = [](const Thread& t) { return t.id; };
    p.rich = threadRow;
    PagedListAdapter<Thread> model(p);
    model.setState(threads(2));
    const QModelIndex first = model.index(0);
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              richRowAccessibleText(threadRow(threads(1).items[0])));
    EXPECT_EQ(first.data(Qt::AccessibleDescriptionRole).toString(), QString())
        << "its buttons are actions of the row, not words of its description";
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("Ada Lovelace 0"))
        << "plain texts come from it";
    EXPECT_TRUE(first.data(PagedListModel::RichRowRole).canConvert<RichRow>());
}

// A list of rich rows as a screen shows it, in a theme and direction.
class RichRowViewTest : public ::testing::TestWithParam<std::pair<Brightness, Qt::LayoutDirection>> {
protected:
    // The delegate is attached before the model is set, so it has to find the model later. The
    // direction is set on the window before the view exists, and the view takes it over from its
    // parent.
    void SetUp() override {
        shell.window.setLayoutDirection(GetParam().second);
        pictures = new RichRowPictures(
            [this](const QString& key, std::function<void(QImage)> done) {
                // The loader answers nothing by itself. It records the order of the requests in
                // asked and keeps each callback in pending, so a test decides when a picture
                // arrives and can look at the row before and after.
                asked.push_back(key);
                pending[key] = std::move(done);
            },
            &shell.window);
        view = new QListView(&shell.window);
        view->setGeometry(shell.window.rect());
        view->setFrameShape(QFrame::NoFrame);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        delegate = RichRowDelegate::attach(view, pictures);
        PagedListAdapter<Thread>::Presenter p;
        p.id = [](const Thread& t) { return t.id; };
        p.rich = threadRow;
        model = new PagedListAdapter<Thread>(p, view);
        view->setModel(model);
        // A thousand rows are far more than the window shows, so work done per row of the list
        // rather than per painted row stands out in the counts.
        model->setState(threads(1000));
        shell.window.show();
        // Lets the first paint happen before the test body runs. After this, asked already holds
        // the keys of the rows on screen.
        settle();
    }
    bool rtl() const { return GetParam().second == Qt::RightToLeft; }
    // Builds the option by hand, as a view would for this row. initFrom fills in the viewport's
    // whole rectangle, so the row's own rectangle has to be set after it. The widget is the view,
    // not the viewport.
    QStyleOptionViewItem optionFor(const QModelIndex& index) const {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.widget = view;
        option.rect = view->visualRect(index);
        option.direction = GetParam().second;
        return option;
    }
    // Gives the places in viewport coordinates, because visualRect does, so they serve directly
    // for clicks and for pixels of a viewport shot. The metrics are the light theme's at scale 1
    // in both runs, so the places fit the dark one only while both themes share their text sizes.
    // The index must hold a rich row, since the result is dereferenced unchecked.
    RichRowGeometry geometryOf(const QModelIndex& index) const {
        const RichRowMetrics m = RichRowMetrics::forScale(AppTheme::lightTheme().text, 1);
        return layoutRichRow(*RichRowDelegate::richRowAt(index), view->visualRect(index), GetParam().second,
                             m);
    }

    // Declared first because SetUp hangs everything else on its window. The pointers below own
    // nothing: pictures and view are children of the window, the delegate belongs to the view, and
    // the model is the view's child.
    ThemedWindow shell{GetParam().first, QSize(390, 600)};
    RichRowPictures* pictures = nullptr;
    QListView* view = nullptr;
    RichRowDelegate* delegate = nullptr;
    PagedListAdapter<Thread>* model = nullptr;
    std::vector<QString> asked;
    std::map<QString, std::function<void(QImage)>> pending;
};

TEST_P(RichRowViewTest, PicturesLoadForThePaintedRowsOnlyAndReplaceTheInitials) {
    // The number of rows that can be on screen, with one more for a row cut at the bottom. For 600
    // px and rows of 90 that is 6 + 1 = 7, and the check below allows 8 requests, against 1000
    // rows in the list.
    const int shown = view->viewport()->height() / view->visualRect(model->index(0)).height() + 1;
    ASSERT_FALSE(asked.empty());
    EXPECT_LE(static_cast<int>(asked.size()), shown + 1) << "not one per row of the list";
    EXPECT_EQ(asked.front(), QStringLiteral("pic:t0"));
    const RichRowGeometry g = geometryOf(model->index(0));
    QImage image = shell.shot(view->viewport());
    const AppColors& c = shell.colors();
    // A pixel of the row's own background, 4 px outside the avatar. The hover fill is blended over
    // it to get the colour that should appear on screen.
    const QColor ground = image.pixelColor(g.leading.left() - 4, g.leading.center().y());
    // For an avatar of 40 px this lies 20 - 4 = 16 px below the centre: still inside the circle
    // but under the initials, so it reads the fill and not a letter.
    const QPoint inAvatar = g.leading.center() + QPoint(0, g.leading.height() / 2 - 4);
    EXPECT_LE(distance(image.pixelColor(inAvatar), over(c.hoverFill, ground)), 12)
        << "the avatar's circle while loading";
    // Only the middle of the circle is searched, where the initials stand. The tolerance is wider
    // than for the fill because thin strokes are smoothed and may never reach the pure text
    // colour.
    EXPECT_LE(
        inkNear(image, g.leading.adjusted(8, 8, -8, -8), over(c.textPrimary, over(c.hoverFill, ground))), 60)
        << "its initials";

    // The picture is not square, so it has to be fitted to the circle. One flat colour makes any
    // sampled pixel inside the circle comparable.
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(QColor(220, 20, 20));
    // Delivers the picture late, as a network answer would. at() throws if row 0 never asked, so a
    // missing request fails here and does not pass silently.
    pending.at(QStringLiteral("pic:t0"))(red);
    image = shell.shot(view->viewport());
    EXPECT_LE(distance(image.pixelColor(inAvatar), QColor(220, 20, 20)), 12) << "the picture once loaded";
    // One pixel in from the box's corner is about 26 px from the centre of a circle with a radius
    // of 20, so it must still show the row's background.
    EXPECT_GT(distance(image.pixelColor(g.leading.topLeft() + QPoint(1, 1)), QColor(220, 20, 20)), 60)
        << "cut round";

    // Scrolling far loads the rows that come into view, not those passed over.
    const size_t before = asked.size();
    // Jumps past hundreds of rows in one step. Row 600 then has to ask for its picture, and row
    // 300, which was never painted, must not.
    view->scrollTo(model->index(600), QAbstractItemView::PositionAtTop);
    settle();
    EXPECT_LE(asked.size() - before, static_cast<size_t>(shown + 1));
    EXPECT_NE(std::find(asked.begin(), asked.end(), QStringLiteral("pic:t600")), asked.end());
    EXPECT_EQ(std::find(asked.begin(), asked.end(), QStringLiteral("pic:t300")), asked.end());
}

TEST_P(RichRowViewTest, AnActionTakesItsPressAndTheRowKeepsTheRest) {
    QSignalSpy triggered(delegate, &RichRowDelegate::actionTriggered);
    QSignalSpy clicked(view, &QAbstractItemView::clicked);
    // Row 1 rather than row 0, so that the id in the signal proves the right row was found and not
    // just the first.
    const QModelIndex second = model->index(1);
    const RichRowGeometry g = geometryOf(second);
    // The click goes to the viewport, where the view receives its mouse events and where the
    // delegate has to take the press first.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, g.actions[1].center());
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered[0][0].toString(), QStringLiteral("t1"));
    EXPECT_EQ(triggered[0][1].toString(), QStringLiteral("text"));
    EXPECT_EQ(clicked.count(), 0) << "the row itself did not react";
    EXPECT_EQ(delegate->actionAt(optionFor(second), second, g.actions[0].center()), 0);
    // A press beside the actions must still reach the view: the row is clicked once and the count
    // of triggered actions stays at 1.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, g.title.center());
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(clicked.count(), 1);
}

// The keyboard position runs from -1, the row itself, to the last action's index. The keys below
// take it through 0, 1 and 1 again, then Return fires, then back through 0 to -1.
TEST_P(RichRowViewTest, TheKeyboardReachesEachActionTowardTheRowsEnd) {
    QSignalSpy triggered(delegate, &RichRowDelegate::actionTriggered);
    view->setFocus();
    view->setCurrentIndex(model->index(2));
    // In a right-to-left row the actions stand at the left, so the arrow that leads to them is the
    // left one.
    const Qt::Key towardEnd = rtl() ? Qt::Key_Left : Qt::Key_Right;
    const Qt::Key towardStart = rtl() ? Qt::Key_Right : Qt::Key_Left;
    QTest::keyClick(view, towardEnd);
    EXPECT_EQ(delegate->keyboardAction(), 0);
    QTest::keyClick(view, towardEnd);
    QTest::keyClick(view, towardEnd);
    EXPECT_EQ(delegate->keyboardAction(), 1) << "stops at the last";
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered[0][1].toString(), QStringLiteral("text"));
    // Two steps are needed because Return leaves the position on action 1: the first goes to 0,
    // the second to the row.
    QTest::keyClick(view, towardStart);
    QTest::keyClick(view, towardStart);
    EXPECT_EQ(delegate->keyboardAction(), -1) << "back on the row";
    // Puts the position back on action 0 first; otherwise it would already be -1, and the Down key
    // would prove nothing about the reset.
    QTest::keyClick(view, towardEnd);
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(delegate->keyboardAction(), -1) << "another row starts on the row";
    // The delegate takes only the keys it needs: Down still moves the view's current row from 2 to
    // 3.
    EXPECT_EQ(view->currentIndex(), model->index(3));
}

TEST_P(RichRowViewTest, EachPaintedActionIsAnActionOfTheRowsNode) {
    QSignalSpy triggered(delegate, &RichRowDelegate::actionTriggered);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    // Child 4 of a list without headers is row 4, which the id "t4" in the signal confirms below.
    QAccessibleInterface* row = list->child(4);
    ASSERT_NE(row, nullptr);
    QAccessibleActionInterface* actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The press action comes first, for the row as a whole, followed by the labels in the order of
    // the row's actions.
    EXPECT_EQ(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(),
                                                   QStringLiteral("Call"), QStringLiteral("Message")}));
    // Assistive technology names the action by its label, "Message", yet the signal has to carry
    // the id "text". The delegate therefore has to map one to the other.
    actions->doAction(QStringLiteral("Message"));
    ASSERT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered[0][0].toString(), QStringLiteral("t4"));
    EXPECT_EQ(triggered[0][1].toString(), QStringLiteral("text"));
}

TEST_P(RichRowViewTest, BadgesAndTimePaintInTheirRoles) {
    // Wide enough that the title, its badge and the time all read whole,
    // whatever the font engine's advances in this process.
    shell.window.resize(480, 600);
    // The view is not in a layout, so it does not follow the window and has to be resized by hand.
    // The geometry is taken only after the list has settled at the new width.
    view->setGeometry(shell.window.rect());
    settle();
    const QModelIndex first = model->index(1); // one unread: a badge
    const RichRowGeometry g = geometryOf(first);
    const QImage image = shell.shot(view->viewport());
    const AppColors& c = shell.colors();
    ASSERT_EQ(g.badges.size(), 1u);
    EXPECT_LE(inkNear(image, g.badges[0], c.error), 12);
    EXPECT_LE(inkNear(image, g.trailingDot, c.tint), 12) << "the unread dot";
    // The place where row 0 would have its dot: row 1's dot moved up by the distance between the
    // two rows. It works because both rows have the same shape and height, and row 0 is read.
    const QRect readSpot =
        g.trailingDot.translated(0, view->visualRect(model->index(0)).top() - view->visualRect(first).top());
    EXPECT_GT(inkNear(image, readSpot, c.tint), 40) << "a read row has none";
    // The tertiary text colour may be translucent, so it is blended over the row's background
    // first. The corner of the time's box serves as that background because no letter reaches it.
    EXPECT_LE(inkNear(image, g.trailing, over(c.textTertiary, image.pixelColor(g.trailing.topLeft()))), 40);
    EXPECT_LE(inkNear(image, g.title, over(c.textPrimary, image.pixelColor(g.title.topLeft()))), 60);
}

// Two runs cover both themes and both directions without all four combinations. A failure in only
// one of them does not yet tell whether the theme or the direction is to blame.
INSTANTIATE_TEST_SUITE_P(Looks, RichRowViewTest,
                         ::testing::Values(std::pair{Brightness::light, Qt::LeftToRight},
                                           std::pair{Brightness::dark, Qt::RightToLeft}),
                         [](const auto& info) {
                             // Names the runs light_ltr and dark_rtl, so the report shows which
                             // look failed.
                             return std::string(info.param.first == Brightness::dark ? "dark" : "light") +
                                    (info.param.second == Qt::RightToLeft ? "_rtl" : "_ltr");
                         });

// A list of rows that wrap lays them out again when its width changes, as
// a list laid out top to bottom does not do by itself.
TEST(RichRowWrapViewTest, RowsTakeTheirNewHeightsWhenTheListChangesWidth) {
    ThemedWindow shell(Brightness::light, QSize(700, 400));
    auto* view = new QListView(&shell.window);
    view->setGeometry(0, 0, 700, 400);
    view->setFrameShape(QFrame::NoFrame);
    RichRowDelegate::attach(view);
    PagedListAdapter<Thread>::Presenter p;
    p.id = [](const Thread& t) { return t.id; };
    // Only the title can wrap here, up to three lines, and no trailing part competes with it. A
    // change of the row's height can therefore come only from the title.
    p.rich = [](const Thread& t) {
        RichRow row;
        row.id = t.id;
        row.leadingIcon = kPhone;
        row.title = t.name;
        row.titleLines = 3;
        return row;
    };
    auto* model = new PagedListAdapter<Thread>(p, view);
    view->setModel(model);
    PagedListState<Thread> state;
    state.items = {{QStringLiteral("t1"),
                    QStringLiteral("Remind the Friday group of their fasting blood tests"), QString(), 0},
                   {QStringLiteral("t2"), QStringLiteral("Short"), QString(), 0}};
    model->setState(state);
    shell.window.show();
    settle();
    const RichRowMetrics m = metricsAt();
    const QModelIndex first = model->index(0);
    const int wide = view->visualRect(first).height();
    // Holds because the row is as wide as the view: there is no frame, and two rows fit into 400
    // px, so no scroll bar takes any width.
    EXPECT_EQ(wide, richRowHeight(model->data(first, PagedListModel::RichRowRole).value<RichRow>(), m, 700));
    // Only the view changes size, not its window and not the model, so nothing but the resize
    // itself can make the rows lay out again.
    view->resize(220, 400);
    settle();
    const int narrow = view->visualRect(first).height();
    EXPECT_GT(narrow, wide) << "the title's lines at the new width";
    // QRect::bottom() is the last pixel inside, so the next row starts one below it. A stale
    // height in the view would leave a gap or an overlap here.
    EXPECT_EQ(view->visualRect(model->index(1)).top(), view->visualRect(first).bottom() + 1)
        << "the next row moved down with it";
    // What is painted: the title's second line has ink.
    const QImage image = shell.shot(view->viewport());
    const RichRowGeometry g = layoutRichRow(model->data(first, PagedListModel::RichRowRole).value<RichRow>(),
                                            view->visualRect(first), Qt::LeftToRight, m);
    ASSERT_GE(g.title.height(), 2 * m.titleLine);
    // The title's box covers all its lines, so its second line starts one titleLine below the top.
    // Ink there shows that the painting wrapped too, not only the height.
    const QRect second(g.title.left(), g.title.top() + m.titleLine, g.title.width(), m.titleLine);
    EXPECT_LE(inkNear(image, second, shell.colors().textPrimary), 60) << "ink on the second line";
}

// The strongest contrast any pixel of the area has against the ground: the
// ink of a text, whatever its edges' smoothing.
double strongestContrast(const QImage& image, const QRect& area, const QColor& ground) {
    // 1 is the ratio of a colour to itself, the lowest there is. An area without ink, or one
    // outside the image, thus returns 1 and fails any threshold above it.
    double best = 1;
    // Clips the area to the picture, since pixelColor must not be asked for a point outside it.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), ground));
    return best;
}

// A soft badge's words on its tinted fill and the muted lines of an open
// (selected) row read at 4.5:1 in both themes, though the tones' own
// pairs fall short there (the warning's at 4.35:1).
TEST(RichRowPaintTest, SoftBadgesAndMutedLinesOfAnOpenRowReadAtFourAndAHalfToOne) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(brightness == Brightness::dark ? "dark" : "light");
        ThemedWindow shell(brightness, QSize(420, 200));
        auto* view = new QListView(&shell.window);
        view->setGeometry(shell.window.rect());
        view->setFrameShape(QFrame::NoFrame);
        RichRowDelegate::attach(view);
        PagedListAdapter<Thread>::Presenter p;
        p.id = [](const Thread& t) { return t.id; };
        p.rich = [](const Thread& t) {
            RichRow row;
            row.id = t.id;
            row.leadingIcon = kPhone;
            row.title = t.name;
            // The warning tone in its soft form, the pair named above as falling short by itself,
            // so the delegate has to paint the words in a stronger colour than the tone gives.
            row.badges = {{QStringLiteral("Partially completed"), RichRowTone::warning, false}};
            row.meta = QStringLiteral("Ada Lovelace · 6:36 PM");
            row.trailing = RichRowTrailing::time;
            row.trailingText = QStringLiteral("Yesterday");
            // The open state is part of the row's own data. The view's selection is left alone, so
            // the fill painted here comes from this field.
            row.selected = true;
            return row;
        };
        auto* model = new PagedListAdapter<Thread>(p, view);
        view->setModel(model);
        PagedListState<Thread> state;
        state.items = {{QStringLiteral("t1"), QStringLiteral("Confirm"), QString(), 0}};
        model->setState(state);
        shell.window.show();
        const QImage image = shell.shot(view->viewport());
        const QModelIndex index = model->index(0);
        const RichRowGeometry g = layoutRichRow(*RichRowDelegate::richRowAt(index), view->visualRect(index),
                                                Qt::LeftToRight, metricsAt());
        ASSERT_EQ(g.badges.size(), 1u);
        const QRect badge = g.badges[0];
        // A pixel of the badge's fill without ink: half the height in from the left, so past the
        // rounded corner, and one pixel below the top, so above the letters. For a badge 20 px
        // high that is (left + 10, top + 1).
        const QColor fill = image.pixelColor(badge.left() + badge.height() / 2, badge.top() + 1);
        EXPECT_GE(strongestContrast(image, badge, fill), 4.5) << "the badge's words";
        // The row's fill at the meta line's far end, past its words.
        const QColor ground = image.pixelColor(g.meta.right() - 1, g.meta.top());
        EXPECT_GE(strongestContrast(image, g.meta, ground), 4.5) << "the meta line";
        // Uses the ground sampled on the meta line, because the time stands on the same row fill.
        EXPECT_GE(strongestContrast(image, g.trailing, ground), 4.5) << "the time";
    }
}

TEST(RichRowPicturesTest, KeepsABoundedNumberAndAsksOncePerPicture) {
    int loads = 0;
    std::function<void(QImage)> last;
    // This loader answers inside the call that asked, so the picture is already there when
    // circle() returns. The delayed answers of the view tests take the other path through
    // RichRowPictures.
    RichRowPictures pictures([&](const QString&, std::function<void(QImage)> done) {
        ++loads;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        done(image); // at once, as a cache hit would
    });
    // With room for three pictures and ten keys, earlier ones have to be dropped. Each key is
    // still loaded once, which gives the count of 10 below.
    pictures.setCapacity(3);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(pictures.circle(QStringLiteral("k%1").arg(i), 40, 1).isNull()) << "answered at once";
    }
    EXPECT_EQ(loads, 10);
    EXPECT_LE(pictures.held(), 3);
    (void)pictures.circle(QStringLiteral("k9"), 40, 1);
    // k9 was the last one loaded, so it is still among those held, and asking again must not raise
    // the count.
    EXPECT_EQ(loads, 10) << "a held picture is not loaded again";
    // The size is given in logical pixels: 40 at a ratio of 2 makes an image 80 pixels wide.
    EXPECT_EQ(pictures.circle(QStringLiteral("k9"), 40, 2).width(), 80)
        << "drawn for the screen's pixel ratio";

    // A picture that fails shows nothing and is not asked for again and again.
    RichRowPictures none([&](const QString&, std::function<void(QImage)> done) {
        ++loads;
        // A null image is how a loader reports failure. The failure has to be remembered, or each
        // repaint of the row would start another load.
        done(QImage());
    });
    EXPECT_TRUE(none.circle(QStringLiteral("gone"), 40, 1).isNull());
    EXPECT_TRUE(none.circle(QStringLiteral("gone"), 40, 1).isNull());
    // Read from this object's own counter, because loads is shared with the pictures above and
    // already stands at 10 before this loader runs.
    EXPECT_EQ(none.loadsStarted(), 1);

    // An answer after the pictures went does nothing.
    std::function<void(QImage)> late;
    {
        // The loader only stores its callback, which then outlives the object that asked: gone is
        // destroyed at the end of the block.
        RichRowPictures gone(
            [&](const QString&, std::function<void(QImage)> done) { late = std::move(done); });
        (void)gone.circle(QStringLiteral("x"), 40, 1);
    }
    // The callback must notice that its owner is gone before touching it. The check is simply that
    // this call returns without a crash.
    late(QImage(4, 4, QImage::Format_RGB32));
}

// One row painted alone in a list of the width, as a screen shows it: the
// runs of text it paints, top to bottom.
struct PaintedRow {
    std::vector<velquin::testing::PaintedRun> runs;
    RichRowGeometry geometry;
};

// Builds a whole window for a single row and lets it go again on return, so each call starts with
// no cached heights or texts. The result holds values only and outlives the window. The runs and
// the geometry share viewport coordinates, so a run can be matched to a part by its position.
PaintedRow paintOne(const RichRow& row, int width, Qt::LayoutDirection direction) {
    ThemedWindow shell(Brightness::light, QSize(width, 300));
    shell.window.setLayoutDirection(direction);
    auto* view = new QListView(&shell.window);
    view->setFrameShape(QFrame::NoFrame);
    view->setGeometry(0, 0, width, 300);
    RichRowDelegate::attach(view);
    PagedListAdapter<Thread>::Presenter p;
    p.id = [](const Thread& t) { return t.id; };
    // The presenter ignores its thread and returns the row it was given; the one item in the state
    // exists only so that the model has a row to show.
    p.rich = [row](const Thread&) { return row; };
    auto* model = new PagedListAdapter<Thread>(p, view);
    view->setModel(model);
    PagedListState<Thread> state;
    state.items = {{QStringLiteral("r1"), QString(), QString(), 0}};
    model->setState(state);
    shell.window.show();
    settle();
    PaintedRow out;
    out.runs = velquin::testing::paintedRuns(view->viewport());
    // Laid out from the same row, rectangle and direction as the painted one, so its boxes are
    // where the delegate put each part.
    out.geometry = layoutRichRow(row, view->visualRect(model->index(0)), direction, metricsAt());
    return out;
}

// Removes the invisible direction isolates, U+2066 to U+2069. Painted text may carry them where
// the source does not, and a plain comparison would then fail on characters nobody sees.
QString withoutMarks(QString text) {
    text.remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
    return text;
}

// A conversation's title and two-line summary in a column too narrow for
// them: every line the row cuts ends in an ellipsis right after the last
// characters that fit, as Qt cuts a text at its end, inside a word where
// one stands there ("Ada Lovela…", not "Ada…").
TEST(RichRowElisionTest, ANarrowRowCutsItsTitleAndSummaryAtTheLastCharactersThatFit) {
    struct Case {
        QString title;
        QString summary;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {QStringLiteral("Planning the open day"),
         QStringLiteral(
             "Planning the open day: the caller\u2019s wishes were noted and a follow-up was agreed "
             "with the front desk for next week."),
         Qt::LeftToRight},
        {QStringLiteral("Ada Lovelace"),
         QStringLiteral("Ada Lovelace asked for a callback about the invoice of the last visit and the "
                        "next appointment."),
         Qt::LeftToRight},
        {QStringLiteral("Termin f\u00fcr die Vorsorgeuntersuchung vereinbaren"),
         QStringLiteral("Die W\u00fcnsche des Anrufers wurden notiert und ein Folgetermin mit der Praxis "
                        "vereinbart, sobald die Unterlagen vorliegen."),
         Qt::LeftToRight},
        {QStringLiteral(
             "\u062a\u062e\u0637\u064a\u0637 \u064a\u0648\u0645 \u0627\u0644\u0623\u0628\u0648\u0627\u0628 "
             "\u0627\u0644\u0645\u0641\u062a\u0648\u062d\u0629 \u0644\u0644\u0639\u064a\u0627\u062f\u0629"),
         QStringLiteral(
             "\u062a\u0645 \u062a\u0633\u062c\u064a\u0644 \u0631\u063a\u0628\u0627\u062a "
             "\u0627\u0644\u0645\u062a\u0635\u0644 \u0648\u0627\u0644\u0627\u062a\u0641\u0627\u0642 "
             "\u0639\u0644\u0649 \u0645\u0648\u0639\u062f \u0645\u062a\u0627\u0628\u0639\u0629 "
             "\u0645\u0639 \u0645\u0643\u062a\u0628 \u0627\u0644\u0627\u0633\u062a\u0642\u0628\u0627\u0644 "
             "\u0641\u064a \u0627\u0644\u0623\u0633\u0628\u0648\u0639 \u0627\u0644\u0642\u0627\u062f\u0645"),
         Qt::RightToLeft},
    };
    const RichRowMetrics m = metricsAt();
    const QChar ellipsis(0x2026);
    for (const Case& c : cases) {
        RichRow row;
        row.id = QStringLiteral("r1");
        row.leadingIcon = kPhone;
        row.title = c.title;
        row.meta = QStringLiteral("11:20");
        row.subtitle = c.summary;
        row.subtitleLines = 2;
        row.trailing = RichRowTrailing::chevron;
        // These two counters run over all widths of a case. The checks on a line apply only when
        // it ends in an ellipsis, so without the counters a row that never cut anything would
        // pass.
        int cuts = 0;
        int insideAWord = 0;
        for (const int width : {180, 200, 240, 270, 300, 330, 360, 390}) {
            SCOPED_TRACE(::testing::Message() << c.title.toStdString() << " at " << width << " px");
            const PaintedRow painted = paintOne(row, width, c.direction);
            ASSERT_FALSE(painted.runs.empty());
            // The title's line and the summary's lines, each one's runs joined in
            // the order they are painted (an ellipsis the text's font lacks comes
            // as a run of its own).
            QString title;
            // Keyed by the rounded bottom of the run, so runs on one line are joined and the map
            // yields the lines from top to bottom. The order matters, because each line's source
            // text depends on the line before it.
            std::map<int, QString> summary;
            for (const velquin::testing::PaintedRun& run : painted.runs) {
                const QPoint centre = run.rect.center().toPoint();
                // Sorts a run by its centre, since its edges may reach past the box it belongs to.
                // Runs in neither box, such as the meta text, are left out.
                if (painted.geometry.title.contains(centre))
                    title += run.text;
                else if (painted.geometry.subtitle.contains(centre))
                    summary[qRound(run.rect.bottom())] += run.text;
            }
            ASSERT_FALSE(title.isEmpty());
            ASSERT_FALSE(summary.empty());
            // What each painted line should read: its text from where the line
            // starts, cut as Qt cuts it to the line's box.
            struct Line {
                QString painted;
                QString from;
                QFont font;
                int width;
            };
            std::vector<Line> lines{{withoutMarks(title), c.title, m.title, painted.geometry.title.width()}};
            QString rest = c.summary;
            for (const auto& [bottom, text] : summary) {
                const QString shown = withoutMarks(text);
                // Recorded before rest moves on: the expected cut is computed from where this line
                // starts, not from where it ends.
                lines.push_back({shown, rest, m.subtitle, painted.geometry.subtitle.width()});
                // A line without an ellipsis broke between words, so its words must open the
                // remaining text and are then taken off. If rest is "Ada Lovelace asked for a
                // callback" and the line shows "Ada Lovelace asked", the next line starts from
                // "for a callback". A line that ends in an ellipsis is the last one and consumes
                // nothing.
                if (!shown.endsWith(ellipsis)) {
                    ASSERT_TRUE(rest.startsWith(shown.trimmed())) << "painted " << shown.toStdString();
                    rest = rest.mid(shown.trimmed().size()).trimmed();
                }
            }
            for (const Line& line : lines) {
                if (!line.painted.endsWith(ellipsis))
                    continue;
                ++cuts;
                const QString kept = line.painted.chopped(1);
                EXPECT_FALSE(kept.trimmed().isEmpty()) << "a line of a lone ellipsis";
                // Qt's own elidedText is the reference, given the same font and box width. Both
                // sides become std::string so that a failure prints readable text and not raw code
                // units.
                EXPECT_EQ(
                    line.painted.toStdString(),
                    QFontMetricsF(line.font).elidedText(line.from, Qt::ElideRight, line.width).toStdString());
                // A cut that keeps a letter's joining form ends in a zero-width joiner.
                QString letters = kept;
                if (letters.endsWith(QChar(0x200D)))
                    letters.chop(1);
                // Counts a cut that falls between two letters. "Ada Lovela" is followed by "c" and
                // counts; "Ada Lovelace" is followed by a space and does not.
                if (line.from.startsWith(letters) && !letters.isEmpty() && letters.back().isLetter() &&
                    line.from[letters.size()].isLetter())
                    ++insideAWord;
            }
        }
        // Each width can cut the title and the summary's last line, so eight widths allow up to 16
        // cuts. More than 4 shows that the widths are narrow enough for the case to mean
        // something.
        EXPECT_GT(cuts, 4) << "the widths cut the title and the summary";
        EXPECT_GT(insideAWord, 0) << "some widths cut inside a word";
    }
}

// A title that holds a phone number, in a row too narrow for it: the
// number is painted whole or not at all, never some of its digits; one at
// the title's end stays while the words before it give way.
TEST(RichRowElisionTest, ANumberInATitleIsPaintedWholeOrNotAtAll) {
    // A left-to-right isolate and its end mark. Around the number they keep the plus sign and the
    // digit groups in order inside Arabic text, and the row has to cut such a title without
    // breaking up what they enclose.
    const QString lri(QChar(0x2066)), pdi(QChar(0x2069));
    const QString digits = QStringLiteral("14155550100");
    struct Case {
        const char* name;
        QString title;
        Qt::LayoutDirection direction;
        bool atEnd;
    };
    const Case cases[] = {
        {"at the end", QStringLiteral("Call to +1 415 555 0100"), Qt::LeftToRight, true},
        {"isolated at the end", QStringLiteral("Call to ") + lri + QStringLiteral("+1 415 555 0100") + pdi,
         Qt::LeftToRight, true},
        {"in the middle", QStringLiteral("Call +1 415 555 0100 about the lease renewal"), Qt::LeftToRight,
         false},
        {"Arabic, isolated",
         QStringLiteral("\u0627\u062a\u0635\u0627\u0644 \u0628\u0627\u0644\u0631\u0642\u0645 ") + lri +
             QStringLiteral("+1 415 555 0100") + pdi,
         Qt::RightToLeft, true},
        {"Arabic, in the middle",
         QStringLiteral("\u0627\u062a\u0635\u0644 \u0639\u0644\u0649 ") + lri +
             QStringLiteral("+1 415 555 0100") + pdi +
             QStringLiteral(" \u0628\u062e\u0635\u0648\u0635 \u062a\u062c\u062f\u064a\u062f "
                            "\u0627\u0644\u0639\u0642\u062f"),
         Qt::RightToLeft, false},
    };
    const QFontMetricsF fm(metricsAt().title);
    // The narrowest form that still shows the number at a title's end: an ellipsis in place of the
    // words, a space and the number. Where the title's box holds this and a few pixels more, the
    // number has no excuse to be missing.
    const qreal numberWidth = fm.horizontalAdvance(QStringLiteral("\u2026 +1 415 555 0100"));
    for (const Case& c : cases) {
        RichRow row;
        row.id = QStringLiteral("r1");
        row.leadingIcon = kPhone;
        row.title = c.title;
        row.trailing = RichRowTrailing::chevron;
        bool cut = false;
        for (const int width : {120, 150, 170, 190, 210, 240, 270}) {
            SCOPED_TRACE(::testing::Message() << c.name << " at " << width << " px");
            const PaintedRow painted = paintOne(row, width, c.direction);
            QString shown;
            for (const velquin::testing::PaintedRun& run : painted.runs)
                shown += run.text;
            cut = cut || shown.contains(QChar(0x2026));
            // Strips everything but digits, so spaces, the plus sign and isolates do not matter.
            // The row has no other text with digits, so a title cut to "+1 415" would leave
            // "1415", which is neither empty nor the whole number.
            QString paintedDigits = shown;
            paintedDigits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            EXPECT_TRUE(paintedDigits.isEmpty() || paintedDigits == digits)
                << "painted " << shown.toStdString();
            // Applies only to numbers at the end. One in the middle may vanish at any of these
            // widths, since the words after it are cut along with it.
            if (c.atEnd && painted.geometry.title.width() >= numberWidth + 4) {
                EXPECT_EQ(paintedDigits, digits)
                    << "the number reads, the words give way: " << shown.toStdString();
            }
        }
        EXPECT_TRUE(cut) << c.name << ": the widths cut the title";
    }
}

// A run's header titled by a caller's number beside its time: the number
// is never cut to some of its digits: it drops its grouping spaces, then the
// time gives way to it (cut or gone), in both directions; only where the
// whole line cannot hold it does it give its place to the ellipsis.
TEST(RichRowElisionTest, ANumberTitleReadsWholeAndTheTimeGivesWay) {
    // The isolates are part of the title here, so the row has to recognise a number inside them
    // before it can drop the grouping spaces.
    const QString number = QChar(0x2066) + QStringLiteral("+1 415 555 0123") + QChar(0x2069);
    const QString digits = QStringLiteral("14155550123");
    // Digitless, so that the digits painted are the number's.
    const QString time = QStringLiteral("Yesterday evening");
    RichRow row;
    row.id = QStringLiteral("r1");
    row.leadingIcon = kPhone;
    row.title = number;
    row.trailingText = time;
    row.trailing = RichRowTrailing::time;
    bool packed = false;
    bool timeGave = false;
    // Both directions feed the same two flags below, so it is enough that packing and the
    // shortened time each appear somewhere in the sweep.
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const int width : {150, 180, 210, 240, 270, 300, 360}) {
            SCOPED_TRACE(::testing::Message() << (dir == Qt::RightToLeft ? "rtl" : "ltr") << " at " << width);
            const PaintedRow painted = paintOne(row, width, dir);
            QString shown;
            for (const velquin::testing::PaintedRun& run : painted.runs)
                shown += run.text;
            QString paintedDigits = shown;
            paintedDigits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
            // A number cut short, such as "1415", does not start with all eleven digits, so a
            // partial one fails while a missing one is let through.
            EXPECT_TRUE(paintedDigits.isEmpty() || paintedDigits.startsWith(digits))
                << "painted " << shown.toStdString();
            // From this width on the line can hold the number once the time gives up its room, so
            // leaving it out is no longer allowed.
            if (width >= 240) {
                EXPECT_TRUE(paintedDigits.startsWith(digits)) << "painted " << shown.toStdString();
            }
            EXPECT_FALSE(painted.geometry.title.intersects(painted.geometry.trailing));
            // titleText is the title as drawn, so a packed number shows as "+14155550123" without
            // spaces while row.title keeps its grouping.
            packed = packed || !painted.geometry.titleText.contains(QLatin1Char(' '));
            // True when the time is cut as well as when it is gone, because in both cases its full
            // text is missing from what was painted.
            timeGave = timeGave || !shown.contains(time);
        }
    }
    EXPECT_TRUE(packed) << "the widths made the number drop its spaces";
    EXPECT_TRUE(timeGave) << "the widths made the time give way";
}

} // namespace
