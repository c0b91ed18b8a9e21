/*
 * Joins a text field, a caret button and a completion list into one control that reports a
 * calendar as a name and an id. The list's callback reads the stored suggestions at each query, so
 * setValue can replace them without rebuilding anything. Edits go out through onChanged_, and
 * setValue brings the resulting value back in.
 */
#include "features/inbound_agents/sections/calendar_name_field.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/widgets/app_completion_field.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {
constexpr int kPanelWidth = 360;
constexpr int kPanelHeight = 240;
} // namespace

CalendarNameField::CalendarNameField(const QString& label, const QString& helper,
                                     std::function<void(const QString&, const QString&)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    caret_ = new QToolButton;
    caret_->setIcon(appIcon(icon_glyphs::chevronDown, &AppColors::textSecondary));
    caret_->setAutoRaise(true);
    // Without a focus policy of its own, the caret does not take keyboard focus from the text
    // field when clicked.
    caret_->setFocusPolicy(Qt::NoFocus);
    caret_->setVisible(false);
    AppTextFieldOptions o;
    o.label = label;
    o.supportingText = helper;
    o.suffix = caret_;
    o.onChanged = [this](const QString& typed) { onChanged_(typed, typed); };
    field_ = new SectionTextField(o);
    sectionColumn(this)->addWidget(field_);
    completions_ = new AppCompletionList(
        field_->lineEdit(),
        [this](const QString& typed) {
            const AppLocalizations t = localizationsOrEnglish(this);
            std::vector<AppCompletion> out;
            for (const CalendarSuggestion& s : calendarOptions(suggestions_, typed)) {
                // The detail stays empty for a provider other than these two.
                QString detail;
                if (s.provider == QLatin1String("google")) {
                    detail = t.inboundAgentCalendarGoogle();
                } else if (s.provider == QLatin1String("outlook")) {
                    detail = t.inboundAgentCalendarOutlook();
                }
                out.push_back({s.id, s.name, detail});
            }
            return out;
        },
        [this](const AppCompletion& chosen) { onChanged_(chosen.label, chosen.value); }, kPanelWidth,
        kPanelHeight);
    // Focus goes to the field first, then the list is refreshed, so it can be asked for without
    // typing.
    connect(caret_, &QToolButton::clicked, this, [this] {
        field_->lineEdit()->setFocus(Qt::OtherFocusReason);
        completions_->refresh();
    });
}

void CalendarNameField::setTexts(const QString& label, const QString& helper) {
    field_->setLabel(label);
    field_->setSupportingText(helper);
}

// Uses the same filter as the list, with empty text, so the caret and the list follow one rule.
bool CalendarNameField::offersCalendars() const {
    return !calendarOptions(suggestions_, QString()).empty();
}

void CalendarNameField::setValue(const QString& calendarId, const QString& calendarName,
                                 const std::vector<CalendarSuggestion>& suggestions) {
    // Must be stored before offersCalendars, which reads it.
    suggestions_ = suggestions;
    caret_->setVisible(offersCalendars());
    const QString shown = calendarName.isEmpty() ? calendarId : calendarName;
    // Text that already matches is left alone, so a typed edit coming back does not throw the
    // cursor to the end.
    if (field_->text() != shown) {
        field_->show(shown);
        if (field_->lineEdit()) {
            field_->lineEdit()->setCursorPosition(static_cast<int>(shown.size()));
        }
    }
}

} // namespace velquin
