#pragma once

#include "core/widgets/app_page_header.h"
#include "core/widgets/auth_fields.h"

#include <QString>

#include <functional>

namespace velquin {

// Escape that no control inside the screen took runs back; an open list
// closes first.
void installEscapeBack(QWidget* screen, std::function<void()> back);

// form in the sign-in split layout filling screen, under header; back is
// the way out of the narrow form.
void mountAuthForm(QWidget* screen, QWidget* form, const AppPageHeaderParams& header,
                   std::function<void()> back);

// A header whose back control (named name) runs back; where the title bar
// stands it is the one back control.
AppPageHeaderParams localBackHeader(const QString& name, std::function<void()> back);

// An e-mailed or authenticator code: digits only, at most six.
AutofillField::Options oneTimeCodeOptions(const QString& label, const QString& identifier,
                                          std::function<void()> onSubmitted);

} // namespace velquin
