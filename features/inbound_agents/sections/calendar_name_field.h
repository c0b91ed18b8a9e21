#pragma once

#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/section_fields.h"

class QToolButton;

namespace velquin {

class AppCompletionList;

// A calendar typed by name, with the user's own calendars offered below it.
// Typed text is both the calendar's name and its id; a picked calendar
// hands over its own name and id.
class CalendarNameField : public QWidget {
    Q_OBJECT
public:
    CalendarNameField(const QString& label, const QString& helper,
                      std::function<void(const QString& name, const QString& id)> onChanged,
                      QWidget* parent = nullptr);
    void setValue(const QString& calendarId, const QString& calendarName,
                  const std::vector<CalendarSuggestion>& suggestions);
    // The label and the helper under the field (a change of language).
    void setTexts(const QString& label, const QString& helper);
    SectionTextField* field() const { return field_; }
    AppCompletionList* completions() const { return completions_; }
    bool offersCalendars() const;

private:
    std::function<void(const QString&, const QString&)> onChanged_;
    std::vector<CalendarSuggestion> suggestions_;
    SectionTextField* field_;
    QToolButton* caret_;
    AppCompletionList* completions_;
};

} // namespace velquin
