#pragma once

// The calendars panel: a check box and a colour per calendar, "New calendar"
// and "Show all"; and the colour picker with its twelve swatches.

#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/calendar/calendars_state.h"

#include <QColor>

#include <array>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velquin {

inline constexpr std::array<QRgb, 12> kCalendarPalette = {0xFF4285F4, 0xFFEA4335, 0xFF34A853, 0xFFFBBC05,
                                                          0xFFA142F4, 0xFF24C1E0, 0xFFF4511E, 0xFF0B8043,
                                                          0xFF8E24AA, 0xFFE67C73, 0xFFF6BF26, 0xFF7986CB};

class CalendarsPanel : public ScreenBase {
    Q_OBJECT
public:
    explicit CalendarsPanel(QWidget* parent = nullptr);

    QPushButton* newButton() const { return new_; }
    QPushButton* showAllButton() const { return showAll_; }
    QList<QWidget*> rows() const { return rows_; }

protected:
    void build() override;

private:
    void draw(const CalendarsState& state);
    QCoro::Task<void> runCreate();
    QCoro::Task<void> runColor(Calendar calendar);
    void run(std::function<QCoro::Task<void>(CalendarsNotifier*)> change, QString failurePrefix);

    QVBoxLayout* body_ = nullptr;
    // Over the rows only: the buttons below them outlive a redraw.
    std::optional<RebuildFocus> focus_;
    QList<QWidget*> rows_;
    QPushButton* new_ = nullptr;
    QPushButton* showAll_ = nullptr;
};

// The swatches for a calendar; closes its dialog with the chosen QColor.
QWidget* buildCalendarColorPicker(QWidget* context, const Calendar& calendar);

// Opens the panel in the standard sheet; completes when it closes.
QCoro::Task<void> showCalendarsPanel(QWidget* context);

} // namespace velquin
