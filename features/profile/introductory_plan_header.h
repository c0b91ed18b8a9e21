#pragma once

// The top of a plan card with a first-offer price: the name and the saving
// badge, then the discounted amount per period and the usual one after it.

#include "features/billing/stripe_switch_offer.h"

#include <QString>
#include <QWidget>

namespace velquin {

class AppLocalizations;

QWidget* introductoryPlanHeader(const QString& planName, const StripeIntroPrice& price, const QString& tag,
                                const AppLocalizations& t, QWidget* context);

} // namespace velquin
