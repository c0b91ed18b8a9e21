/*
 * Edits the employees of the receptionist record: each gets a row with name, calendar, buffer
 * minutes, active switch, own hours and, in a folded panel, the id. Input flows one way, from a
 * field through change to host_.set, and comes back when the section is told of the new record and
 * showRow fills the fields. A different number of employees rebuilds the rows, different base
 * hours show all made rows again, and any other edit reaches only the rows whose entry changed.
 * Callbacks hold an index rather than an entry, which works because the rows are remade whenever
 * the count changes.
 */
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/expansion_panel.h"
#include "features/inbound_agents/sections/calendar_name_field.h"
#include "features/inbound_agents/sections/hours_editor.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
// Typed access to the widgets inside one list row. makeRow sets every pointer before the row
// enters rows_, so showRow uses them without null checks.
struct StaffRow : QWidget {
    SectionTextField* name = nullptr;
    CalendarNameField* calendar = nullptr;
    SectionTextField* before = nullptr;
    SectionTextField* after = nullptr;
    AppListTile* active = nullptr;
    CustomBookingHours* hours = nullptr;
    SectionTextField* id = nullptr;
};

// Gives typed minutes the form showRow displays after they are stored. Both buffer fields compare
// through it, so an edit that comes back from the host does not replace the text being typed.
QString minutesText(const QString& typed) {
    return wholeNumberText(parseWholeNumber(typed, 0), true);
}

class StaffSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        column_->setSpacing(0);
        ElidedLabel* hint = sectionHelperText(QString());
        column_->addWidget(hint);
        column_->addSpacing(8);
        // showRow needs the StaffRow, but the callback receives the frame built around it by
        // sectionEntryRow, so the widget is ignored and the index used.
        list_ = new SectionEntryList([this](int index) { return makeRow(index); },
                                     [this](QWidget*, int index) { showRow(index); });
        list_->setObjectName(QStringLiteral("employees"));
        column_->addWidget(list_);
        gap_ = new QWidget;
        gap_->setFixedHeight(8);
        column_->addWidget(gap_);
        QPushButton* add = sectionTextButton(icon_glyphs::plus, QString(), [this] {
            std::vector<EmployeeBinding> list = host_.agent().employees;
            EmployeeBinding fresh;
            // Set explicitly so that an added employee starts switched on; the other fields keep
            // the defaults of the type.
            fresh.active = true;
            list.push_back(fresh);
            host_.set(host_.agent().copyWith({.employees = list}));
        });
        column_->addWidget(add, 0, Qt::AlignLeading);
        list_->setFollower(add);
        // The pane is the owner because the texts belong to two widgets that both live in it.
        retext(pane_, [hint, add](const AppLocalizations& l) {
            hint->setText(l.inboundAgentEmployeesHint());
            add->setText(l.inboundAgentEmployeesAdd());
        });
    }

    // A row's own hours start from the booking hours.
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.employees == b.employees && bookingHoursBase(a) == bookingHoursBase(b);
    }

    void refreshEdited(const InboundAgent& before, const InboundAgent& after) override {
        // A changed size would pair up different employees and could run past the end of before,
        // and changed base hours concern every row. Both go through the full refresh.
        if (before.employees.size() != after.employees.size() ||
            bookingHoursBase(before) != bookingHoursBase(after)) {
            refresh(after);
            return;
        }
        // Typing in one of 20 employees compares 20 entries but shows only one row again.
        for (size_t i = 0; i < after.employees.size(); ++i) {
            if (before.employees[i] != after.employees[i]) {
                list_->updateRow(static_cast<int>(i));
            }
        }
    }

    void refresh(const InboundAgent& a) override {
        if (list_->count() != static_cast<int>(a.employees.size())) {
            // Drops only the pointers; the widgets are the list's to replace. It must precede
            // setCount, because rows made there are appended and have to start at position 0 to
            // match their index.
            rows_.clear();
        }
        // With an unchanged count the rows stay and are shown again in place, which keeps the
        // focus in the field being typed in.
        list_->setCount(static_cast<int>(a.employees.size()));
        gap_->setVisible(!a.employees.empty());
    }

