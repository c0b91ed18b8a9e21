// The event editor's attendee list and the field that adds to it.

#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_event_editor_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/countries.h"
#include "core/i18n/formats.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/contacts_cache_service.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "features/calendar/add_reminder_dialog.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

using calendar_event_editor_parts::iconButton;

} // namespace

// Gives an empty function when there is no container or contacts service, so callers must accept a
// lookup that can't be called. Otherwise the lambda shares ownership of the service and stays
// usable after this method returns.
ActorLookupFn CalendarEventDetailSheetContent::contactLookup() const {
    ProviderContainer* c = container();
    std::shared_ptr<ContactsCacheService> contacts = c ? contactsCacheProvider.notifier(*c) : nullptr;
    if (!contacts) {
        return {};
    }
    return [contacts](const QString& number) { return contacts->lookupByPhone(number); };
}

// Builds the rows anew from form_.attendees. The old rows are removed with clearLayoutLater
// because a remove button's own click can lead here.
void CalendarEventDetailSheetContent::rebuildAttendees() {
    auto* lay = attendeesBox_->layout();
    clearLayoutLater(lay);
    const AppLocalizations t = l10n();
    for (size_t i = 0; i < form_.attendees.size(); ++i) {
        const EventAttendee& a = form_.attendees[i];
        // With a name, the name is the title and the email the subtitle. Without one, the email
        // moves up to the title and there is no subtitle, so it isn't shown twice.
        const bool named = a.name && !a.name->isEmpty();
        const QString title = named ? *a.name : a.email.value_or(QString());
        auto* remove = iconButton(icon_glyphs::close, t.commonRemoveLabel(title));
        // The row remembers its index, not the attendee. The bounds test keeps a click on a row
        // left from a longer list from erasing past the end.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            if (i < form_.attendees.size()) {
                form_.attendees.erase(form_.attendees.begin() + static_cast<std::ptrdiff_t>(i));
                markChanged();
            }
        });
        lay->addWidget(new AppListTile(atSheetRowInset({.icon = icon_glyphs::account,
                                                        .title = title,
                                                        .subtitle = named ? a.email : std::nullopt,
                                                        .trailing = remove}),
                                       attendeesBox_));
    }
}

// addAttendee checks the text and appends to form_.attendees itself; this method only turns its
// verdict into an error or a cleared field. Empty input is ignored without an error, and rejected
// text stays in the field to be corrected.
void CalendarEventDetailSheetContent::addAttendeeFromField() {
    const AppLocalizations t = l10n();
    switch (addAttendee(form_.attendees, attendeeEmail_->text())) {
    case AttendeeAddResult::empty:
        return;
    case AttendeeAddResult::invalid:
        attendeeError_ = t.dashboardCalendareventdetailsheetPleaseEnterAValidEmailAddres();
        refresh();
        return;
    case AttendeeAddResult::duplicate:
        attendeeError_ = t.dashboardCalendareventdetailsheetThisAttendeeHasAlreadyBeenAd();
        refresh();
        return;
    case AttendeeAddResult::added:
        break;
    }
    // Emptying the field here is not an edit by the user, so filling_ covers it. markChanged()
    // then records the real change, the new attendee.
    filling_ = true;
    attendeeEmail_->controller()->clear();
    filling_ = false;
    attendeeError_.reset();
    markChanged();
}

} // namespace velquin
