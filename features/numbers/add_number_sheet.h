#pragma once

// Adding a personal number (a texted code, then the code typed back) and
// verifying a number as caller id (a second texted code).

#include "core/models/registered_numbers.h"

#include <QString>
#include <QWidget>

#include <vector>

#include <qcoro/qcorotask.h>

namespace velquin {

struct AddNumberCountry {
    QString code;
    QString dialCode;
};

// United States, Canada and Australia, in this order.
const std::vector<AddNumberCountry>& addNumberCountries();

// The profile's country when it is one of the three (any case), else "US".
QString initialAddNumberCountry(const QString& profileCountry);

// The typed number as E.164: its digits only; digits that already start
// with the dial code's digits get only "+", others get the dial code.
QString addNumberE164(const QString& typed, const QString& dialCode);

// The sheet over context; closing it sends nothing.
void showAddNumberSheet(QWidget* context);

// Asks for a caller-id code, then opens the code dialog.
QCoro::Task<void> startOutboundVerification(QWidget* context, ProfileRegisteredNumber number);

// The caller-id code dialog for a number already texted a code.
void showVerificationCodeDialog(QWidget* context, const QString& number);

} // namespace velquin
