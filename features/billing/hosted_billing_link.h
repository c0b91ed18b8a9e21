#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

namespace velquin {

// Opens a hosted billing page in the system browser; true when it opened.
QCoro::Task<bool> launchHostedBillingLink(QUrl url);

} // namespace velquin
