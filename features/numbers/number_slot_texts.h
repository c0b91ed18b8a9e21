#pragma once

// The two texts that explain the rental slots of the account's numbers.

#include "core/models/registered_numbers.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

namespace velquin {

// The one-line state of the rental slots: free slots, slots in their waiting
// period and the next free slot, or why none can be ordered. The context
// gives the catalogue and the date format.
QString numberRentalSlotStatus(const QWidget* context, const RegisteredNumbersData& numbers);

// Why an order was refused while no slot is free: the slot rule, or when the
// next slot frees up.
QString numberRentalCooldownRefusal(const QWidget* context, const std::optional<QDateTime>& nextSlot);

} // namespace velquin
