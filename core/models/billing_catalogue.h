#pragma once

// What the plan tab offers: the plans on sale, the credit packs, the credit
// rates, and which billing providers may change the account's plan. The
// catalogue reads each key in upper camel case first, then in snake case.

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace velquin {

struct Bundle {
    QString id;
    QString displayName;
    qint64 aiMinutesLimit = 0;
    qint64 recordingMinutesLimit = 0;
    qint64 monthlyCreditsLimit = 0;
    qint64 yearlyMonthlyCreditsLimit = 0;
    qint64 phoneLimit = 0;
    qint64 didLineLimit = 0;
    qint64 deviceLimit = 1;
    bool aiChatEnabled = false;
    double monthlyPrice = 0;
    double yearlyPrice = 0;
    qint64 yearlyDiscountPercent = 0;
    qint64 sortOrder = 0;

    bool operator==(const Bundle&) const = default;

    static Bundle fromJson(const Json& map);
    // The limits in whole minutes, halves rounded away from zero (90 s is 2).
    qint64 aiMinutes() const;
    qint64 recordingMinutes() const;
};

struct CreditPack {
    QString id;
    double price = 0;
    qint64 creditAmount = 0;
    qint64 sortOrder = 0;

    bool operator==(const CreditPack&) const = default;

    static CreditPack fromJson(const Json& map);
};

struct CreditRate {
    QString serviceType;
    qint64 creditsPerMinute = 0;
    qint64 creditsPerEvent = 0;
    QString description;
    bool isIndicative = false;

    bool operator==(const CreditRate&) const = default;

    static CreditRate fromJson(const Json& map);
    // Per minute, or per event for a service priced only per event.
    qint64 cost() const;
};

struct PlanChangeCapabilities {
    bool stripe = false;
    bool apple = false;
    bool google = false;

    bool operator==(const PlanChangeCapabilities&) const = default;

    static PlanChangeCapabilities fromJson(const Json& map);
    // All false unless the value is an object.
    static PlanChangeCapabilities read(const Json& value);
    // Always all three keys.
    OrderedJson toJson() const;
};

// Plans sold only through the service's own hosted billing ("pro_max",
// "ultra" in any letter case, not trimmed).
bool isStripeOnlyBundle(const QString& planId);

} // namespace velquin
