#pragma once

// The activity destination: the conversations, actions and calendar pages
// stacked, each built the first time it is shown and kept while hidden.
// The location picks the page ("/dashboard", "/actions", "/calendar").

#include "core/navigation/adaptive_scaffold_destinations.h"
#include "core/widgets/screen_base.h"

#include <array>
#include <functional>

class QStackedWidget;

namespace velquin {

class DashboardScreen;

// The actions and calendar pages register their builders (index 1 and 2).
using ActivityPageFactory = std::function<QWidget*()>;
void setActivityPageFactory(int index, ActivityPageFactory factory);

class ActivityScreen : public ScreenBase, public ActivityDestination {
    Q_OBJECT
public:
    explicit ActivityScreen(ActivityDestinationInputs inputs = {}, QWidget* parent = nullptr);

    void setActivityInputs(const ActivityDestinationInputs& inputs) override;

    int index() const { return inputs_.initialView; }
    // The page at an index once it has been shown, else null.
    QWidget* page(int index) const;
    DashboardScreen* dashboard() const;

protected:
    void build() override;

private:
    void showIndex();

    ActivityDestinationInputs inputs_;
    QStackedWidget* stack_ = nullptr;
    std::array<QWidget*, 3> slots_{};
    std::array<QWidget*, 3> pages_{};
};

// The activity destination's route builder and the conversation route's fallbacks.
void registerActivityScreens();

} // namespace velquin
