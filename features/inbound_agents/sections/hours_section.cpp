/*
 * Edits an agent's regular business hours by connecting the weekly editor to the host: a changed
 * day is merged into the current list, and refresh shows an agent's list.
 */
#include "features/inbound_agents/sections/hours_editor.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"

#include <QVBoxLayout>

namespace velquin {

namespace {
class HoursSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        // The false makes days missing from the list show as open. The agent is read at the time
        // of the edit, so the other days keep their latest hours.
        week_ = new WeekHoursEditor(false, [this](const DayHours& day) {
            const InboundAgent& a = host_.agent();
            host_.set(a.copyWith({.businessHours = withBusinessDay(a.businessHours, day)}));
        });
        week_->setObjectName(QStringLiteral("businessHours"));
        column_->addWidget(week_);
    }
    void refresh(const InboundAgent& a) override { week_->setHours(a.businessHours); }
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.businessHours == b.businessHours;
    }

private:
    WeekHoursEditor* week_ = nullptr;
};
} // namespace

std::unique_ptr<InboundAgentSection> makeHoursSection(InboundAgentEditorHost& host) {
    return std::make_unique<HoursSection>(host);
}

} // namespace velquin
