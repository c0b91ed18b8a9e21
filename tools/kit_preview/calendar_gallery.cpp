// The event editor for an existing event of a series and the calendar colour
// picker, over calendars held in the page's own container.

#include "tools/kit_preview/gallery.h"

#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendars_panel.h"
#include "features/calendar/calendars_state.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin::kit_preview {
namespace {

// A calendars list that never reaches the service.
class PreviewCalendars : public CalendarsNotifier {
public:
    // The base gets a null pointer, so the list must come from here: setting the state in the
    // constructor means the first reader already finds the calendars.
    explicit PreviewCalendars(std::vector<Calendar> calendars) : CalendarsNotifier(nullptr) {
        setState({.calendars = std::move(calendars)});
    }
};

// Called for the notifier's state and again for the colour picker, each time building a new list.
// The picker takes front(), so the list must not be empty.
std::vector<Calendar> previewCalendars() {
    std::vector<Calendar> out;
    // The second calendar is the hidden one, so the panel shows both visibility states.
    for (const auto& [name, color, visible] :
         {std::tuple{"Work", 0xFF4285F4u, true}, std::tuple{"Family", 0xFF34A853u, false},
          std::tuple{"Uncategorized", 0xFF9E9E9Eu, true}}) {
        Calendar c;
        c.name = QString::fromLatin1(name);
        // fromRgba reads 0xAARRGGBB and keeps the alpha byte: 0xFF4285F4 is opaque, with red 0x42,
        // green 0x85 and blue 0xF4. A value without the leading FF would be transparent.
        c.color = QColor::fromRgba(color);
        c.visible = visible;
        out.push_back(c);
    }
    return out;
}

// One for the program: a page may go while a refused request still ends.
// Nothing listens on port 1, so the reminders show their failure at once.
ProviderContainer* galleryContainer() {
    // Built on the first call and kept until the program ends, so the in-memory preferences and
    // storage carry over from one build of the page to the next.
    static ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QStringLiteral("http://127.0.0.1:1/api/v1")),
         preferencesProvider.overrideWithValue(
             std::shared_ptr<PreferencesStore>(std::make_shared<InMemoryPreferences>())),
         secureStorageProvider.overrideWithValue(
             std::shared_ptr<SecureStorage>(std::make_shared<InMemorySecureStorage>())),
         calendarsProvider.overrideWith(
             [](Ref&) { return std::make_shared<PreviewCalendars>(previewCalendars()); })}};
    return &container;
}

// The category matches the first preview calendar by name, so a change to either "Work" should be
// made in both places.
ActionResponse previewEvent() {
    ActionResponse e;
    e.type = QStringLiteral("event");
    e.id = QStringLiteral("preview");
    e.title = QStringLiteral("Design review");
    e.category = QStringLiteral("Work");
    // The date and time are taken as local, so the editor's start is 14:30 in any time zone while
    // the stored seconds differ. With 90 minutes the event ends at 16:00.
    e.eventTime = QDateTime(QDate(2026, 3, 10), QTime(14, 30)).toSecsSinceEpoch();
    e.durationMinutes = 90;
    e.location = QStringLiteral("Room 4");
    e.conferenceLink = QStringLiteral("meet.example.com/abc");
    e.isRecurring = true;
    // Marks one changed occurrence: its own id is "preview", while the series it belongs to is
    // named by the master id below.
    e.recurrenceType = QStringLiteral("exception");
    e.recurrenceMasterId = QStringLiteral("master");
    e.organizer = EventOrganizer{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")};
    // The second attendee has no name, which leaves the address as the only thing to show for that
    // row.
    e.attendees = {EventAttendee{QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com")},
                   EventAttendee{std::nullopt, QStringLiteral("linus@example.com")}};
    return e;
}

const SectionRegistration calendar{
    "calendar", [](QWidget* page) {
        ProviderContainer* container = galleryContainer();
        // The two layout classes have no common pointer type for the conditional, hence the casts
        // to their base. The width is read while building, so the direction stays as first chosen.
        QBoxLayout* row = page->width() >= 600 ? static_cast<QBoxLayout*>(new QHBoxLayout(page))
                                               : static_cast<QBoxLayout*>(new QVBoxLayout(page));
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(24);
        CalendarEventEditorArgs args;
        args.event = previewEvent();
        // Empty callbacks keep the editor's save, close and series actions callable while nothing
        // follows from them here.
        args.onSaved = [] {};
        args.onClose = [] {};
        args.onViewSeries = [](const ActionResponse&) {};
        auto* editor = new CalendarEventDetailSheetContent(args);
        // Both the editor and the panel get the same container, so they read the same calendars.
        editor->setContainer(container);
        auto* panel = new CalendarsPanel(page);
        panel->setContainer(container);
        auto* side = new QVBoxLayout();
        side->setSpacing(24);
        side->addWidget(panel);
        side->addWidget(buildCalendarColorPicker(page, previewCalendars().front()));
        side->addStretch(1);
        // Compact: the panel and the picker first, the editor under them.
        if (page->width() >= 600) {
            // Shares the width 3 to 2. On a page 1000 wide, margins and spacing leave 944, so the
            // editor gets about 566 and the side column 378, if their minimum sizes allow it.
            row->addWidget(editor, 3);
            row->addLayout(side, 2);
        } else {
            row->addLayout(side);
            row->addWidget(editor);
        }
    }};

} // namespace
} // namespace velquin::kit_preview
