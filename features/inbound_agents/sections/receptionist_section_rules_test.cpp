/*
 * Checks the plain functions behind the receptionist editor: values go in and values come out,
 * with no page or service involved. Larger groups are tables of rows walked by one loop, where the
 * trace or message names the row that failed. Texts that belong to the app are compared with the
 * catalogue's own getters, so a reworded translation does not break a test, while texts taken from
 * the record are written out. Some tests build one agent up step by step, so their later
 * expectations rest on the assignments above them and cannot be reordered freely.
 */
#include "features/inbound_agents/sections/receptionist_section_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using S = SetupSection;

// A default AppLocale stands for English; the label rows further down depend on that when they
// expect "Deutsch · German".
AppLocalizations en() {
    return lookupAppLocalizations(AppLocale{});
}

// Builds the smallest agent that the priority rules can tell apart. Routing is present even when
// the mode is empty, so an agent with no routing at all has to be written as InboundAgent{}, as
// the last table row does.
InboundAgent agentWith(QStringList builtIn, QString mode, QStringList keywords, int faqs) {
    InboundAgent a;
    a.toolSelection = ToolSelection{.builtIn = std::move(builtIn), .mcp = {}};
    a.routing = InboundAgentRouting{};
    a.routing->mode = std::move(mode);
    // Without keywords the escalation rules stay unset instead of holding an empty list, so those
    // rows also cover a record that has no rules.
    if (!keywords.isEmpty()) {
        a.escalationRules = EscalationRules{
            .urgentKeywords = std::move(keywords), .vipNumbers = {}, .escalateOnRequest = false};
    }
    // The entries are identical on purpose: the rows vary the number of answers and not their
    // text.
    for (int i = 0; i < faqs; ++i) {
        a.knowledgeBase.push_back({QStringLiteral("Q"), QStringLiteral("A")});
    }
    return a;
}

