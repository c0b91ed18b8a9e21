#pragma once

#include "core/widgets/auth_fields.h"

#include <QString>

#include <functional>

namespace velquin {

// Escape runs back while the focus is anywhere inside the screen.
void installEscapeBack(QWidget* screen, std::function<void()> back);

// An e-mailed or authenticator code: digits only, at most six.
AutofillField::Options oneTimeCodeOptions(const QString& label, const QString& identifier,
                                          std::function<void()> onSubmitted);

} // namespace velquin
