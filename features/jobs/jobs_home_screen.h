#pragma once

// "/jobs": the account's call tasks with their status chips, and the button
// that starts a new one while the service accepts job calls.

#include "core/widgets/screen_base.h"

namespace velquin {
class AppPageHeader;
class ServiceAvailability;
class ExtendedFab;
class ElidedLabel;
} // namespace velquin

namespace velquin::jobs {

class JobsListView;

// An availability that does not mention "job_call" counts as available.
bool jobsHomeOffersNewTask(const ServiceAvailability& availability);

class JobsHomeScreen : public ScreenBase {
    Q_OBJECT
public:
    static constexpr const char* kBackFallback = "/build/recruiting_outreach";

    explicit JobsHomeScreen(QWidget* parent = nullptr);

    JobsListView* list() const { return list_; }
    // Null while hidden.
    ExtendedFab* newButton() const;

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButton();
    void back();

    ElidedLabel* title_ = nullptr;
    JobsListView* list_ = nullptr;
    ExtendedFab* fab_ = nullptr;
};

} // namespace velquin::jobs
