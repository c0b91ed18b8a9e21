/*
 * Pins the exact output of CallShareFormatter: the plain text in English and German, selected HTML
 * lines in both, and one complete English HTML document. A shared sample call feeds three of the
 * tests, while small inputs cover absent fields and web searches. The catalogue is passed to the
 * formatter as an argument, but the formatting locale is a process-wide tag, so a test sets the
 * tag before it formats and the fixture puts the earlier value back. The last test sends the same
 * output through the clipboard and the share callback.
 */
#include "core/desktop/call_share_formatter.h"

#include "core/i18n/locale_provider.h"
#include "l10n/locale_resolution.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Times without an offset are local times, so the expected clock readings
// hold in any time zone.
qint64 localSeconds(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min)).toSecsSinceEpoch();
}

// Status and event time stay unset unless given, which the expected output depends on: an action
// without a status gets the open box, and an event without a time reads "No date".
ActionResponse item(const char* type, const char* title, std::optional<QString> status = std::nullopt,
                    std::optional<qint64> eventTime = std::nullopt) {
    ActionResponse r;
    r.type = QString::fromUtf8(type);
    r.title = QString::fromUtf8(title);
    r.status = std::move(status);
    r.eventTime = eventTime;
    return r;
}

// The formatting tag outlives a test, so without the restore a test that ends on "de" would change
// the dates expected by whatever runs next in the same process.
class CallShareFormatterTest : public ::testing::Test {
protected:
    void SetUp() override { savedTag = defaultFormattingLocaleTag(); }
    void TearDown() override { setDefaultFormattingLocaleTag(savedTag); }
    QString savedTag;

    // Built so that one input reaches many cases. "USER" shows that roles match regardless of
    // case, "Speaker 2" is kept as written, a turn without a role becomes "Unknown", and the turn
    // holding just spaces must vanish from the output. The "job" item belongs to no section and
    // must vanish too. " Hello " is expected trimmed, and the fallback title must lose to the
    // title in the conversation.
    CallShareFormatter::Input full() const {
        return {
            {item("action", "Send <quote>", QStringLiteral("completed")), item("action", "Call back"),
             item("event", "Demo", std::nullopt, localSeconds(2026, 3, 9, 9, 30)), item("event", "Later"),
             item("job", "ignored")},
            Json{{"Title", "Q&A's call"},
                 {"CreatedAt", "2026-03-05T14:07:00"},
                 {"DurationSeconds", 125},
                 {"Actor", "Ada"},
                 {"TranscriptSummary", "All good"},
                 {"Transcript", Json::array({Json{{"Role", "USER"}, {"Text", " Hello "}},
                                             Json{{"Role", "assistant"}, {"Text", "Hi"}},
                                             Json{{"Role", "Speaker 2"}, {"Text", "x"}}, Json{{"Text", "y"}},
                                             Json{{"Role", "me"}, {"Text", "   "}}})}},
            QStringLiteral("Call summary")};
    }
};