// The order of the expected sections counts as much as their choice, because the vectors are
// compared whole.
TEST(ReceptionistSetupRulesTest, PrioritiesFollowWhatTheReceptionistDoes) {
    const QString booking = QStringLiteral("book_appointment");
    const QString sms = QStringLiteral("send_sms_followup");
    struct Row {
        const char* name;
        InboundAgent agent;
        std::vector<SetupSection> expected;
    };
    // The rows also fix which trait wins. Booking with the keyword "leak" yields no transfers row,
    // and three answers beside an urgent keyword yield no answers row. An empty mode with nothing
    // else set still brings up routing, as does an agent without any selection.
    const Row rows[] = {
        {"booking, time based",
         agentWith({booking}, "time_based", {}, 0),
         {S::services, S::hours, S::staff, S::calendar, S::routing}},
        {"booking",
         agentWith({booking}, "always_ai", {"leak"}, 0),
         {S::services, S::hours, S::staff, S::calendar}},
        {"time based", agentWith({}, "time_based", {"leak"}, 0), {S::hours, S::routing, S::transfers}},
        {"urgent keywords",
         agentWith({}, "always_ai", {"leak"}, 3),
         {S::instructions, S::transfers, S::outcomes}},
        {"nothing yet", agentWith({}, "", {}, 0), {S::instructions, S::outcomes, S::routing}},
        {"texting, no answers", agentWith({sms}, "", {}, 0), {S::answers, S::hours, S::business}},
        {"answers", agentWith({}, "", {}, 2), {S::answers, S::hours, S::business}},
        {"no selection at all", InboundAgent{}, {S::instructions, S::outcomes, S::routing}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(setupPriorities(row.agent), row.expected);
    }

    // Five of the twelve sections are priorities in the first row, so the other seven must come
    // back here, in a fixed order of their own.
    const std::vector<SetupSection> further = furtherSetupSections(rows[0].expected);
    EXPECT_EQ(further, (std::vector<SetupSection>{S::business, S::instructions, S::answers, S::tools,
                                                  S::limits, S::transfers, S::outcomes}));
    // At most three sections are named, in an order that differs from the list passed in:
    // transfers comes before tools although tools stands first in it. In the second case routing
    // is left over too, takes the first place and pushes limits out.
    EXPECT_EQ(moreSettingsNamed(further), (std::vector<SetupSection>{S::transfers, S::tools, S::limits}));
    EXPECT_EQ(moreSettingsNamed(furtherSetupSections({S::answers, S::hours, S::business})),
              (std::vector<SetupSection>{S::routing, S::transfers, S::tools}));
}

// Several fields may share one row, such as the three caller lists under routing. The mapping lets
// a refused field be traced to the row that has to open to show its error.
TEST(ReceptionistSetupRulesTest, RowThatHoldsAFieldWithAnError) {
    const std::pair<const char*, SetupSection> rows[] = {
        {"greeting", S::instructions}, {"smsPhone", S::outcomes},  {"webhook", S::outcomes},
        {"vip", S::transfers},         {"maxDuration", S::limits}, {"aiCallers", S::routing},
        {"whitelist", S::routing},     {"blacklist", S::routing},
    };
    for (const auto& [field, row] : rows) {
        EXPECT_EQ(setupSectionForField(QString::fromLatin1(field)), row) << field;
    }
}

// One agent is filled in step by step, so each block sees what the earlier blocks stored.
TEST(ReceptionistSetupRulesTest, RowSummaries) {
    const AppLocalizations t = en();
    InboundAgent a;
    // A section with nothing in it is not always silent: services, staff and calendar answer with
    // a prompt or a hint, while outcomes and routing give an empty text.
    EXPECT_EQ(setupSectionSummary(S::services, a, t, std::nullopt), t.inboundAgentServicesAdd());
    EXPECT_EQ(setupSectionSummary(S::staff, a, t, std::nullopt), t.inboundAgentEmployeesHint());
    EXPECT_EQ(setupSectionSummary(S::calendar, a, t, std::nullopt),
              t.inboundAgentCalendarInternalDescription());
    EXPECT_EQ(setupSectionSummary(S::outcomes, a, t, std::nullopt), QString());
    EXPECT_EQ(setupSectionSummary(S::routing, a, t, std::nullopt), QString());

    ServiceItem cut;
    cut.name = QStringLiteral("Cut");
    cut.durationMinutes = 30;
    // A name made only of spaces is left out of the summary, so three services give two entries.
    ServiceItem blank;
    blank.name = QStringLiteral("   ");
    ServiceItem colour;
    colour.name = QStringLiteral("Colour");
    a.serviceCatalog = {cut, blank, colour};
    // The name in front of a duration is wrapped in U+2068 and U+2069, the Unicode isolate marks,
    // which keep a name of either writing direction from reordering the minutes beside it.
    // "Colour" has no duration and therefore no marks.
    EXPECT_EQ(setupSectionSummary(S::services, a, t, std::nullopt), QStringLiteral("\u2068Cut\u2069 · ") +
                                                                        t.commonDurationMinutes(30) +
                                                                        QStringLiteral("   /   Colour"));

    a.outcomeWiring = OutcomeWiring{};
    a.outcomeWiring->notifyOwnerSms = true;
    a.outcomeWiring->createActionItem = true;
    EXPECT_EQ(setupSectionSummary(S::outcomes, a, t, std::nullopt),
              t.inboundAgentOutcomeNotifySms() + QStringLiteral(" · ") +
                  t.inboundAgentOutcomeCreateActionItem());

    a.calendarBindings = CalendarBindings{};
    a.calendarBindings->calendarId = QStringLiteral("cal-1");
    // The id stands in while no name is stored; as soon as there is a name, it takes over.
    EXPECT_EQ(setupSectionSummary(S::calendar, a, t, std::nullopt), QStringLiteral("cal-1"));
    a.calendarBindings->calendarName = QStringLiteral("Front desk");
    EXPECT_EQ(setupSectionSummary(S::calendar, a, t, std::nullopt), QStringLiteral("Front desk"));

    a.routing = InboundAgentRouting{};
    a.routing->mode = QStringLiteral("ring_first");
    EXPECT_EQ(setupSectionSummary(S::routing, a, t, std::nullopt), t.inboundAgentRoutingRingFirst());
    a.routing->mode = QStringLiteral("future_mode");
    // A mode the catalogue has no text for is shown as stored, so the row does not look unset.
    EXPECT_EQ(setupSectionSummary(S::routing, a, t, std::nullopt), QStringLiteral("future_mode"));

    // The restaurant's empty reservation link asks for itself; other questions join.
    a.knowledgeBase = {{QStringLiteral("Parking?"), QStringLiteral("Yes")},
                       {QStringLiteral(" "), QString()},
                       {QStringLiteral("Where can I reserve a table?"), QStringLiteral(" ")}};
    // The blank question is skipped. With no template id yet, the reservation question is listed
    // like the others, even though its answer is blank.
    EXPECT_EQ(setupSectionSummary(S::answers, a, t, std::nullopt),
              QStringLiteral("Parking? · Where can I reserve a table?"));
    // Only the template id changes here, and the same list now yields the request for a link. The
    // stored answer is a single space, so blank counts as empty.
    a.templateId = QStringLiteral("sys_inbound_restaurant_v2");
    EXPECT_EQ(setupSectionSummary(S::answers, a, t, std::nullopt), t.inboundAgentAddReservationLink());

    // A system template's unchanged goal reads as the template's description.
    InboundAgentTemplate tpl;
    tpl.templateId = QStringLiteral("sys_inbound_generic_v1");
    tpl.userId = QStringLiteral("SYSTEM");
    tpl.objective = QStringLiteral("Take messages");
    a.objective = QStringLiteral("Take messages");
    // The second part of the display copy is the description and the first is the title, which the
    // header check at the end uses.
    EXPECT_EQ(setupSectionSummary(S::instructions, a, t, tpl), templateDisplayCopy(tpl, t).second);
    a.objective = QStringLiteral("Take messages politely");
    // One added word is enough to make the goal the user's own, and then it is shown as written.
    EXPECT_EQ(setupSectionSummary(S::instructions, a, t, tpl), a.objective);

    EXPECT_EQ(setupHeaderTitle(std::nullopt, t), t.inboundAgentSetupPriorities());
    EXPECT_EQ(setupHeaderTitle(tpl, t), templateDisplayCopy(tpl, t).first);
}

TEST(ReceptionistHoursRulesTest, ParseAndFormatTimes) {
    struct Row {
        const char* text;
        int hour; // -1: does not parse
        int minute;
    };
    // One-digit parts are accepted, so "9:5" reads as 09:05. A text must have exactly two parts,
    // which rules out "12" and "12:00:00", and both must be in range, which rules out "24:00" and
    // "12:60".
    const Row rows[] = {{"09:00", 9, 0},  {"9:5", 9, 5},    {"23:59", 23, 59}, {"0:0", 0, 0},
                        {"24:00", -1, 0}, {"12:60", -1, 0}, {"12", -1, 0},     {"12:00:00", -1, 0},
                        {"", -1, 0},      {"ab:cd", -1, 0}, {"-1:30", -1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::optional<QTime> parsed = parseHm(QString::fromUtf8(row.text));
        if (row.hour < 0) {
            EXPECT_FALSE(parsed);
        } else {
            // This has to be an ASSERT, since the next lines read through the optional.
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->hour(), row.hour);
            EXPECT_EQ(parsed->minute(), row.minute);
        }
    }
    // Formatting pads to two digits, so a time read from "9:5" is written back as "09:05".
    EXPECT_EQ(formatHm(QTime(9, 5)), QStringLiteral("09:05"));
    EXPECT_EQ(formatHm(QTime(17, 30)), QStringLiteral("17:30"));
}

TEST(ReceptionistHoursRulesTest, WeekdayNamesByLocale) {
    struct Row {
        const char* day;
        const char* tag;
        bool full;
        const char* expected;
    };
    // The names follow the language tag passed in, not the app's current language. A day code that
    // is not known comes back unchanged.
    const Row rows[] = {{"mon", "en", true, "Monday"},   {"sun", "en", false, "Sun"},
                        {"wed", "de", true, "Mittwoch"}, {"fri", "de", false, "Fr"},
                        {"mon", "ar", true, "الاثنين"},  {"xyz", "en", true, "xyz"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.day) + " " + row.tag);
        EXPECT_EQ(weekdayName(QString::fromUtf8(row.day), row.full, QString::fromUtf8(row.tag)),
                  QString::fromUtf8(row.expected));
    }
}

