#pragma once

// Two checks the first-use guide needs: whether the AI's dial-in number is
// saved in the user's contacts, and whether desktop notifications are
// allowed (the last answer, kept for the process).

#include "core/providers/provider_container.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velquin {

// True when a contact number matches the AI number digit for digit, or one
// of the two has at least 7 digits and the other ends with it.
bool contactNumberMatches(const QString& aiNumber, const QString& contactNumber);

// True when the default AI number is among the numbers of the user's device
// and server contacts; false without one.
extern const FutureProvider<bool> contactCheckProvider;

class FirstResultNotificationStatus {
public:
    // Absent until the first answer.
    static std::optional<bool> cachedGranted();
    static void setCachedGranted(std::optional<bool> granted);
    // Asks the platform again and keeps the answer.
    static QCoro::Task<bool> refresh();
};

} // namespace velquin
