/*
 * Wraps openInBrowser, given the system's opener, in a coroutine yielding its result.
 */
#include "features/billing/hosted_billing_link.h"

#include "core/auth/browser_opener.h"

namespace velquin {

QCoro::Task<bool> launchHostedBillingLink(QUrl url) {
    co_return openInBrowser(url, systemBrowserOpener());
}

} // namespace velquin
