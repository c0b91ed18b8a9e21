#pragma once

#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velquin {

// What a section of the receptionist editor may do: read the edited copy,
// hand back a changed copy, and read or clear the messages under its fields.
class InboundAgentEditorHost {
public:
    virtual ~InboundAgentEditorHost() = default;
    virtual const InboundAgent& agent() const = 0;
    virtual void set(InboundAgent agent) = 0;
    virtual std::optional<QString> fieldError(const QString& fieldId) const = 0;
    virtual void clearFieldError(const QString& fieldId) = 0;
    // The calendars the user has, loaded once when the editor opened.
    virtual const std::vector<CalendarSuggestion>& calendarSuggestions() const = 0;
};

// One section of the editor. It is made once per screen and told of every
// new copy, so its fields keep their focus and typed text.
class InboundAgentSection {
public:
    virtual ~InboundAgentSection() = default;
    virtual QWidget* widget() = 0;
    virtual void update(const InboundAgent& agent) = 0;
    // A copy after an edit, while the section shows before: a section whose
    // part of the record is unchanged need not show it again.
    virtual void edited(const InboundAgent& before, const InboundAgent& after) {
        (void)before;
        update(after);
    }
    // The field with this id, for scrolling to its message; none when not here.
    virtual QWidget* field(const QString& fieldId) const {
        (void)fieldId;
        return nullptr;
    }
};

using InboundAgentSectionFactory =
    std::function<std::unique_ptr<InboundAgentSection>(InboundAgentEditorHost&)>;

// The editor's sections in their order on the page.
const QStringList& inboundAgentSectionIds();
// Installs the editor of one section (none removes it); an unknown id is ignored.
void registerInboundAgentSection(const QString& id, InboundAgentSectionFactory factory);
const InboundAgentSectionFactory* inboundAgentSectionFactory(const QString& id);

} // namespace velquin