TEST_F(CallShareFormatterTest, BothFormatsInTwoLocales) {
    // Ten box-drawing characters (U+2500). The plain text uses this line three times: under the
    // heading, before the transcript and before the footer.
    const QString rule(10, QChar(0x2500));
    struct LocaleCase {
        const char* tag;
        QString plain;
        QString meta;
    };
    // The duration of 125 seconds is 2 * 60 + 5, hence "2 min 5 sec". English times carry a narrow
    // no-break space (U+202F) before AM or PM, so an ordinary space there would fail the
    // comparison; German uses the 24-hour clock. Titles, names and spoken text stay untranslated.
    const LocaleCase cases[] = {
        {"en",
         QStringLiteral("Q&A's call\n"
                        "March 5, 2026 2:07\u202fPM \u2022 2 min 5 sec \u2022 Ada\n") +
             rule +
             QStringLiteral("\n\n"
                            "Summary\nAll good\n\n"
                            "Action items\n\u2611 Send <quote>\n\u2610 Call back\n\n"
                            "Events\n\u2022 Demo (Mar 9, 2026 9:30\u202fAM)\n\u2022 Later (No date)\n\n") +
             rule +
             QStringLiteral("\n\nTranscript\n\n"
                            "You: Hello\n\nAI: Hi\n\nSpeaker 2: x\n\nUnknown: y\n\n") +
             rule + QStringLiteral("\nShared from Velquin\n"),
         QStringLiteral("March 5, 2026 2:07\u202fPM \u2022 2 min 5 sec \u2022 Ada")},
        {"de",
         QStringLiteral("Q&A's call\n"
                        "5. M\u00e4rz 2026 14:07 \u2022 2 Min. 5 Sek. \u2022 Ada\n") +
             rule +
             QStringLiteral("\n\n"
                            "Zusammenfassung\nAll good\n\n"
                            "Aufgaben\n\u2611 Send <quote>\n\u2610 Call back\n\n"
                            "Termine\n\u2022 Demo (9. M\u00e4rz 2026 09:30)\n\u2022 Later (Kein Datum)\n\n") +
             rule +
             QStringLiteral("\n\nTranskript\n\n"
                            "Du: Hello\n\nKI: Hi\n\nSpeaker 2: x\n\nUnbekannt: y\n\n") +
             rule + QStringLiteral("\nGeteilt aus Velquin\n"),
         QStringLiteral("5. M\u00e4rz 2026 14:07 \u2022 2 Min. 5 Sek. \u2022 Ada")},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.tag);
        // Tag and catalogue must name the same language. Setting just one of them would mix, say,
        // German headings with English dates.
        setDefaultFormattingLocaleTag(QString::fromUtf8(c.tag));
        const AppLocalizations l10n = lookupAppLocalizations(AppLocale{QString::fromUtf8(c.tag)});
        EXPECT_EQ(CallShareFormatter::plainText(full(), l10n), c.plain);
        const QString html = CallShareFormatter::html(full(), l10n);
        const QStringList lines = html.split(QLatin1Char('\n'));
        // Stops the test here on a short document, because the fixed indexes below would run past
        // the end of the list.
        ASSERT_GE(lines.size(), 8);
        EXPECT_EQ(lines[1], QStringLiteral("<h1 style=\"margin-bottom: 5px;\">Q&amp;A&#39;s call</h1>"));
        EXPECT_EQ(lines[2], QStringLiteral("<p style=\"color: #666; margin-top: 0;\">") + c.meta +
                                QStringLiteral("</p>"));
        // On a string list, contains compares whole lines, so extra markup around the item would
        // fail here as well.
        EXPECT_TRUE(
            lines.contains(QStringLiteral("<li style=\"padding: 4px 0; text-decoration: line-through; color: "
                                          "#888;\">\u2611 Send &lt;quote&gt;</li>")));
        // The space after the last semicolon belongs to the fixed layout: it stands where a
        // completed item has its strike-through style.
        EXPECT_TRUE(lines.contains(QStringLiteral("<li style=\"padding: 4px 0; \">\u2610 Call back</li>")));
        // Same three places as in the plain text: after the date line, before the transcript and
        // before the footer.
        EXPECT_EQ(html.count(QStringLiteral("<hr>")), 3);
    }
}

TEST_F(CallShareFormatterTest, EnglishHtmlDocument) {
    setDefaultFormattingLocaleTag(QStringLiteral("en"));
    // A default AppLocale is expected to resolve to the English catalogue.
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    CallShareFormatter::Input in = full();
    // Keeps the two action items and drops both events and the "job" item, so the expected
    // document has no events heading.
    in.feedItems.resize(2);
    // Markup in spoken text has to arrive as visible characters, so "<b>" is expected as
    // "&lt;b&gt;".
    in.conversation["Transcript"] = Json::array({Json{{"Role", "user"}, {"Text", "<b>"}}});
    EXPECT_EQ(
        CallShareFormatter::html(in, en),
        QStringLiteral(
            "<div style=\"font-family: -apple-system, system-ui, sans-serif; line-height: 1.6;\">\n"
            "<h1 style=\"margin-bottom: 5px;\">Q&amp;A&#39;s call</h1>\n"
            "<p style=\"color: #666; margin-top: 0;\">March 5, 2026 2:07\u202fPM \u2022 2 min 5 sec \u2022 "
            "Ada</p>\n"
            "<hr>\n"
            "<h2>Summary</h2>\n"
            "<p style=\"background: #f5f5f5; padding: 12px; border-radius: 8px;\">All good</p>\n"
            "<h2>Action items</h2>\n"
            "<ul style=\"list-style: none; padding-left: 0;\">\n"
            "<li style=\"padding: 4px 0; text-decoration: line-through; color: #888;\">\u2611 Send "
            "&lt;quote&gt;</li>\n"
            "<li style=\"padding: 4px 0; \">\u2610 Call back</li>\n"
            "</ul>\n"
            "<hr>\n"
            "<h2>Transcript</h2>\n"
            "<p style=\"margin: 12px 0;\"><strong>You:</strong> &lt;b&gt;</p>\n"
            "<hr>\n"
            "<p style=\"color: #aaa; font-size: 12px;\">Shared from Velquin</p>\n"
            "</div>\n"));
}

