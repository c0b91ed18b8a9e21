/*
 * Checks how tool activities read in English: title, glyph, detail and the joined one-line form. A
 * table holds the expected glyph and three titles per kind, and the first test walks it through
 * the four outcomes. The later tests cover what depends on more than kind and outcome, such as an
 * account, a count or web sources, plus the fallback for unknown kinds. Two helpers build an
 * activity and share one English catalogue. A new, removed or reworded kind needs its row changed
 * here too, because both the number of kinds and their texts are compared.
 */
#include "core/server_kit/tool_activity_presenter.h"

#include "core/constants/icon_glyphs.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Expected values are spelled out as literals instead of being read from the presenter, so a
// changed text or glyph there fails here. The titles are UTF-16 literals, which keeps the curly
// apostrophe and the ellipsis exact.
struct PresenterRow {
    const char* kind;
    // Expected for the presenter itself; a failed activity shows the shared alert glyph instead.
    char16_t glyph;
    const char16_t* finished;
    const char16_t* running;
    const char16_t* failed;
};

// The whole table, with the English texts as the product shows them.
const PresenterRow kRows[] = {
    {"action_created", icon_glyphs::checkboxMarkedOutline, u"Added an action item",
     u"Updating your action items…", u"Couldn’t add an action item"},
    {"action_updated", icon_glyphs::checkboxMarkedOutline, u"Updated an action item",
     u"Updating your action items…", u"Couldn’t update an action item"},
    {"action_search", icon_glyphs::playlistCheck, u"Searched your action items",
     u"Checking your action items…", u"Couldn’t check your action items"},
    {"event_created", icon_glyphs::calendarPlus, u"Added a calendar event", u"Updating your calendar…",
     u"Couldn’t add a calendar event"},
    {"event_updated", icon_glyphs::calendarCheck, u"Updated a calendar event", u"Updating your calendar…",
     u"Couldn’t update a calendar event"},
    {"event_deleted", icon_glyphs::calendarRemove, u"Deleted a calendar event", u"Updating your calendar…",
     u"Couldn’t delete a calendar event"},
    {"event_search", icon_glyphs::calendarBlank, u"Searched your calendar", u"Checking your calendar…",
     u"Couldn’t check your calendar"},
    {"conversation_read", icon_glyphs::messageTextOutline, u"Read a past conversation",
     u"Checking your conversations…", u"Couldn’t check your conversations"},
    {"conversation_question", icon_glyphs::messageTextOutline, u"Looked into a past conversation",
     u"Checking your conversations…", u"Couldn’t check your conversations"},
    {"conversation_search", icon_glyphs::forum, u"Searched your conversations",
     u"Checking your conversations…", u"Couldn’t check your conversations"},
    {"contact_search", icon_glyphs::accountBoxOutline, u"Searched your contacts", u"Checking your contacts…",
     u"Couldn’t check your contacts"},
    {"email_lookup", icon_glyphs::emailOutline, u"Checked your email", u"Checking your email…",
     u"Couldn’t check your email"},
    {"email_search", icon_glyphs::emailOutline, u"Searched your email", u"Checking your email…",
     u"Couldn’t check your email"},
    {"email_read", icon_glyphs::emailOpenOutline, u"Read an email", u"Checking your email…",
     u"Couldn’t check your email"},
    {"email_question", icon_glyphs::emailOpenOutline, u"Looked into an email", u"Checking your email…",
     u"Couldn’t check your email"},
    {"email_draft", icon_glyphs::pencilBoxOutline, u"Drafted an email", u"Writing an email…",
     u"Couldn’t draft an email"},
    {"email_sent", icon_glyphs::send, u"Sent an email", u"Sending an email…", u"Couldn’t send an email"},
    {"note_lookup", icon_glyphs::noteOutline, u"Checked your notes", u"Checking your notes…",
     u"Couldn’t check your notes"},
    {"note_search", icon_glyphs::noteOutline, u"Searched your notes", u"Checking your notes…",
     u"Couldn’t check your notes"},
    {"note_read", icon_glyphs::noteOutline, u"Read a note", u"Checking your notes…",
     u"Couldn’t check your notes"},
    {"note_question", icon_glyphs::noteOutline, u"Looked into a note", u"Checking your notes…",
     u"Couldn’t check your notes"},
    {"job_template_lookup", icon_glyphs::clipboardText, u"Checked your call task templates",
     u"Checking your call tasks…", u"Couldn’t check your call tasks"},
    {"job_created", icon_glyphs::briefcase, u"Created a call task", u"Updating your call tasks…",
     u"Couldn’t create a call task"},
    {"job_request", icon_glyphs::briefcase, u"Checked a call task request", u"Checking your call tasks…",
     u"Couldn’t check your call tasks"},
    {"job_lookup", icon_glyphs::briefcase, u"Checked your call tasks", u"Checking your call tasks…",
     u"Couldn’t check your call tasks"},
    {"job_status", icon_glyphs::briefcase, u"Checked a call task’s status", u"Checking your call tasks…",
     u"Couldn’t check your call tasks"},
    {"job_cancelled", icon_glyphs::briefcase, u"Cancelled a call task", u"Updating your call tasks…",
     u"Couldn’t cancel a call task"},
    {"job_search", icon_glyphs::briefcase, u"Searched your call tasks", u"Checking your call tasks…",
     u"Couldn’t check your call tasks"},
    {"web_search", icon_glyphs::web, u"Searched the web", u"Searching the web…", u"Couldn’t search the web"},
    {"tool_lookup", icon_glyphs::powerSocket, u"Looked up integration tools",
     u"Looking up integration tools…", u"Couldn’t look up integration tools"},
    {"connected_tool", icon_glyphs::linkVariant, u"Used a tool", u"Using a tool…", u"A tool didn’t work"},
    {"time_check", icon_glyphs::clock, u"Checked the time", u"Checking the time…",
     u"Couldn’t check the time"},
    {"call_ended", icon_glyphs::phoneHangup, u"The AI ended the call", u"The AI ended the call",
     u"The AI ended the call"},
};

