#pragma once

// The calendar page of the activity area: the activity header with the
// calendars shortcut, the month search and the calendar filter, over the
// calendar view; wide windows show the selected item in a pane beside it.

#include "core/widgets/screen_base.h"

#include <QPointer>

class QLineEdit;

namespace velquin {

class ActivityHeader;
class CalendarView;
class MasterDetailLayout;
struct ActionResponse;

class CalendarScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit CalendarScreen(QWidget* parent = nullptr);
    ~CalendarScreen() override;

    ActivityHeader* header() const { return header_; }
    CalendarView* view() const { return view_; }
    MasterDetailLayout* masterDetail() const { return masterDetail_; }
    QLineEdit* searchField() const;
    bool searchOpen() const { return searchOpen_; }

    void toggleSearch();
    void closeSearch();
    void showFilter();
    void showCalendars();
    void clearSelection();

protected:
    void build() override;
    void retranslate() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateHeader();
    void showDetail(const std::optional<ActionResponse>& selected);
    void savedInPane();
    void deletedInPane(const QString& id);
    // Escape outside the pane closes it; false when no pane shows.
    bool closePaneByEscape();

    ActivityHeader* header_ = nullptr;
    CalendarView* view_ = nullptr;
    MasterDetailLayout* masterDetail_ = nullptr;
    QPointer<QWidget> searchBar_;
    QPointer<QLineEdit> searchLine_;
    bool searchOpen_ = false;
    QString searchText_;
    // The item the pane shows.
    QString paneItemId_;
};

// Makes the calendar page the activity area's third page.
void registerCalendarScreen();

} // namespace velquin
