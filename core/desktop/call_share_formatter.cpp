/*
 * Turns a call's conversation JSON and its feed items into a shareable summary, as plain text or
 * HTML. derive collects the values once per rendering, and plainText and html lay them out in the
 * same order: title, meta line, summary, action items, events, transcript and footer, leaving out
 * empty sections. shareAsText passes the text to a share sheet, and copyAsRichText puts both forms
 * on the clipboard. A section added to one layout has to be added to the other by hand.
 */
#include "core/desktop/call_share_formatter.h"

#include "core/server_kit/tool_activity_presenter.h"

#include "core/i18n/formats.h"
#include "core/utils/clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velquin {

namespace {

const QString kRule = QString(10, QChar(0x2500));
const QString kSeparator = QStringLiteral(" \u2022 ");
const QString kBullet = QStringLiteral("\u2022 ");

// What both layouts show, computed once.
struct Derived {
    QString title;
    QString created;
    std::optional<QString> duration;
    std::optional<QString> actor;
    QString summary;
    // These point into the caller's feedItems, so a Derived must not outlive the Input it was made
    // from.
    std::vector<const ActionResponse*> actions;
    std::vector<const ActionResponse*> events;
    std::vector<TranscriptEntry> transcript;
    // Says that the source array had entries; the section heading then appears even if every turn
    // turns out blank.
    bool hasTranscript = false;
};

// A missing key, a null and a value of another type all read as empty text, so callers need no
// type check of their own.
QString textAt(const Json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? qstr(it->get<std::string>()) : QString();
}

// True for a value of any type except null, so a caller that needs a certain type still has to
// test for it.
bool has(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && !object.at(key).is_null();
}

QString titleOf(const CallShareFormatter::Input& in) {
    // The fallback applies only when the title is absent or null; an empty title string is kept as
    // it is.
    return has(in.conversation, "Title") ? textAt(in.conversation, "Title") : in.fallbackTitle;
}

QString eventDate(const ActionResponse& event, const AppLocalizations& l10n) {
    if (!event.eventTime) {
        return l10n.callShareNoDate();
    }
    // The event time is in seconds since the epoch and is shown in the local time zone of the
    // sharing device.
    return formatDateAndTimeBySkeletons(QDateTime::fromSecsSinceEpoch(*event.eventTime).toLocalTime(),
                                        "yMMMd", "jm");
}

Derived derive(const CallShareFormatter::Input& in, const AppLocalizations& l10n) {
    Derived d;
    const Json& c = in.conversation;
    d.title = titleOf(in);
    // A missing or unreadable timestamp parses as invalid, and the current time stands in for it
    // so that the meta line always has a date.
    QDateTime created = QDateTime::fromString(textAt(c, "CreatedAt"), Qt::ISODateWithMs);
    if (!created.isValid()) {
        created = Clock::instance().now();
    }
    d.created = formatDateAndTimeBySkeletons(created.toLocalTime(), "yMMMMd", "jm");
    // The integer test comes before get, so a duration sent as text or as a fraction such as 12.5
    // is left out and not converted.
    if (has(c, "DurationSeconds") && c.at("DurationSeconds").is_number_integer()) {
        d.duration = formatCompactDuration(l10n, c.at("DurationSeconds").get<qint64>());
    }
    const QString actor = textAt(c, "Actor");
    if (!actor.isEmpty()) {
        d.actor = actor;
    }
    d.summary = textAt(c, "TranscriptSummary");
    // Feed order is kept within each group, and items that are neither an action nor an event are
    // dropped.
    for (const ActionResponse& item : in.feedItems) {
        if (item.isAction()) {
            d.actions.push_back(&item);
        } else if (item.isEvent()) {
            d.events.push_back(&item);
        }
    }
    // value() throws on anything but an object, hence the guard. A null or non-array transcript
    // then counts as none.
    const Json lines = c.is_object() ? c.value("Transcript", Json()) : Json();
    d.hasTranscript = lines.is_array() && !lines.empty();
    if (d.hasTranscript) {
        // Merges the spoken lines with the tool activities of the same conversation; each layout
        // walks the resulting entries in order.
        d.transcript = buildTranscriptTimeline(lines, TranscriptToolActivity::listFromConversation(c));
    }
    return d;
}

// Trimming makes a turn of only whitespace empty, which both layouts take as the sign to skip it.
QString turnText(const Json& turn) {
    return textAt(turn, "Text").trimmed();
}

QString sourceLabel(const ToolActivitySource& source) {
    QString label = source.title.isEmpty() ? source.host() : source.title;
    if (source.date) {
        // Noon stands in for the missing time of day: midnight does not exist on some days when a
        // zone's clocks go forward.
        label += QStringLiteral(" (") + formatDateBySkeleton(QDateTime(*source.date, QTime(12, 0)), "yMMMd") +
                 QLatin1Char(')');
    }
    return label;
}

QString activityLine(const AppLocalizations& l10n, const TranscriptToolActivity& a) {
    return toolActivityLine(l10n, a);
}

// With sources, the HTML lists them right below, so the title alone is enough; without sources the
// full activity line is used. The plain text uses the full line in both cases.
QString activityHeading(const AppLocalizations& l10n, const TranscriptToolActivity& a) {
    if (!a.sources.empty()) {
        return toolActivityTitle(l10n, a);
    }
    return activityLine(l10n, a);
}

QString checkMark(const ActionResponse& item) {
    return item.isCompleted() ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
}

} // namespace