// The default count is "not reported", which differs from zero: only a reported count can yield a
// detail. Tests that need an account or sources set them on the returned value.
TranscriptToolActivity activity(const QString& kind, ToolActivityOutcome outcome,
                                std::optional<qint64> count = std::nullopt) {
    TranscriptToolActivity a;
    a.id = QStringLiteral("t1");
    a.kind = kind;
    a.outcome = outcome;
    a.count = count;
    return a;
}

const AppLocalizations& english() {
    // Built on the first call and then shared, so the returned reference stays valid across tests.
    // The locale is passed explicitly, which ties the expected texts to the English catalogue.
    static const AppLocalizations catalogue(l10n::CatalogueLocale::En);
    return catalogue;
}

TEST(ToolActivityPresenterTest, EveryKindReadsItsTitlesAndGlyph) {
    // The loop below only visits kinds listed here, so a kind added to the presenter alone would
    // go unnoticed without this count. A mismatch ends the test before the loop.
    ASSERT_EQ(toolActivityPresenterKinds().size(), qsizetype(std::size(kRows)));
    for (const PresenterRow& row : kRows) {
        // Names the kind in a failure message, since many rows share the same running or failed
        // title.
        SCOPED_TRACE(row.kind);
        const QString kind = QString::fromLatin1(row.kind);
        // Read from the presenter directly, because toolActivityGlyph also depends on the outcome.
        EXPECT_EQ(toolActivityPresenter(kind).glyph, row.glyph);
        const QString finished = QString::fromUtf16(row.finished);
        EXPECT_EQ(toolActivityTitle(english(), activity(kind, ToolActivityOutcome::ok)), finished);
        // An empty result still means that the tool ran, so it shares the finished title; the
        // difference shows in the detail, as DetailAndLine checks.
        EXPECT_EQ(toolActivityTitle(english(), activity(kind, ToolActivityOutcome::empty)), finished);
        EXPECT_EQ(toolActivityTitle(english(), activity(kind, ToolActivityOutcome::running)),
                  QString::fromUtf16(row.running));
        const TranscriptToolActivity failed = activity(kind, ToolActivityOutcome::failed);
        EXPECT_EQ(toolActivityTitle(english(), failed), QString::fromUtf16(row.failed));
        // Failure replaces the glyph for every row, whatever glyph the kind has of its own.
        EXPECT_EQ(toolActivityGlyph(failed), icon_glyphs::alertCircleOutline);
    }
}

// The fallback uses the same words as connected_tool without an account but has its own glyph, a
// wrench instead of the link.
TEST(ToolActivityPresenterTest, UnknownKindUsesTheFallback) {
    const TranscriptToolActivity unknown = activity(QStringLiteral("teleport"), ToolActivityOutcome::ok);
    EXPECT_EQ(toolActivityGlyph(unknown), icon_glyphs::wrench);
    EXPECT_EQ(toolActivityTitle(english(), unknown), QStringLiteral("Used a tool"));
    // A null kind takes the same fallback as a kind that isn't in the table.
    EXPECT_EQ(toolActivityTitle(english(), activity(QString(), ToolActivityOutcome::running)),
              QStringLiteral("Using a tool…"));
}