private:
    QWidget* makeRow(int index) {
        auto* r = new StaffRow;
        QVBoxLayout* v = sectionColumn(r, 12);
        AppTextFieldOptions name;
        name.capitalization = AppCapitalization::words;
        // Name and id go into one change, because the id is worked out from the stored id, the
        // stored name and the typed name together. Storing the name first would lose the old name
        // that the comparison needs. The row is then shown again, so a followed id also appears in
        // the id field.
        name.onChanged = [this, index](const QString& typed) {
            const EmployeeBinding& e = host_.agent().employees.at(index);
            // The id follows the name until the user gives it one of their own.
            change(index, {.employeeId = followedEmployeeId(e.employeeId, e.displayName, typed),
                           .displayName = typed});
        };
        r->name = new SectionTextField(name);
        v->addWidget(r->name);
        r->calendar = new CalendarNameField(QString(), QString(),
                                            [this, index](const QString& calName, const QString& calId) {
                                                // The callback delivers the name before the id,
                                                // while the initializers must follow the order in
                                                // which the fields are declared.
                                                change(index, {.calendarId = calId, .calendarName = calName});
                                            });
        v->addWidget(r->calendar);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(8);
        r->before = sectionNumberField(
            QString(),
            [this, index](const QString& typed) {
                change(index, {.bufferBeforeMinutes = parseWholeNumber(typed, 0)});
            },
            minutesText);
        r->after = sectionNumberField(
            QString(),
            [this, index](const QString& typed) {
                change(index, {.bufferAfterMinutes = parseWholeNumber(typed, 0)});
            },
            minutesText);
        pair->addWidget(r->before, 1);
        pair->addWidget(r->after, 1);
        v->addLayout(pair);
        r->active = sectionSwitchRow(QString(), [this, index](bool on) { change(index, {.active = on}); });
        v->addWidget(r->active);
        r->hours = new CustomBookingHours([this, index](std::vector<DayHours> hours) {
            change(index, {.workingHours = std::move(hours)});
        });
        v->addWidget(r->hours);
        AppTextFieldOptions id;
        id.autocorrect = false;
        // Typing here writes the id alone and leaves the name as it is.
        id.onChanged = [this, index](const QString& typed) { change(index, {.employeeId = typed}); };
        r->id = new SectionTextField(id);
        auto* advanced = new ExpansionPanel(r->id, {.title = QString(),
                                                    .titleColor = {},
                                                    .leadingIcon = std::nullopt,
                                                    .headerPadding = QMargins(0, 8, 0, 8),
                                                    .bodySpacing = 8,
                                                    .initiallyExpanded = false});
        v->addWidget(advanced);
        // The position in rows_ has to equal index, so the list must make its rows in ascending
        // order, including those it adds in later batches.
        rows_.push_back(r);
        // The index is checked against the list as it is when the button is pressed; if the entry
        // is gone, nothing is stored.
        QWidget* row = sectionEntryRow(r, QString(), [this, index] {
            if (auto list = withoutEntry(host_.agent().employees, index)) {
                host_.set(host_.agent().copyWith({.employees = std::move(*list)}));
            }
        });
        QToolButton* remove = sectionEntryRemoveButton(row);
        // Labels were created empty above and get their first text here, then new text at each
        // change of language. The lambda holds plain pointers, which is why its life is tied to
        // row, the widget that contains them.
        retext(row, [r, advanced, remove](const AppLocalizations& l) {
            r->name->setLabel(l.profileEditprofilesheetDisplayName());
            r->calendar->setTexts(l.inboundAgentCalendarId(), l.inboundAgentEmployeeCalendarHint());
            r->before->setLabel(l.inboundAgentCalendarBufferBefore());
            r->after->setLabel(l.inboundAgentCalendarBufferAfter());
            setSectionRowTitle(r->active, l.inboundAgentEmployeeActive());
            r->id->setLabel(l.inboundAgentEmployeeId());
            r->id->setSupportingText(l.inboundAgentEmployeeIdHint());
            advanced->setTitle(l.commonAdvanced());
            remove->setToolTip(l.inboundAgentEmployeeRemove());
            remove->setAccessibleName(l.inboundAgentEmployeeRemove());
        });
        return row;
    }

    // Fills the row from the host's current record. rows_.at needs the row to be made already, so
    // this may run for an index only after makeRow has.
    void showRow(int index) {
        const InboundAgent& a = host_.agent();
        StaffRow* r = rows_.at(index);
        const EmployeeBinding& e = a.employees[index];
        r->name->show(e.displayName);
        // The suggestions are fetched from the host each time the row is shown, not kept in the
        // row.
        r->calendar->setValue(e.calendarId, e.calendarName, host_.calendarSuggestions());
        r->before->show(wholeNumberText(e.bufferBeforeMinutes, true));
        r->after->show(wholeNumberText(e.bufferAfterMinutes, true));
        r->active->setSwitchValue(e.active);
        // The base hours are passed along with the employee's own, since the editor starts an
        // employee's own hours from them.
        r->hours->setHours(e.workingHours, bookingHoursBase(a));
        r->id->show(e.employeeId);
    }

    // Copies the list, replaces the one entry with a version that has the fields in c changed, and
    // stores the result as a new record. Passing {.active = false} leaves the name, calendar and
    // buffers untouched. When index is outside the list, host_.set is not called.
    void change(int index, const EmployeeBinding::Changes& c) {
        if (auto list = withEntryChanged(host_.agent().employees, index, c)) {
            host_.set(host_.agent().copyWith({.employees = std::move(*list)}));
        }
    }

    SectionEntryList* list_ = nullptr;
    QWidget* gap_ = nullptr;
    std::vector<StaffRow*> rows_;
};
} // namespace

// Callers get the section through its base interface; host is held by reference and has to live
// longer than the result.
std::unique_ptr<InboundAgentSection> makeStaffSection(InboundAgentEditorHost& host) {
    return std::make_unique<StaffSection>(host);
}

} // namespace velquin
