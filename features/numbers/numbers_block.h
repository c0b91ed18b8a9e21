#pragma once

// The user's phone numbers on the profile page: the slot status, one row per
// number with the actions its state allows, the add tile and the offer to
// rent a number. Built from registeredNumbersProvider each time it changes.

#include "core/models/registered_numbers.h"
#include "core/models/service_availability.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "core/widgets/shimmer.h"
#include "features/inbound_agents/inbound_agent.h"

#include <optional>

namespace velquin {

// The loading form: the header, a ghost of the status line and two rows.
class NumbersSkeleton : public ShimmerLoading {
    Q_OBJECT
public:
    explicit NumbersSkeleton(QWidget* parent = nullptr);
};

// One number: label, badge, number, and the lines and buttons of its state.
QWidget* numberRow(const ProfileRegisteredNumber& number, bool restoring, QWidget* context);

// The receptionist line under a rented number: its state and "Manage" or "Set up".
class ReceptionistRow : public ScreenBase {
    Q_OBJECT
public:
    explicit ReceptionistRow(QString number, QWidget* parent = nullptr);

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();

    QString number_;
    AsyncValue<std::optional<InboundAgent>> value_;
    QWidget* shown_ = nullptr;
};

class NumbersBlock : public ScreenBase {
    Q_OBJECT
public:
    NumbersBlock(bool placeholder, std::optional<QString> purchaseId, QWidget* parent = nullptr);
    QWidget* shown() const { return shown_; }

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    QWidget* content(const RegisteredNumbersData& numbers);

    bool placeholder_;
    std::optional<QString> purchaseId_;
    AsyncValue<RegisteredNumbersData> value_;
    ServiceAvailability availability_;
    bool restoring_ = false;
    QWidget* shown_ = nullptr;
    // The keyboard stays in the block while its content is replaced.
    RebuildFocus focus_{this};
};

// Fills the profile page's numbers slot with this block.
void registerNumbersBlock();

} // namespace velquin
