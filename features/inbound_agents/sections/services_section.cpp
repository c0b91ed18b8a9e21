/*
 * Lets the user edit the service catalogue of the receptionist record, one row of fields per
 * service, with buttons to add and remove entries. An edit takes the host's current catalogue,
 * changes one entry by its index and hands a whole new record to host_.set. When the section is
 * told of a change, it rebuilds the rows if the number of services differs, shows all made rows
 * again if the staff or the base hours differ, and otherwise touches only the entries that
 * changed. Rows are found by position, so rows_ must be emptied whenever the list is about to
 * remake its rows.
 */
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "features/inbound_agents/sections/hours_editor.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
// The inputs of one service, filled in by makeRow and given their values by showRow. The pointers
// own nothing; the widgets belong to the row's widget tree.
struct ServiceRow : QWidget {
    SectionTextField* name = nullptr;
    SectionTextField* duration = nullptr;
    SectionTextField* price = nullptr;
    SectionTextField* notes = nullptr;
    CustomBookingHours* hours = nullptr;
    QWidget* staffBlock = nullptr;
    QWidget* chips = nullptr;
    // The staff and assignment the chips were last built from; showRow compares it to decide
    // whether to build them again.
    QString chipsKey;
};

class ServicesSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        column_->setSpacing(0);
        // The widget given to the update callback is the outer row with the remove button, not the
        // ServiceRow inside it, so showRow looks the fields up in rows_ by index.
        list_ = new SectionEntryList([this](int index) { return makeRow(index); },
                                     [this](QWidget*, int index) { showRow(index); });
        list_->setObjectName(QStringLiteral("services"));
        column_->addWidget(list_);
        gap_ = new QWidget;
        gap_->setFixedHeight(8);
        column_->addWidget(gap_);
        QPushButton* add = sectionTextButton(icon_glyphs::plus, QString(), [this] {
            // The new service goes at the end, so the others keep their indexes; the larger count
            // then makes refresh rebuild the rows.
            std::vector<ServiceItem> list = host_.agent().serviceCatalog;
            list.push_back({});
            host_.set(host_.agent().copyWith({.serviceCatalog = list}));
        });
        column_->addWidget(add, 0, Qt::AlignLeading);
        list_->setFollower(add);
        retext(add, [add](const AppLocalizations& l) { add->setText(l.inboundAgentServicesAdd()); });
    }

    // A row shows the staff to assign and the hours its own start from.
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.serviceCatalog == b.serviceCatalog && a.employees == b.employees &&
               bookingHoursBase(a) == bookingHoursBase(b);
    }

    void refreshEdited(const InboundAgent& before, const InboundAgent& after) override {
        // These changes reach beyond single entries: a new size shifts the rows, and the staff and
        // base hours appear in every row. Past this check both catalogues have the same length, so
        // the loop can index before with i.
        if (before.serviceCatalog.size() != after.serviceCatalog.size() ||
            before.employees != after.employees || bookingHoursBase(before) != bookingHoursBase(after)) {
            refresh(after);
            return;
        }
        for (size_t i = 0; i < after.serviceCatalog.size(); ++i) {
            if (before.serviceCatalog[i] != after.serviceCatalog[i]) {
                list_->updateRow(static_cast<int>(i));
            }
        }
    }

    void refresh(const InboundAgent& a) override {
        if (list_->count() != static_cast<int>(a.serviceCatalog.size())) {
            // This has to come before setCount, which calls makeRow for the new rows. makeRow
            // appends while showRow looks up by position: going from 3 services to 2 without
            // clearing, the new row 0 would land at position 3 and showRow(0) would write to a row
            // of the old set.
            rows_.clear();
        }
        list_->setCount(static_cast<int>(a.serviceCatalog.size()));
        gap_->setVisible(!a.serviceCatalog.empty());
    }