// The account is trimmed before it goes into the title, so surrounding spaces don't show. One made
// of spaces alone trims to nothing and reads like a missing account, giving the generic title for
// that outcome.
TEST(ToolActivityPresenterTest, ConnectedToolIsTitledWithItsAccount) {
    struct Case {
        QString account;
        ToolActivityOutcome outcome;
        QString title;
    } cases[] = {
        {QStringLiteral("  Notion "), ToolActivityOutcome::running, QStringLiteral("Using Notion…")},
        {QStringLiteral("Notion"), ToolActivityOutcome::ok, QStringLiteral("Used Notion")},
        {QStringLiteral("Notion"), ToolActivityOutcome::empty, QStringLiteral("Used Notion")},
        {QStringLiteral("Notion"), ToolActivityOutcome::failed, QStringLiteral("Couldn’t use Notion")},
        {QStringLiteral("   "), ToolActivityOutcome::running, QStringLiteral("Using a tool…")},
        {QString(), ToolActivityOutcome::ok, QStringLiteral("Used a tool")},
        {QString(), ToolActivityOutcome::failed, QStringLiteral("A tool didn’t work")},
    };
    for (const Case& c : cases) {
        TranscriptToolActivity a = activity(QStringLiteral("connected_tool"), c.outcome);
        a.account = c.account;
        // Prints the account because several cases differ only in it or in the outcome; a blank or
        // null one is recognised by its empty output.
        EXPECT_EQ(toolActivityTitle(english(), a), c.title) << c.account.toStdString();
    }
}

// An absent detail leaves the line as the bare title, without the separator. Zero and the empty
// outcome both read "Nothing found", and the outcome wins over the number: empty with a count of 5
// still finds nothing. A finished activity without a count has no detail, since unknown is not
// zero. Running and failed activities ignore a count they carry.
TEST(ToolActivityPresenterTest, DetailAndLine) {
    const QString contacts = QStringLiteral("contact_search");
    // The member named activity hides the helper function only inside this struct; the
    // initialisers below it still call the helper.
    struct Case {
        TranscriptToolActivity activity;
        std::optional<QString> detail;
        QString line;
    } cases[] = {
        {activity(contacts, ToolActivityOutcome::ok, 3), QStringLiteral("3 found"),
         QStringLiteral("Searched your contacts · 3 found")},
        {activity(contacts, ToolActivityOutcome::ok, 1), QStringLiteral("1 found"),
         QStringLiteral("Searched your contacts · 1 found")},
        {activity(contacts, ToolActivityOutcome::ok, 0), QStringLiteral("Nothing found"),
         QStringLiteral("Searched your contacts · Nothing found")},
        {activity(contacts, ToolActivityOutcome::empty, 5), QStringLiteral("Nothing found"),
         QStringLiteral("Searched your contacts · Nothing found")},
        {activity(contacts, ToolActivityOutcome::ok), std::nullopt, QStringLiteral("Searched your contacts")},
        {activity(QStringLiteral("event_search"), ToolActivityOutcome::running, 3), std::nullopt,
         QStringLiteral("Checking your calendar…")},
        {activity(QStringLiteral("email_sent"), ToolActivityOutcome::failed, 2), std::nullopt,
         QStringLiteral("Couldn’t send an email")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        EXPECT_EQ(toolActivityDetail(english(), c.activity), c.detail);
        EXPECT_EQ(toolActivityLine(english(), c.activity), c.line);
    }
}

TEST(ToolActivityPresenterTest, WebSearchNamesEachHostOnce) {
    TranscriptToolActivity search = activity(QStringLiteral("web_search"), ToolActivityOutcome::ok, 2);
    search.sources = {{QStringLiteral("A"), QUrl(QStringLiteral("https://www.Example.com/a")), std::nullopt},
                      {QStringLiteral("B"), QUrl(QStringLiteral("https://example.com/b")), std::nullopt},
                      {QString(), QUrl(QStringLiteral("https://news.test/c")), std::nullopt}};
    // The sources take precedence over the count of 2 set above, which would otherwise read "2
    // found".
    EXPECT_EQ(toolActivityDetail(english(), search), QStringLiteral("example.com, news.test"));
    EXPECT_EQ(toolActivityLine(english(), search),
              QStringLiteral("Searched the web · example.com, news.test"));
    // The sources and the count are still set here, so this shows that the running state alone
    // suppresses the detail.
    search.outcome = ToolActivityOutcome::running;
    EXPECT_EQ(toolActivityLine(english(), search), QStringLiteral("Searching the web…"));
    search.outcome = ToolActivityOutcome::ok;
    // Without sources a web search falls back to its count, like the other kinds.
    search.sources.clear();
    EXPECT_EQ(toolActivityLine(english(), search), QStringLiteral("Searched the web · 2 found"));
}

// The three titles of this kind are the same text, so the outcome is visible only through the
// glyph, which still changes on failure.
TEST(ToolActivityPresenterTest, CallEndedReadsTheSameInEveryState) {
    for (const ToolActivityOutcome outcome : {ToolActivityOutcome::running, ToolActivityOutcome::ok,
                                              ToolActivityOutcome::empty, ToolActivityOutcome::failed}) {
        const TranscriptToolActivity ended = activity(QStringLiteral("call_ended"), outcome);
        EXPECT_EQ(toolActivityTitle(english(), ended), QStringLiteral("The AI ended the call"));
        EXPECT_EQ(toolActivityGlyph(ended), outcome == ToolActivityOutcome::failed
                                                ? icon_glyphs::alertCircleOutline
                                                : icon_glyphs::phoneHangup);
    }
}

} // namespace
} // namespace velquin