// With no title in the conversation the fallback is used, and with no duration or actor the second
// line is the date alone, without any bullet separator.
TEST_F(CallShareFormatterTest, OnlyTitleAndTimeAndTheFallbackTitle) {
    setDefaultFormattingLocaleTag(QStringLiteral("en"));
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const CallShareFormatter::Input in{
        {}, Json{{"CreatedAt", "2026-03-05T14:07:00"}}, QStringLiteral("Call summary")};
    const QString rule(10, QChar(0x2500));
    // The two rules stand with one blank line between them, since no section lies in between.
    EXPECT_EQ(CallShareFormatter::plainText(in, en),
              QStringLiteral("Call summary\nMarch 5, 2026 2:07\u202fPM\n") + rule + QStringLiteral("\n\n") +
                  rule + QStringLiteral("\nShared from Velquin\n"));
    const QString html = CallShareFormatter::html(in, en);
    // Two instead of three, because the third rule comes with the transcript.
    EXPECT_EQ(html.count(QStringLiteral("<hr>")), 2);
    EXPECT_FALSE(html.contains(QStringLiteral("<h2>")));
    EXPECT_EQ(CallShareFormatter::subject(in), QStringLiteral("Call summary"));
}

TEST_F(CallShareFormatterTest, WebSearchSourcesAsLinesAndLinks) {
    setDefaultFormattingLocaleTag(QStringLiteral("en"));
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const CallShareFormatter::Input in{
        {},
        Json{{"Title", "T"},
             {"CreatedAt", "2026-03-05T14:07:00"},
             {"Transcript", Json::array({Json{{"Role", "user"}, {"Text", "Look it up"}}})},
             {"WebSearches",
              Json::array(
                  {Json{{"OffsetMs", 0},
                        {"Sources",
                         Json::array({Json{{"Title", ""}, {"URL", "https://www.example.org/a?b=1&c=2"}},
                                      Json{{"Title", "Docs"}, {"URL", "https://docs.example.com/"}}})}}})}},
        QString()};
    const QString plain = CallShareFormatter::plainText(in, en);
    // The heading lists hosts for both sources, even for the one with a title. The lines below it
    // give the label and then the full address, with its "&" unescaped because this is plain text.
    EXPECT_TRUE(plain.contains(QStringLiteral("Searched the web \u00b7 example.org, docs.example.com\n\u2022 "
                                              "example.org https://www.example.org/a?b=1&c=2\n"
                                              "\u2022 Docs https://docs.example.com/\n\n")))
        << plain.toStdString();
    const QString html = CallShareFormatter::html(in, en);
    // Here the heading has no hosts, and the "&" inside the href is written as "&amp;".
    EXPECT_TRUE(html.contains(
        QStringLiteral("<p style=\"margin: 12px 0 4px; color: #666;\"><em>Searched the web</em></p>\n"
                       "<ul style=\"margin-top: 0;\">\n"
                       "<li><a href=\"https://www.example.org/a?b=1&amp;c=2\">example.org</a></li>\n")))
        << html.toStdString();
}

TEST_F(CallShareFormatterTest, CopyPutsHtmlAndTextOnTheClipboardTogether) {
    setDefaultFormattingLocaleTag(QStringLiteral("en"));
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(CallShareFormatter::copyAsRichText(full(), en, clipboard));
    // The clipboard owns this object, and the pointer can become invalid when the clipboard
    // changes. It is read again at the end of the test, so nothing in between may copy anything.
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->hasText());
    EXPECT_EQ(data->html(), CallShareFormatter::html(full(), en));
    EXPECT_EQ(data->text(), CallShareFormatter::plainText(full(), en));

    // Both strings are captured by reference and checked right after the call, so the sheet has to
    // run before shareAsText returns.
    QString shared;
    QString subject;
    CallShareFormatter::shareAsText(full(), en, QRect(1, 2, 3, 4),
                                    [&](const QString& t, const QString& s, const QRect&) {
                                        shared = t;
                                        subject = s;
                                    });
    EXPECT_EQ(subject, QStringLiteral("Q&A's call"));
    // The share sheet and the clipboard must offer the same plain text.
    EXPECT_EQ(shared, data->text());
}

} // namespace
} // namespace velquin