private:
    QWidget* makeRow(int index) {
        auto* r = new ServiceRow;
        QVBoxLayout* v = sectionColumn(r, 12);
        AppTextFieldOptions name;
        name.capitalization = AppCapitalization::sentences;
        name.onChanged = [this, index](const QString& text) { change(index, {.name = text}); };
        r->name = new SectionTextField(name);
        v->addWidget(r->name);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(8);
        // The last argument applies the same parsing and formatting as storing the number and
        // showing it again, so the field sees its own edit come back as equal and leaves the typed
        // text alone.
        r->duration = sectionNumberField(
            QString(),
            [this, index](const QString& text) {
                change(index, {.durationMinutes = parseWholeNumber(text, 0)});
            },
            [](const QString& text) { return wholeNumberText(parseWholeNumber(text, 0), true); });
        AppTextFieldOptions price;
        price.onChanged = [this, index](const QString& text) { change(index, {.price = text}); };
        r->price = new SectionTextField(price);
        pair->addWidget(r->duration, 1);
        pair->addWidget(r->price, 1);
        v->addLayout(pair);
        AppTextFieldOptions notes;
        notes.capitalization = AppCapitalization::sentences;
        notes.onChanged = [this, index](const QString& text) { change(index, {.notes = text}); };
        r->notes = new SectionTextField(notes);
        v->addWidget(r->notes);
        r->hours = new CustomBookingHours([this, index](std::vector<DayHours> hours) {
            change(index, {.workingHours = std::move(hours)});
        });
        v->addWidget(r->hours);
        r->staffBlock = new QWidget;
        QVBoxLayout* staff = sectionColumn(r->staffBlock);
        auto* title =
            new ElidedLabel(QString(), AppTheme::lightTheme().text.titleSmall, &AppColors::textPrimary);
        staff->addWidget(title);
        ElidedLabel* hint = sectionHelperText(QString());
        staff->addWidget(hint);
        staff->addSpacing(8);
        r->chips = new QWidget;
        // The layout installs itself on chips; showRow fetches it from there to refill it.
        new FlowLayout(r->chips, 8, 8);
        staff->addWidget(r->chips);
        v->addWidget(r->staffBlock);
        rows_.push_back(r);
        // Removing lowers the count, so the rows are made anew with fresh indexes: after entry 1
        // of 3 goes, the former entry 2 gets a row made for index 1.
        QWidget* row = sectionEntryRow(r, QString(), [this, index] {
            if (auto list = withoutEntry(host_.agent().serviceCatalog, index)) {
                host_.set(host_.agent().copyWith({.serviceCatalog = std::move(*list)}));
            }
        });
        QToolButton* remove = sectionEntryRemoveButton(row);
        // The texts are set at once, so every widget named here must already exist. With row as
        // the owner, the captured pointers are used only while the row that holds them lives.
        retext(row, [r, title, hint, remove](const AppLocalizations& l) {
            r->name->setLabel(l.inboundAgentServiceName());
            r->duration->setLabel(l.inboundAgentServiceDuration());
            r->price->setLabel(l.inboundAgentServicePrice());
            r->notes->setLabel(l.inboundAgentServiceNotes());
            title->setText(l.inboundAgentServiceAssignedTitle());
            hint->setText(l.inboundAgentServiceAssignedHint());
            remove->setToolTip(l.inboundAgentServiceRemove());
            remove->setAccessibleName(l.inboundAgentServiceRemove());
        });
        return row;
    }

    // Values come from the host's record, not from the copy given to refresh, so the host must
    // hold the new record before it updates the section.
    void showRow(int index) {
        const InboundAgent& a = host_.agent();
        ServiceRow* r = rows_.at(index);
        const ServiceItem& s = a.serviceCatalog[index];
        r->name->show(s.name);
        r->duration->show(wholeNumberText(s.durationMinutes, true));
        r->price->show(s.price);
        r->notes->show(s.notes);
        r->hours->setHours(s.workingHours, bookingHoursBase(a));
        // Without staff the block is absent and the stored assignment stays as it is.
        r->staffBlock->setVisible(!a.employees.empty());
        // Chips are rebuilt only when an id, a name or the assignment changed, not while the user
        // types a price. For staff a/Ann and b/Bob with a assigned, the key joins the parts "a,
        // Ann", "b, Bob" and "a"; the two control characters keep ids and names from running
        // together.
        QStringList key;
        for (const EmployeeBinding& e : a.employees) {
            key << e.employeeId + QLatin1Char('\x1f') + e.displayName;
        }
        key << s.assignedEmployeeIds.join(QLatin1Char('\x1f'));
        const QString chipsKey = key.join(QLatin1Char('\x1e'));
        if (chipsKey == r->chipsKey) {
            return;
        }
        r->chipsKey = chipsKey;
        QLayout* flow = r->chips->layout();
        clearSectionLayout(flow);
        for (const EmployeeBinding& e : a.employees) {
            const bool on = s.assignedEmployeeIds.contains(e.employeeId);
            const QString id = e.employeeId;
            AppChipParams p;
            p.label = e.displayName.isEmpty() ? e.employeeId : e.displayName;
            p.selected = on;
            // The tap asks for the opposite of the state the chip was drawn with, applied to the
            // assignment as it stands at that moment. The changed assignment changes the key, so
            // the chips are built again with the new state.
            p.onTap = [this, index, id, on] {
                const ServiceItem& current = host_.agent().serviceCatalog.at(index);
                change(index,
                       {.assignedEmployeeIds = toggledAssignment(current.assignedEmployeeIds, id, !on)});
            };
            flow->addWidget(new AppChip(p));
        }
    }

    // Row edits are stored here. Only the fields set in c change, and the rest come from the
    // host's current entry, so edits made in other fields are kept. An index past the end stores
    // nothing: with 2 services, index 2 is ignored.
    void change(int index, const ServiceItem::Changes& c) {
        if (auto list = withEntryChanged(host_.agent().serviceCatalog, index, c)) {
            host_.set(host_.agent().copyWith({.serviceCatalog = std::move(*list)}));
        }
    }

    SectionEntryList* list_ = nullptr;
    QWidget* gap_ = nullptr;
    std::vector<ServiceRow*> rows_;
};
} // namespace

// The section keeps a reference to host, so host must outlive it. The fields are built at the
// first update, not here.
std::unique_ptr<InboundAgentSection> makeServicesSection(InboundAgentEditorHost& host) {
    return std::make_unique<ServicesSection>(host);
}

} // namespace velquin