QString CallShareFormatter::escapeHtml(QString text) {
    // The ampersand has to go first. Replaced last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;". Quotes are covered as well because the result is also used inside an href
    // attribute.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return text;
}

QString CallShareFormatter::speakerLabel(const Json& turn, const AppLocalizations& l10n) {
    const QString role =
        has(turn, "Role") ? textAt(turn, "Role") : l10n.dashboardCalendarEventDetailSheetUnknownOrganizer();
    // Only the comparison ignores case. "Speaker 1" becomes the label for the user, while an
    // unmatched role such as "Speaker 2" is returned with its own spelling.
    const QString lower = role.toLower();
    if (lower == QLatin1String("user") || lower == QLatin1String("speaker 1") ||
        lower == QLatin1String("me")) {
        return l10n.speakerLabelYou();
    }
    if (lower == QLatin1String("assistant") || lower == QLatin1String("model") ||
        lower == QLatin1String("robot") || lower == QLatin1String("ivr")) {
        return l10n.chatAichatscreenAiLabel();
    }
    return role;
}

// Shares titleOf with the layouts, so the subject matches the heading of the shared text.
QString CallShareFormatter::subject(const Input& input) {
    return titleOf(input);
}

QString CallShareFormatter::plainText(const Input& in, const AppLocalizations& l10n) {
    const Derived d = derive(in, l10n);
    QString out;
    auto line = [&](const QString& text) { out += text + QLatin1Char('\n'); };
    line(d.title);
    // Duration and actor each bring their own leading separator, so leaving either out never
    // leaves a dangling bullet.
    QString meta = d.created;
    if (d.duration) {
        meta += kSeparator + *d.duration;
    }
    if (d.actor) {
        meta += kSeparator + *d.actor;
    }
    line(meta);
    line(kRule);
    line({});
    if (!d.summary.isEmpty()) {
        line(l10n.callShareSectionSummary());
        line(d.summary);
        line({});
    }
    if (!d.actions.empty()) {
        line(l10n.developerScopeGroupActionItems());
        for (const ActionResponse* a : d.actions) {
            line(checkMark(*a) + QLatin1Char(' ') + a->title);
        }
        line({});
    }
    if (!d.events.empty()) {
        line(l10n.callShareSectionEvents());
        for (const ActionResponse* e : d.events) {
            line(kBullet + e->title + QStringLiteral(" (") + eventDate(*e, l10n) + QLatin1Char(')'));
        }
        line({});
    }
    if (d.hasTranscript) {
        line(kRule);
        line({});
        line(l10n.callShareSectionTranscript());
        line({});
        for (const TranscriptEntry& entry : d.transcript) {
            // An entry with a line is handled as speech. A blank turn writes nothing, not even its
            // spacer line, so skipped turns leave no gaps.
            if (entry.line) {
                const QString text = turnText(*entry.line);
                if (!text.isEmpty()) {
                    line(speakerLabel(*entry.line, l10n) + QStringLiteral(": ") + text);
                    line({});
                }
            } else if (entry.activity) {
                line(activityLine(l10n, *entry.activity));
                for (const ToolActivitySource& s : entry.activity->sources) {
                    // Plain text cannot hide an address behind a label, so it is written out after
                    // the label.
                    line(kBullet + sourceLabel(s) + QLatin1Char(' ') + s.address.toString());
                }
                line({});
            }
        }
    }
    line(kRule);
    line(l10n.callShareFooter());
    return out;
}

