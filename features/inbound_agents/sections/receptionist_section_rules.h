#pragma once

// The rules of the receptionist editor's sections, kept free of widgets:
// how hours, lists, staff ids, languages, time zones and tool choices are
// read from and written into the edited record, and how the guided layout
// of a template-made receptionist orders and summarises its rows.

#include "core/i18n/locale_provider.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/inbound_agent_template.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <map>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

// The rows of the guided layout, in their fixed order.
enum class SetupSection {
    business,
    instructions,
    hours,
    routing,
    answers,
    services,
    staff,
    calendar,
    tools,
    limits,
    transfers,
    outcomes,
};
const std::vector<SetupSection>& setupSectionOrder();
// The editor's id of the section a row opens ("persona" for instructions, ...).
QString setupSectionEditorId(SetupSection section);
std::optional<SetupSection> setupSectionForEditorId(const QString& id);
// The row that holds the field with this validation id.
SetupSection setupSectionForField(const QString& fieldId);
// The three to five rows that matter most for what the receptionist does.
std::vector<SetupSection> setupPriorities(const InboundAgent& agent);
// The rows not among the priorities, in row order.
std::vector<SetupSection> furtherSetupSections(const std::vector<SetupSection>& priorities);
// What the closed "More settings" row names: up to three further rows of
// routing, transfers, tools, limits and business, in that order.
std::vector<SetupSection> moreSettingsNamed(const std::vector<SetupSection>& further);
QString setupSectionTitle(SetupSection section, const AppLocalizations& l10n);
// One line of the row's current content; empty when there is nothing to say.
QString setupSectionSummary(SetupSection section, const InboundAgent& agent, const AppLocalizations& l10n,
                            const std::optional<InboundAgentTemplate>& agentTemplate);
// The title over the guided rows.
QString setupHeaderTitle(const std::optional<InboundAgentTemplate>& agentTemplate,
                         const AppLocalizations& l10n);

// Hours.
const QStringList& weekdayCodes(); // "mon" .. "sun"
// "H:m" with an hour 0-23 and a minute 0-59; anything else is none.
std::optional<QTime> parseHm(const QString& text);
QString formatHm(QTime time);
// The weekday as the locale writes it, full or short; an unknown code as it stands.
QString weekdayName(const QString& day, bool full, const QString& localeTag);
// The days of a list by code; a later entry of the same day wins.
std::map<QString, DayHours> hoursByDay(const std::vector<DayHours>& hours);
// A day switched on (empty times take 09:00 and 17:00) or off (times kept).
DayHours dayHoursSwitched(DayHours day, bool open);
// The business hours with one day changed in its place, or appended.
std::vector<DayHours> withBusinessDay(std::vector<DayHours> hours, const DayHours& day);
// Custom booking hours with one day changed: the other days in order, the changed one last.
std::vector<DayHours> withBookingDay(const std::vector<DayHours>& hours, const DayHours& day);
// What switching custom booking hours on starts from: the base, else seven closed days.
std::vector<DayHours> customBookingHoursStart(const std::vector<DayHours>& base);
// The calendar's booking hours when set, else the business hours.
std::vector<DayHours> bookingHoursBase(const InboundAgent& agent);

// Routing.
QString routingModeLabel(const AppLocalizations& l10n, const QString& mode);
// The radio a stored mode selects ("ring_first" shows as "no_answer_fallback").
QString effectiveRoutingMode(const QString& mode);
// Full-width, Arabic and ideographic commas read as ",".
QString latinCommas(QString text);

// Lists.
QStringList splitCsv(const QString& text);
QString normalizePhoneEntry(const QString& text);
QStringList splitPhoneCsv(const QString& text);
// Digits of a number field: empty gives the fallback, more than a signed
// 64-bit number holds gives -1.
qint64 parseWholeNumber(const QString& text, qint64 empty);
// A number field's text: empty for 0 when zeroShowsEmpty.
QString wholeNumberText(qint64 value, bool zeroShowsEmpty);

// Staff.
QString slugifyEmployeeId(const QString& name);
// The id after a rename: it follows the name while empty or derived from the old name.
QString followedEmployeeId(const QString& id, const QString& oldName, const QString& newName);
// Selecting appends the id once; deselecting removes its first occurrence.
QStringList toggledAssignment(QStringList ids, const QString& id, bool selected);

// Call language and time zone.
const QStringList& callLanguageTags();
QString inboundAgentLocaleLabel(const QString& tag, const AppLocalizations& l10n, const AppLocale& uiLocale);
struct CallLanguageEntry {
    QString tag;
    QString label;
    bool operator==(const CallLanguageEntry&) const = default;
};
std::vector<CallLanguageEntry> callLanguageEntries(const QString& current, const AppLocalizations& l10n,
                                                   const AppLocale& uiLocale);
QString tzDisplay(const QString& id);
QString tzStored(const QString& text);
// The platform's zone ids, sorted, read once per process.
const QStringList& availableTimezones();
// At most 20 ids for a typed text: America/, Europe/ and Asia/ for an empty
// query, else those containing it, ignoring case.
QStringList timezoneOptions(const QStringList& zones, const QString& text);

// Tools.
// The built-in tools offered as choices ("end_call" is kept but never offered).
const QStringList& offeredBuiltInTools();
QString toolLabel(const AppLocalizations& l10n, const QString& toolId);
// Every id once, in order; a ticked id appended, an unticked one removed.
QStringList toggledBuiltIn(const QStringList& builtIn, const QString& id, bool ticked);
std::vector<MCPServerSelection> receptionistToolChoice(const InboundAgent& agent);
// The record after the tool picker saved a choice.
InboundAgent withToolChoice(const InboundAgent& agent, const std::vector<MCPServerSelection>& choice);

// Calendars.
struct CalendarSuggestion {
    QString name, id, provider; // "internal", "google" or "outlook"
    bool operator==(const CalendarSuggestion&) const = default;
};
// From the three answers (null for a failed request), sorted by name ignoring case.
std::vector<CalendarSuggestion> calendarSuggestionsFrom(const Json& internal, const Json& google,
                                                        const Json& outlook);
// The internal suggestions a typed text offers.
std::vector<CalendarSuggestion> calendarOptions(const std::vector<CalendarSuggestion>& suggestions,
                                                const QString& text);

// The hidden secret: one dot per character, 8 to 32 of them.
QString secretDots(const QString& secret);
// Whether the entry is the restaurant template's reservation-link question.
bool isReservationLink(const InboundAgent& agent, const FAQEntry& entry);

} // namespace velquin