TEST(ReceptionistHoursRulesTest, DayChanges) {
    const DayHours empty{.day = QStringLiteral("sun"), .open = {}, .close = {}, .closed = true};
    // Switching on a day without times fills in 09:00 to 17:00, while a day that has times keeps
    // them, as the 08:30 case shows.
    const DayHours on = dayHoursSwitched(empty, true);
    EXPECT_EQ(on.open, QStringLiteral("09:00"));
    EXPECT_EQ(on.close, QStringLiteral("17:00"));
    EXPECT_FALSE(on.closed);
    const DayHours set{.day = QStringLiteral("mon"),
                       .open = QStringLiteral("08:30"),
                       .close = QStringLiteral("12:00"),
                       .closed = true};
    EXPECT_EQ(dayHoursSwitched(set, true).open, QStringLiteral("08:30"));
    // Switching off changes the flag and leaves the times, so switching on again can bring them
    // back.
    const DayHours off = dayHoursSwitched(set, false);
    EXPECT_TRUE(off.closed);
    EXPECT_EQ(off.close, QStringLiteral("12:00"));

    const DayHours mon{.day = QStringLiteral("mon"),
                       .open = QStringLiteral("09:00"),
                       .close = QStringLiteral("17:00"),
                       .closed = false};
    const DayHours wed{.day = QStringLiteral("wed"),
                       .open = QStringLiteral("10:00"),
                       .close = QStringLiteral("14:00"),
                       .closed = false};
    const DayHours fri{.day = QStringLiteral("fri"), .open = {}, .close = {}, .closed = true};
    DayHours wedLater = wed;
    wedLater.close = QStringLiteral("16:00");

    // Business hours keep the day's place; booking hours move the changed day last.
    const std::vector<DayHours> business = withBusinessDay({mon, wed, fri}, wedLater);
    ASSERT_EQ(business.size(), 3u);
    EXPECT_EQ(business[1], wedLater);
    const std::vector<DayHours> booking = withBookingDay({mon, wed, fri}, wedLater);
    EXPECT_EQ(booking, (std::vector<DayHours>{mon, fri, wedLater}));
    // A day the list does not hold yet is appended, even when it is closed and has no times.
    const std::vector<DayHours> appended = withBusinessDay({mon}, empty);
    EXPECT_EQ(appended, (std::vector<DayHours>{mon, empty}));

    // A later entry of the same day wins.
    DayHours monAgain = mon;
    monAgain.closed = true;
    EXPECT_TRUE(hoursByDay({mon, monAgain}).at(QStringLiteral("mon")).closed);

    // With no hours given the result is a whole week from Monday to Sunday, each day closed and
    // without times. A list that already has a day is returned as it is and not filled up to
    // seven.
    const std::vector<DayHours> week = customBookingHoursStart({});
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front().day, QStringLiteral("mon"));
    EXPECT_EQ(week.back().day, QStringLiteral("sun"));
    EXPECT_TRUE(std::all_of(week.begin(), week.end(),
                            [](const DayHours& d) { return d.closed && d.open.isEmpty(); }));
    EXPECT_EQ(customBookingHoursStart({mon}), (std::vector<DayHours>{mon}));

    InboundAgent a;
    a.businessHours = {mon};
    EXPECT_EQ(bookingHoursBase(a), (std::vector<DayHours>{mon}));
    a.calendarBindings = CalendarBindings{};
    EXPECT_EQ(bookingHoursBase(a), (std::vector<DayHours>{mon})) << "empty booking hours fall back";
    // Booking hours replace the business hours as a whole: one closed Friday is enough to hide the
    // open Monday.
    a.calendarBindings->workingHours = {fri};
    EXPECT_EQ(bookingHoursBase(a), (std::vector<DayHours>{fri}));
}

