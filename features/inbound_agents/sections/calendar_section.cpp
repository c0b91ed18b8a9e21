/*
 * Edits an agent's calendar bindings: the calendar itself, optional booking hours, the appointment
 * length and the buffers around it. Each control passes its part to change, which merges it into
 * the host's current bindings and sets a new agent. In return, refresh fills the controls from an
 * agent, and also reads its business hours and service catalog. The three number fields sit in a
 * small grid widget that rearranges itself by width.
 */
#include "core/constants/icon_glyphs.h"
#include "core/router/app_router.h"
#include "core/theme/app_colors.h"
#include "core/widgets/elided_label.h"
#include "features/inbound_agents/sections/calendar_name_field.h"
#include "features/inbound_agents/sections/hours_editor.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "features/inbound_agents/sections/receptionist_sections.h"

#include <QGridLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velquin {

namespace {
// The limit is inclusive: a width of 480 puts the numbers side by side, 479 does not.
constexpr int kSideBySideFrom = 480;

// The three numbers, side by side when there is room, else the length on a line of its own.
class CalendarNumbers : public QWidget {
public:
    CalendarNumbers(QWidget* length, QWidget* before, QWidget* after)
        : length_(length), before_(before), after_(after), grid_(new QGridLayout(this)) {
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setHorizontalSpacing(8);
        grid_->setVerticalSpacing(12);
        arrange(false);
    }
    bool sideBySide() const { return wide_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(event->size().width() >= kSideBySideFrom);
    }

private:
    void arrange(bool wide) {
        // The count check lets the constructor's first call through: wide_ is already false then,
        // but the grid is still empty. Later calls with an unchanged form stop here, so a resize
        // does not rebuild the grid each time.
        if (wide == wide_ && grid_->count() == 3) {
            return;
        }
        wide_ = wide;
        // Takes the widgets out of their old cells before they are placed again; they stay
        // children of this widget.
        for (QWidget* w : {length_, before_, after_}) {
            grid_->removeWidget(w);
        }
        // Clears the stretch left by the previous form. Otherwise the third column would keep its
        // stretch of 1 in the narrow form and hold empty space beside the buffers.
        for (int c = 0; c < 3; ++c) {
            grid_->setColumnStretch(c, 0);
        }
        if (wide) {
            grid_->addWidget(length_, 0, 0);
            grid_->addWidget(before_, 0, 1);
            grid_->addWidget(after_, 0, 2);
            for (int c = 0; c < 3; ++c) {
                grid_->setColumnStretch(c, 1);
            }
        } else {
            // The length spans both columns, with the two buffers sharing the row below it.
            grid_->addWidget(length_, 0, 0, 1, 2);
            grid_->addWidget(before_, 1, 0);
            grid_->addWidget(after_, 1, 1);
            grid_->setColumnStretch(0, 1);
            grid_->setColumnStretch(1, 1);
        }
    }

