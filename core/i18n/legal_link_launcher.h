#pragma once

#include "core/providers/provider_container.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velquin {

// Opens a legal document's address and answers whether it could.
using LegalLinkLauncher = std::function<QCoro::Task<bool>(QString address)>;

// The system browser (the desktop offers no in-app browser view).
extern const Provider<LegalLinkLauncher> legalLinkLauncherProvider;

// Lets the kit's legal links open their documents: the address for the
// document and the catalogue's locale, opened by the container's launcher;
// a failure shows the link-failure notification.
void installLegalLinkHandler(ProviderContainer& container);

} // namespace velquin