QString CallShareFormatter::html(const Input& in, const AppLocalizations& l10n) {
    const Derived d = derive(in, l10n);
    QString out;
    // The newline after each piece only keeps the markup readable; the spacing on screen comes
    // from the tags and inline styles.
    auto step = [&](const QString& text) { out += text + QLatin1Char('\n'); };
    step(QStringLiteral(
        "<div style=\"font-family: -apple-system, system-ui, sans-serif; line-height: 1.6;\">"));
    step(QStringLiteral("<h1 style=\"margin-bottom: 5px;\">") + escapeHtml(d.title) +
         QStringLiteral("</h1>"));
    QString meta = QStringLiteral("<p style=\"color: #666; margin-top: 0;\">") + d.created;
    if (d.duration) {
        meta += kSeparator + *d.duration;
    }
    if (d.actor) {
        meta += kSeparator + escapeHtml(*d.actor);
    }
    step(meta + QStringLiteral("</p>"));
    step(QStringLiteral("<hr>"));
    auto heading = [&](const QString& text) {
        step(QStringLiteral("<h2>") + escapeHtml(text) + QStringLiteral("</h2>"));
    };
    if (!d.summary.isEmpty()) {
        heading(l10n.callShareSectionSummary());
        step(QStringLiteral("<p style=\"background: #f5f5f5; padding: 12px; border-radius: 8px;\">") +
             escapeHtml(d.summary) + QStringLiteral("</p>"));
    }
    if (!d.actions.empty()) {
        heading(l10n.developerScopeGroupActionItems());
        // List markers are switched off because each entry starts with its own check mark.
        step(QStringLiteral("<ul style=\"list-style: none; padding-left: 0;\">"));
        for (const ActionResponse* a : d.actions) {
            // The style attribute stays open here so that a completed item can add its
            // strike-through; the quote and bracket that close it follow below.
            QString li = QStringLiteral("<li style=\"padding: 4px 0; ");
            if (a->isCompleted()) {
                li += QStringLiteral("text-decoration: line-through; color: #888;");
            }
            li += QStringLiteral("\">") + checkMark(*a) + QLatin1Char(' ') + escapeHtml(a->title) +
                  QStringLiteral("</li>");
            step(li);
        }
        step(QStringLiteral("</ul>"));
    }
    if (!d.events.empty()) {
        heading(l10n.callShareSectionEvents());
        step(QStringLiteral("<ul>"));
        for (const ActionResponse* e : d.events) {
            step(QStringLiteral("<li>") + escapeHtml(e->title) + QStringLiteral(" <em>(") +
                 eventDate(*e, l10n) + QStringLiteral(")</em></li>"));
        }
        step(QStringLiteral("</ul>"));
    }
    if (d.hasTranscript) {
        step(QStringLiteral("<hr>"));
        heading(l10n.callShareSectionTranscript());
        for (const TranscriptEntry& entry : d.transcript) {
            if (entry.line) {
                const QString text = turnText(*entry.line);
                if (!text.isEmpty()) {
                    step(QStringLiteral("<p style=\"margin: 12px 0;\"><strong>") +
                         escapeHtml(speakerLabel(*entry.line, l10n)) + QStringLiteral(":</strong> ") +
                         escapeHtml(text) + QStringLiteral("</p>"));
                }
            } else if (entry.activity) {
                // The heading's bottom margin is smaller than that of a turn, which keeps the
                // source list visually attached to it.
                const TranscriptToolActivity& a = *entry.activity;
                step(QStringLiteral("<p style=\"margin: 12px 0 4px; color: #666;\"><em>") +
                     escapeHtml(activityHeading(l10n, a)) + QStringLiteral("</em></p>"));
                // Without this test an activity that has no sources would leave an empty list in
                // the output.
                if (!a.sources.empty()) {
                    step(QStringLiteral("<ul style=\"margin-top: 0;\">"));
                    for (const ToolActivitySource& s : a.sources) {
                        // Address and label are escaped separately: a quote in the address would
                        // otherwise end the attribute early.
                        step(QStringLiteral("<li><a href=\"") + escapeHtml(s.address.toString()) +
                             QStringLiteral("\">") + escapeHtml(sourceLabel(s)) +
                             QStringLiteral("</a></li>"));
                    }
                    step(QStringLiteral("</ul>"));
                }
            }
        }
    }
    step(QStringLiteral("<hr>"));
    step(QStringLiteral("<p style=\"color: #aaa; font-size: 12px;\">") + escapeHtml(l10n.callShareFooter()) +
         QStringLiteral("</p>"));
    step(QStringLiteral("</div>"));
    return out;
}

void CallShareFormatter::shareAsText(const Input& input, const AppLocalizations& catalogue,
                                     const QRect& anchor, const ShareSheet& sheet) {
    const QString text = plainText(input, catalogue);
    // An empty sheet is reported by an exception, so a caller has to check that sharing is
    // available or catch it.
    if (!sheet) {
        throw std::logic_error("no share sheet on this desktop");
    }
    sheet(text, subject(input), anchor);
}

bool CallShareFormatter::copyAsRichText(const Input& input, const AppLocalizations& catalogue,
                                        QClipboard* clipboard) {
    // A null clipboard argument selects the application's own, which needs a running
    // QGuiApplication; passing one in lets the caller choose the target.
    QClipboard* target = clipboard ? clipboard : QGuiApplication::clipboard();
    if (!target) {
        throw std::logic_error("no clipboard");
    }
    auto* data = new QMimeData;
    // Both forms go into one QMimeData, so the pasting program can take the HTML or the plain
    // text, whichever it supports.
    data->setHtml(html(input, catalogue));
    data->setText(plainText(input, catalogue));
    // The clipboard takes ownership of data, so it must not be deleted or reused after this call.
    target->setMimeData(data);
    return true;
}

} // namespace velquin
