#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace velquin {

class AppLocalizations;

// One sentence of the catalogue for any thrown value; may show the service's own error text.
QString getErrorMessage(std::exception_ptr error, const AppLocalizations& l10n);

// A cautious sentence that never shows the service's wording; the fallback, else
// coreErrorUnexpected, for anything it does not name.
QString getPublicErrorMessage(std::exception_ptr error, const AppLocalizations& l10n,
                              const std::optional<QString>& fallback = std::nullopt);

// The sentence for an authentication error code; authErrorRequestFailed for any other.
QString getAuthErrorMessage(const AppLocalizations& l10n, const std::optional<QString>& code);

// An HTTP failure whose JSON body code is one of the prepaid refusals.
bool isPrepaidFailure(std::exception_ptr error);
// An HTTP failure whose JSON body code refuses an AI model or voice choice.
bool isAISelectionRefusal(std::exception_ptr error);

// The HTTP failure's JSON body "code" when the error is one and the code is a text.
std::optional<QString> httpErrorCode(std::exception_ptr error);

} // namespace velquin
