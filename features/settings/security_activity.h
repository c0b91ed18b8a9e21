#pragma once

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace velquin {

class AppLocalizations;

// One recent security notification: the event and how its alert went.
struct ActivityItem {
    QString eventType;
    QString status;
    QDateTime createdAt;

    bool operator==(const ActivityItem&) const = default;

    // JsonTypeError when "event_type", "status", "created_at",
    // "notification_id" or "category" holds anything but a text; an
    // unreadable "created_at" is now.
    static ActivityItem fromJson(const Json& entry);
    // "failed", or a status that starts with "skipped".
    bool alertNotSent() const;
};

// Folds the two notifications of one e-mail change (the old and the new
// address, less than 60 s apart) into one row, which shows "not sent" when
// either alert was not sent.
std::vector<ActivityItem> collapseEmailPairs(const std::vector<ActivityItem>& items);

QString activityTitle(const QString& eventType, const AppLocalizations& t);
char16_t activityIcon(const QString& eventType);

// The rows of one answer of GET "/me/notifications/recent" (at most 50):
// the "items" that are objects, in order, folded.
std::vector<ActivityItem> readSecurityActivity(const Json& body);

// Read when first watched; dropped once no screen shows it.
extern const FutureProvider<std::vector<ActivityItem>> securityActivityProvider;

} // namespace velquin
