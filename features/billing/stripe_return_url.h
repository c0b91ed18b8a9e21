#pragma once

#include <QString>

namespace velquin {

// Where a hosted checkout or card setup sends the browser back to: the web
// app's "desktop-return.html" with the app's scheme, the in-app route (a
// leading "/" added when missing) and the same place in the web app for a
// browser without the app, each value form-encoded.
QString stripeReturnUrl(const QString& route);

} // namespace velquin
