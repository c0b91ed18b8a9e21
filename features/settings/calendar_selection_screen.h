#pragma once

#include "core/utils/json.h"
#include "core/widgets/screen_base.h"

#include <exception>
#include <optional>

class QPushButton;

namespace velquin {

class SettingsPage;

enum class CalendarAccount { google, outlook };

// One calendar of the account as the page shows it.
struct CalendarChoice {
    QString id;
    QString name;
    bool syncEnabled = false;
    // The service's own calendar, always imported.
    bool managed = false;
    // Google only: the provider refuses to import it.
    bool cannotSync = false;
};
// An entry without a text "id" is left out; one without a name shows its id.
std::optional<CalendarChoice> calendarChoiceOf(const Json& entry, CalendarAccount account);

// The header's refresh button: shown while a loaded list refreshes (then
// with a spinner) or while there is a list and no error; idle only between
// loads.
struct CalendarRefreshControl {
    bool visible = false;
    bool busy = false;
    bool enabled = false;
    bool operator==(const CalendarRefreshControl&) const = default;
};
CalendarRefreshControl calendarRefreshControl(bool loading, bool loadedOnce, bool hasError, bool empty);

// "/settings/calendars" (Google) and "/settings/outlook-calendars"
// (Microsoft): the account's calendars, each with a switch sent at once.
class CalendarSelectionScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit CalendarSelectionScreen(CalendarAccount account, QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    const Json& calendars() const { return calendars_; }
    QCoro::Task<void> load();
    // As the calendar's switch does.
    void toggle(const QString& id, bool value);
    QPushButton* refreshButton() const { return refresh_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* calendarRow(const Json& entry);
    QCoro::Task<void> runToggle(QString id, bool value);
    QString tag() const;

    const CalendarAccount account_;
    SettingsPage* page_ = nullptr;
    QPushButton* refresh_ = nullptr;
    bool loading_ = true;
    bool loadedOnce_ = false;
    Json calendars_ = Json::array();
    std::exception_ptr error_;
};

} // namespace velquin
