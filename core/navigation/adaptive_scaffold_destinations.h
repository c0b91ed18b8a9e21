#pragma once

// What the signed-in scaffold tells its four destination screens. A screen
// built by its route's builder implements the face of its destination; the
// scaffold calls it only once the screen exists.

#include "core/models/velquin_capability.h"

#include <QString>

#include <optional>

namespace velquin {

struct BuildDestinationInputs {
    std::optional<VelquinCapability> capability; // "/build/<capability>"
    bool liveCallNotes = false;
    // Only while Build is shown on exactly "/build".
    bool home = false;
    bool operator==(const BuildDestinationInputs& other) const = default;
};

struct ActivityDestinationInputs {
    int initialView = 0; // 0 dashboard, 1 actions, 2 calendar
    std::optional<FirstResultHandoff> handoff;
    std::optional<QString> source; // "/dashboard?source=..."
    bool operator==(const ActivityDestinationInputs& other) const = default;
};

struct PhoneDestinationInputs {
    bool opensMessages = false;
    bool inlineNavigation = false;
    bool operator==(const PhoneDestinationInputs& other) const = default;
};

struct ProfileDestinationInputs {
    int initialTab = 0;
    std::optional<QString> highlightedNumber; // "purchase_id" of "/profile?tab=2"
    bool inlineNavigation = false;
    bool operator==(const ProfileDestinationInputs& other) const = default;
};

class BuildDestination {
public:
    virtual ~BuildDestination() = default;
    virtual void setBuildInputs(const BuildDestinationInputs& inputs) = 0;
};

class ActivityDestination {
public:
    virtual ~ActivityDestination() = default;
    virtual void setActivityInputs(const ActivityDestinationInputs& inputs) = 0;
};

class PhoneDestination {
public:
    virtual ~PhoneDestination() = default;
    virtual void setPhoneInputs(const PhoneDestinationInputs& inputs) = 0;
    virtual void showKeypad() = 0;
    virtual void showMessages() = 0;
    // Opens the conversation with the number.
    virtual void goToSms(const QString& phone) = 0;
    virtual void refreshCurrentTab() = 0;
};

class ProfileDestination {
public:
    virtual ~ProfileDestination() = default;
    virtual void setProfileInputs(const ProfileDestinationInputs& inputs) = 0;
    virtual void goToTab(int index) = 0;
    virtual void refreshCurrentTab() = 0;
    // Switches to the plan and opens the credit purchase (one at a time).
    virtual void openCreditPurchase() = 0;
};

} // namespace velquin