    QWidget* length_;
    QWidget* before_;
    QWidget* after_;
    QGridLayout* grid_;
    bool wide_ = false;
};

class CalendarSection : public ReceptionistSection {
public:
    using ReceptionistSection::ReceptionistSection;

protected:
    void build() override {
        // The column adds no spacing of its own, so a gap between rows has to be added by hand, as
        // below the sync button.
        column_->setSpacing(0);
        ElidedLabel* description = sectionHelperText(QString());
        column_->addWidget(description);
        QPushButton* sync = sectionTextButton(icon_glyphs::linkVariant, QString(), [] {
            AppRouter::instance().push(QStringLiteral("/settings/integrations"));
        });
        column_->addWidget(sync, 0, Qt::AlignLeading);
        column_->addSpacing(4);
        name_ =
            new CalendarNameField(QString(), QString(), [this](const QString& calName, const QString& calId) {
                // A typed and a picked calendar take the same path: provider, id, name and the
                // internal store flag change together in one update, so the host does not see a
                // half-changed binding.
                change({.provider = QStringLiteral("internal"),
                        .calendarId = calId,
                        .calendarName = calName,
                        .useInternalStore = true});
            });
        name_->setObjectName(QStringLiteral("calendar.name"));
        column_->addWidget(name_);
        hours_ = new CustomBookingHours(
            [this](std::vector<DayHours> hours) { change({.workingHours = std::move(hours)}); });
        column_->addWidget(hours_);
        // Saving and tidying the text use the same parse with the same 30, so the tidied text
        // matches the stored number. The buffers below do the same with 0.
        length_ = sectionNumberField(
            QString(),
            [this](const QString& typed) { change({.slotDurationMinutes = parseWholeNumber(typed, 30)}); },
            [](const QString& typed) { return QString::number(parseWholeNumber(typed, 30)); });
        length_->setObjectName(QStringLiteral("calendar.length"));
        before_ = sectionNumberField(
            QString(),
            [this](const QString& typed) { change({.bufferBeforeMinutes = parseWholeNumber(typed, 0)}); },
            [](const QString& typed) { return QString::number(parseWholeNumber(typed, 0)); });
        after_ = sectionNumberField(
            QString(),
            [this](const QString& typed) { change({.bufferAfterMinutes = parseWholeNumber(typed, 0)}); },
            [](const QString& typed) { return QString::number(parseWholeNumber(typed, 0)); });
        numbers_ = new CalendarNumbers(length_, before_, after_);
        column_->addWidget(numbers_);
        // The description and the button are captured as pointers because they are not members.
        // The length field is left out here, since its label depends on the agent and is set in
        // refresh.
        retext(pane_, [this, description, sync](const AppLocalizations& l) {
            description->setText(l.inboundAgentCalendarInternalDescription());
            sync->setText(l.inboundAgentCalendarSyncLink());
            name_->setTexts(l.inboundAgentCalendarId(), l.inboundAgentCalendarInternalHint());
            before_->setLabel(l.inboundAgentCalendarBufferBefore());
            after_->setLabel(l.inboundAgentCalendarBufferAfter());
        });
    }

    // Business hours count because the booking hours take them as their base. Of the services only
    // emptiness matters, as it picks the length label: going from none to one is a difference,
    // from one to two is not.
    bool showsSame(const InboundAgent& a, const InboundAgent& b) const override {
        return a.calendarBindings == b.calendarBindings && a.businessHours == b.businessHours &&
               a.serviceCatalog.empty() == b.serviceCatalog.empty();
    }

    void refresh(const InboundAgent& a) override {
        const CalendarBindings b = a.calendarBindings.value_or(CalendarBindings{});
        name_->setValue(b.calendarId, b.calendarName, host_.calendarSuggestions());
        // The second list is what custom hours start from when the switch is turned on.
        hours_->setHours(b.workingHours, a.businessHours);
        const AppLocalizations l = t();
        const QString lengthLabel = a.serviceCatalog.empty() ? l.inboundAgentCalendarSlotMinutes()
                                                             : l.inboundAgentCalendarDefaultDuration();
        length_->setLabel(lengthLabel);
        length_->show(QString::number(b.slotDurationMinutes));
        before_->show(QString::number(b.bufferBeforeMinutes));
        after_->show(QString::number(b.bufferAfterMinutes));
    }

private:
    // Starts from the bindings the host holds now, or from defaults if there are none, so fields
    // not named in the change keep their values.
    void change(const CalendarBindings::Changes& c) {
        const CalendarBindings b = host_.agent().calendarBindings.value_or(CalendarBindings{});
        host_.set(host_.agent().copyWith({.calendarBindings = b.copyWith(c)}));
    }

    CalendarNameField* name_ = nullptr;
    CustomBookingHours* hours_ = nullptr;
    SectionTextField* length_ = nullptr;
    SectionTextField* before_ = nullptr;
    SectionTextField* after_ = nullptr;
    CalendarNumbers* numbers_ = nullptr;
};
} // namespace

std::unique_ptr<InboundAgentSection> makeCalendarSection(InboundAgentEditorHost& host) {
    return std::make_unique<CalendarSection>(host);
}

} // namespace velquin