TEST(ReceptionistListRulesTest, SplitsAndNumbers) {
    struct Row {
        const char* text;
        QStringList words;
        QStringList phones;
    };
    // Commas and line breaks both separate, blank parts are dropped and duplicates stay. The phone
    // form also removes spaces, brackets, hyphens and dots but keeps the plus sign and letters, so
    // "ext 12" becomes "ext12" and is not thrown away.
    const Row rows[] = {
        {"Emergency, , leak\nurgent ", {"Emergency", "leak", "urgent"}, {"Emergency", "leak", "urgent"}},
        {"a,a", {"a", "a"}, {"a", "a"}},
        {"+1 (415) 555-0100, 030.1234 5678",
         {"+1 (415) 555-0100", "030.1234 5678"},
         {"+14155550100", "03012345678"}},
        {"ext 12", {"ext 12"}, {"ext12"}},
        {"", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(splitCsv(QString::fromUtf8(row.text)), row.words);
        EXPECT_EQ(splitPhoneCsv(QString::fromUtf8(row.text)), row.phones);
    }
    // Full-width, Arabic and ideographic commas must become plain commas before the split, which
    // otherwise would see one long number. The space inside the third number goes away in the
    // split.
    EXPECT_EQ(
        splitPhoneCsv(latinCommas(QStringLiteral("+14155550100，+14155550101،+1415555 0102、+14155550103"))),
        (QStringList{"+14155550100", "+14155550101", "+14155550102", "+14155550103"}));

    // The second argument is what an empty text stands for. Digits that overflow give -1, so they
    // can be told from an empty field.
    EXPECT_EQ(parseWholeNumber(QString(), 0), 0);
    EXPECT_EQ(parseWholeNumber(QString(), 30), 30);
    EXPECT_EQ(parseWholeNumber(QStringLiteral("7200"), 0), 7200);
    EXPECT_EQ(parseWholeNumber(QStringLiteral("99999999999999999999"), 0), -1);
    // The flag decides whether zero is written as an empty text or as "0".
    EXPECT_EQ(wholeNumberText(0, true), QString());
    EXPECT_EQ(wholeNumberText(0, false), QStringLiteral("0"));
}

TEST(ReceptionistStaffRulesTest, StaffIds) {
    struct Row {
        const char* name;
        const char* id;
    };
    // Each run of characters outside a-z and 0-9, after lowering the case, becomes one underscore,
    // and underscores at the ends are dropped: "José" loses its last letter. If nothing remains,
    // as for "王小明", the id is empty and not a bare "emp_".
    const Row rows[] = {{"Maria", "emp_maria"},
                        {"Dr. Anna Lee", "emp_dr_anna_lee"},
                        {"José", "emp_jos"},
                        {"王小明", ""},
                        {"  __Max--Mustermann 2 ", "emp_max_mustermann_2"},
                        {"", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(slugifyEmployeeId(QString::fromUtf8(row.name)), QString::fromUtf8(row.id));
    }
    struct Follow {
        const char* id;
        const char* oldName;
        const char* newName;
        const char* expected;
    };
    // The id follows a renamed person only while it is empty or still equals the id made from the
    // old name. "front-desk" and "m1" do not match "emp_maria", so they stay as they were entered.
    const Follow follows[] = {
        {"", "", "Maria", "emp_maria"},
        {"emp_maria", "Maria", "Maria Lopez", "emp_maria_lopez"},
        {"front-desk", "Maria", "Maria Lopez", "front-desk"},
        {"m1", "Maria", "Mario", "m1"},
        {"", "王", "王小", ""},
    };
    for (const Follow& f : follows) {
        SCOPED_TRACE(f.newName);
        EXPECT_EQ(followedEmployeeId(QString::fromUtf8(f.id), QString::fromUtf8(f.oldName),
                                     QString::fromUtf8(f.newName)),
                  QString::fromUtf8(f.expected));
    }
    // Taking an id away removes its first occurrence only, and adding one that is there already
    // changes nothing.
    EXPECT_EQ(toggledAssignment({"e1", "e2", "e1"}, "e1", false), (QStringList{"e2", "e1"}));
    EXPECT_EQ(toggledAssignment({"e1"}, "e1", true), (QStringList{"e1"}));
    EXPECT_EQ(toggledAssignment({"e1"}, "e2", true), (QStringList{"e1", "e2"}));
}

TEST(ReceptionistLanguageRulesTest, CallLanguageLabels) {
    const AppLocalizations t = en();
    const AppLocale english{};
    const AppLocale german{.language = "de"};
    const AppLocale french{.language = "fr"};
    const AppLocalizations de = lookupAppLocalizations(german);
    const AppLocalizations fr = lookupAppLocalizations(french);
    struct Row {
        const char* tag;
        const AppLocalizations* ui;
        const AppLocale* uiLocale;
        QString expected;
    };
    // In an English interface a language shows its own name and then the English one, and English
    // itself is not written twice. A tag without a known name is shown bare.
    const Row rows[] = {
        {"de", &t, &english, "Deutsch · German"},
        {"en", &t, &english, "English"},
        {"ja", &t, &english, "日本語 · Japanese"},
        {"sv", &t, &english, "sv"},
        // Elsewhere only English gets a second name, the catalogue's own word for it.
        {"en", &fr, &french, "English · Anglais"},
        {"fr", &de, &german, "Français"},
        {"de", &de, &german, "Deutsch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tag) + " " + row.uiLocale->language.toStdString());
        EXPECT_EQ(inboundAgentLocaleLabel(QString::fromUtf8(row.tag), *row.ui, *row.uiLocale), row.expected);
    }
    const std::vector<CallLanguageEntry> known = callLanguageEntries(QStringLiteral("de"), t, english);
    // Fourteen languages follow the default entry, whose tag is empty.
    ASSERT_EQ(known.size(), 15u);
    EXPECT_EQ(known[0], (CallLanguageEntry{QString(), t.inboundAgentLocaleDefault()}));
    EXPECT_EQ(known[1].tag, QStringLiteral("en"));
    const std::vector<CallLanguageEntry> unknown = callLanguageEntries(QStringLiteral("sv"), t, english);
    // A stored tag outside the known ones gets an entry of its own right after the default, so the
    // current choice can still be shown. That makes sixteen.
    ASSERT_EQ(unknown.size(), 16u);
    EXPECT_EQ(unknown[1], (CallLanguageEntry{QStringLiteral("sv"), QStringLiteral("sv")}));
}

TEST(ReceptionistZoneRulesTest, ZoneFormsAndOptions) {
    // Spaces are for display and underscores for storage; the way back also trims the ends.
    EXPECT_EQ(tzDisplay(QStringLiteral("America/Los_Angeles")), QStringLiteral("America/Los Angeles"));
    EXPECT_EQ(tzStored(QStringLiteral("  America/New York ")), QStringLiteral("America/New_York"));
    EXPECT_EQ(tzStored(QStringLiteral("   ")), QString());

    const QStringList zones = {"Africa/Cairo",     "America/New_York", "America/Santiago", "Asia/Tokyo",
                               "Australia/Sydney", "Europe/Berlin",    "US/Eastern"};
    // With no query, only America, Asia and Europe are offered, which drops four groups' worth of
    // names down to four zones here: Cairo, Sydney and US/Eastern are left out.
    EXPECT_EQ(timezoneOptions(zones, QString()),
              (QStringList{"America/New_York", "America/Santiago", "Asia/Tokyo", "Europe/Berlin"}));
    // A query matches whether it is typed with a space or in another case.
    EXPECT_EQ(timezoneOptions(zones, QStringLiteral("new york")), (QStringList{"America/New_York"}));
    EXPECT_EQ(timezoneOptions(zones, QStringLiteral("TOKYO")), (QStringList{"Asia/Tokyo"}));
    EXPECT_EQ(timezoneOptions(zones, QStringLiteral("america")),
              (QStringList{"America/New_York", "America/Santiago"}));
    EXPECT_TRUE(timezoneOptions({}, QStringLiteral("Berlin")).isEmpty());

    // The platform's list: sorted, and the first twenty of the big three regions.
    const QStringList& all = availableTimezones();
    // An ASSERT, because the checks below take the front of a list made from this one.
    ASSERT_GT(all.size(), 300);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // Comparing addresses shows that both calls hand out the same list and not an equal copy.
    EXPECT_EQ(&all, &availableTimezones()) << "read once";
    const QStringList first = timezoneOptions(all, QString());
    EXPECT_EQ(first.size(), 20);
    EXPECT_TRUE(first.front().startsWith(QStringLiteral("America/")));
}

TEST(ReceptionistToolRulesTest, BuiltInToolsAndChoice) {
    EXPECT_FALSE(offeredBuiltInTools().contains(QStringLiteral("end_call")));
    // "end_call" is not offered as a choice, yet it must survive in the stored list when another
    // tool is switched.
    EXPECT_EQ(toggledBuiltIn({"end_call", "take_message"}, "take_message", false), (QStringList{"end_call"}));
    // Adding a tool also folds duplicates that were stored before, unlike the staff assignment
    // above, which keeps them.
    EXPECT_EQ(toggledBuiltIn({"take_message", "take_message"}, "book_appointment", true),
              (QStringList{"take_message", "book_appointment"}));
    EXPECT_EQ(toolLabel(en(), QStringLiteral("mystery")), QStringLiteral("mystery"));

    MCPServerSelection one;
    one.serverId = QStringLiteral("s1");
    MCPServerSelection two;
    two.serverId = QStringLiteral("s2");
    InboundAgent a;
    EXPECT_TRUE(receptionistToolChoice(a).empty());
    a.toolSelection = ToolSelection{.builtIn = {"take_message"}, .mcp = {one}};
    // The choice inside the tool selection counts only while the agent's own list is empty; once
    // that holds "s2", "s1" is no longer read.
    EXPECT_EQ(receptionistToolChoice(a), std::vector<MCPServerSelection>{one});
    a.mcpServerSelections = {two};
    EXPECT_EQ(receptionistToolChoice(a), std::vector<MCPServerSelection>{two});

    // A new choice is written to both places, so either reader sees the same servers, and the
    // built-in tools are carried over.
    const InboundAgent saved = withToolChoice(a, {one, two});
    EXPECT_EQ(saved.toolSelection->builtIn, QStringList{"take_message"});
    EXPECT_EQ(saved.toolSelection->mcp, (std::vector<MCPServerSelection>{one, two}));
    EXPECT_EQ(saved.mcpServerSelections, (std::vector<MCPServerSelection>{one, two}));
    // An agent without a tool selection gets one, with no built-in tools in it.
    EXPECT_TRUE(withToolChoice(InboundAgent{}, {one}).toolSelection->builtIn.isEmpty());
}

TEST(ReceptionistCalendarRulesTest, SuggestionsAndOptions) {
    // The internal answer is a bare array whose entries need a usable name; the blank one, the one
    // with only an id and the string are skipped. The name is trimmed and serves as the id as
    // well.
    const Json internal = Json::array({{{"name", " Salon "}}, {{"name", ""}}, {{"id", "x"}}, "junk"});
    const Json google = {
        {"calendars", Json::array({{{"summary", "work"}, {"id", "g1"}}, {{"summary", "No id"}}})}};
    // Where an entry has both, "name" wins over "summary". An entry without an id, like the Google
    // one above, is dropped.
    const Json outlook = {
        {"calendars", Json::array({{{"summary", "Alpha"}, {"id", "o1"}},
                                   {{"name", "beta"}, {"summary", "ignored"}, {"id", "o2"}}})}};
    const std::vector<CalendarSuggestion> all = calendarSuggestionsFrom(internal, google, outlook);
    // The order ignores case and provider: a plain comparison would put "Salon" before "beta".
    EXPECT_EQ(all, (std::vector<CalendarSuggestion>{{"Alpha", "o1", "outlook"},
                                                    {"beta", "o2", "outlook"},
                                                    {"Salon", "Salon", "internal"},
                                                    {"work", "g1", "google"}}));
    // A failed request (null) contributes nothing.
    EXPECT_EQ(calendarSuggestionsFrom(internal, nullptr, nullptr),
              (std::vector<CalendarSuggestion>{{"Salon", "Salon", "internal"}}));

    EXPECT_EQ(calendarOptions(all, QString()),
              (std::vector<CalendarSuggestion>{{"Salon", "Salon", "internal"}}));
    // The query is trimmed and its case ignored before matching.
    EXPECT_EQ(calendarOptions(all, QStringLiteral(" SAL")).size(), 1u);
    EXPECT_TRUE(calendarOptions(all, QStringLiteral("work")).empty()) << "other providers are never offered";
}

TEST(ReceptionistOutcomeRulesTest, SecretDotsAndReservationLink) {
    // The number of dots follows the length of the secret but stays between 8 and 32, so very
    // short and very long ones do not show their real length.
    EXPECT_EQ(secretDots(QString(5, QLatin1Char('a'))).size(), 8);
    EXPECT_EQ(secretDots(QString(20, QLatin1Char('a'))).size(), 20);
    EXPECT_EQ(secretDots(QString(64, QLatin1Char('a'))).size(), 32);

    InboundAgent a;
    const FAQEntry link{QStringLiteral("Where can I reserve a table?"), QString()};
    // Both conditions are needed: the restaurant template and the exact question. Without the
    // question mark, the last case is an ordinary question again.
    EXPECT_FALSE(isReservationLink(a, link));
    a.templateId = QStringLiteral("sys_inbound_restaurant_v2");
    EXPECT_TRUE(isReservationLink(a, link));
    EXPECT_FALSE(isReservationLink(a, {QStringLiteral("Where can I reserve a table"), QString()}));
}

} // namespace
} // namespace velquin
