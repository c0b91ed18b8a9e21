/*
 * Reads the recent security notifications from the service and prepares them for display. The
 * provider awaits the answer and hands its body to readSecurityActivity, which turns each object
 * in the list into an ActivityItem and passes the result through collapseEmailPairs. The title and
 * icon functions work from the event type alone, and both end in a general fallback, so an unknown
 * type still gets a row. No state is kept between two reads.
 */
#include "features/settings/security_activity.h"

#include "core/api/api_client.h"
#include "core/utils/clock.h"
#include "features/devices/device_info.h"
#include "features/settings/security_icons.h"
#include "l10n/app_localizations.h"

#include <cstdlib>

namespace velquin {

namespace {

// Microseconds, so 60 s. The comparison below is strict: a gap of 59 999 ms folds, one of 60 000
// ms does not.
constexpr qint64 kFoldWindowMicros = 60'000'000;

bool isEmailEvent(const QString& type) {
    return type == QLatin1String("email_address_changed_old") ||
           type == QLatin1String("email_address_changed_new");
}

} // namespace

ActivityItem ActivityItem::fromJson(const Json& entry) {
    // Checked for their kind only; not kept.
    (void)wire::optTextAt(entry, "notification_id");
    (void)wire::optTextAt(entry, "category");
    ActivityItem item;
    // A missing type or status becomes an empty text: the type then takes the fallback title and
    // icon, and the status counts as sent.
    item.eventType = wire::optTextAt(entry, "event_type").value_or(QString());
    item.status = wire::optTextAt(entry, "status").value_or(QString());
    const std::optional<QString> created = wire::optTextAt(entry, "created_at");
    const std::optional<QDateTime> parsed = created ? wire::utcDateTime(*created) : std::nullopt;
    // A missing time is handled like an unreadable one, so the entry stays in the list with the
    // moment of reading as its time.
    item.createdAt = parsed ? *parsed : Clock::instance().now();
    return item;
}

bool ActivityItem::alertNotSent() const {
    // The prefix covers every reason given after it, such as "skipped_no_address".
    return status == QLatin1String("failed") || status.startsWith(QLatin1String("skipped"));
}

std::vector<ActivityItem> collapseEmailPairs(const std::vector<ActivityItem>& items) {
    std::vector<ActivityItem> out;
    for (const ActivityItem& item : items) {
        if (!out.empty()) {
            // Only the row kept last is compared, so two halves with another event between them
            // stay two rows.
            const ActivityItem& previous = out.back();
            // The absolute value lets the pair arrive in either order. Milliseconds are scaled to
            // the window's unit: 40 s apart gives 40 000 * 1000 = 40 000 000, which is below 60
            // 000 000.
            const qint64 apart =
                std::llabs(item.createdAt.toMSecsSinceEpoch() - previous.createdAt.toMSecsSinceEpoch()) *
                1000;
            if (isEmailEvent(item.eventType) && isEmailEvent(previous.eventType) &&
                item.eventType != previous.eventType && apart < kFoldWindowMicros) {
                // The kept half gives way only when it was sent and the new one was not. In every
                // other case the first half stays, with its own type and time.
                if (item.alertNotSent() && !previous.alertNotSent()) {
                    out.back() = item;
                }
                continue;
            }
        }
        out.push_back(item);
    }
    return out;
}

QString activityTitle(const QString& eventType, const AppLocalizations& t) {
    if (eventType == QLatin1String("password_changed")) {
        return t.securityEventPasswordChanged();
    }
    if (eventType == QLatin1String("new_device_signin")) {
        return t.securityEventNewDeviceSignin();
    }
    // A folded row may carry either of the two types, so both must lead to the same title.
    if (isEmailEvent(eventType)) {
        return t.securityEventEmailChanged();
    }
    if (eventType == QLatin1String("passkey_added")) {
        return t.securityEventPasskeyAdded();
    }
    if (eventType == QLatin1String("passkey_removed")) {
        return t.securityEventPasskeyRemoved();
    }
    if (eventType == QLatin1String("mfa_enabled")) {
        return t.securityEventMFAEnabled();
    }
    if (eventType == QLatin1String("mfa_disabled")) {
        return t.securityEventMFADisabled();
    }
    if (eventType == QLatin1String("mfa_recovery_code_used")) {
        return t.securityEventMFARecoveryUsed();
    }
    if (eventType == QLatin1String("api_key_created")) {
        return t.securityEventAPIKeyCreated();
    }
    if (eventType == QLatin1String("api_key_revoked")) {
        return t.securityEventAPIKeyRevoked();
    }
    return t.securityEventOther();
}

char16_t activityIcon(const QString& eventType) {
    if (eventType == QLatin1String("password_changed")) {
        return security_icons::password;
    }
    if (eventType == QLatin1String("new_device_signin")) {
        // The item holds nothing about the device, so the glyph is the one a default DeviceInfo
        // gives.
        return DeviceInfo{}.icon();
    }
    if (isEmailEvent(eventType)) {
        return security_icons::email;
    }
    if (eventType == QLatin1String("passkey_added") || eventType == QLatin1String("passkey_removed")) {
        return security_icons::passkeys;
    }
    if (eventType == QLatin1String("mfa_enabled") || eventType == QLatin1String("mfa_disabled") ||
        eventType == QLatin1String("mfa_recovery_code_used")) {
        return security_icons::secondFactor;
    }
    if (eventType == QLatin1String("api_key_created") || eventType == QLatin1String("api_key_revoked")) {
        return security_icons::developer;
    }
    return security_icons::activity;
}

std::vector<ActivityItem> readSecurityActivity(const Json& body) {
    wire::requireObject(body, "recent notifications");
    std::vector<ActivityItem> items;
    if (const std::optional<Json> list = wire::optListAt(body, "items")) {
        for (const Json& entry : *list) {
            // Entries of another kind are skipped, but an object with a wrongly typed field throws
            // in fromJson and ends the whole read.
            if (entry.is_object()) {
                items.push_back(ActivityItem::fromJson(entry));
            }
        }
    }
    return collapseEmailPairs(items);
}

const FutureProvider<std::vector<ActivityItem>>
    securityActivityProvider(QStringLiteral("securityActivityProvider"),
                             [](Ref& ref) -> QCoro::Task<std::vector<ActivityItem>> {
                                 // The pointer lives in the coroutine's frame and keeps the client
                                 // alive while the answer is awaited.
                                 std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                                 auto reading = api->listRecentNotifications();
                                 const Json body = co_await std::move(reading);
                                 // An exception from reading the body leaves through the task like
                                 // a failed request does, and the page then shows its error view.
                                 co_return readSecurityActivity(body);
                             });

} // namespace velquin
