/*
 * These functions hold no state of their own beyond constant tables: they take an agent record, a
 * list or a typed text and return a new value, never changing the caller's copy. One group picks
 * and orders setup rows, going from setupPriorities to furtherSetupSections to moreSettingsNamed,
 * and fills each row with a title and a one-line summary. Others edit hours, split typed lists,
 * derive staff ids, label languages and time zones, and merge calendar answers. Several pairs
 * depend on each other, such as the language tags with their names and receptionistToolChoice with
 * withToolChoice, so change both sides together.
 */
#include "features/inbound_agents/sections/receptionist_section_rules.h"

#include "core/theme/text_direction.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

#include <QDate>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace velquin {

namespace {
// A missing key and a value that is not a string both give an empty text, so callers need only one
// isEmpty check.
QString text(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool contains(const std::vector<SetupSection>& list, SetupSection s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// isReservationLink compares both constants exactly, so an entry whose question has been reworded
// no longer counts as the reservation link.
const QString kRestaurantTemplate = QStringLiteral("sys_inbound_restaurant_v2");
const QString kReservationQuestion = QStringLiteral("Where can I reserve a table?");
} // namespace

// The list is built on the first call and shared by reference. furtherSetupSections and
// setupSectionForEditorId both walk it, so a section left out here would never be listed as
// further and could not be found by its editor id.
const std::vector<SetupSection>& setupSectionOrder() {
    using S = SetupSection;
    static const std::vector<SetupSection> order = {S::business, S::instructions, S::hours,     S::routing,
                                                    S::answers,  S::services,     S::staff,     S::calendar,
                                                    S::tools,    S::limits,       S::transfers, S::outcomes};
    return order;
}

// Several ids differ from the enumerator names: instructions is "persona", answers "knowledge",
// staff "employees", limits "constraints" and transfers "escalation". The text is matched in
// reverse by setupSectionForEditorId, so each id must stay unique.
QString setupSectionEditorId(SetupSection section) {
    switch (section) {
    case SetupSection::business:
        return QStringLiteral("business");
    case SetupSection::instructions:
        return QStringLiteral("persona");
    case SetupSection::hours:
        return QStringLiteral("hours");
    case SetupSection::routing:
        return QStringLiteral("routing");
    case SetupSection::answers:
        return QStringLiteral("knowledge");
    case SetupSection::services:
        return QStringLiteral("services");
    case SetupSection::staff:
        return QStringLiteral("employees");
    case SetupSection::calendar:
        return QStringLiteral("calendar");
    case SetupSection::tools:
        return QStringLiteral("tools");
    case SetupSection::limits:
        return QStringLiteral("constraints");
    case SetupSection::transfers:
        return QStringLiteral("escalation");
    case SetupSection::outcomes:
        return QStringLiteral("outcomes");
    }
    return {};
}

// Searches by calling setupSectionEditorId for each row instead of keeping a second table, so the
// two directions cannot drift apart.
std::optional<SetupSection> setupSectionForEditorId(const QString& id) {
    for (SetupSection s : setupSectionOrder()) {
        if (setupSectionEditorId(s) == id) {
            return s;
        }
    }
    return std::nullopt;
}

// A field id that is not listed here lands on the routing row, so a new field belonging elsewhere
// needs its own case.
SetupSection setupSectionForField(const QString& fieldId) {
    if (fieldId == QLatin1String("greeting")) {
        return SetupSection::instructions;
    }
    if (fieldId == QLatin1String("smsPhone") || fieldId == QLatin1String("webhook")) {
        return SetupSection::outcomes;
    }
    if (fieldId == QLatin1String("vip")) {
        return SetupSection::transfers;
    }
    if (fieldId == QLatin1String("maxDuration")) {
        return SetupSection::limits;
    }
    return SetupSection::routing;
}

// The tests run from the strongest sign to the weakest and the first match decides. An agent that
// books appointments and also has urgent keywords therefore gets the booking rows, without
// transfers. Missing tool selection or routing counts as no tools and not time based.
std::vector<SetupSection> setupPriorities(const InboundAgent& agent) {
    using S = SetupSection;
    const QStringList builtIn = agent.toolSelection ? agent.toolSelection->builtIn : QStringList();
    const bool timeBased = agent.routing && agent.routing->mode == QLatin1String("time_based");
    if (builtIn.contains(QStringLiteral("book_appointment"))) {
        std::vector<SetupSection> rows = {S::services, S::hours, S::staff, S::calendar};
        // Booking gives four rows, and time-based routing adds a fifth, because this branch
        // returns before the time-based one below is reached.
        if (timeBased) {
            rows.push_back(S::routing);
        }
        return rows;
    }
    if (timeBased) {
        return {S::hours, S::routing, S::transfers};
    }
    if (agent.escalationRules && !agent.escalationRules->urgentKeywords.isEmpty()) {
        return {S::instructions, S::transfers, S::outcomes};
    }
    // Both conditions are needed: an agent with an empty knowledge base that does have the SMS
    // follow-up tool falls through to the answers rows.
    if (agent.knowledgeBase.empty() && !builtIn.contains(QStringLiteral("send_sms_followup"))) {
        return {S::instructions, S::outcomes, S::routing};
    }
    return {S::answers, S::hours, S::business};
}

// Walks the fixed order, not the priorities, so the result keeps row order however the priorities
// are arranged. Together the two lists cover every row once.
std::vector<SetupSection> furtherSetupSections(const std::vector<SetupSection>& priorities) {
    std::vector<SetupSection> rest;
    for (SetupSection s : setupSectionOrder()) {
        if (!contains(priorities, s)) {
            rest.push_back(s);
        }
    }
    return rest;
}

// For a booking agent whose priorities are services, hours, staff and calendar, this names
// routing, transfers and tools. If routing is already a priority, the next candidate moves up and
// the result is transfers, tools and limits.
std::vector<SetupSection> moreSettingsNamed(const std::vector<SetupSection>& further) {
    using S = SetupSection;
    std::vector<SetupSection> named;
    for (SetupSection s : {S::routing, S::transfers, S::tools, S::limits, S::business}) {
        if (named.size() < 3 && contains(further, s)) {
            named.push_back(s);
        }
    }
    return named;
}

QString setupSectionTitle(SetupSection section, const AppLocalizations& t) {
    switch (section) {
    case SetupSection::business:
        return t.inboundAgentSectionBusiness();
    case SetupSection::instructions:
        return t.inboundAgentCallInstructions();
    case SetupSection::hours:
        return t.inboundAgentSectionHours();
    case SetupSection::routing:
        return t.inboundAgentSectionRouting();
    case SetupSection::answers:
        return t.inboundAgentAnswersAndLinks();
    case SetupSection::services:
        return t.inboundAgentSectionServices();
    case SetupSection::staff:
        return t.inboundAgentSectionEmployees();
    case SetupSection::calendar:
        return t.calendarScreenTitle();
    case SetupSection::tools:
        return t.inboundAgentSectionTools();
    case SetupSection::limits:
        return t.inboundAgentSectionConstraints();
    case SetupSection::transfers:
        return t.inboundAgentSectionEscalation();
    case SetupSection::outcomes:
        return t.inboundAgentSectionOutcomes();
    }
    return {};
}

// Each optional part of the record is tested before it is read. Missing routing passes an empty
// mode to routingModeLabel, which hands it back unchanged, so that row's summary is empty too.
QString setupSectionSummary(SetupSection section, const InboundAgent& a, const AppLocalizations& t,
                            const std::optional<InboundAgentTemplate>& agentTemplate) {
    const QString dot = QStringLiteral(" · ");
    switch (section) {
    case SetupSection::business:
        return a.businessProfile ? a.businessProfile->name : QString();
    case SetupSection::instructions:
        // The localized template text stands in only while the objective still equals the
        // template's own. Once the two differ, the agent's objective is shown as written.
        if (agentTemplate && agentTemplate->isSystem() && agentTemplate->objective == a.objective) {
            return templateDisplayCopy(*agentTemplate, t).second;
        }
        return a.objective;
    case SetupSection::hours:
        return a.businessProfile ? a.businessProfile->timezone : QString();
    case SetupSection::routing:
        return routingModeLabel(t, a.routing ? a.routing->mode : QString());
    case SetupSection::answers: {
        QStringList questions;
        for (const FAQEntry& e : a.knowledgeBase) {
            if (e.question.trimmed().isEmpty()) {
                continue;
            }
            // A reservation question without an answer takes over the whole summary, even if other
            // questions were already collected, so the row prompts for the link until it is filled
            // in.
            if (isReservationLink(a, e) && e.answer.trimmed().isEmpty()) {
                return t.inboundAgentAddReservationLink();
            }
            questions << e.question;
        }
        return questions.join(dot);
    }
    case SetupSection::services: {
        QStringList parts;
        for (const ServiceItem& s : a.serviceCatalog) {
            if (s.name.trimmed().isEmpty()) {
                continue;
            }
            // The name isolated: a Latin name beside an Arabic duration keeps
            // both in their places ("Vaccination · 15 د").
            parts << (s.durationMinutes >= 1
                          ? isolated(s.name) + dot + t.commonDurationMinutes(s.durationMinutes)
                          : s.name);
        }
        // Entries with a blank name were skipped above, so a catalog holding only such entries
        // shows the same prompt as an empty one.
        return parts.isEmpty() ? t.inboundAgentServicesAdd() : parts.join(QStringLiteral("   /   "));
    }
    case SetupSection::staff: {
        if (a.employees.empty()) {
            return t.inboundAgentEmployeesHint();
        }
        QStringList names;
        for (const EmployeeBinding& e : a.employees) {
            names << e.displayName;
        }
        return names.join(QStringLiteral(", "));
    }
    case SetupSection::calendar:
        // The calendar's name is preferred, then its id, and the internal calendar's description
        // covers both missing bindings and bindings with neither value.
        if (a.calendarBindings && !a.calendarBindings->calendarName.isEmpty()) {
            return a.calendarBindings->calendarName;
        }
        if (a.calendarBindings && !a.calendarBindings->calendarId.isEmpty()) {
            return a.calendarBindings->calendarId;
        }
        return t.inboundAgentCalendarInternalDescription();
    case SetupSection::tools:
    case SetupSection::limits:
        return {};
    case SetupSection::transfers:
        return a.escalationRules ? a.escalationRules->urgentKeywords.join(QStringLiteral(", ")) : QString();
    case SetupSection::outcomes: {
        QStringList parts;
        if (a.outcomeWiring && a.outcomeWiring->notifyOwnerSms) {
            parts << t.inboundAgentOutcomeNotifySms();
        }
        if (a.outcomeWiring && a.outcomeWiring->createActionItem) {
            parts << t.inboundAgentOutcomeCreateActionItem();
        }
        return parts.join(dot);
    }
    }
    return {};
}

// Takes the first half of the pair from templateDisplayCopy, while the instructions summary takes
// the second. An empty template title falls back to the general heading, as does having no
// template.
QString setupHeaderTitle(const std::optional<InboundAgentTemplate>& agentTemplate,
                         const AppLocalizations& t) {
    if (agentTemplate) {
        const QString title = templateDisplayCopy(*agentTemplate, t).first;
        if (!title.isEmpty()) {
            return title;
        }
    }
    return t.inboundAgentSetupPriorities();
}

const QStringList& weekdayCodes() {
    static const QStringList codes = {QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
                                      QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"),
                                      QStringLiteral("sun")};
    return codes;
}

// Leading zeros are optional, so "7:5" is read as 07:05 and formatHm writes it back as "07:05".
// "24:00" fails the hour range and "9:30:00" fails the part count.
std::optional<QTime> parseHm(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts[0].toInt(&hourOk);
    const int minute = parts[1].toInt(&minuteOk);
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    return QTime(hour, minute);
}

// Needs a valid time, since an invalid QTime reports -1 for both hour and minute.
QString formatHm(QTime time) {
    return QStringLiteral("%1:%2")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QString weekdayName(const QString& day, bool full, const QString& localeTag) {
    const auto index = weekdayCodes().indexOf(day);
    if (index < 0) {
        return day;
    }
    // 1 January 2024 was a Monday.
    const QDateTime date(QDate(2024, 1, 1 + static_cast<int>(index)), QTime(12, 0), Qt::UTC);
    return formatDateBySkeleton(date, full ? "EEEE" : "E", localeTag);
}

// Gives lookup by day whatever the order of the list, which matters because withBookingDay moves
// the edited day to the end.
std::map<QString, DayHours> hoursByDay(const std::vector<DayHours>& hours) {
    std::map<QString, DayHours> byDay;
    for (const DayHours& d : hours) {
        byDay[d.day] = d;
    }
    return byDay;
}

// The two times are filled in separately: a day with an opening time of 10:00 and no closing time
// opens as 10:00 to 17:00. As closing a day leaves its times alone, reopening it brings the
// earlier hours back.
DayHours dayHoursSwitched(DayHours day, bool open) {
    day.closed = !open;
    if (open) {
        if (day.open.isEmpty()) {
            day.open = QStringLiteral("09:00");
        }
        if (day.close.isEmpty()) {
            day.close = QStringLiteral("17:00");
        }
    }
    return day;
}

// Works on its own copy of the list and returns at the first match, so an edit leaves the order of
// days as it was.
std::vector<DayHours> withBusinessDay(std::vector<DayHours> hours, const DayHours& day) {
    for (DayHours& d : hours) {
        if (d.day == day.day) {
            d = day;
            return hours;
        }
    }
    hours.push_back(day);
    return hours;
}

// Changing "tue" in mon, tue, wed gives mon, wed, tue, where withBusinessDay would keep the order.
// All earlier entries for the day are dropped, so it appears exactly once afterwards.
std::vector<DayHours> withBookingDay(const std::vector<DayHours>& hours, const DayHours& day) {
    std::vector<DayHours> out;
    for (const DayHours& d : hours) {
        if (d.day != day.day) {
            out.push_back(d);
        }
    }
    out.push_back(day);
    return out;
}

// The generated days have empty times, so dayHoursSwitched fills in its defaults when one of them
// is opened.
std::vector<DayHours> customBookingHoursStart(const std::vector<DayHours>& base) {
    if (!base.empty()) {
        return base;
    }
    std::vector<DayHours> week;
    for (const QString& code : weekdayCodes()) {
        week.push_back({.day = code, .open = {}, .close = {}, .closed = true});
    }
    return week;
}

// An empty list of working hours counts as not set, just like missing calendar bindings.
std::vector<DayHours> bookingHoursBase(const InboundAgent& agent) {
    if (agent.calendarBindings && !agent.calendarBindings->workingHours.empty()) {
        return agent.calendarBindings->workingHours;
    }
    return agent.businessHours;
}

// "ring_first" and "no_answer_fallback" share one label, in line with effectiveRoutingMode, which
// folds the first into the second. A mode not known here is shown as its raw text.
QString routingModeLabel(const AppLocalizations& t, const QString& mode) {
    if (mode == QLatin1String("always_ai")) {
        return t.inboundAgentRoutingAlwaysAi();
    }
    if (mode == QLatin1String("listed_callers_ai")) {
        return t.inboundAgentRoutingListedCallers();
    }
    if (mode == QLatin1String("time_based")) {
        return t.inboundAgentRoutingTimeBased();
    }
    if (mode == QLatin1String("no_answer_fallback") || mode == QLatin1String("ring_first")) {
        return t.inboundAgentRoutingRingFirst();
    }
    return mode;
}

QString effectiveRoutingMode(const QString& mode) {
    return mode == QLatin1String("ring_first") ? QStringLiteral("no_answer_fallback") : mode;
}

// splitCsv separates only at "," and line breaks, so text that may hold these other commas has to
// pass through here first.
QString latinCommas(QString text) {
    for (QChar c : {QChar(0xFF0C), QChar(0x060C), QChar(0x3001)}) {
        text.replace(c, QLatin1Char(','));
    }
    return text;
}

// Pieces are trimmed and blank ones dropped, so "a, ,b" followed by a line break gives just "a"
// and "b".
QStringList splitCsv(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[,\\n]"));
    QStringList out;
    for (const QString& piece : text.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty()) {
            out << trimmed;
        }
    }
    return out;
}

// Removes spaces, hyphens, dots and parentheses, so "(030) 12-34.56" becomes "030123456".
// Everything else stays, including a leading "+" and letters.
QString normalizePhoneEntry(const QString& text) {
    static const QRegularExpression punctuation(QStringLiteral("[\\s\\-().]"));
    return QString(text).remove(punctuation);
}

QStringList splitPhoneCsv(const QString& text) {
    QStringList out;
    // Splitting must come before normalizing: the pattern there also removes line breaks, so
    // cleaning the whole text first would run numbers on separate lines together.
    for (const QString& piece : splitCsv(text)) {
        out << normalizePhoneEntry(piece);
    }
    return out;
}

// Text that is not a number gives -1 as well, so the caller can tell a bad entry from an empty one
// as long as the fallback is not -1 itself. 9223372036854775807 is still read, and one more gives
// -1.
qint64 parseWholeNumber(const QString& text, qint64 empty) {
    if (text.isEmpty()) {
        return empty;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// With zeroShowsEmpty set this mirrors parseWholeNumber called with a fallback of 0: an empty
// field reads as 0 and is shown as empty again.
QString wholeNumberText(qint64 value, bool zeroShowsEmpty) {
    return value == 0 && zeroShowsEmpty ? QString() : QString::number(value);
}

// "Dr. Anna Lee" becomes "emp_dr_anna_lee": each run of other characters, such as the dot and
// space, turns into a single underscore, and those at the ends are cut off. A name without any a-z
// letter or digit gives an empty id with no prefix.
QString slugifyEmployeeId(const QString& name) {
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString slug = name.toLower().replace(others, QStringLiteral("_"));
    while (slug.startsWith(QLatin1Char('_'))) {
        slug.remove(0, 1);
    }
    while (slug.endsWith(QLatin1Char('_'))) {
        slug.chop(1);
    }
    return slug.isEmpty() ? slug : QStringLiteral("emp_") + slug;
}

// With id "emp_anna", renaming Anna to Anna Lee gives "emp_anna_lee", while an id such as
// "front_desk" stays because it does not match the old name's slug. The old name must be the one
// from before the edit, or a derived id is taken for a custom one.
QString followedEmployeeId(const QString& id, const QString& oldName, const QString& newName) {
    return id.isEmpty() || id == slugifyEmployeeId(oldName) ? slugifyEmployeeId(newName) : id;
}

QStringList toggledAssignment(QStringList ids, const QString& id, bool selected) {
    if (selected) {
        if (!ids.contains(id)) {
            ids << id;
        }
    } else {
        ids.removeOne(id);
    }
    return ids;
}

// The order here is both the order of the language entries and the index into kLanguageNames.
const QStringList& callLanguageTags() {
    static const QStringList tags = {QStringLiteral("en"),      QStringLiteral("de"), QStringLiteral("es"),
                                     QStringLiteral("fr"),      QStringLiteral("it"), QStringLiteral("nl"),
                                     QStringLiteral("pl"),      QStringLiteral("pt"), QStringLiteral("pt-BR"),
                                     QStringLiteral("tr"),      QStringLiteral("ja"), QStringLiteral("ko"),
                                     QStringLiteral("zh-Hans"), QStringLiteral("ar")};
    return tags;
}

namespace {
// The native name is UTF-16 because many lie outside Latin-1. The English one is read with
// fromLatin1, so it must stay within that character set.
struct LanguageNames {
    const char16_t* native;
    const char* english;
};
// Row n names the tag at position n of callLanguageTags(); position 8, for example, is "pt-BR" in
// both. A tag added, removed or moved there needs the same change here, because the lookup uses
// the index directly.
const LanguageNames kLanguageNames[] = {
    {u"English", "English"},
    {u"Deutsch", "German"},
    {u"Español", "Spanish"},
    {u"Français", "French"},
    {u"Italiano", "Italian"},
    {u"Nederlands", "Dutch"},
    {u"Polski", "Polish"},
    {u"Português (Portugal)", "Portuguese (Portugal)"},
    {u"Português (Brasil)", "Portuguese (Brazil)"},
    {u"Türkçe", "Turkish"},
    {u"日本語", "Japanese"},
    {u"한국어", "Korean"},
    {u"简体中文", "Simplified Chinese"},
    {u"العربية", "Arabic"},
};
} // namespace

// The interface's own language shows its native name alone. An English interface pairs the native
// name with the English one, as with "Deutsch" and "German". In any other interface language only
// the "en" tag gets a second name, taken from the translations. A tag outside the list stands as
// its own name.
QString inboundAgentLocaleLabel(const QString& tag, const AppLocalizations& t, const AppLocale& uiLocale) {
    const auto index = callLanguageTags().indexOf(tag);
    const QString native = index >= 0 ? QString::fromUtf16(kLanguageNames[index].native) : tag;
    const std::optional<AppLocale> matched = matchSupportedLocale(uiLocale);
    if (matched && matched->languageTag() == tag) {
        return native;
    }
    std::optional<QString> second;
    if (matched && matched->language == QLatin1String("en")) {
        if (index >= 0) {
            second = QString::fromLatin1(kLanguageNames[index].english);
        }
    } else if (tag == QLatin1String("en")) {
        second = t.settingsLanguageEnglish();
    }
    // The comparison keeps a label from showing the same word twice when the second name equals
    // the native one.
    return second && *second != native ? t.inboundAgentLocaleOption(native, *second) : native;
}

// The first entry has an empty tag and stands for the default. A stored tag outside the offered
// list is put in next so that the current choice still appears: "sv" gives 16 entries, the
// default, "sv" and the 14 offered tags. A listed tag is not repeated.
std::vector<CallLanguageEntry> callLanguageEntries(const QString& current, const AppLocalizations& t,
                                                   const AppLocale& uiLocale) {
    std::vector<CallLanguageEntry> entries = {{QString(), t.inboundAgentLocaleDefault()}};
    if (!current.isEmpty() && !callLanguageTags().contains(current)) {
        entries.push_back({current, inboundAgentLocaleLabel(current, t, uiLocale)});
    }
    for (const QString& tag : callLanguageTags()) {
        entries.push_back({tag, inboundAgentLocaleLabel(tag, t, uiLocale)});
    }
    return entries;
}

QString tzDisplay(const QString& id) {
    return QString(id).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Reverses tzDisplay, turning "America/New York" into "America/New_York". Trimming comes first,
// since a stray space at either end would otherwise become an underscore.
QString tzStored(const QString& text) {
    return text.trimmed().replace(QLatin1Char(' '), QLatin1Char('_'));
}

const QStringList& availableTimezones() {
    static const QStringList zones = [] {
        QStringList ids;
        for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
            ids << QString::fromUtf8(id);
        }
        ids.sort();
        ids.removeDuplicates();
        return ids;
    }();
    return zones;
}

// The query takes the stored form before matching, so "new york" is searched as "new_york" and
// finds "America/New_York". The search stops at the limit, so the order of the zones passed in
// decides which matches are kept.
QStringList timezoneOptions(const QStringList& zones, const QString& text) {
    constexpr int kMaxOptions = 20;
    const QString q = tzStored(text).toLower();
    QStringList out;
    for (const QString& id : zones) {
        const bool match = q.isEmpty() ? id.startsWith(QLatin1String("America/")) ||
                                             id.startsWith(QLatin1String("Europe/")) ||
                                             id.startsWith(QLatin1String("Asia/"))
                                       : id.toLower().contains(q);
        if (match) {
            out << id;
            if (out.size() == kMaxOptions) {
                break;
            }
        }
    }
    return out;
}

const QStringList& offeredBuiltInTools() {
    static const QStringList tools = {
        QStringLiteral("take_message"),           QStringLiteral("check_availability"),
        QStringLiteral("book_appointment"),       QStringLiteral("list_my_appointments"),
        QStringLiteral("reschedule_appointment"), QStringLiteral("cancel_appointment"),
        QStringLiteral("escalate_to_owner"),      QStringLiteral("send_sms_followup")};
    return tools;
}

// Also labels "end_call", which offeredBuiltInTools leaves out. An unknown id is returned as it
// stands, so it remains visible.
QString toolLabel(const AppLocalizations& t, const QString& id) {
    if (id == QLatin1String("take_message")) {
        return t.inboundAgentToolTakeMessage();
    }
    if (id == QLatin1String("check_availability")) {
        return t.inboundAgentToolCheckAvailability();
    }
    if (id == QLatin1String("book_appointment")) {
        return t.inboundAgentToolBookAppointment();
    }
    if (id == QLatin1String("list_my_appointments")) {
        return t.inboundAgentToolFindAppointments();
    }
    if (id == QLatin1String("reschedule_appointment")) {
        return t.inboundAgentToolReschedule();
    }
    if (id == QLatin1String("cancel_appointment")) {
        return t.inboundAgentToolCancelAppointment();
    }
    if (id == QLatin1String("escalate_to_owner")) {
        return t.inboundAgentToolEscalateToOwner();
    }
    if (id == QLatin1String("send_sms_followup")) {
        return t.inboundAgentToolSendSms();
    }
    if (id == QLatin1String("end_call")) {
        return t.inboundAgentToolEndCall();
    }
    return id;
}

// The id is removed before it is appended, so ticking one already present moves it to the end:
// ticking "a" in a, b, a gives b, a.
QStringList toggledBuiltIn(const QStringList& builtIn, const QString& id, bool ticked) {
    QStringList ids;
    for (const QString& each : builtIn) {
        if (!ids.contains(each)) {
            ids << each;
        }
    }
    ids.removeAll(id);
    if (ticked) {
        ids << id;
    }
    return ids;
}

// The agent's own server list comes first, and the one inside toolSelection is read only when that
// is empty.
std::vector<MCPServerSelection> receptionistToolChoice(const InboundAgent& agent) {
    if (!agent.mcpServerSelections.empty()) {
        return agent.mcpServerSelections;
    }
    return agent.toolSelection ? agent.toolSelection->mcp : std::vector<MCPServerSelection>();
}

// The choice goes to both places that receptionistToolChoice reads. Were only the agent's own list
// written, clearing it would bring the old choice in toolSelection back through the fallback. The
// built-in tools are carried over, as the selection is built anew.
InboundAgent withToolChoice(const InboundAgent& agent, const std::vector<MCPServerSelection>& choice) {
    ToolSelection selection;
    selection.builtIn = agent.toolSelection ? agent.toolSelection->builtIn : QStringList();
    selection.mcp = choice;
    return agent.copyWith({.toolSelection = selection, .mcpServerSelections = choice});
}

// An answer that is not a list, such as null, adds nothing and leaves the other sources' entries
// in place. Items without a name are skipped, and Google and Outlook items also need an id.
// Internal calendars use their name as the id.
std::vector<CalendarSuggestion> calendarSuggestionsFrom(const Json& internal, const Json& google,
                                                        const Json& outlook) {
    std::vector<CalendarSuggestion> out;
    const auto each = [](const Json& list, auto&& fn) {
        if (list.is_array()) {
            for (const Json& item : list) {
                if (item.is_object()) {
                    fn(item);
                }
            }
        }
    };
    // Accepts either a bare list or an object that holds the list under "calendars".
    const auto listUnder = [](const Json& answer) {
        if (answer.is_object() && answer.contains("calendars")) {
            return answer["calendars"];
        }
        return answer;
    };
    each(internal, [&](const Json& item) {
        const QString name = text(item, "name").trimmed();
        if (!name.isEmpty()) {
            out.push_back({name, name, QStringLiteral("internal")});
        }
    });
    each(listUnder(google), [&](const Json& item) {
        const QString name = text(item, "summary").trimmed();
        const QString id = text(item, "id");
        if (!name.isEmpty() && !id.isEmpty()) {
            out.push_back({name, id, QStringLiteral("google")});
        }
    });
    each(listUnder(outlook), [&](const Json& item) {
        // The presence of the "name" key decides, not its content: "summary" is read only when the
        // key is absent.
        const QString name = (item.contains("name") ? text(item, "name") : text(item, "summary")).trimmed();
        const QString id = text(item, "id");
        if (!name.isEmpty() && !id.isEmpty()) {
            out.push_back({name, id, QStringLiteral("outlook")});
        }
    });
    // The stable sort keeps entries with equal names in the order they were added: internal,
    // Google, Outlook.
    std::stable_sort(out.begin(), out.end(), [](const CalendarSuggestion& a, const CalendarSuggestion& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// Google and Outlook entries are dropped before matching. Blank text offers every internal
// calendar, and other text matches anywhere in the name, ignoring case. The order of the
// suggestions is kept.
std::vector<CalendarSuggestion> calendarOptions(const std::vector<CalendarSuggestion>& suggestions,
                                                const QString& typed) {
    std::vector<CalendarSuggestion> internal;
    for (const CalendarSuggestion& s : suggestions) {
        if (s.provider == QLatin1String("internal")) {
            internal.push_back(s);
        }
    }
    const QString q = typed.trimmed().toLower();
    if (q.isEmpty()) {
        return internal;
    }
    std::vector<CalendarSuggestion> out;
    for (const CalendarSuggestion& s : internal) {
        if (s.name.toLower().contains(q)) {
            out.push_back(s);
        }
    }
    return out;
}

// A secret of 3 characters gives 8 dots, one of 20 gives 20 and one of 50 gives 32. An empty
// secret also gives 8 dots, so a caller that must show "not set" has to check for that itself.
QString secretDots(const QString& secret) {
    return QString(std::clamp<int>(static_cast<int>(secret.size()), 8, 32), QChar(0x2022));
}

// Looks only at the template id and the question, not the answer, so it holds both before and
// after the link is filled in. An agent without a template id never matches.
bool isReservationLink(const InboundAgent& agent, const FAQEntry& entry) {
    return agent.templateId.value_or(QString()) == kRestaurantTemplate &&
           entry.question == kReservationQuestion;
}

} // namespace velquin
